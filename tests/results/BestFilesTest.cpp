// The best files of an output directory stay a pair whatever stops a merge:
// a kill at every step, a full disk, an unreadable or foreign bound file, a
// lock that cannot be taken, a bound that another user owns, a directory
// that cannot be listed. Kills, file-size limits and another user's merges
// are applied in fork()ed children, so that the test process itself carries
// on.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "e2e/RunProgram.h"
#include "format/AtomicWrite.h"
#include "format/PendingBound.h"
#include "results/BestFiles.h"
#include "results/ResultFiles.h"

namespace {

using korvane::appendToFile;
using korvane::lockFileOf;

using korvane::BestMergeOutcome;
using korvane::ResultFileStep;
using korvane::setResultFileHook;
using korvane::StoredBound;
using test_files::readFile;
using test_files::writeFile;

const char* const kModelName = "bestModel_2_30_30.txt";
const char* const kBoundName = "bestICL_2_30_30.txt";
// The bound that waits beside its model between the two renames, and the
// bound's own temporary file.
const char* const kPendingName = "bestICL_2_30_30.txt.pending";
const char* const kBoundTemporary = "bestICL_2_30_30.txt.tmp.";

// What a model file holds in these tests: its bound, so that a mismatched
// pair shows, and padding to the given size.
std::string modelText(double bound, size_t padding = 0) {
    char text[64];
    std::snprintf(text, sizeof text, "model of %.10g\n", bound);
    return std::string(text) + std::string(padding, 'x');
}

std::string boundText(double bound) {
    char text[64];
    std::snprintf(text, sizeof text, "%.10g", bound);
    return text;
}

// Runs body in a child process and returns the wait status; errors, when
// given, receives the child's standard error (through a pipe, which no
// file-size limit of the child applies to).
int runInChild(const std::function<int()>& body, std::string* errors = nullptr) {
    int ends[2];
    if (::pipe(ends) != 0) return -1;
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        ::dup2(ends[1], 2);
        ::_exit(body());
    }
    ::close(ends[1]);
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(ends[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(n));
    ::close(ends[0]);
    if (errors != nullptr) *errors = text;
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
    return status;
}

// The user that merges where ownership matters: not root, whom no file
// refuses.
const uid_t kOtherUser = 65534;

// Runs body in a child as kOtherUser (tests that need this run as root).
int runAsOtherUser(const std::function<int()>& body, std::string* errors = nullptr) {
    return runInChild(
        [&] {
            if (::setgid(kOtherUser) != 0 || ::setuid(kOtherUser) != 0) return 98;
            return body();
        },
        errors);
}

// The merge's outcome as a child's wait status holds it.
bool endedWith(int status, BestMergeOutcome outcome) {
    return WIFEXITED(status) && WEXITSTATUS(status) == static_cast<int>(outcome);
}

class BestFilesTest : public test_files::ScratchTest {
protected:
    BestFilesTest() : ScratchTest("korvane-bestfiles") {}
    void TearDown() override {
        setResultFileHook(nullptr);
        ScratchTest::TearDown();
    }

    std::string modelPath() const { return path(kModelName); }
    std::string boundPath() const { return path(kBoundName); }

    BestMergeOutcome merge(double bound, size_t padding = 0) const {
        const std::string text = modelText(bound, padding);
        return korvane::mergeBestFiles(modelPath(), boundPath(), bound, 10,
                                       [&](std::ofstream& out) { out << text; });
    }

    void writePair(double bound) const {
        writeFile(boundPath(), boundText(bound));
        writeFile(modelPath(), modelText(bound));
    }

    bool exists(const std::string& name) const {
        return std::filesystem::exists(std::filesystem::symlink_status(path(name)));
    }

    std::set<std::string> temporaryFiles() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            const std::string name = entry.path().filename().string();
            if (name.find(".tmp.") != std::string::npos ||
                name.find(".pending") != std::string::npos)
                names.insert(name);
        }
        return names;
    }

    // The directory holds the model of `model` and the bound `bound`; NAN
    // stands for an absent file.
    void expectFiles(double model, double bound, const std::string& when) const {
        SCOPED_TRACE(when);
        if (std::isnan(model)) {
            EXPECT_FALSE(exists(kModelName));
        } else {
            EXPECT_EQ(modelText(model), readFile(modelPath()));
        }
        if (std::isnan(bound)) {
            EXPECT_FALSE(exists(kBoundName));
        } else {
            EXPECT_EQ(boundText(bound), readFile(boundPath()));
        }
    }
};

