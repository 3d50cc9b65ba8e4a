/*
 * Finds the best-model files in an output directory and settles which study a command reads.
 * chooseStudy matches a given suffix against those files or, without one, leaves the decision to
 * defaultStudy, which tries the study table, then a lone file, then the highest ICL. The result
 * carries the reason and any notes on interrupted merges, which reportStudyChoice prints. Problems
 * with the input are thrown as InputError, with the available suffixes listed where that helps the
 * user choose.
 */
#include "summary/BestModelChoice.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <tuple>

#include "format/ResultFileNames.h"
#include "summary/IclSummary.h"
#include "summary/InterruptedMerge.h"
#include "summary/StudyTableFile.h"
#include "summary/TextFields.h"

namespace korvane {

std::vector<StudySuffix> bestModelSuffixes(const std::string& directory) {
    namespace fs = std::filesystem;
    std::error_code error;
    // Passing the error code makes a failed open set error instead of throwing a filesystem
    // exception, so the user gets an InputError naming the directory.
    fs::directory_iterator entries(directory, error);
    if (error)
        throw InputError(directory + ": cannot read the directory (" + error.message() + ")");
    std::vector<StudySuffix> suffixes;
    for (const fs::directory_entry& entry : entries) {
        StudySuffix suffix;
        // Files whose names do not parse as best models are skipped, so other results can share
        // the directory.
        if (parseResultFileName(entry.path().filename().string(), kBestModelPrefix, suffix))
            suffixes.push_back(suffix);
    }
    if (suffixes.empty())
        throw InputError(directory + ": no best-model file (" +
                         resultFileName(kBestModelPrefix, "K_I_E") +
                         ") in this directory; modes 0 and 1 write them");
    // Directory iteration has no defined order, so sorting makes the listings repeatable.
    // Comparing the parts, not the text, puts 2_30_30 before 10_30_30.
    std::sort(suffixes.begin(), suffixes.end(), [](const StudySuffix& a, const StudySuffix& b) {
        return std::make_tuple(a.numOfClasses, a.maxIterations, a.maxESteps) <
               std::make_tuple(b.numOfClasses, b.maxIterations, b.maxESteps);
    });
    return suffixes;
}

std::string listedSuffixes(const std::vector<StudySuffix>& suffixes) {
    std::string text;
    // The separator goes before each item: nothing for the first, " and " for the last, a comma
    // otherwise. Two suffixes are therefore joined by " and " alone, and a single one stands by
    // itself.
    for (size_t i = 0; i < suffixes.size(); ++i)
        text += (i == 0 ? "" : i + 1 == suffixes.size() ? " and " : ", ") + suffixes[i].text();
    return text;
}

std::string bestModelPath(const std::string& directory, const StudySuffix& suffix) {
    return directory + "/" + resultFileName(kBestModelPrefix, suffix.text());
}

namespace {

bool hasSuffix(const std::vector<StudySuffix>& suffixes, const std::string& suffix) {
    for (const StudySuffix& candidate : suffixes)
        if (candidate.text() == suffix) return true;
    return false;
}

}  // namespace

StudyChoice defaultStudy(const std::string& directory) {
    const std::vector<StudySuffix> suffixes = bestModelSuffixes(directory);
    StudyTable table;
    if (readStudyTable(directory, table)) {
        const StudyTableRow& chosen = table.chosen();
        // A table whose chosen study has no best model is an error; falling through to the ICL
        // would silently read a different study from the one the table names.
        if (!hasSuffix(suffixes, chosen.suffix.text()))
            throw InputError(whereInFile(table.path, chosen.lineNumber) + "the chosen study " +
                             chosen.suffix.text() + " has no best model (" +
                             resultFileName(kBestModelPrefix, chosen.suffix.text()) + ") in " +
                             directory + "; the suffixes there are " + listedSuffixes(suffixes));
        return {chosen.suffix, "the chosen K of " + table.path, {}};
    }
    // A lone study is taken before any ICL is formed, so it does not need the other result files
    // that the comparison below reads. The empty reason keeps reportStudyChoice from announcing
    // it.
    if (suffixes.size() == 1) return {suffixes.front(), "", {}};
    std::vector<StudyResults> studies;
    try {
        studies = readEstimationDirectory(directory);
    } catch (const InputError& error) {
        // The caller gave no suffix and may wonder why other studies' files matter, so the
        // original message is kept and the explanation added to it.
        throw InputError(std::string(error.what()) +
                         " (the default study, without --suffix, is "
                         "the one with the highest ICL, which needs every study's files)");
    }
    std::vector<std::string> interrupted;
    // The notes come from every study read, not just the winner, because each one's results
    // entered the comparison.
    for (const StudyResults& study : studies) interrupted.push_back(study.interruptedMerge);
    for (const IclRow& row : summarizeIcl(studies))
        if (row.highestIcl)
            return {row.suffix,
                    "the highest ICL of the " + std::to_string(studies.size()) + " studies in " +
                        directory,
                    interrupted};
    // Reached when summarizeIcl marks no row as the highest.
    throw InputError(directory +
                     ": no study has an ICL that is a number; choose one with "
                     "--suffix (the studies there are " +
                     listedSuffixes(suffixes) + ")");
}

StudyChoice chooseStudy(const std::string& directory, const std::string& suffix) {
    if (suffix.empty()) return defaultStudy(directory);
    const std::vector<StudySuffix> suffixes = bestModelSuffixes(directory);
    // The whole text must match, so "3" does not select 3_30_30. The study table is not consulted
    // when a suffix is given.
    for (const StudySuffix& candidate : suffixes)
        if (candidate.text() == suffix) return {candidate, "", {}};
    throw InputError(directory + ": no " + resultFileName(kBestModelPrefix, suffix) +
                     "; the suffixes there are " + listedSuffixes(suffixes));
}

void reportStudyChoice(const StudyChoice& choice, std::ostream& err) {
    // The merge notes are passed on before the test of the reason, so a choice without a reason
    // does not suppress them.
    reportInterruptedMerges(choice.interruptedMerges, err);
    if (choice.reason.empty()) return;
    err << "korvane-summary: using the study " << choice.suffix.text() << ": " << choice.reason
        << " (--suffix chooses another)" << std::endl;
}

}  // namespace korvane
