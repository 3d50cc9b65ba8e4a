// The network's name in the titles of the charts: --name, else the network
// of study.tsv (icl and blocks), else the plain title; a name that no SVG
// document can hold is refused.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "format/StudyTable.h"
#include "summary/SummaryTestSupport.h"
#include "summary/SvgInspection.h"

namespace {

using summarytest::fixture;
using summarytest::readText;
using summarytest::runSummary;
using summarytest::ScratchDirectory;
using summarytest::SummaryRun;
using summarytest::writeText;

// The ICL fixture with a study table naming the network.
std::string fitWithStudyTable(const ScratchDirectory& scratch, const std::string& network) {
    // The fixture is copied so that the table can be added without changing the original. Call
    // this once per scratch directory: a second copy would meet the files of the first and throw.
    const std::string directory = scratch.path("fit");
    std::filesystem::copy(fixture("icl"), directory);
    // Taking the header from the format's own code keeps this table in step with the columns the
    // program expects.
    std::string table = korvane::study_table::headerLine() + "\n";
    for (int k = 1; k <= 3; ++k)
        table += std::to_string(k) + "\t" + std::to_string(k) + "_30_30\t-20\t-23\t3\t1\tx\t" +
                 std::to_string(k) + "\t0\t" + (k == 2 ? "1" : "0") + "\t" + network + "\n";
    writeText(directory + "/study.tsv", table);
    return directory;
}

// The content of the chart's title element.
std::string titleOf(const std::string& svg) {
    // Looks for the class attribute, skips to the end of that start tag and takes the text up to
    // the closing tag. Entities are not decoded, so an & in the name comes back as &amp;. The
    // placeholder for a missing title makes the comparison fail with a readable value.
    const size_t at = svg.find("class=\"chart-title\"");
    if (at == std::string::npos) return "(no title)";
    const size_t begin = svg.find('>', at) + 1;
    return svg.substr(begin, svg.find("</text>", begin) - begin);
}

// Covers the order of precedence: --name first, then the study table, then no name at all. An
// empty --name still counts as given and suppresses the table's network.
TEST(ChartNameTest, TheNameComesFromTheOptionElseTheStudyTable) {
    struct Case {
        const char* name;
        std::vector<std::string> command;  // before --svg; @ the fit with a study table, # without
        // An empty list means that the option is absent, which differs from {"--name", ""}.
        std::vector<std::string> nameOption;
        const char* title;
    };
    const Case cases[] = {
        {"icl, study table", {"icl", "@"}, {}, "Bitcoin &amp; co: ICL by number of classes"},
        {"icl, --name over the table",
         {"icl", "@"},
         {"--name", "OTC"},
         "OTC: ICL by number of classes"},
        {"icl, --name '' keeps the plain title",
         {"icl", "@"},
         {"--name", ""},
         "ICL by number of classes"},
        {"icl, no study table", {"icl", "#"}, {}, "ICL by number of classes"},
        {"blocks, study table",
         {"blocks", "--suffix", "2_30_30", "@"},
         {},
         "Bitcoin &amp; co: Fitted model: 2 classes, N = 4 (bestModel_2_30_30.txt)"},
        {"bootstrap, --name only",
         {"bootstrap", fixture("boot-a")},
         {"--name", "Zo\xc3\xab"},
         "Zo\xc3\xab: Bootstrap distribution of the estimates (2 samples)"},
        {"bootstrap, no name",
         {"bootstrap", fixture("boot-a")},
         {},
         "Bootstrap distribution of the estimates (2 samples)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory scratch;
        // Written for every case, even where the command does not use it, and always with an & so
        // that escaping is tested along with the source of the name.
        const std::string withTable = fitWithStudyTable(scratch, "Bitcoin & co");
        // The options go between the command word and its remaining arguments. The blocks case
        // becomes: blocks --svg chart.svg --suffix 2_30_30 and then the fit directory, the file
        // names being full paths.
        std::vector<std::string> args = {c.command.front(), "--svg", scratch.path("chart.svg")};
        args.insert(args.end(), c.nameOption.begin(), c.nameOption.end());
        // Starts at 1 because the command word is already in place.
        for (size_t i = 1; i < c.command.size(); ++i)
            args.push_back(c.command[i] == "@"   ? withTable
                           : c.command[i] == "#" ? fixture("icl")
                                                 : c.command[i]);
        const SummaryRun run = runSummary(scratch, args);
        ASSERT_EQ(0, run.status) << run.err;
        EXPECT_EQ(c.title, titleOf(readText(scratch.path("chart.svg"))));
    }
}

// A title too long for the chart is set in smaller type, not cut off. The name of 90 characters
// plus the 26 of ": ICL by number of classes" makes 116.
TEST(ChartNameTest, ALongNameGetsASmallerTitle) {
    ScratchDirectory scratch;
    const std::string name(90, 'n');
    ASSERT_EQ(0, runSummary(scratch, {"icl", "--svg", scratch.path("icl.svg"), "--name", name,
                                      fixture("icl")})
                     .status);
    const std::string svg = readText(scratch.path("icl.svg"));
    // Reads the size from the drawn title itself, so the test sees what a viewer would use.
    const double size = summarytest::attributeOfClass(svg, "chart-title", "font-size");
    // 116 characters in the 680 pixels of a 720-pixel chart.
    EXPECT_LT(size, 10.5);
    // 680 / 116 leaves about 5.86 pixels for a character, which is 0.56 to 0.59 of a font size in
    // this range. The lower limit keeps the title from shrinking further than it needs to.
    EXPECT_GE(size, 10.0);
}

// A refused name must leave neither output nor a chart file behind, so the name has to be checked
// before anything is written.
TEST(ChartNameTest, NamesThatNoChartCanShowAreRefused) {
    ScratchDirectory scratch;
    struct Case {
        const char* name;
        std::vector<std::string> args;
        // 2 for a mistake on the command line, 1 for a bad name that comes from the study table.
        int status;
        std::string message;  // part of standard error
    };
    // The control character is in the file, not in an argument, so this case must name the table
    // and its line and point to --name as the way out.
    const std::string badTable = fitWithStudyTable(scratch, "net\x01");
    // All cases share this path. The check that no file exists works because no case may create
    // it, so a chart written by one would also fail those after it.
    const std::string svg = scratch.path("chart.svg");
    const Case cases[] = {
        {"--name without --svg",
         {"icl", "--name", "x", fixture("icl")},
         2,
         "--name titles the chart: give --svg FILE too"},
        {"a control character",
         {"icl", "--svg", svg, "--name", "a\tb", fixture("icl")},
         2,
         "--name: 'a\\tb' holds a control character or is not UTF-8 text"},
        {"not UTF-8",
         {"blocks", "--svg", svg, "--name", "caf\xe9", fixture("icl")},
         2,
         "is not UTF-8 text"},
        {"no name after --name",
         {"bootstrap", "--svg", svg, "--name"},
         2,
         "--name needs a name ('' for none)"},
        {"a study table's network",
         {"icl", "--svg", svg, badTable},
         1,
         badTable + "/study.tsv line 2: the network 'net\\x01' holds a control character or "
                    "is not UTF-8 text, which a chart's title cannot show; give the name with "
                    "--name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SummaryRun run = runSummary(scratch, c.args);
        EXPECT_EQ(c.status, run.status);
        EXPECT_EQ("", run.out);
        EXPECT_NE(std::string::npos, run.err.find(c.message)) << run.err;
        EXPECT_FALSE(std::filesystem::exists(svg));
    }
    // The study table's network is only read for a title: the other
    // commands take the table.
    EXPECT_EQ(0, runSummary(scratch, {"members", badTable}).status);
}

}  // namespace
