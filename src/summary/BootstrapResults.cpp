/*
 * Turns parameters files and refits.tsv tables, from disk or from text in memory, into checked
 * estimates in sample order, and reads the fitted model file. Both sources run through the same
 * line parsers, parameterEstimate and fittedModelOfLines, which share readParameterLines.
 * EstimateGathering then collects the estimates: the refit rows of a directory are stored through
 * refitRowsOf, add takes in the files, and finish, called once after the last add, joins the two
 * and fills the samples. Files cut short, duplicates and repeated directories are recorded in the
 * result, while other damage ends the reading with an InputError.
 */
#include "summary/BootstrapResults.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "format/FittedModel.h"
#include "format/ResultFileNames.h"
#include "format/RunTable.h"
#include "summary/TextFields.h"

namespace korvane {

// Exact comparison without tolerance, which suits finding copies of the same file. Vectors of
// different lengths differ, and a NaN makes a model unequal even to itself.
bool ModelParameters::operator==(const ModelParameters& other) const {
    return alpha == other.alpha && excessTrustTheta == other.excessTrustTheta &&
           negDenTheta == other.negDenTheta && negRecTheta == other.negRecTheta &&
           posRecTheta == other.posRecTheta;
}

// The index is what stands between prefix and extension, so parameters7.txt gives 7. The name must
// be longer than both together: this demands at least one character of index and keeps the
// subtraction of sizes below from wrapping around.
bool parseParameterFileName(const std::string& fileName, unsigned long& sampleIndex) {
    const std::string prefix = kBootstrapEstimatePrefix;
    const std::string extension = kResultFileExtension;
    if (fileName.size() <= prefix.size() + extension.size()) return false;
    if (fileName.compare(0, prefix.size(), prefix) != 0) return false;
    if (fileName.compare(fileName.size() - extension.size(), extension.size(), extension) != 0)
        return false;
    return parseUnsigned(
        fileName.substr(prefix.size(), fileName.size() - prefix.size() - extension.size()),
        sampleIndex);
}

// The base class gets one message with the place in front, while skipped keeps path, line and
// reason apart, so that EstimateGathering::add can list the file without taking the message to
// pieces.
CutEstimateFile::CutEstimateFile(const std::string& filePath, size_t line, const std::string& why)
    : InputError(whereInFile(filePath, line) + why), skipped{filePath, line, why} {}

namespace {

// Reads the five parameter lines starting at lines[first]; K is taken from
// the class proportions and must match the excess-trust line. With
// cutWhenShort, fewer lines whose fields are numbers are a file cut short.
ModelParameters readParameterLines(const std::string& path, const std::vector<std::string>& lines,
                                   size_t first, bool cutWhenShort = false) {
    // Blank lines after the last value line are tolerated; others are not.
    size_t end = lines.size();
    while (end > first && splitFields(lines[end - 1]).empty()) --end;
    if (cutWhenShort && end < first + 5) {
        // The numbers are thrown away; the parse is there to fail. A line that holds something
        // other than numbers throws a plain InputError, so a damaged file is not passed over as
        // one merely cut short.
        for (size_t i = first; i < end; ++i) parseNumberLine(path, i + 1, lines[i]);
        throw CutEstimateFile(path, end + 1,
                              "the file ends before line " + std::to_string(end + 1) + " of the " +
                                  std::to_string(first + 5) +
                                  " lines of an estimate (cut short, as by a kill or a full "
                                  "disk while it was written)");
    }
    // Reached with too many lines, or with too few when cutWhenShort is off, as for a fitted
    // model. The value of first tells the two formats apart for the message: 1 for an estimate, 2
    // for a model with N and K in front.
    if (end != first + 5)
        throw InputError(path + ": expected " + std::to_string(first + 5) + " lines (" +
                         (first == 1 ? "bound and ICL, " : "N, K, ") +
                         "class proportions, excess-trust parameters and three network-wide "
                         "parameters), found " +
                         std::to_string(end));
    std::vector<std::vector<double>> values;
    // Indices count from 0 and the lines in messages from 1, hence i + 1. From here on values
    // holds exactly five entries, so the fixed indices below are within range.
    for (size_t i = first; i < end; ++i) values.push_back(parseNumberLine(path, i + 1, lines[i]));
    ModelParameters parameters;
    parameters.alpha = values[0];
    parameters.excessTrustTheta = values[1];
    // K has no other source here than the length of this line, so an empty one would otherwise
    // pass as a model of no classes.
    if (parameters.alpha.empty())
        throw InputError(whereInFile(path, first + 1) + "no class proportions");
    if (parameters.excessTrustTheta.size() != parameters.alpha.size())
        throw InputError(whereInFile(path, first + 2) + std::to_string(values[1].size()) +
                         " excess-trust parameters for " + std::to_string(values[0].size()) +
                         " class proportions");
    // The three network-wide parameters stand alone on their lines; a second number there means
    // that the lines are not what their position says.
    for (size_t i = 2; i < 5; ++i)
        if (values[i].size() != 1)
            throw InputError(whereInFile(path, first + i + 1) + "expected one number, found " +
                             std::to_string(values[i].size()));
    parameters.negDenTheta = values[2][0];
    parameters.negRecTheta = values[3][0];
    parameters.posRecTheta = values[4][0];
    return parameters;
}

// Whether a bound of refits.tsv (fixed notation, the per-run file's ten
// decimals) is the one a parameters file holds (ten significant digits).
bool sameRefitBound(double tableBound, double fileBound) {
    // NaN compares unequal to itself, so two NaN bounds have to be matched by hand, and a NaN
    // against a number is no match.
    if (std::isnan(tableBound) || std::isnan(fileBound))
        return std::isnan(tableBound) && std::isnan(fileBound);
    // Needed for infinities as well: the difference of two equal ones is NaN, which would fail the
    // comparison below.
    if (tableBound == fileBound) return true;
    // The relative part covers the file's rounding to ten significant digits, the absolute part
    // the table's ten decimals near zero. A table bound of -12345.6789123450 against -12345.67891
    // in the file differs by about 2.3e-6, within the 1.2e-5 allowed.
    return std::fabs(tableBound - fileBound) <= 1e-9 * std::fabs(fileBound) + 1e-10;
}

// The rows of a directory's refits.tsv, or none without one. A table that is
// there but cannot be read (a dangling link, no permission) is reported by
// the reader.
bool readRefitTable(const std::string& directory, std::vector<run_table::Row>& rows,
                    BootstrapEstimates& result) {
    namespace fs = std::filesystem;
    const std::string path = directory + "/" + run_table::kRefitsFileName;
    std::error_code problem;
    // The status is that of the entry itself, not of what a link points to, so a dangling link
    // counts as present and goes on to the reader.
    const fs::file_status status = fs::symlink_status(path, problem);
    // A missing file may come with an error code set, so that code must be told from the others.
    // Any other problem, such as a denied permission, falls through to readRunTable instead of
    // passing for a directory without a table.
    if (!fs::exists(status) && !(problem && problem != std::errc::no_such_file_or_directory))
        return false;
    RunTableFile table = readRunTable(path, run_table::kSampleColumn);
    rows = std::move(table.rows);
    // Skipped lines do not make the table useless: its other rows are kept, and the skipped ones
    // are listed under its path.
    if (!table.skipped.empty())
        result.skippedRefitLines.push_back({path, std::move(table.skipped)});
    return true;
}

// The estimate of the lines of a parameters file, as readParameterFile.
SampleEstimate parameterEstimate(const std::string& path, const std::vector<std::string>& lines,
                                 bool lastLineEnded, unsigned long sampleIndex) {
    // The signs of a cut file are looked for before a number is parsed, because half a number
    // could parse well and pass as a value.
    if (lines.empty())
        throw CutEstimateFile(path, 1,
                              "empty file (left so by a kill or a full disk while it was written)");
    // Every line of an estimate ends with a line end: a last one without it
    // was cut, perhaps inside a number that still reads as one.
    if (!lastLineEnded)
        throw CutEstimateFile(path, lines.size(),
                              "the last line has no line end (cut short, as by a kill or a "
                              "full disk while it was written)");
    // Bound and ICL share the first line. A wrong count here is damage, not a cut, since the line
    // is known to have its line end.
    const std::vector<double> scores = parseNumberLine(path, 1, lines[0]);
    if (scores.size() != 2)
        throw InputError(whereInFile(path, 1) + "expected the lower bound and the ICL, found " +
                         std::to_string(scores.size()) + " numbers");
    SampleEstimate estimate;
    estimate.sampleIndex = sampleIndex;
    estimate.path = path;
    estimate.lowerBound = scores[0];
    estimate.icl = scores[1];
    // The parameter lines start at index 1, after the scores, and too few of them are reported as
    // a cut file.
    estimate.parameters = readParameterLines(path, lines, 1, true);
    return estimate;
}

// The fitted model of the lines of its file, as readFittedModel.
FittedModel fittedModelOfLines(const std::string& path, const std::vector<std::string>& lines) {
    // N and K, before the parameter lines.
    constexpr size_t kCountLines = fitted_model::kClassCountLine;
    unsigned long header[kCountLines] = {0, 0};
    for (size_t i = 0; i < kCountLines; ++i) {
        // A line beyond the end of the file is taken as one without fields, so a file that is too
        // short gets the same message as a malformed count and nothing is read past the end.
        const std::vector<std::string> fields =
            i < lines.size() ? splitFields(lines[i]) : std::vector<std::string>();
        if (fields.size() != 1 || !parseUnsigned(fields[0], header[i]))
            throw InputError(whereInFile(path, i + 1) + "expected " +
                             (i == 0 ? "N, the number of vertices" : "K, the number of classes"));
    }
    FittedModel model;
    model.numOfVertices = header[0];
    // Here a short file is a plain InputError: there is no other model to go on with, while a
    // single lost refit can be skipped.
    model.parameters = readParameterLines(path, lines, kCountLines);
    // K is stated twice in this file, as a count and by the length of the proportions line; a
    // mismatch means one of them is damaged.
    if (model.parameters.alpha.size() != header[1])
        throw InputError(whereInFile(path, fitted_model::kClassProportionsLine) +
                         std::to_string(model.parameters.alpha.size()) +
                         " class proportions, but line 2 gives K = " + std::to_string(header[1]));
    return model;
}

// Gathers the estimates of the directories, each with the rows of its
// refits.tsv, into a BootstrapEstimates.
class EstimateGathering {
public:
    // Holds the caller's result by reference, so that object must outlive the gathering.
    explicit EstimateGathering(BootstrapEstimates& gathered) : result(gathered) {}

