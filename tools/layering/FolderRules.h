#ifndef KORVANE_TOOLS_LAYERING_FOLDERRULES_H
#define KORVANE_TOOLS_LAYERING_FOLDERRULES_H

// The folders of src/ and what each may include, as the korvane_folder calls
// of the CMakeLists declare them (cmake/KorvaneFolders.cmake writes them into
// folder-rules.txt), and the search for the includes that break them. The
// build's check of each folder (check-includes.cpp) and the layering test
// share it.
//
// Every quoted include of a source file names a file under src/ by its
// folder ("model/signed/X.h"): the folder must be the file's own or one that
// its rule uses. An include without a folder names a file beside the
// including one, or else one of the drivers at the top of src/, which no
// folder may use.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvane::layering {

namespace fs = std::filesystem;

struct FolderRule {
    std::string folder;
    std::string directory;   // under src/; "." for the files at its top
    std::string declaredIn;  // the CMakeLists.txt of the korvane_folder call
    std::set<std::string> uses;
};

using FolderRules = std::map<std::string, FolderRule>;

// Reads folder-rules.txt: a line per folder, its name, directory, the file
// that declares it and the folders it uses, separated by tabs (the last
// field a list separated by blanks); lines starting with # are comments.
inline FolderRules readFolderRules(const fs::path& file) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error("cannot read the folder rules " + file.string());
    FolderRules rules;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        std::istringstream split(line);
        for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
        if (fields.size() < 3 || fields.size() > 4)
            throw std::runtime_error(file.string() + ": not a folder rule: " + line);
        FolderRule rule{fields[0], fields[1], fields[2], {}};
        if (fields.size() == 4) {
            std::istringstream uses(fields[3]);
            for (std::string used; uses >> used;) rule.uses.insert(used);
        }
        rules[rule.folder] = rule;
    }
    return rules;
}

struct Violation {
    std::string file;    // relative to the tree's root, such as src/summary/X.cpp
    int line = 0;        // 0: the whole file
    std::string folder;  // the file's; empty for a directory that no rule declares
    std::string included;
    std::string includedFolder;
};

// The C++ files that a folder consists of: every one below its directory, or
// those at the top of src/ for ".".
inline std::vector<fs::path> folderFiles(const fs::path& sourceDir, const std::string& directory) {
    std::vector<fs::path> files;
    auto isCxx = [](const fs::path& p) { return p.extension() == ".h" || p.extension() == ".cpp"; };
    if (directory == ".") {
        for (const auto& entry : fs::directory_iterator(sourceDir))
            if (entry.is_regular_file() && isCxx(entry.path())) files.push_back(entry.path());
    } else if (fs::is_directory(sourceDir / directory)) {
        for (const auto& entry : fs::recursive_directory_iterator(sourceDir / directory))
            if (entry.is_regular_file() && isCxx(entry.path())) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The target of a quoted include on this line, or "" for none.
inline std::string quotedInclude(const std::string& text) {
    size_t at = text.find_first_not_of(" \t");
    if (at == std::string::npos || text[at] != '#') return "";
    at = text.find_first_not_of(" \t", at + 1);
    const std::string directive = "include";
    if (at == std::string::npos || text.compare(at, directive.size(), directive) != 0) return "";
    at = text.find_first_not_of(" \t", at + directive.size());
    if (at == std::string::npos || text[at] != '"') return "";
    const size_t end = text.find('"', at + 1);
    if (end == std::string::npos) return "";
    return text.substr(at + 1, end - at - 1);
}

// The folder whose file an include of `file` names: the first part of its
// path; for a bare name, the file's own folder when the file sits beside it,
// the top of src/ when it is there, and "" (no file of ours) otherwise.
inline std::string includedFolder(const fs::path& sourceDir, const fs::path& file,
                                  const std::string& ownFolder, const std::string& topFolder,
                                  const std::string& included) {
    const size_t slash = included.find('/');
    if (slash != std::string::npos) return included.substr(0, slash);
    if (fs::exists(file.parent_path() / included)) return ownFolder;
    if (fs::exists(sourceDir / included)) return topFolder;
    return "";
}

// The includes of one folder's files that its rule does not allow.
inline std::vector<Violation> folderViolations(const fs::path& root, const FolderRules& rules,
                                               const FolderRule& rule) {
    const fs::path sourceDir = root / "src";
    std::string topFolder;
    for (const auto& [name, r] : rules)
        if (r.directory == ".") topFolder = name;
    std::vector<Violation> found;
    for (const fs::path& file : folderFiles(sourceDir, rule.directory)) {
        std::ifstream in(file);
        std::string text;
        int lineNumber = 0;
        while (std::getline(in, text)) {
            ++lineNumber;
            const std::string included = quotedInclude(text);
            if (included.empty()) continue;
            const std::string folder =
                includedFolder(sourceDir, file, rule.folder, topFolder, included);
            if (folder.empty() || folder == rule.folder || rule.uses.count(folder) > 0) continue;
            found.push_back({fs::relative(file, root).generic_string(), lineNumber, rule.folder,
                             included, folder});
        }
    }
    return found;
}

// Every violation in the tree: those of each folder, and a file in a
// directory of src/ that no rule declares.
inline std::vector<Violation> treeViolations(const fs::path& root, const FolderRules& rules) {
    std::vector<Violation> found;
    std::set<std::string> directories;
    for (const auto& [name, rule] : rules) {
        directories.insert(rule.directory);
        for (Violation& v : folderViolations(root, rules, rule)) found.push_back(std::move(v));
    }
    const fs::path sourceDir = root / "src";
    for (const auto& entry : fs::directory_iterator(sourceDir)) {
        if (!entry.is_directory()) continue;
        const std::string directory = entry.path().filename().string();
        if (directories.count(directory) > 0) continue;
        for (const fs::path& file : folderFiles(sourceDir, directory))
            found.push_back({fs::relative(file, root).generic_string(), 0, "", "", ""});
    }
    return found;
}

// A folder as a message names it: its directory, or the drivers for the top.
inline std::string shownFolder(const FolderRules& rules, const std::string& folder) {
    const auto rule = rules.find(folder);
    if (rule != rules.end() && rule->second.directory == ".")
        return "the drivers at the top of src/";
    return (rule != rules.end() ? rule->second.directory : folder) + "/";
}

// The message of a violation, as a compiler writes an error.
inline std::string describe(const Violation& v, const FolderRules& rules) {
    std::ostringstream text;
    text << v.file << ":" << v.line << ": error: ";
    if (v.folder.empty()) {
        text << "no korvane_folder declares the folder of this file (see "
                "cmake/KorvaneFolders.cmake)";
        return text.str();
    }
    const auto rule = rules.find(v.folder);
    text << "includes \"" << v.included << "\" from " << shownFolder(rules, v.includedFolder)
         << ", but " << shownFolder(rules, v.folder) << " may use ";
    if (rule == rules.end() || rule->second.uses.empty()) {
        text << "no other folder";
    } else {
        const char* separator = "only ";
        for (const std::string& used : rule->second.uses) {
            text << separator << shownFolder(rules, used);
            separator = ", ";
        }
    }
    if (rule != rules.end()) text << " (the USES of " << rule->second.declaredIn << ")";
    return text.str();
}

}  // namespace korvane::layering

#endif
