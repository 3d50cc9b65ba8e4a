#include "run/progress/ProgressDisplay.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "run/progress/Progress.h"
#include "run/progress/ProgressRenderer.h"
#include "run/progress/TerminalLine.h"

namespace korvane {

ProgressChoice readProgressChoice(const char* value) {
    if (value == nullptr || value[0] == '\0' || std::strcmp(value, "1") == 0)
        return ProgressChoice::WhenTerminal;
    if (std::strcmp(value, "0") == 0) return ProgressChoice::Off;
    return ProgressChoice::Unusable;
}

namespace {

void writeToStandardError(const std::string& text) {
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(STDERR_FILENO, text.data() + written, text.size() - written);
        if (n > 0) {
            written += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return;  // a progress line that cannot be shown is not worth a failure
        }
    }
}

int standardErrorColumns() {
    struct winsize size;
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

// Gives a stream another buffer and keeps its state (rdbuf alone would
// clear a failure the program may look at).
void switchBuffer(std::ostream& stream, std::streambuf* buffer) {
    const std::ios_base::iostate state = stream.rdstate();
    stream.rdbuf(buffer);
    stream.setstate(state);
}

// SIGINT and SIGTERM while the line is shown: the handler blanks the line,
// so that the shell's "Terminated" or prompt starts at the left of an empty
// line, and the job then ends as the signal would have ended it (its
// default action, with the status a shell reads as killed by that signal).
const int kStopSignals[] = {SIGINT, SIGTERM};
std::atomic<const std::atomic<size_t>*> shownLine{nullptr};

void clearLineAndEnd(int signal) {
    const int savedErrno = errno;
    const std::atomic<size_t>* const shown = shownLine.load();
    size_t length = shown != nullptr ? shown->load() : 0;
    // The terminal echoes a Ctrl-C as "^C" after the line: two columns more,
    // short of the last one, which would wrap.
    struct winsize size;
    if (length > 0 && signal == SIGINT && ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 &&
        size.ws_col > length + 1)
        length = std::min(length + 2, static_cast<size_t>(size.ws_col) - 1);
    if (length > 0) {
        // write() alone: it is safe in a signal handler, a string is not.
        char blanks[64];
        std::memset(blanks, ' ', sizeof blanks);
        ssize_t ignored = ::write(STDERR_FILENO, "\r", 1);
        while (length > 0 && ignored >= 0) {
            const size_t piece = length < sizeof blanks ? length : sizeof blanks;
            ignored = ::write(STDERR_FILENO, blanks, piece);
            length -= piece;
        }
        ignored = ::write(STDERR_FILENO, "\r", 1);
        (void)ignored;
    }
    // SA_RESETHAND has put the default action back: the signal, pending
    // until this handler returns, ends the process.
    ::raise(signal);
    errno = savedErrno;
}

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

struct ProgressDisplay::Active {
    Active()
        : installed(model),
          terminal(writeToStandardError, standardErrorColumns),
          errorGuard(terminal, std::cerr.rdbuf(), false),
          renderer(model, terminal, steadySeconds) {
        // Standard output on the same screen takes its turns with the line;
        // into a file or a pipe it goes as it always did.
        if (::isatty(STDOUT_FILENO))
            outputGuard.reset(new TerminalLine::Guard(terminal, std::cout.rdbuf(), true));
        // Before the streams are switched, since it may fail; nothing is
        // drawn before begin.
        drawer = std::thread([this] { draw(); });
        std::cout.flush();
        switchBuffer(std::cerr, &errorGuard);
        if (outputGuard) switchBuffer(std::cout, outputGuard.get());
        catchStopSignals();
    }

    // Only a signal whose action is the default gets the handler: one that
    // the job was started to ignore stays ignored, a handler of the program
    // stays in place.
    void catchStopSignals() {
        const std::atomic<size_t>* none = nullptr;
        if (!shownLine.compare_exchange_strong(none, &terminal.shownLength())) return;
        for (size_t i = 0; i < sizeof kStopSignals / sizeof kStopSignals[0]; ++i) {
            struct sigaction now;
            if (::sigaction(kStopSignals[i], nullptr, &now) != 0 || now.sa_handler != SIG_DFL ||
                (now.sa_flags & SA_SIGINFO) != 0)
                continue;
            struct sigaction clearing = {};
            clearing.sa_handler = clearLineAndEnd;
            sigemptyset(&clearing.sa_mask);
            clearing.sa_flags = SA_RESETHAND;
            caught[i] = ::sigaction(kStopSignals[i], &clearing, &previous[i]) == 0;
        }
    }

    void releaseStopSignals() {
        for (size_t i = 0; i < sizeof kStopSignals / sizeof kStopSignals[0]; ++i)
            if (caught[i]) ::sigaction(kStopSignals[i], &previous[i], nullptr);
        const std::atomic<size_t>* mine = &terminal.shownLength();
        shownLine.compare_exchange_strong(mine, nullptr);
    }

    ~Active() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stop = true;
        }
        wake.notify_all();
        drawer.join();
        std::lock_guard<std::mutex> lock(rendering);
        renderer.finish();
        releaseStopSignals();
        std::cout.flush();
        if (outputGuard) switchBuffer(std::cout, outputGuard->target());
        switchBuffer(std::cerr, errorGuard.target());
    }

    void draw() {
        std::unique_lock<std::mutex> lock(mutex);
        while (!wake.wait_for(lock, std::chrono::milliseconds(250), [this] { return stop; })) {
            lock.unlock();
            redraw(false);
            lock.lock();
        }
    }

    void redraw(bool now) {
        std::lock_guard<std::mutex> lock(rendering);
        renderer.update(now);
    }

    ProgressModel model;
    ProgressModel::Installed installed;
    TerminalLine terminal;
    TerminalLine::Guard errorGuard;
    std::unique_ptr<TerminalLine::Guard> outputGuard;
    ProgressRenderer renderer;
    std::mutex rendering;  // the renderer's, used by the drawer and by begin
    std::mutex mutex;      // guards stop
    std::condition_variable wake;
    bool stop = false;
    std::thread drawer;
    struct sigaction previous[sizeof kStopSignals / sizeof kStopSignals[0]] = {};
    bool caught[sizeof kStopSignals / sizeof kStopSignals[0]] = {};
};

ProgressDisplay::ProgressDisplay() {
    const char* setting = std::getenv("KORVANE_PROGRESS");
    switch (readProgressChoice(setting)) {
        case ProgressChoice::Off:
            return;
        case ProgressChoice::Unusable:
            std::cerr << "korvane: KORVANE_PROGRESS is \"" << setting
                      << "\", but must be 0 (no progress line) or 1 (a progress line while "
                         "standard error is a terminal, the default); no progress line is shown"
                      << std::endl;
            return;
        case ProgressChoice::WhenTerminal:
            break;
    }
    if (!::isatty(STDERR_FILENO)) return;
    try {
        active.reset(new Active);
    } catch (const std::system_error&) {
        // No thread for the line: the job runs without it.
        active.reset();
    }
}

ProgressDisplay::~ProgressDisplay() = default;

void ProgressDisplay::begin(long fits, long samples) {
    if (!active) return;
    active->model.begin(fits, samples);
    active->redraw(true);
}

}  // namespace korvane