    // Creates an empty list for a directory not seen yet, which is what one without a refits.tsv
    // keeps; finish then finds no rows for its estimates. The reference stays valid when other
    // directories are added.
    std::vector<run_table::Row>& refitRowsOf(const std::string& directory) {
        return refitRows[directory];
    }

    // The estimate of one file of the directory, read by read: skipped when
    // it is cut short, left out when its sample came already.
    void add(const std::string& directory, unsigned long index, const std::string& path,
             const std::function<SampleEstimate()>& read) {
        SampleEstimate estimate;
        try {
            // Other InputErrors pass through and end the whole gathering. Since a cut file returns
            // here before the search for duplicates, it does not claim its sample: a whole file of
            // the same index in a later directory is still used.
            estimate = read();
        } catch (const CutEstimateFile& cut) {
            result.skippedFiles.push_back(cut.skipped);
            return;
        }
        auto found = bySample.find(index);
        if (found != bySample.end()) {
            const SampleEstimate& used = found->second.first;
            // The first estimate stays in place. The last field tells whether the two agree
            // exactly in parameters, bound and ICL, so a harmless copy can be told from a
            // conflicting refit.
            result.duplicates.push_back({index, found->second.second, directory,
                                         used.parameters == estimate.parameters &&
                                             used.lowerBound == estimate.lowerBound &&
                                             used.icl == estimate.icl});
            return;
        }
        // Comparing with one kept estimate is enough, because those kept earlier passed the same
        // test. Duplicates have already returned and are not compared.
        if (!bySample.empty()) {
            const SampleEstimate& any = bySample.begin()->second.first;
            if (any.parameters.alpha.size() != estimate.parameters.alpha.size())
                throw InputError(path + ": " + std::to_string(estimate.parameters.alpha.size()) +
                                 " classes, but " + any.path + " has " +
                                 std::to_string(any.parameters.alpha.size()));
        }
        bySample.emplace(index, std::make_pair(estimate, directory));
    }

