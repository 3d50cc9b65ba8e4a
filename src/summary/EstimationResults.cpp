/*
 * Reads the result files of the estimation modes into one StudyResults per study. The directory
 * scan first collects the distinct suffixes from the file names, then visits the studies in order
 * and reads the best bound, the shape of the best model, the per-run bounds and, where there is
 * one, the run table. A damaged line of a per-run file is skipped and recorded, while a missing or
 * contradictory best file ends the whole read with an InputError. The single-file readers can also
 * be called on their own.
 */
#include "summary/EstimationResults.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <system_error>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "format/ModelFileLabels.h"
#include "format/PendingBound.h"
#include "format/ResultFileNames.h"
#include "format/RunTable.h"
#include "summary/InterruptedMerge.h"
#include "summary/TauRowScan.h"
#include "summary/TextFields.h"

namespace korvane {

std::string StudySuffix::text() const {
    return studySuffix(numOfClasses, maxIterations, maxESteps);
}

bool parseResultFileName(const std::string& fileName, const std::string& prefix,
                         StudySuffix& suffix) {
    const std::string extension = kResultFileExtension;
    // A name with nothing between prefix and extension is refused here, which also keeps the
    // length subtractions below from wrapping around.
    if (fileName.size() <= prefix.size() + extension.size()) return false;
    if (fileName.compare(0, prefix.size(), prefix) != 0) return false;
    if (fileName.compare(fileName.size() - extension.size(), extension.size(), extension) != 0)
        return false;
    const std::string middle =
        fileName.substr(prefix.size(), fileName.size() - prefix.size() - extension.size());
    // For bestICL_3_100_20.txt the middle is 3_100_20, cut at its first two underscores into 3,
    // 100 and 20. A third underscore would stay in the last part, which then has to pass as a
    // number by itself.
    const size_t first = middle.find('_');
    const size_t second = first == std::string::npos ? first : middle.find('_', first + 1);
    if (second == std::string::npos) return false;
    unsigned long values[3];
    const std::string parts[3] = {middle.substr(0, first),
                                  middle.substr(first + 1, second - first - 1),
                                  middle.substr(second + 1)};
    // The range test comes before the casts to unsigned, which would silently wrap a larger number
    // into another study's suffix. The output is assigned only after all three parts pass, so a
    // refused name leaves it untouched.
    for (int i = 0; i < 3; ++i)
        if (!parseUnsigned(parts[i], values[i]) || values[i] > 0xffffffffUL) return false;
    suffix.numOfClasses = static_cast<unsigned>(values[0]);
    suffix.maxIterations = static_cast<unsigned>(values[1]);
    suffix.maxESteps = static_cast<unsigned>(values[2]);
    return true;
}

double parseBestBound(const std::string& path, size_t lineNumber, const std::string& field) {
    double value = 0.0;
    // The finite test must stand beside the parse, since a NaN or an infinity may be readable as a
    // double and still be no usable bound.
    if (!parseDouble(field, value) || !std::isfinite(value))
        throw InputError(whereInFile(path, lineNumber) + quotedText(field) +
                         " is not a finite number");
    if (!isPossibleBound(value))
        throw InputError(whereInFile(path, lineNumber) + "the best lower bound " +
                         quotedText(field) +
                         " is positive, and a bound on the log-likelihood of discrete data "
                         "cannot be (the fit that wrote it overflowed: fit the study again)");
    return value;
}

double readBestBound(const std::string& path) {
    std::vector<double> numbers;
    const std::vector<std::string> lines = readLines(path);
    // Fields are gathered over all lines and each is checked as it is met, so a malformed one is
    // reported with its line before the total is judged. An empty file ends in the error below
    // with a count of 0.
    for (size_t i = 0; i < lines.size(); ++i)
        for (const std::string& field : splitFields(lines[i]))
            numbers.push_back(parseBestBound(path, i + 1, field));
    if (numbers.size() != 1)
        throw InputError(path + ": expected one number (the best lower bound), found " +
                         std::to_string(numbers.size()));
    return numbers[0];
}

namespace {

// Whether the bound written as candidate should count instead of the one
// written as counted, for one run number met twice with different values.
bool replacesBound(const std::string& counted, double countedBound, const std::string& candidate,
                   double candidateBound) {
    // A bound cut short by a full disk and later given a line end reads as
    // a number: its text is the start of the whole one.
    if (candidate.size() != counted.size()) {
        // Length decides before value here: with -12 counted and -1234.5 as candidate, the
        // candidate wins although -12 is the higher number, because -12 is the start of its text.
        // The address comparison is true exactly when the candidate is the longer one. Texts of
        // equal length cannot be cut forms of each other and go on to the comparison by value.
        const std::string& shorter = candidate.size() < counted.size() ? candidate : counted;
        const std::string& longer = candidate.size() < counted.size() ? counted : candidate;
        if (longer.compare(0, shorter.size(), shorter) == 0) return &longer == &candidate;
    }
    // A number beats a NaN.
    if (std::isnan(candidateBound)) return false;
    // Any comparison with NaN is false, so a counted NaN needs its own test to be replaced.
    return std::isnan(countedBound) || candidateBound > countedBound;
}

// NaN is unequal to itself, so without the second half two NaN lines of one run would be reported
// as a conflict.
bool sameBound(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

}  // namespace

RunBoundsFile readRunBounds(const std::string& path) {
    RunBoundsFile file;
    bool lastLineEnded = true;
    const std::vector<std::string> lines = readLines(path, lastLineEnded);
    // Where each run number was first met: its entry in file.runs, the line
    // and the text of the bound that counts.
    struct Counted {
        // An index and not a pointer, since file.runs reallocates as it grows.
        size_t index;
        size_t line;
        std::string text;
    };
    std::unordered_map<unsigned long, Counted> counted;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::vector<std::string> fields = splitFields(lines[i]);
        if (fields.empty()) continue;
        // Only the first field decides between a foreign file, which is an error, and a damaged
        // line, which is skipped further down.
        if (fields[0].find_first_not_of("0123456789") != std::string::npos)
            throw InputError(whereInFile(path, i + 1) +
                             "expected a run number, a tab and a lower bound, found " +
                             quotedText(lines[i]) + " (not a per-run file)");
        // Run numbers are unsigned 32-bit: a longer one is two run numbers run
        // together, the first of them cut short.
        RunBound run;
        // A last line without its line end is skipped even when it parses: -1234 may be the
        // beginning of -1234.5, and nothing in the line would show it.
        const bool unterminated = i + 1 == lines.size() && !lastLineEnded;
        if (fields.size() != 2 || !parseUnsigned(fields[0], run.run) || run.run > UINT32_MAX ||
            !parseDouble(fields[1], run.bound) || unterminated) {
            file.skipped.push_back({i + 1, lines[i], unterminated});
            continue;
        }
        const auto found = counted.find(run.run);
        if (found == counted.end()) {
            counted.emplace(run.run, Counted{file.runs.size(), i + 1, fields[1]});
            file.runs.push_back(run);
            continue;
        }
        Counted& first = found->second;
        RunBound& kept = file.runs[first.index];
        // An equal bound changes nothing, so the line and text remembered stay those of the
        // earlier occurrence.
        if (sameBound(kept.bound, run.bound)) continue;
        RepeatedRun repeat;
        if (replacesBound(first.text, kept.bound, fields[1], run.bound)) {
            repeat = {run.run, i + 1, first.line, fields[1], first.text};
            kept.bound = run.bound;
            first.line = i + 1;
            first.text = fields[1];
        } else {
            repeat = {run.run, first.line, i + 1, first.text, fields[1]};
        }
        file.repeatedWithOtherBound.push_back(repeat);
    }
    return file;
}

BestModelShape readBestModelShape(const std::string& path) {
    const ByteFile file(path);
    BestModelLabels labels;
    return readBestModelShape(file, labels);
}

BestModelShape readBestModelShape(const ByteFile& file, BestModelLabels& labels) {
    const std::string& path = file.path();
    // The labels in the order the model writer puts them; the value lines
    // between them are checked only where the ICL needs them.
    const char* const* names = model_file_label::inFileOrder;
    ByteFileLines lines(file);
    std::string line;
    size_t lineIndex = 0;
    int sought = 0;  // the label looked for
    bool afterLabel = false;
    // One forward pass looks for a single label at a time, so labels out of order end in the error
    // below, which names the first one not found. The loop stops right after the last label
    // without reading on, which leaves the line reader at the first tau row.
    while (sought < model_file_label::kCount && lines.next(line)) {
        // The line is stored even when it is itself the next label; hasValueLine tells the two
        // cases apart from the label positions.
        if (afterLabel) labels.lineAfter[sought - 1] = line;
        afterLabel = false;
        if (splitFields(line) == std::vector<std::string>{names[sought]}) {
            labels.labelLine[sought++] = lineIndex;
            afterLabel = true;
        }
        ++lineIndex;
    }
    if (sought < model_file_label::kCount)
        throw InputError(path + ": no line '" + names[sought] +
                         "' (not a best-model file of the estimation modes)");
    labels.rowsOffset = lines.offset();
    const size_t alphaLine = labels.labelLine[0] + 1;
    if (!labels.hasValueLine(0))
        throw InputError(whereInFile(path, alphaLine + 1) + "no class proportions after 'alpha:'");
    BestModelShape shape;
    shape.numOfClasses =
        static_cast<unsigned>(parseNumberLine(path, alphaLine + 1, labels.lineAfter[0]).size());
    if (shape.numOfClasses == 0)
        throw InputError(whereInFile(path, alphaLine + 1) + "no class proportions after 'alpha:'");
    const uint64_t rows =
        countTauRows(file, labels.rowsOffset, labels.labelLine[6] + 2, shape.numOfClasses);
    // The count stays in 64 bits until this test, so that the cast below cannot wrap it.
    if (rows > UINT32_MAX)
        throw InputError(path + ": " + std::to_string(rows) +
                         " tau rows, more than this summary counts (2^32 - 1)");
    shape.numOfVertices = static_cast<unsigned>(rows);
    if (shape.numOfVertices < 2)
        throw InputError(path + ": " + std::to_string(shape.numOfVertices) +
                         " tau rows; the ICL needs at least 2 vertices");
    return shape;
}

std::vector<StudyResults> readEstimationDirectory(const std::string& directory,
                                                  std::vector<std::string>* leftOut) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::directory_iterator entries(directory, error);
    if (error)
        throw InputError(directory + ": cannot read the directory (" + error.message() + ")");

