// korvane-study through its executable: the result files of mode 3 for
// every K with study.tsv and the ICL chart, the same bytes on one thread and
// on all, a run number's fit in any range, the true K of planted networks,
// the bootstrap of the chosen K, and the refusals of bad input.

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "e2e/RunProgram.h"

namespace {

namespace fs = std::filesystem;

using test_files::readFile;
using test_files::writeFile;

// Splits at tabs and newlines with std::getline, which shapes the counts the tests rely on. A
// final newline adds no row, an empty line gives a row without fields, and "a\t\tb" gives three
// fields with an empty middle one. A tab at the end of a line adds no field, so "a\t" gives one
// field, not two.
std::vector<std::vector<std::string>> tsvRows(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::istringstream cells(line);
        std::string cell;
        while (std::getline(cells, cell, '\t')) fields.push_back(cell);
        rows.push_back(fields);
    }
    return rows;
}

// The per-run lines of a per-run file, by run number.
std::map<unsigned long, std::string> perRunLines(const std::string& text) {
    std::map<unsigned long, std::string> runs;
    // Rows that do not have exactly two fields are skipped, and a repeated run number keeps its
    // last line. The first field must start with a number, or std::stoul throws and the test
    // fails. The second stays text, so later comparisons are of exact digits, not of rounded
    // values.
    for (const auto& row : tsvRows(text))
        if (row.size() == 2) runs[std::stoul(row[0])] = row[1];
    return runs;
}

// A run table without its cpu_seconds column, which differs by run.
std::string withoutCpuSeconds(const std::string& text) {
    std::string kept;
    // Each row is taken by value because its seventh field is changed here.
    for (auto row : tsvRows(text)) {
        // The field is blanked, not removed, so the columns after it keep their places and a
        // missing or extra column still shows as a difference. The header's field is blanked in
        // the same way.
        if (row.size() > 6) row[6] = "";
        for (size_t c = 0; c < row.size(); ++c) kept += (c ? "\t" : "") + row[c];
        kept += "\n";
    }
    return kept;
}

// Runs the executables with the scratch directory as working directory. Tests pass plain relative
// names as arguments and read the results back through at(), so both must mean the same directory.
// The name given to study() or run() only labels the captured output; where it equals the output
// directory, the suffixes .stdout and .stderr keep them apart.
class StudyEndToEnd : public test_files::ScratchDirectory<::testing::Test> {
protected:
    StudyEndToEnd() : ScratchDirectory("korvane-study-e2e") {}
    void SetUp() override {
        // The override replaces the base's SetUp, so that has to be called explicitly, before the
        // first file is written.
        ScratchDirectory::SetUp();
        writeConf("conf.txt", std::string(KORVANE_TEST_DATA) + "/sampson.txt");
    }
    // The extra text is appended directly after the last newline, so it must consist of whole
    // lines with their own line ends, such as "Run_Seed\t9\n".
    void writeConf(const std::string& name, const std::string& network,
                   const std::string& extra = "") {
        writeFile(at(name),
                  "Model_Type\t1\nData_File\t" + network + "\nData_Format\t0\nDelim\t1\n" + extra);
    }
    // korvane-study with the arguments in the scratch directory; standard
    // output and error in NAME.stdout and NAME.stderr.
    e2e::ProgramResult study(const std::string& name, const std::vector<std::string>& arguments) {
        return run(KORVANE_STUDY_EXE, name, arguments);
    }
    e2e::ProgramResult run(const char* executable, const std::string& name,
                           const std::vector<std::string>& arguments) {
        e2e::ProgramCall call;
        call.executable = executable;
        call.arguments = arguments;
        // The child changes to this directory before it opens the two output files and executes
        // the program, so relative names of all three are resolved from here. Both files are
        // truncated on opening: a second call with the same name replaces the first one's output.
        call.workingDirectory = work;
        call.stdoutFile = name + ".stdout";
        call.stderrFile = name + ".stderr";
        // 300 seconds instead of the default 60, since one call fits a whole range of K.
        return e2e::runProgram(call, 300);
    }
    // The name must be the one the program was run under, because the failure message quotes that
    // run's standard error. A failure is recorded without ending the test, so the checks after the
    // call still run.
    void expectSuccess(const e2e::ProgramResult& result, const std::string& name) {
        EXPECT_TRUE(result.exited() && result.exitStatus == 0) << result.describe() << "\n"
                                                               << readFile(at(name + ".stderr"));
    }
    // The chosen K of a study's table, 0 when none is marked.
    unsigned chosenK(const std::string& directory) {
        // The header has eleven fields too but holds the word "chosen" in field 9, so it never
        // matches. The first marked row wins. 0 cannot be mistaken for a result, as a study
        // refuses ranges that start at 0.
        for (const auto& row : tsvRows(readFile(at(directory + "/study.tsv"))))
            if (row.size() == 11 && row[9] == "1") return static_cast<unsigned>(std::stoul(row[0]));
        return 0;
    }
};

