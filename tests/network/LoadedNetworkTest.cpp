// The loaded network is the one seam between how a network is come by and
// the fits: a network made in memory from its statistics, as a caller that
// holds the ties would make it, fits to the same bytes as the one read from
// its file, in mode 0 and in mode 3, and one loaded network serves both.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <string>

#include "TestFiles.h"
#include "em/EMEngine.h"
#include "grouped/GroupedEstimation.h"
#include "model/ModelTestSupport.h"
#include "network/LoadedNetwork.h"
#include "signedNetworks.h"

namespace {

using korvane::LoadedNetwork;
using korvane::NetworkConfiguration;
using korvane::SignedDegreeStatistics;
using model_test::captureStdout;

// Six vertices, nine ties: a mutual negative pair (3, 4), a mutual positive
// pair (0, 5), and vertex 0 receiving both signs.
const char* const kNetwork =
    "6\n0\t1\t1\n1\t0\t-1\n2\t0\t-1\n2\t1\t1\n3\t4\t-1\n4\t3\t-1\n5\t0\t1\n0\t5\t1\n4\t2\t1\n";

// The same network by its statistics, summed by hand.
SignedDegreeStatistics statisticsOfTheNetwork() {
    SignedDegreeStatistics statistics;
    statistics.numOfVertices = 6;
    statistics.numOfEdges = 9;
    statistics.excessTrustDegrees = {-1, 2, 1, -1, -1, 1};
    statistics.negDensity = 4;
    statistics.negReciprocity = 1;
    statistics.posReciprocity = 1;
    statistics.bothSignReceivers = 1;
    return statistics;
}

class LoadedNetworkTest : public test_files::ScratchDirectory<::testing::Test> {
protected:
    LoadedNetworkTest() : ScratchDirectory("korvane-loaded-network") {}
    void SetUp() override {
        ScratchDirectory::SetUp();
        test_files::writeFile(at("network.txt"), kNetwork);
        test_files::writeFile(at("conf.txt"), "Model_Type\t1\nData_File\t" + at("network.txt") +
                                                  "\nData_Format\t0\nDelim\t1\n"
                                                  "Max_Num_Of_EM_Iterations\t5\n");
    }

    std::shared_ptr<const LoadedNetwork> fromFile() {
        std::shared_ptr<const LoadedNetwork> loaded;
        captureStdout(
            [&] { loaded = NetworkConfiguration(at("conf.txt").c_str(), "\t", 2).loadNetwork(); });
        return loaded;
    }

    // The per-run and best files of runs 1 to 3 of mode 0 and of mode 3 on
    // the network, into the directory name.
    std::string fit(const std::shared_ptr<const LoadedNetwork>& network, const std::string& name) {
        const std::string directory = at(name);
        for (const std::string& made : {directory, directory + "/m0", directory + "/m3"})
            EXPECT_EQ(0, ::mkdir(made.c_str(), 0755)) << made;
        ::testing::internal::CaptureStderr();
        captureStdout([&] {
            korvane::EMEngine engine;
            engine.setNumOfClasses(2);
            engine.setNetwork(network);
            engine.setNumOfEMRuns(3);
            seedRandomGenerator(1, 3);
            engine.runOneModel(engine.resultFilesIn(directory + "/m0"), 1);
            korvane::GroupedEstimation estimation;
            estimation.setNumOfClasses(2);
            estimation.setNetwork(network);
            estimation.run(1, 3, estimation.resultFilesIn(directory + "/m3"));
        });
        ::testing::internal::GetCapturedStderr();
        std::string files;
        for (const char* mode : {"m0", "m3"})
            for (const char* file : {"modelICL_2_5_30.txt", "bestModel_2_5_30.txt",
                                     "bestICL_2_5_30.txt", "runs_2_5_30.tsv"}) {
                const std::string text = test_files::readFile(directory + "/" + mode + "/" + file);
                EXPECT_FALSE(text.empty()) << mode << "/" << file;
                // The table's CPU times differ from fit to fit.
                if (std::string(file).find("runs_") != 0) files += text + "\n";
            }
        return files;
    }
};

TEST_F(LoadedNetworkTest, ReadingTheFileGivesItsStatistics) {
    const std::shared_ptr<const LoadedNetwork> loaded = fromFile();
    ASSERT_NE(nullptr, loaded);
    const SignedDegreeStatistics& read = loaded->statistics();
    const SignedDegreeStatistics expected = statisticsOfTheNetwork();
    EXPECT_EQ(expected.numOfVertices, read.numOfVertices);
    EXPECT_EQ(expected.numOfEdges, read.numOfEdges);
    EXPECT_EQ(expected.excessTrustDegrees, read.excessTrustDegrees);
    EXPECT_EQ(expected.negDensity, read.negDensity);
    EXPECT_EQ(expected.negReciprocity, read.negReciprocity);
    EXPECT_EQ(expected.posReciprocity, read.posReciprocity);
    EXPECT_EQ(expected.bothSignReceivers, read.bothSignReceivers);
    EXPECT_EQ(5, loaded->settings().maxNumOfEMIterations);
}

TEST_F(LoadedNetworkTest, ANetworkMadeInMemoryFitsAsTheOneReadFromItsFile) {
    const std::shared_ptr<const LoadedNetwork> read = fromFile();
    ASSERT_NE(nullptr, read);
    const auto made =
        std::make_shared<const LoadedNetwork>(read->settings(), statisticsOfTheNetwork());
    EXPECT_EQ(fit(read, "read"), fit(made, "made"));
}

}  // namespace