const double kOld = -200;
const double kNew = -100;
const double kLater = -150;  // between the two: replaces the old pair only
const double kNone = NAN;

// What the directory holds after the merge stopped.
enum class Left { OldPair, NewModelOldBound, NewPair };

struct KillPoint {
    const char* name;
    ResultFileStep step;
    const char* file;  // the step's file: kModelName, kBoundName, or nullptr (the directory)
    Left left;
};

const KillPoint kKillPoints[] = {
    {"ModelCreated", ResultFileStep::WriteTemporary, kModelName, Left::OldPair},
    {"ModelWritten", ResultFileStep::SyncTemporary, kModelName, Left::OldPair},
    // A pending bound whose model never landed: the next merge removes it.
    {"PendingCreated", ResultFileStep::WriteTemporary, kPendingName, Left::OldPair},
    {"PendingWritten", ResultFileStep::SyncTemporary, kPendingName, Left::OldPair},
    {"BoundCreated", ResultFileStep::WriteTemporary, kBoundTemporary, Left::OldPair},
    {"BoundWritten", ResultFileStep::SyncTemporary, kBoundTemporary, Left::OldPair},
    {"BeforeModelRename", ResultFileStep::Rename, kModelName, Left::OldPair},
    // Only here does a reader meet a model better than its bound.
    {"AfterModelRename", ResultFileStep::AfterRename, kModelName, Left::NewModelOldBound},
    {"BeforeBoundRename", ResultFileStep::Rename, kBoundName, Left::NewModelOldBound},
    {"AfterBoundRename", ResultFileStep::AfterRename, kBoundName, Left::NewPair},
    {"BeforeDirectorySync", ResultFileStep::SyncDirectory, nullptr, Left::NewPair},
};

bool concerns(const KillPoint& point, ResultFileStep step, const std::string& path) {
    if (step != point.step) return false;
    return point.file == nullptr || path.find(point.file) != std::string::npos;
}

TEST_F(BestFilesTest, KillAtAnyStepLeavesOldPairOrNewModelFirstAndTheNextMergeRestoresThePair) {
    for (const bool fresh : {false, true}) {
        for (const KillPoint& point : kKillPoints) {
            SCOPED_TRACE(std::string(point.name) + (fresh ? " in a fresh directory" : ""));
            test_files::removeTree(dir);
            ASSERT_EQ(0, ::mkdir(dir.c_str(), 0755));
            const double old = fresh ? kNone : kOld;
            if (!fresh) writePair(kOld);
            const int status = runInChild([&] {
                setResultFileHook([&](ResultFileStep step, const std::string& at) {
                    if (concerns(point, step, at)) ::raise(SIGKILL);
                    return true;
                });
                return static_cast<int>(merge(kNew));
            });
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
                << "the writer was not killed at its step; wait status " << status;
            switch (point.left) {
                case Left::OldPair:
                    expectFiles(old, old, "after the kill");
                    break;
                case Left::NewModelOldBound:
                    expectFiles(kNew, old, "after the kill");
                    break;
                case Left::NewPair:
                    expectFiles(kNew, kNew, "after the kill");
                    break;
            }
            // The next merge clears the dead writer's temporary files, puts
            // the bound of a model already in place beside it, and compares
            // with the bound on disk: a lower best than the killed writer's
            // never replaces its model.
            const BestMergeOutcome later = merge(kLater);
            if (point.left != Left::OldPair) {
                EXPECT_EQ(BestMergeOutcome::Kept, later);
                expectFiles(kNew, kNew, "after a later merge");
            } else {
                EXPECT_EQ(BestMergeOutcome::Replaced, later);
                expectFiles(kLater, kLater, "after a later merge");
            }
            EXPECT_TRUE(temporaryFiles().empty()) << *temporaryFiles().begin();
        }
    }
}

