#ifndef KORVANE_FORMAT_CONFIGURATIONKEYS_H
#define KORVANE_FORMAT_CONFIGURATIONKEYS_H

#include <string>

// A configuration file holds one setting per line, "key<TAB>value"; a line
// without a tab sets nothing (korvane-prepare's comment lines, which begin
// with "#", hold none), and a later line for a key replaces an earlier one.
// These are the keys that korvane-prepare (NAME.conf) and korvane-study (the
// bootstrap's boot.conf) write and the engine and the sampler read, with the
// values their codes stand for; the engine's and the sampler's settings
// (network/EngineSettings.h, var/SamplerSettings.h) give the meaning, default and
// range of every key.

namespace korvane {
namespace configuration {

inline constexpr char kSeparator = '\t';
// The separator as the readers of configurations are given it.
inline constexpr const char* kSeparatorText = "\t";

// Model_Type: which mode the configuration is for.
inline constexpr const char* kModelType = "Model_Type";
inline constexpr int kEstimationModel = 1;  // modes 0, 1 and 3
inline constexpr int kBootstrapModel = 2;   // mode 2
// Data_File: the network file (format/NetworkFile.h).
inline constexpr const char* kDataFile = "Data_File";
// Data_Format: the network file's layout.
inline constexpr const char* kDataFormat = "Data_Format";
inline constexpr int kOneTiePerLine = 0;
inline constexpr int kMatrixRows = 1;
// Delim: what separates the network file's fields.
inline constexpr const char* kDelim = "Delim";
inline constexpr int kBlankDelimiter = 0;  // any value but kTabDelimiter
inline constexpr int kTabDelimiter = 1;
// Sampler_Seed: the seed of the bootstrap's samples.
inline constexpr const char* kSamplerSeed = "Sampler_Seed";

// "key<TAB>value" and its line end.
inline std::string line(const char* key, const std::string& value) {
    return key + std::string(1, kSeparator) + value + "\n";
}
// "key<TAB>code" for the codes above.
inline std::string line(const char* key, int code) {
    return line(key, std::to_string(code));
}

}  // namespace configuration
}  // namespace korvane

#endif
