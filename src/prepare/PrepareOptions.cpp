/*
 * Parses the command line in two steps. CLI11 first stores texts and numbers straight into the
 * caller's options, while options that take one of a few words land as text in a local set of
 * choices. After a successful parse those words are mapped to enum values and the options are
 * checked for contradictions between them. Last, the delimited-only options that were really given
 * are noted by name, because whether they fit depends on the input's format, which may be found
 * only when the input is opened.
 */
#include "prepare/PrepareOptions.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>

#include "prepare/PrepareError.h"

namespace korvane::prepare {

namespace {

const char* const kDescription =
    "Turns an edge list (comma-, tab-, semicolon- or blank-delimited, with or without a header "
    "row and # or % comment lines) or a GraphML, GML or Pajek file into a korvane network file "
    "OUTPUT (NAME.txt), its vertex table NAME.vertices.tsv and a configuration NAME.conf for "
    "korvane mode 0.";

// The statuses listed here are the constants of PrepareError.h; a change there has to be repeated
// in this text.
const char* const kFooter =
    "Columns are positions from 1 or header names. A summary of the network and of every line "
    "left out goes to standard error.\n"
    "Exit status: 0 done; 1 the input cannot be used (missing, unreadable, a malformed row, an "
    "unknown column, no tie left); 2 bad command line; 3 the output cannot be written.\n";

std::string lowered(std::string text) {
    // The parameter is unsigned char because std::tolower is undefined for most negative values,
    // which a plain char can hold for bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// An option whose value is one of a few words, in any case, each standing
// for a value: read as text and mapped once the line is parsed, so that the
// help lists the words, in this order, and nothing else is taken. Unless the
// option is given, the first word stands.
template <class Value>
struct WordChoice {
    // words is declared before given and so is initialised first; given takes its default from it.
    // Swapping the two members would read words before it exists. The table must have at least one
    // entry.
    explicit WordChoice(std::vector<std::pair<std::string, Value>> table)
        : words(std::move(table)), given(words.front().first) {}

    CLI::Option* addTo(CLI::App& app, const char* name, const char* description) {
        std::vector<std::string> names;
        for (const auto& word : words) names.push_back(word.first);
        // CLI11 keeps a reference to given and writes to it during the parse, so this object must
        // stay where it is until then. The default for the help is captured now, while given still
        // holds the first word.
        return app.add_option(name, given, description)
            ->check(CLI::IsMember(names, CLI::ignore_case))
            ->capture_default_str();
    }
    Value chosen() const {
        // The check in addTo accepts any case, so the text is lowered before the comparison:
        // GraphML becomes graphml and matches. The words in a table must therefore be lower case
        // themselves.
        const std::string word = lowered(given);
        for (const auto& entry : words)
            if (entry.first == word) return entry.second;
        return words.front().second;
    }

    std::vector<std::pair<std::string, Value>> words;
    std::string given;
};

// The options whose words are mapped after the parse.
struct Choices {
    WordChoice<InputFormat> format{{{"auto", InputFormat::Auto},
                                    {"delimited", InputFormat::Delimited},
                                    {"graphml", InputFormat::GraphML},
                                    {"gml", InputFormat::Gml},
                                    {"pajek", InputFormat::Pajek}}};
    WordChoice<Delimiter> delimiter{{{"auto", Delimiter::Auto},
                                     {"comma", Delimiter::Comma},
                                     {"tab", Delimiter::Tab},
                                     {"semicolon", Delimiter::Semicolon},
                                     {"blank", Delimiter::Blank}}};
    WordChoice<HeaderRow> header{
        {{"auto", HeaderRow::Auto}, {"yes", HeaderRow::Yes}, {"no", HeaderRow::No}}};
    // The first word is the default and later overwrites the one in PrepareOptions, so the two
    // should agree: here "first" and RepeatPolicy::First.
    WordChoice<RepeatPolicy> repeated{
        {{"first", RepeatPolicy::First}, {"last", RepeatPolicy::Last}, {"sum", RepeatPolicy::Sum}}};
    WordChoice<VertexOrder> order{{{"auto", VertexOrder::Auto},
                                   {"appearance", VertexOrder::Appearance},
                                   {"numeric", VertexOrder::Numeric}}};
    std::string constantSign;  // "+1", "1" or "-1"; empty when not given
};

void addFiles(CLI::App& app, PrepareOptions& options) {
    // Positional arguments are filled in the order they are registered, so INPUT has to come
    // before OUTPUT.
    app.add_option("INPUT", options.input, "The edge list or graph file; - for standard input")
        ->required();
    app.add_option("OUTPUT", options.output,
                   "The network file to write, NAME.txt; NAME.vertices.tsv and NAME.conf go "
                   "beside it")
        ->required();
}

// How the input is laid out: --format, --delimiter, --header. The last two
// go to delimitedOnly.
void addLayoutOptions(CLI::App& app, Choices& choices, std::vector<CLI::Option*>& delimitedOnly) {
    choices.format.addTo(app, "--format",
                         "By the file name's extension, else by its first line (auto); or named");
    // Kept in the list so that parseCommandLine can later ask whether it was given; --format is
    // not, as it applies to every kind of input.
    delimitedOnly.push_back(choices.delimiter.addTo(
        app, "--delimiter",
        "Detected from the first rows (auto), or named; blank: runs of spaces and tabs"));
    delimitedOnly.push_back(choices.header.addTo(
        app, "--header",
        "auto: the first row is a header when its value (without a value column: its sender "
        "and receiver) is no number of any form (1e999, nan and 0x10 are numbers) but the "
        "second row's is a number, or when a column is named"));
}

// Where the ties and the labels are: --source and --target (to
// delimitedOnly), --value, --vertex-label. Returns --value.
CLI::Option* addColumnOptions(CLI::App& app, PrepareOptions& options,
                              std::vector<CLI::Option*>& delimitedOnly) {
    delimitedOnly.push_back(app.add_option("--source", options.sourceColumn, "The sender column")
                                ->capture_default_str());
    delimitedOnly.push_back(app.add_option("--target", options.targetColumn, "The receiver column")
                                ->capture_default_str());
    // Not in delimitedOnly, since graph formats use the same option for an edge attribute. The
    // caller needs the pointer to exclude it against --constant-sign.
    CLI::Option* value = app.add_option(
        "--value", options.valueColumn,
        "The value column (default: the third, when there is one; with two columns every tie "
        "is positive); for graph formats the edge attribute (default: sign, else weight)");
    app.add_option("--vertex-label", options.vertexLabel,
                   "Graph formats: the vertex attribute that labels the vertices (default: "
                   "name, label or id, the first there is)");
    return value;
}

// How a value becomes a sign: --constant-sign, which excludes value and
// the thresholds, --positive-min and --negative-max.
void addSignOptions(CLI::App& app, PrepareOptions& options, Choices& choices, CLI::Option* value) {
    // With a constant sign no value is read, so a value column or a threshold beside it would do
    // nothing; the exclusions make the parse fail instead, with the usage status.
    CLI::Option* constant = app.add_option("--constant-sign", choices.constantSign,
                                           "+1 or -1: read no value, every tie has this sign")
                                ->check(CLI::IsMember({"+1", "1", "-1"}))
                                ->excludes(value);
    value->excludes(constant);

    // An option not given leaves its optional empty, which is not the same as 0: --positive-min 0
    // takes in the value 0, while the default takes only values above it.
    CLI::Option* positive =
        app.add_option("--positive-min", options.positiveMin,
                       "Values of at least this are positive ties (default: values above 0)");
    CLI::Option* negative = app.add_option(
        "--negative-max", options.negativeMax,
        "Values of at most this are negative ties (default: values below 0); values in "
        "neither range give no tie");
    positive->excludes(constant);
    negative->excludes(constant);
}

// Which tie a repeated pair keeps and how the vertices are numbered:
// --repeated, --vertex-order.
void addNetworkOptions(CLI::App& app, Choices& choices) {
    choices.repeated.addTo(app, "--repeated",
                           "A repeated ordered pair keeps its first line's tie, its last line's, "
                           "or the sign of the sum of its values");
    choices.order.addTo(app, "--vertex-order",
                        "auto: by value when every label is an integer, else in order of first "
                        "appearance");
}

// -1 when the arguments parse; otherwise the exit status, after the help
// or the parse error.
int parseArguments(CLI::App& app, const std::vector<std::string>& arguments, std::ostream& out,
                   std::ostream& err) {
    // CLI11's parse of a vector takes the arguments from its back, so they go in reversed: INPUT
    // OUTPUT is passed as OUTPUT, INPUT.
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        // CallForHelp is itself a ParseError, so it has to be caught first; otherwise --help would
        // be reported as an error with status 2.
        out << app.help();
        return PREPARE_OK;
    } catch (const CLI::ParseError& error) {
        err << "korvane-prepare: " << error.what() << "\n"
            << "usage: korvane-prepare [OPTIONS] INPUT OUTPUT (--help for the options)\n";
        return PREPARE_USAGE_ERROR;
    }
    return -1;
}

void applyChoices(const Choices& choices, PrepareOptions& options) {
    options.format = choices.format.chosen();
    options.delimiter = choices.delimiter.chosen();
    options.header = choices.header.chosen();
    options.repeated = choices.repeated.chosen();
    options.order = choices.order.chosen();
    // "+1" and "1" both give 1. When the option is not given the field keeps its 0, which is
    // neither sign.
    if (!choices.constantSign.empty()) options.constantSign = choices.constantSign == "-1" ? -1 : 1;
}

// What makes parsed options unusable together, "" when nothing does.
std::string contradiction(const PrepareOptions& options) {
    // Checked before the overlap: nan compares false with every number, so a comparison of ranges
    // could not be relied on to catch it.
    for (const std::optional<double>& bound : {options.positiveMin, options.negativeMax})
        if (bound && !std::isfinite(*bound)) return "a threshold must be a finite number";
    // With --positive-min 1 and --negative-max 2 the value 1.5 would be at least 1 and at most 2,
    // thus both positive and negative.
    if (SignRule(options.positiveMin, options.negativeMax).rangesOverlap())
        return "the thresholds overlap: " +
               SignRule(options.positiveMin, options.negativeMax).describe() +
               " would make some values both";
    if (options.input.empty() || options.output.empty())
        return "INPUT and OUTPUT must not be empty";
    if (options.output == "-") return "OUTPUT must be a file name, not -";
    if (options.sourceColumn.empty() || options.targetColumn.empty())
        return "a column must be a position from 1 or a header name";
    if (options.header == HeaderRow::No) {
        // A column of digits only is a position and passes; "weight" is a name and is refused. An
        // empty value column means the default and is skipped. With the header left to auto
        // nothing is refused here, as a named column itself implies a header row.
        for (const std::string* column :
             {&options.sourceColumn, &options.targetColumn, &options.valueColumn})
            if (!column->empty() && column->find_first_not_of("0123456789") != std::string::npos)
                return "column '" + *column + "' is a name, but --header no says there is " +
                       "no header row to find it in";
    }
    return "";
}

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

    Choices choices;
    std::vector<CLI::Option*> delimitedOnly;
    addFiles(app, options);
    addLayoutOptions(app, choices, delimitedOnly);
    CLI::Option* value = addColumnOptions(app, options, delimitedOnly);
    addSignOptions(app, options, choices, value);
    addNetworkOptions(app, choices);

    const int status = parseArguments(app, arguments, out, err);
    if (status != -1) return status;
    // Has to come before the contradiction test, which looks at options.header.
    applyChoices(choices, options);
    const std::string problem = contradiction(options);
    if (!problem.empty()) {
        err << "korvane-prepare: " << problem << "\n";
        return PREPARE_USAGE_ERROR;
    }
    // count() tells an option typed from one left at its default, so --source 1 is noted although
    // 1 is the default. The names come in order of registration, whatever the order typed:
    // --target 3 --delimiter tab puts --delimiter first, and that is the one a refusal for a graph
    // format names.
    for (CLI::Option* given : delimitedOnly)
        if (given->count() > 0) options.delimitedOnlyGiven.push_back(given->get_name());
    return -1;
}

}  // namespace korvane::prepare
