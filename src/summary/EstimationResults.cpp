#include "summary/EstimationResults.h"

#include <filesystem>
#include <map>
#include <system_error>
#include <tuple>

#include "summary/TextFields.h"

namespace korvane {

std::string StudySuffix::text() const {
    return std::to_string(numOfClasses) + "_" + std::to_string(maxIterations) + "_" +
           std::to_string(maxESteps);
}

bool parseResultFileName(const std::string& fileName, const std::string& prefix,
                         StudySuffix& suffix) {
    const std::string extension = ".txt";
    if (fileName.size() <= prefix.size() + extension.size()) return false;
    if (fileName.compare(0, prefix.size(), prefix) != 0) return false;
    if (fileName.compare(fileName.size() - extension.size(), extension.size(), extension) != 0)
        return false;
    const std::string middle =
        fileName.substr(prefix.size(), fileName.size() - prefix.size() - extension.size());
    const size_t first = middle.find('_');
    const size_t second = first == std::string::npos ? first : middle.find('_', first + 1);
    if (second == std::string::npos) return false;
    unsigned long values[3];
    const std::string parts[3] = {middle.substr(0, first),
                                  middle.substr(first + 1, second - first - 1),
                                  middle.substr(second + 1)};
    for (int i = 0; i < 3; ++i)
        if (!parseUnsigned(parts[i], values[i]) || values[i] > 0xffffffffUL) return false;
    suffix.numOfClasses = static_cast<unsigned>(values[0]);
    suffix.maxIterations = static_cast<unsigned>(values[1]);
    suffix.maxESteps = static_cast<unsigned>(values[2]);
    return true;
}

double readBestBound(const std::string& path) {
    std::vector<double> numbers;
    const std::vector<std::string> lines = readLines(path);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::vector<double> values = parseNumberLine(path, i + 1, lines[i]);
        numbers.insert(numbers.end(), values.begin(), values.end());
    }
    if (numbers.size() != 1)
        throw InputError(path + ": expected one number (the best lower bound), found " +
                         std::to_string(numbers.size()));
    return numbers[0];
}

std::vector<RunBound> readRunBounds(const std::string& path) {
    std::vector<RunBound> runs;
    const std::vector<std::string> lines = readLines(path);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::vector<std::string> fields = splitFields(lines[i]);
        if (fields.empty()) continue;
        RunBound run;
        if (fields.size() != 2 || !parseUnsigned(fields[0], run.run) ||
            !parseDouble(fields[1], run.bound))
            throw InputError(whereInFile(path, i + 1) +
                             "expected a run number, a tab and a lower bound");
        runs.push_back(run);
    }
    return runs;
}

BestModelShape readBestModelShape(const std::string& path) {
    const std::vector<std::string> lines = readLines(path);
    // The labels in the order the model writer puts them; the value lines
    // between them are checked only where the ICL needs them.
    const char* labels[] = {"alpha:",       "excessTrustTheta:", "negDenTheta:", "posDenTheta:",
                            "negRecTheta:", "posRecTheta:",      "tau:"};
    size_t labelLine[7];
    size_t next = 0;
    for (int l = 0; l < 7; ++l) {
        while (next < lines.size() && splitFields(lines[next]) != std::vector<std::string>{labels[l]})
            ++next;
        if (next == lines.size())
            throw InputError(path + ": no line '" + labels[l] +
                             "' (not a best-model file of the estimation modes)");
        labelLine[l] = next++;
    }
    const size_t alphaLine = labelLine[0] + 1;
    if (alphaLine >= labelLine[1])
        throw InputError(whereInFile(path, alphaLine + 1) + "no class proportions after 'alpha:'");
    BestModelShape shape;
    shape.numOfClasses =
        static_cast<unsigned>(parseNumberLine(path, alphaLine + 1, lines[alphaLine]).size());
    if (shape.numOfClasses == 0)
        throw InputError(whereInFile(path, alphaLine + 1) + "no class proportions after 'alpha:'");
    for (size_t i = labelLine[6] + 1; i < lines.size(); ++i) {
        const std::vector<double> row = parseNumberLine(path, i + 1, lines[i]);
        if (row.empty()) continue;
        if (row.size() != shape.numOfClasses)
            throw InputError(whereInFile(path, i + 1) + "tau row with " +
                             std::to_string(row.size()) + " values, expected " +
                             std::to_string(shape.numOfClasses));
        ++shape.numOfVertices;
    }
    if (shape.numOfVertices < 2)
        throw InputError(path + ": " + std::to_string(shape.numOfVertices) +
                         " tau rows; the ICL needs at least 2 vertices");
    return shape;
}

std::vector<StudyResults> readEstimationDirectory(const std::string& directory) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::directory_iterator entries(directory, error);
    if (error) throw InputError(directory + ": cannot read the directory (" + error.message() + ")");

    const std::string prefixes[3] = {"bestICL_", "bestModel_", "modelICL_"};
    using Key = std::tuple<unsigned, unsigned, unsigned>;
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
        throw InputError(directory +
                         ": no result files (bestICL_K_I_E.txt, bestModel_K_I_E.txt, "
                         "modelICL_K_I_E.txt) in this directory");

    std::vector<StudyResults> results;
    for (const auto& study : studies) {
        StudyResults result;
        result.suffix = study.second;
        const std::string stem = directory + "/";
        const std::string suffix = result.suffix.text() + ".txt";
        result.bestBound = readBestBound(stem + "bestICL_" + suffix);
        const std::string modelPath = stem + "bestModel_" + suffix;
        result.model = readBestModelShape(modelPath);
        if (result.model.numOfClasses != result.suffix.numOfClasses)
            throw InputError(modelPath + ": " + std::to_string(result.model.numOfClasses) +
                             " class proportions, but the file name says K = " +
                             std::to_string(result.suffix.numOfClasses));
        result.runs = readRunBounds(stem + "modelICL_" + suffix);
        results.push_back(result);
    }
    return results;
}

}  // namespace korvane
