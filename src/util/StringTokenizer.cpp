#include "util/StringTokenizer.h"

#include <cstdlib>

namespace korvane {

StringTokenizer::StringTokenizer(const std::string& _str, const std::string& _delim) {
    if (_str.empty() || _delim.empty()) return;

    token_str = _str;
    delim = _delim;
    const std::string::size_type dlen = delim.length();

    // Collapse every run of delimiters to one, so that no token is empty.
    std::string::size_type pos = 0;
    while ((pos = token_str.find(delim, pos)) != std::string::npos) {
        pos += dlen;
        while (token_str.compare(pos, dlen, delim) == 0) token_str.erase(pos, dlen);
    }

    if (token_str.compare(0, dlen, delim) == 0) token_str.erase(0, dlen);

    pos = token_str.rfind(delim);
    if (pos != std::string::npos && pos + dlen == token_str.length()) token_str.erase(pos, dlen);
}

int StringTokenizer::countTokens() {
    if (token_str.empty()) return 0;
    int count = 1;
    std::string::size_type pos = 0;
    while ((pos = token_str.find(delim, pos)) != std::string::npos) {
        count++;
        pos += delim.length();
    }
    return count;
}

bool StringTokenizer::hasMoreTokens() {
    return !token_str.empty();
}

std::string StringTokenizer::nextToken() {
    return nextToken(delim);
}

int StringTokenizer::nextIntToken() {
    return std::atoi(nextToken().c_str());
}

long StringTokenizer::nextLongToken() {
    return std::atol(nextToken().c_str());
}

double StringTokenizer::nextDoubleToken() {
    return std::atof(nextToken().c_str());
}

// With a delimiter other than the stored one nothing was collapsed for it, so
// empty tokens can come out; an empty delimiter matches at the start and
// consumes nothing.
std::string StringTokenizer::nextToken(const std::string& delimiter) {
    if (token_str.empty()) return "";
    std::string token;
    std::string::size_type pos = token_str.find(delimiter);
    if (pos == std::string::npos) {
        token = token_str;
        token_str.clear();
    } else {
        token = token_str.substr(0, pos);
        token_str = token_str.substr(pos + delimiter.length());
    }
    return token;
}

std::string StringTokenizer::remainingString() {
    return token_str;
}

// Each search restarts where the last occurrence was erased, so an occurrence
// formed across the erased text, starting before that point, is kept.
std::string StringTokenizer::filterNextToken(const std::string& filterStr) {
    std::string token = nextToken();
    if (filterStr.empty()) return token;
    std::string::size_type pos = 0;
    while ((pos = token.find(filterStr, pos)) != std::string::npos)
        token.erase(pos, filterStr.length());
    return token;
}

}  // namespace korvane
