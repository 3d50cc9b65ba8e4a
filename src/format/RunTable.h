#ifndef KORVANE_FORMAT_RUNTABLE_H
#define KORVANE_FORMAT_RUNTABLE_H

#include <cstdio>
#include <cstdlib>
#include <iomanip>
#include <ios>
#include <sstream>
#include <string>
#include <vector>

#include "format/ClassMatchFields.h"

// The run tables: how every run of modes 0 and 1 ended, one line per run in
// OUTDIR/runs_K_I_E.tsv (the suffix of the study's other result files), and
// every refit of mode 2, one line per refit in ESTDIR/refits.tsv (ESTDIR is
// the bootstrap's estimates directory). The engine writes them and
// korvane-summary reads them back.
//
// A table is tab-separated text with one header line, then one line per run,
// appended by concurrent invocations: the lines of different invocations
// interleave in any order, a run number repeats when a range is run again,
// and the last line may be cut short by a kill. The header is the first line
// of the file: the append that finds the file absent or empty writes it in
// the same write as its row, under the lock that every append of the file
// takes (a reader takes a file whose first line is a row for no run table).
//
//   run  bound  iterations  ended  largest_change  relative_bound_change  cpu_seconds  marks
//
// (the first column is "sample" in refits.tsv):
//   run, sample            unsigned integer
//   bound                  the lower bound in fixed notation, with the decimals of the
//                          per-run file modelICL_K_I_E.txt (the same run gives the same
//                          text in both)
//   iterations             EM iterations done
//   ended                  converged | limit | newton-no-step | newton-singular |
//                          diverged | lowered (the last two from mode 3 only)
//   largest_change         the largest parameter change of the last iteration (%.6g),
//                          or "NA" for a run without an iteration
//   relative_bound_change  |change of the bound / bound| over the last iteration (%.6g),
//                          or "NA" where the mode does not compute it
//   cpu_seconds            processor seconds of the run (three decimals)
//   marks                  "-", or a comma-separated list of
//                            extreme:NAME    the parameter NAME (negDenTheta,
//                                            excessTrustTheta[2], ...) at a magnitude
//                                            where its probabilities are 0 or 1 to
//                                            double precision; NAME as the rows of
//                                            korvane-summary's bootstrap table name
//                                            the parameters (classes from 0), which
//                                            its extreme column matches by name
//                            duplicate:K=L   classes K, L (and more, =M ...) whose
//                                            excess-trust parameters agree within
//                                            1e-3: one class split into copies, a
//                                            fit with fewer distinct classes than K
//                            newton-cut:N    N M-steps whose Newton iteration was cut
//                                            short (N >= 1)
//
// refits.tsv has two more columns, classes and agreement: how the refit's
// classes were matched to the generating ones (format/ClassMatchFields.h).
// Tables of older builds lack them, and an older build can append its rows
// to a newer build's table and the other way round, so a reader takes rows
// of either width under either header.

