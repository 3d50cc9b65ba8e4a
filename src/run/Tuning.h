#ifndef KORVANE_RUN_TUNING_H
#define KORVANE_RUN_TUNING_H

#include <cstddef>

// The thresholds that decide how work is spread over threads and lanes. None
// changes a result, only how fast it comes: every value below was measured,
// and each line says what the cut-off weighs.
namespace korvane {
namespace tuning {

// Below this many tau entries an E-step costs less than handing out its rows.
constexpr size_t kParallelEStepSize = 1 << 16;
// Pieces of one E-step at most: past this the hand-out costs more than a piece.
constexpr int kMostEStepPieces = 256;
// Below this many tau entries an objective costs less than starting threads,
// so the step search tries one step at a time.
constexpr size_t kSpeculationSize = 1 << 16;
// Threads one step search on a large network asks for, one pass of trial
// steps each: a step among the first few passes' is nearly always accepted.
constexpr int kStepSearchThreads = 8;
// Below this many tau entries a pass costs less than preparing the lanes.
constexpr size_t kLaneMinimumSize = 2048;

// Results an ordered batch holds per thread at most, waiting for delivery.
constexpr long kBatchWindowPerThread = 2;
// Refits done while samples are still drawn wait for delivery; this many more
// may be held meanwhile (a held result is its messages and a few parameters).
constexpr long kRefitsHeldWhileDrawing = 4096;

// Threads that drawing samples from the process's one generator keeps busy:
// the drawing and the sample-file writer. Files are written beside the
// drawing only when both are allowed.
constexpr int kDrawingThreads = 2;
// Memory for the statistics of samples drawn and not yet refitted (8 bytes a
// vertex), which spares their refits reading the network files back, a third
// of the time of a bootstrap of large samples; samples beyond it are read.
constexpr size_t kHeldSampleStatisticsBytes = size_t(512) << 20;
// Samples whose two files have fewer lines than this are written at once:
// handing them to the writer would cost more.
constexpr size_t kWriteAsideLines = 8192;

}  // namespace tuning
}  // namespace korvane

#endif
