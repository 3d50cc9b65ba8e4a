#ifndef KORVANE_TESTS_API_LIBRARYTESTSUPPORT_H
#define KORVANE_TESTS_API_LIBRARYTESTSUPPORT_H

// The small network the library's tests hand over from memory (the
// monastery of examples/), what they need to compare the library with the
// files of the programs, and a table of refusals.

#include <gtest/gtest.h>
#include <korvane/korvane.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

namespace api_test {

struct Ties {
    std::vector<int64_t> from, to;
    std::vector<double> value;
};

inline std::string monasteryFile() {
    return std::string(KORVANE_SOURCE_DIR) + "/examples/sampson-monastery.txt";
}

// The monastery's ties, as its network file holds them.
inline Ties monasteryTies() {
    std::ifstream in(monasteryFile());
    Ties ties;
    long n = 0;
    in >> n;
    int64_t a, b;
    double v;
    while (in >> a >> b >> v) {
        ties.from.push_back(a);
        ties.to.push_back(b);
        ties.value.push_back(v);
    }
    return ties;
}

inline korvane::api::Network monastery() {
    const Ties ties = monasteryTies();
    return korvane::api::Network::fromIds(ties.from.data(), ties.to.data(), ties.value.data(),
                                          ties.from.size());
}

inline std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::string fixed10(double x) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(10) << x;
    return text.str();
}

// A configuration of the monastery for the estimation modes, and more lines.
inline std::string monasteryConfiguration(const std::string& more) {
    return "Model_Type\t1\nData_File\t" + monasteryFile() + "\nData_Format\t0\nDelim\t1\n" + more;
}

// A call that the library must refuse with an Error whose message holds
// says.
struct Refusal {
    const char* name;
    std::function<void()> call;
    const char* says;
};

inline void expectRefusals(const std::vector<Refusal>& cases) {
    for (const Refusal& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.name << ": no error";
        } catch (const korvane::api::Error& error) {
            EXPECT_NE(std::string::npos, std::string(error.what()).find(c.says))
                << c.name << ": " << error.what();
        }
    }
}

}  // namespace api_test

#endif
