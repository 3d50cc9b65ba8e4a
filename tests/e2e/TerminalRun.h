#ifndef KORVANE_TESTS_E2E_TERMINALRUN_H
#define KORVANE_TESTS_E2E_TERMINALRUN_H

// Running an executable with its standard error on a pseudo-terminal, as a
// user at a terminal would, and reading what it shows there; and the screen
// that such bytes leave on a terminal.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "e2e/RunProgram.h"

extern char** environ;

namespace e2e {

struct TerminalResult {
    ProgramResult program;
    std::string shown;  // every byte written to the terminal, as written
};

// Whether a pseudo-terminal can be opened here; `why` says why not. A
// plain chroot or a build sandbox may have none (no /dev/pts).
inline bool pseudoTerminalAvailable(std::string& why) {
    int master = -1, slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        why = std::string("no pseudo-terminal can be opened here (openpty: ") +
              std::strerror(errno) + "), as in a chroot or a sandbox without /dev/pts";
        return false;
    }
    ::close(master);
    ::close(slave);
    return true;
}

// Called with the program's process and everything shown so far, after
// each piece the terminal passes on.
using TerminalWatch = std::function<void(pid_t, const std::string&)>;

// Runs the program in `workingDirectory` with standard output into
// `stdoutFile` (relative to it), standard input from /dev/null and standard
// error on a pseudo-terminal of 80 columns that passes bytes unchanged (no
// line-end translation). KORVANE_PROGRESS is `progress`, or unset for null.
inline TerminalResult runWithTerminal(const std::string& executable,
                                      const std::vector<std::string>& arguments,
                                      const std::string& workingDirectory,
                                      const std::string& stdoutFile, const char* progress,
                                      double timeoutSeconds = 60.0,
                                      const TerminalWatch& watch = nullptr) {
    TerminalResult result;
    std::vector<std::string> words{executable};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(&word[0]);
    argv.push_back(nullptr);
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (std::string(*entry).rfind("KORVANE_PROGRESS=", 0) != 0) variables.push_back(*entry);
    if (progress != nullptr) variables.push_back(std::string("KORVANE_PROGRESS=") + progress);
    std::vector<char*> envp;
    for (std::string& variable : variables) envp.push_back(&variable[0]);
    envp.push_back(nullptr);

    struct termios modes;
    ::cfmakeraw(&modes);
    struct winsize size = {};
    size.ws_row = 24;
    size.ws_col = 80;
    int terminal = -1;
    const pid_t pid = ::forkpty(&terminal, nullptr, &modes, &size);
    if (pid == 0) {
        // Only async-signal-safe calls until exec.
        if (::chdir(workingDirectory.c_str()) != 0) ::_exit(126);
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || ::dup2(in, STDIN_FILENO) < 0 || ::dup2(out, STDOUT_FILENO) < 0)
            ::_exit(126);
        ::execve(executable.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    if (pid < 0) {
        result.program.started = false;
        return result;
    }
    // Read until the last holder of the terminal's other side has closed it
    // (EIO), or the time is up.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    char buffer[4096];
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) {
            ::kill(pid, SIGKILL);
            break;
        }
        struct pollfd ready = {terminal, POLLIN, 0};
        const int polled = ::poll(&ready, 1, static_cast<int>(left));
        if (polled < 0 && errno == EINTR) continue;
        if (polled <= 0) continue;
        const ssize_t n = ::read(terminal, buffer, sizeof buffer);
        if (n > 0) {
            result.shown.append(buffer, static_cast<size_t>(n));
            if (watch) watch(pid, result.shown);
        } else if (!(n < 0 && errno == EINTR)) {
            break;
        }
    }
    ::close(terminal);
    result.program = waitForProgram(pid, 10.0);
    if (std::chrono::steady_clock::now() >= deadline) result.program.timedOut = true;
    return result;
}

// The lines that bytes leave on a terminal whose lines are long enough: a
// carriage return goes back to the start of the line, where the next bytes
// write over what is there; blanks at a line's end are dropped. The last
// element is the line the cursor is on.
inline std::vector<std::string> screenLines(const std::string& shown) {
    std::vector<std::string> lines(1);
    size_t cursor = 0;
    auto finish = [](std::string& line) {
        const size_t end = line.find_last_not_of(' ');
        line.erase(end == std::string::npos ? 0 : end + 1);
    };
    for (const char c : shown) {
        std::string& line = lines.back();
        if (c == '\r') {
            cursor = 0;
        } else if (c == '\n') {
            finish(line);
            lines.emplace_back();
            cursor = 0;
        } else {
            if (cursor < line.size())
                line[cursor] = c;
            else
                line += c;
            ++cursor;
        }
    }
    finish(lines.back());
    return lines;
}

}  // namespace e2e

#endif
