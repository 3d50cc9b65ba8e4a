/*
 * Turns the command line into StudyOptions and returns -1 to go on, or the exit status to stop
 * with. CLI11 checks the values that can be judged alone; the form of --k and the rules that join
 * several options are checked by hand after the parse. Options whose mere presence matters are
 * read into locals and copied only when count() shows they were given, so otherwise the defaults
 * in options stand. The rest are written straight into options, which may therefore be partly
 * filled when an error is returned.
 */
#include "study/StudyOptions.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <climits>
#include <regex>

namespace korvane {
namespace study {

namespace {

const char* const kDescription =
    "korvane-study: fits the signed degree model over its distinct received-sign sums for a "
    "range of class counts K, looks for every K's optimum (random, threshold and neighbour "
    "starts, until enough runs agree), writes the result files of mode 3 into OUTDIR with "
    "study.tsv and icl.svg, and prints the chosen K.";

// The statuses are spelled out as text, so a change to the kStudy constants must be repeated here.
const char* const kFooter =
    "Exit status: 0 done; 1 a result could not be written or a run ended with an impossible "
    "bound; 2 bad command line; 255 unusable configuration or network.";

// The largest class count the study takes: the models of every K are held
// at once.
constexpr uint32_t kLargestK = 1000;

}  // namespace

int parseStudyCommandLine(const std::vector<std::string>& arguments, StudyOptions& options,
                          std::ostream& out, std::ostream& err) {
    CLI::App app(kDescription, "korvane-study");
    app.footer(kFooter);
    app.get_formatter()->column_width(30);
    // CLI11 keeps references to the variables bound here and fills them in parse(), so the locals
    // below must stay alive until then.
    app.add_option("CONF", options.configurationFile,
                   "The configuration file of the network (as mode 3 reads it)")
        ->required();
    app.add_option("OUTDIR", options.outputDirectory,
                   "The output directory (made when missing; its parent must exist)")
        ->required();
    std::string range;
    CLI::Option* rangeOption =
        app.add_option("--k", range,
                       "The class counts: KMIN-KMAX or one K (default 1-10, "
                       "extended while the highest ICL is at the largest K)");
    // This flag counts only together with --k; without --k, options.extend keeps its initial
    // value.
    bool extend = false;
    app.add_flag("--extend", extend,
                 "Extend the range of --k while the highest ICL is at its largest K (the "
                 "default without --k)");
    app.add_option("--max-k", options.maxK, "The largest K that a range is extended to")
        ->check(CLI::Range(1u, kLargestK))
        ->capture_default_str();
    // The default depends on CONF, which runStudy loads later, so without --seed options.seed is
    // left untouched here.
    uint64_t seed = 0;
    CLI::Option* seedOption =
        app.add_option("--seed", seed,
                       "The seed of the runs' start streams (default: Run_Seed of CONF, else 1)")
            ->check(CLI::Range(0ull, static_cast<unsigned long long>(INT_MAX)));
    app.add_option("--starts", options.starts,
                   "Random and threshold starts of every K before the neighbours' starts")
        ->check(CLI::Range(1L, 1000000L))
        ->capture_default_str();
    app.add_option("--agree", options.agree,
                   "Runs that must reach a K's best bound (within 1e-9 relative)")
        ->check(CLI::Range(1, 1000000))
        ->capture_default_str();
    app.add_option("--max-runs", options.maxRuns, "Runs of one K at most, from every kind of start")
        ->check(CLI::Range(1L, 100000000L))
        ->capture_default_str();
    app.add_option("--bootstrap", options.bootstrap,
                   "Draw and refit this many samples of the chosen K into OUTDIR/bootstrap")
        ->check(CLI::Range(0L, static_cast<long>(INT_MAX)))
        ->capture_default_str();
    uint32_t bootstrapK = 0;
    CLI::Option* bootstrapKOption =
        app.add_option("--bootstrap-k", bootstrapK,
                       "The K of the bootstrap instead of the chosen one")
            ->check(CLI::Range(1u, kLargestK));
    app.add_option("--name", options.name,
                   "The network's name in the report and the chart (default: the network "
                   "file's name without its extension)");

    // CLI11 expects a vector of arguments last first and takes them from its end. In their given
    // order, CONF and OUTDIR would be swapped.
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        // CallForHelp derives from ParseError, so it must be caught first; otherwise --help would
        // be reported as a usage error.
        out << app.help();
        return kStudyOk;
    } catch (const CLI::ParseError& error) {
        err << "korvane-study: " << error.what() << "\n"
            << "usage: korvane-study [OPTIONS] CONF OUTDIR (--help for the options)\n";
        return kStudyUsageError;
    }
    const auto usage = [&err](const std::string& message) {
        err << "korvane-study: " << message << "\n";
        return kStudyUsageError;
    };
    // An argument can be present and still empty, such as a quoted shell variable that is not set.
    if (options.configurationFile.empty() || options.outputDirectory.empty())
        return usage("CONF and OUTDIR must not be empty");
    if (rangeOption->count() > 0) {
        // Nine digits at most keep std::stoul within range, so it cannot throw, and signs and
        // spaces are refused. "2-6" fills groups 1 and 3; "4" leaves group 3 unmatched, and both
        // ends become 4.
        static const std::regex form("([0-9]{1,9})(-([0-9]{1,9}))?");
        std::smatch match;
        if (!std::regex_match(range, match, form))
            return usage("--k must be KMIN-KMAX or one K (digits only), found '" + range + "'");
        const unsigned long low = std::stoul(match[1]);
        const unsigned long high = match[3].matched ? std::stoul(match[3]) : low;
        // The pattern lets "0" and "6-2" through, so the order and the limits are checked here.
        if (low < 1 || high < low || high > kLargestK)
            return usage("--k must give 1 <= KMIN <= KMAX <= " + std::to_string(kLargestK) +
                         ", found '" + range + "'");
        options.kMin = static_cast<uint32_t>(low);
        options.kMax = static_cast<uint32_t>(high);
        // An explicit range is fixed unless asked otherwise: --k 2-6 stays at 2 to 6, and --extend
        // lets it grow.
        options.extend = extend;
    } else {
        // A --max-k below the default upper end lowers it: 10 with --max-k 6 becomes 6. A larger
        // --max-k leaves the starting range alone.
        options.kMax = std::min(options.kMax, options.maxK);
    }
    if (seedOption->count() > 0) options.seed = seed;
    if (bootstrapKOption->count() > 0) {
        // An explicit --bootstrap 0 is refused here too, since the value is tested and not the
        // option's presence.
        if (options.bootstrap == 0) return usage("--bootstrap-k needs --bootstrap B");
        // Refused before the fits, not after them.
        const uint32_t largest =
            options.extend ? std::max(options.kMax, options.maxK) : options.kMax;
        // With extension the limit is the larger of both ends, because --k may itself reach past
        // --max-k: --k 2-12 --extend --max-k 8 accepts 2 to 12. Whether the search really reached
        // that K is known only afterwards, so runStudy checks again.
        if (bootstrapK < options.kMin || bootstrapK > largest)
            return usage("--bootstrap-k " + std::to_string(bootstrapK) +
                         " is not a K of the study (" + std::to_string(options.kMin) + " to " +
                         std::to_string(largest) + ")");
        options.bootstrapK = bootstrapK;
    }
    // No exit status is negative, so the caller can tell this from kStudyOk after --help.
    return -1;
}

}  // namespace study
}  // namespace korvane