namespace korvane {
namespace run_table {

inline constexpr const char* kRunsPrefix = "runs_";
inline constexpr const char* kExtension = ".tsv";
// In the estimates directory of mode 2, beside the parameters<s>.txt files.
inline constexpr const char* kRefitsFileName = "refits.tsv";

// runs_K_I_E.tsv for the suffix "K_I_E" (format/ResultFileNames.h, studySuffix).
inline std::string runsFileName(const std::string& suffix) {
    return kRunsPrefix + suffix + kExtension;
}

inline constexpr const char* kRunColumn = "run";        // runs_K_I_E.tsv
inline constexpr const char* kSampleColumn = "sample";  // refits.tsv
inline constexpr int kColumnCount = 8;
inline constexpr const char* kColumnsAfterTheFirst[kColumnCount - 1] = {
    "bound",       "iterations", "ended", "largest_change", "relative_bound_change",
    "cpu_seconds", "marks"};

// The header line without its line end, for the first column kRunColumn or
// kSampleColumn.
inline std::string headerLine(const char* firstColumn) {
    std::string line = firstColumn;
    for (const char* column : kColumnsAfterTheFirst) line += std::string("\t") + column;
    return line;
}

inline constexpr int kRefitExtraColumnCount = 2;
inline constexpr const char* kRefitExtraColumns[kRefitExtraColumnCount] = {"classes", "agreement"};

// The header line of refits.tsv without its line end.
inline std::string refitHeaderLine() {
    std::string line = headerLine(kSampleColumn);
    for (const char* column : kRefitExtraColumns) line += std::string("\t") + column;
    return line;
}

// How a run ended: by the mode's own convergence test, at the iteration
// limit, or cut short by a Newton iteration that found no step or met a
// singular curvature.
// Mode 3 also ends a run where a parameter ran off past where the bound
// means anything (diverged), or where an iteration lowered the bound.
enum class Ending { Converged, Limit, NewtonNoStep, NewtonSingular, Diverged, Lowered };
inline constexpr int kEndingCount = 6;
inline constexpr Ending kEndings[kEndingCount] = {Ending::Converged,    Ending::Limit,
                                                  Ending::NewtonNoStep, Ending::NewtonSingular,
                                                  Ending::Diverged,     Ending::Lowered};

inline const char* endingWord(Ending ending) {
    switch (ending) {
        case Ending::Converged:
            return "converged";
        case Ending::Limit:
            return "limit";
        case Ending::NewtonNoStep:
            return "newton-no-step";
        case Ending::NewtonSingular:
            return "newton-singular";
        case Ending::Diverged:
            return "diverged";
        case Ending::Lowered:
            return "lowered";
    }
    return "limit";
}

inline bool parseEnding(const std::string& word, Ending& ending) {
    for (Ending candidate : kEndings)
        if (word == endingWord(candidate)) {
            ending = candidate;
            return true;
        }
    return false;
}

// The field of marks when there is none.
inline constexpr const char* kNoValue = "-";
// A number that was not formed (largest_change of a run without an
// iteration, relative_bound_change where the mode does not form the bound):
// the missing-value word that R and pandas read without being told.
inline constexpr const char* kNoNumber = "NA";
inline constexpr const char* kExtremeMark = "extreme:";
inline constexpr const char* kNewtonCutMark = "newton-cut:";
inline constexpr const char* kDuplicateMark = "duplicate:";
inline constexpr char kDuplicateJoin = '=';
inline constexpr char kMarkSeparator = ',';

struct Marks {
    std::vector<std::string> extremeParameters;  // in the order written
    // Groups of classes that duplicate each other, each in increasing order
    // and of at least two classes.
    std::vector<std::vector<unsigned long>> duplicateClasses;
    unsigned long newtonCuts = 0;  // 0: no newton-cut mark

