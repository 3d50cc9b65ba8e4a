#ifndef KORVANE_TESTS_VAR_SAMPLERTESTSUPPORT_H
#define KORVANE_TESTS_VAR_SAMPLERTESTSUPPORT_H

// Shared pieces of the bootstrap sampler tests: a scratch directory per test,
// file helpers, the restoring of the standard output format that every refit
// changes, and a chi-square statistic.

#include <Rmath.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <ios>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "format/DyadStates.h"

namespace sampler_test {

inline std::string makeScratchDirectory() {
    return test_files::makeScratchDirectory("korvane-sampler");
}
using test_files::readFile;
using test_files::removeTree;
using test_files::writeFile;

// The dyad state of the ties first->second and second->first (-1 if none):
// the index into the sampler's probabilities.
inline int stateOf(int firstToSecond, int secondToFirst) {
    for (int s = 0; s < korvane::kNumDyadStates; ++s)
        if (korvane::kDyadStates[s].tieAToB == firstToSecond &&
            korvane::kDyadStates[s].tieBToA == secondToFirst)
            return s;
    return -1;
}

inline bool fileExists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

inline std::vector<std::string> readLines(const std::string& path) {
    std::ifstream file(path);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(file, line)) lines.push_back(line);
    return lines;
}

// A scratch directory for the test and the standard output format as it was,
// since every refit switches standard output to fixed notation for good.
class SamplerTest : public test_files::ScratchTest {
protected:
    SamplerTest() : ScratchTest("korvane-sampler") {}
};

// Pearson's statistic of observed counts against probabilities, with the
// degrees of freedom of the categories that can occur. A count in a category
// of probability 0 is reported as a failure.
struct ChiSquare {
    double statistic = 0;
    int degreesOfFreedom = 0;

    void add(const std::vector<double>& observed, const std::vector<double>& probabilities) {
        double total = 0;
        for (double count : observed) total += count;
        int categories = 0;
        for (size_t s = 0; s < observed.size(); ++s) {
            const double expected = total * probabilities[s];
            if (expected <= 0) {
                EXPECT_EQ(0, observed[s]) << "count in an impossible category " << s;
                continue;
            }
            statistic += (observed[s] - expected) * (observed[s] - expected) / expected;
            ++categories;
        }
        if (categories > 0) degreesOfFreedom += categories - 1;
    }

    // Fails only in the far tail, so a correct sampler with a fixed seed
    // passes for good while a wrong table or state mapping does not.
    void expectFits(const char* what) const {
        ASSERT_GT(degreesOfFreedom, 0);
        const double critical = qchisq(1e-6, degreesOfFreedom, /*lower_tail=*/0, /*log_p=*/0);
        EXPECT_LT(statistic, critical)
            << what << ": chi-square " << statistic << " on " << degreesOfFreedom << " df";
    }
};

}  // namespace sampler_test

#endif
