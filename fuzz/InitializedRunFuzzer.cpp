// The tau file and the beta file of the EM run started from files, read by
// the engine's run itself and followed by two EM iterations from what was
// read, so that the values a file can hold (zeros, huge numbers, infinities,
// words) also reach the E-step and the Newton-Raphson M-step. Built twice:
// with FUZZ_BETA_FILE the input is the beta file and the tau file is fixed,
// otherwise the input is the tau file. The first byte chooses the number of
// classes, 1 to 4.

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "em/EMEngine.h"

namespace {

// An engine on a small network with two EM iterations of two E-steps each.
struct SmallEngine : korvane::EMEngine {
    SmallEngine() {
        const std::string network = fuzz::writeScratchFile(
            "network.txt",
            "6\n0\t1\t1\n1\t0\t-1\n2\t0\t-1\n2\t1\t1\n3\t4\t-1\n4\t3\t-1\n5\t0\t1\n"
            "0\t5\t1\n4\t2\t1\n");
        const std::string conf = fuzz::writeScratchFile(
            "conf.txt", "Model_Type\t1\nData_File\t" + network +
                            "\nData_Format\t0\nDelim\t1\nMax_Num_Of_EM_Iterations\t2\n"
                            "Max_Num_Of_E_Steps\t2\n");
        fuzz::runQuietly([&] { configure(conf.c_str(), "\t"); });
    }
};

SmallEngine& engine() {
    static SmallEngine* made = new SmallEngine;
    return *made;
}

std::string validTau(int K) {
    std::string text;
    for (int i = 0; i < 6; ++i) {
        for (int k = 0; k < K; ++k) {
            const double entry = K == 1 ? 1.0 : (k == i % K ? 0.7 : 0.3 / (K - 1));
            text += (k == 0 ? "" : "\t") + std::to_string(entry);
        }
        text += "\n";
    }
    return text;
}

std::string validBeta(int K) {
    std::string alpha, theta;
    for (int k = 0; k < K; ++k) {
        alpha += (k == 0 ? "" : "\t") + std::to_string(1.0 / K);
        theta += (k == 0 ? "" : "\t") + std::to_string(0.5 - 0.25 * k);
    }
    return "alpha:\n" + alpha + "\nexcessTrustTheta:\n" + theta +
           "\nnegDenTheta:\n-1\nnegRecTheta:\n0.3\nposRecTheta:\n0.2\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int K = 1 + data[0] % 4;
    const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
#ifdef FUZZ_BETA_FILE
    const std::string tau = fuzz::writeScratchFile("tau.txt", validTau(K));
    const std::string beta = fuzz::writeScratchFile("beta.txt", input);
#else
    const std::string tau = fuzz::writeScratchFile("tau.txt", input);
    const std::string beta = fuzz::writeScratchFile("beta.txt", validBeta(K));
#endif
    fuzz::runQuietly([&] {
        engine().setNumOfClasses(K);
        engine().runInitializedEM(tau.c_str(), beta.c_str());
    });
    return 0;
}
