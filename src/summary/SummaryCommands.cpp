/*
 * Runs the summary commands: each reads its input, writes warnings and notes to err and its table
 * or model text to out, and returns SUMMARY_OK or SUMMARY_INPUT_ERROR. An InputError thrown
 * anywhere below a run function is caught there and becomes one line on err. The output is written
 * last, after the reading, the checks and any chart, so that an input error found before then
 * leaves out empty. The report helpers turn what the readers skipped, merged or found doubtful
 * into messages. The bootstrap command is split into checkBootstrapEstimates and reportBootstrap,
 * which must run in that order and let their errors through to the caller.
 */
#include "summary/SummaryCommands.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "format/ResultFileNames.h"
#include "format/RunTable.h"
#include "summary/BootstrapChart.h"
#include "summary/BestModelChoice.h"
#include "summary/BestModelFile.h"
#include "summary/BootstrapResults.h"
#include "summary/BootstrapSummary.h"
#include "summary/ChartFile.h"
#include "summary/EstimationResults.h"
#include "summary/IclChart.h"
#include "summary/FittedModelText.h"
#include "summary/IclSummary.h"
#include "summary/InterruptedMerge.h"
#include "summary/MembersTable.h"
#include "summary/ParameterTable.h"
#include "summary/Statistics.h"
#include "summary/StudyTableFile.h"
#include "summary/TextFields.h"
#include "summary/VertexTable.h"

