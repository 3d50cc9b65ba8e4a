#ifndef KORVANE_FORMAT_STUDYTABLE_H
#define KORVANE_FORMAT_STUDYTABLE_H

#include <string>

// The table that korvane-study writes beside the result files of its output
// directory: one line per class count K of the study, after a header line,
// tab-separated, ascending K. The readers of the summary take the study's
// chosen K from it.
//
//   K                  the class count
//   suffix             the result files' suffix K_I_E (format/ResultFileNames.h)
//   best_bound         the best lower bound of K's runs, as bestICL_S.txt has it
//   ICL                its ICL (format/Icl.h)
//   runs               runs fitted at K, by every invocation of the study
//   runs_at_best       of these, runs within 1e-9 (relative) of the best bound
//   found_by           which kind of start reached the best first: a start
//                      kind ("random rows", ...), "split of K-1", "merge of K+1"
//   distinct_classes   classes of the best fit that duplicate no other
//   hit_cap            1 when K's runs reached the cap before agreeing, else 0
//   chosen             1 on the row of the chosen K (the highest ICL), else 0
//   network            the network's name, the same on every line
namespace korvane {
namespace study_table {

inline constexpr const char* kFileName = "study.tsv";
inline constexpr int kColumnCount = 11;
inline constexpr const char* kColumns[kColumnCount] = {
    "K",        "suffix",           "best_bound", "ICL",    "runs",   "runs_at_best",
    "found_by", "distinct_classes", "hit_cap",    "chosen", "network"};

inline std::string headerLine() {
    std::string line;
    for (int c = 0; c < kColumnCount; ++c) {
        if (c > 0) line += '\t';
        line += kColumns[c];
    }
    return line;
}

}  // namespace study_table
}  // namespace korvane

#endif
