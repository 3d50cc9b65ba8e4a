// What the package's bindings share: the network of the ties an R call
// hands over, and the library's refusals as R errors.

#ifndef KORVANE_R_BINDINGS_H
#define KORVANE_R_BINDINGS_H

#include <Rcpp.h>

#include <korvane/korvane.h>

#include <vector>

namespace korvane_r {

// The network prepared from the R side's list of ties: kind ("labels" or
// "ids"), from, to, value and the tie rules (positive_min, negative_max,
// repeated, vertex_order).
korvane::api::Network network(const Rcpp::List& ties);

// Runs a call of the library and turns its refusal into an R error with the
// same message (Rcpp's own conversion would prefix the R call).
template <typename Call>
auto guarded(Call call) -> decltype(call()) {
    try {
        return call();
    } catch (const korvane::api::Error& error) {
        throw Rcpp::exception(error.what(), false);
    }
}

// The first count uniforms of the process's generator after the core seeds
// it as a fit per vertex does (process_generator.cpp), for the tests.
std::vector<double> processDraws(unsigned seed1, unsigned seed2, int count);

}  // namespace korvane_r

#endif
