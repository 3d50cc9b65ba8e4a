#include "var/signed/FittedModelFile.h"

#include <cstring>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include "format/FittedModel.h"
#include "format/ModelFileLabels.h"
#include "run/Console.h"
#include "util/ExitStatus.h"
#include "util/StringTokenizer.h"
#include "util/TextDiagnostics.h"
#include "util/UnusableInput.h"

namespace korvane {

namespace {

// The multinomial draw accepts probabilities whose sum is this close to 1;
// checking the same bound here turns its mid-run abort into a clear message.
const double PROBABILITY_SUM_TOLERANCE = 1e-7;

// The whole token must be a decimal integer from 1 to INT_MAX (trailing white
// space allowed): a count that is 0, negative, fractional or followed by text
// is a broken or foreign file.
bool isPositiveCount(const std::string& token) {
    if (token.empty()) return false;
    errno = 0;
    char* end = nullptr;
    long long value = std::strtoll(token.c_str(), &end, 10);
    if (end == token.c_str() || errno == ERANGE) return false;
    for (; *end != '\0'; ++end)
        if (*end != ' ' && *end != '\t' && *end != '\r' && *end != '\n') return false;
    return value >= 1 && value <= INT_MAX;
}

// atof semantics, but tells whether the token starts with a number at all.
bool readReal(const std::string& token, double& value) {
    char* end = nullptr;
    value = std::strtod(token.c_str(), &end);
    return end != token.c_str();
}

// The line as the user should see it: tabs, carriage returns and a
// byte-order mark spelled out, and a hint where the mark hides a number.
std::string quoted(const std::string& text) {
    std::string shown = visibleText(text);
    if (startsWithByteOrderMark(text))
        shown += " (the line begins with a UTF-8 byte-order mark: save the file without it)";
    return shown;
}

// The text line by line, each echoed as "<ordinal> line <text>" when read; a
// missing line reads as empty and is refused once its echo is shown.
class FittedModelLines {
public:
    FittedModelLines(std::istream& text, const char* name, const char* delimiter)
        : fileName(name), delim(delimiter), file(text) {}

    // Reads and echoes line lineNumber, which should hold what.
    void next(int number, const char* ordinal, const char* what) {
        lineNumber = number;
        missing.clear();
        if (!std::getline(file, line)) {
            line.clear();
            missing = std::string("it ends before line ") + std::to_string(lineNumber) +
                      ", which should hold " + what;
        }
        console() << ordinal << " line " << line << std::endl;
    }

    void requirePresent() const {
        if (!missing.empty()) rejectFittedModelFile(fileName, missing);
    }

    const std::string& text() const { return line; }
    std::string firstToken() const { return StringTokenizer(line, delim).nextToken(); }

    // The count of the line just read, as the first token read by atoi; the
    // count's name is echoed with it before the line is checked.
    uint32_t count(const char* name, std::string& token) const {
        token = firstToken();
        const int read = std::atoi(token.c_str());
        console() << name << " = " << read << std::endl;
        return static_cast<uint32_t>(read);
    }

    void requirePositiveCount(const std::string& token, const char* what) const {
        if (!isPositiveCount(token))
            rejectFittedModelFile(fileName, "line " + std::to_string(lineNumber) + " should hold " +
                                                what + ", a positive integer, but holds " +
                                                quoted(line));
    }

    // Splits the line into tokens and reads the first K of them into values
    // (extra tokens are ignored). A line with fewer than K tokens is refused
    // by requireVector; until then values holds only the tokens there are,
    // so that a huge K on line 2 never allocates K values.
    void vector(DoubleVector& values, uint32_t numOfClasses) {
        tokens.clear();
        StringTokenizer tokenizer(line, delim);
        while (tokenizer.hasMoreTokens()) tokens.push_back(tokenizer.nextToken());
        values.assign(std::min<size_t>(numOfClasses, tokens.size()), 0.0);
        for (uint32_t k = 0; k < numOfClasses && k < tokens.size(); ++k)
            values[k] = std::atof(tokens[k].c_str());
    }

    // Checks the first K tokens of the vector line: present, numeric and
    // finite.
    void requireVector(const char* what, uint32_t numOfClasses) const {
        if (tokens.size() < numOfClasses)
            rejectFittedModelFile(fileName, "line " + std::to_string(lineNumber) + " should hold " +
                                                std::to_string(numOfClasses) + " " + what +
                                                ", but holds " + std::to_string(tokens.size()));
        for (uint32_t k = 0; k < numOfClasses; ++k) {
            double value = 0;
            if (!readReal(tokens[k], value) || !std::isfinite(value))
                rejectFittedModelFile(fileName, "value " + std::to_string(k + 1) + " of line " +
                                                    std::to_string(lineNumber) +
                                                    " should be a finite number (one of the " +
                                                    what + "), but is " + quoted(tokens[k]));
        }
    }

    const std::vector<std::string>& vectorTokens() const { return tokens; }

