#ifndef KORVANE_SIGNEDNETWORKS_H
#define KORVANE_SIGNEDNETWORKS_H

#ifndef MATHLIB_STANDALONE
#define MATHLIB_STANDALONE
#endif
#include <Rmath.h>

#include "model/ProcessSeed.h"

// Command-line driver: run mode 0 or 1 (estimation without or with a trace of
// every EM iteration), mode 2 (parametric bootstrap) and mode 3 (estimation
// over the distinct received-sign sums).

int runSignedNetworkExperiments(int argc, char** argv);

int estimateParameters(const char* confFile, const char* outputDir, unsigned numOfClusters,
                       unsigned fromRun, unsigned toRun);
int estimateParametersWithCovergenceDetails(const char* confFile, const char* outputDir,
                                            unsigned numOfClusters, unsigned fromRun,
                                            unsigned toRun);
// Mode 3: estimation over the distinct received-sign sums, every run to
// convergence, into the result files of mode 0.
int estimateOverDegreeGroups(const char* confFile, const char* outputDir, unsigned numOfClusters,
                             unsigned fromRun, unsigned toRun);
int sampleSignedNetworksForStdErrors(unsigned fromSampleIndex, unsigned toSampleIndex,
                                     const char* modelFilename, const char* confFile,
                                     const char* outputDir);

// The seeding of the process-wide generator from a run or sample range
// (model/ProcessSeed.h).
using korvane::seedRandomGenerator;

#endif
