#ifndef KORVANE_TESTS_E2E_RUNPROGRAM_H
#define KORVANE_TESTS_E2E_RUNPROGRAM_H

// Running an executable from a test: in a given working directory, with its
// standard output captured in a file, standard input from /dev/null, and a
// time limit after which the process is killed so that a hanging program
// fails the test instead of blocking the suite.
//
// runProgram() runs one process to its end. startProgram() and
// waitForProgram() split that in two for tests that run several processes at
// once; a StartGate holds every child started through it back until the test
// opens the gate, so that all of them begin together.

#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace e2e {

struct ProgramResult {
    int exitStatus = -1;    // 0..255 when the process exited, -1 otherwise
    int termSignal = 0;     // the signal that ended it, 0 when it exited
    bool timedOut = false;  // killed by the runner after the time limit
    bool started = true;    // false when the process could not be created

    bool exited() const { return started && !timedOut && termSignal == 0; }

    // A short text for failure messages.
    std::string describe() const {
        if (!started) return "the process could not be started";
        if (timedOut) return "the process was killed after the time limit";
        if (termSignal != 0) return "the process was ended by signal " + std::to_string(termSignal);
        return "the process exited with status " + std::to_string(exitStatus);
    }
};

struct ProgramCall {
    std::string executable;
    std::vector<std::string> arguments;  // without the program name
    std::string workingDirectory;        // empty: the test's own
    // Relative names of these two are taken from workingDirectory.
    std::string stdoutFile;  // empty: /dev/null
    std::string stderrFile;  // empty: inherited from the test
};

// A pipe whose read end the children block on until the write end is closed
// by open(). Both ends are closed on exec, so the program never sees them.
class StartGate {
public:
    StartGate() {
        if (::pipe2(ends, O_CLOEXEC) != 0) ends[0] = ends[1] = -1;
    }
    ~StartGate() {
        open();
        if (ends[0] >= 0) ::close(ends[0]);
    }
    StartGate(const StartGate&) = delete;
    StartGate& operator=(const StartGate&) = delete;

    bool isValid() const { return ends[0] >= 0; }
    // Lets every waiting child go on to execute its program.
    void open() {
        if (ends[1] >= 0) ::close(ends[1]);
        ends[1] = -1;
    }
    int readEnd() const { return ends[0]; }
    int writeEnd() const { return ends[1]; }

private:
    int ends[2];
};

namespace detail {

// Only async-signal-safe calls between fork and exec.
[[noreturn]] inline void execChild(const ProgramCall& call, char* const* argv,
                                   const StartGate* gate) {
    if (gate != nullptr && gate->isValid()) {
        // The child's copy of the write end would keep the gate shut forever.
        if (gate->writeEnd() >= 0) ::close(gate->writeEnd());
        char byte;
        while (true) {
            const ssize_t n = ::read(gate->readEnd(), &byte, 1);
            if (n == 0 || (n < 0 && errno != EINTR)) break;
        }
    }
    if (!call.workingDirectory.empty() && ::chdir(call.workingDirectory.c_str()) != 0) ::_exit(126);
    const int in = ::open("/dev/null", O_RDONLY);
    if (in < 0 || ::dup2(in, STDIN_FILENO) < 0) ::_exit(126);
    const char* outName = call.stdoutFile.empty() ? "/dev/null" : call.stdoutFile.c_str();
    const int out = ::open(outName, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || ::dup2(out, STDOUT_FILENO) < 0) ::_exit(126);
    if (!call.stderrFile.empty()) {
        const int err = ::open(call.stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err < 0 || ::dup2(err, STDERR_FILENO) < 0) ::_exit(126);
    }
    ::execv(call.executable.c_str(), argv);
    ::_exit(127);
}

}  // namespace detail

// Starts the process and returns its id, or -1 when fork fails. With a gate
// that is not yet open, the child waits for StartGate::open() before it
// executes the program.
inline pid_t startProgram(const ProgramCall& call, const StartGate* gate = nullptr) {
    std::vector<std::string> words;
    words.push_back(call.executable);
    words.insert(words.end(), call.arguments.begin(), call.arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(&word[0]);
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) detail::execChild(call, argv.data(), gate);
    return pid;
}

