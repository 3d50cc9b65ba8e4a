#ifndef KORVANE_SUMMARY_DISTINCTLABELS_H
#define KORVANE_SUMMARY_DISTINCTLABELS_H

#include <cstdint>
#include <string>
#include <vector>

#include "summary/VertexTable.h"

// Finds a label given to two vertices of a vertex table as the table is
// read, in time linear in its length: an open-addressing set of the labels'
// hashes (8 to 16 bytes per vertex). When a hash is met again, the
// table is read again from its start for the same label, so that two
// different labels with one hash are no error.

namespace korvane {

class DistinctLabels {
public:
    // The label of the vertex the table has just read. Throws InputError,
    // naming both lines and the label, when an earlier vertex has it too.
    void add(const std::string& label, VertexTableReader& table);

private:
    void grow();

    std::vector<uint64_t> slots;  // 0: empty
    size_t used = 0;
};

}  // namespace korvane

#endif
