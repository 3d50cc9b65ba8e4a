#include "summary/AtomicFile.h"

#include <cstdio>
#include <fstream>
#include <unistd.h>

namespace korvane {

bool writeFileAtomically(const std::string& path, const std::string& text) {
    // Same directory, so that the rename cannot cross file systems; the
    // process id keeps two writers of one path apart.
    const std::string temporary = path + ".tmp." + std::to_string(::getpid());
    std::ofstream file(temporary.c_str(), std::ios::out | std::ios::trunc | std::ios::binary);
    if (!file.is_open()) return false;
    file << text;
    file.close();
    const bool written = !file.fail() && std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!written) std::remove(temporary.c_str());
    return written;
}

}  // namespace korvane
