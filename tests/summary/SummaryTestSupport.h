/*
 * Gives the tests a private directory, small file helpers and a way to run a program and collect
 * its exit status and output. A test creates the directory first and passes it to each run, which
 * keeps the captured streams there only until they have been read. The directory and all its
 * content go when the object leaves scope, so files must be read before that.
 */
#ifndef KORVANE_TESTS_SUMMARY_SUMMARYTESTSUPPORT_H
#define KORVANE_TESTS_SUMMARY_SUMMARYTESTSUPPORT_H

// Helpers of the korvane-summary tests: fixture paths, scratch directories,
// small files, and a run of the executable with both output streams caught.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace summarytest {

inline std::string fixture(const std::string& name) {
    return std::string(KORVANE_TEST_DATA) + "/summary/" + name;
}

inline std::string readText(const std::string& path) {
    // A file that cannot be opened reads as an empty string, so compare with expected content to
    // notice it.
    std::ifstream file(path.c_str(), std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

inline void writeText(const std::string& path, const std::string& text) {
    std::ofstream file(path.c_str(), std::ios::binary);
    file << text;
}

// A fresh directory per test, removed at the end.
class ScratchDirectory {
public:
    ScratchDirectory() {
        // There is a current test only while one is running, so the object has to be created
        // inside a test.
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        // Parameterised tests have slashes in their names, which would otherwise turn into nested
        // directories.
        std::string name = std::string(test->test_suite_name()) + "." + test->name();
        for (char& c : name)
            if (c == '/') c = '_';
        path_ = std::filesystem::path(testing::TempDir()) / ("korvane-summary-" + name);
        // The name is the same on every run, so leftovers of an interrupted run are cleared first.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchDirectory() {
        // The overload with an error code does not throw on a failed removal, which in a
        // destructor would end the whole test program.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would remove the directory while the other object still uses it.
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    std::string path(const std::string& name = "") const {
        return name.empty() ? path_.string() : (path_ / name).string();
    }
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        // The order of the entries is unspecified; sort them before comparing more than one.
        for (const auto& entry : std::filesystem::directory_iterator(path_))
            names.push_back(entry.path().filename().string());
        return names;
    }

private:
    std::filesystem::path path_;
};

struct SummaryRun {
    // Stays -1 when the program did not exit normally.
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string shellQuote(const std::string& word) {
    std::string quoted = "'";
    // A single quote cannot be escaped inside single quotes, so the quoting is closed, an escaped
    // quote added and the quoting reopened: it's becomes 'it'\''s'.
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Runs a program with the arguments; the streams go to files in the
// scratch directory.
inline SummaryRun runProgram(const ScratchDirectory& scratch, const std::string& executable,
                             const std::vector<std::string>& args) {
    std::string command = shellQuote(executable);
    for (const std::string& arg : args) command += " " + shellQuote(arg);
    const std::string outPath = scratch.path("summary.out");
    const std::string errPath = scratch.path("summary.err");
    // With empty standard input, a program that tries to read gets end of file instead of waiting.
    command += " >" + shellQuote(outPath) + " 2>" + shellQuote(errPath) + " </dev/null";
    SummaryRun run;
    const int raw = std::system(command.c_str());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = readText(outPath);
    run.err = readText(errPath);
    // Removed so that a listing of the directory shows only what the test and the program put
    // there.
    std::filesystem::remove(outPath);
    std::filesystem::remove(errPath);
    return run;
}

// Runs korvane-summary with the arguments, as runProgram.
inline SummaryRun runSummary(const ScratchDirectory& scratch,
                             const std::vector<std::string>& args) {
    return runProgram(scratch, KORVANE_SUMMARY_EXE, args);
}

}  // namespace summarytest

#endif
