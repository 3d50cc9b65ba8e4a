#ifndef KORVANE_COMMANDLINE_H
#define KORVANE_COMMANDLINE_H

#include <climits>
#include <string>

// The command line of korvane, read and checked as a whole before any work
// starts: the mode, the number of arguments it needs, and every integer
// argument as a plain decimal integer in its range.
namespace korvane {

// The largest class count: the model counts its K + 3 parameters in an int.
const unsigned MAX_NUM_OF_CLASSES = INT_MAX - 3;
// The most EM runs of one invocation: the engine counts them in an int.
const unsigned long long MAX_NUM_OF_EM_RUNS = INT_MAX;

struct CommandLine {
    enum class Action {
        Help,       // -h or --help: the help on standard output, status 0
        Refused,    // a command line that cannot be used: problem says why
        Estimate,   // modes 0, 1 and 3
        Bootstrap,  // mode 2
    };
    Action action = Action::Refused;
    // The usage lines go before the problem (no mode, an unknown mode, too
    // few arguments); a bad value is told on its own.
    bool showUsage = false;
    std::string problem;  // one line, without its line end

    int mode = 0;
    // Modes 0, 1 and 3.
    std::string confFile;
    std::string outputDir;
    unsigned numOfClasses = 0;
    unsigned fromRun = 0;
    unsigned toRun = 0;
    // Mode 2 (confFile and outputDir as above).
    unsigned fromSampleIndex = 0;
    unsigned toSampleIndex = 0;
    std::string modelFile;
};

// Arguments after the last one a mode uses are ignored. With too few
// arguments, the problem names the first argument, counted from the front,
// that is missing or does not fit its place: a number where a file or a
// directory goes (unless a file or directory of that name exists), a
// directory where a file goes, a file where the output directory goes, or
// text that is no whole number in its range where a number goes.
CommandLine readCommandLine(int argc, const char* const* argv);

// The help of -h and --help: the synopsis of every mode with its arguments,
// an example, the mode for reported estimates and where to read more.
const char* helpText();

// True when the whole text is a decimal integer from min to max: digits only,
// no sign, no blanks, no other text.
bool readPlainInteger(const std::string& text, unsigned long long min, unsigned long long max,
                      unsigned long long& value);

}  // namespace korvane

#endif
