/*
 * Reads a text file of one key and value per line into a map and answers lookups from it,
 * converting the text only when a value is asked for. read fills the map and the notes on odd
 * lines, then calls echo, which prints the entries and warns from those notes. The lookups come
 * after it and give the caller's default for a missing key. Those that take a range also collect a
 * message for each value they refuse, and nothing of this is printed until reportProblems is
 * called, so that call belongs after the last lookup. An unreadable file ends nothing by itself:
 * it is reported, and opened stays false.
 */
#include "util/ConfigurationFile.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "format/ConfigurationKeys.h"
#include "format/PreparedSet.h"
#include "util/StringTokenizer.h"
#include "util/TextDiagnostics.h"

namespace korvane {

namespace {

// A bound as the user wrote such numbers: shortest form, no trailing zeros.
std::string shown(double value) {
    // Seventeen digits bring back any double exactly but show 0.1 as 0.10000000000000001. The
    // six-digit form is used when it reads back as the same number: 0.1 stays "0.1", while 1/3
    // becomes 0.33333333333333331.
    std::ostringstream text;
    text.precision(17);
    text << value;
    std::ostringstream shorter;
    shorter << value;  // six digits: enough unless that changes the number
    return std::strtod(shorter.str().c_str(), nullptr) == value ? shorter.str() : text.str();
}

// Completes the sentence "KEY must be ..." of the range-checked real. An infinite highest leaves
// out the upper half; a floor for 4 classes reads "a finite number greater than 0 and less than
// 0.25", followed by the note.
std::string describe(const RealRange& range) {
    const bool bounded = std::isfinite(range.highest);
    std::string text = "a finite number ";
    text += range.lowestIncluded ? "of at least " : "greater than ";
    text += shown(range.lowest);
    if (bounded)
        text += std::string(" and ") + (range.highestIncluded ? "at most " : "less than ") +
                shown(range.highest);
    if (!range.note.empty()) text += " " + range.note;
    return text;
}

// A key that starts as a number does: the first field of a line of a network
// file, never a configuration key.
bool startsAsNumber(const std::string& key) {
    // A sign counts only with a digit after it: "12" and "-5" are numbers here, "-x" and ".5" are
    // not. The length tests cover an empty key and a sign alone.
    size_t at = 0;
    if (at < key.size() && (key[at] == '-' || key[at] == '+')) ++at;
    return at < key.size() && key[at] >= '0' && key[at] <= '9';
}

}  // namespace

// Both ends are excluded. With fewer than one class the upper end stays 1, which also avoids
// dividing by zero.
RealRange classFloorRange(long numOfClasses, const std::string& classes) {
    RealRange range{0, false, 1, false, ""};
    if (numOfClasses >= 1) {
        range.highest = 1.0 / static_cast<double>(numOfClasses);
        range.note = "(1/K, for " + classes + ")";
    }
    return range;
}

// Entries of an earlier call are not cleared, so a second file would be merged over the first.
void ConfigurationFile::read(const char* fileName, const char* delim) {
    name = fileName;
    std::cout << "The configuration file is " << fileName << std::endl;
    std::ifstream file(fileName);
    opened = file.is_open();
    if (!opened) {
        // Copied at once, because the output below may change errno.
        const int error = errno;
        std::cout << "can not read the configuration file" << std::endl;
        std::cerr << "The configuration file " << fileName
                  << " cannot be read: " << std::strerror(error) << std::endl;
    } else {
        std::string line;
        size_t lineNumber = 0;
        while (std::getline(file, line)) {
            ++lineNumber;
            const bool marked = lineNumber == 1 && startsWithByteOrderMark(line);
            StringTokenizer tokens(line, delim);
            // Blank lines and single words end here too. Of several set lines the last one is
            // kept.
            if (tokens.countTokens() < 2) {
                // A line that gives no entry may tie the network to its
                // vertex table (format/PreparedSet.h).
                if (korvane::isPreparedSetLine(line)) setLine = line;
                continue;
            }
            std::string key = tokens.nextToken();
            if (marked) markedKey = key;
            std::string value = tokens.nextToken();
            // getline removes only the newline, so in a file with CRLF line ends the last token
            // keeps the carriage return, which would become part of a file name.
            if (!value.empty() && value.back() == '\r') value.pop_back();
            if (startsAsNumber(key)) {
                // Every stray line is counted, but only the first is kept to be shown.
                if (strayLines++ == 0) {
                    strayLineNumber = lineNumber;
                    strayLine = line;
                }
            }
            // A repeated key takes its last value. Stray lines are stored as well, which is why
            // echo has to skip them.
            entries[key] = value;
        }
    }
    echo(delim);
}

void ConfigurationFile::echo(const char* delim) const {
    for (const auto& entry : entries)
        if (!startsAsNumber(entry.first))
            std::cout << "(" << entry.first << " , " << entry.second << ")" << std::endl;
    if (strayLines > 0)
        std::cerr << "The configuration file " << name << " holds " << strayLines << " line"
                  << (strayLines == 1 ? "" : "s")
                  << " that are no key and value, the first at line " << strayLineNumber << " ("
                  << visibleText(strayLine)
                  << "): is it a network file? A configuration holds a key and a value per line "
                     "(Model_Type, Data_File, ...); those lines are not echoed"
                  << std::endl;
    // The two ways a file that looks right reads as something else: an
    // invisible mark in front of the first key, and no line in the format.
    if (!markedKey.empty())
        std::cout << "The configuration file " << name
                  << " begins with a UTF-8 byte-order mark, which becomes part of its first key, "
                  << visibleText(markedKey)
                  << ": that key is not recognised; save the file without the mark" << std::endl;
    // Without the test of opened, an unreadable file would be reported a second time as an empty
    // one.
    if (opened && entries.empty())
        std::cout << "The configuration file " << name
                  << " holds no entry: each line should hold a key, " << describeDelimiter(delim)
                  << " and a value" << std::endl;
}

bool ConfigurationFile::has(const std::string& key) const {
    return entries.count(key) > 0;
}

// Only words the message; the caller has already found that the type does not fit. The pieces form
// one line, ended by the last statement.
void ConfigurationFile::reportModelType(int needed, const char* mode) const {
    std::cerr << "The configuration file " << name;
    if (!opened) {
        std::cerr << " could not be read, so it gives no Model_Type";
    } else if (!has(configuration::kModelType)) {
        std::cerr << " has no Model_Type line";
    } else {
        // Quoted and escaped only when it holds what would not show.
        const std::string found = text(configuration::kModelType);
        // When visibleText has added nothing but quotes, the bare value is printed: 2, not "2".
        const std::string shown = visibleText(found);
        std::cerr << " gives Model_Type " << (shown == "\"" + found + "\"" ? found : shown);
    }
    std::cerr << ", but " << mode << " needs Model_Type " << needed;
    if (opened && has(configuration::kModelType)) {
        const int found = std::atoi(text(configuration::kModelType).c_str());
        const int estimation = configuration::kEstimationModel;
        const int bootstrap = configuration::kBootstrapModel;
        if (found == estimation && needed != estimation)
            std::cerr << " (" << estimation
                      << " is the configuration of the estimation, modes 0, 1 and 3)";
        if (found == bootstrap && needed != bootstrap)
            std::cerr << " (" << bootstrap << " is the configuration of the bootstrap, mode 2)";
    }
    std::cerr << std::endl;
}

// Gives an empty string for a missing key; has tells that apart from an empty value.
std::string ConfigurationFile::text(const std::string& key) const {
    auto found = entries.find(key);
    return found == entries.end() ? std::string() : found->second;
}

// The default stands in for a missing key only: a value that does not begin with a number gives 0.
int ConfigurationFile::integer(const std::string& key, int defaultValue) const {
    return has(key) ? std::atoi(text(key).c_str()) : defaultValue;
}

double ConfigurationFile::real(const std::string& key, double defaultValue) const {
    return has(key) ? std::atof(text(key).c_str()) : defaultValue;
}

// Goes on with the default after a refused value, so that one run can collect the problems of
// several keys. The default itself is not checked against the range.
int ConfigurationFile::integer(const std::string& key, int defaultValue, int lowest, int highest) {
    if (!has(key)) return defaultValue;
    const std::string value = text(key);
    // atoi's reading, but without its wrap: 2147483648 must not pass as
    // -2147483648, nor 4294967297 as 1.
    errno = 0;
    const long long number = std::strtoll(value.c_str(), nullptr, 10);
    const bool overflows = errno == ERANGE || number < INT_MIN || number > INT_MAX;
    if (!overflows && number >= lowest && number <= highest) return static_cast<int>(number);
    std::ostringstream range;
    // A range of a single number reads "must be 2" rather than "from 2 to 2".
    if (lowest == highest)
        range << lowest;
    else
        range << "an integer from " << lowest << " to " << highest;
    problems.push_back(key + " in the configuration file " + name + " must be " + range.str() +
                       ", but is " + visibleText(value));
    return defaultValue;
}

double ConfigurationFile::real(const std::string& key, double defaultValue,
                               const RealRange& range) {
    if (!has(key)) return defaultValue;
    const std::string value = text(key);
    const double number = std::atof(value.c_str());
    const bool aboveLowest = range.lowestIncluded ? number >= range.lowest : number > range.lowest;
    const bool belowHighest =
        range.highestIncluded ? number <= range.highest : number < range.highest;
    // isfinite is needed beside the two comparisons: with an infinite highest that is included,
    // "inf" would pass them both. For 4 classes, 0.2 is accepted and 0.25 refused, as that end is
    // excluded.
    if (std::isfinite(number) && aboveLowest && belowHighest) return number;
    problems.push_back(key + " in the configuration file " + name + " must be " + describe(range) +
                       ", but is " + visibleText(value));
    return defaultValue;
}

// True means that something was refused. The messages come in the order of the lookups and are
// kept, so a second call prints them again.
bool ConfigurationFile::reportProblems() const {
    for (const std::string& problem : problems) std::cerr << problem << std::endl;
    return !problems.empty();
}

}  // namespace korvane
