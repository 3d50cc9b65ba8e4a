#ifndef KORVANE_STUDY_STUDYBOOTSTRAP_H
#define KORVANE_STUDY_STUDYBOOTSTRAP_H

#include <cstdint>
#include <ostream>
#include <string>

namespace korvane {
namespace study {

// The bootstrap of one K of a study, in directory/bootstrap: the fitted
// model file made from bestModel_<suffix>.txt (fitted_<suffix>.txt), the
// configuration of mode 2 (boot.conf: its defaults, the per-sample streams
// seeded with the study's seed), samples 1 .. samples drawn and refitted as
// mode 2 does into samples/ and estimates/, and the table of
// korvane-summary bootstrap on out (its chart as bootstrap.svg). False, with
// the reason on err, when any of it failed.
bool runStudyBootstrap(const std::string& directory, const std::string& suffix, long samples,
                       uint64_t seed, std::ostream& out, std::ostream& err);

}  // namespace study
}  // namespace korvane

#endif
