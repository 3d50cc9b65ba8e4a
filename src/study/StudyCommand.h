#ifndef KORVANE_STUDY_STUDYCOMMAND_H
#define KORVANE_STUDY_STUDYCOMMAND_H

#include <ostream>
#include <string>
#include <vector>

namespace korvane {
namespace study {

// korvane-study: the command line (without the program's name), the report
// on out, messages on err; returns the exit status.
int runStudy(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace study
}  // namespace korvane

#endif
