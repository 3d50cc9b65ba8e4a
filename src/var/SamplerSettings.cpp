#include "var/SamplerSettings.h"

#include <climits>
#include <iostream>
#include <limits>
#include <string>

#include "format/ConfigurationKeys.h"
#include "model/DataTypes.h"
#include "run/Console.h"
#include "util/ExitStatus.h"
#include "util/UnusableInput.h"

namespace korvane {

void SamplerSettings::read(ConfigurationFile& file, unsigned numOfClasses) {
    const SamplerSettings defaults;
    modelType = file.integer(configuration::kModelType, defaults.modelType, INT_MIN, INT_MAX);
    if (file.reportProblems()) throw UnusableInput(EXIT_BAD_INPUT);
    if (modelType != BOOTSTRAP_NR_MM_EXCESS_TRUST_GRAPH) {
        ProblemLine() << "Model type must be specified!!!";
        file.reportModelType(BOOTSTRAP_NR_MM_EXCESS_TRUST_GRAPH, "the bootstrap (mode 2)");
        throw UnusableInput(EXIT_BAD_INPUT);
    }

    // Checked before any sample is drawn; the floors below 1/K of the fitted
    // model, when it has been read.
    maxNumOfESteps = file.integer("Max_Num_Of_E_Steps", defaults.maxNumOfESteps, 0, INT_MAX);
    maxNumOfEMIterations =
        file.integer("Max_Num_Of_EM_Iterations", defaults.maxNumOfEMIterations, 0, INT_MAX);
    const RealRange floor = classFloorRange(
        numOfClasses, "the K = " + std::to_string(numOfClasses) + " classes of the fitted model");
    minTau = file.real("Min_Tau", defaults.minTau, floor);
    minAlpha = file.real("Min_Alpha", defaults.minAlpha, floor);
    const RealRange precision{0, true, std::numeric_limits<double>::infinity(), false, ""};
    tauPrecision = file.real("Tau_Precision", defaults.tauPrecision, precision);
    paramPrecision = file.real("ParamPrecision", defaults.paramPrecision, precision);
    randomizedInit = file.integer("Randomized_Init", defaults.randomizedInit, INT_MIN, INT_MAX);
    samplerStream =
        file.integer("Sampler_Stream", defaults.samplerStream, kCounterStreams, kFromToGenerator);
    samplerSeed = file.integer(configuration::kSamplerSeed, defaults.samplerSeed, 0, INT_MAX);
    // Classes are realigned by default where the refit's classes can come
    // out in another order than the generating ones: the refit over the
    // received-sign sums orders its classes by their thresholds.
    alignClasses = file.integer("Align_Classes", randomizedInit == 3 ? 1 : 0, 0, 1);
    refitSamples = file.integer("Refit_Samples", defaults.refitSamples, 0, 1);
    numOfEMRuns = defaults.numOfEMRuns;
    minPi = defaults.minPi;
    if (file.reportProblems()) throw UnusableInput(EXIT_BAD_INPUT);
}

void SamplerSettings::requireKnownStart(const ConfigurationFile& file, const char* fileName) const {
    // Any other start would leave the refit model unstarted and its parameters
    // would be written as if they were estimates: refuse before drawing.
    if (randomizedInit < 0 || randomizedInit > 3) {
        ProblemLine()
            << "Randomized_Init in the configuration file " << fileName
            << " must be 0 (start from the true classes), 1 (partly from the true"
               " classes), 2 (random classes) or 3 (over the received-sign sums, from the true"
               " classes' thresholds), but is "
            << file.text("Randomized_Init");
        throw UnusableInput(EXIT_BAD_INPUT);
    }
}

}  // namespace korvane
