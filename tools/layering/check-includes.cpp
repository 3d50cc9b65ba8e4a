// The build's check of one folder's includes: korvane_include_check ROOT
// RULES FOLDER reads the folder rules that CMake wrote (RULES), scans every
// C++ file of FOLDER below ROOT/src and fails, naming each file:line, when
// one includes a folder that the folder's rule does not use.

#include <exception>
#include <iostream>

#include "layering/FolderRules.h"

int main(int argc, char** argv) {
    using namespace korvane::layering;
    if (argc != 4) {
        std::cerr << "usage: korvane_include_check ROOT RULES FOLDER\n";
        return 2;
    }
    try {
        const fs::path root = argv[1];
        const FolderRules rules = readFolderRules(argv[2]);
        const std::string folder = argv[3];
        const auto rule = rules.find(folder);
        if (rule == rules.end()) {
            std::cerr << argv[2] << ": no rule for the folder " << folder << "\n";
            return 2;
        }
        const std::vector<Violation> found = folderViolations(root, rules, rule->second);
        for (const Violation& v : found) std::cerr << describe(v, rules) << "\n";
        return found.empty() ? 0 : 1;
    } catch (const std::exception& e) {
        std::cerr << "korvane_include_check: " << e.what() << "\n";
        return 2;
    }
}
