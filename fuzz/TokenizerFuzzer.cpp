// The tokenizer that every reader splits its lines with. The first byte
// chooses the delimiter's length (1 to 3) and the bytes after it are the
// delimiter, then a second delimiter of one to three bytes for the one-off
// form of nextToken and the filter, then the text. Besides memory errors it
// checks the properties that the readers rely on: countTokens counts exactly
// the tokens that nextToken returns, and with a one-character delimiter the
// tokens are the non-empty fields of the text, in order.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "util/StringTokenizer.h"

using korvane::StringTokenizer;

namespace {

// The fields of the text between single delimiter characters, empty ones
// left out: what a one-character delimiter must give.
std::vector<std::string> nonEmptyFields(const std::string& text, char delim) {
    std::vector<std::string> fields;
    std::string current;
    for (char c : text) {
        if (c == delim) {
            if (!current.empty()) fields.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) fields.push_back(current);
    return fields;
}

std::string take(const uint8_t*& data, size_t& size, size_t count) {
    if (count > size) count = size;
    std::string text(reinterpret_cast<const char*>(data), count);
    data += count;
    size -= count;
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint8_t shape = data[0];
    ++data;
    --size;
    const std::string delim = take(data, size, 1 + shape % 3);
    const std::string other = take(data, size, 1 + (shape / 3) % 3);
    const std::string text = take(data, size, size);

    {
        StringTokenizer tokens(text, delim);
        int remaining = tokens.countTokens();
        std::vector<std::string> read;
        while (tokens.hasMoreTokens()) {
            read.push_back(tokens.nextToken());
            --remaining;
            if (tokens.countTokens() != remaining)
                fuzz::fail("countTokens does not fall by one per token");
        }
        if (remaining != 0) fuzz::fail("countTokens counted more tokens than nextToken gave");
        if (!tokens.nextToken().empty() || tokens.nextIntToken() != 0 ||
            tokens.nextDoubleToken() != 0.0)
            fuzz::fail("an exhausted tokenizer still gives a token");
        if (delim.size() == 1 && read != nonEmptyFields(text, delim[0]))
            fuzz::fail("the tokens are not the non-empty fields of the text");
    }

    // The other operations, in an order chosen by the shape byte.
    StringTokenizer tokens(text, delim);
    StringTokenizer copy = tokens;
    for (int step = 0; step < 64 && copy.hasMoreTokens(); ++step) {
        switch ((shape + step * (1 + (shape >> 5))) % 8) {
            case 0:
                copy.nextIntToken();
                break;
            case 1:
                copy.nextLongToken();
                break;
            case 2:
                copy.nextDoubleToken();
                break;
            case 3:
                copy.nextToken(other);
                break;
            case 4:
                copy.filterNextToken(other);
                break;
            case 5:
                copy.nextToken(std::string());
                break;
            default: {
                const std::string before = copy.remainingString();
                const std::string token = copy.nextToken();
                if (before.compare(0, token.size(), token) != 0)
                    fuzz::fail("a token is not the start of the remaining text");
            }
        }
    }
    tokens = copy;
    tokens.countTokens();
    return 0;
}
