#ifndef KORVANE_RUN_PROGRESS_TERMINALLINE_H
#define KORVANE_RUN_PROGRESS_TERMINALLINE_H

#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <streambuf>
#include <string>

#include "run/progress/ProgressRenderer.h"

namespace korvane {

// The progress line on a terminal, which the program's own messages share:
// drawn with a carriage return over the last one, cleared with blanks. The
// streams that write to the same terminal (standard error, and standard
// output when it is a terminal too) pass through a Guard, which clears the
// line before their text, and while one of them has begun a line without
// ending it the progress is not drawn, so a message always starts at the
// beginning of a line and no progress lands inside it. The bytes of the
// streams are passed on unchanged.
class TerminalLine : public ProgressSink {
public:
    using Write = std::function<void(const std::string&)>;  // to the terminal, unbuffered
    using Columns = std::function<int()>;                   // its width now

    TerminalLine(Write write, Columns columns);

    void draw(const std::string& line) override;
    void clear() override;
    int columns() const override { return width(); }

    // The length of the line on the terminal now, 0 when none: readable
    // from a signal handler, which clears the line with blanks of its own
    // (it may take no lock).
    const std::atomic<size_t>& shownLength() const { return shown; }

    // Passes a stream's text on to `target`. With flushLines, target is
    // flushed after each piece that ends a line: the text then reaches the
    // terminal before the progress may be drawn below it.
    class Guard : public std::streambuf {
    public:
        Guard(TerminalLine& line, std::streambuf* target, bool flushLines);
        std::streambuf* target() const { return passOn; }

    protected:
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char* text, std::streamsize count) override;
        int sync() override;

    private:
        TerminalLine& line;
        std::streambuf* const passOn;
        const bool flushLines;
        bool midLine = false;  // guarded by line.mutex
    };

private:
    void clearLocked();

    std::mutex mutex;
    const Write write;
    const Columns width;
    std::atomic<size_t> shown{0};  // of the line on the terminal; written under mutex
    int unfinishedLines = 0;       // guards whose last text did not end its line
};

}  // namespace korvane

#endif
