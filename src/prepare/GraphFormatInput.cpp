#include "prepare/GraphFormatInput.h"

#include <igraph.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "prepare/NumberText.h"
#include "prepare/PrepareError.h"

namespace korvane::prepare {

namespace {

// The lambda takes unsigned char because std::tolower is undefined for negative values, which
// bytes above 127 would be where char is signed.
std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The size test must come first: for "ml" against ".gml" the subtraction would wrap around and
// compare would throw std::out_of_range.
bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// igraph's reason for its last error (it names the line for parse errors).
std::string lastReason;

// Runs inside the failing igraph call. Because it returns instead of aborting, it has to release
// what that call had put on igraph's cleanup stack, or that memory would leak; the call then
// returns its error code to readGraphFormat.
void keepReason(const char* reason, const char*, int, igraph_error_t) {
    lastReason = reason != nullptr ? reason : "";
    IGRAPH_FINALLY_FREE();
}

std::vector<std::string> warnings;
void keepWarning(const char* reason, const char*, int) {
    if (warnings.size() < 5) warnings.emplace_back(reason != nullptr ? reason : "");
}

// igraph's settings for one reading: attributes kept in C structures, and
// errors and warnings handed back instead of ending the process or being
// printed; the previous settings come back afterwards.
class IgraphSession {
public:
    // Each setter returns the handler it replaces, which is what the members store for the
    // destructor. The reason is cleared so that a message from an earlier read cannot turn up in
    // this one.
    IgraphSession()
        : attributes(igraph_set_attribute_table(&igraph_cattribute_table)),
          errors(igraph_set_error_handler(keepReason)),
          warningHandler(igraph_set_warning_handler(keepWarning)) {
        lastReason.clear();
        warnings.clear();
    }
    ~IgraphSession() {
        igraph_set_warning_handler(warningHandler);
        igraph_set_error_handler(errors);
        igraph_set_attribute_table(attributes);
    }
    IgraphSession(const IgraphSession&) = delete;
    IgraphSession& operator=(const IgraphSession&) = delete;

private:
    igraph_attribute_table_t* attributes;
    igraph_error_handler_t* errors;
    igraph_warning_handler_t* warningHandler;
};

class Graph {
public:
    Graph() = default;
    ~Graph() {
        if (loaded) igraph_destroy(&graph);
    }
    Graph(const Graph&) = delete;
    Graph& operator=(const Graph&) = delete;
    igraph_t graph;
    // Set only once a read has succeeded. After a failed read igraph has not left a usable graph,
    // and destroying it would touch uninitialised memory.
    bool loaded = false;
};

struct Attribute {
    std::string name;
    igraph_attribute_type_t type;
};

// igraph lists graph, vertex and edge attributes in one call, so all six vectors are needed
// although only one pair is read. Any kind other than vertex gives the edge attributes.
std::vector<Attribute> attributesOf(const igraph_t& graph, igraph_attribute_elemtype_t kind) {
    igraph_strvector_t graphNames, vertexNames, edgeNames;
    igraph_vector_int_t graphTypes, vertexTypes, edgeTypes;
    igraph_strvector_init(&graphNames, 0);
    igraph_strvector_init(&vertexNames, 0);
    igraph_strvector_init(&edgeNames, 0);
    igraph_vector_int_init(&graphTypes, 0);
    igraph_vector_int_init(&vertexTypes, 0);
    igraph_vector_int_init(&edgeTypes, 0);
    igraph_cattribute_list(&graph, &graphNames, &graphTypes, &vertexNames, &vertexTypes, &edgeNames,
                           &edgeTypes);
    const bool vertex = kind == IGRAPH_ATTRIBUTE_VERTEX;
    const igraph_strvector_t& names = vertex ? vertexNames : edgeNames;
    const igraph_vector_int_t& types = vertex ? vertexTypes : edgeTypes;
    // The names are copied into std::string here, since the igraph vectors that own the characters
    // are destroyed before the return.
    std::vector<Attribute> found;
    for (igraph_integer_t i = 0; i < igraph_strvector_size(&names); ++i)
        found.push_back(Attribute{igraph_strvector_get(&names, i),
                                  static_cast<igraph_attribute_type_t>(VECTOR(types)[i])});
    igraph_strvector_destroy(&graphNames);
    igraph_strvector_destroy(&vertexNames);
    igraph_strvector_destroy(&edgeNames);
    igraph_vector_int_destroy(&graphTypes);
    igraph_vector_int_destroy(&vertexTypes);
    igraph_vector_int_destroy(&edgeTypes);
    return found;
}

// The result points into the given vector, which must outlive it and stay unchanged; null means no
// such name. The match is exact, including case.
const Attribute* findAttribute(const std::vector<Attribute>& attributes, const std::string& name) {
    for (const Attribute& attribute : attributes)
        if (attribute.name == name) return &attribute;
    return nullptr;
}

std::string namesOf(const std::vector<Attribute>& attributes) {
    if (attributes.empty()) return "none";
    std::string names;
    for (const Attribute& attribute : attributes)
        names += (names.empty() ? "" : ", ") + attribute.name;
    return names;
}

// A numeric attribute value as label text: integers without a fraction.
std::string numberText(double value) {
    char text[64];
    // Below 2^53 a double holds every integer exactly, so "%.0f" prints it without loss. Other
    // values get 17 significant digits, enough to keep two different doubles from becoming the
    // same label: 3 gives "3", 2.5 gives "2.5" and 1e17 gives "1e+17".
    if (std::isfinite(value) && value == std::floor(value) &&
        std::fabs(value) < 9.007199254740992e15)
        std::snprintf(text, sizeof text, "%.0f", value);
    else
        std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// The vertex count of the first "*Vertices n" line (before it only blank
// lines, % comments and a *Network line), 0 when the text has none;
// lineNumber is its line. Counts beyond 64 bits read as the largest.
uint64_t declaredPajekVertices(const std::string& head, uint64_t& lineNumber) {
    size_t at = 0;
    lineNumber = 0;
    while (at < head.size()) {
        size_t end = head.find('\n', at);
        if (end == std::string::npos) end = head.size();
        std::string line = lowered(head.substr(at, end - at));
        at = end + 1;
        ++lineNumber;
        size_t i = line.find_first_not_of(" \t\r");
        if (i == std::string::npos || line[i] == '%') continue;
        if (line.compare(i, 8, "*network") == 0) continue;
        if (line.compare(i, 9, "*vertices") != 0) return 0;
        i = line.find_first_not_of(" \t", i + 9);
        uint64_t count = 0;
        for (; i != std::string::npos && i < line.size() &&
               std::isdigit(static_cast<unsigned char>(line[i]));
             ++i)
            count = count > (UINT64_MAX - 9) / 10 ? UINT64_MAX : count * 10 + (line[i] - '0');
        return count;
    }
    return 0;
}

// A Pajek file declares its vertex count, and igraph makes that many
// vertices before it reads on (with their labels some 50 bytes each): a few bytes could ask
// for gigabytes. Every vertex that the file lists or ties takes at least two
// of its bytes, and those it names nowhere have no tie and are left out, so
// a count beyond both the file's size and a million is refused. An input
// that is not a regular file is read into memory first, to know its size;
// memory then holds it, and file points at it.
void checkPajekSize(std::FILE*& file, const std::string& fileName, std::string& memory,
                    std::unique_ptr<std::FILE, int (*)(std::FILE*)>& memoryFile) {
    constexpr uint64_t kAlwaysRead = 1u << 20;
    struct stat info;
    uint64_t bytes = 0;
    std::string head;
    if (::fstat(::fileno(file), &info) == 0 && S_ISREG(info.st_mode)) {
        const long start = std::ftell(file);
        head.resize(1 << 16);
        head.resize(std::fread(&head[0], 1, head.size(), file));
        if (start < 0 || std::fseek(file, start, SEEK_SET) != 0)
            throw InputError("cannot read " + fileName +
                             " from its start: " + std::strerror(errno));
        bytes = static_cast<uint64_t>(info.st_size) - static_cast<uint64_t>(start);
    } else {
        char block[1 << 16];
        size_t got = 0;
        while ((got = std::fread(block, 1, sizeof block, file)) > 0) memory.append(block, got);
        if (std::ferror(file))
            throw InputError("cannot read " + fileName + ": " + std::strerror(errno));
        if (!memory.empty()) {
            memoryFile.reset(fmemopen(&memory[0], memory.size(), "rb"));
            if (!memoryFile) throw std::bad_alloc();
            file = memoryFile.get();
        }
        bytes = memory.size();
        head = memory.substr(0, 1 << 16);
    }
    uint64_t line = 0;
    const uint64_t declared = declaredPajekVertices(head, line);
    if (declared > kAlwaysRead && declared > bytes)
        throw InputError(fileName + ", line " + std::to_string(line) + ": *Vertices declares " +
                         std::to_string(declared) + " vertices in a file of " +
                         std::to_string(bytes) +
                         " bytes; a vertex that the file lists or ties takes at least two of "
                         "its bytes, so most of them would be named nowhere (is the count "
                         "mistyped, or the file cut short?)");
}

// Reads the file into loaded. Throws InputError, with igraph's reason,
// when igraph cannot read it.
void loadGraph(InputFormat format, std::FILE* file, const std::string& fileName, Graph& loaded) {
    igraph_error_t status = IGRAPH_SUCCESS;
    switch (format) {
        case InputFormat::GraphML:
            status = igraph_read_graph_graphml(&loaded.graph, file, 0);
            break;
        case InputFormat::Gml:
            status = igraph_read_graph_gml(&loaded.graph, file);
            break;
        default:
            status = igraph_read_graph_pajek(&loaded.graph, file);
            break;
    }
    if (status != IGRAPH_SUCCESS)
        throw InputError(fileName + ": cannot be read as a " + formatName(format) +
                         " file: " + (lastReason.empty() ? igraph_strerror(status) : lastReason));
    loaded.loaded = true;
}

// The vertex attribute that labels the vertices: the one --vertex-label
// names, else name, label or id, the first there is; none when there is
// none of these. Throws InputError when the one named is missing, or the
// attribute is neither text nor a number.
std::optional<Attribute> labelAttribute(const igraph_t& graph, const std::string& fileName,
                                        const PrepareOptions& options) {
    const std::vector<Attribute> vertexAttributes = attributesOf(graph, IGRAPH_ATTRIBUTE_VERTEX);
    const Attribute* label = nullptr;
    if (!options.vertexLabel.empty()) {
        label = findAttribute(vertexAttributes, options.vertexLabel);
        if (label == nullptr)
            throw InputError(fileName + ": no vertex attribute '" + options.vertexLabel +
                             "' for --vertex-label; the vertices have " +
                             namesOf(vertexAttributes));
    } else {
        for (const char* name : {"name", "label", "id"})
            if ((label = findAttribute(vertexAttributes, name)) != nullptr) break;
    }
    if (label == nullptr) return std::nullopt;
    if (label->type != IGRAPH_ATTRIBUTE_STRING && label->type != IGRAPH_ATTRIBUTE_NUMERIC)
        throw InputError(fileName + ": the vertex attribute '" + label->name +
                         "' is neither text nor a number and cannot label the vertices");
    return *label;
}

// The labels of the vertices, numbered in file order, each once (without a
// label attribute, the vertex numbers of the file); the number of each
// vertex. Throws InputError when a label is empty or unusable, or two
// vertices share one.
std::vector<uint32_t> numberVertices(const igraph_t& graph, InputFormat format,
                                     const std::string& fileName,
                                     const std::optional<Attribute>& label, TieCollector& ties) {
    const std::string labelName = label ? label->name : "vertex number";
    std::vector<uint32_t> vertexId(static_cast<size_t>(igraph_vcount(&graph)));
    for (igraph_integer_t v = 0; v < igraph_vcount(&graph); ++v) {
        std::string text;
        if (!label)
            text = std::to_string(v + (format == InputFormat::Pajek ? 1 : 0));
        else if (label->type == IGRAPH_ATTRIBUTE_STRING)
            text = VAS(&graph, label->name.c_str(), v);
        else
            text = numberText(VAN(&graph, label->name.c_str(), v));
        if (text.empty())
            throw InputError(fileName + ": vertex " + std::to_string(v + 1) + " has an empty " +
                             labelName);
        if (const char* problem = labelProblem(text))
            throw InputError(fileName + ": the " + labelName + " of vertex " +
                             std::to_string(v + 1) + " " + problem);
        const size_t before = ties.labels().size();
        vertexId[static_cast<size_t>(v)] = ties.labels().intern(text);
        if (ties.labels().size() == before)
            throw InputError(fileName + ": vertex " + std::to_string(v + 1) + " has the " +
                             labelName + " '" + text + "' of vertex " +
                             std::to_string(vertexId[static_cast<size_t>(v)] + 1) +
                             " (in file order); choose a vertex attribute that tells them apart "
                             "with --vertex-label");
    }
    return vertexId;
}

// The edge attribute that gives the values: the one --value names, else
// sign or weight; none with --constant-sign. Throws InputError when the one
// named is missing, edges have neither sign nor weight, or the attribute is
// neither a number nor text.
std::optional<Attribute> valueAttribute(const igraph_t& graph, const std::string& fileName,
                                        const PrepareOptions& options, uint64_t edges) {
    if (options.constantSign != 0) return std::nullopt;
    const std::vector<Attribute> edgeAttributes = attributesOf(graph, IGRAPH_ATTRIBUTE_EDGE);
    const Attribute* value = nullptr;
    if (!options.valueColumn.empty()) {
        value = findAttribute(edgeAttributes, options.valueColumn);
        if (value == nullptr)
            throw InputError(fileName + ": no edge attribute '" + options.valueColumn +
                             "' for --value; the edges have " + namesOf(edgeAttributes));
    } else {
        for (const char* name : {"sign", "weight"})
            if ((value = findAttribute(edgeAttributes, name)) != nullptr) break;
        if (value == nullptr && edges > 0)
            throw InputError(fileName + ": the edges have no attribute sign or weight (they have " +
                             namesOf(edgeAttributes) +
                             "): name the one with the sign with --value, or give every tie "
                             "one sign with --constant-sign");
    }
    if (value == nullptr) return std::nullopt;
    if (value->type != IGRAPH_ATTRIBUTE_NUMERIC && value->type != IGRAPH_ATTRIBUTE_STRING)
        throw InputError(fileName + ": the edge attribute '" + value->name +
                         "' is neither a number nor text");
    return *value;
}

// One tie per edge (per direction when the graph is undirected), its value
// the attribute's, or constantSign without one; the edge's number from 1
// takes the place of a line number. Throws InputError when a value is not a
// finite number.
void addEdges(const igraph_t& graph, const std::string& fileName, int constantSign,
              const std::optional<Attribute>& value, const std::vector<uint32_t>& vertexId,
              bool directed, TieCollector& ties) {
    for (igraph_integer_t e = 0; e < igraph_ecount(&graph); ++e) {
        const uint64_t number = static_cast<uint64_t>(e) + 1;
        double sign = constantSign;
        if (value) {
            if (value->type == IGRAPH_ATTRIBUTE_NUMERIC) {
                sign = EAN(&graph, value->name.c_str(), e);
                if (!std::isfinite(sign))
                    throw InputError(fileName + ": edge " + std::to_string(number) + " has no " +
                                     value->name + " (or one that is not a finite number)");
            } else {
                const char* text = EAS(&graph, value->name.c_str(), e);
                if (!readNumber(text, sign))
                    throw InputError(fileName + ": edge " + std::to_string(number) + " has the " +
                                     value->name + " '" + text + "', not a number");
            }
        }
        igraph_integer_t from = 0, to = 0;
        igraph_edge(&graph, e, &from, &to);
        const uint32_t source = vertexId[static_cast<size_t>(from)];
        const uint32_t target = vertexId[static_cast<size_t>(to)];
        ties.addTie(source, target, sign, number);
        if (!directed && source != target) ties.addTie(target, source, sign, number);
    }
}

}  // namespace

InputFormat formatOfName(const std::string& fileName) {
    const std::string name = lowered(fileName);
    if (endsWith(name, ".graphml") || endsWith(name, ".xml")) return InputFormat::GraphML;
    if (endsWith(name, ".gml")) return InputFormat::Gml;
    if (endsWith(name, ".net") || endsWith(name, ".paj")) return InputFormat::Pajek;
    return InputFormat::Delimited;
}

InputFormat formatOfText(const std::string& firstBytes) {
    size_t i = 0;
    if (firstBytes.compare(0, 3, "\xEF\xBB\xBF") == 0) i = 3;
    while (i < firstBytes.size() && std::isspace(static_cast<unsigned char>(firstBytes[i]))) ++i;
    // Sixteen characters cover the longest keyword and, after "graph", leave room for up to ten
    // blanks before the bracket.
    const std::string rest = lowered(firstBytes.substr(i, 16));
    if (rest.compare(0, 1, "<") == 0) return InputFormat::GraphML;
    if (rest.compare(0, 9, "*vertices") == 0) return InputFormat::Pajek;
    if (rest.compare(0, 7, "creator") == 0 || rest.compare(0, 7, "version") == 0)
        return InputFormat::Gml;
    // The word alone is not enough, as a delimited file may start with it: "graph [" is taken as
    // GML, while "graph,node" stays Delimited.
    if (rest.compare(0, 5, "graph") == 0) {
        size_t j = 5;
        while (j < rest.size() && std::isspace(static_cast<unsigned char>(rest[j]))) ++j;
        if (j < rest.size() && rest[j] == '[') return InputFormat::Gml;
    }
    return InputFormat::Delimited;
}

GraphLayout readGraphFormat(InputFormat format, std::FILE* file, const std::string& fileName,
                            const PrepareOptions& options, TieCollector& ties) {
    std::string memory;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> memoryFile(nullptr, std::fclose);
    if (format == InputFormat::Pajek) checkPajekSize(file, fileName, memory, memoryFile);
    IgraphSession session;
    Graph loaded;
    loadGraph(format, file, fileName, loaded);
    const igraph_t& graph = loaded.graph;

    GraphLayout layout;
    layout.directed = igraph_is_directed(&graph);
    layout.vertices = static_cast<uint64_t>(igraph_vcount(&graph));
    layout.edges = static_cast<uint64_t>(igraph_ecount(&graph));
    const std::optional<Attribute> label = labelAttribute(graph, fileName, options);
    layout.vertexLabel = label ? label->name : "";
    const std::vector<uint32_t> vertexId = numberVertices(graph, format, fileName, label, ties);
    const std::optional<Attribute> value = valueAttribute(graph, fileName, options, layout.edges);
    layout.value = value ? value->name : "";
    addEdges(graph, fileName, options.constantSign, value, vertexId, layout.directed, ties);
    return layout;
}

}  // namespace korvane::prepare
