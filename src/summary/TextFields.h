#ifndef KORVANE_SUMMARY_TEXTFIELDS_H
#define KORVANE_SUMMARY_TEXTFIELDS_H

#include <istream>
#include <stdexcept>
#include <string>
#include <vector>

// Strict reading of the numeric text files that korvane writes. The program
// itself reads numbers with atof semantics (text without a number reads as
// 0); a summary must not turn a truncated or foreign file into zeros, so
// every field here has to be a whole number or the file is reported.

namespace korvane {

// A file that is missing, unreadable or not in the expected layout. The
// message names the file (and the line when there is one).
class InputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// All lines of the file, without their line ends (a carriage return before
// the newline is dropped too). Throws InputError when it cannot be read.
std::vector<std::string> readLines(const std::string& path);
// The same, also telling whether the last line ends with a line end (true for
// an empty file): a last line without one may have been cut short.
std::vector<std::string> readLines(const std::string& path, bool& lastLineEnded);
// The lines of a text as readLines gives those of a file holding it.
std::vector<std::string> linesOf(std::istream& text, bool& lastLineEnded);
std::vector<std::string> linesOf(const std::string& text, bool& lastLineEnded);

// " (the reason)" of errno after an open that failed, or "" when it says
// none.
std::string openError();

// The tab-separated fields of a line, each trimmed of blanks. Empty fields
// are dropped, so trailing tabs (written after every value of some files)
// add nothing.
std::vector<std::string> splitFields(const std::string& line);
// The same into fields, whose strings keep their storage from line to line:
// for readers that stream many rows.
void splitFieldsInto(const std::string& line, std::vector<std::string>& fields);

// True when the whole text is one number (decimal or exponent notation; "nan"
// and "inf" included, since the program can write them).
bool parseDouble(const std::string& text, double& value);
// True when the whole text is a decimal integer without sign.
bool parseUnsigned(const std::string& text, unsigned long& value);

// The fields of line lineNumber (1-based, for the message) of the file as
// numbers. Throws InputError naming the file and line on a bad field.
std::vector<double> parseNumberLine(const std::string& path, size_t lineNumber,
                                    const std::string& line);

// The text in single quotes for a message, tabs and other control characters
// written as escapes (\t, \x01), cut after limit characters with "...".
std::string quotedText(const std::string& text, size_t limit = 60);

// Whether the text is UTF-8 without control characters: text that an SVG
// document (XML) can hold, for a name in a chart's title.
bool isShowableText(const std::string& text);

// A message prefix "FILE line N: ".
std::string whereInFile(const std::string& path, size_t lineNumber);

}  // namespace korvane

#endif
