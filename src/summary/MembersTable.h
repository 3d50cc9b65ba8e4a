#ifndef KORVANE_SUMMARY_MEMBERSTABLE_H
#define KORVANE_SUMMARY_MEMBERSTABLE_H

#include <ostream>
#include <string>

#include "summary/BestModelFile.h"
#include "summary/VertexTable.h"

// The class memberships of a best model, one row per vertex: its index, its
// label, its most probable class with that class's probability, and its
// probability of every class (the tau row, as written in the model file).
// Both files are streamed: the table is written row by row as the rows are
// read, in time linear in the size of the files and constant memory.

namespace korvane {

// "index label class class_probability tau_0 ... tau_{K-1}", tab-separated,
// with its line end.
std::string membersHeader(size_t numOfClasses);

// Reads every tau row of the model and every vertex of the table (when
// given) and checks that the table labels the model's vertices: as many
// vertices as tau rows, no label twice. Throws InputError naming the file and the line; then
// rewinds both.
void checkMembersInput(BestModelReader& model, VertexTableReader* vertices);

// The table on out: the header, then a row per tau row of the model, the
// label from the table (without one, the index). The most probable class is
// the first of the classes of highest probability. Labels that hold a double
// quote, a tab or a line end are quoted as RFC 4180 says, as R's read.delim
// and pandas expect.
// Call it after checkMembersInput.
void writeMembersTable(BestModelReader& model, VertexTableReader* vertices, std::ostream& out);

}  // namespace korvane

#endif
