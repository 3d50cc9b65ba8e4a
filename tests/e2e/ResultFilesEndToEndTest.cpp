// What the executable does with an output directory that a killed, full or
// foreign writer left behind: each row prepares the directory, runs mode 0
// into it and checks the exit status, standard error and the result files.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "e2e/RunProgram.h"

namespace {

using test_files::readFile;
using test_files::writeFile;

const char* const kPerRun = "modelICL_2_30_30.txt";
const char* const kBound = "bestICL_2_30_30.txt";
const char* const kModel = "bestModel_2_30_30.txt";

struct Row {
    const char* name;
    std::function<void(const std::string& out)> prepare;
    int status;
    std::string report;  // part of standard error; "" for none
    // Checks the output directory against "solo", a clean run of the same range.
    std::function<void(const std::string& out, const std::string& solo)> check;
};

class ResultFilesEndToEnd : public test_files::ScratchTest {
protected:
    ResultFilesEndToEnd() : ScratchTest("korvane-results-e2e") {}

    e2e::ProgramResult estimate(const std::string& out) const {
        e2e::ProgramCall call;
        call.executable = KORVANE_EXE;
        call.arguments = {"0", "conf.txt", out, "2", "1", "2"};
        call.workingDirectory = dir;
        call.stdoutFile = out + ".stdout";
        call.stderrFile = out + ".stderr";
        return e2e::runProgram(call);
    }
};

TEST_F(ResultFilesEndToEnd, LeftoversOfOtherWritersAreRepairedOrRefusedBeforeAnyBestFileIsWritten) {
    writeFile(path("conf.txt"), std::string("Model_Type\t1\nData_File\t") + KORVANE_TEST_DATA +
                                    "/sampson.txt\nData_Format\t0\nDelim\t1\n");
    ASSERT_EQ(0, ::mkdir(path("solo").c_str(), 0755));
    ASSERT_EQ(0, estimate("solo").exitStatus);
    const std::string stale = std::string(kModel) + ".tmp." + std::to_string(e2e::deadProcessId());
    const std::string foreignModel = "a model that is not ours to replace";

    const std::vector<Row> rows = {
        // As root too: a directory where the lock file belongs cannot be
        // opened for writing. The runs' lines are still kept.
        {"lockCannotBeTaken",
         [](const std::string& out) { ::mkdir((out + "/.korvane.lock").c_str(), 0755); }, 1,
         ".korvane.lock cannot be opened for writing: Is a directory",
         [](const std::string& out, const std::string& solo) {
             EXPECT_EQ(readFile(solo + "/" + kPerRun), readFile(out + "/" + kPerRun));
             EXPECT_FALSE(std::filesystem::exists(out + "/" + kBound));
             EXPECT_FALSE(std::filesystem::exists(out + "/" + kModel));
         }},
        {"boundHoldsText",
         [&](const std::string& out) {
             writeFile(out + "/" + kBound, "see the model file");
             writeFile(out + "/" + kModel, foreignModel);
         },
         1,
         std::string("holds \"see the model file\", where one number (a lower bound) was expected"),
         [&](const std::string& out, const std::string&) {
             EXPECT_EQ("see the model file", readFile(out + "/" + kBound));
             EXPECT_EQ(foreignModel, readFile(out + "/" + kModel));
         }},
        // A job killed while appending its line, and one killed while writing
        // the best model.
        {"cutLineAndStaleModel",
         [&](const std::string& out) {
             writeFile(out + "/" + kPerRun, "7\t-250.6");
             writeFile(out + "/" + stale, "half a model");
         },
         0, "",
         [&](const std::string& out, const std::string& solo) {
             EXPECT_EQ("7\t-250.6\n" + readFile(solo + "/" + kPerRun),
                       readFile(out + "/" + kPerRun));
             EXPECT_EQ(readFile(solo + "/" + kModel), readFile(out + "/" + kModel));
             EXPECT_EQ(readFile(solo + "/" + kBound), readFile(out + "/" + kBound));
             EXPECT_FALSE(std::filesystem::exists(out + "/" + stale));
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(0, ::mkdir(path(row.name).c_str(), 0755));
        row.prepare(path(row.name));
        const e2e::ProgramResult result = estimate(row.name);
        EXPECT_TRUE(result.exited() && result.exitStatus == row.status) << result.describe();
        const std::string errors = readFile(path(std::string(row.name) + ".stderr"));
        if (row.report.empty()) {
            EXPECT_EQ("", e2e::withoutConvergenceAccount(errors));
        } else {
            EXPECT_NE(std::string::npos, errors.find(row.report)) << errors;
        }
        row.check(path(row.name), path("solo"));
    }
}

}  // namespace
