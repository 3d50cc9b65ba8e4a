// The progress line, end to end: with standard error on a terminal, modes
// 0, 1 and 2 show it there and leave the terminal as it would be without it,
// while standard output and every file stay byte for byte what they are with
// standard error in a file; KORVANE_PROGRESS turns it off or is refused;
// SIGINT and SIGTERM clear it before the job ends by the signal. Where no
// pseudo-terminal can be opened the tests are skipped, saying so.

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "e2e/RunProgram.h"
#include "e2e/TerminalRun.h"

namespace {

namespace fs = std::filesystem;
using test_files::readFile;
using test_files::writeFile;

const char* const kFitted =
    "18\n2\n0.5449291682\t0.4550708318\n-1.8985458560\t-1.9883178235\n"
    "-3.7529687123\n1.4700562614\n2.2327730037\n";

// A file as two runs of one build must agree on it: the processor seconds
// of the run tables (their seventh column) and the times and dates of
// JobTimes.txt (all but its first column) are left out.
std::string comparable(const fs::path& path) {
    const std::string text = readFile(path.string());
    const std::string name = path.filename().string();
    const bool runTable = path.extension() == ".tsv";
    if (!runTable && name != "JobTimes.txt") return text;
    std::istringstream lines(text);
    std::string line, kept;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::istringstream cells(line);
        std::string cell;
        while (std::getline(cells, cell, '\t')) fields.push_back(cell);
        if (runTable && fields.size() > 6) fields[6] = "";
        if (!runTable) fields.resize(1);
        for (size_t f = 0; f < fields.size(); ++f) kept += (f ? "\t" : "") + fields[f];
        kept += "\n";
    }
    return kept;
}

// Every file under a directory, by its relative name.
std::map<std::string, std::string> filesUnder(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), root).string()] = comparable(entry.path());
    return files;
}

class ProgressEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!e2e::pseudoTerminalAvailable(why)) GTEST_SKIP() << why;
        work = test_files::makeScratchDirectory("progress-e2e");
    }
    void TearDown() override {
        if (!work.empty()) test_files::removeTree(work);
    }

    // A directory of its own for one run, with the inputs and an empty
    // out/: runs compared run in directories alike, since standard output
    // names the files it reads and writes.
    std::string runDirectory(const std::string& name) {
        const std::string directory = work + "/" + name;
        fs::create_directories(directory + "/out");
        writeFile(directory + "/estimate.conf", std::string("Model_Type\t1\nData_File\t") +
                                                    KORVANE_TEST_DATA +
                                                    "/sampson.txt\nData_Format\t0\nDelim\t1\n");
        writeFile(directory + "/fitted.txt", kFitted);
        writeFile(directory + "/boot.conf", "Model_Type\t2\nMax_Num_Of_EM_Iterations\t20\n");
        return directory;
    }

    static std::vector<std::string> arguments(const std::string& mode) {
        if (mode == "2") return {"2", "1", "4", "fitted.txt", "boot.conf", "out"};
        return {mode, "estimate.conf", "out", "2", "1", "5"};
    }

    std::string work;
};

