/*
 * Turns the ties a collector has gathered into the finished network: picks a vertex numbering that
 * suits the labels, lets resolveRepeatedPairs settle and renumber the ties by it, and refuses a
 * result without ties. The ties are moved out of the collector, while the labels stay in it.
 */
#include "prepare/SettledTies.h"

#include "prepare/PrepareError.h"

namespace korvane::prepare {

std::vector<uint32_t> vertexOrder(VertexOrder order, const VertexLabels& labels,
                                  const std::string& input, std::string& description) {
    const bool integers = labels.allIntegers();
    const std::string firstText =
        integers ? "" : std::string(labels.label(labels.firstNonIntegerLabel()));
    // Auto with a text label falls through to order of appearance; only an explicit Numeric is an
    // error.
    if (order == VertexOrder::Numeric && !integers)
        throw InputError(input + ": the vertex label '" + firstText +
                         "' is not an integer, so --vertex-order numeric cannot sort the labels");
    if (order != VertexOrder::Appearance && integers) {
        description =
            "every label is an integer: vertices numbered in ascending order of their "
            "labels";
        return labels.numericOrder();
    }
    description = "vertices numbered in order of first appearance";
    if (order == VertexOrder::Auto)
        description += " (the label '" + firstText + "' is not an integer)";
    return labels.appearanceOrder();
}

SettledTies settleTies(TieCollector& collector, const SignRule& rule, RepeatPolicy policy,
                       VertexOrder order, const std::string& input) {
    SettledTies settled;
    VertexLabels& labels = collector.labels();
    // The labels have their numbers by now, so the lookup tables can go before the ties are
    // sorted; no label may be interned after this.
    labels.releaseIndex();
    const std::vector<uint32_t> numbering = vertexOrder(order, labels, input, settled.vertexOrder);
    settled.network =
        resolveRepeatedPairs(collector.takeTies(), numbering, policy, rule, settled.repeats);
    // Ties that were kept can still vanish here: with Sum, values 2 and -2 of one pair add up to
    // 0, which has no sign under the default rule.
    if (settled.network.ties.empty())
        throw InputError(
            input + ": no tie remains (" + std::to_string(collector.selfTies.count()) +
            " self-ties, " +
            std::to_string(collector.withoutSign.count() + settled.repeats.sumWithoutSign.count()) +
            " without a sign, " + std::to_string(collector.emptyLabels.count()) +
            " with an empty label left out), and korvane needs at least one");
    return settled;
}

}  // namespace korvane::prepare
