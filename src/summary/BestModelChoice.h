#ifndef KORVANE_SUMMARY_BESTMODELCHOICE_H
#define KORVANE_SUMMARY_BESTMODELCHOICE_H

#include <ostream>
#include <string>
#include <vector>

#include "summary/EstimationResults.h"

// Which best-model files of an estimation output directory a command reads:
// all of them (params), or the one of a study (members, blocks). Without
// --suffix every command that reads one study takes the same one, the
// directory's default study: the chosen K of its study.tsv where it has
// one, else its only study, else the study with the highest ICL (the row
// that icl marks).

namespace korvane {

// The suffixes of the best-model files (bestModel_K_I_E.txt) of the
// directory, sorted by K, then iteration limit, then E-step limit. Throws
// InputError when the directory cannot be read or holds none.
std::vector<StudySuffix> bestModelSuffixes(const std::string& directory);

// "2_30_30, 3_30_30 and 4_30_30".
std::string listedSuffixes(const std::vector<StudySuffix>& suffixes);

struct StudyChoice {
    StudySuffix suffix;
    // Why the study was taken, for standard error ("the chosen K of
    // DIR/study.tsv", "the highest ICL of the 3 studies in DIR"); empty when
    // there was no choice to make (a suffix given, the only study).
    std::string reason;
    // What standard error is told of the merges interrupted in the pairs
    // read to make the choice (summary/InterruptedMerge.h).
    std::vector<std::string> interruptedMerges;
};

// The study with the given suffix ("K_I_E"), or, with an empty suffix, the
// directory's default study. Throws InputError: a suffix without a best
// model (listing the suffixes there), a malformed study.tsv or one whose
// chosen study has no best model, a directory whose ICL cannot be formed
// (a partner file missing, no ICL that is a number).
StudyChoice chooseStudy(const std::string& directory, const std::string& suffix);

// The directory's default study, as chooseStudy with no suffix.
StudyChoice defaultStudy(const std::string& directory);

// The path of the study's best-model file.
std::string bestModelPath(const std::string& directory, const StudySuffix& suffix);

// "korvane-summary: using the study S: REASON (--suffix chooses another)"
// on err, for a choice that had a reason, after the notes of its
// interrupted merges.
void reportStudyChoice(const StudyChoice& choice, std::ostream& err);

}  // namespace korvane

#endif
