/*
 * Finds the study table of a directory, checks it line by line and hands back its rows, the index
 * of the chosen one and the network's name. readStudyTable does the work: it tells a table that is
 * absent (false) from one that breaks the layout (InputError), settles the header first, and then
 * tests each row alone and against the rows before it. studyNetworkName builds on it and adds a
 * test that the name can be shown in a chart's title.
 */
#include "summary/StudyTableFile.h"

#include <filesystem>
#include <system_error>

#include "format/ResultFileNames.h"
#include "format/StudyTable.h"
#include "summary/TextFields.h"

namespace korvane {

namespace {

// The tab-separated fields of a line as written: empty fields kept (the
// network's name may be empty), a carriage return at the end dropped.
std::vector<std::string> tabFields(const std::string& line) {
    // N tabs give N + 1 fields, so an empty line gives one empty field and "a\t\tb" gives "a", ""
    // and "b". Keeping the empty ones is what lets the caller compare field counts and index
    // fields by column.
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? tab : tab - start));
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    return fields;
}

// The position of a column in study_table::kColumns, or -1 for a name that is not there.
// readStudyTable casts the result to size_t and indexes with it unchecked, so a name passed here
// must be one of kColumns.
int column(const char* name) {
    for (int c = 0; c < study_table::kColumnCount; ++c)
        if (std::string(study_table::kColumns[c]) == name) return c;
    return -1;
}

}  // namespace

bool readStudyTable(const std::string& directory, StudyTable& table) {
    namespace fs = std::filesystem;
    // Clears whatever the caller's object held, so that the tests on table.rows.empty() below see
    // the rows of this file alone. After a throw the table may be partly filled.
    table = StudyTable();
    table.path = directory + "/" + study_table::kFileName;
    std::error_code problem;
    // The link itself is looked at, not its target, so a dangling link counts as a table that is
    // there. An error other than "no such file", such as a directory without search permission,
    // also goes on to the reading below instead of passing for "no table".
    const fs::file_status status = fs::symlink_status(table.path, problem);
    if (!fs::exists(status) && (!problem || problem == std::errc::no_such_file_or_directory))
        return false;
    const std::string& path = table.path;
    const std::vector<std::string> lines = readLines(path);
    if (lines.empty())
        throw InputError(path + ": empty file (a study table begins with the header line " +
                         quotedText(study_table::headerLine(), 200) + ")");
    const std::vector<std::string> header = tabFields(lines[0]);
    // Columns beyond the known ones are accepted, but the known ones must come first and in order.
    // That is why positions in kColumns can serve as field indices in the rows.
    bool headerMatches = header.size() >= static_cast<size_t>(study_table::kColumnCount);
    for (int c = 0; headerMatches && c < study_table::kColumnCount; ++c)
        headerMatches = header[static_cast<size_t>(c)] == study_table::kColumns[c];
    if (!headerMatches)
        throw InputError(whereInFile(path, 1) + "expected the header line " +
                         quotedText(study_table::headerLine(), 200) + ", found " +
                         quotedText(lines[0]));
    const size_t kColumn = static_cast<size_t>(column("K"));
    const size_t suffixColumn = static_cast<size_t>(column("suffix"));
    const size_t chosenColumn = static_cast<size_t>(column("chosen"));
    const size_t networkColumn = static_cast<size_t>(column("network"));
    bool hasChosen = false;
    for (size_t i = 1; i < lines.size(); ++i) {
        // A blank line is passed over but still counted, since the line numbers in messages come
        // from i and not from the number of rows.
        if (splitFields(lines[i]).empty()) continue;
        const std::string where = whereInFile(path, i + 1);
        const std::vector<std::string> fields = tabFields(lines[i]);
        if (fields.size() != header.size())
            throw InputError(where + "expected " + std::to_string(header.size()) +
                             " tab-separated fields, as the header has, found " +
                             std::to_string(fields.size()) + " in " + quotedText(lines[i]));
        StudyTableRow row;
        row.lineNumber = i + 1;
        unsigned long k = 0;
        // K must be from 1 to 4294967295, the range of 32 bits.
        if (!parseUnsigned(fields[kColumn], k) || k == 0 || k > 0xffffffffUL)
            throw InputError(where + "K is " + quotedText(fields[kColumn]) + ", not a class count");
        const std::string& suffix = fields[suffixColumn];
        // The suffix is put into a best-model file name and parsed back, so the table accepts the
        // same suffixes as the names of the result files. The parse also fills row.suffix.
        if (!parseResultFileName(resultFileName(kBestModelPrefix, suffix), kBestModelPrefix,
                                 row.suffix))
            throw InputError(where + "the suffix is " + quotedText(suffix) +
                             ", not K_I_E (class count, iteration limit and E-step limit)");
        // A row with K 5 and the suffix 4_100_10 is refused here, as the two would name different
        // studies.
        if (row.suffix.numOfClasses != k)
            throw InputError(where + "the suffix " + suffix +
                             " is not of K = " + std::to_string(k));
        const std::string& chosen = fields[chosenColumn];
        if (chosen != "0" && chosen != "1")
            throw InputError(where + "chosen is " + quotedText(chosen) + ", not 0 or 1");
        row.chosen = chosen == "1";
        if (row.chosen) {
            // hasChosen is needed beside chosenRow, whose default of 0 is also the index of a real
            // row. The earlier chosen row is already in table.rows by now, so chosen() can give
            // its line number.
            if (hasChosen)
                throw InputError(where + "a second row with chosen 1 (the first is on line " +
                                 std::to_string(table.chosen().lineNumber) + ")");
            hasChosen = true;
            // The row is appended at the end of this pass, so the size before that is the index it
            // will get.
            table.chosenRow = table.rows.size();
        }
        const std::string& network = fields[networkColumn];
        // The first row sets the name. The test is on the rows and not on the name, because an
        // empty name is valid and must also match on the later rows.
        if (table.rows.empty())
            table.network = network;
        else if (network != table.network)
            throw InputError(where + "the network is " + quotedText(network) + ", but " +
                             quotedText(table.network) + " on line " +
                             std::to_string(table.rows.front().lineNumber));
        table.rows.push_back(row);
    }
    if (table.rows.empty())
        throw InputError(path + ": no rows after the header (a study table has a row per K)");
    if (!hasChosen) throw InputError(path + ": no row has chosen 1 (the chosen K)");
    return true;
}

std::string studyNetworkName(const std::string& directory) {
    StudyTable table;
    if (!readStudyTable(directory, table)) return "";
    // Every row holds the same network, so the message can point to the first one, which a true
    // result from readStudyTable guarantees to exist.
    if (!isShowableText(table.network))
        throw InputError(whereInFile(table.path, table.rows.front().lineNumber) + "the network " +
                         quotedText(table.network) +
                         " holds a control character or is not UTF-8 text, which a chart's "
                         "title cannot show; give the name with --name");
    return table.network;
}

}  // namespace korvane
