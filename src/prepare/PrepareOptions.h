#ifndef KORVANE_PREPARE_PREPAREOPTIONS_H
#define KORVANE_PREPARE_PREPAREOPTIONS_H

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "prepare/DelimitedRows.h"
#include "prepare/RepeatedPairs.h"

// The command line of korvane-prepare, read with CLI11.

namespace korvane::prepare {

enum class InputFormat { Auto, Delimited, GraphML, Gml, Pajek };
enum class HeaderRow { Auto, Yes, No };
enum class VertexOrder { Auto, Appearance, Numeric };

const char* formatName(InputFormat format);

struct PrepareOptions {
    std::string input;   // "-": standard input
    std::string output;  // the network file, NAME.txt

    InputFormat format = InputFormat::Auto;
    // Delimited files.
    Delimiter delimiter = Delimiter::Auto;
    HeaderRow header = HeaderRow::Auto;
    std::string sourceColumn = "1";  // a position from 1, or a header name
    std::string targetColumn = "2";
    std::string valueColumn;  // empty: the third column when there is one
    // Graph formats: the edge attribute of the value (empty: sign, else
    // weight) and the vertex attribute of the labels (empty: name, label or
    // id, the first there is).
    std::string vertexLabel;

    int constantSign = 0;  // +1 or -1: no value is read, every tie has it
    std::optional<double> positiveMin;
    std::optional<double> negativeMax;
    RepeatPolicy repeated = RepeatPolicy::First;
    VertexOrder order = VertexOrder::Auto;

    // Which of the delimited-only options were given (refused for graph
    // formats).
    std::vector<std::string> delimitedOnlyGiven;
};

// Reads the arguments (without the program name). Returns -1 when options
// holds a usable command line; otherwise the exit status, after the help
// (status 0, on out) or a message naming what is wrong (status 2, on err).
int parseCommandLine(const std::vector<std::string>& arguments, PrepareOptions& options,
                     std::ostream& out, std::ostream& err);

}  // namespace korvane::prepare

#endif
