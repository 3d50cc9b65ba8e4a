/*
 * Carries a study from the command line to the exit status: options, output directory, network,
 * search, then report, table, chart and the optional bootstrap. Bad input found before the search
 * ends the study at once with a status of its own. Once the search is done, a failed output only
 * clears a flag, so the outputs after it are still tried and the flag decides the status at the
 * end. The report goes to out, while progress, warnings and engine messages go to err.
 */
#include "study/StudyCommand.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>

#include "format/Icl.h"
#include "format/StudyTable.h"
#include "model/signed/Identifiability.h"
#include "network/LoadedNetwork.h"
#include "study/ClassCountSearch.h"
#include "study/StudyBootstrap.h"
#include "study/StudyOptions.h"
#include "study/StudyReport.h"
#include "study/StudySearch.h"
#include "summary/SummaryCommands.h"
#include "run/Console.h"
#include "util/UnusableInput.h"

namespace korvane {
namespace study {

namespace {

// The output directory, made when missing; false with the reason on err.
bool prepareOutputDirectory(const std::string& path, std::ostream& err) {
    // EEXIST is accepted because a study may write into an existing directory, but the existing
    // path may also be a plain file, hence the stat() below.
    if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
        err << "korvane-study: the output directory " << path << " could not be made ("
            << std::strerror(errno) << ")\n";
        return false;
    }
    struct stat info;
    if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        err << "korvane-study: the output directory " << path << " is not a directory\n";
        return false;
    }
    // Creating a file in a directory takes both write and search permission. Testing them here
    // reports an unusable directory before the network is loaded and anything is fitted.
    if (::access(path.c_str(), W_OK | X_OK) != 0) {
        err << "korvane-study: the output directory " << path << " is not writable ("
            << std::strerror(errno) << ")\n";
        return false;
    }
    return true;
}

// The network's name: the file's name without its directory and extension,
// with no character that would split a table's field or line.
std::string networkName(const std::string& given, const std::string& networkFile) {
    std::string name = given;
    if (name.empty()) {
        // Without a slash find_last_of() returns npos, and npos + 1 wraps to 0, so the whole name
        // is kept.
        name = networkFile.substr(networkFile.find_last_of('/') + 1);
        const size_t dot = name.find_last_of('.');
        // Only the last extension goes: "data/votes.v2.tsv" becomes "votes.v2". A dot in first
        // place is no extension, so ".votes" stays as it is.
        if (dot != std::string::npos && dot > 0) name.erase(dot);
    }
    // This applies to a name given with --name as well.
    for (char& c : name)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    // The name can still be empty here, for instance when the path ends in a slash.
    return name.empty() ? "network" : name;
}

}  // namespace

int runStudy(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    StudyOptions options;
    const int parsed = parseStudyCommandLine(arguments, options, out, err);
    // A negative value means go on; help and usage errors come back as exit statuses.
    if (parsed >= 0) return parsed;
    if (!prepareOutputDirectory(options.outputDirectory, err)) return kStudyOutputFailed;

    std::shared_ptr<const LoadedNetwork> network;
    try {
        // The loading messages of the engine go to standard error: standard
        // output holds the report alone.
        const ConsoleCapture toErrors(err);
        const StreamRedirect standardOutput(std::cout, err);
        const int kMax = static_cast<int>(options.kMax);
        network = NetworkConfiguration(options.configurationFile.c_str(), "\t", kMax).loadNetwork();
        network->fitClassCount(kMax);
    } catch (const UnusableInput& stop) {
        // A process passes on only the low eight bits of its status, so -1 becomes 255.
        return stop.exitStatus() & 0xff;
    }
    const EngineSettings& settings = network->settings();
    const std::string name = networkName(options.name, network->fileName());
    // The test is whether a seed was given, not its value, so --seed 0 is used as 0 and does not
    // fall back to the configuration.
    const uint64_t seed = options.seed ? *options.seed : static_cast<uint64_t>(settings.runSeed);
    const uint32_t N = network->numOfVertices();
    if (options.kMin > N) {
        err << "korvane-study: the smallest K, " << options.kMin << ", exceeds the " << N
            << " vertices of the network\n";
        return kStudyBadInput;
    }
    StudyRange range;
    range.kMin = options.kMin;
    range.kMax = options.kMax;
    range.extend = options.extend;
    range.maxK = options.maxK;
    range.seed = seed;
    range.starts = options.starts;
    range.agree = options.agree;
    range.maxRuns = options.maxRuns;
    const std::string directory = options.outputDirectory;
    const auto suffixOf = [&](uint32_t K) { return settings.resultSuffix(static_cast<int>(K)); };
    // The function holds settings and directory by reference; both are declared before study and
    // so outlive it.
    StudySearch study(network, range, [&](uint32_t K) {
        return settings.resultFilesIn(directory, static_cast<int>(K));
    });
    err << "Study of " << name << ": " << N << " vertices, " << study.degreeGroups().size()
        << " distinct received-sign sums; K = " << options.kMin << " to " << study.largestK()
        << ", seed " << seed << "\n";
    try {
        study.run(err);
    } catch (const UnusableInput& stop) {
        return stop.exitStatus() & 0xff;
    }
    ClassCountSearch& search = study.search();
    const std::vector<StudyRow>& rows = study.rows();
    const int chosen = study.chosen();
    // This has to come before the bootstrap, which reads the best model file that finish() brings
    // up to date.
    bool whole = search.finish(err);
    writeReport(out, rows, chosen);
    // The upper limit passed on is the smaller of --max-k and the number of vertices: 30 and 12
    // give 12.
    writeWarnings(err, rows, chosen, options.extend, std::min(options.maxK, N), options.maxRuns);
    out << std::flush;
    if (!writeStudyTable(directory + "/" + study_table::kFileName, rows, name, err)) whole = false;
    {
        IclOptions icl;
        icl.outputDirectory = directory;
        icl.svgPath = directory + "/icl.svg";
        std::ostringstream table, messages;
        // The summary's table is dropped, as only the chart is wanted, and its messages are shown
        // only on failure.
        if (runIclSummary(icl, table, messages) != SUMMARY_OK) {
            err << messages.str() << "The ICL chart " << icl.svgPath << " could not be drawn\n";
            whole = false;
        }
    }
    if (options.bootstrap > 0 && chosen >= 0) {
        // chosen is an index into rows, not a class count: if rows[1].K is 3, a chosen of 1
        // bootstraps K = 3. A negative chosen skips the bootstrap, even with --bootstrap-k.
        const uint32_t K =
            options.bootstrapK ? *options.bootstrapK : rows[static_cast<size_t>(chosen)].K;
        // The parser accepts a K up to the limit of the extension, but the search may have stopped
        // below it, or no run of that K may have given a best fit.
        const auto state = search.states().find(K);
        if (state == search.states().end() || !state->second.ledger->hasBest()) {
            err << "korvane-study: --bootstrap-k " << K << " is not a K of the study with a fit\n";
            return kStudyUsageError;
        }
        if (!runStudyBootstrap(directory, suffixOf(K), options.bootstrap, seed, out, err))
            whole = false;
    }
    return whole ? kStudyOk : kStudyOutputFailed;
}

}  // namespace study
}  // namespace korvane
