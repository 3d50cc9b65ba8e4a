#include "util/BestFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <vector>

#include "format/AtomicWrite.h"
#include "util/Console.h"
#include "util/ResultFiles.h"
#include "util/TextDiagnostics.h"

namespace korvane {

namespace {

// A bound is written as one number; anything longer is not a bound file.
const size_t kLongestBoundFile = 4096;

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string trimmed(const std::string &text) {
    size_t first = 0, last = text.size();
    while (first < last && isBlank(text[first])) ++first;
    while (last > first && isBlank(text[last - 1])) --last;
    return text.substr(first, last - first);
}

std::string pairOf(const std::string &modelPath, const std::string &boundPath) {
    return "the best files " + modelPath + " and " + boundPath;
}

std::string fileNameOf(const std::string &path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The bound's temporary file of a merge carries its own marker: it is written
// whole and flushed before the model is renamed into place, so one whose
// writer has ended, and whose model's temporary file is gone, is the bound of
// the model that stands in the directory.
const char *const kPendingBound = "pending";

// A writer stopped between its two renames left its model in place and its
// bound under the temporary name: the rename is finished for it, so that the
// directory holds a pair again before the stored bound is read.
void finishInterruptedMerge(const std::string &directory, const std::string &modelPath,
                            const std::string &boundPath) {
    DIR *listing = ::opendir(directory.c_str());
    if (listing == nullptr) return;
    const std::string pendingPrefix = fileNameOf(boundPath) + "." + kPendingBound + ".";
    std::vector<std::string> pending;
    while (const dirent *entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name.compare(0, pendingPrefix.size(), pendingPrefix) == 0) pending.push_back(name);
    }
    ::closedir(listing);
    for (const std::string &name : pending) {
        const int owner = temporaryOwner(name);
        if (owner == 0 || owner == ::getpid() || !processHasEnded(owner)) continue;
        const std::string modelTemporary = modelPath + ".tmp." + std::to_string(owner);
        if (::access(modelTemporary.c_str(), F_OK) == 0) continue;  // its model never landed
        const std::string pendingPath = directory + "/" + name;
        if (std::rename(pendingPath.c_str(), boundPath.c_str()) != 0) {
            std::cerr << "The bound " << pendingPath << " of the best model in " << modelPath
                      << ", left by a job stopped while it replaced them, could not be renamed to "
                      << boundPath << " (" << std::strerror(errno) << ")" << std::endl;
            continue;
        }
        syncDirectory(directory);
        std::cerr << "A job stopped while it replaced " << pairOf(modelPath, boundPath)
                  << " had put its model in place; its bound, in " << pendingPath
                  << ", now stands beside it" << std::endl;
    }
}

}  // namespace

StoredBound readStoredBound(const std::string &path) {
    StoredBound stored;
    // Not blocking: a pipe in the file's place must not hold the merge up.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT) {
            stored.kind = StoredBound::Unreadable;
            stored.found = std::strerror(errno);
        }
        return stored;
    }
    struct stat info;
    const bool known = ::fstat(fd, &info) == 0;
    if (!known || !S_ISREG(info.st_mode)) {
        stored.kind = StoredBound::Unreadable;
        stored.found = !known                  ? std::strerror(errno)
                       : S_ISDIR(info.st_mode) ? std::strerror(EISDIR)
                                               : "not a regular file";
        ::close(fd);
        return stored;
    }
    std::string text;
    char buffer[1024];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            stored.kind = StoredBound::Unreadable;
            stored.found = std::strerror(errno);
            ::close(fd);
            return stored;
        }
        if (n == 0 || text.size() > kLongestBoundFile) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    const std::string number = trimmed(text);
    // Zero bytes or white space only: what an older version left when it
    // was stopped while writing the file. It holds no bound to keep.
    if (number.empty()) return stored;
    stored.found = visibleText(number);
    if (text.size() > kLongestBoundFile) {
        stored.kind = StoredBound::NotANumber;
        return stored;
    }
    char *end = nullptr;
    errno = 0;
    const double value = std::strtod(number.c_str(), &end);
    if (end != number.c_str() + number.size() || errno == ERANGE || std::isnan(value)) {
        stored.kind = StoredBound::NotANumber;
        return stored;
    }
    stored.kind = StoredBound::Number;
    stored.value = value;
    return stored;
}

