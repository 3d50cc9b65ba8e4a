// The configuration reader, through the two configuration steps that use it:
// the EM engine's (which also creates the model and loads the network) and
// the bootstrap sampler's. The input is the configuration file; a last line
// naming a small network is added, so that a fuzzed Data_File never sends
// the loader to an arbitrary path (a later line for a key wins). The entries
// the reader keeps are checked against a plain reading of the same lines.

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "FuzzSupport.h"
#include "em/EMEngine.h"
#include "util/ConfigurationFile.h"
#include "util/StringTokenizer.h"
#include "var/signed/EfficientExcessTrustParametricBoostrapSampler.h"

using korvane::ConfigurationFile;
using korvane::StringTokenizer;

namespace {

const std::string& networkFile() {
    static const std::string path =
        fuzz::writeScratchFile("network.txt", "4\n0\t1\t1\n1\t0\t-1\n2\t3\t1\n3\t2\t1\n");
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string configuration = text + "\nData_File\t" + networkFile() + "\n";
    const std::string path = fuzz::writeScratchFile("configuration.txt", configuration);

    fuzz::runQuietly([&] {
        ConfigurationFile read;
        read.read(path.c_str(), "\t");
        std::map<std::string, std::string> expected;
        std::istringstream lines(configuration);
        std::string line;
        while (std::getline(lines, line)) {
            StringTokenizer tokens(line, "\t");
            if (tokens.countTokens() < 2) continue;
            const std::string key = tokens.nextToken();
            expected[key] = tokens.nextToken();
        }
        for (const auto& entry : expected)
            if (!read.has(entry.first) || read.text(entry.first) != entry.second)
                fuzz::fail("the entry of key \"" + entry.first + "\" is not its last line's value");
    });
    fuzz::runQuietly([&] {
        korvane::EMEngine engine;
        engine.configure(path.c_str(), "\t");
    });
    fuzz::runQuietly([&] {
        korvane::EfficientExcessTrustParametricBoostrapSampler sampler;
        sampler.configure(path.c_str(), "\t");
    });
    return 0;
}
