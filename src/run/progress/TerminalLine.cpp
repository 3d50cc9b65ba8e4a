/*
 * Keeps the progress line and the streams' text from mixing. One mutex covers drawing, clearing
 * and the writes and flushes of each Guard. A Guard clears the line before its text and leaves
 * redrawing to the next draw, which does nothing while unfinishedLines is above zero.
 */
#include "run/progress/TerminalLine.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace korvane {

TerminalLine::TerminalLine(Write w, Columns c) : write(std::move(w)), width(std::move(c)) {}

void TerminalLine::draw(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex);
    if (unfinishedLines > 0) return;
    std::string text = "\r" + line;
    // Blanks over what the last, longer line leaves.
    const size_t before = shown.load();
    if (before > line.size()) text.append(before - line.size(), ' ');
    // Counted before it is written, so that a signal handler that clears the
    // line meanwhile blanks all of it.
    shown.store(std::max(before, line.size()));
    write(text);
    shown.store(line.size());
}

void TerminalLine::clear() {
    std::lock_guard<std::mutex> lock(mutex);
    clearLocked();
}

// The caller must hold the mutex; it is not recursive, so xsputn cannot call clear.
void TerminalLine::clearLocked() {
    const size_t length = shown.load();
    if (length == 0) return;
    // The last return leaves the cursor in the first column for the text that follows.
    write("\r" + std::string(length, ' ') + "\r");
    shown.store(0);
}

TerminalLine::Guard::Guard(TerminalLine& l, std::streambuf* target, bool flush)
    : line(l), passOn(target), flushLines(flush) {}

TerminalLine::Guard::int_type TerminalLine::Guard::overflow(int_type c) {
    // An eof argument carries no character, so success is reported with nothing written.
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char character = traits_type::to_char_type(c);
    return xsputn(&character, 1) == 1 ? c : traits_type::eof();
}

std::streamsize TerminalLine::Guard::xsputn(const char* text, std::streamsize count) {
    if (count <= 0) return 0;
    std::lock_guard<std::mutex> lock(line.mutex);
    line.clearLocked();
    const std::streamsize passed = passOn->sputn(text, count);
    const bool unfinished = text[count - 1] != '\n';
    // Counted only when this guard's state changes: "ab" then "c" adds one in all, and a later
    // newline takes it off.
    if (unfinished != midLine) line.unfinishedLines += unfinished ? 1 : -1;
    midLine = unfinished;
    if (flushLines && std::memchr(text, '\n', static_cast<size_t>(count)) != nullptr)
        passOn->pubsync();
    return passed;
}

int TerminalLine::Guard::sync() {
    std::lock_guard<std::mutex> lock(line.mutex);
    return passOn->pubsync();
}

}  // namespace korvane
