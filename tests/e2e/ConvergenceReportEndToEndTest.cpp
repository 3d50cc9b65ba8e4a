// What a job tells about the convergence of its runs, through the built
// executable: the per-run table beside the result files (or refits.tsv of a
// bootstrap) and the account at the end of standard error, on small networks
// that show each way a run can end. The table and the account are the same
// whatever the number of threads, processor seconds aside.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "e2e/RunProgram.h"

namespace {

using test_files::readFile;
using test_files::writeFile;

struct ReportRow {
    const char* name;
    const char* network;  // in the test data
    std::vector<std::string> arguments;
    const char* extraConfiguration;
    int status;
    const char* table;  // relative to the work directory
    // The table's column "ended" and "marks", run by run.
    std::vector<std::string> endings;
    std::vector<std::string> account;  // parts of standard error, in order
};

void PrintTo(const ReportRow& row, std::ostream* os) {
    *os << row.name;
}

// The parameters that the fits of the all-negative network leave at infinity.
const std::string kNegativeExtremes =
    "extreme:excessTrustTheta[0],extreme:excessTrustTheta[1],extreme:negDenTheta,"
    "extreme:posRecTheta";

// The table without its processor seconds (the seventh column).
std::string withoutSeconds(const std::string& table) {
    std::istringstream lines(table);
    std::string line, kept;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::istringstream cells(line);
        std::string cell;
        while (std::getline(cells, cell, '\t')) fields.push_back(cell);
        if (fields.size() > 6) fields[6] = "";
        for (size_t f = 0; f < fields.size(); ++f) kept += (f ? "\t" : "") + fields[f];
        kept += "\n";
    }
    return kept;
}

// "ended marks" of every line after the header.
std::vector<std::string> endingsOf(const std::string& table) {
    std::istringstream lines(table);
    std::string line;
    std::vector<std::string> endings;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::istringstream cells(line);
        std::string cell;
        while (std::getline(cells, cell, '\t')) fields.push_back(cell);
        // refits.tsv adds the class matching's two columns.
        EXPECT_TRUE(fields.size() == 8 || fields.size() == 10) << line;
        if (fields.size() >= 8) endings.push_back(fields[3] + " " + fields[7]);
    }
    return endings;
}

class ConvergenceReportEndToEnd
    : public test_files::ScratchDirectory<::testing::TestWithParam<ReportRow>> {
protected:
    ConvergenceReportEndToEnd() : ScratchDirectory("korvane-convergence-report") {}
    void TearDown() override {
        ::unsetenv("KORVANE_THREADS");
        ScratchDirectory::TearDown();
    }
    e2e::ProgramResult run(const ReportRow& row, const char* threads) {
        ::setenv("KORVANE_THREADS", threads, 1);
        return e2e::runInDirectory(KORVANE_EXE, row.arguments, work);
    }
};

