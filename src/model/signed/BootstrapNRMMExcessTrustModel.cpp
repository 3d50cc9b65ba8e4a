/*
 * Gives tau a hard random start, in which each vertex's row is 1 in one uniformly drawn class and
 * 0 elsewhere. Both overloads first make sure the rows exist, then draw the classes in ascending
 * vertex order and end in finishReset(); one takes its randomness from R's generator, the other
 * from the caller's counter stream.
 */
#include "model/signed/BootstrapNRMMExcessTrustModel.h"

#include <vector>

#include <Rmath.h>

#include "run/Console.h"
#include "run/DrawOrder.h"

namespace korvane {

BootstrapNRMMExcessTrustModel::BootstrapNRMMExcessTrustModel() {}

BootstrapNRMMExcessTrustModel::~BootstrapNRMMExcessTrustModel() {}

void BootstrapNRMMExcessTrustModel::resetParameters() {
    console() << "BootstrapNRMMExcessTrustModel::resetParameters()" << std::endl;
    // The rows may have moved to an estimate (takeParameters).
    ensureTauRows();
    const uint32_t K = numOfClasses;
    for (uint32_t i = 0; i < numOfVertices; ++i)
        for (uint32_t k = 0; k < K; ++k) tau[i][k] = 0;
    std::vector<double> selectedProbs(K, 1.0 / K);
    std::vector<int> z_i(K, 0);
    {
        // One multinomial trial per vertex, in vertex order: the order of
        // draws is part of the output.
        RandomDrawSection draws;
        for (uint32_t i = 0; i < numOfVertices; ++i) {
            rmultinom(1, selectedProbs.data(), static_cast<int>(K), z_i.data());
            // A single trial leaves one 1 in z_i, so {0, 0, 1} selects class 2. The scan stops at
            // K - 1 and can't run past the row.
            uint32_t selectedClass = 0;
            while (selectedClass + 1 < K && z_i[selectedClass] == 0) ++selectedClass;
            tau[i][selectedClass] = 1;
        }
    }
    finishReset();
}

void BootstrapNRMMExcessTrustModel::resetParameters(CounterStream& stream) {
    console() << "BootstrapNRMMExcessTrustModel::resetParameters()" << std::endl;
    ensureTauRows();
    const uint32_t K = numOfClasses;
    for (uint32_t i = 0; i < numOfVertices; ++i) {
        for (uint32_t k = 0; k < K; ++k) tau[i][k] = 0;
        uint32_t selectedClass = static_cast<uint32_t>(stream.uniform() * K);
        // The product can round up to K, which would index past the row.
        if (selectedClass >= K) selectedClass = K - 1;
        tau[i][selectedClass] = 1;
    }
    finishReset();
}

}  // namespace korvane
