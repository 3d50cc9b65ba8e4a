/*
 * Runs the korvane-summary executable as a separate process and checks its exit status, both
 * output streams and the SVG charts it writes. Each of these tests makes its own scratch
 * directory, runs the program through the support helpers and then reads back what was left there.
 * Status 2 stands for a wrong command line and status 1 for a run that failed on its files. The
 * last two tests call the chart functions directly, without a process.
 */
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "summary/HistogramChart.h"
#include "summary/SummaryTestSupport.h"

namespace {

using summarytest::fixture;
using summarytest::readText;
using summarytest::runSummary;
using summarytest::ScratchDirectory;
using summarytest::writeText;

TEST(SummaryProgramTest, BadCommandLinesAreUsageErrors) {
    ScratchDirectory scratch;
    // The icl fixture used here is accepted by a correct command line in a later test, so a
    // refusal comes from the arguments and not from the data.
    const std::vector<std::vector<std::string>> lines = {
        {},
        {"fit"},
        {"icl"},
        {"icl", fixture("icl"), fixture("icl")},
        {"icl", "--fitted", "f", fixture("icl")},  // --fitted belongs to bootstrap
        {"icl", fixture("icl"), "--svg"},
        {"bootstrap"},
        {"bootstrap", "--bins", "3", fixture("boot-a")},
        {"blocks"},
        {"blocks", fixture("icl"), fixture("icl")},
        {"blocks", fixture("icl"), "--suffix"},
        {"blocks", "--fitted", "f", fixture("icl")},     // --fitted belongs to bootstrap
        {"icl", "--suffix", "2_30_30", fixture("icl")},  // --suffix belongs to blocks
    };
    for (const std::vector<std::string>& line : lines) {
        std::vector<std::string> args = line;
        const summarytest::SummaryRun run = runSummary(scratch, args);
        std::string shown;
        for (const std::string& arg : line) shown += " " + arg;
        EXPECT_EQ(2, run.status) << shown;
        // Standard output stays empty on a usage error, so a script reading the table never takes
        // the usage text for data.
        EXPECT_EQ("", run.out) << shown;
        EXPECT_NE(std::string::npos, run.err.find("usage: korvane-summary")) << shown;
    }
    // Asking for help is not an error, unlike giving no arguments at all.
    EXPECT_EQ(0, runSummary(scratch, {"--help"}).status);
}

// The chart is a complete, self-contained document: XML header, one svg
// element, no external references.
void expectCompleteSvg(const std::string& svg) {
    EXPECT_EQ(0u, svg.find("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg "));
    // The closing tag with its newline is 7 characters long, so its last occurrence must start 7
    // before the end: nothing may follow it.
    EXPECT_EQ(svg.size() - 7, svg.rfind("</svg>\n"));
    EXPECT_EQ(std::string::npos, svg.find("href"));
    EXPECT_EQ(std::string::npos, svg.find("<script"));
    // A number that is not finite would be printed as nan or inf in a coordinate. The search
    // covers the whole document, so a title or label containing these letters fails as well.
    EXPECT_EQ(std::string::npos, svg.find("nan"));
    EXPECT_EQ(std::string::npos, svg.find("inf"));
}

TEST(SummaryProgramTest, IclChartMarksTheHighestIcl) {
    ScratchDirectory scratch;
    const summarytest::SummaryRun run =
        runSummary(scratch, {"icl", "--svg", scratch.path("icl.svg"), fixture("icl")});
    // Stops here on failure, showing the program's own message, since the chart checks below would
    // only add noise.
    ASSERT_EQ(0, run.status) << run.err;
    const std::string svg = readText(scratch.path("icl.svg"));
    expectCompleteSvg(svg);
    EXPECT_NE(std::string::npos, svg.find("highest ICL: K = 2"));
    EXPECT_NE(std::string::npos, svg.find("30 iterations, 30 E-steps"));
}

TEST(SummaryProgramTest, BootstrapChartHasAPanelPerRow) {
    ScratchDirectory scratch;
    const summarytest::SummaryRun run =
        runSummary(scratch, {"bootstrap", "--svg", scratch.path("boot.svg"), "--fitted",
                             fixture("fitted.txt"), fixture("boot-a"), fixture("boot-b")});
    ASSERT_EQ(0, run.status) << run.err;
    const std::string svg = readText(scratch.path("boot.svg"));
    expectCompleteSvg(svg);
    // Each panel's title gives the count and the standard error of the
    // table, to three digits.
    std::istringstream table(run.out);
    std::string line;
    // The first line holds the column headings and has no panel.
    std::getline(table, line);
    int panels = 0;
    while (std::getline(table, line)) {
        // Only the first four tab-separated columns are needed; whatever follows them in the row
        // is ignored.
        std::istringstream fields(line);
        std::string name, n, mean, se;
        std::getline(fields, name, '\t');
        std::getline(fields, n, '\t');
        std::getline(fields, mean, '\t');
        std::getline(fields, se, '\t');
        char shown[32];
        // The title is rebuilt with the chart's rounding: a standard error of 0.012345 in the
        // table must appear as 0.0123.
        std::snprintf(shown, sizeof shown, "%.3g", std::stod(se));
        const std::string title = name + " (n = " + n + ", se = " + shown + ")";
        EXPECT_NE(std::string::npos, svg.find(title)) << title;
        ++panels;
    }
    // Without this count an empty table would pass, as the loop would then check nothing.
    EXPECT_EQ(9, panels);
    EXPECT_NE(std::string::npos, svg.find("generating value"));
}

TEST(SummaryProgramTest, FailedRunLeavesAnExistingChartAndNoTemporaryFile) {
    ScratchDirectory scratch;
    // The old content lets the test tell an untouched chart from one that was truncated or
    // replaced before the input failed.
    writeText(scratch.path("old.svg"), "previous chart");
    const summarytest::SummaryRun run = runSummary(
        scratch, {"bootstrap", "--svg", scratch.path("old.svg"), scratch.path("nowhere")});
    EXPECT_EQ(1, run.status);
    EXPECT_EQ("previous chart", readText(scratch.path("old.svg")));
    // The helper deletes its own captured streams before returning, so any further entry would be
    // a file left by the program.
    EXPECT_EQ(std::vector<std::string>{"old.svg"}, scratch.entries());
}

TEST(SummaryProgramTest, UnwritableChartFailsBeforeAnyTableIsPrinted) {
    ScratchDirectory scratch;
    // The parent directory is missing, so creating the file fails even for root.
    const std::string chart = scratch.path("no-such-dir/icl.svg");
    const summarytest::SummaryRun run =
        runSummary(scratch, {"icl", "--svg", chart, fixture("icl")});
    EXPECT_EQ(1, run.status);
    EXPECT_EQ("", run.out);
    EXPECT_EQ("korvane-summary: " + chart + ": cannot be written (No such file or directory)\n",
              run.err);
}

// A file that is there but cannot be opened is named with the reason, by
// each of the readers: the best model (read by byte blocks), the fitted
// model (read by lines) and the vertex table. A socket in the file's place
// cannot be opened by anyone; a file without read permission cannot be
// opened by its reader when that is not root (the run then drops to nobody).
TEST(SummaryProgramTest, AFileThatCannotBeOpenedIsNamedWithTheReason) {
    ScratchDirectory scratch;
    const std::string socketPath = scratch.path("socket");
    // Binding is enough to create the socket file; nothing ever listens or connects. Opening such
    // a path as a file fails with "No such device or address".
    const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listening, 0);
    struct sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // The path must be strictly shorter than the fixed array, because strcpy also writes the
    // terminating NUL.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(0, ::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address))
        << std::strerror(errno);
    const std::string unreadable = scratch.path("unreadable.txt");
    // The content is a valid best model, so the missing permission is the only reason left for the
    // run to fail.
    writeText(unreadable, readText(fixture("icl/bestModel_2_30_30.txt")));
    ASSERT_EQ(0, ::chmod(unreadable.c_str(), 0));
    // The other user must be able to pass through the directory, so that the refusal comes from
    // the file itself.
    ASSERT_EQ(0, ::chmod(scratch.path().c_str(), 0755));
    // Root reads any file: the run goes through setpriv as nobody.
    std::vector<std::string> asUser;
    if (::geteuid() == 0) {
        if (::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "root without setpriv";
        // setpriv takes the first word after its options as the program to run, so the executable
        // comes last and its arguments follow.
        asUser = {"--reuid=65534", "--regid=65534", "--clear-groups", KORVANE_SUMMARY_EXE};
    }
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string file;
        const char* reason;
        // Set for a case that depends on file permissions, which do not hold root back.
        bool unprivileged;
    };
    const Case cases[] = {
        {"best model", {"fitted", socketPath}, socketPath, "No such device or address", false},
        {"fitted model",
         {"bootstrap", "--fitted", socketPath, fixture("boot-a")},
         socketPath,
         "No such device or address",
         false},
        {"vertex table",
         {"members", "--vertices", socketPath, fixture("members")},
         socketPath,
         "No such device or address",
         false},
        {"unreadable best model", {"fitted", unreadable}, unreadable, "Permission denied", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments = c.arguments;
        std::string executable = KORVANE_SUMMARY_EXE;
        if (c.unprivileged && !asUser.empty()) {
            // The command becomes setpriv, its options, the summary program, then the case's
            // arguments. The shell opens the output files before setpriv changes the user, so
            // capturing still works.
            arguments.insert(arguments.begin(), asUser.begin(), asUser.end());
            executable = "/usr/bin/setpriv";
        }
        const summarytest::SummaryRun run = summarytest::runProgram(scratch, executable, arguments);
        EXPECT_EQ(1, run.status);
        EXPECT_EQ("", run.out);
        EXPECT_EQ(
            "korvane-summary: " + c.file + ": cannot be opened for reading (" + c.reason + ")\n",
            run.err);
    }
    ::close(listening);
}

TEST(SummaryProgramTest, ChartTextIsEscaped) {
    korvane::HistogramPanel panel;
    panel.title = "a<b & \"c\"";
    panel.values = {1, 2};
    const std::string svg = korvane::histogramsSvg("t", {panel});
    EXPECT_NE(std::string::npos, svg.find("a&lt;b &amp; &quot;c&quot;"));
    // Searching for the raw form too catches a title that is written a second time without
    // escaping.
    EXPECT_EQ(std::string::npos, svg.find("a<b"));
}

TEST(SummaryProgramTest, NiceTicksAreRoundAndCoverTheRange) {
    // The step is 5, and the ticks are its multiples inside the range: -275 and -255 would fall
    // outside.
    EXPECT_EQ((std::vector<double>{-270, -265, -260}), korvane::niceTicks(-272.1, -258.9, 4));
    const std::vector<double> ticks = korvane::niceTicks(0, 1, 5);
    // Steps of 0.2 from 0 to 1 make five intervals and so six ticks. They are compared with a
    // tolerance because 0.2 has no exact binary form.
    ASSERT_EQ(6u, ticks.size());
    for (size_t i = 0; i < ticks.size(); ++i)
        EXPECT_NEAR(0.2 * static_cast<double>(i), ticks[i], 1e-12);
    // A range of zero width has no step to choose and gives no ticks.
    EXPECT_TRUE(korvane::niceTicks(1, 1, 4).empty());
}

}  // namespace
