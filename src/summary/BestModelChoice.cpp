/*
 * Finds the studies of a directory by parsing its file names alone, without opening a file. The
 * scan yields a sorted list that is never empty, since finding nothing throws, and the choice of
 * one study builds on that list. Its error messages print the same list, so a user sees which
 * suffixes would be accepted.
 */
#include "summary/BestModelChoice.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <tuple>

#include "format/ResultFileNames.h"
#include "summary/TextFields.h"

namespace korvane {

std::vector<StudySuffix> bestModelSuffixes(const std::string& directory) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::directory_iterator entries(directory, error);
    if (error) throw InputError(directory + ": cannot read the directory (" + error.message() + ")");
    std::vector<StudySuffix> suffixes;
    for (const fs::directory_entry& entry : entries) {
        StudySuffix suffix;
        if (parseResultFileName(entry.path().filename().string(), kBestModelPrefix, suffix))
            suffixes.push_back(suffix);
    }
    if (suffixes.empty())
        throw InputError(directory + ": no best-model file (" +
                         resultFileName(kBestModelPrefix, "K_I_E") +
                         ") in this directory; modes 0 and 1 write them");
    // Directory iteration has no specified order, so sorting makes the messages repeatable.
    // Comparing the fields rather than the text puts 2_30_30 before 10_30_30.
    std::sort(suffixes.begin(), suffixes.end(), [](const StudySuffix& a, const StudySuffix& b) {
        return std::make_tuple(a.numOfClasses, a.maxIterations, a.maxESteps) <
               std::make_tuple(b.numOfClasses, b.maxIterations, b.maxESteps);
    });
    return suffixes;
}

std::string listedSuffixes(const std::vector<StudySuffix>& suffixes) {
    std::string text;
    // The first item is tested before the last, so a single suffix gets no " and "; with three,
    // the separators are none, ", " and " and ".
    for (size_t i = 0; i < suffixes.size(); ++i)
        text += (i == 0 ? "" : i + 1 == suffixes.size() ? " and " : ", ") + suffixes[i].text();
    return text;
}

std::string chooseBestModel(const std::string& directory, const std::string& suffix) {
    const std::vector<StudySuffix> suffixes = bestModelSuffixes(directory);
    if (suffix.empty()) {
        // The list has at least one entry here, so front() is valid both in the message and below.
        if (suffixes.size() > 1)
            throw InputError(directory + " holds " + std::to_string(suffixes.size()) +
                             " studies (suffixes " + listedSuffixes(suffixes) +
                             "): choose one with --suffix, e.g. --suffix " +
                             suffixes.front().text());
        return directory + "/" + resultFileName(kBestModelPrefix, suffixes.front().text());
    }
    for (const StudySuffix& candidate : suffixes)
        if (candidate.text() == suffix)
            return directory + "/" + resultFileName(kBestModelPrefix, suffix);
    throw InputError(directory + ": no " + resultFileName(kBestModelPrefix, suffix) +
                     "; the suffixes there are " + listedSuffixes(suffixes));
}

}  // namespace korvane
