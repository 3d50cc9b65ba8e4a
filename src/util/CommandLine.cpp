/*
 * Turns argv into a CommandLine value, or into a refusal that says what is wrong; nothing here
 * prints or ends the process. The first argument picks the mode, the mode picks a list of argument
 * names, and the length of that list is checked before any later argument is touched, which is
 * what makes the fixed argv positions further down valid. Integers pass through readInteger to
 * readPlainInteger, then both ends of the range through checkRange. The first check that fails
 * writes the problem text, and the remaining ones are skipped.
 */
#include "util/CommandLine.h"

#include <cstdint>
#include <vector>

#include "util/TextDiagnostics.h"

namespace korvane {

namespace {

// The arguments of each mode after the mode itself, as the usage names them.
const std::vector<std::string> ESTIMATION_ARGUMENTS = {"CONF", "OUTDIR", "K", "FROM", "TO"};
// The order must match the argv positions written out by hand in readCommandLine: FROM is argv[2]
// and OUTDIR is argv[6]. The length of the list is also the number of arguments required.
const std::vector<std::string> BOOTSTRAP_ARGUMENTS = {"FROM", "TO", "FITTED", "CONF", "OUTDIR"};

CommandLine refuse(const std::string& problem, bool showUsage) {
    CommandLine line;
    line.action = CommandLine::Action::Refused;
    line.showUsage = showUsage;
    line.problem = problem;
    return line;
}

// Reads argument `position` as an integer from min to max into value; false,
// with the problem set, when it is not one.
bool readInteger(const char* const* argv, int position, const std::string& name,
                 unsigned long long min, unsigned long long max, const std::string& why,
                 unsigned& value, std::string& problem) {
    unsigned long long parsed = 0;
    if (readPlainInteger(argv[position], min, max, parsed)) {
        // The cast loses nothing as long as max fits an unsigned, which holds for the limits
        // passed below.
        value = static_cast<unsigned>(parsed);
        return true;
    }
    problem = "argument " + std::to_string(position) + " (" + name + ") is " +
              visibleText(argv[position]) + ": expected a whole number from " +
              std::to_string(min) + " to " + std::to_string(max) + why;
    return false;
}

// A range may be empty (to = from - 1: nothing to do), but not reversed
// further, which is mostly two arguments swapped; it may hold at most
// maxCount items.
bool checkRange(const std::string& items, int fromPosition, unsigned from, unsigned to,
                unsigned long long maxCount, std::string& problem) {
    // Signed 64-bit arithmetic keeps a TO below FROM from wrapping round: FROM 5 with TO 4 gives
    // 0, FROM 5 with TO 3 gives -1.
    const long long count = static_cast<long long>(to) - static_cast<long long>(from) + 1;
    const std::string both = " (argument " + std::to_string(fromPosition) + ") is " +
                             std::to_string(from) + " and TO (argument " +
                             std::to_string(fromPosition + 1) + ") is " + std::to_string(to);
    // A negative count means that from is at least 2, so from - 1 in the message cannot wrap.
    if (count < 0) {
        problem = "the " + items + " range is reversed: FROM" + both + "; expected TO from " +
                  std::to_string(from - 1) + " (an empty range) upward";
        return false;
    }
    if (static_cast<unsigned long long>(count) > maxCount) {
        problem = "the " + items + " range holds " + std::to_string(count) + " " + items +
                  "s: FROM" + both + "; at most " + std::to_string(maxCount) + " " + items +
                  "s fit in one invocation: split the range over several";
        return false;
    }
    return true;
}

std::string joined(const std::vector<std::string>& words, size_t from) {
    std::string text;
    for (size_t i = from; i < words.size(); ++i) text += (text.empty() ? "" : " ") + words[i];
    return text;
}

}  // namespace

bool readPlainInteger(const std::string& text, unsigned long long min, unsigned long long max,
                      unsigned long long& value) {
    // Once only digits are left, digit - '0' lies between 0 and 9. Leading zeros pass: 007 reads
    // as 7.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    unsigned long long parsed = 0;
    for (char digit : text) {
        // Worked case with max 3 and the text 12: the 1 is taken, then next is 2, (3 - 2) / 10 is
        // 0, and 1 > 0 refuses it. Testing next > max first keeps max - next from wrapping.
        const unsigned long long next = static_cast<unsigned long long>(digit - '0');
        // parsed * 10 + next must not pass max (nor wrap round).
        if (next > max || parsed > (max - next) / 10) return false;
        parsed = parsed * 10 + next;
    }
    // The lower limit can only be tested after the last digit, since the leading digits of a valid
    // number may lie below it. The caller's value stays untouched on every failure.
    if (parsed < min) return false;
    value = parsed;
    return true;
}

CommandLine readCommandLine(int argc, const char* const* argv) {
    if (argc < 2)
        return refuse("no mode given: expected 0, 1, 2 or 3 as the first argument", true);
    const std::string first = argv[1];
    if (first == "-h" || first == "--help") {
        CommandLine line;
        line.action = CommandLine::Action::Usage;
        line.showUsage = true;
        return line;
    }
    unsigned long long mode = 0;
    if (!readPlainInteger(first, 0, 3, mode))
        return refuse("unknown mode " + visibleText(first) +
                          ": expected 0, 1, 2 or 3 as the first argument",
                      true);

    const std::vector<std::string>& names = mode == 2 ? BOOTSTRAP_ARGUMENTS : ESTIMATION_ARGUMENTS;
    // argc is at least 2 here, so the subtraction cannot wrap. Mode 0 with two further arguments
    // gives 2 of 5, and the message ends in "K FROM TO are missing".
    const size_t given = static_cast<size_t>(argc - 2);
    if (given < names.size()) {
        const size_t missing = names.size() - given;
        return refuse("mode " + std::to_string(mode) + " needs " +
                          std::to_string(names.size()) + " arguments after the mode (" +
                          joined(names, 0) + "), found " + std::to_string(given) + ": " +
                          joined(names, given) + (missing == 1 ? " is" : " are") + " missing",
                      true);
    }

    CommandLine line;
    line.mode = static_cast<int>(mode);
    // The readers write their message straight into line; on failure refuse copies it into a fresh
    // CommandLine, so half-filled fields do not reach the caller.
    std::string& problem = line.problem;
    const unsigned long long maxUnsigned = UINT32_MAX;
    if (mode == 2) {
        line.action = CommandLine::Action::Bootstrap;
        // The order of this chain matters: checkRange may compare the two ends only after both
        // have been read.
        if (!readInteger(argv, 2, "first sample index FROM", 0, maxUnsigned, "",
                         line.fromSampleIndex, problem) ||
            !readInteger(argv, 3, "last sample index TO", 0, maxUnsigned, "",
                         line.toSampleIndex, problem) ||
            // Sample counts are 64-bit: only the order is checked.
            !checkRange("sample", 2, line.fromSampleIndex, line.toSampleIndex, maxUnsigned + 1,
                        problem))
            return refuse(problem, false);
        line.modelFile = argv[4];
        line.confFile = argv[5];
        line.outputDir = argv[6];
        return line;
    }
    line.action = CommandLine::Action::Estimate;
    line.confFile = argv[2];
    line.outputDir = argv[3];
    // Each end may be as large as an unsigned allows, but the number of runs is limited
    // separately: 0 to 2147483646 is accepted, 0 to 2147483647 is one run too many.
    if (!readInteger(argv, 4, "number of classes K", 1, MAX_NUM_OF_CLASSES,
                     " (the model counts its K + 3 parameters in a signed 32-bit integer)",
                     line.numOfClasses, problem) ||
        !readInteger(argv, 5, "first run number FROM", 0, maxUnsigned, "", line.fromRun,
                     problem) ||
        !readInteger(argv, 6, "last run number TO", 0, maxUnsigned, "", line.toRun, problem) ||
        !checkRange("run", 5, line.fromRun, line.toRun, MAX_NUM_OF_EM_RUNS, problem))
        return refuse(problem, false);
    return line;
}

}  // namespace korvane
