#include "results/BestFiles.h"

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
#include "format/PendingBound.h"
#include "run/Console.h"
#include "results/ResultFiles.h"
#include "util/TextDiagnostics.h"

namespace korvane {

namespace {

// A bound is written as one number; anything longer is not a bound file.
const size_t kLongestBoundFile = 4096;

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string trimmed(const std::string& text) {
    size_t first = 0, last = text.size();
    while (first < last && isBlank(text[first])) ++first;
    while (last > first && isBlank(text[last - 1])) --last;
    return text.substr(first, last - first);
}

std::string pairOf(const std::string& modelPath, const std::string& boundPath) {
    return "the best files " + modelPath + " and " + boundPath;
}

std::string fileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Older builds kept the bound of a merge stopped between its two renames as
// bestICL_S.txt.pending.PID, which the next merge found by listing the
// directory.
const char* const kLegacyPendingMarker = ".pending.";

// Removes the file; true when it is gone (or was never there).
bool removeFile(const std::string& path, std::string& problem) {
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) return true;
    problem = std::strerror(errno);
    return false;
}

// Writes text whole to path, created or emptied first, and flushes it to the
// disk. The pending bound is written so, at its fixed name, under the
// directory's lock: a writer stopped while writing it leaves a file that is
// no whole pending bound, or one of a model that never landed, and the next
// merge removes either.
bool writeWholeFile(const std::string& path, const std::string& text, std::string& problem) {
    // Not following a link out of the directory, and not blocking on a pipe.
    FileDescriptor file(::open(
        path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666));
    if (file.get() < 0) {
        problem = std::strerror(errno);
        return false;
    }
    if (!resultFileStepAllowed(ResultFileStep::WriteTemporary, path)) {
        problem = kInjectedFailure;
        return false;
    }
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(file.get(), text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            problem = n < 0 ? std::strerror(errno) : "the disk took only part of it";
            return false;
        }
        done += static_cast<size_t>(n);
    }
    if (!resultFileStepAllowed(ResultFileStep::SyncTemporary, path)) {
        problem = kInjectedFailure;
        return false;
    }
    if (::fsync(file.get()) != 0 || !file.close()) {
        problem = std::strerror(errno);
        return false;
    }
    return true;
}

// The pending bound of a directory, judged against the model in place.
struct PendingJudgement {
    enum Kind {
        None,            // no pending bound
        OfModelInPlace,  // the bound of the model that stands: it must not be lost
        Stale,           // cut short, or of a model that never landed
        Undecided,       // it cannot be told which (problem says why)
    };
    Kind kind = None;
    PendingBound pending;
    std::string problem;
};

PendingJudgement judgePending(const std::string& pendingPath, const std::string& modelPath) {
    PendingJudgement judgement;
    const PendingBoundFile file = readPendingBoundFile(pendingPath);
    switch (file.kind) {
        case PendingBoundFile::Absent:
            return judgement;
        case PendingBoundFile::Unreadable:
            judgement.kind = PendingJudgement::Undecided;
            judgement.problem = "it cannot be read (" + file.problem + ")";
            return judgement;
        case PendingBoundFile::Malformed:
            judgement.kind = PendingJudgement::Stale;
            return judgement;
        case PendingBoundFile::Whole:
            break;
    }
    judgement.pending = file.pending;
    ModelFingerprint model;
    int error = 0;
    if (!fingerprintOfFile(modelPath, model, error)) {
        if (error == ENOENT) {
            judgement.kind = PendingJudgement::Stale;
        } else {
            judgement.kind = PendingJudgement::Undecided;
            judgement.problem = "the model " + modelPath +
                                " cannot be read to tell whether the bound is its own (" +
                                std::strerror(error) + ")";
        }
        return judgement;
    }
    judgement.kind =
        model == file.pending.model ? PendingJudgement::OfModelInPlace : PendingJudgement::Stale;
    return judgement;
}

