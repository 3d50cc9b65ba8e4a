// The sizes from which mode 2 refuses a fitted model up front: the expected
// number of ties of a sample, which is formed from the parameters without a
// loop over the dyads, against the ties actually drawn; and the memory the
// process may have, which a batch scheduler's limits lower.

#include <Rmath.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <string>

#include "DriverStop.h"
#include "util/MemoryLimit.h"
#include "var/SamplerTestSupport.h"
#include "var/signed/EfficientExcessTrustParametricBoostrapSampler.h"

namespace {

using sampler_test::SamplerTest;
using sampler_test::writeFile;

class BootstrapMemoryTest : public SamplerTest {};

// Two models whose class pairs differ in every state probability, so that a
// pair taken the wrong way round or a state counted with the wrong number of
// ties moves the expectation.
TEST_F(BootstrapMemoryTest, ExpectedTiesMatchTheMeanOfDrawnSamples) {
    const char* const models[] = {"40\n2\n0.25\t0.75\n-0.3\t0.6\n-0.8\n0.5\n0.9\n",
                                  "30\n3\n0.2\t0.3\t0.5\n-2\t0.5\t1\n-1.5\n2\n-1\n"};
    for (const char* model : models) {
        writeFile(path("fitted.txt"), model);
        korvane::EfficientExcessTrustParametricBoostrapSampler sampler;
        testing::internal::CaptureStdout();
        sampler.setParameters(path("fitted.txt").c_str(), "\t");
        set_seed(7, 11);
        const int samples = 400;
        double sum = 0;
        double squares = 0;
        korvane::EdgeList Y;
        korvane::UnsignedIntVector Z;
        for (int s = 0; s < samples; ++s) {
            sampler.generateSample(Y, Z);
            const double ties = static_cast<double>(Y.size());
            sum += ties;
            squares += ties * ties;
        }
        testing::internal::GetCapturedStdout();
        const double mean = sum / samples;
        const double deviation = std::sqrt((squares - samples * mean * mean) / (samples - 1));
        // Five standard errors: a fixed seed passes for good, a wrong
        // formula (off by a state or a pair) does not.
        EXPECT_NEAR(mean, sampler.expectedTiesPerSample(), 5 * deviation / std::sqrt(samples))
            << model;
    }
}

#if defined(__SANITIZE_ADDRESS__)
#define KORVANE_WITHOUT_ADDRESS_LIMITS 1
#endif

// In a child process: a small address-space limit, as `ulimit -v` or a
// scheduler sets it, lowers the memory that may be used. A fitted model
// whose refit needs more (N = 1e7 with few ties: about 2 GB for a refit with
// a row of tau per vertex) is refused from its size once the configuration
// says how it is refitted, before any sample is drawn; refitted over the
// groups without those rows (Randomized_Init 3, per-sample streams), the
// same model fits in the limit.
TEST_F(BootstrapMemoryTest, TheAddressSpaceLimitBoundsTheBootstrap) {
#ifdef KORVANE_WITHOUT_ADDRESS_LIMITS
    GTEST_SKIP() << "the address sanitizer reserves more address space than the limit";
#endif
    writeFile(path("fitted.txt"), "10000000\n2\n0.5\t0.5\n-20\t-20\n-40\n0\n0\n");
    auto configured = [&](const char* configuration) {
        std::cout.rdbuf(std::cerr.rdbuf());
        struct rlimit limit;
        limit.rlim_cur = limit.rlim_max = rlim_t(1) << 30;
        setrlimit(RLIMIT_AS, &limit);
        const korvane::MemoryLimit usable = korvane::usableMemory();
        if (usable.bytes != static_cast<double>(rlim_t(1) << 30)) std::exit(3);
        korvane::EfficientExcessTrustParametricBoostrapSampler sampler;
        sampler.setParameters(path("fitted.txt").c_str(), "\t");
        writeFile(path("boot.txt"), configuration);
        sampler.configure(path("boot.txt").c_str(), "\t");
    };
    EXPECT_EXIT(test_files::endLikeTheDriver([&] { configured("Model_Type\t2\n"); }),
                testing::ExitedWithCode(255),
                "N = 10000000 vertices, K = 2 classes and about .* ties per sample need at least "
                "1\\.9 GB of memory \\(class tables .*, refitting it 1\\.9 GB\\), but 1 GB are "
                "available \\(the address-space limit \\(ulimit -v\\)\\); no sample is drawn\n$");
    EXPECT_EXIT(test_files::endLikeTheDriver([&] {
                    configured("Model_Type\t2\nRandomized_Init\t3\n");
                    std::exit(0);
                }),
                testing::ExitedWithCode(0), "");
}

TEST(MemoryLimitTest, BytesAreShownForPeople) {
    const std::pair<double, const char*> cases[] = {{512, "512 bytes"},
                                                    {1536, "1.5 KB"},
                                                    {3.5 * 1024 * 1024 * 1024, "3.5 GB"},
                                                    {1e18, "9.1e+05 TB"}};
    for (const auto& c : cases) EXPECT_EQ(c.second, korvane::describeBytes(c.first));
}

}  // namespace
