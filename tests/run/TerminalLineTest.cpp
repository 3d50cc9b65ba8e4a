// The progress line on a terminal shared with the program's own streams:
// what reaches the terminal, in what order, and that the streams' text
// passes through unchanged.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "run/progress/TerminalLine.h"

namespace {

using korvane::TerminalLine;

// The terminal and the stream's destination write into one log, so that the
// order of their bytes shows; a flush of the destination is logged as "|".
class LoggingBuffer : public std::streambuf {
public:
    explicit LoggingBuffer(std::string& l) : log(l) {}

protected:
    int_type overflow(int_type c) override {
        if (!traits_type::eq_int_type(c, traits_type::eof())) log += traits_type::to_char_type(c);
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        log.append(text, static_cast<size_t>(count));
        passed.append(text, static_cast<size_t>(count));
        return count;
    }
    int sync() override {
        log += "|";
        return 0;
    }

public:
    std::string& log;
    std::string passed;
};

struct TerminalFixture {
    std::string log;
    TerminalLine line{[this](const std::string& text) { log += text; }, [] { return 80; }};
};

TEST(TerminalLineTest, DrawsOverTheLastLineAndClearsItWithBlanks) {
    TerminalFixture f;
    f.line.clear();
    EXPECT_EQ("", f.log) << "cleared a line never drawn";
    f.line.draw("korvane: runs 0/8 done");
    f.line.draw("korvane: 1/8");
    f.line.clear();
    f.line.clear();
    EXPECT_EQ(
        "\rkorvane: runs 0/8 done"
        "\rkorvane: 1/8          "
        "\r            \r",
        f.log);
}

// A message clears the line first and passes unchanged; while a stream has
// begun a line without ending it, the progress is not drawn, lest it land
// inside the message; with flushLines the destination is flushed at each line
// end, so that the text is out before the next drawing.
TEST(TerminalLineTest, StreamsClearTheLineAndKeepItAwayFromTheirUnfinishedLines) {
    TerminalFixture f;
    LoggingBuffer destination(f.log);
    TerminalLine::Guard guard(f.line, &destination, true);
    std::ostream stream(&guard);

    f.line.draw("progress");
    stream << "Run " << 3;
    f.line.draw("hidden");
    stream << " achieved\n";
    f.line.draw("again");
    stream << 'x' << std::endl;

    EXPECT_EQ(
        "\rprogress"
        "\r        \r"
        "Run 3 achieved\n|"
        "\ragain"
        "\r     \r"
        "x\n||",
        f.log);
    EXPECT_EQ("Run 3 achieved\nx\n", destination.passed) << "the text did not pass unchanged";
}

TEST(TerminalLineTest, WithoutFlushLinesTheDestinationIsFlushedOnlyWhenAsked) {
    TerminalFixture f;
    LoggingBuffer destination(f.log);
    TerminalLine::Guard guard(f.line, &destination, false);
    std::ostream stream(&guard);
    stream << "a\nb\n";
    EXPECT_EQ("a\nb\n", f.log);
    stream.flush();
    EXPECT_EQ("a\nb\n|", f.log);
}

}  // namespace
