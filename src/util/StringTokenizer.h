#ifndef KORVANE_UTIL_STRINGTOKENIZER_H
#define KORVANE_UTIL_STRINGTOKENIZER_H

#include <string>

namespace korvane {

// Splits one line of text at a delimiter string. Runs of delimiters count as
// one and a delimiter at either end is ignored, so no token is ever empty.
// Numbers convert with atoi/atol/atof semantics: leading number or 0.
class StringTokenizer {
public:
    StringTokenizer(const std::string& _str, const std::string& _delim);
    ~StringTokenizer() = default;
    StringTokenizer(const StringTokenizer&) = default;
    StringTokenizer& operator=(const StringTokenizer&) = default;

    int countTokens();
    bool hasMoreTokens();
    std::string nextToken();
    int nextIntToken();
    long nextLongToken();
    double nextDoubleToken();
    std::string nextToken(const std::string& delimiter);
    std::string remainingString();
    std::string filterNextToken(const std::string& filterStr);

private:
    std::string token_str;
    std::string delim;
};

}  // namespace korvane

#endif
