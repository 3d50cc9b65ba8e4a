#include "util/ProgressDisplay.h"

#include <sys/ioctl.h>
#include <unistd.h>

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

#include "util/Progress.h"
#include "util/ProgressRenderer.h"
#include "util/TerminalLine.h"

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
};

ProgressDisplay::ProgressDisplay() {
    const char* setting = std::getenv("KORVANE_PROGRESS");
    switch (readProgressChoice(setting)) {
        case ProgressChoice::Off: return;
        case ProgressChoice::Unusable:
            std::cerr << "korvane: KORVANE_PROGRESS is \"" << setting
                      << "\", but must be 0 (no progress line) or 1 (a progress line while "
                         "standard error is a terminal, the default); no progress line is shown"
                      << std::endl;
            return;
        case ProgressChoice::WhenTerminal: break;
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
