// A best pair with a value that no fit writes, or a best model cut inside its
// last row, is refused by every command that reads it, with the same message
// naming the file and the line, status 1 and nothing on standard output. (The
// ICL and the blocks once took tau values that were no numbers, and every
// command took values below 0, a row cut inside a number and a positive best
// bound.)

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "summary/SummaryTestSupport.h"

namespace {

using summarytest::runSummary;
using summarytest::ScratchDirectory;
using summarytest::writeText;

// Lines 1 to 12; the tau rows begin on line 13.
const std::string HEADER =
    "alpha:\n0.5000000000\t0.5000000000\nexcessTrustTheta:\n-1.0000000000\t-2.0000000000\n"
    "negDenTheta:\n-3.0000000000\nposDenTheta:\nnegRecTheta:\n1.5000000000\nposRecTheta:\n"
    "2.0000000000\ntau:\n";
const std::string ROWS =
    "0.9000000000\t0.1000000000\n0.2000000000\t0.8000000000\n0.6000000000\t0.4000000000";
const std::string BOUND = "-20.5000000000\n";

struct DamageCase {
    const char* name;
    std::string model;                  // bestModel_2_30_30.txt
    std::string bound;                  // bestICL_2_30_30.txt
    std::string message;                // after the directory
    std::vector<const char*> commands;  // those that read the damaged file
};

const std::vector<const char*> MODEL_READERS = {"icl", "blocks", "members", "params", "fitted"};

TEST(DamagedBestPairTest, EveryCommandRefusesItWithTheSameMessage) {
    const std::string probability = ", not a class probability (a number from 0 to 1)";
    const DamageCase cases[] = {
        {"a tau value below 0",
         HEADER + "0.9000000000\t0.1000000000\n-0.5000000000\t1.5000000000\n0.6\t0.4", BOUND,
         "/bestModel_2_30_30.txt line 14: tau value 1 is '-0.5000000000'" + probability,
         MODEL_READERS},
        {"a tau value that is not a number",
         HEADER + "0.9000000000\t0.1000000000\n0.2\tnan\n0.6\t0.4", BOUND,
         "/bestModel_2_30_30.txt line 14: tau value 2 is 'nan'" + probability, MODEL_READERS},
        {"a best model cut inside its last row",
         HEADER + "0.9000000000\t0.1000000000\n0.2000000000\t0.8000000000\n0.6000000000\t0.39",
         BOUND,
         "/bestModel_2_30_30.txt line 15: the values of the last tau row sum to 0.99, not 1: the "
         "file was cut inside its last row",
         MODEL_READERS},
        {"a positive best bound",
         HEADER + ROWS,
         "12.5\n",
         "/bestICL_2_30_30.txt line 1: the best lower bound '12.5' is positive, and a bound on "
         "the log-likelihood of discrete data cannot be",
         {"icl", "params"}},
        {"a best bound that is not a number",
         HEADER + ROWS,
         "nan\n",
         "/bestICL_2_30_30.txt line 1: 'nan' is not a finite number",
         {"icl", "params"}},
    };
    ScratchDirectory scratch;
    const std::string directory = scratch.path("out");
    std::filesystem::create_directory(directory);
    writeText(directory + "/modelICL_2_30_30.txt", "1\t-20.5000000000\n");
    for (const DamageCase& c : cases) {
        writeText(directory + "/bestModel_2_30_30.txt", c.model);
        writeText(directory + "/bestICL_2_30_30.txt", c.bound);
        for (const char* command : c.commands) {
            const std::string name = command;
            std::vector<std::string> args = {command};
            if (name == "fitted") {
                args.push_back(directory + "/bestModel_2_30_30.txt");
            } else {
                if (name != "icl") args.insert(args.end(), {"--suffix", "2_30_30"});
                args.push_back(directory);
            }
            const summarytest::SummaryRun run = runSummary(scratch, args);
            EXPECT_EQ(1, run.status) << c.name << ", " << name;
            EXPECT_EQ("", run.out) << c.name << ", " << name;
            EXPECT_EQ(0u, run.err.find("korvane-summary: " + directory + c.message))
                << c.name << ", " << name << ": " << run.err;
        }
    }
    // The same pair whole is read by all of them.
    writeText(directory + "/bestModel_2_30_30.txt", HEADER + ROWS);
    writeText(directory + "/bestICL_2_30_30.txt", BOUND);
    for (const char* command : MODEL_READERS) {
        const std::string name = command;
        const std::vector<std::string> args =
            name == "fitted"
                ? std::vector<std::string>{command, directory + "/bestModel_2_30_30.txt"}
            : name == "icl" ? std::vector<std::string>{command, directory}
                            : std::vector<std::string>{command, "--suffix", "2_30_30", directory};
        const summarytest::SummaryRun run = runSummary(scratch, args);
        EXPECT_EQ(0, run.status) << name << ": " << run.err;
    }
}

}  // namespace