// Carries a bound left by an older build, of a merge stopped between its two
// renames, over to the fixed name: one whose writer has ended and whose
// model's temporary file is gone is the bound of the model in place, and the
// clean-up of stale temporary files would otherwise remove it. False (said
// on standard error) when it is there but cannot be carried over.
bool adoptLegacyPending(const std::string& directory, const std::string& modelPath,
                        const std::string& boundPath, const std::string& pendingPath) {
    DIR* listing = ::opendir(directory.c_str());
    if (listing == nullptr) return true;
    const std::string prefix = fileNameOf(boundPath) + kLegacyPendingMarker;
    std::string newest;
    struct timespec newestTime = {0, 0};
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        const int owner = temporaryOwner(name);
        if (owner == 0 || owner == ::getpid() || !processHasEnded(owner)) continue;
        const std::string modelTemporary = modelPath + ".tmp." + std::to_string(owner);
        if (::access(modelTemporary.c_str(), F_OK) == 0) continue;  // its model never landed
        struct stat info;
        if (::fstatat(::dirfd(listing), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode))
            continue;
        // The last one written belongs to the last model renamed into place.
        if (newest.empty() || info.st_mtim.tv_sec > newestTime.tv_sec ||
            (info.st_mtim.tv_sec == newestTime.tv_sec &&
             info.st_mtim.tv_nsec > newestTime.tv_nsec)) {
            newest = name;
            newestTime = info.st_mtim;
        }
    }
    ::closedir(listing);
    if (newest.empty()) return true;
    // A bound at the fixed name was written by a later merge: the old one is stale.
    if (readPendingBoundFile(pendingPath).kind != PendingBoundFile::Absent) return true;
    const std::string legacyPath = directory + "/" + newest;
    const StoredBound legacy = readStoredBound(legacyPath);
    if (legacy.kind == StoredBound::Absent) return true;  // holds nothing to keep
    if (legacy.kind != StoredBound::Number) {
        std::cerr << "The bound " << legacyPath << " of the best model in " << modelPath
                  << ", left by a job stopped while it replaced them, "
                  << (legacy.kind == StoredBound::Unreadable
                          ? "cannot be read (" + legacy.found + ")"
                          : "holds " + legacy.found + ", where one number was expected")
                  << ": " << pairOf(modelPath, boundPath) << " are left as they are" << std::endl;
        return false;
    }
    ModelFingerprint model;
    int error = 0;
    if (!fingerprintOfFile(modelPath, model, error)) {
        if (error == ENOENT) return true;
        std::cerr << "The best model " << modelPath << " cannot be read (" << std::strerror(error)
                  << ") to keep its bound " << legacy.text << ", left in " << legacyPath
                  << " by a job stopped while it replaced them: " << pairOf(modelPath, boundPath)
                  << " are left as they are" << std::endl;
        return false;
    }
    std::string problem;
    if (!writeWholeFile(pendingPath, pendingBoundText(legacy.text, model), problem)) {
        std::string ignored;
        removeFile(pendingPath, ignored);
        std::cerr << "The bound " << legacy.text << " of the best model in " << modelPath
                  << ", left in " << legacyPath
                  << " by a job stopped while it replaced them, could not be written to "
                  << pendingPath << " (" << problem << "): " << pairOf(modelPath, boundPath)
                  << " are left as they are" << std::endl;
        return false;
    }
    std::string ignored;
    removeFile(legacyPath, ignored);  // else removed with the stale temporary files
    return true;
}

// Puts the bound of the model in place, left pending by a merge stopped or
// failed between its two renames, beside its model. False (said on standard
// error) when it could not be: the bound then still waits.
bool putPendingInPlace(const std::string& directory, const std::string& modelPath,
                       const std::string& boundPath, const std::string& pendingPath,
                       const PendingBound& pending) {
    const StoredBound stored = readStoredBound(boundPath);
    std::string problem;
    // Stopped after its second rename: the pair is whole already.
    const bool inPlace = stored.kind == StoredBound::Number && stored.value == pending.value;
    if (!inPlace) {
        TemporaryFile bound(boundPath);
        if (!bound.write([&](std::ofstream& out) { out << pending.bound; }) || !bound.commit()) {
            std::cerr << "The bound " << pending.bound << " of the best model in " << modelPath
                      << " waits in " << pendingPath
                      << ", left by a merge stopped or failed between its two renames, and "
                         "could not be put in place as "
                      << boundPath << " (" << bound.problem() << ")" << std::endl;
            return false;
        }
        syncDirectory(directory);
    }
    if (!removeFile(pendingPath, problem)) {
        std::cerr << "The pending bound " << pendingPath << ", whose bound " << pending.bound
                  << " stands in " << boundPath << ", could not be removed (" << problem << ")"
                  << std::endl;
        return false;
    }
    syncDirectory(directory);
    if (!inPlace)
        std::cerr << "A merge stopped or failed between its two renames had put its model in "
                     "place as "
                  << modelPath << "; its bound " << pending.bound << ", kept in " << pendingPath
                  << ", now stands beside it in " << boundPath << std::endl;
    return true;
}
}  // namespace

StoredBound readStoredBound(const std::string& path) {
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
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(number.c_str(), &end);
    if (end != number.c_str() + number.size() || errno == ERANGE || std::isnan(value)) {
        stored.kind = StoredBound::NotANumber;
        return stored;
    }
    stored.kind = StoredBound::Number;
    stored.value = value;
    stored.text = number;
    return stored;
}