    // Every estimate with its refit row, in sample order.
    void finish() {
        // The rows of each table by sample, in file order.
        std::map<std::string, std::unordered_map<unsigned long, std::vector<const run_table::Row*>>>
            rowsOfSample;
        // Grouping the rows first spares a scan of the whole table per estimate. The pointers lead
        // into the vectors of refitRows, which must not change until the loop below is done.
        for (const auto& table : refitRows)
            for (const run_table::Row& row : table.second)
                rowsOfSample[table.first][row.number].push_back(&row);
        for (auto& entry : bySample) {
            SampleEstimate& estimate = entry.second.first;
            // Rows are looked up in the directory the estimate came from, so the table of an
            // ignored duplicate is not consulted. A sample may have several rows, as after a
            // repeated refit, and the bound picks the one that belongs to this file; a later match
            // overwrites an earlier one.
            for (const run_table::Row* row :
                 rowsOfSample[entry.second.second][estimate.sampleIndex])
                if (sameRefitBound(row->bound, estimate.lowerBound)) {
                    const class_fields::ClassFields& classes = row->classes;
                    // A reordering of another length could not be applied to this model's classes,
                    // so the table and the file contradict each other and the reading stops.
                    if (classes.reordered &&
                        classes.refitClass.size() != estimate.parameters.alpha.size())
                        throw InputError(entry.second.second + "/" + run_table::kRefitsFileName +
                                         ": the row of sample " + std::to_string(row->number) +
                                         " reorders " + std::to_string(classes.refitClass.size()) +
                                         " classes, but " + estimate.path + " has " +
                                         std::to_string(estimate.parameters.alpha.size()));
                    estimate.hasRefitRow = true;
                    estimate.refitRow = *row;
                }
            // An estimate without a matching row is kept too, with hasRefitRow left false.
            result.samples.push_back(estimate);
        }
    }

private:
    BootstrapEstimates& result;
    // Keyed by sample index, which gives finish its order; the string is the directory the
    // estimate was read from.
    std::map<unsigned long, std::pair<SampleEstimate, std::string>> bySample;
    std::map<std::string, std::vector<run_table::Row>> refitRows;  // by directory
};

}  // namespace

SampleEstimate readParameterFile(const std::string& path, unsigned long sampleIndex) {
    bool lastLineEnded = true;
    const std::vector<std::string> lines = readLines(path, lastLineEnded);
    return parameterEstimate(path, lines, lastLineEnded, sampleIndex);
}

FittedModel readFittedModel(const std::string& path) {
    return fittedModelOfLines(path, readLines(path));
}

FittedModel fittedModelOfText(const std::string& name, const std::string& text) {
    bool lastLineEnded = true;
    // The flag is required by linesOf but not looked at: a fitted model is accepted without a line
    // end after its last line, unlike an estimate.
    return fittedModelOfLines(name, linesOf(text, lastLineEnded));
}

// Follows the course of readBootstrapEstimates without its directory checks. An index given twice
// is recorded as a duplicate, with the same directory as both used and ignored, and the first text
// counts.
BootstrapEstimates bootstrapEstimatesOfText(
    const std::string& directory,
    const std::vector<std::pair<unsigned long, std::string>>& parameterTexts,
    const std::string& refitTableText) {
    BootstrapEstimates result;
    EstimateGathering gathering(result);
    bool lastLineEnded = true;
    const std::string tablePath = directory + "/" + run_table::kRefitsFileName;
    RunTableFile table = runTableOfLines(tablePath, linesOf(refitTableText, lastLineEnded),
                                         lastLineEnded, run_table::kSampleColumn);
    gathering.refitRowsOf(directory) = std::move(table.rows);
    if (!table.skipped.empty())
        result.skippedRefitLines.push_back({tablePath, std::move(table.skipped)});
    ++result.numOfRefitTables;
    for (const auto& text : parameterTexts) {
        const std::string path = directory + "/" + bootstrapEstimateFileName(text.first);
        // The parsing is handed over as a function so that it runs inside add, where a
        // CutEstimateFile is caught. It is called before add returns, so capturing by reference is
        // sound.
        gathering.add(directory, text.first, path, [&] {
            bool ended = true;
            const std::vector<std::string> lines = linesOf(text.second, ended);
            return parameterEstimate(path, lines, ended, text.first);
        });
    }
    gathering.finish();
    return result;
}

BootstrapEstimates readBootstrapEstimates(const std::vector<std::string>& directories) {
    namespace fs = std::filesystem;
    BootstrapEstimates result;
    EstimateGathering gathering(result);
    std::set<fs::path> seen;
    for (const std::string& directory : directories) {
        std::error_code error;
        fs::directory_iterator entries(directory, error);
        if (error)
            throw InputError(directory + ": cannot read the directory (" + error.message() + ")");
        // The canonical path resolves links and relative spellings, so runs and ./runs are the
        // same directory. Where it cannot be formed, the directory is read without this check.
        const fs::path identity = fs::canonical(directory, error);
        if (!error && !seen.insert(identity).second) {
            result.repeatedDirectories.push_back(directory);
            continue;
        }
        // Sorted, so that messages and the choice among duplicates do not
        // depend on the order in which the file system lists the entries.
        std::vector<std::pair<unsigned long, std::string>> files;
        for (const fs::directory_entry& entry : entries) {
            unsigned long index = 0;
            if (parseParameterFileName(entry.path().filename().string(), index))
                files.emplace_back(index, directory + "/" + entry.path().filename().string());
        }
        // Sorts by the number first, so sample 2 comes before sample 10, which plain file names
        // would reverse.
        std::sort(files.begin(), files.end());
        if (files.empty()) {
            std::string message = directory + ": no parameters<s>.txt files in this directory";
            // The hint is added when the sub-directory is there; a failed test counts as no, and
            // the main message still goes out.
            if (fs::is_directory(directory + "/estimates", error))
                message += " (did you mean " + directory + "/estimates?)";
            throw InputError(message);
        }
        if (readRefitTable(directory, gathering.refitRowsOf(directory), result))
            ++result.numOfRefitTables;
        for (const auto& file : files)
            gathering.add(directory, file.first, file.second,
                          [&] { return readParameterFile(file.second, file.first); });
    }
    // Joining waits until the last directory is read, as the samples of the directories are merged
    // into one order.
    gathering.finish();
    return result;
}

}  // namespace korvane
