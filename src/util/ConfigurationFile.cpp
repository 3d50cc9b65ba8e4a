#include "util/ConfigurationFile.h"

#include <cstdlib>
#include <fstream>
#include <iostream>

#include "util/StringTokenizer.h"
#include "util/TextDiagnostics.h"

using korvane::describeDelimiter;
using korvane::startsWithByteOrderMark;
using korvane::visibleText;

void ConfigurationFile::read(const char* fileName, const char* delim) {
    std::cout << "The configuration file is " << fileName << std::endl;
    std::ifstream file(fileName);
    const bool opened = file.is_open();
    std::string markedKey;
    if (!opened) {
        std::cout << "can not read the configuration file" << std::endl;
    } else {
        std::string line;
        bool firstLine = true;
        while (std::getline(file, line)) {
            const bool marked = firstLine && startsWithByteOrderMark(line);
            firstLine = false;
            StringTokenizer tokens(line, delim);
            if (tokens.countTokens() < 2) continue;
            std::string key = tokens.nextToken();
            if (marked) markedKey = key;
            entries[key] = tokens.nextToken();
        }
    }
    for (const auto& entry : entries)
        std::cout << "(" << entry.first << " , " << entry.second << ")" << std::endl;
    // The two ways a file that looks right reads as something else: an
    // invisible mark in front of the first key, and no line in the format.
    if (!markedKey.empty())
        std::cout << "The configuration file " << fileName
                  << " begins with a UTF-8 byte-order mark, which becomes part of its first key, "
                  << visibleText(markedKey)
                  << ": that key is not recognised; save the file without the mark" << std::endl;
    if (opened && entries.empty())
        std::cout << "The configuration file " << fileName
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