TEST_F(BestFilesTest, KillWhileTheModelIsWrittenLeavesTheOldPair) {
    writePair(kOld);
    const int status = runInChild(
        [&] {
            korvane::mergeBestFiles(modelPath(), boundPath(), kNew, 10, [](std::ofstream& out) {
                out << modelText(kNew, 100000) << std::flush;
                ::raise(SIGKILL);
            });
            return 0;
        },
        nullptr);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    expectFiles(kOld, kOld, "after the kill");
    EXPECT_EQ(1u, temporaryFiles().size());
    EXPECT_EQ(BestMergeOutcome::Replaced, merge(kLater));
    expectFiles(kLater, kLater, "after a later merge");
    EXPECT_TRUE(temporaryFiles().empty());
}

TEST_F(BestFilesTest, FailedStepRemovesTemporaryFilesReportsAndKeepsWhatWasWritten) {
    const KillPoint failures[] = {
        {"ModelWrite", ResultFileStep::WriteTemporary, kModelName, Left::OldPair},
        {"ModelSync", ResultFileStep::SyncTemporary, kModelName, Left::OldPair},
        {"PendingWrite", ResultFileStep::WriteTemporary, kPendingName, Left::OldPair},
        {"PendingSync", ResultFileStep::SyncTemporary, kPendingName, Left::OldPair},
        {"BoundWrite", ResultFileStep::WriteTemporary, kBoundTemporary, Left::OldPair},
        {"BoundSync", ResultFileStep::SyncTemporary, kBoundTemporary, Left::OldPair},
        {"ModelRename", ResultFileStep::Rename, kModelName, Left::OldPair},
        {"BoundRename", ResultFileStep::Rename, kBoundName, Left::NewModelOldBound},
        {"DirectorySync", ResultFileStep::SyncDirectory, nullptr, Left::NewPair},
    };
    const char* const reports[] = {
        "The best model could not be written whole to ",
        "The best model could not be written whole to ",
        "The best bound could not be written whole to ",
        "The best bound could not be written whole to ",
        "The best bound could not be written whole to ",
        "The best bound could not be written whole to ",
        " could not be renamed to ",
        " holds the new best model, whose bound -100 ",
        " could not be flushed to the disk ",
    };
    for (size_t i = 0; i < sizeof failures / sizeof failures[0]; ++i) {
        const KillPoint& point = failures[i];
        SCOPED_TRACE(point.name);
        writePair(kOld);
        setResultFileHook(
            [&](ResultFileStep step, const std::string& at) { return !concerns(point, step, at); });
        testing::internal::CaptureStderr();
        EXPECT_EQ(BestMergeOutcome::Failed, merge(kNew));
        const std::string errors = testing::internal::GetCapturedStderr();
        setResultFileHook(nullptr);
        EXPECT_NE(std::string::npos, errors.find(reports[i])) << errors;
        switch (point.left) {
            case Left::OldPair:
                expectFiles(kOld, kOld, "after the failure");
                break;
            case Left::NewModelOldBound: {
                expectFiles(kNew, kOld, "after the failure");
                // The new bound waits beside its model, and the next merge
                // puts it in place before it compares.
                EXPECT_EQ(std::set<std::string>{kPendingName}, temporaryFiles());
                EXPECT_EQ(BestMergeOutcome::Kept, merge(kLater));
                expectFiles(kNew, kNew, "after the next merge");
                break;
            }
            case Left::NewPair:
                expectFiles(kNew, kNew, "after the failure");
                break;
        }
        EXPECT_TRUE(temporaryFiles().empty()) << *temporaryFiles().begin();
    }
}

