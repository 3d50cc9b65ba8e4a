/*
 * Turns the program's arguments into a CommandLine record that says what to do: show the help,
 * estimate, bootstrap, or refuse with a message. readCommandLine settles the mode first, then the
 * number of arguments, then their values, and stops at the first problem. When arguments are
 * missing, it tests those given against the places they landed in, to name the likely gap. Whole
 * numbers go through readPlainInteger, which takes plain digits within limits. Paths are copied
 * unopened and are looked up on disk only when the count is short.
 */
#include "CommandLine.h"

#include <sys/stat.h>

#include <cstdint>
#include <vector>

#include "util/TextDiagnostics.h"

namespace korvane {

namespace {

// The arguments of each mode after the mode itself, as the usage names them.
const std::vector<std::string> ESTIMATION_ARGUMENTS = {"CONF", "OUTDIR", "K", "FROM", "TO"};
// The order is also that of argv[2] to argv[6] as readCommandLine reads them for mode 2, and
// placeOf goes by these names; change the three together.
const std::vector<std::string> BOOTSTRAP_ARGUMENTS = {"FROM", "TO", "FITTED", "CONF", "OUTDIR"};

// Held in 64 bits so that MAX_INDEX + 1, the sample limit in readCommandLine, is 4294967296 and
// does not wrap to 0.
const unsigned long long MAX_INDEX = UINT32_MAX;

// What an argument's place takes.
enum class Place { ConfigurationFile, ModelFile, OutputDirectory, ClassCount, Index };

// FROM and TO have no line of their own and fall through to Index, as would a new name left out
// here.
Place placeOf(const std::string& name) {
    if (name == "CONF") return Place::ConfigurationFile;
    if (name == "FITTED") return Place::ModelFile;
    if (name == "OUTDIR") return Place::OutputDirectory;
    if (name == "K") return Place::ClassCount;
    return Place::Index;
}

// Why text does not fit a place, or "" when it may: the command line is
// short, so one argument is missing, and everything after it sits one place
// too far forward. Paths are judged by what exists under their name.
std::string misfit(const std::string& text, Place place) {
    unsigned long long value = 0;
    switch (place) {
        case Place::ClassCount:
            if (readPlainInteger(text, 1, MAX_NUM_OF_CLASSES, value)) return "";
            return "is not a whole number from 1 to " + std::to_string(MAX_NUM_OF_CLASSES);
        case Place::Index:
            if (readPlainInteger(text, 0, MAX_INDEX, value)) return "";
            return "is not a whole number from 0 to " + std::to_string(MAX_INDEX);
        case Place::ConfigurationFile:
        case Place::ModelFile: {
            const char* const file =
                place == Place::ModelFile ? "a fitted model file" : "a configuration file";
            struct stat info;
            if (::stat(text.c_str(), &info) == 0)
                return S_ISDIR(info.st_mode) ? std::string("is a directory, not ") + file : "";
            // A bare number with no file behind it is probably a later argument moved forward.
            // This comes after stat, so a file really named 2 passes. Other names that do not
            // exist pass too, since a mistyped path is no sign of a shift.
            if (readPlainInteger(text, 0, UINT64_MAX, value))
                return std::string("is a number, and no file of that name exists");
            return "";
        }
        case Place::OutputDirectory: {
            struct stat info;
            if (::stat(text.c_str(), &info) == 0)
                return S_ISDIR(info.st_mode) ? "" : "is a file, not a directory";
            if (readPlainInteger(text, 0, UINT64_MAX, value))
                return "is a number, and no directory of that name exists";
            return "";
        }
    }
    return "";
}

// Starts from a new CommandLine, so values already read from a refused line do not reach the
// caller. showUsage is true for a missing or unknown mode or too few arguments, and false where a
// value or range is wrong.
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
        // The cast loses nothing as long as max fits an unsigned; the callers pass MAX_INDEX or
        // the class limit.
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
    // Signed 64-bit arithmetic lets the count go below zero: FROM 5 and TO 4 give 0, an empty
    // range, while TO 3 gives -1 and is refused.
    const long long count = static_cast<long long>(to) - static_cast<long long>(from) + 1;
    const std::string both = " (argument " + std::to_string(fromPosition) + ") is " +
                             std::to_string(from) + " and TO (argument " +
                             std::to_string(fromPosition + 1) + ") is " + std::to_string(to);
    // A negative count means TO is below FROM - 1, so FROM is at least 2 and the from - 1 in the
    // message cannot wrap.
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

// Joins the words from index from onward with single spaces: index 3 of the estimation names gives
// "FROM TO".
std::string joined(const std::vector<std::string>& words, size_t from) {
    std::string text;
    for (size_t i = from; i < words.size(); ++i) text += (text.empty() ? "" : " ") + words[i];
    return text;
}

}  // namespace

// A sign, a space, a decimal point or an empty text fails; leading zeros pass, so 007 is 7. value
// is written only on success and otherwise keeps its old content.
bool readPlainInteger(const std::string& text, unsigned long long min, unsigned long long max,
                      unsigned long long& value) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    unsigned long long parsed = 0;
    for (char digit : text) {
        // next > max is tested first because max - next is unsigned and would wrap for a small
        // max. With max 4294967295 and parsed 429496729, a final 5 passes, as (max - 5) / 10 is
        // 429496729; a final 6 fails, as the quotient drops to 429496728.
        const unsigned long long next = static_cast<unsigned long long>(digit - '0');
        // parsed * 10 + next must not pass max (nor wrap round).
        if (next > max || parsed > (max - next) / 10) return false;
        parsed = parsed * 10 + next;
    }
    if (parsed < min) return false;
    value = parsed;
    return true;
}

