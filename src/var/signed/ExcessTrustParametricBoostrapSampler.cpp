#include "var/signed/ExcessTrustParametricBoostrapSampler.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include <Rmath.h>

#include "model/signed/MMExcessTrustModel.h"
#include "util/Console.h"
#include "util/MemoryLimit.h"
#include "util/StringTokenizer.h"
#include "util/TextDiagnostics.h"
#include "var/BootstrapMemory.h"

namespace korvane {

namespace {

// The multinomial draw accepts probabilities whose sum is this close to 1;
// checking the same bound here turns its mid-run abort into a clear message.
const double PROBABILITY_SUM_TOLERANCE = 1e-7;

[[noreturn]] void rejectModelFile(const char* fileName, const std::string& problem) {
    console() << "The fitted model file " << fileName << " is not usable: " << problem
              << "; no sample is drawn" << std::endl;
    std::exit(EXIT_BAD_INPUT);
}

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

// Splits a line into tokens and reads the first K of them into values (K
// zeros to begin with; extra tokens are ignored). A line with fewer than K
// tokens is refused by checkVectorLine; until then values holds only the
// tokens there are, so that a huge K on line 2 never allocates K values.
void readVectorLine(const std::string& line, const char* delim, DoubleVector& values,
                   uint32_t numOfClasses, std::vector<std::string>& tokens) {
    tokens.clear();
    StringTokenizer tokenizer(line, delim);
    while (tokenizer.hasMoreTokens()) tokens.push_back(tokenizer.nextToken());
    values.assign(std::min<size_t>(numOfClasses, tokens.size()), 0.0);
    for (uint32_t k = 0; k < numOfClasses && k < tokens.size(); ++k)
        values[k] = std::atof(tokens[k].c_str());
}

// Checks the first K tokens of line lineNumber: present, numeric and finite.
void checkVectorLine(const char* fileName, int lineNumber, const char* what,
                     const std::vector<std::string>& tokens, uint32_t numOfClasses) {
    if (tokens.size() < numOfClasses)
        rejectModelFile(fileName, "line " + std::to_string(lineNumber) + " should hold " +
                                      std::to_string(numOfClasses) + " " + what + ", but holds " +
                                      std::to_string(tokens.size()));
    for (uint32_t k = 0; k < numOfClasses; ++k) {
        double value = 0;
        if (!readReal(tokens[k], value) || !std::isfinite(value))
            rejectModelFile(fileName, "value " + std::to_string(k + 1) + " of line " +
                                          std::to_string(lineNumber) + " should be a finite " +
                                          "number (one of the " + what + "), but is " +
                                          quoted(tokens[k]));
    }
}

// Reads the first token of a one-number line, checking that it is a finite
// number.
double readScalarLine(const char* fileName, int lineNumber, const char* what,
                      const std::string& line, const char* delim) {
    StringTokenizer tokenizer(line, delim);
    const std::string token = tokenizer.nextToken();
    double value = 0;
    if (!readReal(token, value) || !std::isfinite(value))
        rejectModelFile(fileName, "line " + std::to_string(lineNumber) + " should hold " + what +
                                      ", a finite number, but holds " + quoted(line));
    return value;
}

}  // namespace

ExcessTrustParametricBoostrapSampler::ExcessTrustParametricBoostrapSampler()
    : negDenTheta(0), negRecTheta(0), posRecTheta(0) {}

ExcessTrustParametricBoostrapSampler::~ExcessTrustParametricBoostrapSampler() {}

void ExcessTrustParametricBoostrapSampler::setParameters(const char* modelFilename,
                                                         const char* delim) {
    std::ifstream modelFile(modelFilename);
    // Drawing from undefined counts and probabilities would give meaningless
    // samples or end the process inside the math library: stop here instead,
    // before any directory is created.
    if (!modelFile.is_open()) {
        console() << "Can not open the file " << modelFilename << std::endl;
        rejectModelFile(modelFilename, "it can not be opened for reading");
    }
    console() << "Reading the model file " << modelFilename << std::endl;

    // Reads the next line (a missing one reads as empty) and returns the
    // problem to report when it is missing.
    std::string line;
    auto readNextLine = [&](int lineNumber, const char* what) {
        if (!std::getline(modelFile, line)) {
            line.clear();
            return std::string("it ends before line ") + std::to_string(lineNumber) +
                   ", which should hold " + what;
        }
        return std::string();
    };

    std::string missing = readNextLine(1, "the number of vertices N");
    console() << "First line " << line << std::endl;
    std::string token = StringTokenizer(line, delim).nextToken();
    const int readN = std::atoi(token.c_str());
    numOfVertices = static_cast<uint32_t>(readN);
    console() << "numOfVertices = " << readN << std::endl;
    if (!missing.empty()) rejectModelFile(modelFilename, missing);
    if (token.compare(0, 6, "alpha:") == 0)
        rejectModelFile(modelFilename,
                        "it is a labelled best-model file of the estimation modes (its first line "
                        "is \"alpha:\"), but a fitted model file is expected: N on line 1, K on "
                        "line 2, then the five lines of a parameter file");
    if (!isPositiveCount(token))
        rejectModelFile(modelFilename,
                        "line 1 should hold the number of vertices N, a positive integer, but "
                        "holds " + quoted(line));

    missing = readNextLine(2, "the number of classes K");
    console() << "Second line " << line << std::endl;
    token = StringTokenizer(line, delim).nextToken();
    const int readK = std::atoi(token.c_str());
    numOfClasses = static_cast<uint32_t>(readK);
    console() << "numOfClasses = " << readK << std::endl;
    if (!missing.empty()) rejectModelFile(modelFilename, missing);
    if (!isPositiveCount(token))
        rejectModelFile(modelFilename,
                        "line 2 should hold the number of classes K, a positive integer, but "
                        "holds " + quoted(line));

    std::vector<std::string> tokens;
    missing = readNextLine(3, "the class proportions");
    console() << "Third line " << line << std::endl;
    readVectorLine(line, delim, alpha, numOfClasses, tokens);
    for (uint32_t k = 0; k < numOfClasses && k < tokens.size(); ++k) console() << alpha[k] << "\t";
    console() << std::endl;
    if (!missing.empty()) rejectModelFile(modelFilename, missing);
    checkVectorLine(modelFilename, 3, "class proportions", tokens, numOfClasses);
    // Summed in index order and in extended precision, as the multinomial
    // draw sums them before it checks the total.
    long double alphaSum = 0;
    for (uint32_t k = 0; k < numOfClasses; ++k) {
        if (alpha[k] < 0)
            rejectModelFile(modelFilename, "the class proportion " + std::to_string(k + 1) +
                                               " on line 3 is negative: " + quoted(tokens[k]));
        alphaSum += alpha[k];
    }
    if (std::fabs(static_cast<double>(alphaSum - 1.0L)) > PROBABILITY_SUM_TOLERANCE) {
        std::ostringstream sum;
        sum.precision(17);
        sum << static_cast<double>(alphaSum);
        rejectModelFile(modelFilename,
                        "the class proportions on line 3 should sum to 1 (within 1e-7), but sum "
                        "to " + sum.str());
    }

    missing = readNextLine(4, "the excess-trust parameters");
    console() << "Forth line " << line << std::endl;
    readVectorLine(line, delim, excessTrustTheta, numOfClasses, tokens);
    if (!missing.empty()) rejectModelFile(modelFilename, missing);
    checkVectorLine(modelFilename, 4, "excess-trust parameters", tokens, numOfClasses);

    missing = readNextLine(5, "the negative-density parameter");
    console() << "Fifth line " << line << std::endl;
    if (!missing.empty()) rejectModelFile(modelFilename, missing);
    negDenTheta = readScalarLine(modelFilename, 5, "the negative-density parameter", line, delim);

    missing = readNextLine(6, "the negative-reciprocity parameter");
    console() << "Sixth line " << line << std::endl;
    if (!missing.empty()) rejectModelFile(modelFilename, missing);
    negRecTheta =
        readScalarLine(modelFilename, 6, "the negative-reciprocity parameter", line, delim);

    missing = readNextLine(7, "the positive-reciprocity parameter");
    console() << "Seventh line " << line << std::endl;
    if (!missing.empty()) rejectModelFile(modelFilename, missing);
    posRecTheta =
        readScalarLine(modelFilename, 7, "the positive-reciprocity parameter", line, delim);

    // A sample of N vertices fills at most N classes; the refit of more
    // spends work that grows with K squared on classes no vertex can hold.
    if (numOfClasses > numOfVertices) {
        std::cerr << "The fitted model file " << modelFilename << " has K = " << numOfClasses
                  << " classes, more than its N = " << numOfVertices
                  << " vertices: K must be from 1 to N; no sample is drawn" << std::endl;
        std::exit(EXIT_BAD_INPUT);
    }
    // The tables grow with K squared, a sample with the expected ties and a
    // refit with N times K: refused from their sizes before they are made.
    refuseBeyondMemory(modelFilename, -1);
    try {
        computeDyadProbabilities(modelFilename);
        expectedTies = computeExpectedTies();
        refuseBeyondMemory(modelFilename, expectedTies);
        normalizeDyadProbs();
        modelFile.close();
        moreInitialization();
    } catch (const std::bad_alloc&) {
        rejectModelFile(modelFilename, "the sampler's tables for N = " +
                                           std::to_string(numOfVertices) + " vertices and K = " +
                                           std::to_string(numOfClasses) +
                                           " classes do not fit in memory");
    }
}

void ExcessTrustParametricBoostrapSampler::computeDyadProbabilities(const char* modelFilename) {
    const uint32_t K = numOfClasses;
    const DyadParameters network{negDenTheta, negRecTheta, posRecTheta};
    const DoubleVector& e = excessTrustTheta;

    // An overflowed weight leaves no defined probability to draw from: every
    // pair is checked before the table is made.
    for (uint32_t k = 0; k < K; ++k)
        for (uint32_t l = 0; l <= k; ++l) {
            double weights[kNumDyadStates];
            if (!std::isfinite(formDyadWeights(e[k], e[l], network, weights)))
                rejectModelFile(modelFilename,
                                "the dyad-state weights of the classes " + std::to_string(l) +
                                    " and " + std::to_string(k) +
                                    " overflow: the parameters on lines 4 to 7 are too large "
                                    "in absolute value");
        }

    dyadProbs.assign(K, std::vector<DyadStateProbabilities>(K));
    for (uint32_t k = 0; k < K; ++k)
        for (uint32_t l = 0; l <= k; ++l) {
            DyadStateProbabilities& probs = dyadProbs[k][l];
            formDyadProbabilities(e[k], e[l], network, probs);
            if (l == k) continue;
            for (int s = 0; s < kNumDyadStates; ++s)
                dyadProbs[l][k][s] = probs[mirroredDyadState(s)];
        }
}

double ExcessTrustParametricBoostrapSampler::computeExpectedTies() const {
    long double perDyad = 0;
    for (uint32_t k = 0; k < numOfClasses; ++k) {
        long double row = 0;
        for (uint32_t l = 0; l < numOfClasses; ++l) {
            const DyadStateProbabilities& p = dyadProbs[k][l];
            long double oneTie = 0, twoTies = 0;
            for (int s = 0; s < kNumDyadStates; ++s) {
                if (dyadStateTies(s) == 1) oneTie += p[s];
                if (dyadStateTies(s) == 2) twoTies += p[s];
            }
            row += alpha[l] * (oneTie + 2 * twoTies);
        }
        perDyad += alpha[k] * row;
    }
    const long double n = numOfVertices;
    return static_cast<double>(n * (n - 1) / 2 * perDyad);
}

void ExcessTrustParametricBoostrapSampler::refuseBeyondMemory(const char* modelFilename,
                                                              double ties) const {
    const BootstrapMemoryNeed need =
        bootstrapMemoryNeed(numOfVertices, numOfClasses, ties < 0 ? 0 : ties);
    const MemoryLimit available = usableMemory();
    if (available.bytes <= 0 || need.total() <= available.bytes) return;
    std::ostringstream what;
    what.precision(3);
    what << "N = " << numOfVertices << " vertices, K = " << numOfClasses << " classes";
    if (ties >= 0) what << " and about " << ties << " ties per sample";
    std::cerr << "The fitted model file " << modelFilename << " cannot be bootstrapped here: "
              << what.str() << " need at least " << describeBytes(need.total())
              << " of memory (class tables " << describeBytes(need.tableBytes)
              << ", drawing a sample " << describeBytes(need.drawingBytes) << ", refitting it "
              << describeBytes(need.refitBytes) << "), but " << describeBytes(available.bytes)
              << " are available (" << available.source << "); no sample is drawn"
              << std::endl;
    std::exit(EXIT_BAD_INPUT);
}

void ExcessTrustParametricBoostrapSampler::printModel2File(std::ofstream& modelFile) {
    for (uint32_t k = 0; k < numOfClasses; ++k) modelFile << alpha[k] << "\t";
    modelFile << "\n";
    for (uint32_t k = 0; k < numOfClasses; ++k) modelFile << excessTrustTheta[k] << "\t";
    modelFile << "\n";
    modelFile << negDenTheta << "\n";
    modelFile << negRecTheta << "\n";
    modelFile << posRecTheta << "\n";
}

void ExcessTrustParametricBoostrapSampler::generateSample(EdgeList& Y, UnsignedIntVector& Z) {
    const uint32_t N = numOfVertices;
    const int K = static_cast<int>(numOfClasses);
    std::vector<double> classProbs(alpha.begin(), alpha.end());
    std::vector<int> classCounts(numOfClasses, 0);
    std::vector<int> stateCounts(kNumDyadStates, 0);

    // The order of draws is part of the output: N class draws, then one state
    // draw per dyad in the order (1,0), (2,0), (2,1), (3,0), ...
    Z.assign(N, 0);
    for (uint32_t i = 0; i < N; ++i) {
        rmultinom(1, classProbs.data(), K, classCounts.data());
        // With one trial the draw puts its count on exactly one class; the
        // last class is where the draw leaves any remainder.
        uint32_t drawn = numOfClasses - 1;
        for (uint32_t k = 0; k < numOfClasses; ++k)
            if (classCounts[k] != 0) {
                drawn = k;
                break;
            }
        Z[i] = drawn;
    }

    Y.clear();
    for (uint32_t i = 0; i < N; ++i) {
        for (uint32_t j = 0; j < i; ++j) {
            rmultinom(1, dyadProbs[Z[i]][Z[j]].data(), kNumDyadStates, stateCounts.data());
            int state = kNumDyadStates;
            for (int s = 0; s < kNumDyadStates; ++s)
                if (stateCounts[s] != 0) {
                    state = s;
                    break;
                }
            if (state >= kNumDyadStates) {
                console() << "ERROR!!! Undefined dyad value!" << std::endl;
                continue;
            }
            // The tie from i to j is appended before the tie from j to i.
            const DyadState& drawn = kDyadStates[state];
            if (drawn.tieAToB != 0) Y.push_back(Edge{i, j, drawn.tieAToB});
            if (drawn.tieBToA != 0) Y.push_back(Edge{j, i, drawn.tieBToA});
        }
    }
}

void ExcessTrustParametricBoostrapSampler::initializeModelParameters() {
    MMExcessTrustModel* target = dynamic_cast<MMExcessTrustModel*>(model);
    if (target == nullptr || target->excessTrustTheta.size() < numOfClasses) {
        console() << "ExcessTrustParametricBoostrapSampler::initializeModelParameters: the model "
                     "is not configured for "
                  << numOfClasses << " classes" << std::endl;
        return;
    }
    for (uint32_t k = 0; k < numOfClasses; ++k) target->excessTrustTheta[k] = excessTrustTheta[k];
    target->negDenTheta = negDenTheta;
    target->negRecTheta = negRecTheta;
    target->posRecTheta = posRecTheta;
}

void ExcessTrustParametricBoostrapSampler::moreInitialization() {}

}  // namespace korvane
