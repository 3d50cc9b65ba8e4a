#ifndef KORVANE_PREPARE_GRAPHFORMATINPUT_H
#define KORVANE_PREPARE_GRAPHFORMATINPUT_H

#include <cstdint>
#include <cstdio>
#include <string>

#include "prepare/PrepareOptions.h"
#include "prepare/TieCollector.h"

namespace korvane::prepare {

// The format a file name's extension names (.graphml, .xml; .gml; .net,
// .paj), else Delimited.
InputFormat formatOfName(const std::string& fileName);
// The format the first text of a file shows ("<" GraphML, "graph [" or
// "Creator" GML, "*Vertices" Pajek), else Delimited.
InputFormat formatOfText(const std::string& firstBytes);

// What was found in a graph file, for the summary.
struct GraphLayout {
    bool directed = true;
    uint64_t vertices = 0;  // in the file
    uint64_t edges = 0;
    std::string vertexLabel;  // the vertex attribute, empty: the vertex numbers
    std::string value;        // the edge attribute, empty: none (constant sign)
};

// Reads a GraphML, GML or Pajek file through igraph into the collector, one
// tie per edge (per direction when the graph is undirected), each edge's
// number from 1 taking the place of a line number. The labels are those of
// the vertex attribute (its vertices numbered in file order); the value is
// the edge attribute's. Throws InputError when igraph cannot read the file,
// the attribute is missing or not a number, or two vertices share a label.
GraphLayout readGraphFormat(InputFormat format, std::FILE* file, const std::string& fileName,
                            const PrepareOptions& options, TieCollector& ties);

}  // namespace korvane::prepare

#endif
