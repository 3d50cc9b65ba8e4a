/*
 * Decides whether a best model's true bound is still waiting in a pending file, and words the
 * warning about it. findInterruptedMerge derives both bound paths from the model's file name,
 * reads the pending file, and accepts its bound only if the fingerprint stored there matches the
 * model and the best bound file does not hold the same value yet. The caller collects the notes of
 * several models and reportInterruptedMerges prints them without repeats.
 */
#include "summary/InterruptedMerge.h"

#include <algorithm>
#include <filesystem>

#include "format/PendingBound.h"
#include "format/ResultFileNames.h"
#include "summary/EstimationResults.h"
#include "summary/TextFields.h"
#include "summary/TsvTable.h"

namespace korvane {

namespace {

const char* const PROGRAM = "korvane-summary: ";

// What the best bound file holds, for the note: its number, or why it holds none.
std::string storedBoundText(const std::string& boundPath, bool& sameAs, double pending) {
    sameAs = false;
    std::error_code problem;
    // symlink_status does not follow links, so a dangling link is not reported as missing. An
    // error other than "no such file" also goes on to the read below, whose message then says what
    // is wrong.
    if (!std::filesystem::exists(std::filesystem::symlink_status(boundPath, problem)) &&
        (!problem || problem == std::errc::no_such_file_or_directory))
        return boundPath + " does not exist yet";
    try {
        const double stored = readBestBound(boundPath);
        // sameAs becomes true only here, on exact equality; a missing or unreadable bound file
        // leaves it false, so the pending bound is used.
        sameAs = stored == pending;
        return boundPath + " holds " + formatNumber(stored) + ", the bound of the model before";
    } catch (const InputError& error) {
        return boundPath + " cannot be read as a bound: " + error.what();
    }
}

}  // namespace

InterruptedMerge findInterruptedMerge(const std::string& modelPath, const ByteFile& model) {
    InterruptedMerge merge;
    const std::filesystem::path path(modelPath);
    StudySuffix suffix;
    if (!parseResultFileName(path.filename().string(), kBestModelPrefix, suffix)) return merge;
    // A bare file name has an empty parent path, which would turn the paths below into ones at the
    // file system's root.
    const std::string directory = path.parent_path().empty() ? "." : path.parent_path().string();
    const std::string boundPath = directory + "/" + resultFileName(kBestBoundPrefix, suffix.text());
    const std::string pendingPath = pendingBoundPath(boundPath);
    const PendingBoundFile pending = readPendingBoundFile(pendingPath);
    if (pending.kind == PendingBoundFile::Absent || pending.kind == PendingBoundFile::Malformed)
        return merge;
    // Whether this pending bound belongs to the model cannot be told, so found stays false and the
    // stored bound remains in use, but the user is warned.
    if (pending.kind == PendingBoundFile::Unreadable) {
        merge.note =
            PROGRAM + ("warning: " + pendingPath + " cannot be read (" + pending.problem +
                       "): if a merge was interrupted there, the bound of " + modelPath +
                       " waits in it, higher than the one of " + boundPath + ", which is used");
        return merge;
    }
    // Computed only once a readable pending bound exists, so a directory without one is spared
    // this pass over the model.
    const ModelFingerprint fingerprint =
        fingerprintOf(model.size(), [&](uint64_t offset, char* buffer, size_t count) {
            return model.readAt(offset, buffer, count);
        });
    if (fingerprint != pending.pending.model) return merge;
    bool complete = false;
    const std::string stored = storedBoundText(boundPath, complete, pending.pending.value);
    // Stopped after its second rename: the pair is whole.
    if (complete) return merge;
    merge.found = true;
    merge.bound = pending.pending.bound;
    merge.value = pending.pending.value;
    merge.note =
        PROGRAM + ("warning: a merge into " + directory +
                   " was interrupted between its two renames: " + modelPath +
                   " is its model, whose bound " + merge.bound + " still waits in " + pendingPath +
                   " (" + stored + "); the pair is read as that model with the bound " +
                   merge.bound + ", and the next merge into " + directory + " completes it");
    return merge;
}

void reportInterruptedMerges(const std::vector<std::string>& notes, std::ostream& err) {
    std::vector<std::string> said;
    for (const std::string& note : notes) {
        // The notes A, empty, B, A are written as A, B.
        if (note.empty() || std::find(said.begin(), said.end(), note) != said.end()) continue;
        err << note << std::endl;
        said.push_back(note);
    }
}

}  // namespace korvane
