#ifndef KORVANE_UTIL_CONFIGURATIONFILE_H
#define KORVANE_UTIL_CONFIGURATIONFILE_H

#include <limits>
#include <map>
#include <string>
#include <vector>

namespace korvane {

// The values a real setting may take: from lowest to highest, each bound
// included or not; note, when not empty, follows the range in a message
// (for example where a bound comes from).
struct RealRange {
    double lowest;
    bool lowestIncluded;
    double highest = std::numeric_limits<double>::infinity();
    bool highestIncluded = false;
    std::string note;
};

// The range of a floor of tau rows or class proportions: above 0 and below
// 1/K, so that K values at the floor still leave room for a row that sums to
// 1 (a floor of 0 or below lets every row collapse onto one class); below 1
// while K is not known (0). classes names K in the message ("K = 3 classes").
RealRange classFloorRange(long numOfClasses, const std::string& classes);

// Key/value configuration file shared by the EM engine and the bootstrap
// sampler: one entry per line, key and value as the first two tokens of the
// line split at the delimiter (further tokens ignored, shorter lines skipped);
// a later line for a key replaces an earlier one. A carriage return at the
// end of a value (a Windows line end) is not part of it. Values convert with
// atoi/atof semantics, so a present key with text that does not start with a
// number gives 0, not the default.
class ConfigurationFile {
public:
    // Prints "The configuration file is <name>", reads the file (or prints
    // "can not read the configuration file", says why on standard error and
    // keeps no entry), then echoes it.
    void read(const char* fileName, const char* delim);
    // Prints every entry in byte order of the keys as "(key , value)", then
    // what makes the file read as something other than it looks: a
    // byte-order mark in its first key, or no line in the format. Entries
    // whose key starts as a number does (the lines of a network file given
    // as the configuration) are not echoed: standard error names the first.
    void echo(const char* delim) const;

    bool has(const std::string& key) const;
    const std::string& fileName() const { return name; }
    // What a mode that needs Model_Type `needed` (for `mode`) says on
    // standard error when the file's Model_Type is another or missing.
    void reportModelType(int needed, const char* mode) const;
    std::string text(const std::string& key) const;  // empty when absent
    int integer(const std::string& key, int defaultValue) const;
    double real(const std::string& key, double defaultValue) const;

    // The same readings, checked: a present value whose number lies outside
    // the range, overflows an int or is not finite (nan, inf) is not taken;
    // the problem is kept for stopOnProblems and the default returned.
    int integer(const std::string& key, int defaultValue, int lowest, int highest);
    double real(const std::string& key, double defaultValue, const RealRange& range);

    // The line that korvane-prepare writes to tie its files together
    // (format/PreparedSet.h), "" when the file has none: the last line that
    // begins with its prefix and gives no entry.
    const std::string& preparedSetLine() const { return setLine; }

    bool hasProblems() const { return !problems.empty(); }
    // Writes every kept problem to standard error, one line each naming the
    // key, the range and the value found; true when there was one.
    bool reportProblems() const;

private:
    std::map<std::string, std::string> entries;
    std::string name;       // of the file read
    bool opened = false;    // the file read could be opened
    std::string markedKey;  // the first key, when a byte-order mark leads it
    // The first line that is no key and value (its key starts as a number),
    // and its number; 0 when none.
    size_t strayLineNumber = 0;
    std::string strayLine;
    size_t strayLines = 0;
    std::string setLine;
    std::vector<std::string> problems;
};

}  // namespace korvane

#endif