CommandLine readCommandLine(int argc, const char* const* argv) {
    if (argc < 2) return refuse("no mode given: expected 0, 1, 2 or 3 as the first argument", true);
    const std::string first = argv[1];
    if (first == "-h" || first == "--help") {
        CommandLine line;
        line.action = CommandLine::Action::Help;
        return line;
    }
    unsigned long long mode = 0;
    if (!readPlainInteger(first, 0, 3, mode))
        return refuse(
            "unknown mode " + visibleText(first) + ": expected 0, 1, 2 or 3 as the first argument",
            true);

    const std::vector<std::string>& names = mode == 2 ? BOOTSTRAP_ARGUMENTS : ESTIMATION_ARGUMENTS;
    const size_t given = static_cast<size_t>(argc - 2);
    if (given < names.size()) {
        const std::string needs = "mode " + std::to_string(mode) + " needs " +
                                  std::to_string(names.size()) + " arguments after the mode (" +
                                  joined(names, 0) + "), found " + std::to_string(given);
        // Names the first argument that does not fit its place. Given 0 my.conf 2 1 10, the 2
        // lands in OUTDIR; if nothing of that name exists, OUTDIR is reported rather than TO.
        for (size_t i = 0; i < given; ++i) {
            const std::string why = misfit(argv[i + 2], placeOf(names[i]));
            if (!why.empty())
                return refuse(needs + ": the first that is missing or does not fit is " + names[i] +
                                  ": argument " + std::to_string(i + 2) + ", " +
                                  visibleText(argv[i + 2]) + ", " + why,
                              true);
        }
        // The arguments given all fit, so the gap is taken to be at the end; given is below
        // names.size(), so at least one name is listed.
        const size_t missing = names.size() - given;
        return refuse(
            needs + ": " + joined(names, given) + (missing == 1 ? " is" : " are") + " missing",
            true);
    }

    CommandLine line;
    line.mode = static_cast<int>(mode);
    // The readers below write their message straight into line.problem; it stays empty when they
    // succeed, and refuse copies it into a fresh record when one fails.
    std::string& problem = line.problem;
    const unsigned long long maxUnsigned = MAX_INDEX;
    if (mode == 2) {
        line.action = CommandLine::Action::Bootstrap;
        // The chain stops at the first failure, so checkRange runs after both ends have been read.
        // Samples 0 to 4294967295 number exactly maxUnsigned + 1, so its size test cannot fail
        // here.
        if (!readInteger(argv, 2, "first sample index FROM", 0, maxUnsigned, "",
                         line.fromSampleIndex, problem) ||
            !readInteger(argv, 3, "last sample index TO", 0, maxUnsigned, "", line.toSampleIndex,
                         problem) ||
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
    // The same chain for runs, whose number is limited by MAX_NUM_OF_EM_RUNS as well as by the
    // range of the indices.
    if (!readInteger(argv, 4, "number of classes K", 1, MAX_NUM_OF_CLASSES,
                     " (the model counts its K + 3 parameters in a signed 32-bit integer)",
                     line.numOfClasses, problem) ||
        !readInteger(argv, 5, "first run number FROM", 0, maxUnsigned, "", line.fromRun, problem) ||
        !readInteger(argv, 6, "last run number TO", 0, maxUnsigned, "", line.toRun, problem) ||
        !checkRange("run", 5, line.fromRun, line.toRun, MAX_NUM_OF_EM_RUNS, problem))
        return refuse(problem, false);
    return line;
}

// The limits are written out and do not follow the constants: 2147483644 is the largest K for
// which K + 3 still fits a signed 32-bit integer (2147483647), and 4294967295 is MAX_INDEX. A
// change to a limit or to the argument order must be repeated here.
const char* helpText() {
    return "korvane fits a K-class mixture model of signed degrees to a signed directed\n"
           "network by variational EM from many random starts, and bootstraps a fit.\n"
           "\n"
           "Usage:\n"
           "  korvane 0 CONF OUTDIR K FROM TO        estimate: EM runs FROM..TO, each up to\n"
           "                                         the iteration limit of CONF\n"
           "  korvane 1 CONF OUTDIR K FROM TO        as mode 0, with several E-steps per\n"
           "                                         iteration and a trace line for each\n"
           "  korvane 2 FROM TO FITTED CONF OUTDIR   bootstrap: draw samples FROM..TO of the\n"
           "                                         fitted model FITTED and refit each\n"
           "  korvane 3 CONF OUTDIR K FROM TO        estimate over the distinct received-sign\n"
           "                                         sums, every run to convergence\n"
           "  korvane -h | --help                    this help\n"
           "\n"
           "  CONF     configuration file: key<TAB>value lines (Model_Type 1 to estimate,\n"
           "           2 to bootstrap; Data_File, Data_Format, Delim name the network)\n"
           "  OUTDIR   existing directory; runs of the same study merge their best there\n"
           "           (mode 2 creates OUTDIR/samples and OUTDIR/estimates)\n"
           "  K        number of classes, 1 to 2147483644\n"
           "  FROM TO  run numbers (modes 0, 1, 3) or sample indices (mode 2), 0 to\n"
           "           4294967295; TO = FROM - 1 is an empty range\n"
           "  FITTED   fitted model file, as korvane-summary fitted writes it\n"
           "\n"
           "Example: ten runs of two classes on the bundled monastery network\n"
           "  mkdir -p fit && korvane 3 examples/sampson.conf fit 2 1 10\n"
           "\n"
           "For estimates you report, use mode 3: every run goes to convergence, where\n"
           "modes 0 and 1 stop at their iteration limit. korvane-study fits a range of K\n"
           "over the sums and chooses K in one command: korvane-study CONF OUTDIR.\n"
           "\n"
           "More in docs/: korvane.md (running, seeds, threads, files written),\n"
           "configuration.md, model.md (how far to trust a fit), mode3.md, bootstrap.md;\n"
           "korvane-study in korvane-study.md.\n";
}

}  // namespace korvane
