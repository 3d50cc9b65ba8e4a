// The statistics a refit takes from memory must be those that loading the
// sample's network file gives, whatever the network: every field, for
// networks with many mutual pairs of both signs, none, and no tie at all.
// And a file changed after it was written is read, not passed over.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "model/signed/NRMMExcessTrustModel.h"
#include "random/CounterStream.h"
#include "var/HeldSampleStatistics.h"
#include "var/SamplerTestSupport.h"
#include "var/signed/EfficientExcessTrustParametricBoostrapSampler.h"

namespace {

using korvane::SignedDegreeStatistics;

// Writes the ties as the lines of a sparse network file.
class FileLines : public korvane::TieSink {
public:
    explicit FileLines(std::ostream& out) : file(out) {}
    void tie(uint32_t s, uint32_t r, int32_t v) override {
        file << s << "\t" << r << "\t" << v << "\n";
    }
    std::ostream& file;
};

struct NetworkCase {
    const char* name;
    const char* fitted;
};

void PrintTo(const NetworkCase& c, std::ostream* os) {
    *os << c.name;
}

class HeldStatisticsTest : public sampler_test::SamplerTest,
                           public ::testing::WithParamInterface<NetworkCase> {};

TEST_P(HeldStatisticsTest, AreThoseOfTheLoadedFile) {
    korvane::EfficientExcessTrustParametricBoostrapSampler sampler;
    sampler_test::writeFile(path("fitted.txt"), GetParam().fitted);
    sampler.setParameters(path("fitted.txt").c_str(), "\t");
    for (uint64_t sample = 0; sample < 3; ++sample) {
        std::ostringstream text;
        FileLines lines(text);
        korvane::UnsignedIntVector Z;
        std::ifstream fitted(path("fitted.txt"));
        uint32_t N = 0;
        fitted >> N;
        korvane::DegreeStatisticsSink formed(N, lines);
        korvane::CounterStream stream(3, sample, korvane::StreamPurpose::Network);
        sampler.drawSample(stream, Z, formed);
        const SignedDegreeStatistics held = formed.take();
        sampler_test::writeFile(path("Y.txt"), std::to_string(N) + "\n" + text.str());

        korvane::NRMMExcessTrustModel loaded;
        loaded.setData(path("Y.txt").c_str(), korvane::SPARSE_FORMAT, "\t");
        ASSERT_TRUE(loaded.hasNetwork());
        EXPECT_EQ(loaded.numOfVertices, held.numOfVertices);
        EXPECT_EQ(static_cast<uint32_t>(loaded.getNumOfEdges()), held.numOfEdges);
        EXPECT_EQ(loaded.excessTrustDegrees, held.excessTrustDegrees);
        EXPECT_EQ(loaded.negDensity, held.negDensity);
        EXPECT_EQ(loaded.negReciprocity, held.negReciprocity);
        EXPECT_EQ(loaded.posReciprocity, held.posReciprocity);
        EXPECT_EQ(loaded.bothSignReceivers, held.bothSignReceivers);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Networks, HeldStatisticsTest,
    ::testing::Values(NetworkCase{"MutualPairsOfBothSigns",
                                  "300\n3\n0.5\t0.3\t0.2\n-2\t-3\t-1\n-2.5\n4\n3\n"},
                      NetworkCase{"NoMutualPair", "200\n2\n0.5\t0.5\n-3\t-4\n-1\n-30\n-30\n"},
                      NetworkCase{"NoTie", "50\n1\n1\n-800\n-1600\n0\n0\n"}),
    [](const ::testing::TestParamInfo<NetworkCase>& param) { return param.param.name; });

// Statistics held for a file that was replaced, removed or rewritten are not
// taken, and give their room back.
TEST(HeldSampleStatistics, AFileChangedSinceItWasWrittenIsNotPassedOver) {
    const std::string dir = sampler_test::makeScratchDirectory();
    const std::string file = dir + "/Y_1.txt";
    korvane::HeldSampleStatistics held(1000);
    SignedDegreeStatistics statistics;
    statistics.numOfVertices = 10;

    sampler_test::writeFile(file, "10\n");
    ASSERT_TRUE(held.reserve(10));
    held.keep(1, file, SignedDegreeStatistics(statistics));
    SignedDegreeStatistics taken;
    EXPECT_TRUE(held.take(1, file, taken));
    EXPECT_EQ(10u, taken.numOfVertices);
    EXPECT_FALSE(held.take(1, file, taken)) << "taken twice";

    ASSERT_TRUE(held.reserve(10));
    held.keep(2, file, SignedDegreeStatistics(statistics));
    sampler_test::writeFile(file, "10\n0\t1\t1\n");
    EXPECT_FALSE(held.take(2, file, taken)) << "a rewritten file";

    ASSERT_TRUE(held.reserve(10));
    held.keep(3, file, SignedDegreeStatistics(statistics));
    ::unlink(file.c_str());
    EXPECT_FALSE(held.take(3, file, taken)) << "a removed file";

    // The budget: 1000 bytes hold one sample of 10 vertices at a time, and
    // every sample above gave its room back.
    EXPECT_TRUE(held.reserve(10));
    EXPECT_FALSE(held.reserve(100));
    sampler_test::removeTree(dir);
}

}  // namespace