TEST_F(ProgressEndToEndTest, OnATerminalTheLineIsShownAndChangesNoOutput) {
    struct Case {
        const char* name;
        const char* mode;
        const char* firstLine;  // how the line begins, drawn as the fits begin
    };
    const Case cases[] = {
        {"mode 0", "0", "runs 0/5 done"},
        {"mode 1", "1", "runs 0/5 done"},
        {"mode 2", "2", "samples 0/4 drawn, refits 0/4 done"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string off = runDirectory(std::string("off-") + c.mode);
        const std::string on = runDirectory(std::string("on-") + c.mode);
        e2e::ProgramCall call;
        call.executable = KORVANE_EXE;
        call.arguments = arguments(c.mode);
        call.workingDirectory = off;
        call.stdoutFile = "out/stdout.txt";
        call.stderrFile = "stderr.txt";
        const e2e::ProgramResult withFile = e2e::runProgram(call);
        const e2e::TerminalResult withTerminal =
            e2e::runWithTerminal(KORVANE_EXE, arguments(c.mode), on, "out/stdout.txt", nullptr);
        ASSERT_TRUE(withFile.exited() && withFile.exitStatus == 0) << withFile.describe();
        ASSERT_TRUE(withTerminal.program.exited() && withTerminal.program.exitStatus == 0)
            << withTerminal.program.describe();

        EXPECT_EQ(filesUnder(off + "/out"), filesUnder(on + "/out"))
            << "standard output or a file differs with the progress line";
        const std::string errors = readFile(off + "/stderr.txt");
        EXPECT_EQ(std::string::npos, errors.find('\r')) << "progress in a file:\n" << errors;
        EXPECT_EQ(std::string::npos, errors.find(c.firstLine)) << errors;
        EXPECT_NE(std::string::npos, withTerminal.shown.find(std::string("\r") + c.firstLine))
            << "no progress line on the terminal:\n"
            << withTerminal.shown;
        // What stays on the screen is the messages alone, and the cursor at
        // the start of an empty line.
        EXPECT_EQ(e2e::screenLines(errors), e2e::screenLines(withTerminal.shown))
            << withTerminal.shown;
    }
}

TEST_F(ProgressEndToEndTest, KorvaneProgressTurnsTheLineOffOrIsRefusedWithAMessage) {
    struct Case {
        const char* name;
        const char* setting;
        bool lineShown;
        bool messageShown;
    };
    const Case cases[] = {
        {"1 is the default", "1", true, false},
        {"0 turns it off", "0", false, false},
        {"an unusable value", "yes", false, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string directory = runDirectory("setting-" + std::to_string(n++));
        const e2e::TerminalResult run = e2e::runWithTerminal(KORVANE_EXE, arguments("0"), directory,
                                                             "out/stdout.txt", c.setting);
        ASSERT_TRUE(run.program.exited() && run.program.exitStatus == 0) << run.program.describe();
        EXPECT_EQ(c.lineShown, run.shown.find("\rruns 0/5 done") != std::string::npos) << run.shown;
        EXPECT_EQ(c.messageShown,
                  run.shown.find("korvane: KORVANE_PROGRESS is \"yes\", but must be 0 (no "
                                 "progress line) or 1") != std::string::npos)
            << run.shown;
    }
}

// A job stopped by SIGINT or SIGTERM while its line is shown leaves no line
// on the screen (the shell's "Terminated" and prompt begin at the left of an
// empty line) and ends by the signal, as it would without the line.
TEST_F(ProgressEndToEndTest, AStopSignalClearsTheLineAndEndsTheJob) {
    const int signals[] = {SIGINT, SIGTERM};
    for (const int signal : signals) {
        SCOPED_TRACE(::strsignal(signal));
        const std::string directory = runDirectory("signal-" + std::to_string(signal));
        // Far more runs than the test waits for.
        bool sent = false;
        const e2e::TerminalResult run = e2e::runWithTerminal(
            KORVANE_EXE, {"0", "estimate.conf", "out", "2", "1", "1000000"}, directory,
            "out/stdout.txt", nullptr, 60.0, [&](pid_t pid, const std::string& shown) {
                // Once the line is drawn.
                if (!sent && shown.find("\rruns ") != std::string::npos) {
                    ::kill(pid, signal);
                    sent = true;
                }
            });
        ASSERT_TRUE(sent) << run.program.describe() << "\n" << run.shown;
        EXPECT_FALSE(run.program.timedOut);
        EXPECT_EQ(signal, run.program.termSignal) << run.program.describe();
        const std::vector<std::string> screen = e2e::screenLines(run.shown);
        for (const std::string& line : screen)
            EXPECT_EQ(std::string::npos, line.find("runs ")) << "left on the screen: " << line;
        EXPECT_EQ("", screen.back()) << "the cursor is not at the left of an empty line";
    }
}

}  // namespace
