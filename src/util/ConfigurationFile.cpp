#include "util/ConfigurationFile.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "format/PreparedSet.h"
#include "util/StringTokenizer.h"
#include "util/TextDiagnostics.h"

using korvane::describeDelimiter;
using korvane::startsWithByteOrderMark;
using korvane::visibleText;

namespace {

// A bound as the user wrote such numbers: shortest form, no trailing zeros.
std::string shown(double value) {
    std::ostringstream text;
    text.precision(17);
    text << value;
    std::ostringstream shorter;
    shorter << value;  // six digits: enough unless that changes the number
    return std::strtod(shorter.str().c_str(), nullptr) == value ? shorter.str() : text.str();
}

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

}  // namespace

RealRange classFloorRange(long numOfClasses, const std::string& classes) {
    RealRange range{0, false, 1, false, ""};
    if (numOfClasses >= 1) {
        range.highest = 1.0 / static_cast<double>(numOfClasses);
        range.note = "(1/K, for " + classes + ")";
    }
    return range;
}

void ConfigurationFile::read(const char* fileName, const char* delim) {
    name = fileName;
    std::cout << "The configuration file is " << fileName << std::endl;
    std::ifstream file(fileName);
    opened = file.is_open();
    if (!opened) {
        std::cout << "can not read the configuration file" << std::endl;
    } else {
        std::string line;
        bool firstLine = true;
        while (std::getline(file, line)) {
            const bool marked = firstLine && startsWithByteOrderMark(line);
            firstLine = false;
            StringTokenizer tokens(line, delim);
            if (tokens.countTokens() < 2) {
                // A line that gives no entry may tie the network to its
                // vertex table (format/PreparedSet.h).
                if (korvane::isPreparedSetLine(line)) setLine = line;
                continue;
            }
            std::string key = tokens.nextToken();
            if (marked) markedKey = key;
            entries[key] = tokens.nextToken();
        }
    }
    echo(delim);
}

void ConfigurationFile::echo(const char* delim) const {
    for (const auto& entry : entries)
        std::cout << "(" << entry.first << " , " << entry.second << ")" << std::endl;
    // The two ways a file that looks right reads as something else: an
    // invisible mark in front of the first key, and no line in the format.
    if (!markedKey.empty())
        std::cout << "The configuration file " << name
                  << " begins with a UTF-8 byte-order mark, which becomes part of its first key, "
                  << visibleText(markedKey)
                  << ": that key is not recognised; save the file without the mark" << std::endl;
    if (opened && entries.empty())
        std::cout << "The configuration file " << name
                  << " holds no entry: each line should hold a key, " << describeDelimiter(delim)
                  << " and a value" << std::endl;
}

bool ConfigurationFile::has(const std::string& key) const { return entries.count(key) > 0; }

std::string ConfigurationFile::text(const std::string& key) const {
    auto found = entries.find(key);
    return found == entries.end() ? std::string() : found->second;
}

int ConfigurationFile::integer(const std::string& key, int defaultValue) const {
    return has(key) ? std::atoi(text(key).c_str()) : defaultValue;
}

double ConfigurationFile::real(const std::string& key, double defaultValue) const {
    return has(key) ? std::atof(text(key).c_str()) : defaultValue;
}

int ConfigurationFile::integer(const std::string& key, int defaultValue, int lowest,
                               int highest) {
    if (!has(key)) return defaultValue;
    const std::string value = text(key);
    // atoi's reading, but without its wrap: 2147483648 must not pass as
    // -2147483648, nor 4294967297 as 1.
    errno = 0;
    const long long number = std::strtoll(value.c_str(), nullptr, 10);
    const bool overflows = errno == ERANGE || number < INT_MIN || number > INT_MAX;
    if (!overflows && number >= lowest && number <= highest) return static_cast<int>(number);
    std::ostringstream range;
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
    if (std::isfinite(number) && aboveLowest && belowHighest) return number;
    problems.push_back(key + " in the configuration file " + name + " must be " +
                       describe(range) + ", but is " + visibleText(value));
    return defaultValue;
}

bool ConfigurationFile::reportProblems() const {
    for (const std::string& problem : problems) std::cerr << problem << std::endl;
    return !problems.empty();
}
