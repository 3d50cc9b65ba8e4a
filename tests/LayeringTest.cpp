// The folders of src/ and what each may include: a wrong include fails here,
// not only on a reading. Every quoted include of a source file names a file
// under src/ by its folder; the folder must be the file's own or one that
// its folder stands on. The programs' drivers at the top of src/ may use
// every folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Each folder and the folders it stands on (besides itself). format/ holds
// the file layouts and the header-only formulas that readers of files share;
// run/ the worker pool, the ordered batches, the console of tasks and the
// progress line, on which nothing of it depends;
// the summary, the preparation and the statistics of fit stand on it alone,
// so that they link no engine code. results/ holds what the runs of a study
// leave behind (the run ledger, the best files and their merge, the run
// table's records, the account); network/ the settings of an estimation and
// the network loaded under them, which the per-vertex engine (em/) and the
// fit over degree groups (grouped/) are given: neither reaches into the
// other.
const std::map<std::string, std::set<std::string>>& folderRules() {
    static const std::map<std::string, std::set<std::string>> rules = {
        {"format", {}},
        {"random", {}},
        {"math", {}},
        {"run", {}},
        {"util", {"format"}},
        {"prepare", {"format"}},
        {"gof", {"format"}},
        {"summary", {"format", "gof"}},
        {"results", {"format", "run", "util"}},
        {"model", {"format", "math", "random", "run", "util"}},
        {"network", {"format", "model", "results", "run", "util"}},
        {"em", {"format", "math", "model", "network", "results", "run", "util"}},
        {"grouped", {"math", "model", "network", "results", "run"}},
        {"var", {"em", "format", "grouped", "math", "model", "random", "results", "run", "util"}},
        {"study",
         {"format", "grouped", "math", "model", "network", "results", "run", "summary", "util",
          "var"}},
    };
    return rules;
}

struct Violation {
    std::string file;
    int line;
    std::string included;
};

std::vector<Violation> violations(const fs::path& source) {
    static const std::regex include("^\\s*#\\s*include\\s+\"([A-Za-z0-9_]+)/[^\"]+\"");
    std::vector<Violation> found;
    for (const auto& entry : fs::recursive_directory_iterator(source)) {
        if (!entry.is_regular_file()) continue;
        const fs::path relative = fs::relative(entry.path(), source);
        if (relative.begin() == relative.end()) continue;
        const std::string folder = relative.begin()->string();
        if (relative.has_parent_path() == false) continue;  // a driver at the top
        const auto rule = folderRules().find(folder);
        if (rule == folderRules().end()) {
            found.push_back({relative.string(), 0, "(a folder without a rule: add it here)"});
            continue;
        }
        std::ifstream in(entry.path());
        std::string text;
        int lineNumber = 0;
        while (std::getline(in, text)) {
            ++lineNumber;
            std::smatch match;
            if (!std::regex_search(text, match, include)) continue;
            const std::string used = match[1];
            if (used == folder || rule->second.count(used) > 0) continue;
            found.push_back({relative.string(), lineNumber, used});
        }
    }
    return found;
}

TEST(LayeringTest, EveryIncludeStaysWithinItsFolderRules) {
    const std::vector<Violation> found = violations(fs::path(KORVANE_SOURCE_DIR) / "src");
    for (const Violation& v : found)
        ADD_FAILURE() << v.file << ":" << v.line << " includes " << v.included
                      << "/, which its folder may not use";
    EXPECT_TRUE(found.empty());
}

// The rules catch what they guard against: a summary file that includes the
// engine, and a folder that no rule names.
TEST(LayeringTest, AWrongIncludeIsFound) {
    const fs::path scratch = fs::temp_directory_path() / "korvane-layering-test";
    fs::remove_all(scratch);
    fs::create_directories(scratch / "summary");
    fs::create_directories(scratch / "newfolder");
    std::ofstream(scratch / "summary" / "Reader.cpp")
        << "#include \"summary/Reader.h\"\n#include \"em/EMEngine.h\"\n";
    std::ofstream(scratch / "newfolder" / "Thing.h") << "#pragma once\n";
    const std::vector<Violation> found = violations(scratch);
    fs::remove_all(scratch);
    ASSERT_EQ(2u, found.size());
    std::set<std::string> files;
    for (const Violation& v : found) files.insert(v.file + ":" + std::to_string(v.line));
    EXPECT_EQ(1u, files.count("summary/Reader.cpp:2"));
    EXPECT_EQ(1u, files.count("newfolder/Thing.h:0"));
}

}  // namespace
