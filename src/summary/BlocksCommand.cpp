// korvane-summary blocks: the expected ties between the classes of one best
// model, as a table and a K x K chart; with the network the model was
// fitted to, the observed ties between the classes beside the expected ones.

#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <tuple>
#include <vector>

#include "format/ResultFileNames.h"
#include "summary/BestModelChoice.h"
#include "summary/BestModelFile.h"
#include "summary/BestModelParameters.h"
#include "summary/BlockResiduals.h"
#include "summary/BlockShares.h"
#include "summary/BlocksChart.h"
#include "summary/ChartFile.h"
#include "summary/EstimationResults.h"
#include "summary/IclSummary.h"
#include "summary/InterruptedMerge.h"
#include "summary/StudyTableFile.h"
#include "summary/SummaryCommands.h"
#include "summary/TextFields.h"

namespace korvane {

namespace {

const char* const PROGRAM = "korvane-summary: ";

// Above this many classes the grids have no readable cell, and the table
// grows with the square of K.
const unsigned MAX_BLOCK_CLASSES = 100;

// The ties of the network file at networkPath per ordered pair of the
// model's classes, every vertex in its most probable class of the tau rows
// of the best model at modelPath (numOfVertices rows, as read before).
std::vector<std::vector<BlockCounts>> observedBlocks(const std::string& networkPath,
                                                     const std::string& modelPath,
                                                     const FittedModel& model, std::ostream& err) {
    // The reader's own exception type is turned into InputError below, since that is the type
    // runBlocksSummary catches and reports.
    gof::SkippedTieLines skipped;
    gof::SignedTies network;
    try {
        network = gof::readSignedTies(networkPath, skipped);
    } catch (const gof::NetworkFileError& error) {
        throw InputError(error.what());
    }
    // Vertices are matched by number alone, so a network of another size cannot belong to these
    // tau rows. This is checked before the model file is opened again.
    if (network.numOfVertices != model.numOfVertices)
        throw InputError(networkPath + ": line 1: N = " + std::to_string(network.numOfVertices) +
                         ", but the model " + modelPath + " has " +
                         std::to_string(model.numOfVertices) +
                         " vertices (tau rows): not the network it was fitted to");
    // Skipped lines give a warning on err but do not stop the command; the counts below come from
    // the ties that were read.
    if (skipped.count != 0)
        err << PROGRAM << "warning: " << networkPath << ": " << skipped.count
            << " lines name no tie and are left out, as korvane leaves them out ("
            << gof::describeSkippedLines(skipped) << ")" << std::endl;
    // FittedModel holds N and the parameters but no tau rows, so the model file is read a second
    // time here, for the classes alone.
    BestModelReader reader(modelPath);
    const std::vector<std::uint32_t> classes = mostProbableClasses(reader);
    // The two readings may see different contents if a fit rewrites the file in between. The class
    // list must have one entry per vertex of the network, because blockCounts takes the two
    // together.
    if (classes.size() != model.numOfVertices)
        throw InputError(modelPath + ": changed while it was read (" +
                         std::to_string(model.numOfVertices) + " tau rows, then " +
                         std::to_string(classes.size()) + ")");
    return blockCounts(classes, model.parameters.alpha.size(), network);
}

}  // namespace

// Works from the cheapest check to the dearest: the suffix, the choice of study, the parameters,
// the table and the chart. The table is held as text and goes to out last, so an InputError raised
// on the way leaves out empty and the problem on err.
int runBlocksSummary(const BlocksOptions& options, std::ostream& out, std::ostream& err) {
    StudySuffix suffix;
    // A given suffix is tested by building the file name it would have and parsing that back:
    // 2_30_30 becomes bestModel_2_30_30.txt. An empty suffix passes and leaves the choice to
    // chooseStudy. A malformed one is a usage error, reported before the output directory is
    // looked at.
    if (!options.suffix.empty() &&
        !parseResultFileName(resultFileName(kBestModelPrefix, options.suffix), kBestModelPrefix,
                             suffix)) {
        err << PROGRAM << "--suffix: expected K_I_E (class count, iteration limit and E-step "
            << "limit, as in bestModel_2_30_30.txt), found " << quotedText(options.suffix)
            << std::endl;
        return SUMMARY_USAGE_ERROR;
    }
    try {
        const StudyChoice study = chooseStudy(options.outputDirectory, options.suffix);
        // Replaces what the parse above stored, so the rest works with the chosen study whether or
        // not a suffix was given.
        suffix = study.suffix;
        reportStudyChoice(study, err);
        const std::string name = resultFileName(kBestModelPrefix, suffix.text());
        const std::string path = bestModelPath(options.outputDirectory, suffix);
        // K is taken from the file name here, so a model with too many classes is refused before
        // its file is opened.
        if (suffix.numOfClasses > MAX_BLOCK_CLASSES)
            throw InputError(path + ": " + std::to_string(suffix.numOfClasses) +
                             " classes; blocks shows at most " + std::to_string(MAX_BLOCK_CLASSES));
        // One ByteFile serves both the parameters and the search for an interrupted merge.
        const ByteFile file(path);
        const FittedModel model = readBestModelParameters(file);
        // The notes from choosing the study come first, then the one on the chosen file. They are
        // reported before the checks below, so they are still shown when one of those throws.
        std::vector<std::string> notes = study.interruptedMerges;
        notes.push_back(findInterruptedMerge(path, file).note);
        reportInterruptedMerges(notes, err);
        // The name and the contents must agree on K, because the limit above was tested on the
        // name while the grids are sized by the contents.
        if (model.parameters.alpha.size() != suffix.numOfClasses)
            throw InputError(path + ": " + std::to_string(model.parameters.alpha.size()) +
                             " class proportions, but the file name says K = " +
                             std::to_string(suffix.numOfClasses));
        const std::vector<std::vector<BlockShares>> shares = blockShares(model.parameters);
        // One NaN share is enough to stop here, before it could reach a cell of the table or the
        // shading of the chart.
        for (const auto& row : shares)
            for (const BlockShares& cell : row)
                if (std::isnan(cell.positive) || std::isnan(cell.negative))
                    throw InputError(path +
                                     ": parameters too large in magnitude to form the "
                                     "probabilities of the dyad states");
        // With a network, observedBlocks runs inside this expression, so its warning and its
        // errors come before the chart is written.
        const std::string table =
            options.networkPath.empty()
                ? blockSharesTable(shares).toText()
                : blockResidualsTable(shares, observedBlocks(options.networkPath, path, model, err))
                      .toText();
        // A name given as an option wins even when it is empty, which leaves the title without
        // one; otherwise the name is derived from the output directory.
        if (!options.svgPath.empty())
            writeChartFile(
                options.svgPath,
                blocksChart(model, shares, name,
                            options.name.given ? options.name.name
                                               : studyNetworkName(options.outputDirectory)));
        out << table << std::flush;
        return SUMMARY_OK;
    } catch (const InputError& problem) {
        err << PROGRAM << problem.what() << std::endl;
        return SUMMARY_INPUT_ERROR;
    }
}

}  // namespace korvane