    bool any() const {
        return !extremeParameters.empty() || !duplicateClasses.empty() || newtonCuts > 0;
    }
};

// NAME or NAME[k]: a letter or underscore, then letters, digits and
// underscores, then optionally a decimal index in brackets.
inline bool isParameterName(const std::string& name) {
    size_t i = 0;
    const auto letter = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    };
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (name.empty() || !letter(name[0])) return false;
    while (i < name.size() && (letter(name[i]) || digit(name[i]))) ++i;
    if (i == name.size()) return true;
    if (name[i] != '[' || name.back() != ']' || i + 2 >= name.size()) return false;
    for (size_t j = i + 1; j + 1 < name.size(); ++j)
        if (!digit(name[j])) return false;
    return true;
}

// "-", or the extreme marks in their order, then the newton-cut mark.
inline std::string marksField(const Marks& marks) {
    if (!marks.any()) return kNoValue;
    std::string field;
    for (const std::string& name : marks.extremeParameters) {
        if (!field.empty()) field += kMarkSeparator;
        field += kExtremeMark + name;
    }
    for (const std::vector<unsigned long>& group : marks.duplicateClasses) {
        if (!field.empty()) field += kMarkSeparator;
        field += kDuplicateMark;
        for (size_t i = 0; i < group.size(); ++i) {
            if (i > 0) field += kDuplicateJoin;
            field += std::to_string(group[i]);
        }
    }
    if (marks.newtonCuts > 0) {
        if (!field.empty()) field += kMarkSeparator;
        field += kNewtonCutMark + std::to_string(marks.newtonCuts);
    }
    return field;
}

// The classes of a duplicate mark: two or more increasing class numbers
// joined by '='; false otherwise.
inline bool parseDuplicateClasses(const std::string& text, std::vector<unsigned long>& group) {
    group.clear();
    size_t start = 0;
    while (true) {
        const size_t end = text.find(kDuplicateJoin, start);
        const std::string number =
            text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (number.empty() || number.size() > 9 ||
            number.find_first_not_of("0123456789") != std::string::npos)
            return false;
        const unsigned long k = std::strtoul(number.c_str(), nullptr, 10);
        if (!group.empty() && k <= group.back()) return false;
        group.push_back(k);
        if (end == std::string::npos) return group.size() >= 2;
        start = end + 1;
    }
}

// False when the field is neither "-" nor a list of whole marks: an unknown
// mark, an empty item, a bad name, a count that is not a positive integer,
// or a second newton-cut mark (a line cut short, or not a run table).
inline bool parseMarksField(const std::string& field, Marks& marks) {
    marks = Marks();
    if (field == kNoValue) return true;
    const std::string extreme = kExtremeMark, newtonCut = kNewtonCutMark,
                      duplicate = kDuplicateMark;
    size_t start = 0;
    while (true) {
        const size_t end = field.find(kMarkSeparator, start);
        const std::string item =
            field.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (item.compare(0, extreme.size(), extreme) == 0) {
            const std::string name = item.substr(extreme.size());
            if (!isParameterName(name)) return false;
            marks.extremeParameters.push_back(name);
        } else if (item.compare(0, duplicate.size(), duplicate) == 0) {
            std::vector<unsigned long> group;
            if (!parseDuplicateClasses(item.substr(duplicate.size()), group)) return false;
            marks.duplicateClasses.push_back(group);
        } else if (item.compare(0, newtonCut.size(), newtonCut) == 0) {
            const std::string count = item.substr(newtonCut.size());
            if (marks.newtonCuts > 0 || count.empty() || count.size() > 9 ||
                count.find_first_not_of("0123456789") != std::string::npos)
                return false;
            marks.newtonCuts = std::strtoul(count.c_str(), nullptr, 10);
            if (marks.newtonCuts == 0) return false;
        } else {
            return false;
        }
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

// One line of a table.
struct Row {
    unsigned long number = 0;  // the run, or the sample of a refit
    double bound = 0.0;
    unsigned long iterations = 0;
    Ending ended = Ending::Limit;
    double largestChange = 0.0;  // not a number when there was no iteration
    bool hasRelativeBoundChange = false;
    double relativeBoundChange = 0.0;
    double cpuSeconds = 0.0;
    Marks marks;
    // refits.tsv only; not matched where the row has no such columns.
    class_fields::ClassFields classes;
};

// A number as %.6g; kNoNumber when it is not a number.
inline std::string shortNumber(double value) {
    if (value != value) return kNoNumber;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.6g", value);
    return buffer;
}

// The line of a row with its line end; boundDecimals are those of the
// per-run file (the bound is written as that file writes it, through a
// stream in fixed notation, so that both hold the same text).
inline std::string rowLine(const Row& row, int boundDecimals) {
    std::ostringstream bound;
    bound << std::fixed << std::setprecision(boundDecimals) << row.bound;
    char seconds[48];
    std::snprintf(seconds, sizeof seconds, "%.3f", row.cpuSeconds);
    return std::to_string(row.number) + "\t" + bound.str() + "\t" + std::to_string(row.iterations) +
           "\t" + endingWord(row.ended) + "\t" + shortNumber(row.largestChange) + "\t" +
           (row.hasRelativeBoundChange ? shortNumber(row.relativeBoundChange)
                                       : std::string(kNoNumber)) +
           "\t" + seconds + "\t" + marksField(row.marks) + "\n";
}

// The line of a refit: a line of rowLine (with or without its line end)
// followed by the classes and agreement fields, with its line end.
inline std::string withClassFields(std::string line, const std::string& classes,
                                   const std::string& agreement) {
    if (!line.empty() && line.back() == '\n') line.pop_back();
    return line + "\t" + classes + "\t" + agreement + "\n";
}

// rowLine of a refit's row with its classes and agreement fields.
inline std::string refitRowLine(const Row& row, int boundDecimals) {
    return withClassFields(rowLine(row, boundDecimals), class_fields::classesField(row.classes),
                           class_fields::agreementField(row.classes));
}

}  // namespace run_table
}  // namespace korvane

#endif
