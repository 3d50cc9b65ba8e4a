#include "network/LoadedNetwork.h"

#include <iostream>
#include <utility>

#include "model/signed/Identifiability.h"
#include "run/Console.h"
#include "util/ExitStatus.h"
#include "util/UnusableInput.h"

namespace korvane {

LoadedNetwork::LoadedNetwork(const EngineSettings& settings, SignedDegreeStatistics statistics)
    : engineSettings(settings), network(std::move(statistics)) {}

DegreeGroups LoadedNetwork::degreeGroups() const {
    return DegreeGroups::of(network.excessTrustDegrees);
}

NetworkSignCounts LoadedNetwork::signCounts() const {
    return NetworkSignCounts{network.negDensity, network.negReciprocity, network.posReciprocity};
}

void LoadedNetwork::requireClassCount(int numOfClasses) const {
    // A fit cannot have more classes than vertices, and the floors must stay
    // below 1/K: a count that the network cannot hold is refused before its
    // K-by-K tables are made.
    const uint32_t N = network.numOfVertices;
    if (numOfClasses < 1 || static_cast<uint32_t>(numOfClasses) > N) {
        std::cerr << "The number of classes K must be from 1 to " << N
                  << " (the number of vertices of the network), but is " << numOfClasses
                  << std::endl;
        throw UnusableInput(EXIT_BAD_INPUT);
    }
    engineSettings.requireFloorsBelowOneOver(numOfClasses);
}

int LoadedNetwork::fitClassCount(int classesSetBefore) const {
    const int K = classesSetBefore == -1 ? engineSettings.configuredClasses : classesSetBefore;
    requireClassCount(K);
    writeBoundaryWarnings(std::cerr,
                          boundaryWarnings(networkCounts(network), static_cast<uint32_t>(K)));
    return K;
}

NetworkConfiguration::NetworkConfiguration(const char* configurationFile, const char* delim,
                                           int classesSetBefore)
    : fileName(configurationFile) {
    file.read(configurationFile, delim);
    engineSettings.read(file, classesSetBefore);
}

std::shared_ptr<const LoadedNetwork> NetworkConfiguration::loadNetwork() const {
    engineSettings.requireNetwork(file);
    engineSettings.requireWholePreparation(file, fileName);
    SignedDegreeStatistics statistics;
    const NetworkFileLoad load =
        readSignedDegreeStatistics(engineSettings.networkFile.c_str(), engineSettings.networkFormat,
                                   engineSettings.networkDelimiter(), statistics);
    // Without a vertex there is nothing to estimate: every later step would
    // divide by N.
    if (!load.loaded) {
        ProblemLine() << "The network in " << engineSettings.networkFile
                      << " cannot be estimated: the file could not be read, holds no vertex or "
                         "no readable tie. "
                         "I am quitting now!";
        throw UnusableInput(EXIT_BAD_INPUT);
    }
    // Whatever left no tie (every line skipped, or none there), a fit
    // would only describe the skips. The refits of the bootstrap load their
    // samples without this check: a drawn sample may have no tie.
    if (statistics.numOfEdges == 0) {
        std::cerr << "The network file " << engineSettings.networkFile << " holds "
                  << statistics.numOfVertices
                  << " vertices but no tie (after the lines reported as skipped): there is "
                     "nothing to estimate"
                  << std::endl;
        throw UnusableInput(EXIT_BAD_INPUT);
    }
    return std::make_shared<const LoadedNetwork>(engineSettings, std::move(statistics));
}

}  // namespace korvane
