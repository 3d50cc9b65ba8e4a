// Inputs refused before the work starts, end to end through the program:
// the output directory of mode 2 and its sub-directories (status 1, named on
// standard error; found silent before), a class count above the number of
// vertices in every mode, and a fitted model whose bootstrap cannot fit in
// memory (status 255). Found by trying: N = 1e8 in a 60-byte fitted model
// used 8 GB in 39 s before failing, and K = 300 on N = 18 ran past 60 s.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "e2e/RunProgram.h"

namespace {

namespace fs = std::filesystem;

using test_files::readFile;
using test_files::writeFile;

const char* const kEstimation = "Model_Type\t1\nData_File\tnet.txt\nData_Format\t0\nDelim\t1\n";
const char* const kBootstrap = "Model_Type\t2\nMax_Num_Of_EM_Iterations\t3\n";
const char* const kFitted =
    "18\n2\n0.4747558544\t0.5252441456\n-2.2224838655\t-1.7348199460\n-3.8100926576\n"
    "1.4716034202\n2.2343030216\n";

// What the directory "out" holds after the run.
enum class Left { Nothing, SamplesOnly, Untouched };

struct LimitCase {
    const char* name;
    std::vector<std::string> arguments;  // relative to the scratch directory
    std::string conf;
    std::string fitted;  // empty: the 18-vertex model
    // Prepares the scratch directory (given as its path) beyond the files.
    std::function<void(const std::string&)> prepare;
    int status;
    const char* shown;  // a part of standard error
    Left left;
    bool skipAsRoot = false;  // relies on a read-only directory
};

void PrintTo(const LimitCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<std::string> bootstrap(const char* outputDir = "out") {
    return {"2", "1", "2", "fitted.txt", "conf.txt", outputDir};
}

void nothing(const std::string&) {}

std::string fittedWithClasses(int K) {
    std::string alpha, theta;
    for (int k = 0; k < K; ++k) {
        alpha += (k ? "\t" : "") + std::string(k + 1 < K ? "0" : "1");
        theta += (k ? "\t" : "") + std::string("-2");
    }
    return "18\n" + std::to_string(K) + "\n" + alpha + "\n" + theta + "\n-3.8\n1.47\n2.23\n";
}

std::vector<LimitCase> cases() {
    return {
        {"OutputDirectoryMissing", bootstrap("nowhere"), kBootstrap, "", nothing, 1,
         "The output directory nowhere does not exist; no sample is drawn\n", Left::Untouched},
        {"OutputDirectoryIsAFile", bootstrap("plain"), kBootstrap, "",
         [](const std::string& work) { writeFile(work + "/plain", "x"); }, 1,
         "The output directory plain is not a directory; no sample is drawn\n", Left::Untouched},
        {"OutputDirectoryNotWritable", bootstrap("locked"), kBootstrap, "",
         [](const std::string& work) { ::mkdir((work + "/locked").c_str(), 0555); }, 1,
         "The output directory locked is not writable", Left::Untouched, true},
        {"SamplesDirectoryExists", bootstrap(), kBootstrap, "",
         [](const std::string& work) { ::mkdir((work + "/out/samples").c_str(), 0755); }, 1,
         "out/samples already exists (a directory), but every job needs a new one",
         Left::Untouched},
        // A dangling link: mkdir refuses it, and so must the check.
        {"SamplesIsASymbolicLink", bootstrap(), kBootstrap, "",
         [](const std::string& work) {
             EXPECT_EQ(0, ::symlink("nowhere", (work + "/out/samples").c_str()));
         },
         1, "out/samples already exists (a symbolic link)", Left::Untouched},
        // As specified, the samples are drawn and written first.
        {"EstimatesDirectoryExists", bootstrap(), kBootstrap, "",
         [](const std::string& work) { ::mkdir((work + "/out/estimates").c_str(), 0755); }, 1,
         "out/estimates already exists (a directory), but every job needs a new one, lest it mix "
         "its files with another job's: move it away or give another output directory; the "
         "samples are written, but none is estimated\n",
         Left::SamplesOnly},
        {"BootstrapClassCountAboveTheVertices", bootstrap(), kBootstrap, fittedWithClasses(300),
         nothing, 255,
         "The fitted model file fitted.txt has K = 300 classes, more than its N = 18 vertices: K "
         "must be from 1 to N; no sample is drawn\n",
         Left::Nothing},
        {"BootstrapBeyondMemory", bootstrap(), kBootstrap,
         "100000000\n2\n0.5\t0.5\n-2\t-2\n-3.8\n1.47\n2.23\n", nothing, 255,
         "The fitted model file fitted.txt cannot be bootstrapped: N = 100000000 vertices, "
         "K = 2 classes give about 3.28e+15 ties per sample, more than the 4294967295 ties a "
         "network can hold; no sample is drawn\n",
         Left::Nothing},
        {"EstimationClassCountAboveTheVertices",
         {"0", "conf.txt", "out", "19", "1", "1"},
         kEstimation,
         "",
         nothing,
         255,
         "The number of classes K must be from 1 to 18 (the number of vertices of the network), "
         "but is 19\n",
         Left::Nothing},
        // The floors are checked against the command line's class count.
        {"FloorAboveOneOverTheCommandLinesK",
         {"1", "conf.txt", "out", "4", "1", "1"},
         std::string(kEstimation) + "Min_Tau\t0.3\n",
         "",
         nothing,
         255,
         "Min_Tau in the configuration file conf.txt must be a finite number greater than 0 and "
         "less than 0.25 (1/K, for K = 4 classes), but is \"0.3\"\n",
         Left::Nothing},
    };
}

class InputLimitsEndToEnd
    : public test_files::ScratchDirectory<::testing::TestWithParam<LimitCase>> {
protected:
    InputLimitsEndToEnd() : ScratchDirectory("korvane-input-limits") {}
};

TEST_P(InputLimitsEndToEnd, IsRefusedBeforeTheWorkWithAMessage) {
    const LimitCase& c = GetParam();
    if (c.skipAsRoot && ::geteuid() == 0) GTEST_SKIP() << "root writes into read-only directories";
    ASSERT_EQ(0, ::mkdir((work + "/out").c_str(), 0755));
    writeFile(work + "/conf.txt", c.conf);
    writeFile(work + "/fitted.txt", c.fitted.empty() ? std::string(kFitted) : c.fitted);
    writeFile(work + "/net.txt", readFile(std::string(KORVANE_TEST_DATA) + "/sampson.txt"));
    c.prepare(work);

    const auto started = std::chrono::steady_clock::now();
    const e2e::ProgramResult result = e2e::runInDirectory(KORVANE_EXE, c.arguments, work, 30.0);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const std::string err = readFile(work + "/stderr.txt");
    ASSERT_TRUE(result.exited()) << result.describe() << "\n" << err;
    EXPECT_EQ(c.status, result.exitStatus) << err;
    EXPECT_NE(std::string::npos, err.find(c.shown)) << err;
    // Refusals come before the work: nothing here takes long.
    EXPECT_LT(seconds, 10.0);

    const fs::path out = work + "/out";
    switch (c.left) {
        case Left::Nothing:
            EXPECT_TRUE(fs::is_empty(out));
            break;
        case Left::SamplesOnly:
            EXPECT_TRUE(fs::exists(out / "samples" / "Y_2.txt"));
            EXPECT_TRUE(fs::is_empty(out / "estimates"));
            break;
        case Left::Untouched:
            // No directory made and nothing written behind the link.
            if (fs::is_directory(out / "samples") && !fs::is_symlink(out / "samples")) {
                EXPECT_TRUE(fs::is_empty(out / "samples"));
            }
            EXPECT_FALSE(fs::exists(out / "estimates"));
            EXPECT_FALSE(fs::exists(work + "/nowhere"));
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, InputLimitsEndToEnd, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<LimitCase>& p) {
                             return std::string(p.param.name);
                         });

}  // namespace
