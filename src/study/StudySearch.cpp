/*
 * Searches a range of class counts on one network and widens it while the best ICL lies at its
 * top. run() hands each stretch of K to classCounts, then tabulate() turns the collected states
 * into rows and chooses among them; that choice decides whether another stretch follows.
 */
#include "study/StudySearch.h"

#include <algorithm>

#include "format/Icl.h"
#include "model/signed/Identifiability.h"

namespace korvane {
namespace study {

namespace {

// In each group of equal classes one counts as the original and the rest as copies: five classes
// with one group of three give 2 copies and 3 distinct classes.
unsigned long distinctClasses(const std::vector<double>& theta) {
    unsigned long copies = 0;
    for (const auto& group : duplicatedClasses(theta)) copies += group.size() - 1;
    return theta.size() - copies;
}

// The result points to the caller's groups instead of holding them, so they must outlive its use.
GroupedNetwork groupedNetwork(const LoadedNetwork& network, const DegreeGroups& groups) {
    GroupedNetwork grouped;
    grouped.groups = &groups;
    grouped.counts = network.signCounts();
    grouped.minTau = network.settings().minTau;
    grouped.minAlpha = network.settings().minAlpha;
    return grouped;
}

ClassCountSearchRules searchRules(const StudyRange& range) {
    ClassCountSearchRules rules;
    rules.seed = range.seed;
    rules.firstStarts = range.starts;
    rules.agreeingRuns = range.agree;
    rules.maxRuns = range.maxRuns;
    return rules;
}

}  // namespace

// The initialisers depend on the order of the members in the class: groups comes before kMax,
// which is capped by its vertex count, and before classCounts, which is given its address.
StudySearch::StudySearch(std::shared_ptr<const LoadedNetwork> network, const StudyRange& asked,
                         FilesOfClassCount filesOf, const GroupedFitSettings& fitSettings)
    : loaded(std::move(network)),
      range(asked),
      groups(loaded->degreeGroups()),
      kMax(std::min(asked.kMax, groups.numOfVertices())),
      classCounts(groupedNetwork(*loaded, groups), fitSettings, searchRules(asked),
                  std::move(filesOf)) {
    range.maxK = std::min(range.maxK, groups.numOfVertices());
}

void StudySearch::tabulate() {
    table.clear();
    const uint32_t N = groups.numOfVertices();
    for (const auto& entry : classCounts.states()) {
        const ClassCountState& state = entry.second;
        StudyRow row;
        row.K = entry.first;
        row.suffix = loaded->settings().resultSuffix(static_cast<int>(entry.first));
        row.hasBest = state.ledger->hasBest();
        // Without a best the bound, ICL and distinct count stay 0, so readers of the row must
        // check hasBest first.
        if (row.hasBest) {
            row.bestBound = state.ledger->bestBound();
            row.icl = integratedClassificationLikelihood(row.bestBound, N, row.K);
            row.distinctClasses = distinctClasses(state.ledger->bestFit().parameters().theta);
        }
        row.runs = state.runs;
        row.runsAtBest = state.runsAtBest;
        row.foundBy = state.foundBy;
        row.hitCap = state.hitCap;
        table.push_back(row);
    }
    chosenRow = chooseClassCount(table);
}

void StudySearch::run(std::ostream& err) {
    classCounts.search(range.kMin, kMax);
    tabulate();
    // Without a range of the user's, the range grows while the highest ICL
    // sits at its largest K.
    while (range.extend && chosenRow >= 0 && table[static_cast<size_t>(chosenRow)].K == kMax &&
           kMax < range.maxK) {
        // The range grows by at most four: from 10 with maxK 30 it can go to 14, 18, 22, 26 and
        // 30. Only the new K are searched, but the table is rebuilt over all of them.
        const uint32_t to = std::min(range.maxK, kMax + 4);
        err << "The highest ICL is at the largest K, " << kMax
            << ": the study goes on to K = " << to << "\n";
        loaded->requireClassCount(static_cast<int>(to));
        classCounts.search(kMax + 1, to);
        kMax = to;
        tabulate();
    }
}

}  // namespace study
}  // namespace korvane