// Waits for the process; after timeoutSeconds it is killed and reported as
// timed out.
inline ProgramResult waitForProgram(pid_t pid, double timeoutSeconds = 60.0) {
    ProgramResult result;
    if (pid < 0) {
        result.started = false;
        return result;
    }
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    int status = 0;
    while (true) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) {
            result.started = false;
            return result;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            result.timedOut = true;
            return result;
        }
        const struct timespec pause = {0, 2 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
    if (WIFEXITED(status)) {
        result.exitStatus = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.termSignal = WTERMSIG(status);
    }
    return result;
}

inline ProgramResult runProgram(const ProgramCall& call, double timeoutSeconds = 60.0) {
    return waitForProgram(startProgram(call), timeoutSeconds);
}

// The usual case: the executable, its arguments, the working directory and
// the file (relative to that directory) that receives standard output.
inline ProgramResult runProgram(const std::string& executable,
                                const std::vector<std::string>& arguments,
                                const std::string& workingDirectory, const std::string& stdoutFile,
                                double timeoutSeconds = 60.0) {
    ProgramCall call;
    call.executable = executable;
    call.arguments = arguments;
    call.workingDirectory = workingDirectory;
    call.stdoutFile = stdoutFile;
    return runProgram(call, timeoutSeconds);
}

// The program in a working directory, with standard output and standard
// error kept in stdout.txt and stderr.txt there.
inline ProgramResult runInDirectory(const std::string& executable,
                                    const std::vector<std::string>& arguments,
                                    const std::string& workingDirectory,
                                    double timeoutSeconds = 60.0) {
    ProgramCall call;
    call.executable = executable;
    call.arguments = arguments;
    call.workingDirectory = workingDirectory;
    call.stdoutFile = "stdout.txt";
    call.stderrFile = "stderr.txt";
    return runProgram(call, timeoutSeconds);
}

// The id of a process that has ended: a child that exits at once, reaped.
inline pid_t deadProcessId() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

// Standard error without the convergence account that every estimation and
// bootstrap job ends with: its first line and the indented lines after it.
inline std::string withoutConvergenceAccount(const std::string& errors) {
    std::string kept;
    bool inAccount = false;
    size_t start = 0;
    while (start < errors.size()) {
        size_t end = errors.find('\n', start);
        end = end == std::string::npos ? errors.size() : end + 1;
        const std::string line = errors.substr(start, end - start);
        if (line.rfind("Convergence account of ", 0) == 0) {
            inAccount = true;
        } else if (!(inAccount && line.rfind("  ", 0) == 0)) {
            inAccount = false;
            kept += line;
        }
        start = end;
    }
    return kept;
}

// Standard error without the warnings about the network given before the
// first run (lines that start with "Warning: ").
inline std::string withoutBoundaryWarnings(const std::string& errors) {
    std::string kept;
    size_t start = 0;
    while (start < errors.size()) {
        size_t end = errors.find('\n', start);
        end = end == std::string::npos ? errors.size() : end + 1;
        if (errors.compare(start, 9, "Warning: ") != 0) kept += errors.substr(start, end - start);
        start = end;
    }
    return kept;
}

// Sets KORVANE_THREADS for the programs a test starts, while it lives.
class ThreadLimit {
public:
    explicit ThreadLimit(const char* threads) {
        const char* current = std::getenv("KORVANE_THREADS");
        hadValue = current != nullptr;
        if (hadValue) previous = current;
        ::setenv("KORVANE_THREADS", threads, 1);
    }
    ~ThreadLimit() {
        if (hadValue)
            ::setenv("KORVANE_THREADS", previous.c_str(), 1);
        else
            ::unsetenv("KORVANE_THREADS");
    }
    ThreadLimit(const ThreadLimit&) = delete;
    ThreadLimit& operator=(const ThreadLimit&) = delete;

private:
    bool hadValue = false;
    std::string previous;
};

}  // namespace e2e

#endif
