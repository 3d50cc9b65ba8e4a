#ifndef KORVANE_TESTS_PREPARE_PREPARETESTSUPPORT_H
#define KORVANE_TESTS_PREPARE_PREPARETESTSUPPORT_H

// Helpers of the korvane-prepare tests: korvane-prepare run in-process on an
// input written into a scratch directory, with its output files and its
// standard error caught.

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestFiles.h"
#include "prepare/PrepareCommand.h"

namespace preparetest {

inline std::string fixture(const std::string& name) {
    return std::string(KORVANE_PREPARE_FIXTURES) + "/" + name;
}

struct PrepareRun {
    int status = -1;
    std::string out;
    std::string err;
    std::string network;   // net.txt, empty when absent
    std::string vertices;  // net.vertices.tsv
    std::string configuration;
};

// A scratch directory holding the input; runs write net.txt beside it.
class PrepareTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = test_files::makeScratchDirectory("korvane-prepare");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override { test_files::removeTree(dir); }

    std::string path(const std::string& name) const { return dir + "/" + name; }

    // Runs korvane-prepare [arguments] INPUT DIR/net.txt.
    PrepareRun prepare(const std::string& input, const std::vector<std::string>& arguments) {
        std::vector<std::string> all = arguments;
        all.push_back(input);
        all.push_back(path("net.txt"));
        std::ostringstream out, err;
        PrepareRun run;
        run.status = korvane::prepare::runPrepare(all, out, err);
        run.out = out.str();
        run.err = err.str();
        run.network = test_files::readFile(path("net.txt"));
        run.vertices = test_files::readFile(path("net.vertices.tsv"));
        run.configuration = test_files::readFile(path("net.conf"));
        return run;
    }

    // Writes the text as the input file NAME and prepares it.
    PrepareRun prepareText(const std::string& name, const std::string& text,
                           const std::vector<std::string>& arguments = {}) {
        test_files::writeFile(path(name), text);
        return prepare(path(name), arguments);
    }

    // Every name in the scratch directory but the inputs given.
    std::vector<std::string> outputsBesides(const std::vector<std::string>& inputs) const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            const std::string name = entry.path().filename().string();
            bool input = false;
            for (const std::string& given : inputs) input = input || name == given;
            if (!input) names.push_back(name);
        }
        return names;
    }

    std::string dir;
};

inline bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

}  // namespace preparetest

#endif
