// Lines without quotes are split without libcsv: every such line must give
// the fields libcsv gives it, for every delimiter.

#include <csv.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "prepare/DelimitedRows.h"

namespace {

using korvane::prepare::DelimitedRow;
using korvane::prepare::DelimitedRows;
using korvane::prepare::Delimiter;

// The fields of one line as libcsv reads it, configured as DelimitedRows
// configures it (blanks: tabs as spaces, the empty text between blanks
// dropped).
std::vector<std::string> libcsvFields(std::string line, Delimiter delimiter) {
    struct Fields {
        std::vector<std::string> texts;
        static void field(void* bytes, size_t length, void* self) {
            if (bytes != nullptr)
                static_cast<Fields*>(self)->texts.emplace_back(static_cast<char*>(bytes), length);
        }
    };
    const bool blanks = delimiter == Delimiter::Blank;
    csv_parser parser;
    csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI | (blanks ? CSV_EMPTY_IS_NULL : 0));
    const char separator = delimiter == Delimiter::Comma       ? ','
                           : delimiter == Delimiter::Semicolon ? ';'
                           : delimiter == Delimiter::Tab       ? '\t'
                                                               : ' ';
    csv_set_delim(&parser, static_cast<unsigned char>(separator));
    if (blanks)
        for (char& c : line)
            if (c == '\t') c = ' ';
    line += "\n";
    Fields fields;
    csv_parse(&parser, line.data(), line.size(), Fields::field, nullptr, &fields);
    csv_fini(&parser, Fields::field, nullptr, &fields);
    csv_free(&parser);
    return fields.texts;
}

// The fields of each row of text read by DelimitedRows.
std::vector<std::vector<std::string>> rowsOf(const std::string& text, Delimiter delimiter) {
    std::FILE* file = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    EXPECT_NE(file, nullptr);
    std::vector<std::vector<std::string>> rows;
    {
        DelimitedRows reader(file, "lines", delimiter);
        DelimitedRow row;
        while (reader.next(row)) rows.emplace_back(row.fields.begin(), row.fields.end());
    }
    std::fclose(file);
    return rows;
}

TEST(DelimitedRowsTest, PlainLinesSplitAsLibcsvSplitsThem) {
    const std::vector<std::string> lines = {
        "a,b,1",         " a , b , -1 ", "a,,b",           ",a,",        ",,",
        "\ta\t,\t b \t", "a\t\tb",       "\ta\tb\t",       " a  b\t c ", "a \t b",
        "a;b; c ;",      " ; ;x",        "x y,z;w\tv",     "a\vb,\fc",   "a,b,1\r",
        "a b 1 \r",      "single",       "  spaced  out ", "\t\t\tend",  "a,b,c,d,e,f,g",
    };
    for (Delimiter delimiter :
         {Delimiter::Comma, Delimiter::Tab, Delimiter::Semicolon, Delimiter::Blank}) {
        std::string text;
        std::vector<std::vector<std::string>> expected;
        for (const std::string& line : lines) {
            text += line + "\n";
            expected.push_back(libcsvFields(line, delimiter));
        }
        const std::vector<std::vector<std::string>> rows = rowsOf(text, delimiter);
        ASSERT_EQ(rows.size(), expected.size()) << korvane::prepare::delimiterName(delimiter);
        for (size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(rows[i], expected[i])
                << korvane::prepare::delimiterName(delimiter) << ", line '" << lines[i] << "'";
    }
}

// A quoted field that runs over lines still reads as one row, and a plain
// line after it splits at its own delimiters.
TEST(DelimitedRowsTest, QuotedRowsStillGoThroughLibcsv) {
    const std::vector<std::vector<std::string>> rows =
        rowsOf("a,\"b,\nc\",1\n \"q\" , r ,2\nx, y ,3\n", Delimiter::Comma);
    const std::vector<std::vector<std::string>> expected = {
        {"a", "b,\nc", "1"}, {"q", "r", "2"}, {"x", "y", "3"}};
    EXPECT_EQ(rows, expected);
}

}  // namespace