BestMergeOutcome mergeBestFiles(const std::string &modelPath, const std::string &boundPath,
                                double bound, int precision,
                                const std::function<void(std::ofstream &)> &writeModel) {
    // Invocations over other run ranges may merge into the same files at the
    // same moment: the read-compare-write is done under an exclusive lock.
    const std::string directory = directoryOf(boundPath);
    DirectoryLock lock(directory);
    if (!lock.isLocked()) {
        std::cerr << "The best run is not merged into " << pairOf(modelPath, boundPath)
                  << ", which are left as they were: " << lock.problem() << std::endl;
        return BestMergeOutcome::Failed;
    }
    finishInterruptedMerge(directory, modelPath, boundPath);
    removeStaleTemporaryFiles(directory);

    const StoredBound stored = readStoredBound(boundPath);
    switch (stored.kind) {
        case StoredBound::Unreadable:
            std::cerr << "The best bound file " << boundPath << " cannot be read (" << stored.found
                      << "), where a lower bound or no file was expected: "
                      << pairOf(modelPath, boundPath) << " are left as they are" << std::endl;
            return BestMergeOutcome::Failed;
        case StoredBound::NotANumber:
            std::cerr << "The best bound file " << boundPath << " holds " << stored.found
                      << ", where one number (a lower bound) was expected: "
                      << pairOf(modelPath, boundPath) << " are left as they are" << std::endl;
            return BestMergeOutcome::Failed;
        case StoredBound::Absent:
            if (::access(boundPath.c_str(), F_OK) == 0)
                console() << "The file " << boundPath
                          << " holds no readable bound; it is treated as absent" << std::endl;
            break;
        case StoredBound::Number: {
            // The stored bound was rounded when written: compare this
            // invocation's best as it would be stored, so that an equal or
            // barely lower best never replaces the stored one.
            std::ostringstream rounded;
            rounded << std::setprecision(precision) << bound;
            if (!(std::stod(rounded.str()) > stored.value)) return BestMergeOutcome::Kept;
            break;
        }
    }

    // Both files are complete on the disk before either is renamed, so a
    // failed write leaves the old pair; the model goes first, so that no
    // bound ever stands without its model.
    // Declared in this order, the bound's temporary file goes before the
    // model's when both are discarded: a bound never stays without them.
    TemporaryFile model(modelPath);
    TemporaryFile boundFile(boundPath, kPendingBound);
    const char *leftAsTheyWere = " are left as they were";
    if (!model.write(writeModel)) {
        std::cerr << "The best model could not be written whole to " << model.temporaryPath()
                  << " (" << model.problem() << "): " << pairOf(modelPath, boundPath)
                  << leftAsTheyWere << std::endl;
        return BestMergeOutcome::Failed;
    }
    std::ostringstream boundText;
    boundText << std::setprecision(precision) << bound;
    if (!boundFile.write([&](std::ofstream &out) { out << boundText.str(); })) {
        std::cerr << "The best bound could not be written whole to " << boundFile.temporaryPath()
                  << " (" << boundFile.problem() << "): " << pairOf(modelPath, boundPath)
                  << leftAsTheyWere << std::endl;
        return BestMergeOutcome::Failed;
    }
    if (!model.commit()) {
        std::cerr << "The best model " << model.temporaryPath() << " could not be renamed to "
                  << modelPath << " (" << model.problem() << "): " << pairOf(modelPath, boundPath)
                  << leftAsTheyWere << std::endl;
        return BestMergeOutcome::Failed;
    }
    if (!boundFile.commit()) {
        // Kept: the next merge into this directory puts it in place.
        boundFile.keep();
        std::cerr << "The best bound " << boundFile.temporaryPath() << " could not be renamed to "
                  << boundPath << " (" << boundFile.problem() << "): " << modelPath
                  << " holds the new best model, whose bound " << boundText.str()
                  << " is higher than the one left in " << boundPath
                  << "; the next merge into the directory puts the new bound in place"
                  << std::endl;
        return BestMergeOutcome::Failed;
    }
    std::string problem;
    if (!syncDirectory(directory, &problem)) {
        std::cerr << "The directory " << directory
                  << " could not be flushed to the disk after its best files were "
                     "replaced ("
                  << problem << "): a crash of the machine may undo the replacement" << std::endl;
        return BestMergeOutcome::Failed;
    }
    return BestMergeOutcome::Replaced;
}

}  // namespace korvane
