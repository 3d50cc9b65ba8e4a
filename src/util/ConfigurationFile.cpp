#include "util/ConfigurationFile.h"

#include <cstdlib>
#include <fstream>
#include <iostream>

#include "util/StringTokenizer.h"

void ConfigurationFile::read(const char* fileName, const char* delim) {
    std::cout << "The configuration file is " << fileName << std::endl;
    std::ifstream file(fileName);
    if (!file.is_open()) {
        std::cout << "can not read the configuration file" << std::endl;
    } else {
        std::string line;
        while (std::getline(file, line)) {
            StringTokenizer tokens(line, delim);
            if (tokens.countTokens() < 2) continue;
            std::string key = tokens.nextToken();
            entries[key] = tokens.nextToken();
        }
    }
    for (const auto& entry : entries)
        std::cout << "(" << entry.first << " , " << entry.second << ")" << std::endl;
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
