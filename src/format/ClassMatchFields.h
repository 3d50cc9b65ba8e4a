#ifndef KORVANE_FORMAT_CLASSMATCHFIELDS_H
#define KORVANE_FORMAT_CLASSMATCHFIELDS_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// The two columns of refits.tsv after marks that tell how a refit's classes
// were matched to the classes that generated its sample (var/ClassAlignment.h
// finds the matching; korvane-summary reads the columns back):
//
//   classes    "-"                 no matching was done
//              "kept"              the refit's classes are the generating
//                                  ones in their order
//              "reordered:C0,C1,..." the refit's class C_l became class l
//                                  (a permutation of 0..K-1, not the identity)
//   agreement  "NA" with "-", else the expected share of vertices whose
//              class agrees under the matching, 0..1 with six decimals
//
// Header-only, so that the summary links no engine code.

namespace korvane {
namespace class_fields {

inline constexpr const char* kNotMatched = "-";
inline constexpr const char* kKept = "kept";
inline constexpr const char* kReorderedPrefix = "reordered:";
inline constexpr const char* kNoAgreement = "NA";
inline constexpr int kAgreementDecimals = 6;
inline constexpr char kClassSeparator = ',';

struct ClassFields {
    bool matched = false;    // false: "-" (or no such columns)
    bool reordered = false;  // only when matched
    // When reordered: refitClass[l] is the refit's class that became class l.
    std::vector<uint32_t> refitClass;
    double agreement = 0.0;  // only when matched
};

// Whether refitClass holds each of 0..size-1 once.
inline bool isPermutation(const std::vector<uint32_t>& refitClass) {
    std::vector<bool> seen(refitClass.size(), false);
    for (uint32_t k : refitClass) {
        if (k >= refitClass.size() || seen[k]) return false;
        seen[k] = true;
    }
    return true;
}

inline bool isIdentity(const std::vector<uint32_t>& refitClass) {
    for (size_t l = 0; l < refitClass.size(); ++l)
        if (refitClass[l] != l) return false;
    return true;
}

inline std::string classesField(const ClassFields& fields) {
    if (!fields.matched) return kNotMatched;
    if (!fields.reordered) return kKept;
    std::string field = kReorderedPrefix;
    for (size_t l = 0; l < fields.refitClass.size(); ++l) {
        if (l > 0) field += kClassSeparator;
        field += std::to_string(fields.refitClass[l]);
    }
    return field;
}

inline std::string agreementField(const ClassFields& fields) {
    if (!fields.matched) return kNoAgreement;
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%.*f", kAgreementDecimals, fields.agreement);
    return buffer;
}

namespace detail {

// A class number: decimal digits without a leading zero, below 2^32.
inline bool parseClass(const std::string& text, uint32_t& k) {
    if (text.empty() || text.size() > 10 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    if (text.size() > 1 && text[0] == '0') return false;
    const unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
    if (value > UINT32_MAX) return false;
    k = static_cast<uint32_t>(value);
    return true;
}

// 0 or 1, a point and exactly kAgreementDecimals digits, at most 1: what
// agreementField writes. A field with fewer decimals is one cut short.
inline bool parseAgreement(const std::string& text, double& agreement) {
    const size_t size = 2 + static_cast<size_t>(kAgreementDecimals);
    if (text.size() != size || (text[0] != '0' && text[0] != '1') || text[1] != '.') return false;
    if (text.find_first_not_of("0123456789", 2) != std::string::npos) return false;
    agreement = std::strtod(text.c_str(), nullptr);
    return agreement <= 1.0;
}

}  // namespace detail

// False when the two fields are not what classesField and agreementField
// write for one matching: "-" goes with "NA" and a matching with a number;
// a reordering is a permutation of 0..K-1 (K >= 2) that is not the identity.
inline bool parseClassFields(const std::string& classes, const std::string& agreement,
                             ClassFields& fields) {
    fields = ClassFields();
    if (classes == kNotMatched) return agreement == kNoAgreement;
    if (!detail::parseAgreement(agreement, fields.agreement)) return false;
    fields.matched = true;
    if (classes == kKept) return true;
    const std::string prefix = kReorderedPrefix;
    if (classes.compare(0, prefix.size(), prefix) != 0) return false;
    fields.reordered = true;
    size_t start = prefix.size();
    while (true) {
        const size_t end = classes.find(kClassSeparator, start);
        uint32_t k = 0;
        if (!detail::parseClass(
                classes.substr(start, end == std::string::npos ? std::string::npos : end - start),
                k))
            return false;
        fields.refitClass.push_back(k);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return fields.refitClass.size() >= 2 && isPermutation(fields.refitClass) &&
           !isIdentity(fields.refitClass);
}

}  // namespace class_fields
}  // namespace korvane

#endif