TEST_P(ConvergenceReportEndToEnd, TableAndAccountTellHowEachRunEnded) {
    const ReportRow& row = GetParam();
    ASSERT_EQ(0, ::mkdir(at("out").c_str(), 0755));
    const bool bootstrap = row.arguments[0] == "2";
    if (bootstrap) {
        writeFile(at("boot.conf"), std::string("Model_Type\t2\n") + row.extraConfiguration);
        writeFile(at("fitted.txt"), readFile(std::string(KORVANE_TEST_DATA) + "/" + row.network));
    } else {
        writeFile(at("conf.txt"), std::string("Model_Type\t1\nData_File\t") + KORVANE_TEST_DATA +
                                      "/" + row.network + "\nData_Format\t0\nDelim\t1\n" +
                                      row.extraConfiguration);
    }
    const e2e::ProgramResult result = run(row, "1");
    const std::string errors = readFile(at("stderr.txt"));
    ASSERT_TRUE(result.exited()) << result.describe() << "\n" << errors;
    EXPECT_EQ(row.status, result.exitStatus) << errors;
    const std::string table = readFile(at(row.table));
    const char* header = bootstrap ? "sample\t" : "run\t";
    EXPECT_EQ(0u, table.find(std::string(header) +
                             "bound\titerations\tended\tlargest_change\trelative_bound_change\t"
                             "cpu_seconds\tmarks" +
                             (bootstrap ? "\tclasses\tagreement\n" : "\n")))
        << table;
    EXPECT_EQ(row.endings, endingsOf(table)) << table;
    size_t from = 0;
    for (const std::string& part : row.account) {
        const size_t found = errors.find(part, from);
        EXPECT_NE(std::string::npos, found) << "missing, or out of order: [" << part << "]\n"
                                            << errors;
        if (found != std::string::npos) from = found + part.size();
    }

    // Several threads give the same table and the same account.
    if (bootstrap) {
        test_files::removeTree(at("out"));
        ASSERT_EQ(0, ::mkdir(at("out").c_str(), 0755));
    } else {
        ::remove(at(row.table).c_str());
    }
    const e2e::ProgramResult again = run(row, "4");
    ASSERT_TRUE(again.exited()) << again.describe();
    EXPECT_EQ(row.status, again.exitStatus);
    EXPECT_EQ(withoutSeconds(table), withoutSeconds(readFile(at(row.table))));
    EXPECT_EQ(errors, readFile(at("stderr.txt")));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ConvergenceReportEndToEnd,
    testing::Values(
        // One class: the fit settles in a few iterations, every run alike.
        ReportRow{"SampsonOneClassConverges",
                  "sampson.txt",
                  {"0", "conf.txt", "out", "1", "1", "3"},
                  "",
                  0,
                  "out/runs_1_30_30.tsv",
                  {"converged -", "converged -", "converged -"},
                  {"Convergence account of 3 runs: 3 converged, 0 stopped at the iteration limit\n",
                   "; 3 of 3 runs within 1e-06 of it (relative)\n"}},
        // Two classes at the default 30 iterations: no run gets there, and
        // the account says what to do.
        ReportRow{"SampsonTwoClassesStopAtTheLimit",
                  "sampson.txt",
                  {"0", "conf.txt", "out", "2", "1", "3"},
                  "",
                  0,
                  "out/runs_2_30_30.tsv",
                  {"limit -", "limit -", "limit -"},
                  {"Convergence account of 3 runs: 0 converged, 3 stopped at the iteration limit\n",
                   "  3 of 3 runs stopped at the iteration limit before converging: raise "
                   "Max_Num_Of_EM_Iterations (now 30); mode 1, with several E-steps per "
                   "iteration, converges in fewer iterations\n"}},
        // Mode 1 with room to converge: every run meets its bound test and
        // all end at the same optimum.
        ReportRow{"SampsonModeOneConverges",
                  "sampson.txt",
                  {"1", "conf.txt", "out", "2", "1", "3"},
                  "Max_Num_Of_EM_Iterations\t300\n",
                  0,
                  "out/runs_2_300_30.tsv",
                  {"converged -", "converged -", "converged -"},
                  {"Convergence account of 3 runs: 3 converged, 0 stopped at the iteration limit\n",
                   "; 3 of 3 runs within 1e-06 of it (relative)\n"}},
        // Every tie negative: the network says before the first run that the
        // thetas run off to minus infinity; the runs end with them there,
        // on cut Newton iterations, past 1000 in magnitude, where the bound
        // is lost to rounding: none can be a result, and the account counts
        // them apart from the runs it describes.
        ReportRow{"AllNegativeTiesCutNewtonShort",
                  "all-negative-20.txt",
                  {"0", "conf.txt", "out", "2", "1", "4"},
                  "",
                  1,
                  "out/runs_2_30_30.tsv",
                  {"limit " + kNegativeExtremes + ",newton-cut:10",
                   "limit " + kNegativeExtremes + ",newton-cut:6",
                   "newton-singular extreme:excessTrustTheta[0],extreme:excessTrustTheta[1],"
                   "extreme:negDenTheta,extreme:negRecTheta,extreme:posRecTheta,newton-cut:16",
                   "converged " + kNegativeExtremes + ",newton-cut:2"},
                  {"Warning: positive ties = 0; the fit goes on, but the estimate of "
                   "excessTrustTheta (every class) will run off to -infinity",
                   "No run reached a lower bound that can be a result (4 of 4 could not be)",
                   "Convergence account of 4 runs: 0 converged, 0 stopped at the iteration "
                   "limit, 4 ended with a bound that cannot be a result\n"}},
        // The monastery at K = 3, run to convergence: both runs reach the
        // K = 2 optimum with one of its classes copied, which the marks and
        // the account say, although the runs agree.
        ReportRow{"SampsonThirdClassCopiesAnother",
                  "sampson.txt",
                  {"1", "conf.txt", "out", "3", "1", "2"},
                  "Max_Num_Of_EM_Iterations\t300\n",
                  0,
                  "out/runs_3_300_30.tsv",
                  {"converged duplicate:1=2", "converged duplicate:0=1"},
                  {"Convergence account of 2 runs: 2 converged, 0 stopped at the iteration "
                   "limit\n",
                   "  the best run's classes duplicate each other (duplicate:1=2): it has at most "
                   "2 distinct classes of 3, so a smaller K fits as well unless more starts find "
                   "the copies apart\n",
                   "  marked: 2 runs (a parameter at infinity, classes that duplicate each other, "
                   "or a Newton iteration cut short): run 1 duplicate:1=2; run 2 duplicate:0=1\n"}},
        // Highland tribes: every tie is returned in sign, so both
        // reciprocity parameters run off to infinity, which the warnings say
        // before the first run; at K = 1 the runs agree, at the limit, with
        // negDenTheta past what a double resolves, and are not advised to
        // take more iterations.
        ReportRow{"HighlandEveryTieReturned",
                  "highland-tribes.txt",
                  {"0", "conf.txt", "out", "1", "1", "2"},
                  "",
                  0,
                  "out/runs_1_30_30.tsv",
                  {"limit extreme:negDenTheta", "limit extreme:negDenTheta"},
                  {"Warning: negative ties without a negative tie back = 0; the fit goes on, "
                   "but the estimate of negRecTheta will run off to +infinity, with negDenTheta "
                   "to -infinity.",
                   "Warning: positive ties without a positive tie back = 0; the fit goes on, "
                   "but the estimate of posRecTheta will run off to +infinity",
                   "Convergence account of 2 runs: 0 converged, 2 stopped at the iteration "
                   "limit\n",
                   "  marked: 2 runs (a parameter at infinity, classes that duplicate each other, "
                   "or a Newton iteration cut short): "
                   "run 1 extreme:negDenTheta; run 2 extreme:negDenTheta\n",
                   "  2 of 2 runs ended with a parameter at infinity"}},
        // At three classes the Newton curvature turns singular in every
        // M-step and every parameter ends past the threshold.
        ReportRow{"HighlandThreeClassesSingular",
                  "highland-tribes.txt",
                  {"1", "conf.txt", "out", "3", "1", "2"},
                  "",
                  0,
                  "out/runs_3_30_30.tsv",
                  {"newton-singular extreme:negDenTheta,extreme:negRecTheta,"
                   "extreme:posRecTheta,newton-cut:30",
                   "newton-singular extreme:excessTrustTheta[0],extreme:excessTrustTheta[1],"
                   "extreme:excessTrustTheta[2],extreme:negDenTheta,extreme:negRecTheta,"
                   "extreme:posRecTheta,newton-cut:30"},
                  {"Convergence account of 2 runs: 0 converged, 0 stopped at the iteration "
                   "limit, 2 ended on a Newton iteration cut short\n"}},
        // Mode 3 runs every start to convergence, and its runs agree.
        ReportRow{"ModeThreeConverges",
                  "sampson.txt",
                  {"3", "conf.txt", "out", "2", "1", "4"},
                  "",
                  0,
                  "out/runs_2_30_30.tsv",
                  {"converged -", "converged -", "converged -", "converged -"},
                  {"Convergence account of 4 runs: 4 converged, 0 stopped at the iteration limit\n",
                   "; 4 of 4 runs within 1e-06 of it (relative)\n"}},
        // On the all-negative network three of these mode 3 runs diverge:
        // they are counted apart, and the other is marked.
        ReportRow{
            "ModeThreeDivergesOnAllNegativeTies",
            "all-negative-20.txt",
            {"3", "conf.txt", "out", "2", "1", "4"},
            "",
            1,
            "out/runs_2_30_30.tsv",
            {"diverged " + kNegativeExtremes, "diverged " + kNegativeExtremes,
             "converged " + kNegativeExtremes + ",newton-cut:14", "diverged " + kNegativeExtremes},
            {"Convergence account of 4 runs: 1 converged, 0 stopped at the iteration "
             "limit, 3 ended with a bound that cannot be a result\n",
             "  1 of 4 runs ended with a parameter at infinity"}},
        // The refits of a bootstrap run their fixed iterations; one of these
        // samples meets a singular curvature in every M-step.
        ReportRow{"BootstrapRefitsRunFixedIterations",
                  "summary/fitted.txt",
                  {"2", "1", "3", "fitted.txt", "boot.conf", "out"},
                  "Max_Num_Of_EM_Iterations\t5\nSampler_Stream\t1\n",
                  0,
                  "out/estimates/refits.tsv",
                  {"limit -", "newton-singular newton-cut:5", "limit -"},
                  {"Convergence account of 3 refits, each run for 5 EM iterations without a "
                   "convergence test: 1 ended on a Newton iteration cut short\n",
                   "  largest change of alpha or a parameter in the last iteration: median ",
                   "  marked: 1 refit (a parameter at infinity, classes that duplicate each other, "
                   "or a Newton iteration cut short): refit 2 newton-cut:5\n"}}),
    [](const testing::TestParamInfo<ReportRow>& p) { return std::string(p.param.name); });

}  // namespace
