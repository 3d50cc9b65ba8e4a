// The fitted model file of the bootstrap: the input is the file. A file the
// reader accepts must give the samplers well-defined draws, so for a small
// accepted model one sample is drawn by each sampler (the multinomial and
// binomial draws of the math library end the process on probabilities that
// do not add up, which libFuzzer reports).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include <Rmath.h>

#include "FuzzSupport.h"
#include "util/StringTokenizer.h"
#include "var/signed/EfficientExcessTrustParametricBoostrapSampler.h"
#include "var/signed/ExcessTrustParametricBoostrapSampler.h"

using korvane::StringTokenizer;

namespace {

// Opens the counts, which have no public reader.
template <class Sampler>
struct Opened : Sampler {
    uint32_t vertices() const { return this->numOfVertices; }
    uint32_t classes() const { return this->numOfClasses; }
};

template <class Sampler>
void readAndDraw(const std::string& path) {
    Opened<Sampler> sampler;
    bool accepted = false;
    fuzz::runQuietly([&] {
        sampler.setParameters(path.c_str(), "\t");
        accepted = true;
    });
    if (!accepted || sampler.vertices() > 60 || sampler.classes() > 8) return;
    fuzz::runQuietly([&] {
        set_seed(1, 2);
        korvane::EdgeList Y;
        korvane::UnsignedIntVector Z;
        sampler.generateSample(Y, Z);
        if (Z.size() != sampler.vertices()) fuzz::fail("a sample without a class per vertex");
        for (uint32_t z : Z)
            if (z >= sampler.classes()) fuzz::fail("a class outside 0..K-1");
        for (const korvane::Edge& e : Y)
            if (e.sender >= sampler.vertices() || e.receiver >= sampler.vertices() ||
                e.sender == e.receiver || (e.value != 1 && e.value != -1))
                fuzz::fail("a drawn tie that the network file format cannot hold");
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The reader accepts any N and K that a 32-bit count holds and then
    // allocates the block sampler's N working sets and the K x K tables;
    // beyond these the input would only measure the machine (running out of
    // memory is reported as a message, a unit test checks that).
    std::istringstream lines(std::string(reinterpret_cast<const char*>(data), size));
    std::string line;
    for (long long largest : {1000000LL, 300LL}) {
        if (!std::getline(lines, line)) break;
        if (std::atoll(StringTokenizer(line, "\t").nextToken().c_str()) > largest) return 0;
    }
    const std::string path = fuzz::writeScratchFile("fitted.txt", data, size);
    readAndDraw<korvane::EfficientExcessTrustParametricBoostrapSampler>(path);
    readAndDraw<korvane::ExcessTrustParametricBoostrapSampler>(path);
    return 0;
}
