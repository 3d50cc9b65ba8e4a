/*
 * Reads run tables that may have been damaged by a killed program, keeping the sound rows and
 * listing the rest with reasons. runTableOfLines checks the header, then passes each terminated
 * line to parseRow, whose non-empty answer sends the line to the skipped list. Only a first line
 * that is no header at all, whole or cut, is an error, as the file is then something else. The
 * rows keep repeated run numbers; callers that count runs pass them through oneRowPerNumber, and
 * isPossibleBound tells which bounds can be used as results.
 */
#include "summary/RunTables.h"

#include <cmath>
#include <cstdint>
#include <unordered_map>

#include "summary/TextFields.h"

namespace korvane {

namespace {

// Built from kEndings, so the message follows the list when an ending is added.
std::string endingWords() {
    std::string words;
    for (run_table::Ending ending : run_table::kEndings) {
        if (!words.empty()) words += ", ";
        words += run_table::endingWord(ending);
    }
    return words;
}

// Compares the text, since equal column names may sit at different addresses.
bool isRefitTable(const char* firstColumn) {
    return std::string(firstColumn) == run_table::kSampleColumn;
}

// Reads one data line into row; on failure returns why, else "". A row of
// refits.tsv may have the classes and agreement fields or not, whatever the
// header: builds of either kind append to one table.
std::string parseRow(const std::vector<std::string>& fields, const char* firstColumn,
                     run_table::Row& row) {
    // These names start after the first column, so names[i] belongs to fields[i + 1]; the first
    // column's name comes in as firstColumn.
    const char* const* names = run_table::kColumnsAfterTheFirst;
    const size_t narrow = static_cast<size_t>(run_table::kColumnCount);
    const size_t wide = narrow + static_cast<size_t>(run_table::kRefitExtraColumnCount);
    const bool refits = isRefitTable(firstColumn);
    // The count is checked before any field is indexed. The wide form is accepted for refit tables
    // only.
    if (fields.size() != narrow && !(refits && fields.size() == wide))
        return "expected " + std::to_string(narrow) +
               (refits ? " or " + std::to_string(wide) : std::string()) +
               " tab-separated fields, found " + std::to_string(fields.size()) +
               " (a line cut short, as by a kill)";
    const auto bad = [](const char* column, const std::string& field) {
        return "the " + std::string(column) + " field " + quotedText(field) + " is not ";
    };
    // The extra limit keeps run numbers within 32 bits even where the parsed type is wider:
    // 4294967295 passes and 4294967296 is refused.
    if (!parseUnsigned(fields[0], row.number) || row.number > UINT32_MAX)
        return bad(firstColumn, fields[0]) + "a run number";
    if (!parseDouble(fields[1], row.bound)) return bad(names[0], fields[1]) + "a number";
    if (!parseUnsigned(fields[2], row.iterations)) return bad(names[1], fields[2]) + "a count";
    if (!run_table::parseEnding(fields[3], row.ended))
        return bad(names[2], fields[3]) + "one of " + endingWords();
    // A missing change becomes NaN here, while the relative change below has a flag of its own
    // that readers must test before using the value.
    if (fields[4] == run_table::kNoNumber)
        row.largestChange = std::nan("");
    else if (!parseDouble(fields[4], row.largestChange))
        return bad(names[3], fields[4]) + "a number or " + run_table::kNoNumber;
    row.hasRelativeBoundChange = fields[5] != run_table::kNoNumber;
    if (row.hasRelativeBoundChange && !parseDouble(fields[5], row.relativeBoundChange))
        return bad(names[4], fields[5]) + "a number or " + run_table::kNoNumber;
    if (!parseDouble(fields[6], row.cpuSeconds)) return bad(names[5], fields[6]) + "a number";
    if (!run_table::parseMarksField(fields[7], row.marks))
        return bad(names[6], fields[7]) + std::string(run_table::kNoValue) + " or a list of " +
               run_table::kExtremeMark + "NAME and " + run_table::kNewtonCutMark + "N";
    // A narrow row leaves row.classes as it was, so the caller must pass a fresh row for each
    // line.
    if (fields.size() == wide && !class_fields::parseClassFields(fields[8], fields[9], row.classes))
        return "the " + std::string(run_table::kRefitExtraColumns[0]) + " and " +
               run_table::kRefitExtraColumns[1] + " fields " + quotedText(fields[8]) + " and " +
               quotedText(fields[9]) + " are not " + class_fields::kNotMatched + " and " +
               class_fields::kNoAgreement + ", nor " + class_fields::kKept + " or " +
               class_fields::kReorderedPrefix +
               "C0,C1,... (a reordering of the classes) with a share from 0 to 1 in " +
               std::to_string(class_fields::kAgreementDecimals) + " decimals";
    return "";
}

}  // namespace

RunTableFile readRunTable(const std::string& path, const char* firstColumn) {
    bool lastLineEnded = true;
    const std::vector<std::string> lines = readLines(path, lastLineEnded);
    return runTableOfLines(path, lines, lastLineEnded, firstColumn);
}

RunTableFile runTableOfLines(const std::string& path, const std::vector<std::string>& lines,
                             bool lastLineEnded, const char* firstColumn) {
    RunTableFile file;
    const std::string header = run_table::headerLine(firstColumn);
    // refits.tsv has a wider header from newer builds; the narrow one is a
    // start of it.
    const std::string longestHeader =
        isRefitTable(firstColumn) ? run_table::refitHeaderLine() : header;
    // The first line with fields is taken as the header; blank lines before it are passed over but
    // still counted in the reported line numbers.
    bool headerSeen = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::vector<std::string> fields = splitFields(lines[i]);
        if (fields.empty()) continue;
        // Can be true for the last line alone, as every earlier one was ended by the start of the
        // next.
        const bool unterminated = i + 1 == lines.size() && !lastLineEnded;
        if (!headerSeen) {
            headerSeen = true;
            std::string joined;
            for (const std::string& field : fields) joined += (joined.empty() ? "" : "\t") + field;
            // For tables other than the refits both headers are the same text, so the second
            // comparison changes nothing.
            if (joined == header || joined == longestHeader) continue;
            // The header is written with one write; a kill can cut it, and
            // the next append starts on a new line.
            if (joined.size() < longestHeader.size() &&
                longestHeader.compare(0, joined.size(), joined) == 0) {
                // A cut header still counts as the header, so the following lines are read as rows
                // and the runs appended later are not lost.
                file.skipped.push_back(
                    {i + 1, lines[i], "the header line cut short, as by a kill"});
                continue;
            }
            throw InputError(whereInFile(path, i + 1) + "expected the header line " +
                             quotedText(longestHeader, 200) + ", found " + quotedText(lines[i]) +
                             " (not a run table)");
        }
        // A last line without its line end may have lost fields or digits,
        // even when what is left reads as a row.
        run_table::Row row;
        // An unterminated line is never parsed, so row stays untouched and is dropped with the
        // reason given.
        const std::string reason = unterminated
                                       ? "the last line has no line end (cut short, as by a kill)"
                                       : parseRow(fields, firstColumn, row);
        if (!reason.empty()) {
            file.skipped.push_back({i + 1, lines[i], reason});
            continue;
        }
        file.rows.push_back(row);
    }
    return file;
}

