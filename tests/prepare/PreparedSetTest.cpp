// The three files of a preparation belong together: a preparation killed or
// failing between its renames leaves the earlier set, its own, or a mixture
// that korvane (reading NAME.conf) and korvane-summary members (reading
// NAME.vertices.tsv) both refuse, naming the interrupted preparation.

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestFiles.h"
#include "e2e/RunProgram.h"
#include "format/AtomicWrite.h"
#include "prepare/PrepareCommand.h"
#include "prepare/PrepareError.h"
#include "prepare/PrepareTestSupport.h"

namespace {

using korvane::ResultFileStep;
using preparetest::contains;

// Four vertices each, so that a table of one set would pass for the other
// by its length alone.
const char* const kOldInput = "alice,bob,1\nbob,carol,-1\ncarol,alice,1\ndave,alice,1\n";
// Five ties against the old input's four, so the two networks differ although both have four
// vertices.
const char* const kNewInput = "w,x,1\nx,y,1\ny,z,-1\nz,w,-1\nw,y,1\n";

// What a faulty preparation leaves behind: all three files of one set, or a mixture equal to
// neither set.
enum class SetState { Old, New, Mixed };
// Kill ends the process inside the step, so no clean-up runs. Fail makes the step report an error,
// and the preparation goes on to its own error handling and exit status.
enum class Fault { Kill, Fail };

struct RenameCase {
    const char* name;
    ResultFileStep step;
    const char* file;  // in the set's directory; "" for the directory itself
    Fault fault;
    SetState left;
};

void PrintTo(const RenameCase& c, std::ostream* out) {
    *out << c.name;
}

// The expected states follow from the order of work: all temporary files are written and flushed
// first, then net.conf, net.vertices.tsv and net.txt are renamed in that order. A fault before the
// first rename leaves the old set, and one after the last leaves the new. In between, net.conf is
// already new and net.txt still old: VertexTableRenameFails leaves the old table too,
// NetworkRenameFails the new one. Changing the order of the renames changes this table.
const RenameCase kCases[] = {
    {"KilledBeforeTheFirstRename", ResultFileStep::Rename, "net.conf", Fault::Kill, SetState::Old},
    {"KilledAfterTheConfiguration", ResultFileStep::AfterRename, "net.conf", Fault::Kill,
     SetState::Mixed},
    {"KilledAfterTheVertexTable", ResultFileStep::AfterRename, "net.vertices.tsv", Fault::Kill,
     SetState::Mixed},
    {"KilledAfterTheNetwork", ResultFileStep::AfterRename, "net.txt", Fault::Kill, SetState::New},
    {"DiskFullWhileWritingTheNetwork", ResultFileStep::WriteTemporary, "net.txt", Fault::Fail,
     SetState::Old},
    {"ConfigurationFlushFails", ResultFileStep::SyncTemporary, "net.conf", Fault::Fail,
     SetState::Old},
    {"ConfigurationRenameFails", ResultFileStep::Rename, "net.conf", Fault::Fail, SetState::Old},
    {"DirectoryFlushAfterTheConfigurationFails", ResultFileStep::SyncDirectory, "", Fault::Fail,
     SetState::Mixed},
    {"VertexTableRenameFails", ResultFileStep::Rename, "net.vertices.tsv", Fault::Fail,
     SetState::Mixed},
    {"NetworkRenameFails", ResultFileStep::Rename, "net.txt", Fault::Fail, SetState::Mixed},
};

// The contents of the three files, compared byte for byte, so preparing the same input twice in
// the same place has to give identical files.
struct SetFiles {
    std::string network, vertices, configuration;
    bool operator==(const SetFiles& other) const {
        return network == other.network && vertices == other.vertices &&
               configuration == other.configuration;
    }
};

// Inputs, fits and caught output lie in dir, while the prepared files have dir/set to themselves,
// so that a test can count or clear that directory without touching anything else.
class PreparedSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = test_files::makeScratchDirectory("korvane-prepared-set");
        // With an empty dir the paths built below would start at the root, as in "/set", so the
        // set-up stops here.
        ASSERT_FALSE(dir.empty());
        ASSERT_EQ(0, ::mkdir(setDir().c_str(), 0755));
        test_files::writeFile(path("old.csv"), kOldInput);
        test_files::writeFile(path("new.csv"), kNewInput);
    }
    void TearDown() override { test_files::removeTree(dir); }

    std::string path(const std::string& name) const { return dir + "/" + name; }
    std::string setDir() const { return dir + "/set"; }
    std::string inSet(const std::string& name) const { return setDir() + "/" + name; }

    int prepare(const std::string& input) {
        std::ostringstream out, err;
        return korvane::prepare::runPrepare({path(input), inSet("net.txt")}, out, err);
    }
    SetFiles files() const {
        return SetFiles{test_files::readFile(inSet("net.txt")),
                        test_files::readFile(inSet("net.vertices.tsv")),
                        test_files::readFile(inSet("net.conf"))};
    }
    // Empties the directory before writing, so that a test which counts its entries starts from
    // exactly these three files.
    void restore(const SetFiles& set) const {
        for (const auto& entry : std::filesystem::directory_iterator(setDir()))
            std::filesystem::remove(entry.path());
        test_files::writeFile(inSet("net.txt"), set.network);
        test_files::writeFile(inSet("net.vertices.tsv"), set.vertices);
        test_files::writeFile(inSet("net.conf"), set.configuration);
    }

    // korvane-prepare new.csv in a child whose hook ends it at the step
    // (Kill: the child's status 77) or makes the step fail; the child's
    // status and standard error.
    int prepareWithFault(const RenameCase& c, std::string& err) {
        // A directory flush is reported with the directory's own path, hence the empty name for
        // it.
        const std::string target = *c.file == '\0' ? setDir() : inSet(c.file);
        const std::string errFile = path("child-err.txt");
        // The hook is set in the child alone, so later preparations in the test process run
        // without the fault.
        const pid_t child = ::fork();
        if (child == 0) {
            korvane::setResultFileHook([&](ResultFileStep step, const std::string& at) {
                // A step may name the final file or its temporary one: for net.conf, both
                // "net.conf" and a name starting "net.conf.tmp." match.
                const bool here =
                    step == c.step && (at == target || at.rfind(target + ".tmp.", 0) == 0);
                // Leaves at once without running destructors or exit handlers, as a killed process
                // would, so temporary files stay where they are.
                if (here && c.fault == Fault::Kill) ::_exit(77);
                return !here;
            });
            std::ostringstream out, errors;
            const int status =
                korvane::prepare::runPrepare({path("new.csv"), inSet("net.txt")}, out, errors);
            // Reached when the preparation returns, after a failed step or because the step never
            // came. The child then leaves by _exit too, or it would go on running the parent's
            // tests.
            test_files::writeFile(errFile, errors.str());
            ::_exit(status);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        err = test_files::readFile(errFile);
        // A child ended by a signal gives -1, which cannot be taken for 77 or an exit status.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // korvane 0 on the set's configuration; its status and standard error.
    int fit(const std::string& output, std::string& err) const {
        ::mkdir(path(output).c_str(), 0755);
        const e2e::ProgramResult run = e2e::runInDirectory(
            KORVANE_EXE, {"0", inSet("net.conf"), path(output), "1", "1", "1"}, dir);
        // Read straight after the run, because fit and members share the same stderr.txt.
        err = test_files::readFile(path("stderr.txt"));
        return run.exited() ? run.exitStatus : -1;
    }
    // korvane-summary members on the fit of the old set, labelled by the set's
    // vertex table; its status, standard output and standard error.
    int members(std::string& out, std::string& err) const {
        // Needs old-fit to exist already. That fit also goes with the new vertex table, as both
        // sets have four vertices.
        const e2e::ProgramResult run = e2e::runInDirectory(
            KORVANE_SUMMARY_EXE,
            {"members", path("old-fit"), "--vertices", inSet("net.vertices.tsv")}, dir);
        out = test_files::readFile(path("stdout.txt"));
        err = test_files::readFile(path("stderr.txt"));
        return run.exited() ? run.exitStatus : -1;
    }

    std::string dir;
};

class PreparedSetFaultTest : public PreparedSetTest,
                             public ::testing::WithParamInterface<RenameCase> {};

TEST_P(PreparedSetFaultTest, LeavesTheOldSetTheNewSetOrOneThatEveryReaderRefuses) {
    const RenameCase& c = GetParam();
    // The old input is prepared second so that its files are the ones in place for the fit. Both
    // sets are written to the same paths, which keeps any path inside them from making a
    // difference.
    ASSERT_EQ(0, prepare("new.csv"));
    const SetFiles newSet = files();
    ASSERT_EQ(0, prepare("old.csv"));
    const SetFiles oldSet = files();
    std::string err;
    ASSERT_EQ(0, fit("old-fit", err)) << err;

    restore(oldSet);
    const int status = prepareWithFault(c, err);
    if (c.fault == Fault::Kill) {
        // Only the hook exits with 77, so this proves that the fault struck at the intended step.
        ASSERT_EQ(77, status) << "the child did not reach the step: " << err;
    } else {
        EXPECT_EQ(korvane::prepare::PREPARE_OUTPUT_ERROR, status);
        EXPECT_TRUE(contains(err, korvane::kInjectedFailure)) << err;
        // An equality of two conditions: the warning must appear for a mixture and must be absent
        // when the old set is still whole.
        EXPECT_EQ(c.left == SetState::Mixed,
                  contains(err,
                           "net.conf is already this preparation's, so korvane and "
                           "korvane-summary refuse the three files until korvane-prepare "
                           "runs again"))
            << err;
        // A failure removes its temporary files; a kill cannot.
        EXPECT_EQ(3, std::distance(std::filesystem::directory_iterator(setDir()),
                                   std::filesystem::directory_iterator()));
    }

    const SetFiles left = files();
    std::string out;
    if (c.left == SetState::Old) {
        EXPECT_TRUE(left == oldSet);
    }
    if (c.left == SetState::New) {
        EXPECT_TRUE(left == newSet);
    }
    // A whole set, old or new, has to be accepted by both programs.
    if (c.left != SetState::Mixed) {
        EXPECT_EQ(0, fit("fit", err)) << err;
        EXPECT_EQ(0, members(out, err)) << err;
        return;
    }
    EXPECT_FALSE(left == oldSet);
    EXPECT_FALSE(left == newSet);
    const std::string refusal =
        " is not the one that korvane-prepare wrote with " + inSet("net.conf") + ": it has ";
    const std::string interrupted =
        "The korvane-prepare run that wrote " + inSet("net.conf") +
        " was interrupted before its three files were all in place, or a file was changed since: "
        "run korvane-prepare again";
    EXPECT_EQ(255, fit("fit", err));
    // The network is renamed last, so in each mixture it is the old one and the fit can name it.
    EXPECT_TRUE(contains(err, "The network file " + inSet("net.txt") + refusal)) << err;
    EXPECT_TRUE(contains(err, interrupted)) << err;
    EXPECT_EQ(1, members(out, err));
    EXPECT_EQ("", out);
    // Which file is named is left open: after NetworkRenameFails the vertex table already matches
    // net.conf and only the network does not.
    EXPECT_EQ(0u, err.find("korvane-summary: the ")) << err;
    EXPECT_TRUE(contains(err, refusal)) << err;
    EXPECT_TRUE(contains(err, interrupted)) << err;

    // The next preparation writes the set whole, and both read it again.
    ASSERT_EQ(0, prepare("new.csv"));
    // Temporary files left by a kill must not hinder this run or change what it writes.
    EXPECT_TRUE(files() == newSet);
    EXPECT_EQ(0, fit("fit-again", err)) << err;
    EXPECT_EQ(0, members(out, err)) << err;
}

INSTANTIATE_TEST_SUITE_P(Faults, PreparedSetFaultTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RenameCase>& param) {
                             return std::string(param.param.name);
                         });

