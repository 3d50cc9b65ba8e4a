#ifndef KORVANE_PREPARE_DELIMITEDROWS_H
#define KORVANE_PREPARE_DELIMITEDROWS_H

#include <csv.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The rows of a delimited text file, read through libcsv with RFC 4180
// quoting: a field in double quotes may hold the delimiter, a line end or a
// doubled quote. The file is read in blocks and fed to the parser a line at a
// time, so that every row knows the line it starts on and no more than one
// row is held; a line without quotes is split without the parser, to the
// same fields. Lines of blanks only, and lines whose first non-blank
// character is '#' or '%' (outside a quoted field), are skipped and counted.
// A UTF-8 byte-order mark at the start is ignored.

namespace korvane::prepare {

enum class Delimiter { Auto, Comma, Tab, Semicolon, Blank };

// "comma", "tab", "semicolon", "blanks".
const char* delimiterName(Delimiter delimiter);

struct DelimitedRow {
    std::vector<std::string_view> fields;  // valid until the next call of next()
    uint64_t line = 0;                     // where the row starts, from 1
};

class DelimitedRows {
public:
    // The longest line, and the longest row (an unclosed quote runs on), in
    // bytes: no edge list comes near it, while a file that is not one (a
    // binary file, a device) stops there instead of filling memory.
    static constexpr size_t kLongestRow = 1 << 20;
    // The lines looked at to choose the delimiter.
    static constexpr size_t kSampleRows = 64;

    // Reads from the open file; fileName is for messages. With
    // Delimiter::Auto the delimiter is chosen from the first rows: the one of
    // tab, comma and semicolon that splits them all into the same number of
    // fields, the most fields winning (tab, then comma, on a tie); blanks
    // (runs of spaces and tabs) when none does. Throws InputError.
    DelimitedRows(std::FILE* file, std::string fileName, Delimiter delimiter);
    ~DelimitedRows();
    DelimitedRows(const DelimitedRows&) = delete;
    DelimitedRows& operator=(const DelimitedRows&) = delete;

    Delimiter delimiter() const { return chosen; }
    // The next row; false at the end of the file. Throws InputError on a
    // quoting error, an unclosed quote, a line or row too long, a read error.
    bool next(DelimitedRow& row);

    uint64_t commentLines() const { return comments; }
    uint64_t blankLines() const { return blanks; }

private:
    class LineSource;
    struct SampleLine {
        std::string text;
        uint64_t number;
    };

    bool nextLine(std::string_view& line, uint64_t& number);
    bool splitPlain(std::string_view line, std::vector<std::string_view>& fields) const;
    void feed(std::string_view line, uint64_t number);
    [[noreturn]] void quotingError(uint64_t number) const;
    void chooseDelimiter();
    static void onField(void* bytes, size_t length, void* self);
    static void onRowEnd(int terminator, void* self);

    std::string name;
    std::unique_ptr<LineSource> source;
    Delimiter chosen;
    csv_parser parser;
    std::vector<SampleLine> sample;  // read ahead for the delimiter, then replayed
    size_t sampleNext = 0;
    uint64_t comments = 0;
    uint64_t blanks = 0;

    // The row being parsed.
    std::string rowBytes;
    std::vector<std::pair<size_t, size_t>> rowFields;  // offset, length in rowBytes
    bool rowOpen = false;
    bool rowDone = false;
    bool splitLine = false;  // a second row ended on one line
    uint64_t rowLine = 0;
    size_t rowLength = 0;
    bool inQuote = false;   // blanks: whether a tab is inside a quoted field
    std::string blankLine;  // blanks: the line with its tabs outside quotes made spaces
};

}  // namespace korvane::prepare

#endif
