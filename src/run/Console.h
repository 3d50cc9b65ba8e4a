#ifndef KORVANE_RUN_CONSOLE_H
#define KORVANE_RUN_CONSOLE_H

#include <ostream>
#include <sstream>

namespace korvane {

// The stream that progress messages go to: standard output, except in a
// thread that captures its messages into a buffer of its own. Runs that go
// on in parallel write into buffers, which are then written out in run order,
// so standard output is the same whatever the number of threads.
std::ostream& console();

// The number format of the EM trace (fixed, 20 digits). A fit switches its
// stream to it for the rest of the process, so later messages print their
// numbers the same way; a batch re-applies it to standard output after
// delivering a fit's messages, as the fit would had it written there.
void useTraceNumberFormat(std::ostream& out);

// Sends this thread's messages into the given stream while it lives.
class ConsoleCapture {
public:
    explicit ConsoleCapture(std::ostream& buffer);
    ~ConsoleCapture();
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

private:
    std::ostream* previous;
};

// Sends what is written to one stream to another's buffer while it lives:
// for a program whose standard output holds its report alone, the engine's
// messages that go straight to standard output.
class StreamRedirect {
public:
    StreamRedirect(std::ostream& from, std::ostream& to) : stream(from), saved(from.rdbuf()) {
        from.rdbuf(to.rdbuf());
    }
    ~StreamRedirect() { stream.rdbuf(saved); }
    StreamRedirect(const StreamRedirect&) = delete;
    StreamRedirect& operator=(const StreamRedirect&) = delete;

private:
    std::ostream& stream;
    std::streambuf* saved;
};

// One line that says why an input cannot be used, built like a stream
// message and written when the object ends: to the console, whose lines
// users' scripts read, in the console's number format, and to standard
// error, where a user who sends standard output away (as a loop over many
// jobs does) still reads it.
class ProblemLine {
public:
    ProblemLine();
    ~ProblemLine();
    ProblemLine(const ProblemLine&) = delete;
    ProblemLine& operator=(const ProblemLine&) = delete;

    template <class T>
    ProblemLine& operator<<(const T& part) {
        text << part;
        return *this;
    }

private:
    std::ostringstream text;
};

}  // namespace korvane

#endif
