/*
 * Decides once, at construction, whether numbers may bypass the stream's formatting, and hands the
 * buffered text over in blocks.
 */
#include "util/IntegerLines.h"

#include <locale>

namespace korvane {

namespace {

bool writesPlainIntegers(const std::ostream& out) {
    const std::ios_base::fmtflags flags = out.flags();
    const std::ios_base::fmtflags base = flags & std::ios_base::basefield;
    // With no base flag set a stream also prints decimal; a pending width would pad the first
    // number.
    return (base == std::ios_base::dec || base == 0) && (flags & std::ios_base::showpos) == 0 &&
           out.width() == 0 && out.getloc() == std::locale::classic();
}

}  // namespace

IntegerLines::IntegerLines(std::ostream& stream) : out(stream), plain(writesPlainIntegers(stream)) {
    // The spare room is needed because number() checks the size only after appending.
    if (plain) buffer.reserve(kFlushSize + 64);
}

IntegerLines::~IntegerLines() {
    flush();
}

void IntegerLines::flush() {
    if (buffer.empty()) return;
    out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    buffer.clear();
}

}  // namespace korvane