TEST_F(StudyEndToEnd, WritesModeThreeFilesTheStudyTableAndTheChart) {
    expectSuccess(study("out", {"--k", "1-4", "conf.txt", "out"}), "out");
    const auto rows = tsvRows(readFile(at("out/study.tsv")));
    // The header and one row for each K from 1 to 4. As the header is row 0 and the range starts
    // at 1, the row index below is also the K expected in that row.
    ASSERT_EQ(5u, rows.size()) << readFile(at("out/study.tsv"));
    EXPECT_EQ(
        "K\tsuffix\tbest_bound\tICL\truns\truns_at_best\tfound_by\tdistinct_classes\thit_cap"
        "\tchosen\tnetwork",
        readFile(at("out/study.tsv")).substr(0, readFile(at("out/study.tsv")).find('\n')));
    int chosen = 0;
    // With minus infinity the first comparison holds for any finite bound: the tolerance becomes
    // infinite, and minus infinity less that is still minus infinity.
    double previous = -INFINITY;
    for (size_t r = 1; r < rows.size(); ++r) {
        const auto& row = rows[r];
        ASSERT_EQ(11u, row.size());
        EXPECT_EQ(std::to_string(r), row[0]);
        EXPECT_EQ(std::to_string(r) + "_30_30", row[1]);
        EXPECT_EQ("sampson", row[10]);
        chosen += row[9] == "1";
        // Every K's best is at least that of K - 1: it can hold it.
        const double bound = std::stod(row[2]);
        // The slack is relative to the size of the bound: after a bound of -500, the next may be
        // lower by 5e-7 and still pass.
        EXPECT_GE(bound, previous - 1e-9 * std::fabs(previous)) << "K = " << row[0];
        previous = bound;
        // The files of mode 3, whose best bound is the table's.
        const std::string best = readFile(at("out/bestICL_" + row[1] + ".txt"));
        EXPECT_NEAR(bound, std::stod(best), 1e-9 * std::fabs(bound)) << best;
        EXPECT_TRUE(fs::exists(at("out/bestModel_" + row[1] + ".txt")));
        EXPECT_EQ(
            std::stol(row[4]),
            static_cast<long>(perRunLines(readFile(at("out/modelICL_" + row[1] + ".txt"))).size()));
        EXPECT_GE(std::stol(row[5]), 1);
    }
    EXPECT_EQ(1, chosen);
    EXPECT_TRUE(fs::exists(at("out/icl.svg")));
    // The report names the chosen K; the summary reads the directory as
    // mode 3's.
    EXPECT_NE(std::string::npos,
              readFile(at("out.stdout")).find("Chosen: K = " + std::to_string(chosenK("out"))));
    // This overload captures standard output only, in icl.txt under the scratch directory;
    // standard error goes to the test's own.
    const e2e::ProgramResult icl =
        e2e::runProgram(KORVANE_SUMMARY_EXE, {"icl", "out"}, work, "icl.txt");
    EXPECT_TRUE(icl.exited() && icl.exitStatus == 0) << icl.describe();
    EXPECT_EQ(5u, tsvRows(readFile(at("icl.txt"))).size()) << readFile(at("icl.txt"));
}

