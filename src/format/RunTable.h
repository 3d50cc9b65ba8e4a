#ifndef KORVANE_FORMAT_RUNTABLE_H
#define KORVANE_FORMAT_RUNTABLE_H

#include <string>

// The per-run table that modes 0 and 1 append to beside their result files
// (runs_K_I_E.tsv) and that mode 2 writes for its refits
// (estimates/refits.tsv); korvane-summary reads it back. Tab-separated, one
// header line, then one line per run in the order the runs were recorded;
// lines of concurrent invocations interleave.

namespace korvane {

inline constexpr const char *kRunTablePrefix = "runs_";
inline constexpr const char *kRunTableExtension = ".tsv";
inline constexpr const char *kRefitTableName = "refits.tsv";

// The columns after the first (the run number, or the sample index of a
// refit): the lower bound, the EM iterations done, how the run ended, the
// largest change of alpha and the parameters in its last iteration, the
// relative change of the bound over its last iteration ("-" where the mode
// does not form it), processor seconds, and its marks ("-" for none).
inline constexpr const char *kRunTableColumns =
    "bound\titerations\tended\tlargest_change\trelative_bound_change\tcpu_seconds\tmarks";

inline std::string runTableHeader(const char *firstColumn) {
    return std::string(firstColumn) + "\t" + kRunTableColumns + "\n";
}

inline std::string runTableFileName(const std::string &suffix) {
    return kRunTablePrefix + suffix + kRunTableExtension;
}

// The words of the "ended" column.
inline constexpr const char *kEndedConverged = "converged";
inline constexpr const char *kEndedAtLimit = "limit";
inline constexpr const char *kEndedNewtonNoStep = "newton-no-step";
inline constexpr const char *kEndedNewtonSingular = "newton-singular";

// The marks, separated by commas: "extreme:NAME" for a parameter at a
// magnitude where the probabilities it drives are 0 or 1 to double precision,
// and "newton-cut:N" for N M-steps whose Newton iteration ended before a
// solution.
inline constexpr const char *kExtremeMark = "extreme:";
inline constexpr const char *kNewtonCutMark = "newton-cut:";
inline constexpr const char *kNoValue = "-";

}  // namespace korvane

#endif
