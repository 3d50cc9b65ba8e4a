// Integer text written through IntegerLines must be exactly what the stream
// itself writes, whatever the stream's format and locale.

#include <cstdint>
#include <functional>
#include <limits>
#include <locale>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "util/IntegerLines.h"

namespace {

// Groups digits in threes, as some locales do.
struct Thousands : std::numpunct<char> {
    char do_thousands_sep() const override { return ','; }
    std::string do_grouping() const override { return "\3"; }
};

struct StreamCase {
    const char* name;
    std::function<void(std::ostream&)> prepare;
};

TEST(IntegerLinesTest, WritesWhatTheStreamWrites) {
    const StreamCase cases[] = {
        {"default", [](std::ostream&) {}},
        {"showpos", [](std::ostream& out) { out << std::showpos; }},
        {"hex", [](std::ostream& out) { out << std::hex; }},
        {"grouping locale",
         [](std::ostream& out) { out.imbue(std::locale(out.getloc(), new Thousands)); }},
    };
    for (const StreamCase& c : cases) {
        std::ostringstream expected;
        std::ostringstream written;
        c.prepare(expected);
        c.prepare(written);
        const uint32_t senders[] = {0, 7, 131579, std::numeric_limits<uint32_t>::max()};
        const int32_t values[] = {-1, 1, std::numeric_limits<int32_t>::min(), 1234567};
        korvane::IntegerLines lines(written);
        for (int i = 0; i < 4; ++i) {
            expected << senders[i] << '\t' << values[i] << '\n';
            lines.number(senders[i]);
            lines.separator('\t');
            lines.number(values[i]);
            lines.separator('\n');
        }
        lines.flush();
        EXPECT_EQ(expected.str(), written.str()) << c.name;
    }
}

TEST(IntegerLinesTest, LongTextReachesTheStreamWhole) {
    // More than one buffer's worth, handed over in pieces and at the end.
    std::ostringstream expected;
    std::ostringstream written;
    {
        korvane::IntegerLines lines(written);
        for (uint32_t i = 0; i < 100000; ++i) {
            expected << i << '\n';
            lines.number(i);
            lines.separator('\n');
        }
    }
    EXPECT_EQ(expected.str(), written.str());
}

}  // namespace
