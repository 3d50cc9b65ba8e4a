/*
 * Checks how lines of text become fields and numbers, and what the errors say. The two parse
 * functions report bad text through their return value, while reading a numeric line or a whole
 * file throws an InputError that names the place.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "summary/TextFields.h"
#include "summary/SummaryTestSupport.h"

namespace {

using korvane::InputError;

TEST(TextFieldsTest, SplitsAtTabsAndDropsEmptyFields) {
    using Fields = std::vector<std::string>;
    EXPECT_EQ((Fields{"0.45", "0.55"}), korvane::splitFields("0.45\t0.55\t"));
    // Blanks around a field and the carriage return of a Windows line end are trimmed, and the
    // empty field between the two tabs disappears.
    EXPECT_EQ((Fields{"1", "-2"}), korvane::splitFields(" 1 \t\t-2\r"));
    EXPECT_EQ(Fields{}, korvane::splitFields("\t\t"));
    EXPECT_EQ(Fields{"1 2"}, korvane::splitFields("1 2"));  // a blank is no separator
}

TEST(TextFieldsTest, NumbersMustFillTheWholeField) {
    double value = 0;
    EXPECT_TRUE(korvane::parseDouble("-2.5e-05", value));
    EXPECT_DOUBLE_EQ(-2.5e-05, value);
    EXPECT_TRUE(korvane::parseDouble("-250.7799921", value));
    EXPECT_TRUE(korvane::parseDouble("nan", value));
    // The text 1e999 has the form of a number but is too large for a double.
    for (const char* bad : {"", "1.5x", "x1", "1 2", "1e999", "--1"})
        EXPECT_FALSE(korvane::parseDouble(bad, value)) << bad;

    unsigned long count = 0;
    // Leading zeros do not make the number octal, which would give 10 here.
    EXPECT_TRUE(korvane::parseUnsigned("0012", count));
    EXPECT_EQ(12UL, count);
    // A sign is refused outright: strtoul, for one, would accept -1 and wrap it to a huge count.
    for (const char* bad : {"", "-1", "+1", "1.0", "99999999999999999999999"})
        EXPECT_FALSE(korvane::parseUnsigned(bad, count)) << bad;
}

TEST(TextFieldsTest, ErrorsNameTheFileAndLine) {
    try {
        korvane::parseNumberLine("dir/parameters7.txt", 3, "-1.2\tabc");
        FAIL() << "no error";
    } catch (const InputError& error) {
        EXPECT_STREQ("dir/parameters7.txt line 3: 'abc' is not a number", error.what());
    }
    summarytest::ScratchDirectory scratch;
    try {
        korvane::readLines(scratch.path("absent.txt"));
        FAIL() << "no error";
    } catch (const InputError& error) {
        EXPECT_EQ(scratch.path("absent.txt") + ": no such file", error.what());
    }
}

}  // namespace
