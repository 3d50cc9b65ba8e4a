// The configuration table of docs/configuration.md against the settings
// structures: a default changed in one place and not the other fails here.

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "network/EngineSettings.h"
#include "var/SamplerSettings.h"

namespace {

// One row of the table: its keys (in backticks in the first cell) and the
// cells of the estimation and the bootstrap column.
struct TableRow {
    // The order is that of the table cell, because a key's place here picks its number out of a
    // cell such as "1, 2".
    std::vector<std::string> keys;
    std::string estimation;
    std::string bootstrap;
};

// Splits one row at its bars: "| `A` | 1 | 2 |" gives " `A` ", " 1 " and " 2 ". The blanks around
// each text stay in the cell, so the callers have to allow for them.
std::vector<std::string> cellsOf(const std::string& line) {
    std::vector<std::string> cells;
    std::istringstream text(line);
    std::string cell;
    std::getline(text, cell, '|');  // before the first bar
    while (std::getline(text, cell, '|')) cells.push_back(cell);
    // Blanks or a carriage return behind the closing bar would otherwise count as a fourth cell,
    // and documentedTable() would skip the row.
    if (!cells.empty() && cells.back().find_first_not_of(" \r") == std::string::npos)
        cells.pop_back();
    return cells;
}

// The rows of the table under "## Keys and defaults", by key.
std::map<std::string, TableRow> documentedTable() {
    const std::string path = std::string(KORVANE_DOCS) + "/configuration.md";
    std::ifstream page(path);
    // A fatal assertion needs a function that returns void, so an unreadable page is only recorded
    // here. The map then stays empty and the test stops at its first lookup.
    EXPECT_TRUE(page.is_open()) << "cannot read " << path;
    std::map<std::string, TableRow> rows;
    std::string line;
    bool inSection = false;
    while (std::getline(page, line)) {
        // A "### " heading does not begin with "## ", so it leaves the section as it is; any other
        // "## " heading ends it.
        if (line.rfind("## ", 0) == 0) inSection = line == "## Keys and defaults";
        if (!inSection || line.rfind("| `", 0) != 0) continue;
        const std::vector<std::string> cells = cellsOf(line);
        // A key in a skipped row is reported by the test as having no row.
        if (cells.size() != 3) continue;
        TableRow row{{}, cells[1], cells[2]};
        // Takes the text between each pair of backticks: "`A`, `B`" gives A and then B.
        for (size_t open = cells[0].find('`'); open != std::string::npos;) {
            const size_t close = cells[0].find('`', open + 1);
            row.keys.push_back(cells[0].substr(open + 1, close - open - 1));
            open = cells[0].find('`', close + 1);
        }
        // Each key gets a copy of the whole row, so a lookup by one key still tells how many keys
        // share the cells.
        for (const std::string& key : row.keys) rows[key] = row;
    }
    return rows;
}

// The numbers a cell starts with, "a, b" or "a each" (then one per key).
std::vector<double> leadingNumbers(const std::string& cell, size_t keys) {
    std::vector<double> numbers;
    const char* p = cell.c_str();
    for (;;) {
        char* end = nullptr;
        const double value = std::strtod(p, &end);
        // strtod skips leading blanks and leaves `end` at `p` when it finds no number, so " 1, 2"
        // gives 1 and 2 and a cell of words gives nothing.
        if (end == p) break;
        numbers.push_back(value);
        p = end;
        if (*p != ',') break;
        ++p;
    }
    // With two keys, "30 each" becomes {30, 30}. `p` stands right behind the number here, so "
    // each" has to follow it directly.
    if (numbers.size() == 1 && std::string(p).find(" each") == 0) numbers.assign(keys, numbers[0]);
    return numbers;
}

enum class Column { Estimation, Bootstrap };

struct DocumentedDefault {
    const char* key;
    Column column;
    double value;  // the structure's default
};

TEST(ConfigurationTableTest, DocumentedDefaultsAreTheSettingsDefaults) {
    const korvane::EngineSettings engine;
    const korvane::SamplerSettings sampler;
    const DocumentedDefault cases[] = {
        {"Max_Num_Of_EM_Iterations", Column::Estimation,
         static_cast<double>(engine.maxNumOfEMIterations)},
        {"Max_Num_Of_E_Steps", Column::Estimation, static_cast<double>(engine.maxNumOfESteps)},
        {"Min_Tau", Column::Estimation, engine.minTau},
        {"Min_Alpha", Column::Estimation, engine.minAlpha},
        {"Tau_Precision", Column::Estimation, engine.tauPrecision},
        {"ParamPrecision", Column::Estimation, engine.paramPrecision},
        {"Max_Num_Of_EM_Iterations", Column::Bootstrap,
         static_cast<double>(sampler.maxNumOfEMIterations)},
        {"Max_Num_Of_E_Steps", Column::Bootstrap, static_cast<double>(sampler.maxNumOfESteps)},
        {"Min_Tau", Column::Bootstrap, sampler.minTau},
        {"Min_Alpha", Column::Bootstrap, sampler.minAlpha},
    };
    const std::map<std::string, TableRow> table = documentedTable();
    for (const DocumentedDefault& c : cases) {
        const char* column = c.column == Column::Estimation ? "estimation" : "bootstrap";
        const auto found = table.find(c.key);
        ASSERT_NE(table.end(), found) << "the configuration table has no row for " << c.key;
        const TableRow& row = found->second;
        // The search below ends inside the row, because documentedTable() files a row only under
        // keys the row holds.
        size_t position = 0;
        while (row.keys[position] != c.key) ++position;
        const std::string& cell = c.column == Column::Estimation ? row.estimation : row.bootstrap;
        const std::vector<double> numbers = leadingNumbers(cell, row.keys.size());
        // Fatal, because numbers[position] below is only within range when there is one number per
        // key.
        ASSERT_EQ(row.keys.size(), numbers.size())
            << "the " << column << " cell of " << c.key << " should give one default per key, "
            << "but is \"" << cell << "\"";
        // The comparison is exact: the decimal on the page has to convert to the very double the
        // structure holds.
        EXPECT_EQ(c.value, numbers[position])
            << "docs/configuration.md gives " << numbers[position] << " as the " << column
            << " default of " << c.key << ", the settings " << c.value;
    }
    // The model type each mode requires.
    const std::string& estimationType = table.at("Model_Type").estimation;
    const std::string& bootstrapType = table.at("Model_Type").bootstrap;
    EXPECT_NE(std::string::npos,
              estimationType.find("must be " + std::to_string(korvane::NR_MM_EXCESS_TRUST_GRAPH)))
        << estimationType;
    EXPECT_NE(std::string::npos,
              bootstrapType.find("must be " +
                                 std::to_string(korvane::BOOTSTRAP_NR_MM_EXCESS_TRUST_GRAPH)))
        << bootstrapType;
}

}  // namespace
