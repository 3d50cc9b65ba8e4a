/*
 * Checks how a tokenizer splits text at a delimiter string and how it behaves once the text is
 * used up. Reads consume the text from the front, whether they return a string, a number or a
 * filtered token, while counting the tokens or asking for the rest leaves it as it was. The order
 * of calls within a test therefore matters, and a fresh tokenizer is built where cases must not
 * affect each other. Plain splitting is covered by a table of cases; the other tests follow one
 * tokenizer through a sequence of reads.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "util/StringTokenizer.h"

namespace {

using korvane::StringTokenizer;

struct SplitCase {
    const char* name;
    std::string text;
    std::string delim;
    // Empty when the text holds no token at all, as with a text made of delimiters alone.
    std::vector<std::string> tokens;
};

class StringTokenizerSplitTest : public testing::TestWithParam<SplitCase> {};

TEST_P(StringTokenizerSplitTest, YieldsNonEmptyTokensThenNothing) {
    const SplitCase& c = GetParam();
    StringTokenizer tok(c.text, c.delim);
    // Counted before the first read, so the count has to foresee what the loop below will deliver.
    EXPECT_EQ(static_cast<int>(c.tokens.size()), tok.countTokens());

    // The loop asks hasMoreTokens because the returned string cannot mark the end: an exhausted
    // tokenizer returns an empty one.
    std::vector<std::string> read;
    while (tok.hasMoreTokens()) read.push_back(tok.nextToken());
    EXPECT_EQ(c.tokens, read);

    // Using an exhausted tokenizer is allowed and gives zero or empty results.
    EXPECT_EQ(0, tok.countTokens());
    EXPECT_EQ("", tok.nextToken());
    EXPECT_EQ("", tok.remainingString());
}

// In "::::a::::b::" the doubled delimiters at the front and in the middle, and the one at the end,
// yield no empty tokens, leaving a and b. An empty delimiter gives no tokens even though the text
// is not empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, StringTokenizerSplitTest,
    testing::Values(SplitCase{"RunsAndBothEnds", "\t\ta\t\tb\t", "\t", {"a", "b"}},
                    SplitCase{"EmptyMiddleFieldIsLost", "1\t\t3", "\t", {"1", "3"}},
                    SplitCase{"LongRunsOfBlanks", "   1  2 3   ", " ", {"1", "2", "3"}},
                    SplitCase{"OnlyDelimiters", "\t\t\t", "\t", {}},
                    SplitCase{"SingleToken", "abc", "\t", {"abc"}},
                    SplitCase{"OtherWhitespaceIsNotADelimiter", "a b", "\t", {"a b"}},
                    SplitCase{"EmptyText", "", "\t", {}},
                    SplitCase{"EmptyDelimiter", "a\tb", "", {}},
                    // A line of a CRLF file keeps its carriage return after the line end
                    // is stripped; a trailing delimiter before it yields a token of its own.
                    SplitCase{"CarriageReturnStaysInLastToken", "a\tb\r", "\t", {"a", "b\r"}},
                    SplitCase{
                        "CarriageReturnAfterTrailingDelimiter", "a\tb\t\r", "\t", {"a", "b", "\r"}},
                    // The delimiter is a sequence, not a set of characters.
                    SplitCase{"TwoCharDelimiter", "x::y:z", "::", {"x", "y:z"}},
                    SplitCase{"TwoCharDelimiterRunsAndEnds", "::::a::::b::", "::", {"a", "b"}}),
    [](const testing::TestParamInfo<SplitCase>& param) { return std::string(param.param.name); });

// Each read shortens the rest by one token and its delimiter: after x, "y\tz" is left and counts
// 2.
TEST(StringTokenizerTest, RemainingStringAndCountFollowReads) {
    StringTokenizer tok("x\ty\tz", "\t");
    EXPECT_EQ("x\ty\tz", tok.remainingString());
    EXPECT_EQ("x", tok.nextToken());
    EXPECT_EQ("y\tz", tok.remainingString());
    EXPECT_EQ(2, tok.countTokens());
    EXPECT_EQ("y\tz", tok.remainingString());  // reading the rest consumes nothing
    EXPECT_EQ("y", tok.nextToken());
    EXPECT_EQ(1, tok.countTokens());
}

// The rest is not a verbatim piece of the input: outer delimiters are dropped and each inner run
// shrinks to one.
TEST(StringTokenizerTest, RemainingStringIsNormalised) {
    StringTokenizer tok("\ta\t\t\tb\t\tc\t", "\t");
    EXPECT_EQ("a\tb\tc", tok.remainingString());
}

struct NumberCase {
    std::string token;
    int asInt;
    long asLong;
    double asDouble;
};

// In "3.5e2x" the integer conversions stop at the point and give 3, while the double conversion
// takes the exponent too and gives 350.
TEST(StringTokenizerTest, NumericTokensConvertLeadingNumberOrZero) {
    const std::vector<NumberCase> cases = {
        {"42", 42, 42L, 42.0},    {"-7", -7, -7L, -7.0}, {"12ab", 12, 12L, 12.0},
        {"3.5e2x", 3, 3L, 350.0}, {"abc", 0, 0L, 0.0},   {" 8", 8, 8L, 8.0},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE("token '" + c.token + "'");
        // A read consumes the token, so each conversion gets its own tokenizer.
        EXPECT_EQ(c.asInt, StringTokenizer(c.token, "\t").nextIntToken());
        EXPECT_EQ(c.asLong, StringTokenizer(c.token, "\t").nextLongToken());
        EXPECT_EQ(c.asDouble, StringTokenizer(c.token, "\t").nextDoubleToken());
    }
    // Beyond the range of int: the long conversion keeps every digit.
    EXPECT_EQ(9876543210L, StringTokenizer("9876543210", "\t").nextLongToken());
}

TEST(StringTokenizerTest, NumericTokensAreReadInSequenceAndGiveZeroWhenExhausted) {
    StringTokenizer tok("5\t-2.25\t100000", "\t");
    EXPECT_EQ(5, tok.nextIntToken());
    EXPECT_EQ(-2.25, tok.nextDoubleToken());
    EXPECT_EQ(100000L, tok.nextLongToken());
    // A missing number also reads as 0, so a caller who must tell the two apart has to ask
    // hasMoreTokens first.
    EXPECT_EQ(0, tok.nextIntToken());
    EXPECT_EQ(0L, tok.nextLongToken());
    EXPECT_EQ(0.0, tok.nextDoubleToken());

    StringTokenizer empty("", "\t");
    EXPECT_EQ(0, empty.nextIntToken());
    EXPECT_EQ(0.0, empty.nextDoubleToken());
}

struct FilterCase {
    std::string token;
    std::string filter;
    std::string expected;
};

// The filter is removed as a whole sequence: "ababab" loses "ab" three times and ends empty. An
// empty filter, which would match anywhere, must leave the token unchanged.
TEST(StringTokenizerTest, FilterNextTokenRemovesOccurrencesFromTheToken) {
    const std::vector<FilterCase> cases = {
        {"1,000,000", ",", "1000000"},
        // The "ab" formed by erasing the inner "ab" starts before the search
        // position and is kept.
        {"aabb", "ab", "ab"},
        {"ababab", "ab", ""},
        {"xyz", "q", "xyz"},
        {"xyz", "", "xyz"},
    };
    for (const FilterCase& c : cases) {
        SCOPED_TRACE("token '" + c.token + "' filter '" + c.filter + "'");
        // The second token shows that filtering consumes exactly one token and does not touch the
        // text behind it.
        StringTokenizer tok(c.token + "\tnext", "\t");
        EXPECT_EQ(c.expected, tok.filterNextToken(c.filter));
        EXPECT_EQ("next", tok.nextToken());
    }
}

TEST(StringTokenizerTest, NextTokenWithOwnDelimiterDoesNotCollapseOrChangeStoredDelimiter) {
    StringTokenizer tok("a,b,,c\td", "\t");
    EXPECT_EQ("a", tok.nextToken(","));
    EXPECT_EQ("b", tok.nextToken(","));
    EXPECT_EQ("", tok.nextToken(","));  // the empty field survives: "," was never collapsed
    // After three reads with "," the rest is "c\td". Getting c alone shows that the stored tab
    // still applies; with "," it would come out whole.
    EXPECT_EQ("c", tok.nextToken());
    EXPECT_EQ("d", tok.nextToken());
    EXPECT_FALSE(tok.hasMoreTokens());
}

TEST(StringTokenizerTest, NextTokenWithMissingOrEmptyDelimiter) {
    StringTokenizer tok("a\tb", "\t");
    EXPECT_EQ("", tok.nextToken(""));  // matches at the very start
    // The empty delimiter matched before the first character, so nothing was consumed. A loop
    // reading this way would not advance.
    EXPECT_EQ("a\tb", tok.remainingString());
    EXPECT_EQ("a\tb", tok.nextToken(";"));  // no occurrence: everything is the token
    EXPECT_FALSE(tok.hasMoreTokens());
    EXPECT_EQ("", tok.nextToken(";"));
}

TEST(StringTokenizerTest, CopyAssignmentCopiesTextAndDelimiter) {
    StringTokenizer src("a::b::c", "::");
    // Moves the source on first, so the copy must take over the remaining text and not the
    // original one.
    src.nextToken();
    // Starts with another text and delimiter: if the tab survived the assignment, "b::c" would be
    // read as one token.
    StringTokenizer dst("unused", "\t");
    dst = src;
    EXPECT_EQ("b", dst.nextToken());
    EXPECT_EQ("c", dst.nextToken());
    // Reading from the copy has not moved the source, so the two share no position.
    EXPECT_EQ("b::c", src.remainingString());
}

}  // namespace