namespace {

// What a merge's best is compared with: the stored bound, or, while it
// cannot be put in place, the pending bound of the model in place.
struct BoundToBeat {
    bool waiting = false;  // the pending bound waits: nothing is replaced
    bool present = false;  // there is a bound to beat
    double value = 0;
    std::string waitingBound;  // the waiting bound as written
};

// Settles a pending bound left beside the best files: the bound of the model
// in place is put beside it (or, when it cannot be, waits and is the bound
// to beat), a stale one is removed. False (said on standard error) when the
// merge must stop.
bool settlePendingBound(const std::string& directory, const std::string& modelPath,
                        const std::string& boundPath, const std::string& pendingPath,
                        BoundToBeat& beat) {
    const PendingJudgement judged = judgePending(pendingPath, modelPath);
    switch (judged.kind) {
        case PendingJudgement::None:
            break;
        case PendingJudgement::Undecided:
            std::cerr << "The pending bound " << pendingPath
                      << " may hold the bound of the best model in " << modelPath << ", but "
                      << judged.problem << ": " << pairOf(modelPath, boundPath)
                      << " are left as they are" << std::endl;
            return false;
        case PendingJudgement::Stale: {
            std::string problem;
            if (!removeFile(pendingPath, problem)) {
                std::cerr << "The pending bound " << pendingPath
                          << ", left by a merge whose model never landed, could not be removed ("
                          << problem << "): " << pairOf(modelPath, boundPath)
                          << " are left as they are" << std::endl;
                return false;
            }
            break;
        }
        case PendingJudgement::OfModelInPlace:
            if (putPendingInPlace(directory, modelPath, boundPath, pendingPath, judged.pending))
                break;
            beat.waiting = true;
            beat.present = true;
            beat.value = judged.pending.value;
            beat.waitingBound = judged.pending.bound;
            break;
    }
    return true;
}

// The stored bound to beat, unless a pending bound waits. False (said on
// standard error) when the bound file cannot be read or holds no number.
bool readBoundToBeat(const std::string& modelPath, const std::string& boundPath,
                     BoundToBeat& beat) {
    if (beat.waiting) return true;
    const StoredBound stored = readStoredBound(boundPath);
    switch (stored.kind) {
        case StoredBound::Unreadable:
            std::cerr << "The best bound file " << boundPath << " cannot be read (" << stored.found
                      << "), where a lower bound or no file was expected: "
                      << pairOf(modelPath, boundPath) << " are left as they are" << std::endl;
            return false;
        case StoredBound::NotANumber:
            std::cerr << "The best bound file " << boundPath << " holds " << stored.found
                      << ", where one number (a lower bound) was expected: "
                      << pairOf(modelPath, boundPath) << " are left as they are" << std::endl;
            return false;
        case StoredBound::Absent:
            if (::access(boundPath.c_str(), F_OK) == 0)
                console() << "The file " << boundPath
                          << " holds no readable bound; it is treated as absent" << std::endl;
            break;
        case StoredBound::Number:
            beat.present = true;
            beat.value = stored.value;
            break;
    }
    return true;
}

// Says that this job's best bound is not merged while a pending bound waits.
void reportWaitingBound(const std::string& directory, const std::string& modelPath,
                        const std::string& boundPath, const std::string& boundText, bool higher,
                        const BoundToBeat& beat) {
    std::cerr << "This job's best bound " << boundText
              << (higher ? " is higher than the waiting bound "
                         : " is not higher than the "
                           "waiting bound ")
              << beat.waitingBound
              << (higher ? ", but is not merged while that bound cannot be put in place (its "
                           "run can be fitted again from its run number)"
                         : "")
              << ": " << pairOf(modelPath, boundPath)
              << " are left as they are; the next merge into " << directory
              << " tries again to put the waiting bound in place" << std::endl;
}

// Replaces the pair by the new best model, which writeModel writes, and its
// bound, boundText.
BestMergeOutcome replacePair(const std::string& directory, const std::string& modelPath,
                             const std::string& boundPath, const std::string& pendingPath,
                             const std::string& boundText,
                             const std::function<void(std::ofstream&)>& writeModel) {
    // Both files and the pending bound are complete on the disk before
    // either file is renamed, so a failed write leaves the old pair; the
    // model goes first, so that no bound ever stands without its model, and
    // the pending bound, which names the new model, stays until the bound
    // stands beside it.
    TemporaryFile model(modelPath);
    TemporaryFile boundFile(boundPath);
    const char* leftAsTheyWere = " are left as they were";
    if (!model.write(writeModel)) {
        std::cerr << "The best model could not be written whole to " << model.temporaryPath()
                  << " (" << model.problem() << "): " << pairOf(modelPath, boundPath)
                  << leftAsTheyWere << std::endl;
        return BestMergeOutcome::Failed;
    }
    ModelFingerprint written;
    int readError = 0;
    if (!fingerprintOfFile(model.temporaryPath(), written, readError)) {
        std::cerr << "The best model " << model.temporaryPath()
                  << " could not be read back once written (" << std::strerror(readError)
                  << "): " << pairOf(modelPath, boundPath) << leftAsTheyWere << std::endl;
        return BestMergeOutcome::Failed;
    }
    std::string problem, ignored;
    if (!writeWholeFile(pendingPath, pendingBoundText(boundText, written), problem)) {
        removeFile(pendingPath, ignored);
        std::cerr << "The best bound could not be written whole to " << pendingPath << " ("
                  << problem << "): " << pairOf(modelPath, boundPath) << leftAsTheyWere
                  << std::endl;
        return BestMergeOutcome::Failed;
    }
    if (!boundFile.write([&](std::ofstream& out) { out << boundText; })) {
        removeFile(pendingPath, ignored);
        std::cerr << "The best bound could not be written whole to " << boundFile.temporaryPath()
                  << " (" << boundFile.problem() << "): " << pairOf(modelPath, boundPath)
                  << leftAsTheyWere << std::endl;
        return BestMergeOutcome::Failed;
    }
    if (!model.commit()) {
        removeFile(pendingPath, ignored);
        std::cerr << "The best model " << model.temporaryPath() << " could not be renamed to "
                  << modelPath << " (" << model.problem() << "): " << pairOf(modelPath, boundPath)
                  << leftAsTheyWere << std::endl;
        return BestMergeOutcome::Failed;
    }
    if (!boundFile.commit()) {
        // The pending bound stays: the next merge puts it in place.
        std::cerr << "The best bound " << boundFile.temporaryPath() << " could not be renamed to "
                  << boundPath << " (" << boundFile.problem() << "): " << modelPath
                  << " holds the new best model, whose bound " << boundText
                  << " is higher than the one left in " << boundPath << "; it waits in "
                  << pendingPath << ", and the next merge into the directory puts it in place"
                  << std::endl;
        return BestMergeOutcome::Failed;
    }
    if (!removeFile(pendingPath, problem)) {
        std::cerr << "The pending bound " << pendingPath << ", whose bound " << boundText
                  << " now stands in " << boundPath << ", could not be removed (" << problem << ")"
                  << std::endl;
        return BestMergeOutcome::Failed;
    }
    if (!syncDirectory(directory, &problem)) {
        std::cerr << "The directory " << directory
                  << " could not be flushed to the disk after its best files were "
                     "replaced ("
                  << problem << "): a crash of the machine may undo the replacement" << std::endl;
        return BestMergeOutcome::Failed;
    }
    return BestMergeOutcome::Replaced;
}

}  // namespace

