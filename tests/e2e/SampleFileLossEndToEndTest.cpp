// Mode 2 when a sample's files cannot be written completely: the executable
// runs under a file-size limit (SIGXFSZ ignored, so that a write beyond the
// limit fails with EFBIG, as on a full disk) chosen from an unlimited run of
// the same samples so that some samples' Y (or Z) files are cut and the
// others are not. A cut sample must not be refitted: no parameter file, no
// job-time line, a message naming the sample and its file, status 1. The
// other samples are refitted exactly as in the unlimited run. Each case runs
// on one thread and on several, where the files are written on a side thread
// and refits begin while later samples are drawn.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "e2e/RunProgram.h"

namespace {

using test_files::readFile;
using test_files::writeFile;

const unsigned kFirstSample = 1;
const unsigned kLastSample = 4;

struct LossCase {
    const char* name;
    const char* fitted;  // the fitted model file
    char cutFile;        // 'Y' or 'Z': the file whose size sets the limit
    const char* threads;
};

void PrintTo(const LossCase& c, std::ostream* os) {
    *os << c.name;
}

// N = 2000 with thousands of ties: Y files of about 780 KB, Z files of 4 KB.
const char* const kManyTies = "2000\n2\n0.5\t0.5\n-5\t-5.5\n-12\n4\n6\n";
// N = 9000 with a handful of ties: Z files of about 22 KB whose sizes differ
// by the number of vertices in the two-digit class 10, Y files of a few bytes.
const char* const kFewTies =
    "9000\n11\n0.05\t0.05\t0.05\t0.05\t0.05\t0.05\t0.05\t0.05\t0.05\t0.05\t0.5\n"
    "-22\t-22\t-22\t-22\t-22\t-22\t-22\t-22\t-22\t-22\t-22\n-40\n0\n0\n";

long long sizeOf(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

// Runs mode 2 over the samples into dir/out with KORVANE_THREADS set and, when
// fileSizeLimit > 0, under that file-size limit; standard output is thrown
// away (a device is not limited), standard error goes to dir/stderr.txt.
e2e::ProgramResult runBootstrap(const std::string& dir, const char* threads, rlim_t fileSizeLimit) {
    EXPECT_EQ(0, ::mkdir((dir + "/out").c_str(), 0755));
    e2e::ProgramCall call;
    call.executable = KORVANE_EXE;
    call.arguments = {
        "2",  std::to_string(kFirstSample), std::to_string(kLastSample), "fitted.txt", "boot.txt",
        "out"};
    call.workingDirectory = dir;
    call.stderrFile = "stderr.txt";
    std::vector<std::string> words{call.executable};
    words.insert(words.end(), call.arguments.begin(), call.arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(&word[0]);
    argv.push_back(nullptr);

    const char* const previous = std::getenv("KORVANE_THREADS");
    const std::string saved = previous == nullptr ? "" : previous;
    ::setenv("KORVANE_THREADS", threads, 1);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (fileSizeLimit > 0) {
            const struct rlimit limit = {fileSizeLimit, fileSizeLimit};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(125);
            ::signal(SIGXFSZ, SIG_IGN);
        }
        e2e::detail::execChild(call, argv.data(), nullptr);
    }
    if (previous == nullptr)
        ::unsetenv("KORVANE_THREADS");
    else
        ::setenv("KORVANE_THREADS", saved.c_str(), 1);
    return e2e::waitForProgram(pid, 120.0);
}

class SampleFileLossTest : public test_files::ScratchDirectory<::testing::TestWithParam<LossCase>> {
protected:
    SampleFileLossTest() : ScratchDirectory("korvane-sample-loss") {}
};

TEST_P(SampleFileLossTest, CutSamplesAreReportedAndNotRefitted) {
    const LossCase& c = GetParam();
    const std::string full = work + "/full";
    const std::string cut = work + "/cut";
    for (const std::string& dir : {full, cut}) {
        ASSERT_EQ(0, ::mkdir(dir.c_str(), 0755));
        writeFile(dir + "/fitted.txt", c.fitted);
        writeFile(dir + "/boot.txt", "Model_Type\t2\nMax_Num_Of_EM_Iterations\t2\n");
    }
    const e2e::ProgramResult unlimited = runBootstrap(full, c.threads, 0);
    ASSERT_TRUE(unlimited.exited() && unlimited.exitStatus == 0) << unlimited.describe();

    // A limit between the second and the third smallest file cuts two
    // samples' files and leaves the other two whole.
    auto sampleFile = [](const std::string& dir, char kind, unsigned s) {
        return dir + "/out/samples/" + kind + "_" + std::to_string(s) + ".txt";
    };
    std::vector<long long> sizes;
    for (unsigned s = kFirstSample; s <= kLastSample; ++s)
        sizes.push_back(sizeOf(sampleFile(full, c.cutFile, s)));
    std::sort(sizes.begin(), sizes.end());
    ASSERT_LT(sizes[1], sizes[2]) << "the fixture needs files of different sizes";
    const rlim_t limit = static_cast<rlim_t>((sizes[1] + sizes[2]) / 2);

    const e2e::ProgramResult limited = runBootstrap(cut, c.threads, limit);
    const std::string errors = readFile(cut + "/stderr.txt");
    ASSERT_TRUE(limited.exited()) << limited.describe() << "\n" << errors;
    EXPECT_EQ(1, limited.exitStatus) << errors;

    std::string refitted;
    size_t lost = 0;
    for (unsigned s = kFirstSample; s <= kLastSample; ++s) {
        bool whole = true;
        for (char kind : {'Y', 'Z'}) {
            const std::string written = sampleFile(cut, kind, s);
            if (sizeOf(written) == sizeOf(sampleFile(full, kind, s))) continue;
            whole = false;
            const std::string message =
                "The sample " + std::to_string(s) + " is not refitted: its file out/samples/" +
                kind + "_" + std::to_string(s) + ".txt could not be written completely\n";
            EXPECT_NE(std::string::npos, errors.find(message)) << errors;
        }
        const std::string parameters = "/out/estimates/parameters" + std::to_string(s) + ".txt";
        if (whole) {
            EXPECT_EQ(readFile(full + parameters), readFile(cut + parameters)) << "sample " << s;
            refitted += std::to_string(s) + "\n";
        } else {
            ++lost;
            EXPECT_EQ(-1, sizeOf(cut + parameters)) << "sample " << s << " was refitted";
        }
    }
    EXPECT_EQ(2u, lost);
    // The job-time log lists the refitted samples only.
    std::string logged;
    std::istringstream jobTimes(readFile(cut + "/out/estimates/JobTimes.txt"));
    for (std::string line; std::getline(jobTimes, line);)
        logged += line.substr(0, line.find('\t')) + "\n";
    EXPECT_EQ(refitted, logged);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SampleFileLossTest,
    testing::Values(LossCase{"NetworkFileCutOnOneThread", kManyTies, 'Y', "1"},
                    LossCase{"NetworkFileCutOnSeveralThreads", kManyTies, 'Y', "4"},
                    LossCase{"MembershipFileCutOnOneThread", kFewTies, 'Z', "1"},
                    LossCase{"MembershipFileCutOnSeveralThreads", kFewTies, 'Z', "4"}),
    [](const testing::TestParamInfo<LossCase>& p) { return std::string(p.param.name); });

}  // namespace
