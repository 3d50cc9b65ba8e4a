#ifndef KORVANE_TESTS_TESTFILES_H
#define KORVANE_TESTS_TESTFILES_H

// File helpers shared by the tests: a scratch directory per test and whole
// files written and read as bytes.

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace test_files {

// A new empty directory under the test temporary directory; its name starts
// with the prefix.
inline std::string makeScratchDirectory(const std::string& prefix) {
    std::string pattern = ::testing::TempDir() + prefix + "-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const char* made = mkdtemp(buffer.data());
    EXPECT_NE(nullptr, made) << "cannot create a scratch directory from " << pattern;
    return made == nullptr ? std::string() : std::string(made);
}

inline void removeTree(const std::string& path) {
    if (path.empty()) return;
    const std::string command = "rm -rf '" + path + "'";
    if (std::system(command.c_str()) != 0) std::cerr << "could not remove " << path << std::endl;
}

// Removes a tree in which a test may have made directories read-only.
inline void removeLockedTree(const std::string& path) {
    if (path.empty()) return;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path, error))
        if (entry.is_directory(error))
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, error);
    std::filesystem::remove_all(path, error);
}

inline void writeFile(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary);
    file << text;
}

inline std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// A scratch directory per test, and standard output's number format put back
// afterwards: every EM run and refit switches it to fixed notation for good.
class ScratchTest : public ::testing::Test {
protected:
    explicit ScratchTest(const char* namePrefix) : prefix(namePrefix) {}
    void SetUp() override {
        savedFlags = std::cout.flags();
        savedPrecision = std::cout.precision();
        dir = makeScratchDirectory(prefix);
    }
    void TearDown() override {
        std::cout.flags(savedFlags);
        std::cout.precision(savedPrecision);
        removeTree(dir);
    }
    std::string path(const std::string& name) const { return dir + "/" + name; }

    std::string dir;

private:
    const char* prefix;
    std::ios::fmtflags savedFlags{};
    std::streamsize savedPrecision = 0;
};

// A scratch directory, `work`, for each test of a fixture of any kind (plain
// or with parameters); it is removed afterwards, read-only parts included.
template <class Fixture>
class ScratchDirectory : public Fixture {
protected:
    explicit ScratchDirectory(const char* namePrefix) : prefix(namePrefix) {}
    void SetUp() override {
        work = makeScratchDirectory(prefix);
        ASSERT_FALSE(work.empty());
    }
    void TearDown() override { removeLockedTree(work); }
    std::string at(const std::string& relative) const { return work + "/" + relative; }

    std::string work;

private:
    const char* prefix;
};

}  // namespace test_files

#endif
