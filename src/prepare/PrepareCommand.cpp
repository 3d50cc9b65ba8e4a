/*
 * Runs one preparation from the command line to the summary and turns its failures into exit
 * statuses. Reading fills a collector, settling turns that into a network with an account of
 * repeated pairs, and the writer takes the network together with the collector's labels. Collector
 * and settled result must both live until the summary is printed, because the summary points at
 * counts inside them. Errors travel as exceptions up to the entry point, which prints one message
 * and picks the status.
 */
#include "prepare/PrepareCommand.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <sstream>

#include "prepare/DelimitedInput.h"
#include "prepare/GraphFormatInput.h"
#include "prepare/PrepareError.h"
#include "prepare/PrepareOptions.h"
#include "prepare/PrepareSummary.h"
#include "prepare/PreparedFiles.h"
#include "prepare/SettledTies.h"
#include "prepare/TieCollector.h"

namespace korvane::prepare {

namespace {

// Closes only a stream it opened itself; standard input is borrowed and left open. Copying is
// deleted because two copies would close the same stream twice.
class InputFile {
public:
    explicit InputFile(const std::string& name) {
        if (name == "-") {
            file = stdin;
            return;
        }
        file = std::fopen(name.c_str(), "rb");
        if (file == nullptr) throw InputError("cannot open " + name + ": " + std::strerror(errno));
        owned = true;
    }
    ~InputFile() {
        if (owned) std::fclose(file);
    }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    std::FILE* get() const { return file; }

private:
    std::FILE* file = nullptr;
    bool owned = false;
};

// The format: given, else the extension's, else (a file that can be read
// twice) that of its first bytes.
InputFormat chooseFormat(const PrepareOptions& options, const InputFile& input) {
    if (options.format != InputFormat::Auto) return options.format;
    const InputFormat byName = formatOfName(options.input);
    // Delimited from the name is only a fallback, so the content is looked at next. Standard input
    // skips that, since a pipe cannot be rewound after the look and the reader would miss the
    // bytes taken.
    if (byName != InputFormat::Delimited || options.input == "-") return byName;
    char bytes[64];
    const size_t got = std::fread(bytes, 1, sizeof bytes, input.get());
    // Back to the start, so that the reader also gets the bytes just looked at. A file shorter
    // than 64 bytes has hit its end here, and a successful fseek clears that state too. A named
    // pipe fails at this point and is reported as an input error.
    if (std::fseek(input.get(), 0, SEEK_SET) != 0)
        throw InputError("cannot read " + options.input +
                         " from its start: " + std::strerror(errno));
    return formatOfText(std::string(bytes, got));
}

std::string describeDelimited(const std::string& name, const DelimitedLayout& layout,
                              int constantSign) {
    std::ostringstream text;
    text << "korvane-prepare: " << name << ": " << delimiterName(layout.delimiter) << "-delimited, "
         << layout.fields << " fields, " << (layout.headerRow ? "a header row" : "no header row")
         << ", " << layout.commentLines << " comment and " << layout.blankLines
         << " blank lines skipped\n"
         << "korvane-prepare: sender column " << layout.source << ", receiver column "
         << layout.target;
    // Without a value column constantSign may still be 0, the option not given; 0 is not below 0,
    // so the text then says positive.
    if (!layout.value.empty())
        text << ", value column " << layout.value << "\n";
    else
        text << ", no value column: every tie is " << (constantSign < 0 ? "negative" : "positive")
             << "\n";
    return text.str();
}

std::string describeGraph(const std::string& name, InputFormat format, const GraphLayout& layout,
                          int constantSign) {
    std::ostringstream text;
    text << "korvane-prepare: " << name << ": " << formatName(format) << ", "
         << (layout.directed ? "directed" : "undirected (each edge a tie both ways)") << ", "
         << layout.vertices << " vertices, " << layout.edges << " edges\n"
         << "korvane-prepare: labels from "
         << (layout.vertexLabel.empty() ? "the vertex numbers"
                                        : "the vertex attribute " + layout.vertexLabel);
    if (!layout.value.empty())
        text << ", values from the edge attribute " << layout.value << "\n";
    else
        text << ", no values: every tie is " << (constantSign < 0 ? "negative" : "positive")
             << "\n";
    return text.str();
}

// Reads the input into the collector; the summary's account of how.
SummaryText readInput(const PrepareOptions& options, TieCollector& collector) {
    const InputFile input(options.input);
    const InputFormat format = chooseFormat(options, input);
    // These two refusals wait until here because a format left to detection is known only once the
    // file is open. Only the first of the options given is named: --delimiter tab with a GML file
    // gives a usage error about --delimiter.
    if (format != InputFormat::Delimited && !options.delimitedOnlyGiven.empty())
        throw UsageError(options.delimitedOnlyGiven.front() + " is for delimited files; " +
                         options.input + " is read as " + formatName(format));
    if (format == InputFormat::Delimited && !options.vertexLabel.empty())
        throw UsageError("--vertex-label is for graph formats; " + options.input +
                         " is read as a delimited file");
    SummaryText summary;
    if (format == InputFormat::Delimited) {
        const DelimitedLayout layout =
            readDelimited(input.get(), options.input, options, collector);
        summary.input = describeDelimited(options.input, layout, options.constantSign);
        summary.valuesRead = !layout.value.empty();
    } else {
        const GraphLayout layout =
            readGraphFormat(format, input.get(), options.input, options, collector);
        summary.input = describeGraph(options.input, format, layout, options.constantSign);
        summary.valuesRead = !layout.value.empty();
        summary.unit = "edge";
    }
    return summary;
}

// Every kind of line that can be left out under the options, found or not
// (values without a sign only when values were read).
std::vector<DroppedKind> droppedKinds(const PrepareOptions& options, const SignRule& rule,
                                      const TieCollector& collector,
                                      const RepeatedPairLines& repeats, bool valuesRead) {
    const std::string neither = rule.describeNeither();
    std::vector<DroppedKind> kinds = {{"self-ties", &collector.selfTies},
                                      {"empty vertex labels", &collector.emptyLabels}};
    // Under Sum the sign is judged on a pair's total, so single values without a sign are not
    // listed. The label reads "pairs summing to 0" when the rule's text is just 0, and otherwise
    // puts "a value" before that text.
    if (options.repeated == RepeatPolicy::Sum) {
        kinds.push_back({"repeats added to a pair", &repeats.repeated});
        if (valuesRead)
            kinds.push_back(
                {"pairs summing to " + (neither == "0" ? neither : "a value " + neither),
                 &repeats.sumWithoutSign});
    } else {
        kinds.push_back(
            {std::string("repeated pairs (") + repeatPolicyName(options.repeated) + " stands)",
             &repeats.repeated});
        if (valuesRead) kinds.push_back({"values " + neither, &collector.withoutSign});
    }
    return kinds;
}

int prepare(const PrepareOptions& options, std::ostream& err) {
    const OutputNames names = OutputNames::of(options.output);
    // Done before the input is read, so that a bad output place fails at once and an OUTPUT that
    // is the input file is refused before anything is replaced.
    checkOutputLocation(names, options.input);

    const SignRule rule(options.positiveMin, options.negativeMax);
    TieCollector collector(rule, options.repeated);
    SummaryText summary = readInput(options, collector);
    if (summary.valuesRead)
        summary.input += "korvane-prepare: signs: " + rule.describe() +
                         (options.repeated == RepeatPolicy::Sum ? ", of each pair's sum\n" : "\n");
    SettledTies settled =
        settleTies(collector, rule, options.repeated, options.order, options.input);
    summary.vertexOrder = settled.vertexOrder;
    const PreparedNetwork& network = settled.network;
    const RepeatedPairLines& repeats = settled.repeats;
    const VertexLabels& labels = collector.labels();

    // A failed write throws here, so a summary saying "wrote" appears only after all three files
    // are in place.
    writePreparedFiles(names, network, labels, options.input);

    summary.dropped = droppedKinds(options, rule, collector, repeats, summary.valuesRead);
    summary.verticesLeftOut = network.verticesLeftOut;
    summary.written = names.network + ", " + names.vertices + ", " + names.configuration;
    printSummary(err, summary, countNetwork(network));
    return PREPARE_OK;
}

}  // namespace

int runPrepare(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    PrepareOptions options;
    const int parsed = parseCommandLine(arguments, options, out, err);
    // Status 0 ends the run as well: it means the help was printed. Only -1 goes on to the
    // preparation.
    if (parsed >= 0) return parsed;
    try {
        return prepare(options, err);
    } catch (const UsageError& error) {
        // Usage errors can still arise after the parse, when an option does not suit the format
        // found in the input.
        err << "korvane-prepare: " << error.what() << "\n";
        return PREPARE_USAGE_ERROR;
    } catch (const InputError& error) {
        err << "korvane-prepare: " << error.what() << "\n";
        return PREPARE_INPUT_ERROR;
    } catch (const OutputError& error) {
        err << "korvane-prepare: " << error.what() << "\n";
        return PREPARE_OUTPUT_ERROR;
    } catch (const std::bad_alloc&) {
        // Running out of memory counts as an input error, status 1. options is declared outside
        // the try block so that this message can name the input. Exceptions of other types pass
        // through to the caller.
        err << "korvane-prepare: not enough memory for the network of " << options.input << "\n";
        return PREPARE_INPUT_ERROR;
    }
}

}  // namespace korvane::prepare
