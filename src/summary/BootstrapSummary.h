#ifndef KORVANE_SUMMARY_BOOTSTRAPSUMMARY_H
#define KORVANE_SUMMARY_BOOTSTRAPSUMMARY_H

#include <string>
#include <vector>

#include "summary/BootstrapResults.h"
#include "summary/TsvTable.h"

// The bootstrap distribution of every estimate: mean, standard error and a
// 95 % percentile interval per parameter, and the bias against the model
// that generated the samples.

namespace korvane {

struct ParameterSummary {
    std::string name;
    std::vector<double> values;  // the finite values, in sample order
    size_t numOfNonFinite = 0;   // refits whose value was NaN or infinite
    double mean = 0.0;
    double standardError = 0.0;
    double lowerPercentile = 0.0;  // 2.5 %
    double upperPercentile = 0.0;  // 97.5 %
    bool hasGeneratingValue = false;
    double generatingValue = 0.0;
    double bias = 0.0;  // mean - generating value
    // Of the refits behind the statistics (those with a finite value), the
    // ones with a row in a refits table, and of these the ones that
    // converged, that carry any mark, and that mark this row's parameter
    // extreme (the bound and ICL rows are no parameter).
    size_t numOfTabled = 0;
    // Of the tabled ones, those whose refit had a convergence test (a bound
    // change formed each iteration); converged is a share of these.
    size_t numOfTested = 0;
    size_t numOfConverged = 0;
    size_t numOfMarked = 0;
    bool isParameter = false;
    size_t numOfExtreme = 0;
};

// Names of the rows for K classes: alpha[0] ... alpha[K-1],
// excessTrustTheta[0] ..., negDenTheta, negRecTheta, posRecTheta,
// lowerBound, ICL.
std::vector<std::string> bootstrapRowNames(size_t numOfClasses);

// One summary per row name. Values that are not finite are left out of
// every statistic of their row and counted. With a generating model (which
// must have the estimates' number of classes) the parameter rows get its
// value and the bias; the bound and ICL rows have none.
std::vector<ParameterSummary> summarizeBootstrap(const BootstrapEstimates& estimates,
                                                 const FittedModel* generatingModel);

// Columns parameter, n, mean, se, p2.5, p97.5, and with a generating model
// also generating and bias. With refit tables also converged (a share of the
// tested refits), marked and extreme: shares of the row's refits with a table
// row (numOfTabled), each
// NOT_FROM_A_REFIT_TABLE where the row has no such refit (and extreme on the
// bound and ICL rows).
TsvTable bootstrapTable(const std::vector<ParameterSummary>& rows, bool withGeneratingModel,
                        bool withRefitTables = false);

inline constexpr const char* NOT_FROM_A_REFIT_TABLE = "NA";

// Below this agreement (the expected share of a sample's vertices whose
// refitted class is their generating class under the matching), a refit's
// classes do not correspond clearly to the generating ones: its values of
// alpha[k] and excessTrustTheta[k] may belong to another class, so the
// per-class standard errors mix classes.
inline constexpr double WEAK_CLASS_AGREEMENT = 0.9;

// Of the refits with a row in a refits table that records a matching of
// their classes to the generating ones (newer builds): how many there are,
// how many were reordered, and which have an agreement below
// WEAK_CLASS_AGREEMENT.
struct ClassMatchingCounts {
    size_t numOfMatched = 0;
    size_t numOfReordered = 0;
    std::vector<unsigned long> weakSamples;  // sample indices, in sample order
};

ClassMatchingCounts countClassMatchings(const BootstrapEstimates& estimates);

}  // namespace korvane

#endif
