// Bad input over the three run modes, end to end: each row is a file or an
// argument that users get wrong, run through the built executable, with the
// exit status and the lines the user then reads on standard output. Input
// that cannot be used stops the program with status 255 and writes no result;
// an output directory that cannot be used ends it with status 1; input that
// is odd but readable (Windows line ends, no final line end, isolated
// vertices, stray lines) is read and the job succeeds, with what was skipped
// or reinterpreted reported.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "e2e/RunProgram.h"

namespace {

namespace fs = std::filesystem;

using test_files::readFile;
using test_files::writeFile;

// How a file of a row is written.
enum class Form { Plain, WindowsLineEnds, ByteOrderMark, NoFinalLineEnd };

struct InputFile {
    std::string name;
    // "@network" stands for the 18-vertex test network, "@ties" for its tie
    // lines without the line of N, "@bestModel" for a best-model file of mode
    // 0 (with its labelled lines and tau block).
    std::string text;
    Form form = Form::Plain;
};

struct BadInputCase {
    const char* name;
    std::vector<std::string> arguments;  // relative to the scratch directory
    std::vector<InputFile> files;
    int status;
    std::vector<std::string> shown;  // lines or parts of lines, in this order
    // A directory of that name is made, read-only; the row is skipped where
    // this user can write into it anyway.
    const char* lockedDirectory = nullptr;
    // Standard output must end with this text: nothing is printed after it.
    const char* lastOutput = nullptr;
    // Lines or parts of lines of standard error, in this order.
    std::vector<std::string> errorShown = {};
};

void PrintTo(const BadInputCase& c, std::ostream* os) {
    *os << c.name;
}

const char* const kEstimation = "Model_Type\t1\nData_File\tnet.txt\nData_Format\t0\nDelim\t1\n";
const char* const kBootstrap = "Model_Type\t2\nMax_Num_Of_EM_Iterations\t3\n";
const char* const kFitted =
    "18\n2\n0.4747558544\t0.5252441456\n-2.2224838655\t-1.7348199460\n-3.8100926576\n"
    "1.4716034202\n2.2343030216\n";

std::vector<std::string> estimate(const char* mode, const char* classes = "2",
                                  const char* outputDir = "out") {
    return {mode, "conf.txt", outputDir, classes, "1", "1"};
}

std::vector<std::string> bootstrap(const char* outputDir = "out") {
    return {"2", "1", "1", "fitted.txt", "conf.txt", outputDir};
}

InputFile file(const std::string& name, const std::string& text, Form form = Form::Plain) {
    return InputFile{name, text, form};
}

std::vector<BadInputCase> cases() {
    const InputFile network = file("net.txt", "@network");
    const InputFile estimationConf = file("conf.txt", kEstimation);
    const InputFile bootstrapConf = file("conf.txt", kBootstrap);
    return {
        // --- configuration file of the estimation modes
        // The carriage return of a Windows line end is no part of a value.
        {"ConfigurationWithWindowsLineEnds",
         estimate("0"),
         {file("conf.txt", kEstimation, Form::WindowsLineEnds), network},
         0,
         {"(Data_File , net.txt)\n", "The number of edges is 103\n", "Run 0 achieved a LLH = "}},
        // Each mode says which Model_Type it found and which it needs.
        {"BootstrapConfigurationGivenToTheEstimation",
         estimate("0"),
         {file("conf.txt", std::string(kBootstrap) + "Data_File\tnet.txt\nData_Format\t0\n"),
          network},
         255,
         {"Need to specify the model type. I am quitting now!\n"},
         nullptr,
         nullptr,
         {"Need to specify the model type. I am quitting now!\n",
          "The configuration file conf.txt gives Model_Type 2, but the estimation (modes 0, 1 and "
          "3) needs Model_Type 1 (2 is the configuration of the bootstrap, mode 2)\n"}},
        {"EstimationConfigurationGivenToTheBootstrap",
         bootstrap(),
         {file("conf.txt", kEstimation), file("fitted.txt", kFitted)},
         255,
         {"Model type must be specified!!!\n"},
         nullptr,
         nullptr,
         {"The configuration file conf.txt gives Model_Type 1, but the bootstrap (mode 2) needs "
          "Model_Type 2 (1 is the configuration of the estimation, modes 0, 1 and 3)\n"}},
        // A network file given as the configuration: its lines are not
        // echoed, and standard error says what the file looks like.
        {"NetworkGivenAsTheConfiguration",
         {"0", "net.txt", "out", "2", "1", "1"},
         {network},
         255,
         {"The configuration file is net.txt\n", "Need to specify the model type."},
         nullptr,
         "Need to specify the model type. I am quitting now!\n",
         {"The configuration file net.txt holds 103 lines that are no key and value, the first at "
          "line 2 (",
          "is it a network file?",
          "The configuration file net.txt has no Model_Type line, but the estimation (modes 0, 1 "
          "and 3) needs Model_Type 1\n"}},
        {"ConfigurationMissing",
         {"0", "nothing.conf", "out", "2", "1", "1"},
         {network},
         255,
         {"can not read the configuration file\n"},
         nullptr,
         nullptr,
         {"The configuration file nothing.conf cannot be read: No such file or directory\n"}},
        {"ConfigurationWithByteOrderMark",
         estimate("0"),
         {file("conf.txt", kEstimation, Form::ByteOrderMark), network},
         255,
         {"begins with a UTF-8 byte-order mark, which becomes part of its first key, "
          "\"\\xEF\\xBB\\xBFModel_Type\": that key is not recognised; save the file without the "
          "mark\n",
          "Need to specify the model type. I am quitting now!\n"}},
        {"EmptyConfiguration",
         estimate("1"),
         {file("conf.txt", ""), network},
         255,
         {"The configuration file conf.txt holds no entry: each line should hold a key, a tab and "
          "a value\n",
          "Need to specify the model type. I am quitting now!\n"}},
        {"NoFinalLineEnds",
         estimate("0"),
         {file("conf.txt", kEstimation, Form::NoFinalLineEnd),
          file("net.txt", "@network", Form::NoFinalLineEnd)},
         0,
         {"(Delim , 1)\n", "The number of edges is 103\n", "Run 0 achieved a LLH = "}},
        // --- network file
        {"NetworkWithWindowsLineEnds",
         estimate("1"),
         {estimationConf, file("net.txt", "@network", Form::WindowsLineEnds)},
         0,
         {"The number of vertices is 18\n", "The number of edges is 103\n"}},
        {"NetworkWithByteOrderMark",
         estimate("1"),
         {estimationConf, file("net.txt", "@network", Form::ByteOrderMark)},
         255,
         {"The number of vertices is 0\n",
          "The network file net.txt holds no vertex: its first line should hold the number of "
          "vertices N, a positive integer, but it holds \"\\xEF\\xBB\\xBF18\" (the line begins "
          "with a UTF-8 byte-order mark, which hides the number: save the file without it)\n",
          "cannot be estimated"}},
        {"EmptyNetwork",
         estimate("0"),
         {estimationConf, file("net.txt", "")},
         255,
         {"The network file net.txt holds no vertex: its first line should hold the number of "
          "vertices N, a positive integer, but the file is empty\n",
          "cannot be estimated"}},
        // Vertices without ties are part of the network: not an error.
        {"HeaderNLargerThanTheTiesUse",
         estimate("0"),
         {estimationConf, file("net.txt", "30\n@ties")},
         0,
         {"The number of vertices is 30\n", "The number of edges is 103\n",
          "Run 0 achieved a LLH = "}},
        {"VertexNumbersOutOfRange",
         estimate("0"),
         {estimationConf, file("net.txt", "18\n@ties18\t0\t1\n0\t-1\t-1\n")},
         0,
         {"Skipped 2 ties with a vertex number outside 0..N-1 (lines 105, 106)\n",
          "The number of edges is 103\n"}},
        // The header line names no vertex: it is skipped, and reported on
        // standard error (NetworkFileChecksEndToEnd).
        {"WordsInTheNetwork",
         estimate("0"),
         {estimationConf, file("net.txt", "18\nsender\treceiver\tsign\n@ties")},
         0,
         {"The number of edges is 103\n", "Run 0 achieved a LLH = "}},
        {"NetworkWithTheWrongDelimiter",
         estimate("0"),
         {file("conf.txt", std::string(kEstimation) + "Delim\t0\n"), network},
         255,
         {"Skipped 103 lines that do not hold 3 fields separated by a blank (lines 2, 3, 4, 5, 6, "
          "...)\n",
          "No tie could be read from the network file net.txt: 103 of its lines do not hold 3 "
          "fields separated by a blank and no other line holds a tie (check Delim and Data_Format "
          "in the configuration)\n",
          "cannot be estimated"},
         nullptr,
         nullptr,
         {"In the network file net.txt, Delim 1 (a tab) reads line 2 as a tie: set it in the "
          "configuration\n"}},
        {"SparseNetworkReadAsMatrix",
         estimate("0"),
         {file("conf.txt", "Model_Type\t1\nData_File\tnet.txt\nData_Format\t1\nDelim\t1\n"),
          network},
         255,
         {"cannot be estimated"},
         nullptr,
         nullptr,
         {"In the network file net.txt, Data_Format 0 (one tie per line) reads line 2 as a tie: "
          "set it in the configuration\n"}},
        {"UnknownDataFormat",
         estimate("1"),
         {file("conf.txt", std::string(kEstimation) + "Data_Format\t2\n"), network},
         255,
         {"Data_Format must be 0 (one tie per line) or 1 (adjacency matrix rows), but is 2. I am "
          "quitting now!\n"}},
        // --- command line and output directory of the estimation modes
        {"OutputDirectoryMissing",
         estimate("1", "2", "nowhere"),
         {estimationConf, network},
         1,
         {"The output directory nowhere does not exist or is not writable\n"}},
        {"OutputDirectoryNotWritable",
         estimate("0", "2", "locked"),
         {estimationConf, network},
         1,
         {"The output directory locked does not exist or is not writable\n"},
         "locked"},
        // --- fitted model file and configuration of the bootstrap
        {"BestModelFileGivenAsFittedModel",
         bootstrap(),
         {bootstrapConf, file("fitted.txt", "@bestModel")},
         255,
         {"The fitted model file fitted.txt is not usable: it is a labelled best-model file of the "
          "estimation modes (its first line is \"alpha:\"), but a fitted model file is expected"}},
        {"FittedModelWithHugeTheta",
         bootstrap(),
         {bootstrapConf, file("fitted.txt", "18\n2\n0.5\t0.5\n1e300\t0\n-3\n1\n2\n")},
         255,
         {"The fitted model file fitted.txt is not usable: the dyad-state weights of the classes 0 "
          "and 0 overflow"}},
        {"FittedModelWithoutClasses",
         bootstrap(),
         {bootstrapConf, file("fitted.txt", "18\n0\n\n\n-3\n1\n2\n")},
         255,
         {"line 2 should hold the number of classes K, a positive integer, but holds \"0\"; no "
          "sample is drawn\n"}},
        {"FittedModelWithHugeClassCount",
         bootstrap(),
         {bootstrapConf, file("fitted.txt", "18\n2000000000\n0.5\t0.5\n0\t0\n-3\n1\n2\n")},
         255,
         {"line 3 should hold 2000000000 class proportions, but holds 2; no sample is drawn\n"}},
        {"FittedModelWithByteOrderMark",
         bootstrap(),
         {bootstrapConf, file("fitted.txt", kFitted, Form::ByteOrderMark)},
         255,
         {"line 1 should hold the number of vertices N, a positive integer, but holds "
          "\"\\xEF\\xBB\\xBF18\" (the line begins with a UTF-8 byte-order mark: save the file "
          "without it)"}},
        {"EmptyFittedModel",
         bootstrap(),
         {bootstrapConf, file("fitted.txt", "")},
         255,
         {"The fitted model file fitted.txt is not usable: it ends before line 1"}},
        {"BootstrapFilesWithWindowsLineEnds",
         bootstrap(),
         {file("conf.txt", kBootstrap, Form::WindowsLineEnds),
          file("fitted.txt", kFitted, Form::WindowsLineEnds)},
         0,
         {"numOfClasses = 2\n", "Bootstrapping samples!\n", "Estimating samples!\n"}},
        {"BootstrapConfigurationWithByteOrderMark",
         bootstrap(),
         {file("conf.txt", kBootstrap, Form::ByteOrderMark), file("fitted.txt", kFitted)},
         255,
         {"begins with a UTF-8 byte-order mark", "Model type must be specified!!!\n"}},
        // Standard output of mode 2 ends where its sub-directory could not be
        // made; the reason goes to standard error (InputLimitsEndToEndTest).
        {"BootstrapOutputDirectoryMissing",
         bootstrap("nowhere"),
         {bootstrapConf, file("fitted.txt", kFitted)},
         1,
         {"Bootstrapping samples!\n"},
         nullptr,
         "Bootstrapping samples!\n"},
        {"BootstrapOutputDirectoryNotWritable",
         bootstrap("locked"),
         {bootstrapConf, file("fitted.txt", kFitted)},
         1,
         {"Bootstrapping samples!\n"},
         "locked",
         "Bootstrapping samples!\n"},
    };
}

class BadInputEndToEnd : public ::testing::TestWithParam<BadInputCase> {
protected:
    void SetUp() override {
        work = test_files::makeScratchDirectory("korvane-bad-input");
        ASSERT_FALSE(work.empty());
    }