// The same bytes on one thread and on all; the runs of mode 3's starts are
// the same fits in a study of another range.
TEST_F(StudyEndToEnd, SameBytesOnAnyThreadCountAndRunsInAnyRange) {
    {
        // The inner block ends the limit's life before the next study starts. Its destructor
        // restores KORVANE_THREADS, so the second study runs with whatever the test itself was
        // started with.
        const e2e::ThreadLimit one("1");
        expectSuccess(study("one", {"--k", "1-5", "conf.txt", "one"}), "one");
    }
    expectSuccess(study("all", {"--k", "1-5", "conf.txt", "all"}), "all");
    // The output directories have different names, so equal reports also require that standard
    // output does not mention the directory.
    EXPECT_EQ(readFile(at("one.stdout")), readFile(at("all.stdout")));
    for (const auto& entry : fs::directory_iterator(at("one"))) {
        const std::string name = entry.path().filename().string();
        const std::string other = readFile(at("all/" + name));
        // Files whose names start with runs_ hold the timing column and are compared without it;
        // the others must match byte for byte.
        if (name.rfind("runs_", 0) == 0)
            EXPECT_EQ(withoutCpuSeconds(readFile(entry.path().string())), withoutCpuSeconds(other))
                << name;
        else
            EXPECT_EQ(readFile(entry.path().string()), other) << name;
    }
    expectSuccess(study("part", {"--k", "4-5", "conf.txt", "part"}), "part");
    for (const char* suffix : {"4_30_30", "5_30_30"}) {
        const auto whole =
            perRunLines(readFile(at(std::string("one/modelICL_") + suffix + ".txt")));
        const auto part =
            perRunLines(readFile(at(std::string("part/modelICL_") + suffix + ".txt")));
        for (unsigned long run = 1; run <= 4; ++run) {
            // Checked first because at() throws on a missing run number, which would hide which
            // suffix and run were absent.
            ASSERT_TRUE(whole.count(run) && part.count(run)) << suffix << " run " << run;
            EXPECT_EQ(whole.at(run), part.at(run)) << suffix << " run " << run;
        }
    }
    // Another seed draws other starts, and mode 3 with Run_Seed draws the
    // study's: its run 2 is the study's run 2.
    expectSuccess(study("seeded", {"--k", "4-5", "--seed", "9", "conf.txt", "seeded"}), "seeded");
    writeConf("seed9.txt", std::string(KORVANE_TEST_DATA) + "/sampson.txt", "Run_Seed\t9\n");
    fs::create_directories(at("mode3"));
    const e2e::ProgramResult mode3 =
        run(KORVANE_EXE, "mode3", {"3", "seed9.txt", "mode3", "4", "2", "2"});
    ASSERT_TRUE(mode3.exited() && mode3.exitStatus == 0) << mode3.describe();
    EXPECT_EQ(perRunLines(readFile(at("seeded/modelICL_4_30_30.txt"))).at(2),
              perRunLines(readFile(at("mode3/modelICL_4_30_30.txt"))).at(2));
}

// Networks drawn from well-separated planted classes: the study chooses
// their number.
TEST_F(StudyEndToEnd, ChoosesThePlantedNumberOfClasses) {
    // Only the drawn network samples/Y_1.txt is used from this job, so its refit gets no EM
    // iterations.
    writeFile(at("draw.conf"), "Model_Type\t2\nMax_Num_Of_EM_Iterations\t0\n");
    for (const int K : {2, 3, 4, 6}) {
        SCOPED_TRACE("planted K = " + std::to_string(K));
        const std::string name = "planted" + std::to_string(K);
        // Equal classes, excess trust 1.5 apart (1.0 for K = 6).
        const double step = K < 5 ? 1.5 : 1.0;
        std::ostringstream fitted;
        fitted << std::fixed;
        fitted << 2000 << "\n" << K << "\n";
        double share = 0;
        for (int k = 0; k < K; ++k) {
            // Shares are rounded to the ten decimals they are printed with, and the last class
            // takes the remainder, so the printed shares add up to exactly 1. For K = 3 they are
            // 0.3333333333 twice and then 0.3333333334; printing plain thirds would give a sum of
            // 0.9999999999.
            const double a = k + 1 < K ? std::round(1e10 / K) / 1e10 : 1 - share;
            share += a;
            fitted << std::setprecision(10) << a << (k + 1 < K ? "\t" : "\n");
        }
        // For K = 4 this gives -7.5, -6, -4.5 and -3; for K = 6 it runs from -7.5 to -2.5 in steps
        // of 1.
        for (int k = 0; k < K; ++k) fitted << -7.5 + step * k << (k + 1 < K ? "\t" : "\n");
        fitted << "-13.5\n4\n5\n";
        writeFile(at(name + ".fitted"), fitted.str());
        fs::create_directories(at(name + "-draw"));
        const e2e::ProgramResult drawn =
            run(KORVANE_EXE, name + "-draw",
                {"2", "1", "1", name + ".fitted", "draw.conf", name + "-draw"});
        ASSERT_TRUE(drawn.exited() && drawn.exitStatus == 0) << drawn.describe();
        writeConf(name + ".conf", at(name + "-draw/samples/Y_1.txt"));
        // From a range too short for the planted K, extended as needed.
        expectSuccess(study(name, {"--k", "1-3", "--extend", "--max-k", "9", name + ".conf", name}),
                      name);
        EXPECT_EQ(static_cast<unsigned>(K), chosenK(name)) << readFile(at(name + ".stdout"));
        // The header is not counted. For K = 2 the starting range 1-3 already reaches past the
        // planted number; for 3, 4 and 6 the check passes only if the study extended its range.
        const size_t classCounts = tsvRows(readFile(at(name + "/study.tsv"))).size() - 1;
        EXPECT_GT(classCounts, static_cast<size_t>(K)) << "the range ends above the chosen K";
    }
}

