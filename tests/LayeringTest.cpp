// The folders of src/ and what each may include. The rules are the USES
// lines of the korvane_folder calls in the CMakeLists (the build writes them
// into folder-rules.txt and fails on a wrong include before compiling a
// folder); here the whole tree is held to them, the rules to the layers they
// must keep, and the build's check to failing on a wrong include.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "layering/FolderRules.h"

namespace {

namespace fs = std::filesystem;
using korvane::layering::FolderRules;
using korvane::layering::Violation;

const FolderRules& declaredRules() {
    static const FolderRules rules = korvane::layering::readFolderRules(KORVANE_FOLDER_RULES);
    return rules;
}

// The folders that folder stands on, directly or through others.
std::set<std::string> reach(const FolderRules& rules, const std::string& folder) {
    std::set<std::string> reached;
    std::vector<std::string> pending = {folder};
    while (!pending.empty()) {
        const std::string next = pending.back();
        pending.pop_back();
        const auto rule = rules.find(next);
        if (rule == rules.end()) continue;
        for (const std::string& used : rule->second.uses)
            if (reached.insert(used).second) pending.push_back(used);
    }
    return reached;
}

TEST(LayeringTest, EveryIncludeStaysWithinItsFolderRules) {
    const std::vector<Violation> found =
        korvane::layering::treeViolations(KORVANE_SOURCE_DIR, declaredRules());
    for (const Violation& v : found)
        ADD_FAILURE() << korvane::layering::describe(v, declaredRules());
    EXPECT_TRUE(found.empty());
}

// The layers that the USES lines must keep, whatever else they allow: the
// file formats stand alone; the summary, the preparation and the statistics
// of fit stand on the formats (and the summary on the statistics) and link
// no engine code; the model never reaches the EM or the bootstrap; no folder
// reaches itself through others.
TEST(LayeringTest, TheRulesKeepTheLayers) {
    const FolderRules& rules = declaredRules();
    const std::map<std::string, std::set<std::string>> mayReachAtMost = {
        {"format", {}},
        {"gof", {"format"}},
        {"prepare", {"format"}},
        {"summary", {"format", "gof"}},
    };
    for (const auto& [folder, allowed] : mayReachAtMost) {
        ASSERT_EQ(1u, rules.count(folder)) << folder;
        for (const std::string& used : reach(rules, folder))
            EXPECT_EQ(1u, allowed.count(used)) << folder << " reaches " << used;
    }
    ASSERT_EQ(1u, rules.count("model"));
    EXPECT_EQ(0u, reach(rules, "model").count("em"));
    EXPECT_EQ(0u, reach(rules, "model").count("var"));
    for (const auto& [folder, rule] : rules)
        EXPECT_EQ(0u, reach(rules, folder).count(folder)) << folder << " reaches itself";
}

// A scratch tree with its own rules: a summary file that includes the
// engine, a file at the top of src/ that a folder includes by its bare name,
// and a folder that no rule names.
struct ScratchTree {
    // One per test and process: the tests run side by side.
    fs::path root = fs::temp_directory_path() /
                    ("korvane-layering-" +
                     std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) +
                     "-" + std::to_string(getpid()));
    FolderRules rules = {
        {"summary", {"summary", "summary", "src/summary/CMakeLists.txt", {"format"}}},
        {"format", {"format", "format", "src/format/CMakeLists.txt", {}}},
        {"em", {"em", "em", "src/em/CMakeLists.txt", {}}},
        {"driver", {"driver", ".", "src/CMakeLists.txt", {"em", "summary"}}},
    };
    ScratchTree() {
        fs::remove_all(root);
        for (const char* dir : {"summary", "format", "em", "newfolder"})
            fs::create_directories(root / "src" / dir);
        write("src/summary/Reader.h", "#pragma once\n");
        write("src/summary/Reader.cpp",
              "#include \"summary/Reader.h\"\n#include \"Reader.h\"\n#include \"format/Icl.h\"\n"
              "  #  include \"em/EMEngine.h\"  // the engine\n#include <vector>\n"
              "#include \"Driver.h\"\n");
        write("src/Driver.h", "#pragma once\n#include \"summary/Reader.h\"\n");
        write("src/newfolder/Thing.h", "#pragma once\n");
        std::ofstream rulesFile(root / "folder-rules.txt");
        rulesFile << "# a comment\n";
        for (const auto& [name, rule] : rules) {
            rulesFile << name << '\t' << rule.directory << '\t' << rule.declaredIn << '\t';
            for (const std::string& used : rule.uses) rulesFile << used << ' ';
            rulesFile << '\n';
        }
    }
    ~ScratchTree() { fs::remove_all(root); }
    void write(const std::string& file, const std::string& text) const {
        std::ofstream(root / file) << text;
    }
};

TEST(LayeringTest, AWrongIncludeIsFound) {
    const ScratchTree tree;
    const FolderRules read = korvane::layering::readFolderRules(tree.root / "folder-rules.txt");
    ASSERT_EQ(tree.rules.size(), read.size());
    EXPECT_EQ(tree.rules.at("driver").uses, read.at("driver").uses);
    EXPECT_EQ(".", read.at("driver").directory);
    const std::vector<Violation> found = korvane::layering::treeViolations(tree.root, read);
    std::map<std::string, std::string> where;
    for (const Violation& v : found)
        where[v.file + ":" + std::to_string(v.line)] = v.includedFolder;
    const std::map<std::string, std::string> expected = {
        {"src/summary/Reader.cpp:4", "em"},
        {"src/summary/Reader.cpp:6", "driver"},
        {"src/newfolder/Thing.h:0", ""},
    };
    EXPECT_EQ(expected, where);
}

// The build's check fails on the wrong includes of a folder, naming each
// file and line, what it includes and the rule it breaks, and passes a
// folder that keeps its rule.
TEST(LayeringTest, TheBuildCheckFailsOnAWrongInclude) {
    const ScratchTree tree;
    const fs::path errors = tree.root / "errors.txt";
    auto check = [&](const std::string& folder) {
        const std::string command =
            std::string(KORVANE_INCLUDE_CHECK_EXE) + " " + tree.root.string() + " " +
            (tree.root / "folder-rules.txt").string() + " " + folder + " 2> " + errors.string();
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(1, check("summary"));
    EXPECT_EQ(
        "src/summary/Reader.cpp:4: error: includes \"em/EMEngine.h\" from em/, but summary/ may "
        "use only format/ (the USES of src/summary/CMakeLists.txt)\n"
        "src/summary/Reader.cpp:6: error: includes \"Driver.h\" from the drivers at the top of "
        "src/, but summary/ may use only format/ (the USES of src/summary/CMakeLists.txt)\n",
        test_files::readFile(errors.string()));
    EXPECT_EQ(0, check("driver"));
    EXPECT_EQ(0, check("format"));
    EXPECT_EQ(2, check("nofolder"));
}

}  // namespace
