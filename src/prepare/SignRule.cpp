/*
 * Checks a sign rule for contradiction and puts it into words; an unset threshold stands for an
 * exclusive bound at 0, a set one for an inclusive bound at its value.
 */
#include "prepare/SignRule.h"

#include <sstream>

namespace korvane::prepare {

namespace {

std::string number(double value) {
    // 17 digits tell any two doubles apart, so 0.1 appears as 0.10000000000000001.
    std::ostringstream text;
    text.precision(17);
    text << value;
    return text.str();
}

}  // namespace

SignRule::SignRule(std::optional<double> positiveMin, std::optional<double> negativeMax)
    : positiveFrom(positiveMin), negativeTo(negativeMax) {}

bool SignRule::rangesOverlap() const {
    const double low = positiveFrom.value_or(0.0);  // positive: above (or from) low
    const double high = negativeTo.value_or(0.0);   // negative: below (or up to) high
    // Thresholds 1 and -1 leave a gap; a positive threshold of -1 alone overlaps with the values
    // below 0.
    if (high != low) return high > low;
    return positiveFrom.has_value() && negativeTo.has_value();  // both include the bound
}

std::string SignRule::describe() const {
    const std::string positive = positiveFrom ? ">= " + number(*positiveFrom) : "> 0";
    const std::string negative = negativeTo ? "<= " + number(*negativeTo) : "< 0";
    return "value " + positive + " positive, value " + negative + " negative";
}

std::string SignRule::describeNeither() const {
    if (!positiveFrom && !negativeTo) return "0";
    const std::string low = number(negativeTo.value_or(0.0));
    const std::string high = number(positiveFrom.value_or(0.0));
    // A set threshold belongs to a signed range, so that end is open: 1 and -1 give "in (-1, 1)",
    // 1 alone gives "in [0, 1)".
    const char* lowBracket = negativeTo ? "(" : "[";
    const char* highBracket = positiveFrom ? ")" : "]";
    return "in " + std::string(lowBracket) + low + ", " + high + highBracket;
}

}  // namespace korvane::prepare
