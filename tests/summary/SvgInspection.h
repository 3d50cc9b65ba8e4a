#ifndef KORVANE_TESTS_SUMMARY_SVGINSPECTION_H
#define KORVANE_TESTS_SUMMARY_SVGINSPECTION_H

// Looking into the charts that korvane-summary writes: counting elements by
// their class and reading an attribute of the first element of a class.

#include <cmath>
#include <cstdlib>
#include <regex>
#include <string>

namespace summarytest {

// Occurrences of the text in the document.
inline size_t countOf(const std::string& svg, const std::string& text) {
    size_t count = 0;
    for (size_t at = svg.find(text); at != std::string::npos; at = svg.find(text, at + 1)) ++count;
    return count;
}

// Elements with class="name".
inline size_t countClass(const std::string& svg, const std::string& name) {
    return countOf(svg, "class=\"" + name + "\"");
}

// The numeric attribute of the first element with class="name", or NaN.
inline double attributeOfClass(const std::string& svg, const std::string& name,
                               const std::string& attribute) {
    const size_t at = svg.find("class=\"" + name + "\"");
    if (at == std::string::npos) return std::nan("");
    const size_t begin = svg.rfind('<', at);
    const size_t end = svg.find('>', at);
    const std::string element = svg.substr(begin, end - begin);
    std::smatch match;
    if (!std::regex_search(element, match, std::regex(" " + attribute + "=\"([-0-9.]+)\"")))
        return std::nan("");
    return std::atof(match[1].str().c_str());
}

// The y of the text element holding exactly the content, or NaN.
inline double textY(const std::string& svg, const std::string& content) {
    const size_t at = svg.find(">" + content + "</text>");
    if (at == std::string::npos) return std::nan("");
    const std::string element = svg.substr(svg.rfind("<text", at), at - svg.rfind("<text", at));
    std::smatch match;
    if (!std::regex_search(element, match, std::regex(" y=\"([-0-9.]+)\""))) return std::nan("");
    return std::atof(match[1].str().c_str());
}

}  // namespace summarytest

#endif