// Gives one row per run number, in the order in which the numbers first appear. Bounds of -50 for
// run 1, -40 for run 2, then -45 and NaN for run 1 become run 1 with -45 and run 2 with -40.
std::vector<run_table::Row> oneRowPerNumber(const std::vector<run_table::Row>& rows) {
    std::vector<run_table::Row> kept;
    // Holds positions in kept, not pointers, which would dangle when the vector grows.
    std::unordered_map<unsigned long, size_t> index;
    for (const run_table::Row& row : rows) {
        const auto found = index.find(row.number);
        if (found == index.end()) {
            index.emplace(row.number, kept.size());
            kept.push_back(row);
            continue;
        }
        run_table::Row& counted = kept[found->second];
        // A NaN gives way to any number and never replaces one; equal bounds keep the earlier row.
        // The whole row is replaced, so the ending and marks stay with their bound.
        if (!std::isnan(row.bound) && (std::isnan(counted.bound) || row.bound > counted.bound))
            counted = row;
    }
    return kept;
}

bool isPossibleBound(double bound) {
    // Zero passes; a positive number, NaN and either infinity do not. The test for infinity is
    // needed for the negative one, which would pass the comparison with 0.
    return !std::isnan(bound) && bound <= 0.0 && !std::isinf(bound);
}

}  // namespace korvane