    // A directory made unwritable by a test is made writable again first.
    void TearDown() override { test_files::removeLockedTree(work); }

    std::string at(const std::string& relative) const { return work + "/" + relative; }

    static std::string expand(const std::string& text) {
        const std::string network = readFile(std::string(KORVANE_TEST_DATA) + "/sampson.txt");
        const std::string placeholders[][2] = {
            {"@network", network},
            {"@ties", network.substr(network.find('\n') + 1)},
            {"@bestModel",
             readFile(std::string(KORVANE_TEST_DATA) + "/../golden/mode0-sampson-K2/expected/out/"
                                                       "bestModel_2_30_30.txt")}};
        std::string expanded = text;
        for (const auto& placeholder : placeholders) {
            const size_t pos = expanded.find(placeholder[0]);
            if (pos != std::string::npos)
                expanded.replace(pos, placeholder[0].size(), placeholder[1]);
        }
        return expanded;
    }

    static std::string written(const InputFile& input) {
        std::string text = expand(input.text);
        switch (input.form) {
            case Form::Plain:
                return text;
            case Form::ByteOrderMark:
                return "\xEF\xBB\xBF" + text;
            case Form::NoFinalLineEnd:
                while (!text.empty() && text.back() == '\n') text.pop_back();
                return text;
            case Form::WindowsLineEnds: {
                std::string crlf;
                for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
                return crlf;
            }
        }
        return text;
    }

