/*
 * Collects the fitted parameters and best bound of each study and lays them out as a long table,
 * one value per row. readStudyParameters checks every model against its file name and picks the
 * bound that belongs to it, giving a pending bound from an interrupted merge precedence over the
 * stored one. parameterTable then pairs values with names purely by position. The numbers stay
 * text throughout, so the table shows them as the files wrote them.
 */
#include "summary/ParameterTable.h"

#include <cmath>
#include <filesystem>
#include <system_error>

#include "format/ResultFileNames.h"
#include "summary/BestModelChoice.h"
#include "summary/BootstrapSummary.h"
#include "summary/InterruptedMerge.h"
#include "summary/TextFields.h"

namespace korvane {

namespace {

// The text of the one finite number of a best-bound file.
std::string readBestBoundText(const std::string& path) {
    std::vector<std::string> numbers;
    const std::vector<std::string> lines = readLines(path);
    for (size_t i = 0; i < lines.size(); ++i)
        for (const std::string& field : splitFields(lines[i])) {
            // Called for its check alone: a field that is no valid bound throws with its line
            // number, and the parsed value is dropped in favour of the text.
            parseBestBound(path, i + 1, field);
            numbers.push_back(field);
        }
    // Refuses an empty file as well as one with several numbers, where it would be unclear which
    // is the bound.
    if (numbers.size() != 1)
        throw InputError(path + ": expected one number (the best lower bound), found " +
                         std::to_string(numbers.size()));
    return numbers[0];
}

}  // namespace

std::vector<StudyParameters> readStudyParameters(const std::string& directory,
                                                 const std::string& onlySuffix) {
    std::vector<StudyParameters> studies;
    // With a suffix, the list holds just that study, so a damaged model of another study cannot
    // make the call fail.
    const std::vector<StudySuffix> suffixes =
        onlySuffix.empty() ? bestModelSuffixes(directory)
                           : std::vector<StudySuffix>{chooseStudy(directory, onlySuffix).suffix};
    for (const StudySuffix& suffix : suffixes) {
        StudyParameters study;
        study.suffix = suffix;
        BestModelReader model(directory + "/" + resultFileName(kBestModelPrefix, suffix.text()));
        study.parameters = model.parameters();
        // The class count of the file name ends up in the suffix column and that of the contents
        // in K, so the two must agree.
        if (study.parameters.numOfClasses() != suffix.numOfClasses)
            throw InputError(model.path() + ": " + std::to_string(study.parameters.numOfClasses()) +
                             " class proportions, but the file name says K = " +
                             std::to_string(suffix.numOfClasses));
        study.numOfVertices = model.countRows();
        if (study.numOfVertices == 0) throw InputError(model.path() + ": no tau rows after 'tau:'");
        // Must come before the bound file is read: after an interrupted merge that file still
        // holds the bound of the previous model.
        const InterruptedMerge merge = findInterruptedMerge(model.path(), model.file());
        // Kept even when found is false, since a pending file that could not be read gives a
        // warning without a bound.
        study.interruptedMerge = merge.note;
        if (merge.found) {
            study.bestBound = merge.bound;
            study.hasBestBound = true;
            studies.push_back(study);
            // Skips the stored bound file altogether, so a missing or damaged one does not matter
            // here.
            continue;
        }
        const std::string boundPath =
            directory + "/" + resultFileName(kBestBoundPrefix, suffix.text());
        std::error_code problem;
        const std::filesystem::file_status status =
            std::filesystem::symlink_status(boundPath, problem);
        // Only a file that is surely absent leaves the study without a bound. If it exists, or its
        // state cannot be determined, it is read, and a failure there is thrown instead of being
        // shown as NA.
        if (std::filesystem::exists(status) ||
            (problem && problem != std::errc::no_such_file_or_directory)) {
            study.bestBound = readBestBoundText(boundPath);
            study.hasBestBound = true;
        }
        studies.push_back(study);
    }
    return studies;
}

TsvTable parameterTable(const std::vector<StudyParameters>& studies) {
    TsvTable table({"suffix", "K", "parameter", "value"});
    for (const StudyParameters& study : studies) {
        const BestModelParameters& p = study.parameters;
        const size_t numOfClasses = p.numOfClasses();
        // The bootstrap's row names, up to and with lowerBound (its ICL is
        // the icl table's).
        const std::vector<std::string> names = bootstrapRowNames(numOfClasses);
        // The order of these insertions must match bootstrapRowNames. For two classes they are two
        // alpha, two excessTrustTheta, the three single thetas and the bound, 8 values in all.
        std::vector<std::string> values = p.alpha;
        values.insert(values.end(), p.excessTrustTheta.begin(), p.excessTrustTheta.end());
        values.push_back(p.negDenTheta);
        values.push_back(p.negRecTheta);
        values.push_back(p.posRecTheta);
        values.push_back(study.hasBestBound ? study.bestBound : "NA");
        const std::string suffix = study.suffix.text();
        const std::string k = std::to_string(numOfClasses);
        // Runs over the values, not the names, because the name list goes on past lowerBound.
        for (size_t i = 0; i < values.size(); ++i) table.addRow({suffix, k, names[i], values[i]});
    }
    return table;
}

}  // namespace korvane