BestMergeOutcome mergeBestFiles(const std::string& modelPath, const std::string& boundPath,
                                double bound, int precision,
                                const std::function<void(std::ofstream&)>& writeModel) {
    // Invocations over other run ranges may merge into the same files at the
    // same moment: the read-compare-write is done under an exclusive lock.
    const std::string directory = directoryOf(boundPath);
    DirectoryLock lock(directory);
    if (!lock.isLocked()) {
        std::cerr << "The best run is not merged into " << pairOf(modelPath, boundPath)
                  << ", which are left as they were: " << lock.problem() << std::endl;
        return BestMergeOutcome::Failed;
    }
    const std::string pendingPath = pendingBoundPath(boundPath);
    if (!adoptLegacyPending(directory, modelPath, boundPath, pendingPath))
        return BestMergeOutcome::Failed;
    removeStaleTemporaryFiles(directory);

    // The bound of the model in place, left pending, is put beside its
    // model first; while it cannot be, it is the bound compared with, and
    // nothing is replaced.
    BoundToBeat beat;
    if (!settlePendingBound(directory, modelPath, boundPath, pendingPath, beat) ||
        !readBoundToBeat(modelPath, boundPath, beat))
        return BestMergeOutcome::Failed;
    // The stored bound was rounded when written: this invocation's best is
    // compared as it would be stored, so that an equal or barely lower best
    // never replaces the stored one.
    std::ostringstream boundText;
    boundText << std::setprecision(precision) << bound;
    const bool higher = !beat.present || std::stod(boundText.str()) > beat.value;
    if (beat.waiting) {
        reportWaitingBound(directory, modelPath, boundPath, boundText.str(), higher, beat);
        return BestMergeOutcome::Failed;
    }
    if (!higher) return BestMergeOutcome::Kept;
    return replacePair(directory, modelPath, boundPath, pendingPath, boundText.str(), writeModel);
}

}  // namespace korvane