// A first preparation killed after its configuration: no network stands
// beside it, and the fit says so in the same words.
TEST_F(PreparedSetTest, AFirstPreparationKilledAfterItsConfigurationIsRefused) {
    // No preparation has run before, so the set directory is empty and the new net.conf has no
    // network beside it.
    std::string err;
    ASSERT_EQ(
        77, prepareWithFault(
                {"", ResultFileStep::AfterRename, "net.conf", Fault::Kill, SetState::Mixed}, err));
    EXPECT_EQ(255, fit("fit", err));
    EXPECT_TRUE(contains(err, "The network file " + inSet("net.txt") +
                                  " is not the one that korvane-prepare wrote with " +
                                  inSet("net.conf") +
                                  ": it cannot be read (No such file or "
                                  "directory)"))
        << err;
}

// The line binds the files it names: a configuration pointed at another
// network is not checked, and one whose line was damaged is fitted with a
// warning.
TEST_F(PreparedSetTest, TheSetLineBindsOnlyTheFilesItNames) {
    ASSERT_EQ(0, prepare("old.csv"));
    const std::string configuration = test_files::readFile(inSet("net.conf"));
    // One tie more than net.txt, so a check of this file against the set's line would fail.
    test_files::writeFile(inSet("other.txt"),
                          test_files::readFile(inSet("net.txt")) + "0\t3\t-1\n");
    std::string err;
    const size_t dataFile = configuration.find("Data_File\t");
    ASSERT_NE(std::string::npos, dataFile);
    // Keeps what stands before Data_File and rewrites the rest to name other.txt; the format and
    // delimiter lines are given again because the cut removes them.
    test_files::writeFile(inSet("net.conf"), configuration.substr(0, dataFile) + "Data_File\t" +
                                                 inSet("other.txt") +
                                                 "\nData_Format\t0\nDelim\t1\n");
    EXPECT_EQ(0, fit("fit", err)) << err;

    const size_t bytes = configuration.find(" bytes");
    // Starts again from the original configuration, which names net.txt, and damages it by a
    // single "x" put before the first " bytes".
    test_files::writeFile(inSet("net.conf"),
                          configuration.substr(0, bytes) + "x" + configuration.substr(bytes));
    EXPECT_EQ(0, fit("fit2", err)) << err;
    EXPECT_TRUE(
        contains(err, "The configuration file " + inSet("net.conf") +
                          " holds a line beginning '# korvane-prepare set: ' that cannot be "
                          "read: the files of its preparation are not checked"))
        << err;
}

}  // namespace
