/*
 * Condenses the refits of a bootstrap into one summary row per parameter, plus one each for the
 * bound and the ICL, and lays the rows out as a table. summarizeBootstrap depends on a shared
 * order: flatten puts the values of a model in the sequence in which bootstrapRowNames lists the
 * names, so value r belongs to row r. It first collects values and refit counts sample by sample,
 * then forms the statistics from them. bootstrapTable prints finished rows and computes nothing
 * but the shares.
 */
#include "summary/BootstrapSummary.h"

#include <algorithm>
#include <cmath>

#include "summary/Statistics.h"

namespace korvane {

namespace {

// The values of one model in the order of the row names (without the bound
// and the ICL).
std::vector<double> flatten(const ModelParameters& parameters) {
    // For two classes this gives seven values: two alpha, two excess-trust and the three
    // network-wide parameters. The order must be changed together with bootstrapRowNames.
    std::vector<double> values = parameters.alpha;
    values.insert(values.end(), parameters.excessTrustTheta.begin(),
                  parameters.excessTrustTheta.end());
    values.push_back(parameters.negDenTheta);
    values.push_back(parameters.negRecTheta);
    values.push_back(parameters.posRecTheta);
    return values;
}

}  // namespace

// Gives 2K + 5 names, nine for two classes, with classes counted from 0. The names also serve to
// look up extreme parameters in the refit rows, so their spelling matters beyond display.
std::vector<std::string> bootstrapRowNames(size_t numOfClasses) {
    std::vector<std::string> names;
    for (size_t k = 0; k < numOfClasses; ++k) names.push_back("alpha[" + std::to_string(k) + "]");
    for (size_t k = 0; k < numOfClasses; ++k)
        names.push_back("excessTrustTheta[" + std::to_string(k) + "]");
    for (const char* name : {"negDenTheta", "negRecTheta", "posRecTheta", "lowerBound", "ICL"})
        names.push_back(name);
    return names;
}

std::vector<ParameterSummary> summarizeBootstrap(const BootstrapEstimates& estimates,
                                                 const FittedModel* generatingModel) {
    // K comes from the first sample, as the reading has made sure that the samples agree. Without
    // samples K is 0 and the five rows that do not depend on classes remain, with no values.
    const size_t numOfClasses =
        estimates.samples.empty() ? 0 : estimates.samples.front().parameters.alpha.size();
    const std::vector<std::string> names = bootstrapRowNames(numOfClasses);
    std::vector<ParameterSummary> rows(names.size());
    for (size_t r = 0; r < names.size(); ++r) {
        rows[r].name = names[r];
        rows[r].isParameter = r + 2 < names.size();  // all but lowerBound and ICL
    }

    for (const SampleEstimate& sample : estimates.samples) {
        std::vector<double> values = flatten(sample.parameters);
        values.push_back(sample.lowerBound);
        values.push_back(sample.icl);
        const run_table::Row& refit = sample.refitRow;
        for (size_t r = 0; r < rows.size(); ++r) {
            ParameterSummary& row = rows[r];
            // Sorted out value by value: a sample with an infinite ICL is left out of that row and
            // still counts in the others. The refit counts below are skipped with it, so they
            // refer to values the row holds.
            if (!std::isfinite(values[r])) {
                ++row.numOfNonFinite;
                continue;
            }
            row.values.push_back(values[r]);
            // The value enters the statistics either way; without a refit row nothing is known of
            // how the refit ended, so it stays out of the counts that the shares divide by.
            if (!sample.hasRefitRow) continue;
            ++row.numOfTabled;
            // Refits of fixed iterations (no bound change formed) have no
            // test to converge by: they count for no share of converged.
            const bool tested =
                refit.hasRelativeBoundChange || refit.ended == run_table::Ending::Converged;
            if (tested) ++row.numOfTested;
            if (refit.ended == run_table::Ending::Converged) ++row.numOfConverged;
            if (refit.marks.any()) ++row.numOfMarked;
            const std::vector<std::string>& extreme = refit.marks.extremeParameters;
            // Refit rows list extreme parameters by name, so one refit can be extreme in one row
            // and not in another, while its other marks count in the rows of all its finite
            // values.
            if (row.isParameter &&
                std::find(extreme.begin(), extreme.end(), row.name) != extreme.end())
                ++row.numOfExtreme;
        }
    }

    std::vector<double> generating;
    // Holds 2K + 3 values, two fewer than there are rows, or none without a model. The test on r
    // below therefore leaves the bound and the ICL without a generating value. The pairing is by
    // position and presumes the same number of classes as the samples.
    if (generatingModel != nullptr) generating = flatten(generatingModel->parameters);
    for (size_t r = 0; r < rows.size(); ++r) {
        ParameterSummary& row = rows[r];
        row.mean = mean(row.values);
        row.standardError = sampleStandardDeviation(row.values);
        // The two percentiles enclose the middle 95 % of the refits.
        row.lowerPercentile = percentile(row.values, 0.025);
        row.upperPercentile = percentile(row.values, 0.975);
        if (r < generating.size()) {
            row.hasGeneratingValue = true;
            row.generatingValue = generating[r];
            // Positive where the refits lie above the value that generated the samples on average.
            row.bias = row.mean - row.generatingValue;
        }
    }
    return rows;
}

ClassMatchingCounts countClassMatchings(const BootstrapEstimates& estimates) {
    ClassMatchingCounts counts;
    for (const SampleEstimate& sample : estimates.samples) {
        const class_fields::ClassFields& classes = sample.refitRow.classes;
        // Without a refit row, refitRow holds default values that say nothing of the refit, so
        // hasRefitRow is tested first.
        if (!sample.hasRefitRow || !classes.matched) continue;
        ++counts.numOfMatched;
        if (classes.reordered) ++counts.numOfReordered;
        // Independent of reordering: a matching that left the classes in place can be weak too.
        // The samples are listed in the order of the estimates.
        if (classes.agreement < WEAK_CLASS_AGREEMENT)
            counts.weakSamples.push_back(sample.sampleIndex);
    }
    return counts;
}

namespace {

// A count of zero refits to divide by gives the marker for a missing value instead of a division
// by zero; 3 of 4 gives 0.75.
std::string share(size_t count, size_t of) {
    return of == 0 ? std::string(NOT_FROM_A_REFIT_TABLE)
                   : formatNumber(static_cast<double>(count) / static_cast<double>(of));
}

}  // namespace

TsvTable bootstrapTable(const std::vector<ParameterSummary>& rows, bool withGeneratingModel,
                        bool withRefitTables) {
    std::vector<std::string> header = {"parameter", "n", "mean", "se", "p2.5", "p97.5"};
    // The optional columns are added under the same two conditions and in the same order as the
    // cells of the rows below; both places must change together.
    if (withGeneratingModel) {
        header.push_back("generating");
        header.push_back("bias");
    }
    if (withRefitTables)
        for (const char* column : {"converged", "marked", "extreme"}) header.push_back(column);
    TsvTable table(header);
    for (const ParameterSummary& row : rows) {
        std::vector<std::string> cells = {row.name,
                                          std::to_string(row.values.size()),
                                          formatNumber(row.mean),
                                          formatNumber(row.standardError),
                                          formatNumber(row.lowerPercentile),
                                          formatNumber(row.upperPercentile)};
        if (withGeneratingModel) {
            // The bound and the ICL have no generating value and get NA, which keeps the row as
            // wide as the header.
            cells.push_back(row.hasGeneratingValue ? formatNumber(row.generatingValue) : "NA");
            cells.push_back(row.hasGeneratingValue ? formatNumber(row.bias) : "NA");
        }
        if (withRefitTables) {
            // Convergence is divided by the refits that had a test, the other two shares by those
            // with a refit row. With ten tabled, eight tested and six converged the share is 0.75,
            // not 0.6.
            cells.push_back(share(row.numOfConverged, row.numOfTested));
            cells.push_back(share(row.numOfMarked, row.numOfTabled));
            cells.push_back(row.isParameter ? share(row.numOfExtreme, row.numOfTabled)
                                            : std::string(NOT_FROM_A_REFIT_TABLE));
        }
        table.addRow(cells);
    }
    return table;
}

}  // namespace korvane
