#ifndef KORVANE_SUMMARY_TSVTABLE_H
#define KORVANE_SUMMARY_TSVTABLE_H

#include <string>
#include <vector>

// A table written as tab-separated text with one header line, the shape that
// R's read.delim and pandas' read_csv(sep="\t") read without options.

namespace korvane {

class TsvTable {
public:
    explicit TsvTable(std::vector<std::string> header);

    // A row must have as many cells as the header.
    void addRow(std::vector<std::string> cells);

    size_t numOfRows() const { return rows.size(); }
    const std::vector<std::string>& row(size_t index) const { return rows[index]; }

    // Header and rows, each line ended by a newline.
    std::string toText() const;

private:
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
};

// A text cell as written: as it is, or, when it holds a double quote, a tab
// or a line end, in double quotes with each of its own doubled (RFC 4180),
// which R's read.delim and pandas' read_csv(sep="\t") read back as the text.
std::string tsvTextCell(const std::string& text);

// A number with 10 significant digits (the precision of the result files);
// NaN and infinities as NA, the missing-value mark both readers know.
std::string formatNumber(double value);

}  // namespace korvane

#endif