namespace korvane {

namespace {

// The start of each message on err, so that its lines can be told from those of other programs in
// a shared log.
const char* const PROGRAM = "korvane-summary: ";

// "1-3, 7, 9-10" for the sorted indices 1 2 3 7 9 10.
std::string indexRanges(const std::vector<unsigned long>& indices) {
    // i stands on the first index of a range and j moves on to its last: for 1 2 3 7 9 10 they are
    // 0 and 2 ("1-3"), then both 3 ("7"), then 4 and 5 ("9-10"). The indices must ascend without
    // repeats; 3 3 4 would come out as "3, 3-4". An empty list gives an empty text.
    std::string text;
    for (size_t i = 0; i < indices.size();) {
        size_t j = i;
        while (j + 1 < indices.size() && indices[j + 1] == indices[j] + 1) ++j;
        if (!text.empty()) text += ", ";
        text += std::to_string(indices[i]);
        if (j > i) text += "-" + std::to_string(indices[j]);
        i = j + 1;
    }
    return text;
}

// One line per pair of directories rather than one per sample: overlapping
// sample ranges of two jobs share many indices.
void reportDuplicates(const std::vector<DuplicateSample>& duplicates, std::ostream& err) {
    std::map<std::pair<std::string, std::string>, std::vector<const DuplicateSample*>> byPair;
    // The map sorts its keys by directory name, so the order in which the pairs were first met is
    // kept apart and the messages follow it.
    std::vector<std::pair<std::string, std::string>> order;
    for (const DuplicateSample& duplicate : duplicates) {
        // The ignored directory comes first in the key, as the message reads "samples of the
        // ignored one are also in the used one". The same two directories the other way round are
        // a pair of their own.
        const auto key = std::make_pair(duplicate.ignoredDirectory, duplicate.usedDirectory);
        if (byPair.count(key) == 0) order.push_back(key);
        byPair[key].push_back(&duplicate);
    }
    for (const auto& key : order) {
        // A key enters the order together with its first sample, so all is never empty. Both lists
        // keep the order of the duplicates, which should ascend within a pair for indexRanges to
        // join neighbours.
        std::vector<unsigned long> all, differing;
        for (const DuplicateSample* duplicate : byPair[key]) {
            all.push_back(duplicate->sampleIndex);
            if (!duplicate->sameValues) differing.push_back(duplicate->sampleIndex);
        }
        err << PROGRAM << (all.size() == 1 ? "sample " : "samples ") << indexRanges(all) << " of "
            << key.first << (all.size() == 1 ? " is" : " are") << " also in " << key.second << " (";
        // Three cases: with samples 1 to 4 shared, the text is "same values" if none differs,
        // "different values" if all four do, and "different values for 2-3" if just those two do.
        if (differing.empty())
            err << "same values";
        else if (differing.size() == all.size())
            err << "different values";
        else
            err << "different values for " << indexRanges(differing);
        err << "); counted once, from " << key.second << std::endl;
    }
}

// The lines of a per-run file that were skipped or counted once, one warning
// each: they come from jobs cut short by a full disk or run again.
void reportPerRunLines(const std::string& directory, const StudyResults& study, std::ostream& err) {
    const std::string path =
        directory + "/" + resultFileName(kPerRunBoundsPrefix, study.suffix.text());
    for (const SkippedRunLine& line : study.skippedRunLines) {
        err << PROGRAM << "warning: " << whereInFile(path, line.lineNumber) << "skipped "
            << quotedText(line.text) << ": ";
        // The reader gives a flag and not a text, so the reason is worded here. A missing line end
        // is told apart because it can only concern the end of the file, while a malformed line
        // may stand anywhere.
        if (line.unterminated)
            err << "the last line has no line end (cut short, as by a full disk)";
        else
            err << "expected a run number, a tab and a lower bound (a line cut short, as by a "
                   "full disk, perhaps with a later line appended onto it)";
        err << std::endl;
    }
    // Both line numbers are given, so that the entry left out can be found in the file as well as
    // the one that counts.
    for (const RepeatedRun& repeat : study.repeatedRuns)
        err << PROGRAM << "warning: " << path << ": run " << repeat.run << " has bound "
            << repeat.keptBound << " on line " << repeat.keptLine << " and " << repeat.droppedBound
            << " on line " << repeat.droppedLine << "; counted once, with " << repeat.keptBound
            << std::endl;
}

// The lines of a run table that were skipped, one warning each.
void reportTableLines(const std::string& path, const std::vector<SkippedTableLine>& lines,
                      std::ostream& err) {
    // The reason comes from the reader as text, so run tables and refit tables can share this
    // function.
    for (const SkippedTableLine& line : lines)
        err << PROGRAM << "warning: " << whereInFile(path, line.lineNumber) << "skipped "
            << quotedText(line.text) << ": " << line.reason << std::endl;
}

std::string runTablePath(const std::string& directory, const StudySuffix& suffix) {
    return directory + "/" + run_table::runsFileName(suffix.text());
}

std::string joined(const std::vector<std::string>& words) {
    // One word stands alone, two give "a and b", three give "a, b and c". The test for the first
    // word comes first, so a single word, which is also the last, gets no " and ".
    std::string text;
    for (size_t i = 0; i < words.size(); ++i)
        text += (i == 0 ? "" : i + 1 == words.size() ? " and " : ", ") + words[i];
    return text;
}

// What a row's run table says against it: most runs at the limit, a marked
// best run.
void reportRunTable(const std::string& directory, const IclRow& row, std::ostream& err) {
    // Both warnings below begin with the study and the path of its run table, since one command
    // may report on many studies.
    const std::string study =
        "study " + row.suffix.text() + " (" + runTablePath(directory, row.suffix) + "): ";
    if (mostRunsAtLimit(row)) {
        // Rows that neither converged nor hit the limit are the remainder: of 10 runs with 2
        // converged and 7 at the limit, 1 was ended by a Newton iteration. The subtraction is
        // unsigned, so the two counts must not overlap or exceed tableRuns.
        const size_t newton = row.tableRuns - row.runsConverged - row.runsAtLimit;
        err << PROGRAM << "warning: " << study << row.runsAtLimit << " of " << row.tableRuns
            << " runs stopped at the limit of " << row.suffix.maxIterations
            << " EM iterations without converging (" << row.runsConverged << " converged";
        if (newton > 0) err << ", " << newton << " ended by a Newton iteration";
        err << "); raise Max_Num_Of_EM_Iterations, or use mode 1, which converges in fewer "
               "iterations"
            << std::endl;
    }
    // The marks are read from bestRunRow, which is consulted only when the best run has a row in
    // the table. The parts below are independent, and a run with several marks gets them all in
    // one message.
    if (row.bestRunInTable && row.bestRunRow.marks.any()) {
        const run_table::Marks& marks = row.bestRunRow.marks;
        err << PROGRAM << "warning: " << study << "the best run, run " << row.bestRun << " (bound "
            << formatNumber(row.bestRunBound) << "), is marked " << run_table::marksField(marks)
            << ":";
        if (!marks.extremeParameters.empty())
            err << " " << joined(marks.extremeParameters)
                << (marks.extremeParameters.size() == 1 ? " is" : " are")
                << " beyond the magnitude at which the probabilities are 0 or 1 to double "
                   "precision (an estimate running to infinity);";
        if (!marks.duplicateClasses.empty()) {
            size_t copies = 0;
            // One class of a group counts as the original and the others as copies, so a group of
            // n adds n - 1. With K = 6 and the groups 1 3 and 2 4 5 there are 1 + 2 = 3 copies,
            // which leaves at most 3 distinct classes. This needs groups that are not empty and
            // share no class.
            for (const std::vector<unsigned long>& group : marks.duplicateClasses)
                copies += group.size() - 1;
            err << " classes ";
            for (size_t g = 0; g < marks.duplicateClasses.size(); ++g) {
                std::vector<std::string> classes;
                for (unsigned long k : marks.duplicateClasses[g])
                    classes.push_back(std::to_string(k));
                err << (g == 0 ? "" : "; ") << joined(classes);
            }
            err << (marks.duplicateClasses.size() == 1 ? " have" : " each have")
                << " excess-trust parameters within 1e-3 of each other (copies of one class):"
                   " the fit has at most "
                << row.suffix.numOfClasses - copies << " distinct class"
                << (row.suffix.numOfClasses - copies == 1 ? "" : "es")
                << ", so a smaller K fits as well unless more starts find the copies apart;";
        }
        if (marks.newtonCuts > 0)
            err << " " << marks.newtonCuts << " M-step" << (marks.newtonCuts == 1 ? "" : "s")
                << " had the Newton iteration cut short;";
        // Closes the sentence whichever parts were written, and says why one marked run matters
        // for the whole row.
        err << " the row's ICL and best model come from this run" << std::endl;
    }
}

// The shares of the refits with a class matching whose classes were
// reordered, and a warning naming those matched weakly; nothing for tables
// without matchings (older builds).
void reportClassMatchings(const BootstrapEstimates& estimates, std::ostream& err) {
    const ClassMatchingCounts counts = countClassMatchings(estimates);
    // Besides keeping quiet for tables without matchings, this keeps the divisor of shareOfMatched
    // from being 0.
    if (counts.numOfMatched == 0) return;
    const auto shareOfMatched = [&counts](size_t count) {
        // The divisor is the number of refits that have a matching, not of all refits: 12
        // reordered of 48 matched is a share of 0.25, however many refits have none.
        return formatNumber(static_cast<double>(count) / static_cast<double>(counts.numOfMatched));
    };
    err << PROGRAM << counts.numOfReordered << " of " << counts.numOfMatched
        << " refits with a class matching (a share of " << shareOfMatched(counts.numOfReordered)
        << ") had their classes reordered to the generating ones" << std::endl;
    const size_t weak = counts.weakSamples.size();
    if (weak > 0)
        err << PROGRAM << "warning: " << weak << " of " << counts.numOfMatched
            << " refits with a class matching (a share of " << shareOfMatched(weak)
            << ") match the generating classes weakly, with an agreement below "
            << formatNumber(WEAK_CLASS_AGREEMENT) << " (sample" << (weak == 1 ? " " : "s ")
            << indexRanges(counts.weakSamples)
            << "): their classes do not correspond clearly to the generating ones, so the "
               "per-class standard errors mix classes"
            << std::endl;
}

// Without --suffix params prints every study, as it always has (its long
// table names the suffix on each row); standard error names the study that
// members and blocks take, and how to print its rows alone. A study.tsv
// that cannot be read stops the command as it stops the others; a default
// that cannot be found otherwise is only said.
void reportDefaultStudy(const std::string& directory, size_t count, std::ostream& err) {
    StudyTable table;
    // Stands outside the try block on purpose: an InputError from a malformed table goes straight
    // to the caller. From the table itself nothing but its presence is used here.
    const bool hasTable = readStudyTable(directory, table);
    const std::string all =
        PROGRAM + ("the rows of all " + std::to_string(count) + " studies of " + directory);
    try {
        const StudyChoice study = defaultStudy(directory);
        err << all << "; the default study, which members and blocks take, is "
            << study.suffix.text() << ": " << study.reason << " (--suffix " << study.suffix.text()
            << " prints its rows alone)" << std::endl;
    } catch (const InputError& error) {
        // With a study table present, a failure to settle the default study is an error of the
        // command. Without one it is no more than a note, and params still prints its rows.
        if (hasTable) throw;
        err << all << " (no default study: " << error.what() << ")" << std::endl;
    }
}

// A table written to out that did not arrive whole (a full disk, a closed
// pipe) is an error, not a success.
int finishOutput(std::ostream& out, std::ostream& err) {
    // Output may sit in a buffer, so a write error can first show when it is flushed. Testing the
    // stream before the flush could report success for a table that never reached the disk or the
    // pipe.
    out.flush();
    if (out) return SUMMARY_OK;
    err << PROGRAM << "standard output: write error; the table is incomplete" << std::endl;
    return SUMMARY_INPUT_ERROR;
}

}  // namespace

// Warnings about single studies come first, then those about the rows, then the chart and last the
// table. If the chart fails with an InputError, no table is printed, so a printed table means that
// a requested chart got past its writing without one.
int runIclSummary(const IclOptions& options, std::ostream& out, std::ostream& err) {
    try {
        std::vector<std::string> withoutBest;
        const std::vector<StudyResults> studies =
            readEstimationDirectory(options.outputDirectory, &withoutBest);
        for (const std::string& perRun : withoutBest)
            err << PROGRAM << "warning: " << perRun
                << " has no best files beside it: none of its runs could be a best (its jobs "
                   "said why on standard error), so its study has no ICL and is left out"
                << std::endl;
        for (const StudyResults& study : studies) {
            reportInterruptedMerges({study.interruptedMerge}, err);
            reportPerRunLines(options.outputDirectory, study, err);
            reportTableLines(runTablePath(options.outputDirectory, study.suffix),
                             study.skippedTableLines, err);
            // The first run that is clearly above the stored best is enough, so the loop ends
            // there with one warning per study. Runs above it by no more than the relative
            // tolerance count as the same optimum and are passed over, and a bound that is NaN
            // fails the comparison.
            for (const RunBound& run : study.runs)
                // A concurrent writer can lose an update of the best files;
                // the table then understates the best bound found.
                if (run.bound > study.bestBound &&
                    !isWithinRelative(run.bound, study.bestBound, SAME_OPTIMUM_TOLERANCE)) {
                    err << PROGRAM << "warning: " << options.outputDirectory << "/"
                        << resultFileName(kPerRunBoundsPrefix, study.suffix.text()) << ": run "
                        << run.run << " has bound " << formatNumber(run.bound)
                        << ", above the stored best " << formatNumber(study.bestBound) << std::endl;
                    break;
                }
        }
        const std::vector<IclRow> rows = summarizeIcl(studies);
        for (const IclRow& row : rows) reportRunTable(options.outputDirectory, row, err);
        // The highest ICL at the edge of the fitted range does not show a peak. If K = 2 to 6 were
        // fitted and 6 is highest, the warning suggests fitting K = 7.
        if (highestIclAtLargestK(rows))
            for (const IclRow& row : rows)
                if (row.highestIcl)
                    err << PROGRAM
                        << "warning: the highest ICL is at K = " << row.suffix.numOfClasses
                        << ", the largest K in " << options.outputDirectory
                        << ": a larger K may have a higher ICL; fit K = "
                        << row.suffix.numOfClasses + 1 << " too before choosing K" << std::endl;
        // The text is made before the chart is written, so an InputError while building the table
        // leaves no new chart behind.
        const std::string table = iclTable(rows).toText();
        // The network's name is looked up only for a chart without a given name. An unreadable
        // study.tsv therefore does not stop the plain table at this point, and giving --name
        // avoids the lookup. The test is on given and not on the text, so that an empty name can
        // be given on purpose.
        if (!options.svgPath.empty())
            writeChartFile(
                options.svgPath,
                iclChart(rows, studies,
                         options.name.given ? options.name.name
                                            : studyNetworkName(options.outputDirectory)));
        out << table << std::flush;
        return SUMMARY_OK;
    } catch (const InputError& error) {
        err << PROGRAM << error.what() << std::endl;
        return SUMMARY_INPUT_ERROR;
    }
}

// Must come before reportBootstrap, which takes the first sample without a test. The skipped files
// are named before the throw, so the reasons are on err even when nothing is left to summarize.
void checkBootstrapEstimates(const BootstrapEstimates& estimates, std::ostream& err) {
    for (const SkippedEstimate& skipped : estimates.skippedFiles)
        err << PROGRAM << "warning: " << whereInFile(skipped.path, skipped.lineNumber)
            << "skipped: " << skipped.reason << std::endl;
    if (estimates.samples.empty())
        throw InputError(estimates.skippedFiles.size() == 1
                             ? "no estimate to summarize: the only parameters<s>.txt file "
                               "was skipped"
                             : "no estimate to summarize: all " +
                                   std::to_string(estimates.skippedFiles.size()) +
                                   " parameters<s>.txt files were skipped");
}

// Checks the estimates against the generating model, writes the notes on them to err and returns
// the rows and the finished table text; printing is left to the caller. A null generating means
// that there is no model to compare with, and generatingPath serves just for the error message.
BootstrapReport reportBootstrap(const BootstrapEstimates& estimates, const FittedModel* generating,
                                const std::string& generatingPath, std::ostream& err) {
    // The class count is read off the first sample. A generating model of another size is refused
    // before any note is written, as its classes could not be paired with those of the estimates.
    const size_t numOfClasses = estimates.samples.front().parameters.alpha.size();
    if (generating != nullptr && generating->parameters.alpha.size() != numOfClasses)
        throw InputError(generatingPath + ": a model with " +
                         std::to_string(generating->parameters.alpha.size()) +
                         " classes, but the estimates have " + std::to_string(numOfClasses));
    for (const std::string& directory : estimates.repeatedDirectories)
        err << PROGRAM << directory << " is given more than once; read once" << std::endl;
    reportDuplicates(estimates.duplicates, err);
    for (const RefitTableLines& table : estimates.skippedRefitLines)
        reportTableLines(table.path, table.skipped, err);
    // Without any refit table the shares do not apply, so the notes about them are dropped and
    // bootstrapTable is told so too.
    const bool withRefitTables = estimates.numOfRefitTables > 0;
    if (withRefitTables) {
        // Refits without a row still count as estimates but not in the shares: with 3 of 200
        // untabled, the shares are of the other 197.
        size_t untabled = 0;
        for (const SampleEstimate& sample : estimates.samples)
            if (!sample.hasRefitRow) ++untabled;
        if (untabled > 0)
            err << PROGRAM << untabled << " of " << estimates.samples.size()
                << " refits have no row in a " << run_table::kRefitsFileName
                << " (refitted by an older build, or the row was lost); the converged, "
                   "marked and extreme shares are of the other "
                << estimates.samples.size() - untabled << std::endl;
        reportClassMatchings(estimates, err);
    }
    BootstrapReport report;
    report.rows = summarizeBootstrap(estimates, generating);
    // The count is kept per parameter, so a refit with one infinite value is reported under that
    // parameter's name.
    for (const ParameterSummary& row : report.rows)
        if (row.numOfNonFinite > 0)
            err << PROGRAM << row.name << ": " << row.numOfNonFinite
                << " refits with a value that is not a finite number, left out" << std::endl;
    report.table = bootstrapTable(report.rows, generating != nullptr, withRefitTables).toText();
    return report;
}

int runBootstrapSummary(const BootstrapOptions& options, std::ostream& out, std::ostream& err) {
    try {
        const BootstrapEstimates estimates = readBootstrapEstimates(options.estimateDirectories);
        checkBootstrapEstimates(estimates, err);
        // Declared out here so that the pointer passed to reportBootstrap stays valid. An empty
        // model is never passed as if it were a real one: without a path the pointer is null.
        FittedModel generating;
        const bool hasGenerating = !options.fittedModelPath.empty();
        if (hasGenerating) generating = readFittedModel(options.fittedModelPath);
        const BootstrapReport report = reportBootstrap(
            estimates, hasGenerating ? &generating : nullptr, options.fittedModelPath, err);
        if (!options.svgPath.empty())
            writeChartFile(options.svgPath, bootstrapChart(report.rows, estimates.samples.size(),
                                                           options.name.name));
        out << report.table << std::flush;
        return SUMMARY_OK;
    } catch (const InputError& error) {
        err << PROGRAM << error.what() << std::endl;
        return SUMMARY_INPUT_ERROR;
    }
}

int runMembersSummary(const MembersOptions& options, std::ostream& out, std::ostream& err) {
    try {
        // The study is settled first, because the path of the best model is made from its suffix.
        // The note about the choice follows once the model's reader has been set up.
        const StudyChoice study = chooseStudy(options.outputDirectory, options.suffix);
        BestModelReader model(bestModelPath(options.outputDirectory, study.suffix));
        reportStudyChoice(study, err);
        // Notes found while choosing the study and the one for the model file itself are joined,
        // so that they are reported in a single call.
        std::vector<std::string> notes = study.interruptedMerges;
        notes.push_back(findInterruptedMerge(model.path(), model.file()).note);
        reportInterruptedMerges(notes, err);
        // Stays null without a vertex table, and both the check and the writer below are handed
        // that null.
        std::unique_ptr<VertexTableReader> vertices;
        if (!options.vertexTablePath.empty()) {
            vertices = std::make_unique<VertexTableReader>(options.vertexTablePath);
            checkPreparedSetOf(options.vertexTablePath);
        }
        // Checked whole before the first row is written: a bad file gives no
        // table, not the part of one before the bad line.
        checkMembersInput(model, vertices.get());
        writeMembersTable(model, vertices.get(), out);
        return finishOutput(out, err);
    } catch (const InputError& error) {
        err << PROGRAM << error.what() << std::endl;
        return SUMMARY_INPUT_ERROR;
    }
}

int runParamsSummary(const ParamsOptions& options, std::ostream& out, std::ostream& err) {
    try {
        // An empty suffix asks for every study, and a given one narrows the list.
        const std::vector<StudyParameters> studies =
            readStudyParameters(options.outputDirectory, options.suffix);
        // With a single study there is nothing to choose between, so no default is mentioned. The
        // call can throw on a malformed study.tsv, and it comes before the output so that no table
        // is printed then.
        if (options.suffix.empty() && studies.size() > 1)
            reportDefaultStudy(options.outputDirectory, studies.size(), err);
        for (const StudyParameters& study : studies)
            reportInterruptedMerges({study.interruptedMerge}, err);
        // A missing best-bound file is a warning and not an error: the parameters come from
        // elsewhere, and just the lowerBound shows as NA.
        for (const StudyParameters& study : studies)
            if (!study.hasBestBound)
                err << PROGRAM << "warning: " << options.outputDirectory << "/"
                    << resultFileName(kBestBoundPrefix, study.suffix.text())
                    << ": no such file; the lowerBound of study " << study.suffix.text() << " is NA"
                    << std::endl;
        out << parameterTable(studies).toText();
        return finishOutput(out, err);
    } catch (const InputError& error) {
        err << PROGRAM << error.what() << std::endl;
        return SUMMARY_INPUT_ERROR;
    }
}

int runFittedModel(const FittedOptions& options, std::ostream& out, std::ostream& err) {
    try {
        BestModelReader model(options.bestModelPath);
        StudySuffix suffix;
        const std::string name = std::filesystem::path(options.bestModelPath).filename().string();
        // The name is held against the contents only if it has the form of a best-model file name,
        // so a renamed copy is accepted as it is. The order of the two tests matters, since suffix
        // is filled by the parse.
        if (parseResultFileName(name, kBestModelPrefix, suffix) &&
            suffix.numOfClasses != model.parameters().numOfClasses())
            throw InputError(options.bestModelPath + ": " +
                             std::to_string(model.parameters().numOfClasses()) +
                             " class proportions, but the file name says K = " +
                             std::to_string(suffix.numOfClasses));
        reportInterruptedMerges({findInterruptedMerge(model.path(), model.file()).note}, err);
        // The whole text is made before any of it is written, so an InputError on the way leaves
        // out empty.
        const std::string text = fittedModelText(model);
        out << text;
        return finishOutput(out, err);
    } catch (const InputError& error) {
        err << PROGRAM << error.what() << std::endl;
        return SUMMARY_INPUT_ERROR;
    }
}

}  // namespace korvane
