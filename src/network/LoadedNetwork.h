#ifndef KORVANE_NETWORK_LOADEDNETWORK_H
#define KORVANE_NETWORK_LOADEDNETWORK_H

#include <cstdint>
#include <memory>
#include <string>

#include "model/signed/DegreeGroups.h"
#include "model/signed/SignedDegreeStatistics.h"
#include "network/EngineSettings.h"
#include "util/ConfigurationFile.h"

namespace korvane {

// The network that an estimation fits, with the settings it is fitted
// under: the settings of its configuration and the network's sufficient
// statistics, which is all that the fits of modes 0, 1 and 3 and of
// korvane-study read of it. Loaded once, it may be given to several fits
// (EMEngine, GroupedEstimation, the class counts of a study). It is made
// from its settings and statistics, however these were come by: today from
// a configuration file and the network file it names
// (NetworkConfiguration::loadNetwork).
class LoadedNetwork {
public:
    // A network of at least one vertex and one tie.
    LoadedNetwork(const EngineSettings& settings, SignedDegreeStatistics statistics);

    const EngineSettings& settings() const { return engineSettings; }
    const SignedDegreeStatistics& statistics() const { return network; }
    uint32_t numOfVertices() const { return network.numOfVertices; }
    // The network file, as the settings name it.
    const std::string& fileName() const { return engineSettings.networkFile; }

    // What the fits over degree groups read of the network: its vertices
    // grouped by their received-sign sums, and its sign counts.
    DegreeGroups degreeGroups() const;
    NetworkSignCounts signCounts() const;

    // Throws UnusableInput (status -1), with the reason printed, unless the
    // class count is from 1 to N and the floors of tau and alpha stay below
    // 1/K.
    void requireClassCount(int numOfClasses) const;
    // The class count of a fit of this network: classesSetBefore, or the
    // configuration's when that is -1, as requireClassCount takes it. The
    // edge cases of the network for it (model/signed/Identifiability.h) are
    // written on standard error: a statistic at the edge of its range puts
    // an estimate at infinity, whatever the runs do.
    int fitClassCount(int classesSetBefore) const;

private:
    EngineSettings engineSettings;
    SignedDegreeStatistics network;
};

// The configuration file of an estimation, read: its settings, checked, and
// what it says of the network to load.
class NetworkConfiguration {
public:
    // Reads the file and takes its settings (EngineSettings::read, with the
    // floors below 1/K of classesSetBefore when it is not -1, else of
    // Num_Of_Clusters). Throws UnusableInput, with the problems printed, when
    // the model type is not 1 or a value lies outside its range.
    NetworkConfiguration(const char* configurationFile, const char* delim, int classesSetBefore);

    const EngineSettings& settings() const { return engineSettings; }

    // Loads the network file that the configuration names. Throws
    // UnusableInput (status -1), with the reason printed, when the
    // configuration names no network or no layout, or one that is neither 0
    // nor 1, records a preparation whose files the network is not one of, or
    // when the network cannot be estimated: the file cannot be read, or holds
    // no vertex or no tie.
    std::shared_ptr<const LoadedNetwork> loadNetwork() const;

private:
    std::string fileName;
    ConfigurationFile file;
    EngineSettings engineSettings;
};

}  // namespace korvane

#endif
