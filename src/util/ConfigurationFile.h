#ifndef KORVANE_UTIL_CONFIGURATIONFILE_H
#define KORVANE_UTIL_CONFIGURATIONFILE_H

#include <map>
#include <string>

// Key/value configuration file shared by the EM engine and the bootstrap
// sampler: one entry per line, key and value as the first two tokens of the
// line split at the delimiter (further tokens ignored, shorter lines skipped);
// a later line for a key replaces an earlier one. Values convert with
// atoi/atof semantics, so a present key with text that does not start with a
// number gives 0, not the default.
class ConfigurationFile {
public:
    // Prints "The configuration file is <name>", reads the file (or prints
    // "can not read the configuration file" and keeps no entry), then echoes
    // every entry in byte order of the keys as "(key , value)".
    void read(const char* fileName, const char* delim);

    bool has(const std::string& key) const;
    std::string text(const std::string& key) const;  // empty when absent
    int integer(const std::string& key, int defaultValue) const;
    double real(const std::string& key, double defaultValue) const;

private:
    std::map<std::string, std::string> entries;
};

#endif
