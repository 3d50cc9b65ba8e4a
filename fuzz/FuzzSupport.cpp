/*
 * Gives a fuzz target its scratch files and its way to stop on a violated property. The first
 * write creates the directory and later ones reuse it, so writing a name again replaces that file.
 */
#include "FuzzSupport.h"

#include <ftw.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <vector>

namespace fuzz {

namespace {

int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
    return ::remove(path);
}

std::string createScratchDirectory() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/korvane-fuzz-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    // mkdtemp overwrites the X's in place and needs a terminated, writable buffer.
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr) {
        std::perror("mkdtemp");
        std::abort();
    }
    std::string directory(name.data());
    // The exit handler captures nothing, so it needs a static; constructed before atexit registers
    // the handler, this one is destroyed only after it has run.
    static std::string removed;
    removed = directory;
    // FTW_DEPTH visits a directory's contents first, since remove fails on a non-empty directory;
    // FTW_PHYS keeps the walk from following symbolic links.
    std::atexit([] { ::nftw(removed.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS); });
    return directory;
}

}  // namespace

const std::string& scratchDirectory() {
    static const std::string directory = createScratchDirectory();
    return directory;
}

std::string writeScratchFile(const std::string& name, const uint8_t* data, size_t size) {
    const std::string path = scratchDirectory() + "/" + name;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Closing flushes the buffer, so the check below also catches a late write error.
    file.close();
    if (file.fail()) fail("cannot write the scratch file " + path);
    return path;
}

std::string writeScratchFile(const std::string& name, const std::string& text) {
    return writeScratchFile(name, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

std::ostream& nullStream() {
    static std::ostream discarded(nullptr);
    return discarded;
}

void fail(const std::string& message) {
    std::cerr << "fuzz property violated: " << message << std::endl;
    std::abort();
}

}  // namespace fuzz
