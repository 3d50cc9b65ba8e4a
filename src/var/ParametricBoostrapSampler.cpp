#include "var/ParametricBoostrapSampler.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <exception>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <iomanip>
#include <iostream>
#include <limits>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "em/FitLoop.h"
#include "results/PossibleBound.h"
#include "format/AtomicWrite.h"
#include "format/Icl.h"
#include "format/NetworkFile.h"
#include "format/ResultFileNames.h"
#include "format/RunTable.h"
#include "math/RunDiagnostics.h"
#include "model/signed/BootstrapNRMMExcessTrustModel.h"
#include "model/signed/Identifiability.h"
#include "model/signed/MMExcessTrustModel.h"
#include "model/signed/NRMMExcessTrustModel.h"
#include "util/ConfigurationFile.h"
#include "run/Console.h"
#include "run/CpuClock.h"
#include "run/FitBatch.h"
#include "util/Heap.h"
#include "util/IntegerLines.h"
#include "run/OrderedBatch.h"
#include "run/progress/Progress.h"
#include "results/ResultFiles.h"
#include "run/ThreadRules.h"
#include "run/Threads.h"
#include "util/UnusableInput.h"
#include "run/Tuning.h"
#include "run/WorkerPool.h"
#include "var/BootstrapMemory.h"
#include "var/GroupedRefit.h"
#include "var/RefitPipeline.h"

namespace korvane {

namespace {

// Relative change of the lower bound under which a refit with the
// convergence test stops.
const double REFIT_REL_LLH = 1e-8;

// Outcome of reading one membership line.
enum class MembershipParse { NoNumber, Number, Unusable };

// Reads the unsigned decimal number at the start of a line (leading white
// space skipped). A line without digits there has no number. A sign or a value
// beyond 32 bits cannot be a class and is unusable.
MembershipParse parseMembership(const std::string& line, uint64_t& value) {
    std::string::size_type pos = 0;
    while (pos < line.size() && std::isspace(static_cast<unsigned char>(line[pos]))) ++pos;
    bool negative = false;
    if (pos < line.size() && (line[pos] == '-' || line[pos] == '+')) {
        negative = line[pos] == '-';
        ++pos;
    }
    if (pos >= line.size() || !std::isdigit(static_cast<unsigned char>(line[pos])))
        return MembershipParse::NoNumber;
    value = 0;
    bool tooLarge = false;
    for (; pos < line.size() && std::isdigit(static_cast<unsigned char>(line[pos])); ++pos) {
        value = value * 10 + static_cast<uint64_t>(line[pos] - '0');
        if (value > UINT32_MAX) tooLarge = true;
        if (tooLarge) value = UINT32_MAX + static_cast<uint64_t>(1);
    }
    if (tooLarge || (negative && value != 0)) return MembershipParse::Unusable;
    return MembershipParse::Number;
}

// Closes a written file and tells whether everything written reached it.
bool closeWritten(std::ofstream& file, const std::string& path) {
    file.close();
    if (file.fail()) {
        console() << "Can not write the file " << path << std::endl;
        return false;
    }
    return true;
}

}  // namespace

ParametricBoostrapSampler::ParametricBoostrapSampler()
    : numOfVertices(0),
      numOfClasses(0),
      model(nullptr),
      lostOutput(false),
      heldStatistics(tuning::kHeldSampleStatisticsBytes) {}

ParametricBoostrapSampler::~ParametricBoostrapSampler() {
    delete model;
    model = nullptr;
}

void ParametricBoostrapSampler::normalizeDyadProbs() {}

void ParametricBoostrapSampler::configure(const char* configurationFilename, const char* delim) {
    ConfigurationFile configuration;
    configuration.read(configurationFilename, delim);
    SamplerSettings::read(configuration, numOfClasses);

    makeRefitModel();
    requireKnownStart(configuration, configurationFilename);
    refuseConfiguredBeyondMemory();
}

void ParametricBoostrapSampler::configure(const SamplerSettings& settings) {
    static_cast<SamplerSettings&>(*this) = settings;
    makeRefitModel();
    refuseConfiguredBeyondMemory();
}

void ParametricBoostrapSampler::makeRefitModel() {
    delete model;
    model = new BootstrapNRMMExcessTrustModel();
    model->setMinTau(minTau);
    model->setMinAlpha(minAlpha);
}

namespace {

// Writes one sample's files on a thread of its own while the caller goes on;
// the messages of the writing are held and shown when it is finished.
class SampleFilesWriter {
public:
    // write returns false when a file was lost.
    void start(const std::function<bool()>& write) {
        work.start(
            [this, write] {
                ConsoleCapture held(messages);
                written = write();
            },
            true);
    }