TEST_F(StudyEndToEnd, BootstrapsTheChosenK) {
    // Fixing the bootstrap at K = 2 keeps the file names and the report's heading independent of
    // which K the study marks.
    expectSuccess(
        study("boot", {"--k", "1-3", "--bootstrap", "3", "--bootstrap-k", "2", "conf.txt", "boot"}),
        "boot");
    for (const char* file : {"boot/bootstrap/fitted_2_30_30.txt", "boot/bootstrap/boot.conf",
                             "boot/bootstrap/estimates/refits.tsv", "boot/bootstrap/bootstrap.svg"})
        EXPECT_TRUE(fs::exists(at(file))) << file;
    const std::string report = readFile(at("boot.stdout"));
    EXPECT_NE(std::string::npos, report.find("Bootstrap of K = 2, 3 samples")) << report;
    // The leading newline ties the match to the start of a line, and the tabs make 3 the whole
    // second field.
    EXPECT_NE(std::string::npos, report.find("\nexcessTrustTheta[1]\t3\t")) << report;
}

struct Refusal {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    const char* message;
};

// StudyEndToEnd already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class StudyRefusal : public StudyEndToEnd, public ::testing::WithParamInterface<Refusal> {};

TEST_P(StudyRefusal, EndsWithItsStatusAndSaysWhy) {
    writeFile(at("nofile.conf"), "Model_Type\t1\nData_File\tmissing.txt\nData_Format\t0\n");
    // An ordinary file, standing where the OutputIsAFile row asks for its output directory.
    writeFile(at("afile"), "");
    const Refusal& refusal = GetParam();
    const e2e::ProgramResult result = study("refused", refusal.arguments);
    // Stops here after a signal or a timeout, when exitStatus is still -1 and comparing it would
    // say nothing.
    ASSERT_TRUE(result.exited()) << result.describe();
    EXPECT_EQ(refusal.status, result.exitStatus) << readFile(at("refused.stderr"));
    EXPECT_NE(std::string::npos, readFile(at("refused.stderr")).find(refusal.message))
        << readFile(at("refused.stderr"));
    EXPECT_FALSE(fs::exists(at("out/study.tsv")));
}

// Rows with bad options or none expect status 2, those that fail on the network 255, and an
// unusable output path 1. Each message is a fragment searched for in standard error, so the
// surrounding wording may change. The row names become test names, so they must be unique and
// contain no spaces.
INSTANTIATE_TEST_SUITE_P(
    Rows, StudyRefusal,
    ::testing::Values(
        Refusal{"NoArguments", {}, 2, "CONF is required"},
        Refusal{"ZeroK", {"--k", "0-3", "conf.txt", "out"}, 2, "--k must give 1 <= KMIN"},
        Refusal{"ReversedRange", {"--k", "5-3", "conf.txt", "out"}, 2, "--k must give"},
        Refusal{"NotARange", {"--k", "two", "conf.txt", "out"}, 2, "--k must be KMIN-KMAX"},
        Refusal{"NoAgreement", {"--agree", "0", "conf.txt", "out"}, 2, "--agree"},
        Refusal{"BootstrapKAlone",
                {"--bootstrap-k", "2", "conf.txt", "out"},
                2,
                "--bootstrap-k needs --bootstrap"},
        Refusal{"BootstrapKOutsideTheRange",
                {"--k", "1-3", "--bootstrap", "2", "--bootstrap-k", "5", "conf.txt", "out"},
                2,
                "--bootstrap-k 5 is not a K of the study (1 to 3)"},
        Refusal{"MoreClassesThanVertices",
                {"--k", "19-20", "conf.txt", "out"},
                255,
                "must be from 1 to 18"},
        Refusal{"MissingNetwork", {"nofile.conf", "out"}, 255, "missing.txt"},
        Refusal{"OutputIsAFile", {"conf.txt", "afile"}, 1, "is not a directory"}),
    [](const ::testing::TestParamInfo<Refusal>& row) { return row.param.name; });

}  // namespace