    // The first token of a one-number line, checked to be a finite number.
    double scalar(const char* what) const {
        double value = 0;
        if (!readReal(firstToken(), value) || !std::isfinite(value))
            rejectFittedModelFile(fileName, "line " + std::to_string(lineNumber) + " should hold " +
                                                what + ", a finite number, but holds " +
                                                quoted(line));
        return value;
    }

private:
    const char* fileName;
    const char* delim;
    std::istream& file;
    std::string line;
    std::string missing;  // the problem of the line just read, when it is missing
    int lineNumber = 0;
    std::vector<std::string> tokens;  // of the vector line just read
};

// The proportions must be a distribution: no negative one, and a sum of 1
// within the tolerance of the multinomial draw.
void requireProportions(const char* fileName, const DoubleVector& alpha,
                        const std::vector<std::string>& tokens, uint32_t numOfClasses) {
    // Summed in index order and in extended precision, as the multinomial
    // draw sums them before it checks the total.
    long double alphaSum = 0;
    for (uint32_t k = 0; k < numOfClasses; ++k) {
        if (alpha[k] < 0)
            rejectFittedModelFile(fileName,
                                  "the class proportion " + std::to_string(k + 1) + " on line " +
                                      std::to_string(fitted_model::kClassProportionsLine) +
                                      " is negative: " + quoted(tokens[k]));
        alphaSum += static_cast<long double>(alpha[k]);
    }
    if (std::fabs(static_cast<double>(alphaSum - 1.0L)) > PROBABILITY_SUM_TOLERANCE) {
        std::ostringstream sum;
        sum.precision(17);
        sum << static_cast<double>(alphaSum);
        rejectFittedModelFile(fileName, "the class proportions on line " +
                                            std::to_string(fitted_model::kClassProportionsLine) +
                                            " should sum to 1 (within 1e-7), but sum to " +
                                            sum.str());
    }
}

}  // namespace

void rejectFittedModelFile(const char* fileName, const std::string& problem) {
    ProblemLine() << "The fitted model file " << fileName << " is not usable: " << problem
                  << "; no sample is drawn";
    throw UnusableInput(EXIT_BAD_INPUT);
}

FittedExcessTrustModel readFittedModelFile(const char* fileName, const char* delim) {
    std::ifstream file(fileName);
    // Drawing from undefined counts and probabilities would give meaningless
    // samples or end the process inside the math library: stop here instead,
    // before any directory is created.
    if (!file.is_open()) {
        const int error = errno;
        console() << "Can not open the file " << fileName << std::endl;
        rejectFittedModelFile(fileName, std::string("it can not be opened for reading (") +
                                            std::strerror(error) + ")");
    }
    console() << "Reading the model file " << fileName << std::endl;
    return readFittedModel(file, fileName, delim);
}

FittedExcessTrustModel readFittedModel(std::istream& text, const char* fileName,
                                       const char* delim) {
    FittedModelLines lines(text, fileName, delim);
    FittedExcessTrustModel fitted;
    std::string token;

    lines.next(fitted_model::kVertexCountLine, "First", "the number of vertices N");
    fitted.numOfVertices = lines.count("numOfVertices", token);
    lines.requirePresent();
    if (token.rfind(model_file_label::alpha, 0) == 0)
        rejectFittedModelFile(fileName,
                              "it is a labelled best-model file of the estimation modes (its "
                              "first line is \"alpha:\"), but a fitted model file is expected: N "
                              "on line 1, K on line 2, then the five lines of a parameter file");
    lines.requirePositiveCount(token, "the number of vertices N");

    lines.next(fitted_model::kClassCountLine, "Second", "the number of classes K");
    fitted.numOfClasses = lines.count("numOfClasses", token);
    lines.requirePresent();
    lines.requirePositiveCount(token, "the number of classes K");
    const uint32_t K = fitted.numOfClasses;

    lines.next(fitted_model::kClassProportionsLine, "Third", "the class proportions");
    lines.vector(fitted.alpha, K);
    for (uint32_t k = 0; k < K && k < lines.vectorTokens().size(); ++k)
        console() << fitted.alpha[k] << "\t";
    console() << std::endl;
    lines.requirePresent();
    lines.requireVector("class proportions", K);
    requireProportions(fileName, fitted.alpha, lines.vectorTokens(), K);

    lines.next(fitted_model::kExcessTrustLine, "Forth", "the excess-trust parameters");
    lines.vector(fitted.excessTrustTheta, K);
    lines.requirePresent();
    lines.requireVector("excess-trust parameters", K);

    const struct {
        int number;
        const char* ordinal;
        const char* what;
        double FittedExcessTrustModel::*value;
    } scalars[] = {
        {fitted_model::kNegativeDensityLine, "Fifth", "the negative-density parameter",
         &FittedExcessTrustModel::negDenTheta},
        {fitted_model::kNegativeReciprocityLine, "Sixth", "the negative-reciprocity parameter",
         &FittedExcessTrustModel::negRecTheta},
        {fitted_model::kPositiveReciprocityLine, "Seventh", "the positive-reciprocity parameter",
         &FittedExcessTrustModel::posRecTheta},
    };
    for (const auto& scalar : scalars) {
        lines.next(scalar.number, scalar.ordinal, scalar.what);
        lines.requirePresent();
        fitted.*scalar.value = lines.scalar(scalar.what);
    }
    return fitted;
}

}  // namespace korvane
