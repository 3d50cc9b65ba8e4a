/*
 * Reads a best-model file in two stages: the constructor checks and stores the labelled
 * parameters, then nextRow() delivers the tau rows one at a time. The number of classes found in
 * the first stage fixes the width that each row must have. The byte offset and line number just
 * after the tau label are kept, so that countRows() and rewind() can start at the rows without
 * reading the parameters again. Malformed content is thrown as InputError with the file and line.
 */
#include "summary/BestModelFile.h"

#include <cmath>

#include "format/ModelFileLabels.h"
#include "summary/TauRowScan.h"
#include "summary/TextFields.h"

namespace korvane {

namespace {

// "1 value", "2 values".
std::string valueCount(size_t count) {
    return std::to_string(count) + (count == 1 ? " value" : " values");
}

// Text that parses to an infinity or a NaN is refused too.
bool isFiniteNumber(const std::string& text, double& value) {
    return parseDouble(text, value) && std::isfinite(value);
}

}  // namespace

BestModelReader::BestModelReader(const std::string& path)
    : path_(path), file_(path), lines_(std::make_unique<ByteFileLines>(file_)) {
    namespace label = model_file_label;
    // The line of each label and what the line after it holds: K values,
    // one value, or nothing (posDenTheta:, and tau: whose rows follow).
    enum class Values { Classes, One, None };
    // The kind of values decides which pointer is set: classes for Classes, one for One, and
    // neither for None. They point into parameters_, so storing a value through them fills the
    // reader's own fields.
    struct Line {
        const char* label;
        Values values;
        std::vector<std::string>* classes;
        std::string* one;
    };
    // The file must follow this order exactly. alpha has to come before excessTrustTheta, whose
    // length is checked against it.
    const Line layout[] = {
        {label::alpha, Values::Classes, &parameters_.alpha, nullptr},
        {label::excessTrustTheta, Values::Classes, &parameters_.excessTrustTheta, nullptr},
        {label::negDenTheta, Values::One, nullptr, &parameters_.negDenTheta},
        {label::posDenTheta, Values::None, nullptr, nullptr},
        {label::negRecTheta, Values::One, nullptr, &parameters_.negRecTheta},
        {label::posRecTheta, Values::One, nullptr, &parameters_.posRecTheta},
        {label::tau, Values::None, nullptr, nullptr},
    };
    std::vector<std::string> fields;
    for (const Line& entry : layout) {
        const bool present = readLine(line_);
        // At the end of the file an empty string is split instead of line_, so that fields holds
        // nothing left over from an earlier line.
        splitFieldsInto(present ? line_ : std::string(), fields);
        if (!present && lineNumber_ == 0)
            throw InputError(path +
                             ": empty file (a best-model file of modes 0 and 1 begins "
                             "with 'alpha:')");
        if (!present || fields.size() != 1 || fields[0] != entry.label) {
            std::string problem =
                std::string("expected the label '") + entry.label + "', found " +
                (present ? quotedText(line_) : std::string("the end of the file"));
            double number = 0.0;
            // A single number on the first line suggests a fitted model file for mode 2, so the
            // message names that mix-up instead of a damaged file.
            if (lineNumber_ == 1 && fields.size() == 1 && parseDouble(fields[0], number))
                problem +=
                    " (a fitted model file for mode 2 begins with N; a best-model file "
                    "of modes 0 and 1 with 'alpha:')";
            else
                problem += " (not a best-model file of modes 0 and 1, or one cut short)";
            fail(problem);
        }
        if (entry.values == Values::None) continue;
        const char* const name = entry.label;
        if (!readLine(line_))
            fail(std::string("the file ends where the values of '") + name + "' should be");
        splitFieldsInto(line_, fields);
        // The parsed number serves only as a check; what is stored is the text of the field, so
        // the value keeps the digits it had in the file.
        for (size_t i = 0; i < fields.size(); ++i) {
            double value = 0.0;
            if (!isFiniteNumber(fields[i], value))
                fail("value " + std::to_string(i + 1) + " of '" + name + "' is " +
                     quotedText(fields[i]) + ", not a finite number");
        }
        if (entry.values == Values::One) {
            if (fields.size() != 1)
                fail(std::string("expected one value of '") + name + "', found " +
                     std::to_string(fields.size()));
            *entry.one = fields[0];
            continue;
        }
        // An empty line is refused here, so alpha has at least one entry and a tau row at least
        // one column.
        if (fields.empty()) fail(std::string("no values of '") + name + "'");
        if (entry.classes == &parameters_.excessTrustTheta &&
            fields.size() != parameters_.alpha.size())
            fail(valueCount(fields.size()) + " of '" + name + "' for " +
                 std::to_string(parameters_.alpha.size()) + " class proportions");
        *entry.classes = fields;
    }
    firstRow_ = lines_->offset();
    firstRowLine_ = lineNumber_;
}

bool BestModelReader::readLine(std::string& line) {
    if (!lines_->next(line)) return false;
    ++lineNumber_;
    return true;
}

// The line named is the last one read; when the file ends too early, that is its last line.
void BestModelReader::fail(const std::string& problem) const {
    throw InputError(whereInFile(path_, lineNumber_) + problem);
}

bool BestModelReader::nextRow(TauRow& row) {
    const size_t numOfClasses = parameters_.numOfClasses();
    for (;;) {
        // The offset is taken before reading, because afterwards it already points past this row.
        const uint64_t start = lines_->offset();
        if (!readLine(line_)) break;
        splitFieldsInto(line_, row.fields);
        if (row.fields.empty()) {
            if (blankLine_ == 0) blankLine_ = lineNumber_;
            continue;
        }
        if (blankLine_ != 0)
            throw InputError(whereInFile(path_, blankLine_) + kBlankLineBetweenTauRows);
        if (row.fields.size() != numOfClasses)
            fail(tauRowWidthProblem(row.fields.size(), numOfClasses));
        row.values.resize(numOfClasses);
        for (size_t k = 0; k < numOfClasses; ++k)
            if (!parseTauValue(row.fields[k], row.values[k]))
                fail(tauValueProblem(k, row.fields[k]));
        ++rowsRead_;
        lastRowStart_ = start;
        lastRowLine_ = lineNumber_;
        return true;
    }
    // The last row, where a file cut short ends, once the end is reached.
    if (rowsRead_ > 0 && !lastRowChecked_) {
        std::string last;
        // Only at the end is it known which row was last, so its text is read again from the saved
        // offset. The flag spares further calls at the end from repeating this, and a file without
        // rows skips it.
        ByteFileLines(file_, lastRowStart_).next(last);
        const std::string problem = lastTauRowProblem(splitFields(last));
        if (!problem.empty()) throw InputError(whereInFile(path_, lastRowLine_) + problem);
        lastRowChecked_ = true;
    }
    return false;
}

uint64_t BestModelReader::countRows() const {
    // The offset is that of the first row, hence the line number one past the label. The reader's
    // own counters are not changed.
    return countTauRows(file_, firstRow_, firstRowLine_ + 1, parameters_.numOfClasses());
}

void BestModelReader::rewind() {
    lines_ = std::make_unique<ByteFileLines>(file_, firstRow_);
    lineNumber_ = firstRowLine_;
    // With rowsRead_ at 0 the saved start and line of the last row are not used until a new row
    // has replaced them, so they need no reset.
    rowsRead_ = 0;
    blankLine_ = 0;
    lastRowChecked_ = false;
}

}  // namespace korvane