    // Waits for the files of the last start and shows their messages; false
    // when one was lost.
    bool finish() {
        std::exception_ptr failure;
        try {
            work.finish();
        } catch (...) {
            failure = std::current_exception();
        }
        console() << messages.str() << std::flush;
        messages.str("");
        if (failure) std::rethrow_exception(failure);
        return std::exchange(written, true);
    }

private:
    std::ostringstream messages;
    bool written = true;
    BackgroundWork work;  // last: waits for the writing before the rest goes
};

}  // namespace

void ParametricBoostrapSampler::generateSamples(unsigned fromSampleIndex, unsigned toSampleIndex,
                                                const char* outputDirectory,
                                                unsigned outputPrecision) {
    uint64_t count = toSampleIndex >= fromSampleIndex
                         ? static_cast<uint64_t>(toSampleIndex) - fromSampleIndex + 1
                         : 0;
    generateSampleRange(fromSampleIndex, count, outputDirectory, outputPrecision);
}

void ParametricBoostrapSampler::generateSamples(unsigned numOfSamples, const char* outputDirectory,
                                                unsigned outputPrecision) {
    console() << "ParametricBoostrapSampler::generateSamples" << std::endl;
    generateSampleRange(0, numOfSamples, outputDirectory, outputPrecision);
}

void ParametricBoostrapSampler::generateSampleRange(uint64_t firstSampleIndex,
                                                    uint64_t numOfSamples,
                                                    const char* outputDirectory,
                                                    unsigned outputPrecision) {
    if (numOfClasses == 0 || numOfVertices == 0 || alpha.size() != numOfClasses) {
        console() << "No fitted model has been read: no sample is drawn into " << outputDirectory
                  << std::endl;
        lostOutput = true;
        return;
    }
    const std::string directory(outputDirectory);
    writeFittedParameters(directory, outputPrecision);
    if (drawsPerSample()) {
        drawSampleRange(firstSampleIndex, numOfSamples, directory);
        return;
    }

    // With two threads (the drawing and this one), a
    // sample's files are written while the next sample is drawn. Standard
    // output keeps the order of one thread: the messages of the writing and
    // of the drawing are held back and shown in that order, each sample's
    // after its "Generating" line.
    const bool writeAside = numOfSamples > 1 && chooseThreadCount(tuning::kDrawingThreads, 0) >=
                                                    tuning::kDrawingThreads;
    EdgeList samplesY[2];
    UnsignedIntVector samplesZ[2] = {UnsignedIntVector(numOfVertices, 0),
                                     UnsignedIntVector(writeAside ? numOfVertices : 0, 0)};
    SampleFilesWriter writer;
    for (uint64_t n = 0; n < numOfSamples; ++n) {
        const uint64_t sampleIndex = firstSampleIndex + n;
        EdgeList& Y = samplesY[writeAside ? n % 2 : 0];
        UnsignedIntVector& Z = samplesZ[writeAside ? n % 2 : 0];
        auto writeFiles = [this, &directory, sampleIndex, n, &Y, &Z] {
            const bool written = writeSample(directory, sampleIndex, Y, Z);
            if (pipeline != nullptr) pipeline->samplesWritten(n + 1);
            return written;
        };
        if (!writeAside) {
            console() << "Generating the sample " << sampleIndex << std::endl;
            // Drawn whether or not its files can be written, so that the
            // stream of draws, and so every later sample, does not depend on
            // the disk.
            generateSample(Y, Z);
            noteSampleDrawn();
            if (!writeFiles()) lostOutput = true;
            continue;
        }
        std::ostringstream drawMessages;
        {
            ConsoleCapture held(drawMessages);
            generateSample(Y, Z);
        }
        noteSampleDrawn();
        if (!writer.finish()) lostOutput = true;
        console() << "Generating the sample " << sampleIndex << std::endl;
        console() << drawMessages.str() << std::flush;
        // A small sample is written here: a thread would cost more.
        if (static_cast<size_t>(numOfVertices) + Y.size() < tuning::kWriteAsideLines) {
            if (!writeFiles()) lostOutput = true;
        } else {
            writer.start(writeFiles);
        }
    }
    if (!writer.finish()) lostOutput = true;
    // The refits that follow allocate their tau rows, small blocks of the
    // size that the freed nodes of the samples' tie sets have: merged first,
    // those holes no longer scatter the rows over the heap.
    for (EdgeList& Y : samplesY) Y.clear();
    releaseSampleStorage();
    mergeFreedMemory();
}

void ParametricBoostrapSampler::writeFittedParameters(const std::string& directory,
                                                      unsigned outputPrecision) {
    const std::string alphaPath = directory + "/alpha.txt";
    std::ofstream alphaFile(alphaPath);
    if (alphaFile.is_open()) {
        alphaFile.precision(outputPrecision);
        for (uint32_t k = 0; k < numOfClasses; ++k) alphaFile << alpha[k] << "\t";
        if (!closeWritten(alphaFile, alphaPath)) lostOutput = true;
    } else {
        console() << "Can not open the file " << alphaPath << std::endl;
        lostOutput = true;
    }

    const std::string thetaPath = directory + "/Theta.txt";
    std::ofstream thetaFile(thetaPath);
    if (thetaFile.is_open()) {
        thetaFile.precision(outputPrecision);
        printModel2File(thetaFile);
        if (!closeWritten(thetaFile, thetaPath)) lostOutput = true;
    } else {
        console() << "Can not open the file " << thetaPath << std::endl;
        lostOutput = true;
    }
}

namespace {

// Writes one file of integer lines; false, with a message, when it could not
// be opened or written. A refit may load the file as soon as this returns,
// so a failed write must show here: the stream's state covers the writes and
// the flush and close (where a full disk or a quota often shows first), and
// the size of the closed file must be every byte written.
bool writeIntegerFile(const std::string& path, const std::function<void(IntegerLines&)>& write) {
    std::ofstream file(path);
    if (!file.is_open()) {
        console() << "Can not open the file " << path << std::endl;
        return false;
    }
    {
        IntegerLines lines(file);
        write(lines);
    }
    const std::streamoff length = file.tellp();
    if (!closeWritten(file, path)) return false;
    struct stat written;
    if (length < 0 || ::stat(path.c_str(), &written) != 0 ||
        static_cast<std::streamoff>(written.st_size) != length) {
        console() << "Can not write the file " << path << std::endl;
        return false;
    }
    return true;
}

// A sample's Z file: "N<TAB>K", then the class of every vertex.
bool writeMembershipFile(const std::string& zPath, uint32_t N, uint32_t K,
                         const UnsignedIntVector& Z) {
    return writeIntegerFile(zPath, [&](IntegerLines& lines) {
        lines.number(N);
        lines.separator('\t');
        lines.number(K);
        lines.separator('\n');
        for (uint32_t i = 0; i < N; ++i) {
            lines.number(Z[i]);
            lines.separator('\n');
        }
    });
}

// Writes the ties of a sample as the lines of its Y file.
class TieLines : public TieSink {
public:
    explicit TieLines(IntegerLines& out) : lines(out) {}
    void tie(uint32_t sender, uint32_t receiver, int32_t value) override {
        network_file::writeTieLine(lines, sender, receiver, value);
    }

private:
    IntegerLines& lines;
};

// Takes the ties of a sample whose file could not be opened (its classes are
// still drawn for its Z file), or that is refitted from memory.
class DroppedTies : public TieSink {
public:
    void tie(uint32_t, uint32_t, int32_t) override {}
};

}  // namespace

bool ParametricBoostrapSampler::drawAndWriteSample(const std::string& directory,
                                                   uint64_t sampleIndex) {
    const std::string s = std::to_string(sampleIndex);
    const std::string zPath = directory + "/Z_" + s + ".txt";
    const std::string yPath = directory + "/Y_" + s + ".txt";
    UnsignedIntVector Z;
    bool drawn = false;
    // The refit takes the sample's statistics from here when they fit in
    // the memory set aside for them.
    const bool hold = heldStatistics.reserve(numOfVertices);
    SignedDegreeStatistics statistics;
    const bool yWritten = writeIntegerFile(yPath, [&](IntegerLines& lines) {
        network_file::writeVertexCountLine(lines, numOfVertices);
        TieLines ties(lines);
        CounterStream stream = sampleStream(sampleIndex, StreamPurpose::Network);
        if (hold) {
            DegreeStatisticsSink formed(numOfVertices, ties);
            drawSample(stream, Z, formed);
            statistics = formed.take();
        } else {
            drawSample(stream, Z, ties);
        }
        drawn = true;
    });
    if (!drawn) {
        DroppedTies ties;
        CounterStream stream = sampleStream(sampleIndex, StreamPurpose::Network);
        drawSample(stream, Z, ties);
    }
    const bool zWritten = writeMembershipFile(zPath, numOfVertices, numOfClasses, Z);
    if (!zWritten) lostSamples.record(sampleIndex, zPath);
    if (!yWritten) lostSamples.record(sampleIndex, yPath);
    if (hold && drawn && yWritten && zWritten)
        heldStatistics.keep(sampleIndex, yPath, std::move(statistics));
    else if (hold)
        heldStatistics.giveUp(numOfVertices);
    return zWritten && yWritten;
}

void ParametricBoostrapSampler::drawSampleRange(uint64_t firstSampleIndex, uint64_t numOfSamples,
                                                const std::string& directory) {
    // A drawing holds the classes of its sample and the buffer of its file.
    const size_t bytesPerDrawing = static_cast<size_t>(numOfVertices) * 8 + (size_t(1) << 20);
    int threads = chooseThreadCount(
        static_cast<long>(std::min<uint64_t>(numOfSamples, std::numeric_limits<long>::max())),
        bytesPerDrawing);
    if (drawingThreadCap > 0) threads = std::min(threads, drawingThreadCap);
    auto delivered = [this](uint64_t n, bool written, const std::string& messages) {
        console() << messages << std::flush;
        noteSampleDrawn();
        if (!written) lostOutput = true;
        // The refits that wait beside the drawing may take this sample.
        if (pipeline != nullptr) pipeline->samplesWritten(n + 1);
    };
    if (threads <= 1 || numOfSamples <= 1) {
        for (uint64_t n = 0; n < numOfSamples; ++n) {
            console() << "Generating the sample " << firstSampleIndex + n << std::endl;
            const bool written = drawAndWriteSample(directory, firstSampleIndex + n);
            delivered(n, written, "");
        }
        return;
    }
    // Each sample is drawn and written whole on one worker; the messages and
    // the records of lost files are taken in sample order.
    struct Drawn {
        bool written = true;
    };
    // The batch holds its task and delivery by reference.
    const std::function<Drawn(int, long)> draw = [&](int, long n) {
        Drawn result;
        result.written = drawAndWriteSample(directory, firstSampleIndex + static_cast<uint64_t>(n));
        return result;
    };
    const std::function<void(long, Drawn&, const std::string&)> deliver =
        [&](long n, Drawn& result, const std::string& messages) {
            console() << "Generating the sample " << firstSampleIndex + static_cast<uint64_t>(n)
                      << std::endl;
            delivered(static_cast<uint64_t>(n), result.written, messages);
        };
    OrderedBatch<Drawn> batch(static_cast<long>(numOfSamples), draw, deliver,
                              tuning::kBatchWindowPerThread * threads);
    batch.run(threads);
}

bool ParametricBoostrapSampler::writeSample(const std::string& directory, uint64_t sampleIndex,
                                            const EdgeList& Y, const UnsignedIntVector& Z) {
    const std::string s = std::to_string(sampleIndex);
    const std::string zPath = directory + "/Z_" + s + ".txt";
    const std::string yPath = directory + "/Y_" + s + ".txt";
    const bool zWritten = writeMembershipFile(zPath, numOfVertices, numOfClasses, Z);
    const bool yWritten = writeIntegerFile(yPath, [&](IntegerLines& lines) {
        network_file::writeVertexCountLine(lines, numOfVertices);
        for (const Edge& edge : Y)
            network_file::writeTieLine(lines, edge.sender, edge.receiver, edge.value);
    });
    if (!zWritten) lostSamples.record(sampleIndex, zPath);
    if (!yWritten) lostSamples.record(sampleIndex, yPath);
    return zWritten && yWritten;
}

namespace {

// A refit's working set is that of an estimation run plus its sample.
size_t refitBytes(uint32_t N, uint32_t K) {
    return NRMMExcessTrustModel::workingSetBytes(N, K) + static_cast<size_t>(N) * 56;
}

// Threads that drawing the samples keeps busy: the drawing and the
// sample-file writer, as many as are allowed.
int drawingThreads() {
    return chooseThreadCount(tuning::kDrawingThreads, 0);
}

}  // namespace

int ParametricBoostrapSampler::refitThreads() const {
    if (threadBudget > 0) return threadBudget;
    // A refit over the groups alone holds its sample's sums, memberships and
    // groups, not rows of tau.
    const size_t bytes = compactRefits()
                             ? static_cast<size_t>(bootstrapMemoryNeed(numOfVertices, numOfClasses,
                                                                       0, BootstrapPlan{true, true})
                                                       .refitBytes)
                             : refitBytes(numOfVertices, numOfClasses);
    return chooseThreadCount(std::numeric_limits<long>::max(), bytes);
}

void ParametricBoostrapSampler::estimateSamples(unsigned fromSampleIndex, unsigned toSampleIndex,
                                                const std::string& inputDirectory,
                                                const std::string& outputDirectory,
                                                unsigned outputPrecision, bool isIterationFixed) {
    if (fromSampleIndex > toSampleIndex) return;
    // Counted in 64 bits so that a range ending at the largest index ends.
    const long count =
        static_cast<long>(static_cast<uint64_t>(toSampleIndex) - fromSampleIndex + 1);
    const int budget = refitThreads();
    const FitThreads split(budget, count);
    const int threads = split.threads, spare = split.spare;
    if (model != nullptr) model->setSpareThreads(spare);
    if (threads <= 1 || model == nullptr) {
        for (long i = 0; i < count; ++i)
            estimateSample(static_cast<unsigned>(fromSampleIndex + i), inputDirectory,
                           outputDirectory, outputPrecision, isIterationFixed);
        return;
    }
    ThreadShare share(budget);
    refitInParallel(fromSampleIndex, count, inputDirectory, outputDirectory, outputPrecision,
                    isIterationFixed, threads, spare, share);
}

bool ParametricBoostrapSampler::bootstrapSamples(unsigned fromSampleIndex, unsigned toSampleIndex,
                                                 const std::string& sampleDirectory,
                                                 const std::string& estimateDirectory,
                                                 unsigned outputPrecision, bool isIterationFixed,
                                                 const std::function<bool()>& beforeEstimates) {
    const long count =
        fromSampleIndex > toSampleIndex
            ? 0
            : static_cast<long>(static_cast<uint64_t>(toSampleIndex) - fromSampleIndex + 1);
    const BootstrapJob job{fromSampleIndex,  toSampleIndex,     count,
                           sampleDirectory,  estimateDirectory, outputPrecision,
                           isIterationFixed, beforeEstimates};
    const int budget = refitThreads();
    const FitThreads split(budget, count);
    // Samples with streams of their own are drawn side by side; a quarter of
    // the threads (at least one) refit the samples already written, which
    // takes their statistics out of memory as the drawing goes on.
    const int drawing =
        drawsPerSample() ? std::max(1, budget - std::max(1, budget / 4)) : drawingThreads();
    if (!refitsMayBeginEarly(count, split.threads, budget - drawing)) return drawThenRefit(job);
    return drawBesideRefits(job, budget, split.threads, split.spare, drawing);
}

bool ParametricBoostrapSampler::refitsMayBeginEarly(long count, int threads,
                                                    int besideDrawing) const {
    // A refit may only begin before the last sample is drawn when it draws
    // nothing from the process's generator: starts that draw take their
    // numbers after all samples'. With the one generator only Randomized_Init
    // 0 (the true classes) draws nothing; with per-sample streams no refit
    // draws from it. Debug builds stop an early refit that draws
    // (refitInParallel).
    return count > 1 && threads > 1 && besideDrawing >= 1 &&
           (drawsPerSample() || randomizedInit == 0) &&
           modelType == BOOTSTRAP_NR_MM_EXCESS_TRUST_GRAPH && numOfClasses > 0 && model != nullptr;
}

bool ParametricBoostrapSampler::drawThenRefit(const BootstrapJob& job) {
    generateSamples(job.fromSampleIndex, job.toSampleIndex, job.sampleDirectory.c_str(),
                    job.outputPrecision);
    if (!job.beforeEstimates()) return false;
    estimateSamples(job.fromSampleIndex, job.toSampleIndex, job.sampleDirectory,
                    job.estimateDirectory, job.outputPrecision, job.isIterationFixed);
    return true;
}

bool ParametricBoostrapSampler::drawBesideRefits(const BootstrapJob& job, int budget, int threads,
                                                 int spare, int drawing) {
    model->setSpareThreads(spare);
    ThreadShare share(budget);
    RefitPipeline refits(budget - drawing);
    pipeline = &refits;
    std::ostream& callerConsole = console();
    // Whatever happens here, the refits are let go and waited for.
    struct RefitsJoined {
        RefitPipeline& refits;
        RefitPipeline*& pipeline;
        BackgroundWork refitting;
        ~RefitsJoined() {
            refits.abandon();
            try {
                refitting.finish();
            } catch (...) {
                // A failure on the way out: the one that ends the job is
                // already on its way.
            }
            pipeline = nullptr;
        }
    } joined{refits, pipeline, {}};
    const bool started = joined.refitting.startBeside([&] {
        // Messages go where the caller's go; the refits' own are held and
        // delivered in sample order once the estimates are open.
        ConsoleCapture toCaller(callerConsole);
        try {
            refitInParallel(job.fromSampleIndex, job.count, job.sampleDirectory,
                            job.estimateDirectory, job.outputPrecision, job.isIterationFixed,
                            threads, spare, share);
        } catch (...) {
            refits.abandon();
            throw;
        }
    });
    if (!started) {
        // No thread for the refits: the two phases follow one another.
        pipeline = nullptr;
        return drawThenRefit(job);
    }
    drawOnItsCores(job, share, drawing);
    refits.drawingOver();
    const bool usable = job.beforeEstimates();
    refits.openEstimates(usable);
    joined.refitting.finish();
    return usable;
}

void ParametricBoostrapSampler::drawOnItsCores(const BootstrapJob& job, ThreadShare& share,
                                               int drawing) {
    // The drawing's threads are counted as busy, so that the refits' step
    // searches do not borrow them.
    std::vector<std::unique_ptr<ThreadShare::Running>> drawingCores;
    for (int t = drawing; t > 0; --t) drawingCores.emplace_back(new ThreadShare::Running(share));
    drawingThreadCap = drawing;
    generateSamples(job.fromSampleIndex, job.toSampleIndex, job.sampleDirectory.c_str(),
                    job.outputPrecision);
    drawingThreadCap = 0;
}

bool ParametricBoostrapSampler::refitInParallel(unsigned fromSampleIndex, long count,
                                                const std::string& inputDirectory,
                                                const std::string& outputDirectory,
                                                unsigned outputPrecision, bool isIterationFixed,
                                                int threads, int spare, ThreadShare& share) {
    return refitSideBySide(
        fromSampleIndex, count, threads, spare, share,
        [&](BootstrapNRMMExcessTrustModel* refit, unsigned sampleIndex) {
            return refitSample(refit, sampleIndex, inputDirectory, isIterationFixed);
        },
        [&](unsigned sampleIndex, SampleRefit& result, const std::string& output) {
            FitBatch<BootstrapNRMMExcessTrustModel>::show(output, result.started);
            finishSample(sampleIndex, result, outputDirectory, outputPrecision);
        });
}

bool ParametricBoostrapSampler::refitSideBySide(unsigned fromSampleIndex, long count, int threads,
                                                int spare, ThreadShare& share,
                                                const RefitOne& refitOne, const RefitTaken& taken) {
    // Every seat refits its samples on a model of its own; the refit starts
    // that draw do so in sample order, and the console output, the job-time
    // lines and the failure flag are taken in sample order. The refits still
    // going when the last ones have started take over the cores that the
    // finished ones leave.
    std::vector<std::unique_ptr<BootstrapNRMMExcessTrustModel>> extraModels;
    FitBatch<BootstrapNRMMExcessTrustModel> batch(share, threads);
    batch.setModel(0, model);
    for (int seat = 1; seat < threads; ++seat) {
        BootstrapNRMMExcessTrustModel* copy = new BootstrapNRMMExcessTrustModel();
        copy->setMinTau(minTau);
        copy->setMinAlpha(minAlpha);
        copy->setSpareThreads(spare);
        extraModels.emplace_back(copy);
        batch.setModel(seat, copy);
    }
    const std::function<SampleRefit(int, long)> refit = [&](int seat, long i) {
        std::unique_ptr<RefitPipeline::Turn> turn;
        std::unique_ptr<NoDrawsMark> drawsNothing;
        if (pipeline != nullptr) {
            turn.reset(new RefitPipeline::Turn(*pipeline, static_cast<uint64_t>(i)));
            if (!turn->go()) return SampleRefit();
            // Refits that may begin beside the drawing draw nothing, or
            // their draws would fall among the samples'.
            drawsNothing.reset(new NoDrawsMark(
                "a refit that may begin while samples are drawn; only the start from the true "
                "classes (Randomized_Init 0) draws nothing"));
        }
        // Counted as running once its turn has come, not while it waits.
        ThreadShare::Running running(share);
        return refitOne(batch.model(seat), static_cast<unsigned>(fromSampleIndex + i));
    };
    bool delivering = true;
    const std::function<void(long, SampleRefit&, const std::string&)> deliver =
        [&](long i, SampleRefit& result, const std::string& output) {
            if (pipeline != nullptr && delivering) delivering = pipeline->awaitEstimates();
            if (!delivering) return;
            taken(static_cast<unsigned>(fromSampleIndex + i), result, output);
        };
    // Refits done while the samples are still drawn wait for delivery; a
    // wider window lets them go on meanwhile.
    const long batchWindow = tuning::kBatchWindowPerThread * threads;
    const long window =
        pipeline != nullptr ? batchWindow + tuning::kRefitsHeldWhileDrawing : batchWindow;
    batch.run<SampleRefit>(count, refit, deliver, window);
    return delivering;
}

void ParametricBoostrapSampler::estimateSample(unsigned sampleIndex,
                                               const std::string& inputDirectory,
                                               const std::string& outputDirectory,
                                               unsigned outputPrecision, bool isIterationFixed) {
    SampleRefit result = refitSample(model, sampleIndex, inputDirectory, isIterationFixed);
    finishSample(sampleIndex, result, outputDirectory, outputPrecision);
}

ParametricBoostrapSampler::SampleRefit ParametricBoostrapSampler::refitSample(
    BootstrapNRMMExcessTrustModel* refit, unsigned sampleIndex, const std::string& inputDirectory,
    bool isIterationFixed) {
    SampleRefit result;
    const FitProgress progress;
    const double startSeconds = threadCpuSeconds();
    if (!canRefit(refit, sampleIndex, result)) return result;

    const std::string s = std::to_string(sampleIndex);
    const std::string yPath = inputDirectory + "/Y_" + s + ".txt";
    SignedDegreeStatistics held;
    if (heldStatistics.take(sampleIndex, yPath, held))
        refit->takeNetworkStatistics(yPath, std::move(held));
    else
        refit->setData(yPath.c_str(), network_file::kWrittenFormat,
                       network_file::kWrittenDelimiterText);
    // Without its network the model still holds the previous sample's data;
    // refitting that under this index would pass it off as this sample.
    if (!refit->hasNetwork()) {
        console() << "The sample network file " << yPath
                  << " could not be read or has no vertex: the sample " << sampleIndex
                  << " is not estimated" << std::endl;
        result.lost = true;
        return result;
    }
    refit->setVertexRows(!compactRefits());
    refit->setModel(static_cast<int>(numOfClasses), minTau, minAlpha, minPi);

    // One class per vertex of the loaded network, which is what the starts
    // index.
    UnsignedIntVector Z(refit->numOfVertices, 0);
    if (!readMemberships(inputDirectory + "/Z_" + s + ".txt", yPath, sampleIndex, Z)) {
        result.lost = true;
        return result;
    }
    refitLoadedSample(refit, sampleIndex, Z, isIterationFixed, startSeconds, result);
    return result;
}

ParametricBoostrapSampler::SampleRefit ParametricBoostrapSampler::refitDrawnSample(
    BootstrapNRMMExcessTrustModel* refit, unsigned sampleIndex, bool isIterationFixed) {
    SampleRefit result;
    const FitProgress progress;
    const double startSeconds = threadCpuSeconds();
    if (!canRefit(refit, sampleIndex, result)) return result;
    // The statistics that the sample's file would give its refit, formed as
    // the ties are drawn.
    UnsignedIntVector Z;
    DroppedTies unwritten;
    DegreeStatisticsSink formed(numOfVertices, unwritten);
    CounterStream stream = sampleStream(sampleIndex, StreamPurpose::Network);
    drawSample(stream, Z, formed);
    refit->takeNetworkStatistics("sample " + std::to_string(sampleIndex), formed.take());
    if (!refit->hasNetwork()) {
        console() << "The sample " << sampleIndex << " has no vertex: it is not estimated"
                  << std::endl;
        result.lost = true;
        return result;
    }
    refit->setVertexRows(!compactRefits());
    refit->setModel(static_cast<int>(numOfClasses), minTau, minAlpha, minPi);
    refitLoadedSample(refit, sampleIndex, Z, isIterationFixed, startSeconds, result);
    return result;
}

void ParametricBoostrapSampler::refitLoadedSample(BootstrapNRMMExcessTrustModel* refit,
                                                  unsigned sampleIndex, const UnsignedIntVector& Z,
                                                  bool isIterationFixed, double startSeconds,
                                                  SampleRefit& result) {
    std::unique_ptr<BootstrapNRMMExcessTrustModel> bestModel(new BootstrapNRMMExcessTrustModel());
    const std::string s = std::to_string(sampleIndex);
    result.started = true;
    CompactGroupedRefit compact;
    {
        RunDiagnostics diagnostics("refit");
        const FitCpuClock clock;
        fitSample(*refit, Z, bestModel.get(), result.bestCLL, result.bestICL, isIterationFixed,
                  &result.record.fit, sampleIndex, compactRefits() ? &compact : nullptr);
        result.record.cpuSeconds = clock.seconds();
        result.diagnostics = diagnostics.text();
    }
    result.record.run = sampleIndex;
    result.record.bound = result.bestCLL;
    result.record.extremeParameters =
        extremeParameters(bestModel->excessTrustTheta, bestModel->negDenTheta,
                          bestModel->negRecTheta, bestModel->posRecTheta);
    result.record.duplicateClasses = duplicatedClasses(bestModel->excessTrustTheta);
    if (alignClasses != 0) {
        // Class l of every estimate is the generating class l, so that the
        // estimates of a class can be pooled over the refits. The bound and
        // the ICL do not depend on the order of the classes.
        try {
            result.matching.reset(new ClassMatching(
                compactRefits() ? matchClassCounts(compact.classCounts, refit->numOfVertices)
                                : matchClasses(bestModel->tau, Z, numOfClasses)));
            // The rows of tau are not written: they go before the reordering.
            DoubleMatrix().swap(bestModel->tau);
            reorderClasses(*result.matching, bestModel->alpha, bestModel->excessTrustTheta,
                           bestModel->tau);
        } catch (const std::invalid_argument& problem) {
            result.matching.reset();
            result.diagnostics +=
                "The classes of the refit of sample " + s +
                " could not be matched to the generating classes: " + problem.what() + "\n";
        }
    }
    // The parameter file needs no memberships: a held estimate keeps only
    // its parameters.
    DoubleMatrix().swap(bestModel->tau);
    result.estimate = std::move(bestModel);
    result.logTime = true;
    result.cpuSeconds = threadCpuSeconds() - startSeconds;
}

bool ParametricBoostrapSampler::canRefit(const BootstrapNRMMExcessTrustModel* refit,
                                         unsigned sampleIndex, SampleRefit& result) const {
    if (modelType != BOOTSTRAP_NR_MM_EXCESS_TRUST_GRAPH || refit == nullptr) {
        console() << "The MODEL TYPE need to be specified!!!" << std::endl;
        result.lost = true;
        return false;
    }
    if (numOfClasses == 0) {
        console() << "No fitted model has been read: the sample " << sampleIndex
                  << " is not estimated" << std::endl;
        result.lost = true;
        return false;
    }
    // A sample cut short by the disk would be refitted as another network.
    result.unwrittenFile = lostSamples.lostFile(sampleIndex);
    if (!result.unwrittenFile.empty()) {
        result.lost = true;
        return false;
    }
    return true;
}

bool ParametricBoostrapSampler::readMemberships(const std::string& zPath, const std::string& yPath,
                                                unsigned sampleIndex, UnsignedIntVector& Z) const {
    const uint32_t networkN = static_cast<uint32_t>(Z.size());
    console() << "Z file is " << zPath << std::endl;
    std::ifstream zFile(zPath);
    if (!zFile.is_open()) {
        console() << "Can not open the file " << zPath << std::endl;
        return true;
    }
    std::string line;
    uint64_t declaredN = 0;
    if (!std::getline(zFile, line) || parseMembership(line, declaredN) != MembershipParse::Number ||
        declaredN != networkN) {
        console() << "The membership file " << zPath << " should declare " << networkN
                  << " vertices on its first line, as the network file " << yPath
                  << " does, but its first line is \"" << line << "\": the sample " << sampleIndex
                  << " is not estimated" << std::endl;
        return false;
    }
    uint32_t numRead = 0;
    while (numRead < networkN && std::getline(zFile, line)) {
        uint64_t value = 0;
        MembershipParse parsed = parseMembership(line, value);
        // A class of K or more would index past the model's classes.
        if (parsed == MembershipParse::Unusable ||
            (parsed == MembershipParse::Number && value >= numOfClasses)) {
            console() << "The membership file " << zPath << " holds \"" << line << "\" on line "
                      << static_cast<uint64_t>(numRead) + 2
                      << ", but a class must be a number from 0 to " << numOfClasses - 1
                      << ": the sample " << sampleIndex << " is not estimated" << std::endl;
            return false;
        }
        if (parsed == MembershipParse::Number) Z[numRead] = static_cast<uint32_t>(value);
        ++numRead;
    }
    if (numRead < networkN) console() << "There are some missing membership values!!!" << std::endl;
    return true;
}

void ParametricBoostrapSampler::finishSample(unsigned sampleIndex, const SampleRefit& result,
                                             const std::string& outputDirectory,
                                             unsigned outputPrecision) {
    if (result.lost) lostOutput = true;
    std::cerr << result.diagnostics << std::flush;
    if (!result.unwrittenFile.empty())
        std::cerr << "The sample " << sampleIndex << " is not refitted: its file "
                  << result.unwrittenFile << " could not be written completely" << std::endl;
    if (result.estimate) {
        appendRefitTableLine(outputDirectory, result.record, result.matching.get(),
                             outputPrecision);
        writeEstimate(sampleIndex, result, outputDirectory, outputPrecision);
    }
    if (!result.logTime) return;
    const std::string jobTimesPath = outputDirectory + "/JobTimes.txt";
    const std::time_t now = std::time(nullptr);
    const long seconds = static_cast<long>(result.cpuSeconds);
    std::ostringstream line;
    line << sampleIndex << "\t" << seconds / 3600 << ":" << (seconds % 3600) / 60 << ":"
         << seconds % 60 << "\t" << std::ctime(&now);
    // Jobs over other sample ranges may share the estimate directory: the
    // line is appended whole or not at all.
    std::string problem;
    if (!appendToFile(jobTimesPath, line.str(), &problem)) {
        console() << "Can not open the file " << jobTimesPath << std::endl;
        std::cerr << "The line of sample " << sampleIndex << " could not be appended whole to "
                  << jobTimesPath << " (" << problem << ")" << std::endl;
        lostOutput = true;
    }
}

void ParametricBoostrapSampler::getBestEMRun(const UnsignedIntVector& Z, DegreeModel* bestModel,
                                             double& bestCLL, double& bestICL) {
    fitSample(*model, Z, bestModel, bestCLL, bestICL, false);
}

void ParametricBoostrapSampler::getBestEMRunWithFixedIterations(const UnsignedIntVector& Z,
                                                                DegreeModel* bestModel,
                                                                double& bestCLL, double& bestICL) {
    fitSample(*model, Z, bestModel, bestCLL, bestICL, true);
}

void ParametricBoostrapSampler::writeEstimate(unsigned sampleIndex, const SampleRefit& result,
                                              const std::string& outputDirectory,
                                              unsigned outputPrecision) {
    const std::string parametersPath =
        outputDirectory + "/" + bootstrapEstimateFileName(sampleIndex);
    const char* impossible = countRefit(result);
    if (impossible != nullptr) {
        // Formatted apart, so that standard error keeps its number format.
        std::ostringstream message;
        message << "The refit of sample " << sampleIndex << " ended with the lower bound "
                << std::fixed << std::setprecision(10) << result.bestCLL
                << ", which cannot be a result: " << impossible
                << ". Its estimate is not written to " << parametersPath;
        std::cerr << message.str() << std::endl;
        lostOutput = true;
        return;
    }
    // Written whole under a temporary name and renamed into place, so that a
    // kill or a full disk never leaves a part of an estimate under its name
    // (jobs over other sample ranges and korvane-summary read the directory
    // meanwhile).
    TemporaryFile file(parametersPath);
    const char* leftAsItWas = " is left as it was";
    if (!file.write(
            [&](std::ofstream& out) { writeEstimateLines(out, result, outputPrecision); })) {
        console() << (file.wasCreated() ? "Can not write the file " : "Can not open the file ")
                  << parametersPath << std::endl;
        std::cerr << "The estimate of sample " << sampleIndex << " could not be written whole to "
                  << file.temporaryPath() << " (" << file.problem() << "): " << parametersPath
                  << leftAsItWas << std::endl;
        lostOutput = true;
        return;
    }
    if (!file.commit()) {
        // What an earlier build, which opened the file itself, said when it
        // could not take the file's place (a directory there, a file of
        // another user in a sticky directory).
        console() << "Can not open the file " << parametersPath << std::endl;
        std::cerr << "The estimate of sample " << sampleIndex << " in " << file.temporaryPath()
                  << " could not be renamed to " << parametersPath << " (" << file.problem()
                  << "): " << parametersPath << leftAsItWas << std::endl;
        lostOutput = true;
        return;
    }
    std::string problem;
    if (!syncDirectory(outputDirectory, &problem)) {
        std::cerr << "The directory " << outputDirectory
                  << " could not be flushed to the disk after the estimate of sample "
                  << sampleIndex << " was renamed to " << parametersPath << " (" << problem
                  << "): a crash of the machine may undo it" << std::endl;
        lostOutput = true;
    }
}

const char* ParametricBoostrapSampler::countRefit(const SampleRefit& result) {
    const char* impossible = impossibleBoundReason(result.bestCLL);
    if (!refitAccount) {
        ConvergenceAccount::Terms terms;
        terms.fits = "refits";
        terms.fit = "refit";
        terms.boundsComparable = false;
        terms.iterationLimit = maxNumOfEMIterations;
        refitAccount.reset(new ConvergenceAccount(terms));
    }
    refitAccount->add(result.record, impossible == nullptr);
    return impossible;
}

void ParametricBoostrapSampler::writeEstimateLines(std::ostream& out, const SampleRefit& result,
                                                   unsigned outputPrecision) {
    out.precision(outputPrecision);
    out << result.bestCLL << "\t" << result.bestICL << "\n";
    result.estimate->writeParameters2File(out);
}

ParametricBoostrapSampler::HeldRefit ParametricBoostrapSampler::heldRefit(
    unsigned sampleIndex, const SampleRefit& result, unsigned outputPrecision) {
    HeldRefit held;
    held.sampleIndex = sampleIndex;
    std::ostringstream messages;
    messages << result.diagnostics;
    if (!result.estimate) {
        messages << "The sample " << sampleIndex << " is not refitted\n";
        held.messages = messages.str();
        return held;
    }
    held.refitted = true;
    held.bound = result.bestCLL;
    held.icl = result.bestICL;
    const BootstrapNRMMExcessTrustModel& estimate = *result.estimate;
    held.alpha = estimate.alpha;
    held.excessTrustTheta = estimate.excessTrustTheta;
    held.negDenTheta = estimate.negDenTheta;
    held.negRecTheta = estimate.negRecTheta;
    held.posRecTheta = estimate.posRecTheta;
    held.record = result.record;
    held.matched = result.matching != nullptr;
    if (held.matched) held.matching = *result.matching;
    held.refitLine =
        refitTableLine(result.record, static_cast<int>(outputPrecision), result.matching.get());
    const char* impossible = countRefit(result);
    if (impossible != nullptr) {
        messages << "The refit of sample " << sampleIndex << " ended with the lower bound "
                 << std::fixed << std::setprecision(10) << result.bestCLL
                 << ", which cannot be a result: " << impossible << ". It has no estimate\n";
    } else {
        held.estimated = true;
        std::ostringstream text;
        writeEstimateLines(text, result, outputPrecision);
        held.estimateText = text.str();
    }
    held.messages = messages.str();
    return held;
}

void ParametricBoostrapSampler::refitInMemory(unsigned fromSampleIndex, unsigned toSampleIndex,
                                              unsigned outputPrecision,
                                              const std::function<void(HeldRefit&)>& take) {
    if (fromSampleIndex > toSampleIndex || model == nullptr) return;
    const long count =
        static_cast<long>(static_cast<uint64_t>(toSampleIndex) - fromSampleIndex + 1);
    const int budget = refitThreads();
    const FitThreads split(budget, count);
    model->setSpareThreads(split.spare);
    // The refits' traces are not kept: what matters of them is in the
    // estimates and their messages.
    const RefitTaken taken = [&](unsigned sampleIndex, SampleRefit& result, const std::string&) {
        HeldRefit held = heldRefit(sampleIndex, result, outputPrecision);
        take(held);
    };
    if (split.threads <= 1) {
        for (long i = 0; i < count; ++i) {
            const unsigned sampleIndex = static_cast<unsigned>(fromSampleIndex + i);
            std::ostringstream trace;
            SampleRefit result;
            {
                const ConsoleCapture held(trace);
                result = refitDrawnSample(model, sampleIndex, true);
            }
            taken(sampleIndex, result, trace.str());
        }
        return;
    }
    ThreadShare share(budget);
    refitSideBySide(
        fromSampleIndex, count, split.threads, split.spare, share,
        [this](BootstrapNRMMExcessTrustModel* refit, unsigned sampleIndex) {
            return refitDrawnSample(refit, sampleIndex, true);
        },
        taken);
}

void ParametricBoostrapSampler::appendRefitTableLine(const std::string& outputDirectory,
                                                     const RunRecord& record,
                                                     const ClassMatching* matching,
                                                     unsigned outputPrecision) {
    const std::string path = outputDirectory + "/" + run_table::kRefitsFileName;
    const std::string line = refitTableLine(record, static_cast<int>(outputPrecision), matching);
    std::string problem;
    if (appendToFile(path, line, &problem, run_table::refitHeaderLine() + "\n")) return;
    std::cerr << "The line of sample " << record.run << " could not be appended whole to " << path
              << " (" << problem << ")" << std::endl;
    lostOutput = true;
}

void ParametricBoostrapSampler::writeConvergenceAccount(std::ostream& out) const {
    if (refitAccount) refitAccount->write(out);
}

void ParametricBoostrapSampler::fitSample(BootstrapNRMMExcessTrustModel& refit,
                                          const UnsignedIntVector& Z, DegreeModel* bestModel,
                                          double& bestCLL, double& bestICL, bool isIterationFixed,
                                          FitOutcome* outcome, uint64_t sampleIndex,
                                          CompactGroupedRefit* compact) {
    console() << (isIterationFixed ? "ParametricBoostrapSampler::getBestEMRunWithFixedIterations"
                                   : "ParametricBoostrapSampler::getBestEMRun")
              << std::endl;
    const FitOutcome fitted = runRefit(refit, Z, !isIterationFixed, sampleIndex, compact);
    if (outcome != nullptr) *outcome = fitted;
    if (compact != nullptr) {
        bestCLL = compact->bound;
        bestICL = integratedClassificationLikelihood(bestCLL, refit.numOfVertices, numOfClasses);
    } else {
        bestCLL = refit.getLLHLowerBound();
        bestICL = refit.getICL();
    }
    // The refit's rows of tau move to the estimate instead of being copied:
    // the next refit on this model sets them up again.
    MMExcessTrustModel* estimate = dynamic_cast<MMExcessTrustModel*>(bestModel);
    if (estimate != nullptr)
        estimate->takeParameters(refit);
    else
        bestModel->copyParameters(&refit);
}

void ParametricBoostrapSampler::runEM(const UnsignedIntVector& Z) {
    runRefit(*model, Z, true, 0);
}

void ParametricBoostrapSampler::runEMWithFixedIterations(const UnsignedIntVector& Z) {
    runRefit(*model, Z, false, 0);
}

FitOutcome ParametricBoostrapSampler::runRefit(BootstrapNRMMExcessTrustModel& refit,
                                               const UnsignedIntVector& Z, bool stopOnConvergence,
                                               uint64_t sampleIndex, CompactGroupedRefit* compact) {
    console() << (stopOnConvergence ? "ParametricBoostrapSampler::runEM"
                                    : "ParametricBoostrapSampler::runEMWithFixedIterations")
              << std::endl;
    // The refit over degree groups runs to convergence whatever the
    // iteration rule of the others.
    if (randomizedInit == 3) {
        GroupedFitSettings settings;
        if (refitCheck) settings.onAccepted = [this](double) { refitCheck(); };
        return refitOverGroups(refit, Z, settings, compact);
    }
    if (startRefit(refit, Z, sampleIndex)) return runRefitIterations(refit, stopOnConvergence);
    return FitOutcome();
}

bool ParametricBoostrapSampler::startRefit(BootstrapNRMMExcessTrustModel& refit,
                                           const UnsignedIntVector& Z, uint64_t sampleIndex) {
    // Stays in force for the rest of the process: the traces of all later
    // runs and the models' own messages are printed this way.
    console() << std::fixed << std::setprecision(20);
    if (drawsPerSample() && (randomizedInit == 1 || randomizedInit == 2)) {
        CounterStream stream = sampleStream(sampleIndex, StreamPurpose::RefitStart);
        if (randomizedInit == 1)
            refit.resetParametersPartially(Z, HARD_PERCENTAGE, stream);
        else
            refit.resetParameters(stream);
        return true;
    }
    switch (randomizedInit) {
        case 0:
            refit.resetParameters(Z);
            return true;
        case 1:
            refit.resetParametersPartially(Z, HARD_PERCENTAGE);
            return true;
        case 2:
            refit.resetParameters();
            return true;
        default:
            console() << "Wrong INIT CODE for BOOTSTRAP" << std::endl;
            return false;
    }
}

FitOutcome ParametricBoostrapSampler::runRefitIterations(BootstrapNRMMExcessTrustModel& refit,
                                                         bool stopOnConvergence) {
    console() << "Initial Lower Bound = " << refit.getLLHLowerBound() << std::endl;
    FitLoop loop;
    loop.maxIterations = maxNumOfEMIterations;
    loop.maxESteps = maxNumOfESteps;
    loop.stop = stopOnConvergence ? FitStopRule::boundSettled(REFIT_REL_LLH)
                                  : FitStopRule::fixedIterations();
    loop.trace = FitTrace::RefitTable;
    // Refits begun beside the drawing stop when their estimates will not be
    // written.
    loop.abandoned = [this] {
        if (refitCheck) refitCheck();
        return pipeline != nullptr && pipeline->abandoned();
    };
    return loop.run(refit);
}

}  // namespace korvane