// Another user owns the model, root the bound, in a directory with the
// sticky bit (mode 1777): the other user's better run puts its model in
// place, but may not rename over root's bound. Its bound stays pending, every
// merge compares with it and fails while it cannot be put in place, and a
// merge that may replace the bound completes the pair.
TEST_F(BestFilesTest, BoundThatCannotBeReplacedStaysPendingAndEveryMergeFailsUntilItIsInPlace) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to give the bound and the model to different users";
    ASSERT_EQ(0, ::chmod(dir.c_str(), 01777));
    writePair(kOld);
    ASSERT_EQ(0, ::chown(modelPath().c_str(), kOtherUser, kOtherUser));
    std::string errors;
    int status = runAsOtherUser([&] { return static_cast<int>(merge(kNew)); }, &errors);
    EXPECT_TRUE(endedWith(status, BestMergeOutcome::Failed)) << status << "\n" << errors;
    EXPECT_NE(std::string::npos,
              errors.find("could not be renamed to " + boundPath() + " (Operation not permitted)"))
        << errors;
    expectFiles(kNew, kOld, "after the refused rename");
    ASSERT_EQ(std::set<std::string>{kPendingName}, temporaryFiles());

    struct Later {
        double bound;
        const char* report;
    };
    // Below the old bound, between the two, above the new one: none may
    // replace the model of -100, nor pass for a success.
    const Later laterRuns[] = {
        {-300, "This job's best bound -300 is not higher than the waiting bound -100: "},
        {kLater, "This job's best bound -150 is not higher than the waiting bound -100: "},
        {-50,
         "This job's best bound -50 is higher than the waiting bound -100, but is not "
         "merged while that bound cannot be put in place"},
    };
    for (const Later& later : laterRuns) {
        SCOPED_TRACE(later.bound);
        status = runAsOtherUser([&] { return static_cast<int>(merge(later.bound)); }, &errors);
        EXPECT_TRUE(endedWith(status, BestMergeOutcome::Failed)) << status << "\n" << errors;
        EXPECT_NE(std::string::npos, errors.find("The bound -100 of the best model in " +
                                                 modelPath() + " waits in " + path(kPendingName)))
            << errors;
        EXPECT_NE(std::string::npos, errors.find(later.report)) << errors;
        expectFiles(kNew, kOld, "after a later merge of the other user");
        EXPECT_EQ(std::set<std::string>{kPendingName}, temporaryFiles());
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(BestMergeOutcome::Kept, merge(kLater));
    errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, errors.find("its bound -100, kept in " + path(kPendingName) +
                                             ", now stands beside it in " + boundPath()))
        << errors;
    expectFiles(kNew, kNew, "after root's merge");
    EXPECT_TRUE(temporaryFiles().empty()) << *temporaryFiles().begin();
}

// In a directory that its user may write and enter but not list (mode
// 0333), a merge stopped between its two renames is finished by the next
// one: the pending bound has a name of its own, found without a listing.
TEST_F(BestFilesTest, DirectoryThatCannotBeListedFinishesAnInterruptedMerge) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "root lists any directory; the merges run as another user";
    ASSERT_EQ(0, ::chown(dir.c_str(), kOtherUser, kOtherUser));
    ASSERT_EQ(0, ::chmod(dir.c_str(), 0333));
    std::string errors;
    int status = runAsOtherUser(
        [&] {
            if (::opendir(dir.c_str()) != nullptr) return 97;  // the case does not hold
            return static_cast<int>(merge(kOld));
        },
        &errors);
    ASSERT_TRUE(endedWith(status, BestMergeOutcome::Replaced)) << status << "\n" << errors;
    status = runAsOtherUser([&] {
        setResultFileHook([](ResultFileStep step, const std::string& at) {
            if (step == ResultFileStep::AfterRename && at.find(kModelName) != std::string::npos)
                ::raise(SIGKILL);
            return true;
        });
        return static_cast<int>(merge(kNew));
    });
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    expectFiles(kNew, kOld, "after the kill between the renames");
    status = runAsOtherUser([&] { return static_cast<int>(merge(kLater)); }, &errors);
    EXPECT_TRUE(endedWith(status, BestMergeOutcome::Kept)) << status << "\n" << errors;
    expectFiles(kNew, kNew, "after the next merge");
    EXPECT_FALSE(exists(kPendingName));
}

