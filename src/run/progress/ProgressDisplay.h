#ifndef KORVANE_RUN_PROGRESS_PROGRESSDISPLAY_H
#define KORVANE_RUN_PROGRESS_PROGRESSDISPLAY_H

#include <memory>

namespace korvane {

// What the environment variable KORVANE_PROGRESS asks for: unset, empty or
// 1, a progress line while standard error is a terminal; 0, none; anything
// else is refused with a message, and no line is shown.
enum class ProgressChoice { WhenTerminal, Off, Unusable };
ProgressChoice readProgressChoice(const char* value);

// The progress line of one job on standard error, when standard error is a
// terminal and KORVANE_PROGRESS does not turn it off. While it lives, the
// job's fits report to its model and a thread of its own redraws the line
// a few times a second; at its end the line is cleared and both streams are
// as they were. Standard output and every file are untouched: the line goes
// to standard error's terminal, and the text of both streams passes through
// unchanged.
class ProgressDisplay {
public:
    ProgressDisplay();
    ~ProgressDisplay();
    ProgressDisplay(const ProgressDisplay&) = delete;
    ProgressDisplay& operator=(const ProgressDisplay&) = delete;

    // The fits begin: `fits` of them, after `samples` samples drawn in a
    // bootstrap (0 in an estimation). The line is drawn at once.
    void begin(long fits, long samples);
    bool shown() const { return active != nullptr; }

private:
    struct Active;
    std::unique_ptr<Active> active;
};

}  // namespace korvane

#endif
