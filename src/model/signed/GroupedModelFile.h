#ifndef KORVANE_MODEL_SIGNED_GROUPEDMODELFILE_H
#define KORVANE_MODEL_SIGNED_GROUPEDMODELFILE_H

#include <fstream>

#include "model/signed/GroupedExcessTrustModel.h"

namespace korvane {

// Writes a fit over degree groups as the best-model file of the per-vertex
// estimation: the labelled parameter lines, then tau with one row per
// vertex (its group's row), in the stream's number format. A file of either
// estimation reads the same way, and the bound of the expanded tau is the
// fit's bound.
void writeExpandedModel(std::ofstream& out, const GroupedExcessTrustModel& model);

}  // namespace korvane

#endif
