#include "results/RunLedger.h"

#include <iomanip>
#include <iostream>
#include <sstream>

#include "format/RunTable.h"
#include "results/BestFiles.h"
#include "results/ResultFiles.h"
#include "run/Console.h"
#include "util/TextDiagnostics.h"

namespace korvane {

namespace {

// Appends a run's line to the per-run file; says so on both streams when it
// could not be, and returns false then.
bool appendRunLine(const std::string& path, const std::string& line) {
    std::string problem;
    if (appendToFile(path, line, &problem)) return true;
    console() << "Can not open the file " << path << std::endl;
    std::cerr << "The line " << visibleText(line) << " could not be appended whole to " << path
              << " (" << problem << ")" << std::endl;
    return false;
}

// Says on standard error that run runNumber ended with a bound that cannot
// be a result, for the reason given, and that it is recorded in perRunFile
// but never taken as a best.
void reportImpossibleRun(unsigned runNumber, double bound, const char* reason,
                         const std::string& perRunFile) {
    // Formatted apart, so that standard error keeps its number format; the
    // bound as the per-run file shows it.
    std::ostringstream message;
    message << "Run " << runNumber << " ended with the lower bound " << std::fixed
            << std::setprecision(10) << bound << ", which cannot be a result: " << reason;
    if (perRunFile.empty())
        message << ". It is never taken as a best";
    else
        message << ". It is recorded in " << perRunFile << " but never taken as a best";
    std::cerr << message.str() << std::endl;
}

// Says on standard error that run runNumber, whose line could not be
// written to perRunFile, is not merged into the best files: a best bound
// must match a line of the per-run file.
void reportUnwrittenRun(unsigned runNumber, double bound, const std::string& perRunFile) {
    std::ostringstream message;
    message << "Run " << runNumber << " (lower bound " << std::fixed << std::setprecision(10)
            << bound << ") is not merged into the best files: its line could not be written to "
            << perRunFile << ", and a best bound must be one of the per-run file's";
    std::cerr << message.str() << std::endl;
}

// Says on standard error that no run is merged into bestModelFile and
// bestBoundFile: of runs, unwritten had no per-run line and impossible ended
// with a bound that cannot be a result.
void reportNoRunToMerge(long runs, long unwritten, long impossible,
                        const std::string& bestModelFile, const std::string& bestBoundFile) {
    std::cerr << "No run can be merged into the best files (" << unwritten << " of " << runs
              << " could not be written to the per-run file";
    if (impossible > 0)
        std::cerr << ", " << impossible << " ended with a bound that cannot be a result";
    std::cerr << "); no best result is written to " << bestModelFile << " or " << bestBoundFile
              << std::endl;
}

}  // namespace

void reportNoRunAskedFor() {
    console() << "No EM run was asked for (empty run range); no best result is written"
              << std::endl;
}

RunLedger::RunLedger(const StudyFiles& resultFiles, const ConvergenceAccount::Terms& accountTerms)
    : files(resultFiles), account(accountTerms) {}

void RunLedger::appendRunTableLine(const RunRecord& run) {
    if (files.runTable.empty()) return;
    const std::string line = runTableLine(run, files.precision);
    std::string problem;
    if (appendToFile(files.runTable, line, &problem,
                     run_table::headerLine(run_table::kRunColumn) + "\n"))
        return;
    std::cerr << "The line " << visibleText(line) << " could not be appended whole to "
              << files.runTable << " (" << problem << ")" << std::endl;
    lost = true;
}

RunStanding RunLedger::record(const RunRecord& run, const char* impossibleReason) {
    const unsigned runNumber = static_cast<unsigned>(run.run);
    std::ostringstream line;
    line << std::fixed << std::setprecision(files.precision) << run.run << "\t" << run.bound
         << "\n";
    const bool lineWritten = files.inMemory() || appendRunLine(files.perRunBounds, line.str());
    if (!lineWritten) lost = true;
    appendRunTableLine(run);
    account.add(run, impossibleReason == nullptr);
    if (impossibleReason != nullptr) {
        reportImpossibleRun(runNumber, run.bound, impossibleReason, files.perRunBounds);
        lost = true;
        ++impossibleRuns;
        return RunStanding::Excluded;
    }
    if (!lineWritten) {
        reportUnwrittenRun(runNumber, run.bound, files.perRunBounds);
        ++unwrittenRuns;
        return RunStanding::Excluded;
    }
    // Minus infinity is never a best: the lowest number is above it.
    if (!(run.bound > best)) return RunStanding::Candidate;
    best = run.bound;
    bestRunNumber = run.run;
    haveBest = true;
    return RunStanding::Best;
}

void RunLedger::finish(long runs, const ModelWriter& writeBest) {
    if (files.inMemory()) {
        if (!haveBest && runs > 0) lost = true;
        return;
    }
    if (haveBest) {
        const BestMergeOutcome outcome = mergeBestFiles(
            files.bestModel, files.bestBound, best, files.precision, [&](std::ofstream& out) {
                out << std::fixed << std::setprecision(files.precision);
                writeBest(out);
            });
        if (outcome == BestMergeOutcome::Failed) lost = true;
    } else if (unwrittenRuns > 0) {
        reportNoRunToMerge(runs, unwrittenRuns, impossibleRuns, files.bestModel, files.bestBound);
    } else if (impossibleRuns > 0) {
        std::cerr << "No run reached a lower bound that can be a result (" << impossibleRuns
                  << " of " << runs << " could not be); no best result is written to "
                  << files.bestModel << " or " << files.bestBound << std::endl;
    } else if (runs <= 0) {
        reportNoRunAskedFor();
    } else {
        console() << "No run reached a finite lower bound; no best result is written" << std::endl;
        lost = true;
    }
}

}  // namespace korvane
