#ifndef KORVANE_API_QUIETSCOPE_H
#define KORVANE_API_QUIETSCOPE_H

#include <iostream>
#include <mutex>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include <korvane/korvane.h>

#include "run/Console.h"

namespace korvane::api {

// A text buffer that several threads may write to at once (the workers of a
// fit write their diagnostics to standard error).
class LockedBuffer : public std::streambuf {
public:
    std::string text() {
        std::lock_guard<std::mutex> hold(lock);
        return collected;
    }

protected:
    int_type overflow(int_type c) override {
        if (c == traits_type::eof()) return traits_type::not_eof(c);
        std::lock_guard<std::mutex> hold(lock);
        collected.push_back(traits_type::to_char_type(c));
        return c;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        std::lock_guard<std::mutex> hold(lock);
        collected.append(s, static_cast<size_t>(n));
        return n;
    }

private:
    std::mutex lock;
    std::string collected;
};

// While it lives, what the engine says on the console, on standard output
// and on standard error is kept instead of printed: a library says nothing on
// the process's streams. messages() gives it line by line.
class QuietScope {
public:
    QuietScope()
        : sink(&buffer),
          capture(sink),
          output(std::cout.rdbuf(&buffer)),
          errors(std::cerr.rdbuf(&buffer)) {}
    ~QuietScope() {
        std::cout.rdbuf(output);
        std::cerr.rdbuf(errors);
    }
    QuietScope(const QuietScope&) = delete;
    QuietScope& operator=(const QuietScope&) = delete;

    // The engine's refusal as an Error: the last thing it said, else the
    // generic reason.
    [[noreturn]] void refuse(const std::string& fallback) {
        const std::vector<std::string> said = messages();
        throw Error(said.empty() ? fallback : said.back());
    }

    std::vector<std::string> messages() {
        std::vector<std::string> lines;
        std::istringstream text(buffer.text());
        std::string line;
        while (std::getline(text, line))
            if (!line.empty()) lines.push_back(line);
        return lines;
    }

private:
    LockedBuffer buffer;
    std::ostream sink;
    ConsoleCapture capture;
    std::streambuf* output;
    std::streambuf* errors;
};

}  // namespace korvane::api

#endif
