// The membership file (Z file) of a bootstrap sample, read by the refit of
// that sample: the input is the file, next to a fixed sample network of 5
// vertices, refitted by a sampler of 2 classes. The first byte chooses the
// start: from the classes of the file (Randomized_Init 0) or partly from
// them (1), the two starts that index by the classes read.

#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include <Rmath.h>

#include "FuzzSupport.h"
#include "var/signed/EfficientExcessTrustParametricBoostrapSampler.h"

namespace {

struct Refit {
    korvane::EfficientExcessTrustParametricBoostrapSampler sampler;
    std::string samples, estimates;

    explicit Refit(int randomizedInit) {
        const std::string base =
            fuzz::scratchDirectory() + "/init" + std::to_string(randomizedInit);
        samples = base + "-samples";
        estimates = base + "-estimates";
        ::mkdir(samples.c_str(), 0777);
        ::mkdir(estimates.c_str(), 0777);
        const std::string fitted =
            fuzz::writeScratchFile("fitted.txt", "5\n2\n0.4\t0.6\n-1\t1\n-2\n1\n1.5\n");
        const std::string conf =
            fuzz::writeScratchFile("conf" + std::to_string(randomizedInit) + ".txt",
                                   "Model_Type\t2\nMax_Num_Of_EM_Iterations\t1\nRandomized_Init\t" +
                                       std::to_string(randomizedInit) + "\n");
        fuzz::writeScratchFile("init" + std::to_string(randomizedInit) + "-samples/Y_1.txt",
                               "5\n0\t1\t1\n1\t0\t-1\n2\t3\t1\n3\t4\t-1\n4\t0\t1\n");
        fuzz::runQuietly([&] {
            sampler.setParameters(fitted.c_str(), "\t");
            sampler.configure(conf.c_str(), "\t");
        });
    }
};

Refit& refit(int randomizedInit) {
    static Refit* made[2] = {new Refit(0), new Refit(1)};
    return *made[randomizedInit];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    Refit& r = refit(data[0] & 1);
    fuzz::writeScratchFile("init" + std::to_string(data[0] & 1) + "-samples/Z_1.txt", data + 1,
                           size - 1);
    fuzz::runQuietly([&] {
        set_seed(1, 2);
        r.sampler.estimateSample(1, r.samples, r.estimates, 10, true);
    });
    // The job-time log grows by a line per input.
    ::unlink((r.estimates + "/JobTimes.txt").c_str());
    return 0;
}
