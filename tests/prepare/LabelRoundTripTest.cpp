// Labels survive the trip from an edge list through korvane-prepare, a fit
// by mode 0 and korvane-summary members --vertices: pandas'
// read_csv(sep="\t") and R's read.delim read every label of the members
// table back as the edge list holds it, quotes, tabs and line ends included.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestFiles.h"
#include "e2e/RunProgram.h"
#include "prepare/PrepareTestSupport.h"

namespace {

const std::vector<std::string> kLabels = {
    "say \"hi\"", "tab\there", "two\nlines", "\"quoted\"", "'single'", "#hash", "back\\slash",
    "NA",         "007",       "Zo\xc3\xab", "a,b",        "TRUE",     "1e5",   "x;y"};

std::string csvField(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

// Each label's bytes in hexadecimal, a line each.
std::string hexLines(const std::vector<std::string>& labels) {
    std::string lines;
    for (const std::string& label : labels) {
        for (unsigned char c : label) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02x", c);
            lines += hex;
        }
        lines += "\n";
    }
    return lines;
}

// The program's path when a directory of PATH holds it, else "".
std::string onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::istringstream directories(path != nullptr ? path : "");
    for (std::string directory; std::getline(directories, directory, ':');)
        if (!directory.empty() && ::access((directory + "/" + program).c_str(), X_OK) == 0)
            return directory + "/" + program;
    return "";
}

class LabelRoundTripTest : public preparetest::PrepareTest {
protected:
    // The members table of a mode 0 fit of a ring over the labels, in
    // members.tsv; a step that fails fails the test.
    void writeMembersTable() {
        std::string input;
        for (size_t i = 0; i < kLabels.size(); ++i)
            input += csvField(kLabels[i]) + "," + csvField(kLabels[(i + 1) % kLabels.size()]) +
                     "," + (i % 3 == 0 ? "-1" : "1") + "\n";
        test_files::writeFile(path("labels.csv"), input);
        e2e::ProgramResult run =
            e2e::runInDirectory(KORVANE_PREPARE_EXE, {path("labels.csv"), path("net.txt")}, dir);
        ASSERT_EQ(0, run.exitStatus) << test_files::readFile(path("stderr.txt"));
        ASSERT_EQ(0, ::mkdir(path("fit").c_str(), 0755));
        run = e2e::runInDirectory(KORVANE_EXE, {"0", path("net.conf"), path("fit"), "1", "1", "1"},
                                  dir);
        ASSERT_EQ(0, run.exitStatus) << test_files::readFile(path("stderr.txt"));
        run = e2e::runInDirectory(KORVANE_SUMMARY_EXE,
                                  {"members", path("fit"), "--vertices", path("net.vertices.tsv")},
                                  dir);
        ASSERT_EQ(0, run.exitStatus) << test_files::readFile(path("stderr.txt"));
        test_files::writeFile(path("members.tsv"), test_files::readFile(path("stdout.txt")));
    }

    // What the reader printed on standard output.
    std::string readBack(const std::string& program, const std::vector<std::string>& arguments) {
        const e2e::ProgramResult run = e2e::runInDirectory(program, arguments, dir);
        EXPECT_EQ(0, run.exitStatus) << run.describe() << "\n"
                                     << test_files::readFile(path("stderr.txt"));
        return test_files::readFile(path("stdout.txt"));
    }
};

TEST_F(LabelRoundTripTest, PandasReadsEveryLabelBack) {
    const std::string python = "/usr/bin/python3";
    if (::access(python.c_str(), X_OK) != 0) GTEST_SKIP() << python << " is not installed";
    if (e2e::runInDirectory(python, {"-c", "import pandas"}, dir).exitStatus != 0)
        GTEST_SKIP() << "pandas is not installed for " << python << " (Debian: python3-pandas)";
    writeMembersTable();
    if (HasFatalFailure()) return;
    const std::string script =
        "import sys, pandas\n"
        "table = pandas.read_csv(sys.argv[1], sep='\\t', dtype={'label': str}, "
        "keep_default_na=False)\n"
        "for label in table['label']: print(label.encode('utf-8').hex())\n";
    EXPECT_EQ(hexLines(kLabels), readBack(python, {"-c", script, path("members.tsv")}));
}

TEST_F(LabelRoundTripTest, RReadsEveryLabelBack) {
    const std::string rscript = onPath("Rscript");
    if (rscript.empty()) GTEST_SKIP() << "Rscript is not installed (Debian: r-base-core)";
    writeMembersTable();
    if (HasFatalFailure()) return;
    const std::string script =
        "table <- read.delim(commandArgs(TRUE)[1], colClasses = c(label = 'character'), "
        "na.strings = character(0))\n"
        "for (label in table$label) cat(sprintf('%02x', as.integer(charToRaw(label))), '\\n', "
        "sep = '')\n";
    EXPECT_EQ(hexLines(kLabels), readBack(rscript, {"-e", script, path("members.tsv")}));
}

}  // namespace
