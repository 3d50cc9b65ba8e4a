// The default study of the commands that read one (members, blocks) and the
// note of params: the chosen K of study.tsv, else the only study, else the
// highest ICL, said on standard error; a study.tsv that is not in its
// layout stops every command that reads it.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "format/StudyTable.h"
#include "summary/SummaryTestSupport.h"

namespace {

using summarytest::fixture;
using summarytest::runSummary;
using summarytest::ScratchDirectory;
using summarytest::SummaryRun;
using summarytest::writeText;

// A copy of the ICL fixture (K = 1, 2, 3; the highest ICL at K = 2).
std::string copyOfIclFixture(const ScratchDirectory& scratch) {
    // The directory does not exist yet, and the copy on the next line makes it. Each caller gets
    // its own copy inside its scratch directory, so it may add study.tsv or delete studies without
    // changing the fixture that other tests read.
    const std::string directory = scratch.path("fit");
    // With no options given, the copy takes the files directly in the fixture and does not descend
    // into subdirectories.
    std::filesystem::copy(fixture("icl"), directory);
    return directory;
}

// A study table choosing the given K of the fixture's three.
std::string studyTable(unsigned chosen, const std::string& network = "monastery") {
    // The header comes from the library, so it always matches the layout the commands expect,
    // while the rows below spell out its 11 fields by hand.
    std::string text = korvane::study_table::headerLine() + "\n";
    // The rows have the same bound and ICL, so only the chosen column can tell them apart. For
    // chosen = 2 the row of K = 2 ends in "\t2\t0\t1\tmonastery". K starts at 1, so chosen = 0
    // matches no row and gives a table without a chosen K.
    for (unsigned k = 1; k <= 3; ++k)
        text += std::to_string(k) + "\t" + std::to_string(k) +
                "_30_30\t-20\t-23.5\t10\t3\trandom rows\t" + std::to_string(k) + "\t0\t" +
                (k == chosen ? "1" : "0") + "\t" + network + "\n";
    return text;
}

// The K of the study a command read, from its table: members has a tau
// column per class, blocks a row per ordered pair of classes.
size_t classesOfMembers(const std::string& out) {
    // Only the header line is searched, so text in the rows below cannot add to the count.
    const std::string header = out.substr(0, out.find('\n'));
    size_t count = 0;
    // Each search starts one past the last hit. Without the + 1 it would find the same column for
    // ever.
    for (size_t at = header.find("tau_"); at != std::string::npos; at = header.find("tau_", at + 1))
        ++count;
    return count;
}

// The header line is taken off the count, so the output must hold at least that line. For empty
// output the unsigned subtraction would wrap round to a huge number, which is why callers assert a
// zero exit status first.
size_t rowsOf(const std::string& out) {
    size_t lines = 0;
    for (char c : out) lines += c == '\n';
    return lines - 1;
}

// Each case builds a fresh directory and runs four commands on it: members, blocks and params
// without a suffix, to see which study they name or take, and then members with --suffix, to see
// that the choice can be overridden.
TEST(DefaultStudyTest, StudyTableElseHighestIclElseTheOnlyStudy) {
    struct Case {
        const char* name;
        int chosenK;    // study.tsv choosing it; 0: no study.tsv
        bool oneStudy;  // K = 2 alone in the directory
        unsigned expectedK;
        const char* reason;  // after "using the study S: "; empty: nothing said
    };
    // The first case chooses K = 3 because the highest ICL is at K = 2. A command that ignored
    // study.tsv would then read the wrong study and show 2 classes instead of 3. An @ in a reason
    // stands for the directory, whose path is known only when the case runs.
    const Case cases[] = {
        {"the chosen K of study.tsv, not the highest ICL", 3, false, 3,
         "the chosen K of @/study.tsv"},
        {"the highest ICL", 0, false, 2, "the highest ICL of the 3 studies in @"},
        {"the only study", 0, true, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory scratch;
        const std::string directory = copyOfIclFixture(scratch);
        if (c.chosenK > 0) writeText(directory + "/study.tsv", studyTable(c.chosenK));
        // A study is three files. Removing those of K = 1 and K = 3 leaves K = 2 as the only
        // study, so there is no choice to explain.
        if (c.oneStudy)
            for (const char* suffix : {"1_30_30", "3_30_30"})
                for (const char* prefix : {"bestICL_", "bestModel_", "modelICL_"})
                    std::filesystem::remove(directory + "/" + prefix + suffix + ".txt");
        std::string reason = c.reason;
        if (reason.find('@') != std::string::npos) reason.replace(reason.find('@'), 1, directory);
        const std::string suffix = std::to_string(c.expectedK) + "_30_30";
        // For the first case this is "using the study 3_30_30: the chosen K of", the path of
        // study.tsv and the hint about --suffix. The whole of standard error is compared with it,
        // so any further message fails the test too.
        const std::string said = reason.empty()
                                     ? ""
                                     : "korvane-summary: using the study " + suffix + ": " +
                                           reason + " (--suffix chooses another)\n";

        const SummaryRun members = runSummary(scratch, {"members", directory});
        ASSERT_EQ(0, members.status) << members.err;
        EXPECT_EQ(c.expectedK, classesOfMembers(members.out));
        EXPECT_EQ(said, members.err);

        const SummaryRun blocks = runSummary(scratch, {"blocks", directory});
        ASSERT_EQ(0, blocks.status) << blocks.err;
        // One row per ordered pair of classes gives 4 rows for K = 2 and 9 for K = 3, which shows
        // that blocks took the same study as members.
        EXPECT_EQ(c.expectedK * c.expectedK, rowsOf(blocks.out));
        EXPECT_EQ(said, blocks.err);

        // params prints every study; it names the default where there is a
        // choice.
        const SummaryRun params = runSummary(scratch, {"params", directory});
        ASSERT_EQ(0, params.status) << params.err;
        // With all three studies the rows are 6 + 8 + 10 = 24, and K = 2 alone has 8. The chosen K
        // does not change the number, since params prints every study either way.
        EXPECT_EQ(c.oneStudy ? 8u : 24u, rowsOf(params.out));  // 2K + 4 rows a study
        if (reason.empty())
            EXPECT_EQ("", params.err);
        else
            EXPECT_EQ("korvane-summary: the rows of all 3 studies of " + directory +
                          "; the default study, which members and blocks take, is " + suffix +
                          ": " + reason + " (--suffix " + suffix + " prints its rows alone)\n",
                      params.err);

        // --suffix is taken as given, and nothing is said.
        const SummaryRun given = runSummary(scratch, {"members", "--suffix", "1_30_30", directory});
        // In the case with one study the files of 1_30_30 were removed above, so asking for that
        // suffix must fail with status 1 and not fall back to the study that is there.
        ASSERT_EQ(c.oneStudy ? 1 : 0, given.status) << given.err;
        if (!c.oneStudy) {
            EXPECT_EQ(1u, classesOfMembers(given.out));
            EXPECT_EQ("", given.err);
        }
    }
}

// Each case writes one broken table and runs the three commands on it. All must fail with the same
// message, which shows that they share one reading of the table and one set of checks.
TEST(DefaultStudyTest, AMalformedStudyTableStopsTheCommands) {
    const std::string header = korvane::study_table::headerLine() + "\n";
    const std::string good = studyTable(2);
    // A valid row that is not chosen. The case of two networks cuts its last 10 characters,
    // "monastery" and the line end, and puts another network there.
    const std::string row3 = "3\t3_30_30\t-20\t-23.5\t10\t3\trandom rows\t3\t0\t0\tmonastery\n";
    struct Case {
        const char* name;
        std::string text;
        const char* message;  // after the path of study.tsv
    };
    const Case cases[] = {
        {"empty", "",
         ": empty file (a study table begins with the header line 'K\\tsuffix\\tbest_bound\\tICL"
         "\\truns\\truns_at_best\\tfound_by\\tdistinct_classes\\thit_cap\\tchosen\\tnetwork')"},
        {"another header", "K\tsuffix\tICL\n2\t2_30_30\t-20\n",
         " line 1: expected the header line 'K\\tsuffix\\tbest_bound\\tICL\\truns\\truns_at_best"
         "\\tfound_by\\tdistinct_classes\\thit_cap\\tchosen\\tnetwork', found 'K\\tsuffix\\tICL'"},
        {"no rows", header, ": no rows after the header (a study table has a row per K)"},
        {"a row cut short", good + "4\t4_30_30\t-20\n",
         " line 5: expected 11 tab-separated fields, as the header has, found 3 in "
         "'4\\t4_30_30\\t-20'"},
        {"K not a class count", header + "two\t2_30_30\t-20\t-23.5\t10\t3\tx\t2\t0\t1\tm\n",
         " line 2: K is 'two', not a class count"},
        {"a suffix of another K", header + "2\t3_30_30\t-20\t-23.5\t10\t3\tx\t2\t0\t1\tm\n",
         " line 2: the suffix 3_30_30 is not of K = 2"},
        {"a suffix not K_I_E", header + "2\t2_30\t-20\t-23.5\t10\t3\tx\t2\t0\t1\tm\n",
         " line 2: the suffix is '2_30', not K_I_E (class count, iteration limit and E-step "
         "limit)"},
        {"chosen not 0 or 1", header + "2\t2_30_30\t-20\t-23.5\t10\t3\tx\t2\t0\tyes\tm\n",
         " line 2: chosen is 'yes', not 0 or 1"},
        {"no chosen row", studyTable(0), ": no row has chosen 1 (the chosen K)"},
        {"two chosen rows",
         studyTable(2) + "3\t3_30_30\t-20\t-23.5\t10\t3\tx\t3\t0\t1\tmonastery\n",
         " line 5: a second row with chosen 1 (the first is on line 3)"},
        {"two networks",
         header + "2\t2_30_30\t-20\t-23.5\t10\t3\tx\t2\t0\t1\tmonastery\n" +
             row3.substr(0, row3.size() - 10) + "tribes\n",
         " line 3: the network is 'tribes', but 'monastery' on line 2"},
        {"a chosen study without a best model",
         header + "4\t4_30_30\t-20\t-23.5\t10\t3\tx\t4\t0\t1\tm\n",
         " line 2: the chosen study 4_30_30 has no best model (bestModel_4_30_30.txt) in @; the "
         "suffixes there are 1_30_30, 2_30_30 and 3_30_30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory scratch;
        const std::string directory = copyOfIclFixture(scratch);
        const std::string path = directory + "/study.tsv";
        writeText(path, c.text);
        std::string message = c.message;
        if (message.find('@') != std::string::npos)
            message.replace(message.find('@'), 1, directory);
        // params is included although it prints all studies, because it reads the table to name
        // the default. Standard output must stay empty, so the table has to be checked before any
        // row is printed.
        for (const char* command : {"members", "blocks", "params"}) {
            const SummaryRun run = runSummary(scratch, {command, directory});
            EXPECT_EQ(1, run.status) << command;
            EXPECT_EQ("", run.out) << command;
            EXPECT_EQ("korvane-summary: " + path + message + "\n", run.err) << command;
        }
    }
}

TEST(DefaultStudyTest, ATableOfALaterBuildWithMoreColumnsAndBlankLinesIsRead) {
    ScratchDirectory scratch;
    const std::string directory = copyOfIclFixture(scratch);
    std::string text;
    // Each line end, that of the header included, becomes an extra column "later" and a CR LF, so
    // header and rows still agree on 12 fields. The network is empty, which puts two tabs side by
    // side, and a reader that merged them would find a field too few.
    for (char ch : studyTable(1, ""))
        text += ch == '\n' ? std::string("\tlater\r\n") : std::string(1, ch);
    // The added line end makes a blank last line, which must be skipped and not taken for a row
    // with too few fields.
    writeText(directory + "/study.tsv", text + "\n");
    const SummaryRun run = runSummary(scratch, {"members", directory});
    ASSERT_EQ(0, run.status) << run.err;
    // K = 1 is neither the highest ICL nor the largest K, so one tau column proves that the table
    // was read and its choice followed.
    EXPECT_EQ(1u, classesOfMembers(run.out));
}

}  // namespace
