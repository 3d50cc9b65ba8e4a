#include "prepare/DelimitedRows.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "prepare/PrepareError.h"

namespace korvane::prepare {

namespace {

const unsigned char kParserOptions = CSV_STRICT | CSV_STRICT_FINI;

char delimiterChar(Delimiter delimiter) {
    switch (delimiter) {
        case Delimiter::Comma:
            return ',';
        case Delimiter::Semicolon:
            return ';';
        case Delimiter::Tab:
            return '\t';
        default:
            return ' ';
    }
}

// Blanks: the delimiter is a space, and the empty fields between two spaces
// come as null fields, which are dropped: runs of blanks count as one.
void configure(csv_parser& parser, Delimiter delimiter) {
    const unsigned char options =
        kParserOptions | (delimiter == Delimiter::Blank ? CSV_EMPTY_IS_NULL : 0);
    if (csv_init(&parser, options) != 0) throw std::bad_alloc();
    csv_set_delim(&parser, static_cast<unsigned char>(delimiterChar(delimiter)));
}

// Hands a whole line, its newline included, to the parser; a last line
// without one gets it, so that its row ends. False on a quoting error.
bool parseLine(csv_parser& parser, std::string_view line, void (*field)(void*, size_t, void*),
               void (*rowEnd)(int, void*), void* data) {
    if (csv_parse(&parser, line.data(), line.size(), field, rowEnd, data) < line.size())
        return false;
    return (!line.empty() && line.back() == '\n') ||
           csv_parse(&parser, "\n", 1, field, rowEnd, data) == 1;
}

// The line without its line end.
std::string_view contentOf(std::string_view line) {
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

bool isBlankLine(std::string_view line) {
    for (char c : contentOf(line))
        if (!isBlank(c)) return false;
    return true;
}

bool isCommentLine(std::string_view line) {
    for (char c : contentOf(line)) {
        if (isBlank(c)) continue;
        return c == '#' || c == '%';
    }
    return false;
}

// Blanks: tabs outside quoted fields become spaces, so that a tab separates
// fields as a space does. A doubled quote inside a quoted field flips the
// state twice, so counting quotes is enough.
std::string_view blanksAsSpaces(std::string_view line, bool& inQuote, std::string& scratch) {
    if (line.find('\t') == std::string_view::npos && line.find('"') == std::string_view::npos)
        return line;
    scratch.assign(line.data(), line.size());
    for (char& c : scratch) {
        if (c == '"')
            inQuote = !inQuote;
        else if (c == '\t' && !inQuote)
            c = ' ';
    }
    return scratch;
}

bool isFieldSpace(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

// A line without a double quote or a carriage return (but that of its line
// end) holds no quoted field, and libcsv would split it at each delimiter
// and trim spaces and tabs around each field; done here directly, it gives
// the same fields without the parser's byte-by-byte copy. With blanks the
// parser's fields are the runs of other characters. Any other line, and
// every line of a row that runs on, goes through libcsv.
bool DelimitedRows::splitPlain(std::string_view line, std::vector<std::string_view>& fields) const {
    if (line.size() > kLongestRow) return false;  // feed() reports it
    const std::string_view content = contentOf(line);
    fields.clear();
    // One pass, the lines being short: a quote or a carriage return sends
    // the line to the parser, the fields found so far being dropped.
    const char* at = content.data();
    const char* const end = at + content.size();
    if (chosen == Delimiter::Blank) {
        while (at != end) {
            while (at != end && isFieldSpace(*at)) ++at;
            const char* begin = at;
            for (; at != end && !isFieldSpace(*at); ++at)
                if (*at == '"' || *at == '\r') return false;
            if (at != begin) fields.emplace_back(begin, static_cast<size_t>(at - begin));
        }
        return true;
    }
    const char delimiter = delimiterChar(chosen);
    for (;;) {
        while (at != end && *at != delimiter && isFieldSpace(*at)) ++at;
        const char* begin = at;
        const char* last = at;  // after the last character that is not a space
        for (; at != end && *at != delimiter; ++at) {
            if (*at == '"' || *at == '\r') return false;
            if (!isFieldSpace(*at)) last = at + 1;
        }
        fields.emplace_back(begin, static_cast<size_t>(last - begin));
        if (at == end) return true;
        ++at;
    }
}

const char* delimiterName(Delimiter delimiter) {
    switch (delimiter) {
        case Delimiter::Comma:
            return "comma";
        case Delimiter::Semicolon:
            return "semicolon";
        case Delimiter::Tab:
            return "tab";
        case Delimiter::Blank:
            return "blanks";
        default:
            return "detected";
    }
}

// The lines of a file, read in blocks of 1 MiB: the text up to and with each
// newline; a last line without a newline counts.
class DelimitedRows::LineSource {
public:
    LineSource(std::FILE* input, const std::string& fileName) : file(input), name(fileName) {}

    bool next(std::string_view& line, uint64_t& number) {
        for (;;) {
            const char* data = buffer.data() + start;
            const size_t pending = buffer.size() - start;
            const void* newline = std::memchr(data, '\n', pending);
            if (newline != nullptr || (atEnd && pending > 0)) {
                const char* end = newline ? static_cast<const char*>(newline) : data + pending;
                if (static_cast<size_t>(end - data) > kLongestRow) tooLong();
                line = std::string_view(data, static_cast<size_t>(end - data) + (newline ? 1 : 0));
                start += line.size();
                number = ++lineNumber;
                if (number == 1 && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
                return true;
            }
            if (atEnd) return false;
            if (pending > kLongestRow) tooLong();
            buffer.erase(0, start);
            start = 0;
            buffer.resize(pending + kBlock);
            const size_t got = std::fread(&buffer[pending], 1, kBlock, file);
            buffer.resize(pending + got);
            if (got < kBlock) {
                if (std::ferror(file))
                    throw InputError("cannot read " + name + ": " + std::strerror(errno));
                atEnd = true;
            }
        }
    }

private:
    static constexpr size_t kBlock = 1 << 20;

    [[noreturn]] void tooLong() const {
        throw InputError(name + ", line " + std::to_string(lineNumber + 1) +
                         ": the line is longer than " + std::to_string(kLongestRow) +
                         " bytes, more than any edge list needs (is it an edge list?)");
    }

    std::FILE* file;
    const std::string& name;
    std::string buffer;
    size_t start = 0;
    bool atEnd = false;
    uint64_t lineNumber = 0;
};

DelimitedRows::DelimitedRows(std::FILE* file, std::string fileName, Delimiter delimiter)
    : name(std::move(fileName)),
      source(std::make_unique<LineSource>(file, name)),
      chosen(delimiter) {
    // Read ahead: the first rows choose the delimiter; they are replayed.
    std::string_view line;
    uint64_t number = 0;
    size_t rows = 0;
    while (rows < kSampleRows && source->next(line, number)) {
        sample.push_back(SampleLine{std::string(line), number});
        if (!isBlankLine(line) && !isCommentLine(line)) ++rows;
    }
    if (chosen == Delimiter::Auto) chooseDelimiter();
    configure(parser, chosen);
}

DelimitedRows::~DelimitedRows() {
    csv_free(&parser);
}

void DelimitedRows::chooseDelimiter() {
    struct Counts {
        size_t fields = 0;
        std::vector<size_t> perRow;
        static void field(void* bytes, size_t, void* self) {
            if (bytes != nullptr) ++static_cast<Counts*>(self)->fields;
        }
        static void rowEnd(int, void* self) {
            Counts& counts = *static_cast<Counts*>(self);
            counts.perRow.push_back(counts.fields);
            counts.fields = 0;
        }
    };
    // The field counts of the sample's rows up to a quoting error, if any
    // (reading with the delimiter chosen reports it with its line); quoting
    // tells whether a quoting error, or a quoted field still open at the end
    // of the sample, stopped the count.
    auto countFields = [this](Delimiter candidate, bool& quoting) -> std::vector<size_t> {
        csv_parser trial;
        configure(trial, candidate);
        Counts counts;
        bool quoted = false;
        quoting = false;
        std::string scratch;
        for (const SampleLine& line : sample) {
            if (counts.fields == 0 && !quoted &&
                (isBlankLine(line.text) || isCommentLine(line.text)))
                continue;
            std::string_view text = line.text;
            if (candidate == Delimiter::Blank) text = blanksAsSpaces(text, quoted, scratch);
            const size_t rowsBefore = counts.perRow.size();
            if (!parseLine(trial, text, Counts::field, Counts::rowEnd, &counts)) {
                quoting = true;
                break;
            }
            // Inside a quoted field that goes on to the next line: comment
            // and blank lines are text there.
            quoted = counts.perRow.size() == rowsBefore;
        }
        quoting = quoting || quoted;
        csv_free(&trial);
        return counts.perRow;
    };
    auto consistent = [](const std::vector<size_t>& counts) {
        if (counts.empty() || counts[0] < 2) return false;
        for (size_t n : counts)
            if (n != counts[0]) return false;
        return true;
    };
    Delimiter best = Delimiter::Auto;
    size_t bestFields = 0;
    Delimiter firstSplitting = Delimiter::Auto;  // splits the first row, at least
    bool quotingProblem = false;
    for (Delimiter candidate :
         {Delimiter::Tab, Delimiter::Comma, Delimiter::Semicolon, Delimiter::Blank}) {
        bool quoting = false;
        const std::vector<size_t> counts = countFields(candidate, quoting);
        quotingProblem = quotingProblem || quoting;
        if (counts.empty()) continue;
        if (firstSplitting == Delimiter::Auto && counts[0] >= 2) firstSplitting = candidate;
        if (candidate == Delimiter::Blank && best != Delimiter::Auto) break;
        if (consistent(counts) && counts[0] > bestFields) {
            best = candidate;
            bestFields = counts[0];
        }
    }
    // A ragged file is read with the delimiter that splits its first row, so
    // that the message names the ragged row.
    chosen = best != Delimiter::Auto ? best : firstSplitting;
    if (chosen == Delimiter::Auto) {
        const SampleLine* firstRow = nullptr;
        for (const SampleLine& line : sample)
            if (firstRow == nullptr && !(isBlankLine(line.text) || isCommentLine(line.text)))
                firstRow = &line;
        if (firstRow == nullptr) {
            chosen = Delimiter::Comma;  // nothing to split: the reading finds no row
            return;
        }
        // A quote that stops every count before the first row ends (a stray
        // quote, one never closed): the character that the first line holds
        // most often is taken, so that the reading reports the quote as
        // naming the delimiter would.
        if (quotingProblem) {
            size_t most = 0;
            for (Delimiter candidate : {Delimiter::Tab, Delimiter::Comma, Delimiter::Semicolon}) {
                const size_t found = static_cast<size_t>(std::count(
                    firstRow->text.begin(), firstRow->text.end(), delimiterChar(candidate)));
                if (found > most) {
                    most = found;
                    chosen = candidate;
                }
            }
            if (chosen == Delimiter::Auto &&
                contentOf(firstRow->text).find(' ') != std::string_view::npos)
                chosen = Delimiter::Blank;
            if (chosen != Delimiter::Auto) return;
        }
        throw InputError(name + ": cannot tell how the fields are delimited: no row of the first " +
                         std::to_string(kSampleRows) +
                         " splits into two fields or more at a tab, comma, semicolon or blank "
                         "(is it an edge list? name the delimiter with --delimiter, or the "
                         "format with --format)");
    }
}

bool DelimitedRows::nextLine(std::string_view& line, uint64_t& number) {
    if (sampleNext < sample.size()) {
        line = sample[sampleNext].text;
        number = sample[sampleNext].number;
        ++sampleNext;
        return true;
    }
    if (!sample.empty()) {
        std::vector<SampleLine>().swap(sample);
        sampleNext = 0;
    }
    return source->next(line, number);
}

void DelimitedRows::onField(void* bytes, size_t length, void* self) {
    DelimitedRows& rows = *static_cast<DelimitedRows*>(self);
    if (bytes == nullptr) return;  // blanks: the empty text between two blanks
    rows.rowFields.emplace_back(rows.rowBytes.size(), length);
    rows.rowBytes.append(static_cast<const char*>(bytes), length);
}

// The parser ends a row at a carriage return as at a newline (the newline
// of a Windows line end then ends nothing); a carriage return alone inside a
// line would end a second row there, which is refused.
void DelimitedRows::onRowEnd(int, void* self) {
    DelimitedRows& rows = *static_cast<DelimitedRows*>(self);
    if (rows.rowDone) rows.splitLine = true;
    rows.rowDone = true;
}

void DelimitedRows::quotingError(uint64_t number) const {
    throw InputError(name + ", line " + std::to_string(number) +
                     ": a double quote that RFC 4180 does not allow (inside an unquoted field, or "
                     "text after a closing quote)");
}

void DelimitedRows::feed(std::string_view line, uint64_t number) {
    if (chosen == Delimiter::Blank) line = blanksAsSpaces(line, inQuote, blankLine);
    rowLength += line.size();
    if (rowLength > kLongestRow)
        throw InputError(name + ", line " + std::to_string(rowLine) +
                         ": the row runs on for more than " + std::to_string(kLongestRow) +
                         " bytes (a quoted field that is never closed?)");
    if (!parseLine(parser, line, onField, onRowEnd, this)) quotingError(number);
    if (splitLine)
        throw InputError(name + ", line " + std::to_string(number) +
                         ": a carriage return inside the line (are the line ends those of an old "
                         "Mac, a carriage return alone?)");
}

bool DelimitedRows::next(DelimitedRow& row) {
    rowBytes.clear();
    rowFields.clear();
    rowDone = false;
    std::string_view line;
    uint64_t number = 0;
    while (!rowDone) {
        if (!nextLine(line, number)) {
            if (!rowOpen) return false;
            // The file ends inside a quoted field.
            if (csv_fini(&parser, onField, onRowEnd, this) != 0)
                throw InputError(name + ", line " + std::to_string(rowLine) +
                                 ": a quoted field opened here is never closed");
            break;
        }
        if (!rowOpen) {
            if (isBlankLine(line)) {
                ++blanks;
                continue;
            }
            if (isCommentLine(line)) {
                ++comments;
                continue;
            }
            if (splitPlain(line, row.fields)) {
                row.line = number;
                return true;
            }
            rowOpen = true;
            rowLine = number;
            rowLength = 0;
            inQuote = false;
        }
        feed(line, number);
    }
    rowOpen = false;
    row.line = rowLine;
    row.fields.clear();
    for (const auto& [offset, length] : rowFields)
        row.fields.emplace_back(rowBytes.data() + offset, length);
    return true;
}

}  // namespace korvane::prepare