// What a merge does with what it finds at the pending bound's name: the
// bound of the model in place is put beside it, whatever wrote it (an older
// build kept it under the name of its writer's process); one cut short or of
// a model that never landed is removed; one that cannot be read stops the
// merge, which cannot tell whether the model in place needs it.
TEST_F(BestFilesTest, PendingBoundIsPutInPlaceRemovedOrStopsTheMerge) {
    const auto fingerprint = [this] {
        korvane::ModelFingerprint model;
        int error = 0;
        EXPECT_TRUE(korvane::fingerprintOfFile(modelPath(), model, error)) << error;
        return model;
    };
    const std::string ofDeadWriter =
        std::string(kPendingName) + "." + std::to_string(e2e::deadProcessId());
    struct Case {
        const char* name;
        std::function<void()> place;  // with the model of kNew beside the bound of kOld
        BestMergeOutcome outcome;     // of a merge of kLater
        double model, bound;          // what the directory holds then
        const char* report;
    };
    const Case cases[] = {
        {"ofTheModelInPlace",
         [&] { writeFile(path(kPendingName), korvane::pendingBoundText("-100", fingerprint())); },
         BestMergeOutcome::Kept, kNew, kNew, "now stands beside it"},
        {"leftByAnOlderBuild", [&] { writeFile(path(ofDeadWriter), "-100"); },
         BestMergeOutcome::Kept, kNew, kNew, "now stands beside it"},
        {"ofAnotherModel",
         [&] {
             korvane::ModelFingerprint other = fingerprint();
             ++other.crc;
             writeFile(path(kPendingName), korvane::pendingBoundText("-100", other));
         },
         BestMergeOutcome::Replaced, kLater, kLater, nullptr},
        {"cutShort", [&] { writeFile(path(kPendingName), "-100\nmodel 3"); },
         BestMergeOutcome::Replaced, kLater, kLater, nullptr},
        {"directory", [&] { ::mkdir(path(kPendingName).c_str(), 0755); }, BestMergeOutcome::Failed,
         kNew, kOld, "may hold the bound of the best model in "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test_files::removeTree(dir);
        ASSERT_EQ(0, ::mkdir(dir.c_str(), 0755));
        writeFile(boundPath(), boundText(kOld));
        writeFile(modelPath(), modelText(kNew));
        c.place();
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.outcome, merge(kLater));
        const std::string errors = testing::internal::GetCapturedStderr();
        expectFiles(c.model, c.bound, "after the merge");
        if (c.report != nullptr) {
            EXPECT_NE(std::string::npos, errors.find(c.report)) << errors;
        } else {
            EXPECT_TRUE(errors.empty()) << errors;
        }
        if (c.outcome != BestMergeOutcome::Failed) {
            EXPECT_TRUE(temporaryFiles().empty()) << *temporaryFiles().begin();
        }
    }
}

