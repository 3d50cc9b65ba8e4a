/*
 * Runs the gof command from the file names to the printed table. runGofSummary lists the samples,
 * reads the observed network, measures the samples on threads, compares the two, and writes the
 * chart if one is wanted before the table. The helpers report bad input by throwing InputError,
 * which runGofSummary turns into a message on err and an exit code. The table comes after every
 * sample has been checked, so a bad sample leaves out empty.
 */
#include "summary/GofCommand.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iomanip>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "gof/NetworkStatistics.h"
#include "gof/SignedTies.h"
#include "summary/ChartFile.h"
#include "summary/GofChart.h"
#include "summary/GofComparison.h"
#include "summary/TextFields.h"

namespace korvane {

namespace {

const char* const PROGRAM = "korvane-summary: ";

// The Y_<s>.txt files of the directory by sample index.
std::vector<std::pair<unsigned long, std::string>> sampleFiles(const std::string& directory) {
    // With an error code the file system calls report failures here instead of throwing their own
    // exception type, which runGofSummary does not catch.
    std::error_code error;
    if (!std::filesystem::is_directory(directory, error))
        throw InputError(directory +
                         ": not a directory (give the samples directory of a "
                         "bootstrap, OUTDIR/samples)");
    std::vector<std::pair<unsigned long, std::string>> files;
    std::filesystem::directory_iterator it(directory, error), end;
    if (error) throw InputError(directory + ": cannot be read (" + error.message() + ")");
    for (; it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // The shortest name that fits is Y_0.txt, with 7 characters. The length check also keeps
        // the subtractions below from wrapping round.
        if (name.size() < 7 || name.compare(0, 2, "Y_") != 0 ||
            name.compare(name.size() - 4, 4, ".txt") != 0)
            continue;
        // Drops the 2 characters in front and the 4 at the end: Y_12.txt has 8, so 2 are taken
        // from position 2, giving 12.
        const std::string digits = name.substr(2, name.size() - 6);
        unsigned long index = 0;
        if (!parseUnsigned(digits, index)) continue;
        files.push_back({index, it->path().string()});
    }
    // A listing that broke off is refused, since the comparison would otherwise rest on only some
    // of the samples.
    if (error) throw InputError(directory + ": cannot be read (" + error.message() + ")");
    // Directory order is unspecified. Sorting by the number puts Y_2.txt before Y_10.txt and makes
    // the order of samples, and so of failures, repeatable.
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        // Helps a user who gave OUTDIR instead of OUTDIR/samples.
        const bool isOutput = std::filesystem::is_directory(directory + "/samples", error);
        throw InputError(directory + ": no sample file Y_<s>.txt" +
                         (isOutput ? std::string("; its samples are in ") + directory + "/samples"
                                   : std::string("")));
    }
    return files;
}

// An explicit request is not capped by KORVANE_THREADS; otherwise 16 cores with the variable at 4
// give 4. A value that is not a positive number is ignored. The result is at most one thread per
// file and at least 1, also when the core count is unknown and reported as 0.
int threadCount(int requested, std::size_t work) {
    long threads =
        requested > 0 ? requested : static_cast<long>(std::thread::hardware_concurrency());
    if (requested <= 0) {
        if (const char* cap = std::getenv("KORVANE_THREADS")) {
            const long value = std::strtol(cap, nullptr, 10);
            if (value > 0) threads = std::min(threads, value);
        }
    }
    threads = std::max(1L, std::min(threads, static_cast<long>(work)));
    return static_cast<int>(threads);
}

// The statistics of every sample, on threads; the first failure (in sample
// order) is thrown.
std::vector<gof::NetworkStatistics> sampleStatistics(
    const std::vector<std::pair<unsigned long, std::string>>& files, std::uint32_t n, int threads) {
    // Both vectors have their full size before the threads start, and a worker writes only to the
    // index it drew, so no lock is needed.
    std::vector<gof::NetworkStatistics> statistics(files.size());
    std::vector<std::string> failures(files.size());
    std::atomic<std::size_t> next(0);
    auto work = [&] {
        // The atomic counter gives each index to exactly one worker, and a worker stops at the
        // first index past the end. Slow files therefore do not hold up the others.
        for (std::size_t i = next++; i < files.size(); i = next++) {
            // Failures are kept as text, because an exception that leaves a thread's function ends
            // the program.
            try {
                gof::SkippedTieLines skipped;
                const gof::SignedTies sample = gof::readSignedTies(files[i].second, skipped);
                if (skipped.count != 0)
                    failures[i] = files[i].second + ": " + std::to_string(skipped.count) +
                                  " lines name no tie (" + gof::describeSkippedLines(skipped) +
                                  "), which a sample drawn by korvane never holds";
                else if (sample.numOfVertices != n)
                    failures[i] = files[i].second +
                                  ": N = " + std::to_string(sample.numOfVertices) +
                                  ", but the network has N = " + std::to_string(n) +
                                  ": not a sample drawn from its fit";
                else
                    statistics[i] = gof::networkStatistics(sample);
            } catch (const gof::NetworkFileError& error) {
                failures[i] = error.what();
            } catch (const std::bad_alloc&) {
                failures[i] = files[i].second + ": out of memory";
            }
        }
    };
    std::vector<std::thread> pool;
    // Counts from 1 because the calling thread works too: 4 threads means 3 started here.
    for (int t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (std::thread& thread : pool) thread.join();
    // Read only after all threads are joined. Going by index reports the same file on every run,
    // whichever failed first in time.
    for (const std::string& failure : failures)
        if (!failure.empty()) throw InputError(failure);
    return statistics;
}

}  // namespace

int runGofSummary(const GofOptions& options, std::ostream& out, std::ostream& err) {
    try {
        const auto started = std::chrono::steady_clock::now();
        const auto files = sampleFiles(options.samplesDirectory);
        gof::SkippedTieLines skipped;
        gof::SignedTies network;
        try {
            network = gof::readSignedTies(options.networkPath, skipped);
        } catch (const gof::NetworkFileError& error) {
            // Rethrown as InputError, the only type the outer handler catches.
            throw InputError(error.what());
        }
        // Only a warning here, whereas the same finding in a sample is an error.
        if (skipped.count != 0)
            err << PROGRAM << "warning: " << options.networkPath << ": " << skipped.count
                << " lines name no tie and are left out, as korvane leaves them out ("
                << gof::describeSkippedLines(skipped) << ")" << std::endl;
        const gof::NetworkStatistics observed = gof::networkStatistics(network);
        const int threads = threadCount(options.threads, files.size());
        const std::vector<gof::NetworkStatistics> simulated =
            sampleStatistics(files, network.numOfVertices, threads);
        const std::vector<GofRow> rows = compareStatistics(observed, simulated);
        if (!options.svgPath.empty()) {
            const std::string name =
                options.name.given ? options.name.name
                                   : std::filesystem::path(options.networkPath).stem().string();
            writeChartFile(options.svgPath, gofChart(rows, name, simulated.size()));
        }
        out << gofTable(rows).toText();
        // Flushed before the test, so that a write error held back by buffering is seen and
        // changes the exit code.
        out.flush();
        if (!out) {
            err << PROGRAM << "standard output: write error; the table is incomplete" << std::endl;
            return SUMMARY_INPUT_ERROR;
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        err << PROGRAM << "gof: " << files.size() << " samples of N = " << network.numOfVertices
            << " against " << network.ties.size() << " observed ties, " << threads << " threads, "
            << std::fixed << std::setprecision(2) << seconds << " s" << std::defaultfloat
            << std::endl;
        return SUMMARY_OK;
    } catch (const InputError& error) {
        err << PROGRAM << error.what() << std::endl;
        return SUMMARY_INPUT_ERROR;
    }
}

}  // namespace korvane
