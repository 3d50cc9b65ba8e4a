/*
 * Collects rows of ready-made text cells under a header and joins them into one tab-separated
 * text. Cells are written as they come, so a text that may hold tabs, quotes or line ends has to
 * go through tsvTextCell before addRow.
 */
#include "summary/TsvTable.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <utility>

namespace korvane {

TsvTable::TsvTable(std::vector<std::string> columns) : header(std::move(columns)) {}

void TsvTable::addRow(std::vector<std::string> cells) {
    // A wrong width is a mistake of the calling code, not of an input file, hence logic_error.
    if (cells.size() != header.size())
        throw std::logic_error("TsvTable::addRow: row width differs from the header");
    rows.push_back(std::move(cells));
}

namespace {
void appendLine(std::string& text, const std::vector<std::string>& cells) {
    for (size_t i = 0; i < cells.size(); ++i) {
        if (i > 0) text += '\t';
        text += cells[i];
    }
    text += '\n';
}
}  // namespace

std::string TsvTable::toText() const {
    std::string text;
    appendLine(text, header);
    for (const auto& cells : rows) appendLine(text, cells);
    return text;
}

std::string tsvTextCell(const std::string& text) {
    if (text.find_first_of("\"\t\n\r") == std::string::npos) return text;
    std::string quoted = "\"";
    // The text a"b becomes "a""b".
    for (const char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string formatNumber(double value) {
    if (!std::isfinite(value)) return "NA";
    if (value == 0.0) return "0";  // no "-0" from a difference of equal numbers
    char buffer[32];
    // 1.0 / 3 gives 0.3333333333; a longest result such as -1.234567891e-308 has 17 characters and
    // fits the buffer.
    std::snprintf(buffer, sizeof buffer, "%.10g", value);
    return buffer;
}

}  // namespace korvane