TEST_F(BestFilesTest, FullDiskForEitherBestFileKeepsTheOldPair) {
    struct Case {
        const char* name;
        std::string model;
        rlim_t sizeLimit;  // bytes a file may grow to
        const char* report;
    };
    // The model is written first: a large one meets the limit there; a tiny
    // one passes and the bound (11 bytes) meets it.
    const double bound = -123.4567891;
    const Case cases[] = {
        {"model", modelText(bound, 64 * 1024), 1024,
         "The best model could not be written whole to "},
        {"bound", "m", 6, "The best bound could not be written whole to "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writePair(kOld);
        std::string errors;
        const int status = runInChild(
            [&] {
                ::signal(SIGXFSZ, SIG_IGN);
                const struct rlimit limit = {c.sizeLimit, c.sizeLimit};
                if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 99;
                return static_cast<int>(
                    korvane::mergeBestFiles(modelPath(), boundPath(), bound, 10,
                                            [&](std::ofstream& out) { out << c.model; }));
            },
            &errors);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(static_cast<int>(BestMergeOutcome::Failed), WEXITSTATUS(status));
        EXPECT_NE(std::string::npos, errors.find(c.report)) << errors;
        EXPECT_NE(std::string::npos, errors.find("File too large")) << errors;
        expectFiles(kOld, kOld, "after the failed merge");
        EXPECT_TRUE(temporaryFiles().empty()) << *temporaryFiles().begin();
    }
}

TEST_F(BestFilesTest, StoredBoundReadsAsOneNumberAbsentOrRefused) {
    struct Case {
        const char* name;
        const char* text;  // nullptr: no file
        StoredBound::Kind kind;
        double value;
    };
    const Case cases[] = {
        {"noFile", nullptr, StoredBound::Absent, 0},
        // What an older version left when it was stopped while writing.
        {"zeroBytes", "", StoredBound::Absent, 0},
        {"whiteSpaceOnly", " \n\t\r\n", StoredBound::Absent, 0},
        {"asWritten", "-250.4845441722", StoredBound::Number, -250.4845441722},
        {"exponent", "-1.5e+300", StoredBound::Number, -1.5e+300},
        {"paddedWithNewline", "  12.5\n", StoredBound::Number, 12.5},
        {"text", "garbage", StoredBound::NotANumber, 0},
        {"numberThenText", "-250.5 bytes", StoredBound::NotANumber, 0},
        {"twoNumbers", "-250.5\n-260.1\n", StoredBound::NotANumber, 0},
        {"notANumber", "nan", StoredBound::NotANumber, 0},
        {"outOfRange", "-1e999", StoredBound::NotANumber, 0},
        {"huge", nullptr, StoredBound::NotANumber, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove(boundPath().c_str());
        if (c.text != nullptr) writeFile(boundPath(), c.text);
        if (std::string(c.name) == "huge") writeFile(boundPath(), std::string(10000, '7'));
        const StoredBound stored = korvane::readStoredBound(boundPath());
        EXPECT_EQ(c.kind, stored.kind) << stored.found;
        if (c.kind == StoredBound::Number) {
            EXPECT_EQ(c.value, stored.value);
        }
    }
    // A directory in the file's place cannot be read, even by root.
    std::remove(boundPath().c_str());
    ASSERT_EQ(0, ::mkdir(boundPath().c_str(), 0755));
    const StoredBound directory = korvane::readStoredBound(boundPath());
    EXPECT_EQ(StoredBound::Unreadable, directory.kind);
    EXPECT_EQ("Is a directory", directory.found);
    // Nor may a pipe in its place hold the merge up.
    ::rmdir(boundPath().c_str());
    ASSERT_EQ(0, ::mkfifo(boundPath().c_str(), 0644));
    const StoredBound pipe = korvane::readStoredBound(boundPath());
    EXPECT_EQ(StoredBound::Unreadable, pipe.kind);
    EXPECT_EQ("not a regular file", pipe.found);
}

TEST_F(BestFilesTest, UnreadableOrForeignBoundLeavesBothFilesAndFails) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> placeBound;
        std::string report;
    };
    const std::string model = "a model written by an earlier invocation";
    const Case cases[] = {
        {"directory", [](const std::string& at) { ::mkdir(at.c_str(), 0755); },
         "cannot be read (Is a directory), where a lower bound or no file was expected"},
        {"text", [](const std::string& at) { writeFile(at, "garbage\n"); },
         "holds \"garbage\", where one number (a lower bound) was expected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test_files::removeTree(dir);
        ASSERT_EQ(0, ::mkdir(dir.c_str(), 0755));
        c.placeBound(boundPath());
        writeFile(modelPath(), model);
        testing::internal::CaptureStderr();
        EXPECT_EQ(BestMergeOutcome::Failed, merge(1e300));
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_NE(std::string::npos, errors.find("The best bound file " + boundPath())) << errors;
        EXPECT_NE(std::string::npos, errors.find(c.report)) << errors;
        EXPECT_EQ(model, readFile(modelPath()));
        if (std::string(c.name) == "text") {
            EXPECT_EQ("garbage\n", readFile(boundPath()));
        }
        EXPECT_TRUE(temporaryFiles().empty());
    }
}

TEST_F(BestFilesTest, LockThatCannotBeTakenWritesNoBestFile) {
    // A directory where the lock file belongs cannot be opened for writing,
    // whoever runs the test.
    ASSERT_EQ(0, ::mkdir(lockFileOf(dir).c_str(), 0755));
    testing::internal::CaptureStderr();
    EXPECT_EQ(BestMergeOutcome::Failed, merge(kNew));
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, errors.find("the lock file " + dir +
                                             "/.korvane.lock cannot be opened for writing: "
                                             "Is a directory"))
        << errors;
    expectFiles(kNone, kNone, "after the refused merge");
    EXPECT_TRUE(temporaryFiles().empty());
}

