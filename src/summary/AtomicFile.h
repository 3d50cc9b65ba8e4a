#ifndef KORVANE_SUMMARY_ATOMICFILE_H
#define KORVANE_SUMMARY_ATOMICFILE_H

#include <string>

namespace korvane {

// Writes the text to a temporary file beside path and renames it over path,
// so that the file is either the old one or the whole new text, never a
// part. Returns false (removing the temporary file, leaving any old file)
// when it cannot be created, written or renamed.
bool writeFileAtomically(const std::string& path, const std::string& text);

}  // namespace korvane

#endif
