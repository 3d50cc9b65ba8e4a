/*
 * Turns a delimited text file into ties. DelimitedRows supplies the rows. readDelimited holds back
 * the first row, and sometimes the second, until it knows whether the first is a header and which
 * columns to use. RowReader then checks each data row and passes its sender, receiver and value to
 * the TieCollector, held rows first so that file order is kept. Columns count from 0 inside the
 * code and from 1 in options and messages. Problems with the options are thrown as UsageError,
 * problems with the file's content as InputError.
 */
#include "prepare/DelimitedInput.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "prepare/NumberText.h"
#include "prepare/PrepareError.h"

namespace korvane::prepare {

namespace {

// A row kept while the header row is decided.
struct HeldRow {
    std::vector<std::string> fields;
    uint64_t line = 0;
    // Copies the text, because the views in a DelimitedRow are valid only until the next call of
    // next(), and the header decision may read a second row.
    explicit HeldRow(const DelimitedRow& row) : line(row.line) {
        for (std::string_view field : row.fields) fields.emplace_back(field);
    }
};

// True when no character is other than a digit. The empty string passes too, which is why
// namesColumn tests for it separately.
bool isPosition(const std::string& column) {
    return column.find_first_not_of("0123456789") == std::string::npos;
}

bool namesColumn(const std::string& column) {
    return !column.empty() && !isPosition(column);
}

std::string lowered(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

std::string quoted(std::string_view text) {
    return "'" + std::string(text) + "'";
}

// The columns picked, from 0; value none when the ties have no value.
struct Columns {
    size_t source = 0;
    size_t target = 1;
    std::optional<size_t> value;
};

// A column option as a field index: a position from 1 within the first
// row's fields, or a header name (case does not matter).
size_t resolveColumn(const std::string& column, const char* role,
                     const std::vector<std::string>* header, size_t fields,
                     const std::string& fileName, uint64_t firstLine) {
    // Digits are taken as a position even when a header exists, so a column whose header is "2020"
    // can be picked only by its position.
    if (isPosition(column)) {
        // Text of more than 18 characters is replaced by "0", so std::stoull can't overflow and
        // the range check below refuses it. With three fields, "3" gives index 2, while "0" and
        // "4" are refused.
        const unsigned long long position = std::stoull(column.size() > 18 ? "0" : column);
        if (position < 1 || position > fields)
            throw UsageError("--" + std::string(role) + " " + column + ": " + fileName + " line " +
                             std::to_string(firstLine) + " has " + std::to_string(fields) +
                             " fields, numbered from 1");
        return static_cast<size_t>(position - 1);
    }
    if (header == nullptr)
        throw UsageError("--" + std::string(role) + " " + quoted(column) + " is a name, but " +
                         fileName +
                         " has no header row (give --header yes, or the column's position)");
    const std::string wanted = lowered(withoutBlanks(column));
    std::string names;
    // The first match wins when two header fields have the same name. The names passed on the way
    // are collected for the error message, which is reached only when none matched.
    for (size_t i = 0; i < header->size(); ++i) {
        if (lowered(withoutBlanks((*header)[i])) == wanted) return i;
        names += (i == 0 ? "" : ", ") + quoted(withoutBlanks((*header)[i]));
    }
    throw InputError(fileName + ", line " + std::to_string(firstLine) + ": no column named " +
                     quoted(column) + " for --" + role + "; the header row names " + names);
}

// The header row is decided from the first two rows: it is one when the
// value column holds a number in the second row and no number of any form
// (not even "1e999", "nan" or "0x10") in the first, as
// "source,target,rating" above "6,2,4" does. Without a value column the
// sender and receiver columns decide the same way (integers below, text
// that is no number above); a file of text labels without values gives no
// such sign and needs --header yes. A first row of numbers is always data,
// so that a value that cannot be read is reported, not dropped with a
// header.
bool looksLikeHeader(const HeldRow& first, const HeldRow* second, const Columns& columns) {
    // A row too short for the column counts as no match here instead of failing, since the second
    // row's field count hasn't been checked yet. RowReader refuses a ragged row later.
    auto fieldIs = [](const HeldRow& row, size_t column, bool integer) {
        if (column >= row.fields.size()) return false;
        const std::string_view field = withoutBlanks(row.fields[column]);
        double value = 0;
        return integer ? isIntegerText(field) : readNumber(field, value);
    };
    auto text = [](const HeldRow& row, size_t column) {
        return column < row.fields.size() && !looksLikeNumber(row.fields[column]);
    };
    auto differs = [&](size_t column, bool integer) {
        // With a single row there is nothing to compare, so only a value column that isn't a
        // number makes it a header: "source,target,rating" alone is a header with no data, while
        // "a,b" alone is a tie.
        if (second == nullptr) return !integer && text(first, column);
        return fieldIs(*second, column, integer) && text(first, column);
    };
    if (columns.value) return differs(*columns.value, false);
    // One column is enough: "id,name" above "7,bob" is a header because of its first column,
    // although "bob" is no integer.
    return differs(columns.source, true) || differs(columns.target, true);
}

class RowReader {
public:
    // Keeps references to the file name and the collector, so both must outlive the reader. The
    // picked columns must lie below the given field count, as add() indexes with them unchecked.
    RowReader(const std::string& fileName, const PrepareOptions& options, TieCollector& ties,
              const Columns& columns, size_t fields)
        : name(fileName),
          picked(columns),
          expectedFields(fields),
          constantSign(options.constantSign),
          collector(ties) {}

    void add(const std::vector<std::string_view>& fields, uint64_t line) {
        // Must come before the fields are indexed: once the count matches, each picked column is
        // known to exist in the row.
        if (fields.size() != expectedFields)
            throw InputError(name + ", line " + std::to_string(line) + ": " +
                             std::to_string(fields.size()) + " field" +
                             (fields.size() == 1 ? "" : "s") + ", but the rows before have " +
                             std::to_string(expectedFields) + " (a ragged row)");
        // The value for ties without a value column: the constant sign if one is set, otherwise 1.
        // A value column overwrites it below.
        double value = constantSign != 0 ? constantSign : 1.0;
        if (picked.value) {
            const std::string_view text = fields[*picked.value];
            if (!readNumber(text, value))
                throw InputError(
                    name + ", line " + std::to_string(line) + ": the value in column " +
                    std::to_string(*picked.value + 1) + " is " +
                    (withoutBlanks(text).empty() ? std::string("empty") : quoted(text)) +
                    (looksLikeNumber(text) ? ", not a finite decimal number" : ", not a number"));
        }
        const std::string_view source = withoutBlanks(fields[picked.source]);
        const std::string_view target = withoutBlanks(fields[picked.target]);
        // The sender is checked first, so a row with two bad labels reports the sender's. A null
        // result means that the label is accepted.
        if (const char* problem = labelProblem(source)) refuseLabel(line, picked.source, problem);
        if (const char* problem = labelProblem(target)) refuseLabel(line, picked.target, problem);
        collector.addLine(source, target, value, line);
    }

private:
    [[noreturn]] void refuseLabel(uint64_t line, size_t column, const char* problem) const {
        throw InputError(name + ", line " + std::to_string(line) + ": the label in column " +
                         std::to_string(column + 1) + " " + problem);
    }

    const std::string& name;
    Columns picked;
    size_t expectedFields;
    int constantSign;
    TieCollector& collector;
};

// "commas", "tabs", "semicolons", "blanks".
std::string delimiterPlural(Delimiter delimiter) {
    const std::string name = delimiterName(delimiter);
    return name == "blanks" ? name : name + "s";
}

// The --delimiter word that names it.
std::string delimiterOption(Delimiter delimiter) {
    const std::string name = delimiterName(delimiter);
    return name == "blanks" ? "blank" : name;
}

// Index 1 gives "2", or "2 (target)" with a header. The index must lie within the header row,
// which resolveColumn ensures.
std::string describeColumn(size_t index, const std::vector<std::string>* header) {
    std::string text = std::to_string(index + 1);
    if (header != nullptr) text += " (" + std::string(withoutBlanks((*header)[index])) + ")";
    return text;
}

}  // namespace

DelimitedLayout readDelimited(std::FILE* file, const std::string& fileName,
                              const PrepareOptions& options, TieCollector& ties) {
    // The constructor already reads ahead and settles the delimiter, so it can be asked for before
    // the first row is read.
    DelimitedRows rows(file, fileName, options.delimiter);
    DelimitedLayout layout;
    layout.delimiter = rows.delimiter();

    DelimitedRow row;
    if (!rows.next(row))
        throw InputError(fileName + ": no rows: the file holds only comment or blank lines");
    // The first row fixes the field count for the file, whether it proves to be a header or data.
    const HeldRow first(row);
    std::optional<HeldRow> second;
    const size_t fields = first.fields.size();
    layout.fields = fields;

    // A row of one field with the sender and receiver left at their
    // defaults: the delimiter named is not the file's, and the columns the
    // user never typed are not to blame.
    if (fields < 2 && options.delimiter != Delimiter::Auto) {
        const auto& given = options.delimitedOnlyGiven;
        const bool columnGiven = std::find(given.begin(), given.end(), "--source") != given.end() ||
                                 std::find(given.begin(), given.end(), "--target") != given.end();
        // If either column was typed, the check is left to resolveColumn, whose message names the
        // option at fault.
        if (!columnGiven)
            throw UsageError(fileName + ", line " + std::to_string(first.line) +
                             " holds one field when split at " + delimiterPlural(layout.delimiter) +
                             " (--delimiter " + delimiterOption(layout.delimiter) +
                             "), and a tie needs a sender and a receiver: name the delimiter the "
                             "file uses, or leave --delimiter out to have it found");
    }

    // The positions of the default columns; names wait for the header.
    const bool named = namesColumn(options.sourceColumn) || namesColumn(options.targetColumn) ||
                       namesColumn(options.valueColumn);
    // A column given by name implies a header row under Auto. When the header is ruled out,
    // resolveColumn refuses the name instead.
    bool header = options.header == HeaderRow::Yes || (options.header == HeaderRow::Auto && named);
    if (options.header == HeaderRow::Auto && !named) {
        Columns guess;
        guess.source =
            resolveColumn(options.sourceColumn, "source", nullptr, fields, fileName, first.line);
        guess.target =
            resolveColumn(options.targetColumn, "target", nullptr, fields, fileName, first.line);
        // A constant sign means that no value column is read, so the header is then judged by the
        // sender and receiver columns.
        if (options.constantSign == 0) {
            if (!options.valueColumn.empty())
                guess.value = resolveColumn(options.valueColumn, "value", nullptr, fields, fileName,
                                            first.line);
            else if (fields >= 3)
                guess.value = 2;
        }
        // This overwrites the views in row, hence the copies. At the end of the file second stays
        // empty and looksLikeHeader gets a null pointer.
        if (rows.next(row)) second.emplace(row);
        header = looksLikeHeader(first, second ? &*second : nullptr, guess);
    }
    layout.headerRow = header;

    // Points into first, which must therefore stay alive and unchanged while names is used.
    const std::vector<std::string>* names = header ? &first.fields : nullptr;
    Columns columns;
    columns.source =
        resolveColumn(options.sourceColumn, "source", names, fields, fileName, first.line);
    columns.target =
        resolveColumn(options.targetColumn, "target", names, fields, fileName, first.line);
    if (options.constantSign == 0) {
        if (!options.valueColumn.empty())
            columns.value =
                resolveColumn(options.valueColumn, "value", names, fields, fileName, first.line);
        else if (fields >= 3 && columns.source != 2 && columns.target != 2)
            columns.value = 2;
    }
    // Compared after resolving, since a position and a name can mean the same column, such as "1"
    // and the header name of the first field.
    if (columns.source == columns.target)
        throw UsageError("the sender and the receiver are both column " +
                         describeColumn(columns.source, names));
    if (columns.value && (*columns.value == columns.source || *columns.value == columns.target))
        throw UsageError("the value column " + describeColumn(*columns.value, names) +
                         " is also the sender's or the receiver's");
    layout.source = describeColumn(columns.source, names);
    layout.target = describeColumn(columns.target, names);
    if (columns.value) layout.value = describeColumn(*columns.value, names);

    RowReader reader(fileName, options, ties, columns, fields);
    // Reused for both held rows, because add() takes views while HeldRow owns strings.
    std::vector<std::string_view> views;
    auto addHeld = [&](const HeldRow& held) {
        views.assign(held.fields.begin(), held.fields.end());
        reader.add(views, held.line);
        ++layout.rows;
    };
    // A header row is neither handed over nor counted. The second row, if it was read, is data in
    // either case and has to go in before the loop continues with the third.
    if (!header) addHeld(first);
    if (second) addHeld(*second);
    second.reset();
    while (rows.next(row)) {
        reader.add(row.fields, row.line);
        ++layout.rows;
    }
    // Called once the last row is in; an exception from a bad row leaves the function before this
    // point.
    ties.finish();
    // Read after the loop, since the counters grow as next() skips lines and are complete only at
    // the end of the file.
    layout.commentLines = rows.commentLines();
    layout.blankLines = rows.blankLines();
    return layout;
}

}  // namespace korvane::prepare
