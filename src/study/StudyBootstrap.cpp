/*
 * Runs the bootstrap of one fitted class count as a chain of steps that hand over through files in
 * a fresh directory. The fitted model and a small configuration are written first, the sampler
 * reads both back, and the summary table is built from the estimates directory. A step that fails
 * returns false at once, so the next one does not start on missing input. Lost sampler output is
 * the exception: the table is still printed and false is returned after it.
 */
#include "study/StudyBootstrap.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "format/AtomicWrite.h"
#include "format/ConfigurationKeys.h"
#include "format/FittedModel.h"
#include "format/ResultFileNames.h"
#include "summary/SummaryCommands.h"
#include "run/Console.h"
#include "util/UnusableInput.h"
#include "var/signed/EfficientExcessTrustParametricBoostrapSampler.h"

namespace korvane {
namespace study {

namespace {

// A directory that already exists is a failure here, so samples and estimates of an earlier
// bootstrap cannot mix with new ones.
bool makeDirectory(const std::string& path, std::ostream& err) {
    if (::mkdir(path.c_str(), 0777) == 0) return true;
    err << "korvane-study: the directory " << path << " could not be made (" << std::strerror(errno)
        << (errno == EEXIST ? "; a bootstrap needs a new one: move the old one away" : "") << ")\n";
    return false;
}

// commit() is reached only when the write succeeded, because && stops at the first false.
bool writeWhole(const std::string& path, const std::string& text, std::ostream& err) {
    TemporaryFile file(path);
    if (file.write([&text](std::ofstream& out) { out << text; }) && file.commit()) return true;
    err << "korvane-study: " << path << " could not be written (" << file.problem() << ")\n";
    return false;
}

}  // namespace

bool runStudyBootstrap(const std::string& directory, const std::string& suffix, long samples,
                       uint64_t seed, std::ostream& out, std::ostream& err) {
    const std::string home = directory + "/bootstrap";
    if (!makeDirectory(home, err)) return false;
    const std::string fittedPath = home + "/fitted_" + suffix + ".txt";
    {
        FittedOptions fitted;
        // The best model file must be on disk by now: runStudy calls search.finish(), which merges
        // the best fits into their files, before it starts the bootstrap.
        fitted.bestModelPath = directory + "/" + resultFileName(kBestModelPrefix, suffix);
        std::ostringstream text;
        // The model text is collected in memory first, so a failed conversion leaves no fitted
        // file behind.
        if (runFittedModel(fitted, text, err) != SUMMARY_OK) return false;
        if (!writeWhole(fittedPath, text.str(), err)) return false;
    }
    const std::string confPath = home + "/boot.conf";
    const std::string configurationText =
        configuration::line(configuration::kModelType, configuration::kBootstrapModel) +
        configuration::line(configuration::kSamplerSeed, std::to_string(seed));
    if (!writeWhole(confPath, configurationText, err)) return false;

    const std::string sampleDir = home + "/samples";
    const std::string estimateDir = home + "/estimates";
    bool estimated = false;
    bool lost = false;
    try {
        // Mode 2's messages go to standard error: standard output holds the
        // study's report and the bootstrap's table.
        const ConsoleCapture toErrors(err);
        // Both objects live only to the end of the try block; the table is written to out after
        // that.
        const StreamRedirect standardOutput(std::cout, err);
        std::unique_ptr<ParametricBoostrapSampler> sampler(
            new EfficientExcessTrustParametricBoostrapSampler);
        sampler->setParameters(fittedPath.c_str(), fitted_model::kSeparatorText);
        sampler->configure(confPath.c_str(), configuration::kSeparatorText);
        if (!makeDirectory(sampleDir, err)) return false;
        // The estimates directory is made through the callback, at the point the sampler asks for
        // it, and the callback's result tells the sampler whether that worked. The cast keeps the
        // value, since the command line limits samples to INT_MAX.
        estimated =
            sampler->bootstrapSamples(1, static_cast<unsigned>(samples), sampleDir, estimateDir, 10,
                                      true, [&] { return makeDirectory(estimateDir, err); });
        sampler->writeConvergenceAccount(err);
        lost = sampler->hasLostOutput();
    } catch (const UnusableInput&) {
        return false;
    }
    if (!estimated) return false;
    BootstrapOptions table;
    table.estimateDirectories = {estimateDir};
    table.fittedModelPath = fittedPath;
    table.svgPath = home + "/bootstrap.svg";
    // The part of the suffix before the first underscore is printed as K: "3_x" gives 3. Without
    // an underscore find() returns npos and the whole suffix is printed.
    out << "\nBootstrap of K = " << suffix.substr(0, suffix.find('_')) << ", " << samples
        << " samples (" << estimateDir << "):\n";
    if (runBootstrapSummary(table, out, err) != SUMMARY_OK) return false;
    return !lost;
}

}  // namespace study
}  // namespace korvane