TEST_F(BestFilesTest, MergeRemovesOnlyTheBestFileTemporariesOfDeadProcesses) {
    const std::string dead = std::to_string(e2e::deadProcessId());
    const std::string alive = std::to_string(::getpid());
    const std::vector<std::string> removed = {
        "bestModel_2_30_30.txt.tmp." + dead,
        "bestICL_2_30_30.txt.tmp." + dead,
        "bestICL_5_1000_1.txt.tmp." + dead,
    };
    const std::vector<std::string> kept = {
        "bestModel_3_30_30.txt.tmp." + alive,       // this process is alive
        "bestModel_2_30_30.txt.tmp." + dead + "x",  // not a process id
        "bestModel_2_30_30.txt.tmp.",
        "bestModel_2_30_30.tmp." + dead,     // not a result file's name
        "modelICL_2_30_30.txt.tmp." + dead,  // not a best file
        "notes.txt.tmp." + dead,
    };
    for (const std::string& name : removed) writeFile(path(name), "left by a killed writer");
    for (const std::string& name : kept) writeFile(path(name), "not ours to remove");
    const std::string directoryNamedLikeOne = "bestModel_3_30_30.txt.tmp." + dead;
    ASSERT_EQ(0, ::mkdir(path(directoryNamedLikeOne).c_str(), 0755));

    EXPECT_EQ(BestMergeOutcome::Replaced, merge(kNew));
    for (const std::string& name : removed) EXPECT_FALSE(exists(name)) << name;
    for (const std::string& name : kept) EXPECT_TRUE(exists(name)) << name;
    EXPECT_TRUE(exists(directoryNamedLikeOne));
    expectFiles(kNew, kNew, "after the merge");
}

struct AppendCase {
    const char* name;
    const char* before;  // nullptr: no file
    const char* text;
    enum Cut { None, Injected, FullDisk } cut;
    const char* after;
};

TEST_F(BestFilesTest, AppendIsWholeOrCutBackAndStartsOnItsOwnLine) {
    const AppendCase cases[] = {
        {"newFile", nullptr, "1\t-250.1\n", AppendCase::None, "1\t-250.1\n"},
        {"afterWholeLines", "1\t-250.1\n", "2\t-250.6\n", AppendCase::None,
         "1\t-250.1\n2\t-250.6\n"},
        // A writer killed while appending left "2\t-250.6" without its end.
        {"afterCutLine", "1\t-250.1\n2\t-250.6", "3\t-249\n", AppendCase::None,
         "1\t-250.1\n2\t-250.6\n3\t-249\n"},
        {"injectedCut", "1\t-250.1\n", "2\t-250.6400000000\n", AppendCase::Injected, "1\t-250.1\n"},
        {"fullDisk", "1\t-250.1\n", "2\t-250.6400000000\n", AppendCase::FullDisk, "1\t-250.1\n"},
    };
    const std::string file = path("modelICL_2_30_30.txt");
    for (const AppendCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove(file.c_str());
        if (c.before != nullptr) writeFile(file, c.before);
        bool appended = false;
        std::string problem;
        if (c.cut == AppendCase::FullDisk) {
            // The file may grow by three bytes: the write is cut inside the line.
            const rlim_t size = std::string(c.before).size() + 3;
            const int status = runInChild(
                [&] {
                    ::signal(SIGXFSZ, SIG_IGN);
                    const struct rlimit limit = {size, size};
                    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 99;
                    const bool whole = appendToFile(file, c.text, &problem);
                    std::cerr << problem;
                    return whole ? 0 : 1;
                },
                &problem);
            ASSERT_TRUE(WIFEXITED(status)) << status;
            appended = WEXITSTATUS(status) == 0;
        } else {
            if (c.cut == AppendCase::Injected)
                setResultFileHook([](ResultFileStep step, const std::string&) {
                    return step != ResultFileStep::Append;
                });
            appended = appendToFile(file, c.text, &problem);
            setResultFileHook(nullptr);
        }
        if (c.cut != AppendCase::None) {
            EXPECT_NE(std::string::npos, problem.find("were removed again")) << problem;
        }
        EXPECT_EQ(c.cut == AppendCase::None, appended) << problem;
        EXPECT_EQ(c.after, readFile(file));
    }
}

}  // namespace
