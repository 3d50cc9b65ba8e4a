#include "prepare/PrepareOptions.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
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
    "unknown column, no tie left); 2 bad command line; 3 the output cannot be written.\n";

}  // namespace

const char* formatName(InputFormat format) {
    switch (format) {
        case InputFormat::Delimited:
            return "delimited";
        case InputFormat::GraphML:
            return "GraphML";
        case InputFormat::Gml:
            return "GML";
        case InputFormat::Pajek:
            return "Pajek";
        default:
            return "detected";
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

    // Choices are read as text and mapped here, so that the help lists the
    // words and nothing else is taken.
    const std::map<std::string, InputFormat> formats = {{"auto", InputFormat::Auto},
                                                        {"delimited", InputFormat::Delimited},
                                                        {"graphml", InputFormat::GraphML},
                                                        {"gml", InputFormat::Gml},
                                                        {"pajek", InputFormat::Pajek}};
    std::string format = "auto";
    app.add_option("--format", format,
                   "By the file name's extension, else by its first line (auto); or named")
        ->check(CLI::IsMember({"auto", "delimited", "graphml", "gml", "pajek"}, CLI::ignore_case))
        ->capture_default_str();

    const std::map<std::string, Delimiter> delimiters = {{"auto", Delimiter::Auto},
                                                         {"comma", Delimiter::Comma},
                                                         {"tab", Delimiter::Tab},
                                                         {"semicolon", Delimiter::Semicolon},
                                                         {"blank", Delimiter::Blank}};
    std::string delimiter = "auto";
    CLI::Option* delimiterOption =
        app.add_option(
               "--delimiter", delimiter,
               "Detected from the first rows (auto), or named; blank: runs of spaces and tabs")
            ->check(CLI::IsMember({"auto", "comma", "tab", "semicolon", "blank"}, CLI::ignore_case))
            ->capture_default_str();

    const std::map<std::string, HeaderRow> headers = {
        {"auto", HeaderRow::Auto}, {"yes", HeaderRow::Yes}, {"no", HeaderRow::No}};
    std::string header = "auto";
    CLI::Option* headerOption =
        app.add_option("--header", header,
                       "auto: the first row is a header when its value (without a value column: "
                       "its sender and receiver) is no number of any form (1e999, nan and 0x10 "
                       "are numbers) but the second row's is a number, or when a column is "
                       "named")
            ->check(CLI::IsMember({"auto", "yes", "no"}, CLI::ignore_case))
            ->capture_default_str();

    CLI::Option* source = app.add_option("--source", options.sourceColumn, "The sender column")
                              ->capture_default_str();
    CLI::Option* target = app.add_option("--target", options.targetColumn, "The receiver column")
                              ->capture_default_str();
    CLI::Option* value = app.add_option(
        "--value", options.valueColumn,
        "The value column (default: the third, when there is one; with two columns every tie "
        "is positive); for graph formats the edge attribute (default: sign, else weight)");
    app.add_option("--vertex-label", options.vertexLabel,
                   "Graph formats: the vertex attribute that labels the vertices (default: "
                   "name, label or id, the first there is)");

    std::string constantSign;
    CLI::Option* constant = app.add_option("--constant-sign", constantSign,
                                           "+1 or -1: read no value, every tie has this sign")
                                ->check(CLI::IsMember({"+1", "1", "-1"}))
                                ->excludes(value);
    value->excludes(constant);

    CLI::Option* positive =
        app.add_option("--positive-min", options.positiveMin,
                       "Values of at least this are positive ties (default: values above 0)");
    CLI::Option* negative = app.add_option(
        "--negative-max", options.negativeMax,
        "Values of at most this are negative ties (default: values below 0); values in "
        "neither range give no tie");
    positive->excludes(constant);
    negative->excludes(constant);

    const std::map<std::string, RepeatPolicy> policies = {
        {"first", RepeatPolicy::First}, {"last", RepeatPolicy::Last}, {"sum", RepeatPolicy::Sum}};
    std::string repeated = "first";
    app.add_option("--repeated", repeated,
                   "A repeated ordered pair keeps its first line's tie, its last line's, or the "
                   "sign of the sum of its values")
        ->check(CLI::IsMember({"first", "last", "sum"}, CLI::ignore_case))
        ->capture_default_str();

    const std::map<std::string, VertexOrder> orders = {{"auto", VertexOrder::Auto},
                                                       {"appearance", VertexOrder::Appearance},
                                                       {"numeric", VertexOrder::Numeric}};
    std::string order = "auto";
    app.add_option("--vertex-order", order,
                   "auto: by value when every label is an integer, else in order of first "
                   "appearance")
        ->check(CLI::IsMember({"auto", "appearance", "numeric"}, CLI::ignore_case))
        ->capture_default_str();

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
    auto lower = [](std::string text) {
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return text;
    };
    options.format = formats.at(lower(format));
    options.delimiter = delimiters.at(lower(delimiter));
    options.header = headers.at(lower(header));
    options.repeated = policies.at(lower(repeated));
    options.order = orders.at(lower(order));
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
            if (!column->empty() && column->find_first_not_of("0123456789") != std::string::npos)
                return usage("column '" + *column + "' is a name, but --header no says there is " +
                             "no header row to find it in");
    }
    for (CLI::Option* given : {delimiterOption, headerOption, source, target})
        if (given->count() > 0) options.delimitedOnlyGiven.push_back(given->get_name());
    return -1;
}

}  // namespace korvane::prepare