    const std::string prefixes[3] = {kBestBoundPrefix, kBestModelPrefix, kPerRunBoundsPrefix};
    using Key = std::tuple<unsigned, unsigned, unsigned>;
    // Files of one study share a key and collapse into one entry. The tuple of numbers also sets
    // the order of the results: K = 2 comes before K = 10, which sorting by file name would
    // reverse.
    std::map<Key, StudySuffix> studies;
    for (const fs::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        for (const std::string& prefix : prefixes) {
            StudySuffix suffix;
            if (parseResultFileName(name, prefix, suffix))
                studies[Key(suffix.numOfClasses, suffix.maxIterations, suffix.maxESteps)] = suffix;
        }
    }
    if (studies.empty())
        throw InputError(directory + ": no result files (" +
                         resultFileName(kBestBoundPrefix, "K_I_E") + ", " +
                         resultFileName(kBestModelPrefix, "K_I_E") + ", " +
                         resultFileName(kPerRunBoundsPrefix, "K_I_E") + ") in this directory");

    std::vector<StudyResults> results;
    std::vector<std::string> withoutBest;
    for (const auto& study : studies) {
        StudyResults result;
        result.suffix = study.second;
        const std::string stem = directory + "/";
        const std::string suffix = result.suffix.text();
        const std::string boundPath = stem + resultFileName(kBestBoundPrefix, suffix);
        const std::string modelPath = stem + resultFileName(kBestModelPrefix, suffix);
        // Absent means that the name itself is not there. The link is not followed, so a dangling
        // one counts as present, and so does a path whose status fails for another reason, such as
        // permissions; the reader then reports the real problem instead of the study being quietly
        // left out.
        const auto absent = [](const std::string& path) {
            std::error_code problem;
            return !fs::exists(fs::symlink_status(path, problem)) &&
                   (!problem || problem == std::errc::no_such_file_or_directory);
        };
        // At least one of the three result files put the study into the map, so with both best
        // files gone it must be the per-run file. If just one best file is missing, the study goes
        // on and the reader of that file throws.
        if (absent(boundPath) && absent(modelPath) && absent(pendingBoundPath(boundPath))) {
            withoutBest.push_back(stem + resultFileName(kPerRunBoundsPrefix, suffix));
            continue;
        }
        // The pending bound of an interrupted merge, looked at only when
        // there is one, stands for the bound of the model it belongs to.
        std::error_code noPending;
        const bool pendingThere =
            fs::exists(fs::symlink_status(pendingBoundPath(boundPath), noPending));
        // With a pending bound present the best-bound file is not read yet, because it may not
        // belong to the model now in place. It is read below only if no interrupted merge is
        // found.
        if (!pendingThere) result.bestBound = readBestBound(boundPath);
        // The shape and the merge check use this one open file, so both see the same model even if
        // a job renames another into place meanwhile.
        const ByteFile modelFile(modelPath);
        BestModelLabels labels;
        result.model = readBestModelShape(modelFile, labels);
        if (pendingThere) {
            const InterruptedMerge merge = findInterruptedMerge(modelPath, modelFile);
            result.interruptedMerge = merge.note;
            result.bestBound = merge.found ? merge.value : readBestBound(boundPath);
        }
        if (result.model.numOfClasses != result.suffix.numOfClasses)
            throw InputError(modelPath + ": " + std::to_string(result.model.numOfClasses) +
                             " class proportions, but the file name says K = " +
                             std::to_string(result.suffix.numOfClasses));
        RunBoundsFile runs = readRunBounds(stem + resultFileName(kPerRunBoundsPrefix, suffix));
        result.runs = std::move(runs.runs);
        result.skippedRunLines = std::move(runs.skipped);
        result.repeatedRuns = std::move(runs.repeatedWithOtherBound);
        const std::string tablePath = stem + run_table::runsFileName(suffix);
        // A table that is there but cannot be read (a dangling link, no
        // permission) is reported by the reader.
        std::error_code problem;
        const fs::file_status status = fs::symlink_status(tablePath, problem);
        // Here the table is optional, so only a plain "not there" skips it.
        if (fs::exists(status) || (problem && problem != std::errc::no_such_file_or_directory)) {
            RunTableFile table = readRunTable(tablePath, run_table::kRunColumn);
            result.hasRunTable = true;
            result.tableRows = std::move(table.rows);
            result.skippedTableLines = std::move(table.skipped);
        }
        results.push_back(result);
    }
    // Every study either threw, gave a result or went into withoutBest, and the map was not empty,
    // so withoutBest has an entry here and front() is valid.
    if (results.empty())
        throw InputError(directory + ": no study has a best model; no run of " +
                         (withoutBest.size() == 1
                              ? withoutBest.front()
                              : std::to_string(withoutBest.size()) + " per-run files") +
                         " could be a best (its job said why on standard error)");
    // Assigned only once everything has succeeded, replacing what the caller's vector held; after
    // an exception that vector is unchanged.
    if (leftOut != nullptr) *leftOut = withoutBest;
    return results;
}

}  // namespace korvane
