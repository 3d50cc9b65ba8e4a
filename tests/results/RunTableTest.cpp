// The per-run table and the convergence account: the line of each kind of
// run, a header that stays single and first however many processes append,
// and the account's counts, best, spread, marks and advice.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "results/ConvergenceAccount.h"
#include "results/RunRecord.h"
#include "format/RunTable.h"
#include "results/ResultFiles.h"

namespace {

using korvane::appendToFile;

using korvane::ConvergenceAccount;
using korvane::FitOutcome;
using korvane::RunRecord;

// Pins down the text reported about finished runs, using hand-made RunRecords so that no model is
// ever fitted. record() fills in the fields the tests share, and each test overrides what its case
// needs. One part compares single table lines, another lets forked processes append to one table
// through appendToFile and then reads the file back. The rest passes records through accountOf(),
// which adds them to a ConvergenceAccount in order and returns what it writes. Most expectations
// are exact strings, so a change of wording, precision or column order in the report has to be
// made here too.
const double kNone = std::numeric_limits<double>::quiet_NaN();

RunRecord record(unsigned long long run, double bound, FitOutcome::Ending ending,
                 int newtonCutShort = 0, std::vector<std::string> extreme = {}) {
    RunRecord r;
    r.run = run;
    r.bound = bound;
    r.fit.ending = ending;
    r.fit.tested = true;
    r.fit.iterations = 30;
    r.fit.largestChange = 0.00125;
    r.fit.newtonCutShort = newtonCutShort;
    r.cpuSeconds = 1.23456;
    r.extremeParameters = std::move(extreme);
    return r;
}

TEST(RunTableTest, LineShowsEachEndingAndMarksAndDashesWhatWasNotFormed) {
    struct Case {
        const char* name;
        RunRecord record;
        double relativeChange;
        const char* line;
    };
    // The bound has the ten decimals passed to runTableLine, a NaN change reads NA, and a run
    // without marks ends in a dash. Run 4294967295 is the largest 32-bit unsigned value and must
    // not come out negative. Where both kinds of mark occur, the extreme parameters come first, in
    // their given order, and the count of cut Newton iterations last.
    const Case cases[] = {
        {"convergedModeOne", record(7, -250.5, FitOutcome::Ending::Converged), 3.5e-11,
         "7\t-250.5000000000\t30\tconverged\t0.00125\t3.5e-11\t1.235\t-\n"},
        {"limitModeZero", record(4294967295ull, -170453.25, FitOutcome::Ending::IterationLimit),
         kNone, "4294967295\t-170453.2500000000\t30\tlimit\t0.00125\tNA\t1.235\t-\n"},
        {"singularWithMarks",
         record(2, -123.33, FitOutcome::Ending::NewtonSingular, 28,
                {"negDenTheta", "excessTrustTheta[1]"}),
         kNone,
         "2\t-123.3300000000\t30\tnewton-singular\t0.00125\tNA\t1.235\t"
         "extreme:negDenTheta,extreme:excessTrustTheta[1],newton-cut:28\n"},
        {"noStep", record(3, -1, FitOutcome::Ending::NewtonNoStep, 1), kNone,
         "3\t-1.0000000000\t30\tnewton-no-step\t0.00125\tNA\t1.235\tnewton-cut:1\n"},
        {"abandonedReadsAsLimit", record(5, -2, FitOutcome::Ending::Abandoned), kNone,
         "5\t-2.0000000000\t30\tlimit\t0.00125\tNA\t1.235\t-\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunRecord r = c.record;
        r.fit.relativeBoundChange = c.relativeChange;
        EXPECT_EQ(c.line, korvane::runTableLine(r, 10));
    }
    // A run without an iteration has no change to show.
    RunRecord none = record(1, -9, FitOutcome::Ending::IterationLimit);
    // Both fields are set together: the zero shows in the iterations column, and the NaN turns the
    // change column into NA.
    none.fit.iterations = 0;
    none.fit.largestChange = kNone;
    EXPECT_EQ("1\t-9.0000000000\t0\tlimit\tNA\tNA\t1.235\t-\n", korvane::runTableLine(none, 10));
}

class RunTableFileTest : public test_files::ScratchTest {
protected:
    RunTableFileTest() : ScratchTest("korvane-runtable-") {}
};

TEST_F(RunTableFileTest, HeaderIsWrittenOnceAndFirstByConcurrentAppenders) {
    const std::string table = path("runs_2_30_30.tsv");
    const std::string header = korvane::run_table::headerLine("run") + "\n";
    const int writers = 8, linesEach = 40;
    std::vector<pid_t> children;
    for (int w = 0; w < writers; ++w) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child leaves through _exit, so it neither returns into the test runner nor flushes
        // output buffers copied from the parent. Its exit status is the only thing it reports
        // back.
        if (pid == 0) {
            bool whole = true;
            // The append stands left of the && so that it still runs after an earlier one failed;
            // the other way round, the first failure would skip the remaining lines. Writer w
            // numbers its lines from w * 1000, so writer 2 uses 2000 to 2039 and no two writers
            // share a number.
            for (int l = 0; l < linesEach; ++l)
                whole = appendToFile(table, std::to_string(w * 1000 + l) + "\t-1.0\n", nullptr,
                                     header) &&
                        whole;
            ::_exit(whole ? 0 : 1);
        }
        children.push_back(pid);
    }
    // Every child has to be reaped before the table is read, or the line count could be taken
    // while a writer is still appending.
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(pid, ::waitpid(pid, &status, 0));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const std::string text = test_files::readFile(table);
    ASSERT_EQ(0u, text.find(header)) << text.substr(0, 200);
    // The search starts at index 1 to pass over the header just found at index 0.
    EXPECT_EQ(std::string::npos, text.find(header, 1)) << "a second header";
    size_t lines = 0;
    for (char c : text) lines += c == '\n';
    // 8 writers with 40 lines each and one header make 321 line ends; a lost line changes the sum.
    EXPECT_EQ(static_cast<size_t>(writers * linesEach + 1), lines);
    // A table that exists keeps its lines: the header is not written again.
    EXPECT_TRUE(appendToFile(table, "9\t-2.0\n", nullptr, header));
    EXPECT_EQ(text + "9\t-2.0\n", test_files::readFile(table));
}

// The bool of each pair goes to add() as its second argument; false marks a run whose bound cannot
// be a result.
std::string accountOf(const std::vector<std::pair<RunRecord, bool>>& runs,
                      const ConvergenceAccount::Terms& terms) {
    ConvergenceAccount account(terms);
    for (const auto& run : runs) account.add(run.first, run.second);
    std::ostringstream out;
    account.write(out);
    return out.str();
}

// The names of the fits and the comparability of bounds keep their defaults, which make the
// account speak of runs and report a best bound.
ConvergenceAccount::Terms estimationTerms(bool modeZero) {
    ConvergenceAccount::Terms terms;
    terms.iterationLimit = 30;
    terms.suggestModeOne = modeZero;
    return terms;
}

TEST(ConvergenceAccountTest, CountsEndingsFindsTheBestAndAdvisesOnTheLimit) {
    using E = FitOutcome::Ending;
    // Run 5 has the highest bound, 12.5, but its false flag keeps it out of the converged count
    // and the best, hence 4 runs compared out of 5. Run 3 is best with -100. Run 2 is 0.00001
    // below it, a relative distance of 1e-07, and so counts as within 1e-06. The spread is -100
    // minus -200, or 100.
    const std::string mixed =
        accountOf({{record(1, -200.0, E::IterationLimit), true},
                   {record(2, -100.00001, E::Converged), true},
                   {record(3, -100.0, E::Converged), true},
                   {record(4, -150.0, E::NewtonSingular, 3, {"negRecTheta"}), true},
                   {record(5, 12.5, E::Converged), false}},
                  estimationTerms(true));
    EXPECT_EQ(
        "Convergence account of 5 runs: 2 converged, 1 stopped at the iteration limit, 1 ended "
        "on a Newton iteration cut short, 1 ended with a bound that cannot be a result\n"
        "  largest change of alpha or a parameter in the last iteration: median 0.00125, at "
        "most 0.00125\n"
        "  best lower bound -100.0000000000, by run 3; 2 of 4 runs within 1e-06 of it "
        "(relative)\n"
        "  the bounds spread over 100 (worst -200.0000000000)\n"
        "  marked: 1 run (a parameter at infinity, classes that duplicate each other, or a "
        "Newton iteration cut short): run 4 "
        "extreme:negRecTheta,newton-cut:3\n"
        "  1 of 5 runs stopped at the iteration limit before converging: raise "
        "Max_Num_Of_EM_Iterations (now 30); mode 1, with several E-steps per iteration, "
        "converges in fewer iterations\n"
        "  1 of 5 runs ended with a parameter at infinity: no number of iterations gives it a "
        "finite estimate (see the warnings before the first run, if any)\n",
        mixed);
    // Runs at the limit with a parameter at infinity get no advice to raise
    // the limit.
    const std::string atInfinity = accountOf(
        {{record(1, -9.0, E::IterationLimit, 0, {"negDenTheta"}), true}}, estimationTerms(true));
    EXPECT_EQ(std::string::npos, atInfinity.find("raise")) << atInfinity;
    EXPECT_NE(std::string::npos, atInfinity.find("1 of 1 run ended with a parameter at infinity"))
        << atInfinity;

    // All converged: no advice; a single run has no spread. Mode 1 is not
    // pointed to from mode 1.
    EXPECT_EQ(
        "Convergence account of 1 run: 1 converged, 0 stopped at the iteration limit\n"
        "  largest change of alpha or a parameter in the last iteration: median 0.00125, at "
        "most 0.00125\n"
        "  best lower bound -5.0000000000, by run 9; 1 of 1 run within 1e-06 of it (relative)\n",
        accountOf({{record(9, -5.0, E::Converged), true}}, estimationTerms(false)));
    // The line end right after "(now 30)" shows that the clause about mode 1 is left out when
    // suggestModeOne is false.
    EXPECT_NE(std::string::npos,
              accountOf({{record(9, -5.0, E::IterationLimit), true}}, estimationTerms(false))
                  .find("(now 30)\n"));
    // The earliest of equal bounds is the best, as in the merge.
    EXPECT_NE(std::string::npos, accountOf({{record(4, -7.0, E::Converged), true},
                                            {record(5, -7.0, E::Converged), true}},
                                           estimationTerms(false))
                                     .find("by run 4; 2 of 2 runs"));
    // Without runs nothing is written at all, not even a heading with zero counts.
    EXPECT_EQ("", accountOf({}, estimationTerms(true)));
}

TEST(ConvergenceAccountTest, RefitsOfFixedIterationsGetNoBestNoSpreadNoAdviceAndFewMarksNamed) {
    using E = FitOutcome::Ending;
    ConvergenceAccount::Terms terms;
    terms.fits = "refits";
    terms.fit = "refit";
    // The bounds below differ, from -101 to -107, so a best and a spread would have something to
    // show; this flag is what suppresses them.
    terms.boundsComparable = false;
    terms.iterationLimit = 20;
    std::vector<std::pair<RunRecord, bool>> refits;
    // The changes run from 0.001 to 0.007, giving a median of 0.004, the fourth of seven. Seven
    // marked refits also exceed the five that the account names before it ends the list with dots.
    for (unsigned s = 1; s <= 7; ++s) {
        RunRecord r = record(s, -100.0 - s, E::IterationLimit, 0, {"posRecTheta"});
        // With no convergence test, the heading gives the fixed number of iterations in place of
        // the counts of endings, although each record carries IterationLimit.
        r.fit.tested = false;
        r.fit.largestChange = 1e-3 * s;
        refits.push_back({r, true});
    }
    EXPECT_EQ(
        "Convergence account of 7 refits, each run for 20 EM iterations without a convergence "
        "test\n"
        "  largest change of alpha or a parameter in the last iteration: median 0.004, at most "
        "0.007\n"
        "  marked: 7 refits (a parameter at infinity, classes that duplicate each other, or a "
        "Newton iteration cut short): refit 1 "
        "extreme:posRecTheta; refit 2 extreme:posRecTheta; refit 3 extreme:posRecTheta; refit 4 "
        "extreme:posRecTheta; refit 5 extreme:posRecTheta; ...\n"
        "  7 of 7 refits ended with a parameter at infinity: no number of iterations gives it "
        "a finite estimate (see the warnings before the first run, if any)\n",
        accountOf(refits, terms));
}

}  // namespace
