/*
 * Turns lines of two label texts into ties between label numbers. addLine() copies lines into a
 * batch; finish() numbers the batch's labels in one call and passes each line to addTie(), which
 * drops or stores it. takeTies() settles the last batch itself.
 */
#include "prepare/TieCollector.h"

#include <utility>

namespace korvane::prepare {

// Only a reference to the rule is kept, so the rule must outlive the collector.
TieCollector::TieCollector(const SignRule& rule, RepeatPolicy policy)
    : signRule(rule), repeatPolicy(policy) {}

void TieCollector::addLine(std::string_view source, std::string_view target, double value,
                           uint64_t line) {
    if (source.empty() || target.empty()) {
        emptyLabels.add(line);
        return;
    }
    // Labels "ab" and "c" give the bytes "abc" with ends 2 and 3, two ends a line.
    waitingBytes.append(source.data(), source.size());
    waitingEnds.push_back(waitingBytes.size());
    waitingBytes.append(target.data(), target.size());
    waitingEnds.push_back(waitingBytes.size());
    waiting.push_back(WaitingLine{line, value});
    if (waiting.size() == kBatchLines) finish();
}

void TieCollector::finish() {
    // The views are made only now because waitingBytes may move while it grows. An empty batch
    // passes through without effect.
    batchLabels.clear();
    size_t begin = 0;
    for (size_t end : waitingEnds) {
        batchLabels.emplace_back(waitingBytes.data() + begin, end - begin);
        begin = end;
    }
    batchIds.resize(batchLabels.size());
    vertexLabels.internAll(batchLabels.data(), batchLabels.size(), batchIds.data());
    for (size_t i = 0; i < waiting.size(); ++i)
        addTie(batchIds[2 * i], batchIds[2 * i + 1], waiting[i].value, waiting[i].line);
    waitingBytes.clear();
    waitingEnds.clear();
    waiting.clear();
}

void TieCollector::addTie(uint32_t source, uint32_t target, double value, uint64_t line) {
    // Both labels have their numbers by now; a vertex that no kept tie names is left out later by
    // resolveRepeatedPairs().
    if (source == target) {
        selfTies.add(line);
        return;
    }
    // A sum is signed once it is complete; otherwise each line is signed on
    // its own, and only signed lines take part in first or last.
    if (repeatPolicy != RepeatPolicy::Sum) {
        const int sign = signRule.signOf(value);
        if (sign == 0) {
            withoutSign.add(line);
            return;
        }
        value = sign;
    }
    ties.push_back(RawTie{source, target, line, value});
}

GrowingArray<RawTie> TieCollector::takeTies() {
    finish();
    return std::move(ties);
}

}  // namespace korvane::prepare
