#ifndef KORVANE_SIGNEDNETWORKS_H
#define KORVANE_SIGNEDNETWORKS_H

#ifndef MATHLIB_STANDALONE
#define MATHLIB_STANDALONE
#endif
#include <Rmath.h>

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

// Seeds the process-wide generator with the two seeds of a run or sample
// range. A seed that is a fixed point of the generator's update (0 for either
// seed, 2422800383 for the first, 1179647999 for the second) would make every
// draw degenerate or loop forever, so it is replaced by a fixed ordinary
// value; every other seed is used as it is.
void seedRandomGenerator(unsigned seed1, unsigned seed2);

#endif
