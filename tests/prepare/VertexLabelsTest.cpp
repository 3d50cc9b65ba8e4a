// The label numbering: each label once, whichever of its three look-ups
// (array of dense numbers, table of other numbers, table of text) it goes
// through, also when the array grows past numbers that went to the table
// before it covered them.

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "prepare/NumberText.h"
#include "prepare/VertexLabels.h"

namespace {

using korvane::prepare::VertexLabels;

// Numbers small and large (far beyond what the array covers at first),
// numbers with a sign or leading zeros, text; many of each, each several
// times, in a shuffled order.
std::vector<std::string> mixedLabels() {
    std::vector<std::string> labels;
    for (int i = 0; i < 3000; ++i) {
        labels.push_back(std::to_string(i * 7));
        labels.push_back(std::to_string(4000000000u - static_cast<unsigned>(i) * 999983u));
        labels.push_back(std::to_string(200000 + i * 61));  // covered once the array grows
        labels.push_back("0" + std::to_string(i));
        labels.push_back("-" + std::to_string(i));
        labels.push_back("user" + std::to_string(i));
    }
    labels.push_back("");
    std::vector<std::string> repeated;
    for (int copy = 0; copy < 3; ++copy)
        repeated.insert(repeated.end(), labels.begin(), labels.end());
    std::shuffle(repeated.begin(), repeated.end(), std::mt19937(7));
    return repeated;
}

TEST(VertexLabelsTest, EachLabelGetsOneNumberOnEveryPath) {
    const std::vector<std::string> labels = mixedLabels();
    VertexLabels one, batched;
    std::vector<uint32_t> ids(labels.size());
    std::vector<std::string_view> views(labels.begin(), labels.end());
    for (size_t i = 0; i < views.size(); i += 1000)
        batched.internAll(&views[i], std::min<size_t>(1000, views.size() - i), &ids[i]);
    std::vector<std::string> firstSeen;
    for (size_t i = 0; i < labels.size(); ++i) {
        const uint32_t id = one.intern(labels[i]);
        if (id == firstSeen.size()) firstSeen.push_back(labels[i]);
        ASSERT_LT(id, firstSeen.size()) << labels[i];
        ASSERT_EQ(firstSeen[id], labels[i]) << "label " << i;
        ASSERT_EQ(id, ids[i]) << "batched numbering differs at " << labels[i];
    }
    EXPECT_EQ(6 * 3000u + 1, one.size());
    for (uint32_t id = 0; id < one.size(); ++id) EXPECT_EQ(firstSeen[id], one.label(id));
    EXPECT_FALSE(one.allIntegers());
}

// Labels of 32-bit values sort one way, labels beyond it (as those beyond
// 64 bits) another; both put equal values in order of their text.
TEST(VertexLabelsTest, NumericOrderByValueThenText) {
    const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> cases = {
        {{"10", "-2", "9", "010", "+3", "18446744073709551616", "0", "-0"},
         {"-2", "-0", "0", "+3", "9", "010", "10", "18446744073709551616"}},
        {{"7", "-2147483648", "007", "+7", "2147483647", "07", "-02147483648", "0", "+0"},
         {"-02147483648", "-2147483648", "+0", "0", "+7", "007", "07", "7", "2147483647"}},
        {{"2147483648", "-7", "+2147483648", "5", "-07"},
         {"-07", "-7", "5", "+2147483648", "2147483648"}},
    };
    for (const auto& [labelsIn, expected] : cases) {
        VertexLabels labels;
        for (const std::string& label : labelsIn) labels.intern(label);
        ASSERT_TRUE(labels.allIntegers());
        std::vector<std::string> sorted;
        for (uint32_t id : labels.numericOrder()) sorted.emplace_back(labels.label(id));
        EXPECT_EQ(expected, sorted);
    }
}

struct NumberCase {
    const char* text;
    bool isNumber;
    double value;
};

TEST(NumberTextTest, ValuesAreWholeFiniteDecimalNumbers) {
    const NumberCase cases[] = {
        {"1", true, 1},      {"-1", true, -1},
        {" +3 ", true, 3},   {"2.5", true, 2.5},
        {"1e3", true, 1000}, {"1234567890123456789", true, 1234567890123456789.0},
        {"", false, 0},      {"-", false, 0},
        {"1x", false, 0},    {"nan", false, 0},
        {"inf", false, 0},   {"+-1", false, 0},
        {"0x10", false, 0},  {"1 2", false, 0},
    };
    for (const NumberCase& c : cases) {
        double value = 0;
        EXPECT_EQ(c.isNumber, korvane::prepare::readNumber(c.text, value)) << "'" << c.text << "'";
        if (c.isNumber) {
            EXPECT_EQ(c.value, value) << "'" << c.text << "'";
        }
    }
}

}  // namespace