    static bool canWriteInto(const std::string& directory) {
        const std::string probe = directory + "/.probe";
        std::FILE* probeFile = std::fopen(probe.c_str(), "w");
        if (probeFile == nullptr) return false;
        std::fclose(probeFile);
        std::remove(probe.c_str());
        return true;
    }

    std::string work;
};

TEST_P(BadInputEndToEnd, ShowsWhatWentWrongAndEndsWithItsStatus) {
    const BadInputCase& c = GetParam();
    ASSERT_EQ(0, ::mkdir(at("out").c_str(), 0755));
    for (const InputFile& input : c.files) writeFile(at(input.name), written(input));
    if (c.lockedDirectory != nullptr) {
        ASSERT_EQ(0, ::mkdir(at(c.lockedDirectory).c_str(), 0555));
        if (canWriteInto(at(c.lockedDirectory)))
            GTEST_SKIP() << "this user can write into a directory with mode 0555";
    }

    e2e::ProgramCall call;
    call.executable = KORVANE_EXE;
    call.arguments = c.arguments;
    call.workingDirectory = work;
    call.stdoutFile = "stdout.txt";
    call.stderrFile = "stderr.txt";
    const e2e::ProgramResult result = e2e::runProgram(call, 120.0);
    const std::string out = readFile(at("stdout.txt"));
    const std::string errors = readFile(at("stderr.txt"));
    ASSERT_TRUE(result.exited()) << result.describe() << "\n" << out;
    EXPECT_EQ(c.status, result.exitStatus) << out;

    size_t from = 0;
    for (const std::string& part : c.shown) {
        const size_t found = out.find(part, from);
        EXPECT_NE(std::string::npos, found) << "missing, or out of order: [" << part << "]\n"
                                            << out;
        if (found != std::string::npos) from = found + part.size();
    }
    from = 0;
    for (const std::string& part : c.errorShown) {
        const size_t found = errors.find(part, from);
        EXPECT_NE(std::string::npos, found)
            << "missing on standard error, or out of order: [" << part << "]\n"
            << errors;
        if (found != std::string::npos) from = found + part.size();
    }
    if (c.lastOutput != nullptr) {
        const std::string last = c.lastOutput;
        EXPECT_TRUE(out.size() >= last.size() &&
                    out.compare(out.size() - last.size(), last.size(), last) == 0)
            << "printed after [" << last << "]:\n"
            << out;
    }
    // A job that failed says why on standard error too, where a user who
    // sends standard output away still reads it; and it leaves no result
    // behind: no result file, no samples.
    if (c.status != 0) {
        EXPECT_FALSE(errors.empty()) << "nothing on standard error; standard output:\n" << out;
        EXPECT_TRUE(fs::is_empty(at("out"))) << "the failed job wrote into out/";
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, BadInputEndToEnd, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<BadInputCase>& p) {
                             return std::string(p.param.name);
                         });

}  // namespace
