#ifndef KORVANE_STUDY_STUDYOPTIONS_H
#define KORVANE_STUDY_STUDYOPTIONS_H

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace korvane {
namespace study {

// The exit statuses of korvane-study: those of korvane's estimation modes.
constexpr int kStudyOk = 0;
constexpr int kStudyOutputFailed = 1;  // a result could not be written, a run was impossible
constexpr int kStudyUsageError = 2;    // bad command line
constexpr int kStudyBadInput = 255;    // an unusable configuration or network

// What the command line of korvane-study asks for.
struct StudyOptions {
    std::string configurationFile;
    std::string outputDirectory;
    // The class counts; without --k, 1 to 10. Extended while the highest
    // ICL sits at the largest K, up to maxK: without --k, or with --extend.
    uint32_t kMin = 1;
    uint32_t kMax = 10;
    bool extend = true;
    uint32_t maxK = 30;
    std::optional<uint64_t> seed;  // else the configuration's Run_Seed
    long starts = 4;
    int agree = 3;
    long maxRuns = 60;
    long bootstrap = 0;  // samples of the chosen K to draw and refit
    std::optional<uint32_t> bootstrapK;
    std::string name;  // the network's name in the report and the chart
};

// Reads the arguments (without the program's name). Returns -1 to go on,
// else the status to end with (0 after --help), having written the help or
// the problem.
int parseStudyCommandLine(const std::vector<std::string>& arguments, StudyOptions& options,
                          std::ostream& out, std::ostream& err);

}  // namespace study
}  // namespace korvane

#endif
