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
#include "prepare/TieCollector.h"

namespace korvane::prepare {

namespace {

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
    if (byName != InputFormat::Delimited || options.input == "-") return byName;
    char bytes[64];
    const size_t got = std::fread(bytes, 1, sizeof bytes, input.get());
    if (std::fseek(input.get(), 0, SEEK_SET) != 0)
        throw InputError("cannot read " + options.input + " from its start: " + std::strerror(errno));
    return formatOfText(std::string(bytes, got));
}

std::string describeDelimited(const std::string& name, const DelimitedLayout& layout,
                              int constantSign) {
    std::ostringstream text;
    text << "korvane-prepare: " << name << ": " << delimiterName(layout.delimiter) << "-delimited, "
         << layout.fields << " fields, " << (layout.headerRow ? "a header row" : "no header row") << ", "
         << layout.commentLines << " comment and " << layout.blankLines << " blank lines skipped\n"
         << "korvane-prepare: sender column " << layout.source << ", receiver column " << layout.target;
    if (!layout.value.empty())
        text << ", value column " << layout.value << "\n";
    else
        text << ", no value column: every tie is " << (constantSign < 0 ? "negative" : "positive") << "\n";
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
        text << ", no values: every tie is " << (constantSign < 0 ? "negative" : "positive") << "\n";
    return text.str();
}

int prepare(const PrepareOptions& options, std::ostream& err) {
    const OutputNames names = OutputNames::of(options.output);
    checkOutputLocation(names, options.input);
    const InputFile input(options.input);
    const InputFormat format = chooseFormat(options, input);
    if (format != InputFormat::Delimited && !options.delimitedOnlyGiven.empty())
        throw UsageError(options.delimitedOnlyGiven.front() + " is for delimited files; " +
                         options.input + " is read as " + formatName(format));
    if (format == InputFormat::Delimited && !options.vertexLabel.empty())
        throw UsageError("--vertex-label is for graph formats; " + options.input +
                         " is read as a delimited file");

    const SignRule rule(options.positiveMin, options.negativeMax);
    TieCollector collector(rule, options.repeated);
    SummaryText summary;
    if (format == InputFormat::Delimited) {
        const DelimitedLayout layout = readDelimited(input.get(), options.input, options, collector);
        summary.input = describeDelimited(options.input, layout, options.constantSign);
    } else {
        const GraphLayout layout = readGraphFormat(format, input.get(), options.input, options, collector);
        summary.input = describeGraph(options.input, format, layout, options.constantSign);
        summary.unit = "edge";
    }

    VertexLabels& labels = collector.labels();
    labels.releaseIndex();
    if (options.order == VertexOrder::Numeric && !labels.allIntegers())
        throw InputError(options.input + ": the vertex label '" +
                         std::string(labels.label(labels.firstNonIntegerLabel())) +
                         "' is not an integer, so --vertex-order numeric cannot sort the labels");
    const bool numeric = options.order != VertexOrder::Appearance && labels.allIntegers() && labels.size() > 0;
    summary.vertexOrder = numeric ? "every label is an integer: vertices numbered in ascending order of their labels"
                                  : "vertices numbered in order of first appearance";
    if (!numeric && options.order == VertexOrder::Auto && labels.size() > 0)
        summary.vertexOrder += " (the label '" + std::string(labels.label(labels.firstNonIntegerLabel())) +
                               "' is not an integer)";

    RepeatedPairLines repeats;
    const PreparedNetwork network =
        resolveRepeatedPairs(collector.takeTies(), numeric ? labels.numericOrder() : labels.appearanceOrder(),
                             options.repeated, rule, repeats);
    if (network.ties.empty())
        throw InputError(options.input + ": no tie remains (" +
                         std::to_string(collector.selfTies.count()) + " self-ties, " +
                         std::to_string(collector.withoutSign.count() + repeats.sumWithoutSign.count()) +
                         " without a sign, " + std::to_string(collector.emptyLabels.count()) +
                         " with an empty label left out), and korvane needs at least one");

    writePreparedFiles(names, network, labels, options.input);

    const std::string neither = rule.describeNeither();
    summary.dropped.push_back({"self-ties", &collector.selfTies});
    summary.dropped.push_back({"empty vertex labels", &collector.emptyLabels});
    if (options.repeated == RepeatPolicy::Sum) {
        summary.dropped.push_back({"repeats added to a pair", &repeats.repeated});
        summary.dropped.push_back({"pairs summing to " + (neither == "0" ? neither : "a value " + neither),
                                   &repeats.sumWithoutSign});
    } else {
        summary.dropped.push_back({std::string("repeated pairs (") + repeatPolicyName(options.repeated) +
                                       " stands)",
                                   &repeats.repeated});
        summary.dropped.push_back({"values " + neither, &collector.withoutSign});
    }
    summary.verticesLeftOut = network.verticesLeftOut;
    summary.written = names.network + ", " + names.vertices + ", " + names.configuration;
    printSummary(err, summary, countNetwork(network));
    return PREPARE_OK;
}

}  // namespace

int runPrepare(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    PrepareOptions options;
    const int parsed = parseCommandLine(arguments, options, out, err);
    if (parsed >= 0) return parsed;
    try {
        return prepare(options, err);
    } catch (const UsageError& error) {
        err << "korvane-prepare: " << error.what() << "\n";
        return PREPARE_USAGE_ERROR;
    } catch (const InputError& error) {
        err << "korvane-prepare: " << error.what() << "\n";
        return PREPARE_INPUT_ERROR;
    } catch (const OutputError& error) {
        err << "korvane-prepare: " << error.what() << "\n";
        return PREPARE_OUTPUT_ERROR;
    } catch (const std::bad_alloc&) {
        err << "korvane-prepare: not enough memory for the network of " << options.input << "\n";
        return PREPARE_INPUT_ERROR;
    }
}

}  // namespace korvane::prepare
