/*
 * Joins the tau rows of a best model with the vertex labels into one tab-separated table.
 * checkMembersInput first walks both files in step to prove that they fit together, then rewinds
 * them, so that writeMembersTable can write in a second pass without failing halfway through on a
 * bad label table. Both passes hold one row at a time.
 */
#include "summary/MembersTable.h"

#include "summary/DistinctLabels.h"
#include "summary/TextFields.h"
#include "summary/TsvTable.h"

namespace korvane {

namespace {

// One of the two ended before the other: both are read to their ends, so
// that the message gives both counts.
[[noreturn]] void failVertexCount(BestModelReader& model, VertexTableReader& vertices) {
    // Continues from where the caller stopped. The reader that has already ended is asked once
    // more and adds nothing to its count.
    TauRow row;
    while (model.nextRow(row)) {
    }
    std::string label;
    while (vertices.next(label)) {
    }
    throw InputError(vertices.path() + ": " + std::to_string(vertices.verticesRead()) +
                     " vertices, but " + model.path() + " has " + std::to_string(model.rowsRead()) +
                     " tau rows, one per vertex: the table is not that of the fitted network");
}

// Text is handed to the stream in pieces of this size.
constexpr size_t kPiece = 1 << 16;

}  // namespace

std::string membersHeader(size_t numOfClasses) {
    std::string header = "index\tlabel\tclass\tclass_probability";
    for (size_t k = 0; k < numOfClasses; ++k) header += "\ttau_" + std::to_string(k);
    return header + "\n";
}

void checkMembersInput(BestModelReader& model, VertexTableReader* vertices) {
    TauRow row;
    std::string label;
    DistinctLabels labels;
    for (;;) {
        // Each turn advances both readers before comparing them. With 3 tau rows and 2 labels the
        // third turn has a row but no label, and the mismatch is reported there.
        const bool hasRow = model.nextRow(row);
        if (vertices == nullptr) {
            if (!hasRow) break;
            continue;
        }
        const bool hasLabel = vertices->next(label);
        if (hasLabel) labels.add(label, *vertices);
        if (hasRow != hasLabel) failVertexCount(model, *vertices);
        if (!hasRow) break;
    }
    if (model.rowsRead() == 0) throw InputError(model.path() + ": no tau rows after 'tau:'");
    // The writing pass takes its indices from rowsRead, so it relies on the count starting again
    // from 0.
    model.rewind();
    if (vertices != nullptr) vertices->rewind();
}

void writeMembersTable(BestModelReader& model, VertexTableReader* vertices, std::ostream& out) {
    std::string text = membersHeader(model.parameters().numOfClasses());
    // Room for a full piece plus the row that crosses its limit, which spares most regrowth of the
    // buffer.
    text.reserve(kPiece + 4096);
    TauRow row;
    std::string label;
    while (model.nextRow(row)) {
        // rowsRead already includes the row just read, hence the 1 taken off for an index from 0.
        const std::string index = std::to_string(model.rowsRead() - 1);
        if (vertices != nullptr && !vertices->next(label))
            failVertexCount(model, *vertices);  // the file changed since the check
        size_t best = 0;
        // Strictly greater keeps the lowest class on a tie: 0.4, 0.4, 0.2 gives class 0. The
        // comparison uses the parsed numbers, but the output takes the text fields, so no digits
        // are lost to formatting.
        for (size_t k = 1; k < row.values.size(); ++k)
            if (row.values[k] > row.values[best]) best = k;
        text += index;
        text += '\t';
        text += vertices != nullptr ? tsvTextCell(label) : index;
        text += '\t';
        text += std::to_string(best);
        text += '\t';
        text += row.fields[best];
        for (const std::string& field : row.fields) {
            text += '\t';
            text += field;
        }
        text += '\n';
        // Tested after a complete row, so a piece may exceed kPiece by part of a row.
        if (text.size() >= kPiece) {
            out.write(text.data(), static_cast<std::streamsize>(text.size()));
            text.clear();
        }
    }
    // Writes what is left below one piece, including the header when the table is small.
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace korvane
