#include "prepare/PrepareOptions.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <map>

#include "prepare/PrepareError.h"

namespace korvane::prepare {

namespace {

const char* const kDescription =
    "Turns an edge list (comma-, tab-, semicolon- or blank-delimited, with or without a header "
    "row and # or % comment lines) or a GraphML, GML or Pajek file into a korvane network file "
    "OUTPUT (NAME.txt), its vertex table NAME.vertices.tsv and a configuration NAME.conf for "
    "korvane mode 0.";

const char* const kFooter =
    "Columns are positions from 1 or header names. A summary of the network and of every line "
    "left out goes to standard error.\n"
    "Exit status: 0 done; 1 the input cannot be used (missing, unreadable, a malformed row, an "
    "unknown column, no tie left); 2 bad command line; 3 the output cannot be written.";

}  // namespace

const char* formatName(InputFormat format) {
    switch (format) {
        case InputFormat::Delimited: return "delimited";
        case InputFormat::GraphML: return "GraphML";
        case InputFormat::Gml: return "GML";
        case InputFormat::Pajek: return "Pajek";
        default: return "detected";
    }
}

int parseCommandLine(const std::vector<std::string>& arguments, PrepareOptions& options,
                     std::ostream& out, std::ostream& err) {
    CLI::App app(kDescription, "korvane-prepare");
    app.footer(kFooter);
    app.get_formatter()->column_width(30);

    app.add_option("INPUT", options.input, "The edge list or graph file; - for standard input")
        ->required();
    app.add_option("OUTPUT", options.output,
                   "The network file to write, NAME.txt; NAME.vertices.tsv and NAME.conf go "
                   "beside it")
        ->required();

    const std::map<std::string, InputFormat> formats = {{"auto", InputFormat::Auto},
                                                        {"delimited", InputFormat::Delimited},
                                                        {"graphml", InputFormat::GraphML},
                                                        {"gml", InputFormat::Gml},
                                                        {"pajek", InputFormat::Pajek}};
    app.add_option("--format", options.format,
                   "auto (by the file name's extension, else by its first line), delimited, "
                   "graphml, gml or pajek")
        ->transform(CLI::CheckedTransformer(formats, CLI::ignore_case))
        ->default_str("auto");

    const std::map<std::string, Delimiter> delimiters = {
        {"auto", Delimiter::Auto},          {"comma", Delimiter::Comma}, {",", Delimiter::Comma},
        {"tab", Delimiter::Tab},            {"semicolon", Delimiter::Semicolon},
        {";", Delimiter::Semicolon},        {"blank", Delimiter::Blank}, {"blanks", Delimiter::Blank}};
    CLI::Option* delimiter =
        app.add_option("--delimiter", options.delimiter,
                       "auto, comma, tab, semicolon or blank (runs of spaces and tabs)")
            ->transform(CLI::CheckedTransformer(delimiters, CLI::ignore_case))
            ->default_str("auto");

    const std::map<std::string, HeaderRow> headers = {
        {"auto", HeaderRow::Auto}, {"yes", HeaderRow::Yes}, {"no", HeaderRow::No}};
    CLI::Option* header =
        app.add_option("--header", options.header,
                       "yes, no or auto: the first row is a header when a column is a number "
                       "in the second row but not in the first, or columns are named")
            ->transform(CLI::CheckedTransformer(headers, CLI::ignore_case))
            ->default_str("auto");

    CLI::Option* source = app.add_option("--source", options.sourceColumn, "The sender column")
                              ->default_str("1");
    CLI::Option* target = app.add_option("--target", options.targetColumn, "The receiver column")
                              ->default_str("2");
    CLI::Option* value = app.add_option(
        "--value", options.valueColumn,
        "The value column (default: the third, when there is one; with two columns every tie "
        "is positive); for graph formats the edge attribute (default: sign, else weight)");
    app.add_option("--vertex-label", options.vertexLabel,
                   "Graph formats: the vertex attribute that labels the vertices (default: "
                   "name, label or id, the first there is)");

    std::string constantSign;
    CLI::Option* constant =
        app.add_option("--constant-sign", constantSign,
                       "+1 or -1: read no value, every tie has this sign")
            ->check(CLI::IsMember({"+1", "1", "-1"}))
            ->excludes(value);
    value->excludes(constant);

    CLI::Option* positive = app.add_option(
        "--positive-min", options.positiveMin,
        "Values of at least this are positive ties (default: values above 0)");
    CLI::Option* negative = app.add_option(
        "--negative-max", options.negativeMax,
        "Values of at most this are negative ties (default: values below 0); values in "
        "neither range give no tie");
    positive->excludes(constant);
    negative->excludes(constant);

    const std::map<std::string, RepeatPolicy> policies = {
        {"first", RepeatPolicy::First}, {"last", RepeatPolicy::Last}, {"sum", RepeatPolicy::Sum}};
    app.add_option("--repeated", options.repeated,
                   "A repeated ordered pair keeps its first line's tie, its last line's, or the "
                   "sign of the sum of its values: first, last or sum")
        ->transform(CLI::CheckedTransformer(policies, CLI::ignore_case))
        ->default_str("first");

    const std::map<std::string, VertexOrder> orders = {{"auto", VertexOrder::Auto},
                                                       {"appearance", VertexOrder::Appearance},
                                                       {"numeric", VertexOrder::Numeric}};
    app.add_option("--vertex-order", options.order,
                   "auto (numeric when every label is an integer, else order of first "
                   "appearance), appearance or numeric")
        ->transform(CLI::CheckedTransformer(orders, CLI::ignore_case))
        ->default_str("auto");

    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return PREPARE_OK;
    } catch (const CLI::ParseError& error) {
        err << "korvane-prepare: " << error.what() << "\n"
            << "usage: korvane-prepare [OPTIONS] INPUT OUTPUT (--help for the options)\n";
        return PREPARE_USAGE_ERROR;
    }

    auto usage = [&err](const std::string& message) {
        err << "korvane-prepare: " << message << "\n";
        return PREPARE_USAGE_ERROR;
    };
    if (!constantSign.empty()) options.constantSign = constantSign == "-1" ? -1 : 1;
    for (const std::optional<double>& bound : {options.positiveMin, options.negativeMax})
        if (bound && !std::isfinite(*bound)) return usage("a threshold must be a finite number");
    if (SignRule(options.positiveMin, options.negativeMax).rangesOverlap())
        return usage("the thresholds overlap: " +
                     SignRule(options.positiveMin, options.negativeMax).describe() +
                     " would make some values both");
    if (options.input.empty() || options.output.empty())
        return usage("INPUT and OUTPUT must not be empty");
    if (options.output == "-") return usage("OUTPUT must be a file name, not -");
    if (options.sourceColumn.empty() || options.targetColumn.empty())
        return usage("a column must be a position from 1 or a header name");
    if (options.header == HeaderRow::No) {
        for (const std::string* column :
             {&options.sourceColumn, &options.targetColumn, &options.valueColumn})
            if (!column->empty() &&
                column->find_first_not_of("0123456789") != std::string::npos)
                return usage("column '" + *column + "' is a name, but --header no says there is " +
                             "no header row to find it in");
    }
    for (CLI::Option* given : {delimiter, header, source, target})
        if (given->count() > 0) options.delimitedOnlyGiven.push_back(given->get_name());
    return -1;
}

}  // namespace korvane::prepare
