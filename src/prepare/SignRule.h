#ifndef KORVANE_PREPARE_SIGNRULE_H
#define KORVANE_PREPARE_SIGNRULE_H

#include <optional>
#include <string>

// The sign of a tie from its value: by default a value above 0 is a positive
// tie and one below 0 a negative tie; thresholds move the two bounds (for
// example ratings of at least 1 positive, at most -1 negative). A value in
// neither range gives no tie.

namespace korvane::prepare {

class SignRule {
public:
    SignRule() = default;
    // positiveMin: values >= it are positive (none: values > 0);
    // negativeMax: values <= it are negative (none: values < 0).
    SignRule(std::optional<double> positiveMin, std::optional<double> negativeMax);

    // +1, -1, or 0 when the value is in neither range.
    int signOf(double value) const {
        if (positiveFrom ? value >= *positiveFrom : value > 0) return 1;
        if (negativeTo ? value <= *negativeTo : value < 0) return -1;
        return 0;
    }

    // Whether a value could be both positive and negative; such a rule is
    // refused.
    bool rangesOverlap() const;

    // "value > 0 positive, value < 0 negative" and the like.
    std::string describe() const;
    // What a value without a sign is under the rule: "0", or "between -1 and 1".
    std::string describeNeither() const;

private:
    std::optional<double> positiveFrom;
    std::optional<double> negativeTo;
};

}  // namespace korvane::prepare

#endif
