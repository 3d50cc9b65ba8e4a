// The process-wide generator of the standalone R math library (Debian's
// r-mathlib) inside R. The core draws from it where the programs do: the
// random starts of the fits per vertex (seeded by seedRandomGenerator) and
// mode 2's sequential samples; the library's samples, refits and the starts
// over the received-sign sums come from streams of their own
// (random/CounterStream.h) and draw nothing from it.
//
// R's own library exports functions of the same names that draw from R's
// generator, and the standalone shared library, loaded the usual way inside
// R, would bind its unif_rand to R's; Debian's static archive is not
// position-independent, so it cannot go into the package's shared library.
// So the package loads the shared one itself, with its own symbols first
// (RTLD_DEEPBIND), and hands the core's calls to it: the draws and the seed
// are those of the standalone library, as in the programs, and R's
// generator is neither used nor moved. The core's files that call these are
// compiled with MATHLIB_STANDALONE (src/Makevars), so that they call these
// names and not R's own (Rf_rbinom, ...).

// This file includes neither Rcpp nor Rmath.h, whose macros would rename
// the functions it defines to R's.

#include <dlfcn.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "model/ProcessSeed.h"

namespace {

struct StandaloneRmath {
    double (*rbinom)(double, double) = nullptr;
    void (*rmultinom)(int, double*, int, int*) = nullptr;
    double (*runif)(double, double) = nullptr;
    void (*set_seed)(unsigned int, unsigned int) = nullptr;
};

template <class Function>
void bind(void* library, const char* name, Function& into) {
    void* found = dlsym(library, name);
    if (found == nullptr)
        throw std::runtime_error(std::string("korvane: the standalone R math library has no ") +
                                 name);
    into = reinterpret_cast<Function>(found);
}

void* openStandalone() {
#ifdef RTLD_DEEPBIND
    const int flags = RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND;
#else
    // Where there is no RTLD_DEEPBIND (macOS), a library's symbols already
    // bind within it.
    const int flags = RTLD_NOW | RTLD_LOCAL;
#endif
    for (const char* name : {"libRmath.so.1", "libRmath.so"})
        if (void* library = dlopen(name, flags)) return library;
    throw std::runtime_error(
        std::string("korvane: the standalone R math library (libRmath.so.1; Debian package "
                    "r-mathlib) cannot be loaded: ") +
        dlerror());
}

// Whether the library's runif draws from its own generator (Marsaglia's
// multicarry, seeded by set_seed). It would not if another part of the
// process had loaded the library first the usual way, binding it to R's
// generator. Leaves the generator seeded as a fit seeds it for 0 and 0; the
// core seeds it before it draws.
bool drawsItsOwn(const StandaloneRmath& functions) {
    unsigned first = 1234567u;
    unsigned second = 7654321u;
    functions.set_seed(first, second);
    first = 36969u * (first & 0177777u) + (first >> 16);
    second = 18000u * (second & 0177777u) + (second >> 16);
    const double expected = ((first << 16) ^ (second & 0177777u)) * 2.328306437080797e-10;
    return functions.runif(0, 1) == expected;
}

const StandaloneRmath& standalone() {
    static const StandaloneRmath loaded = [] {
        void* library = openStandalone();
        StandaloneRmath functions;
        bind(library, "rbinom", functions.rbinom);
        bind(library, "rmultinom", functions.rmultinom);
        bind(library, "runif", functions.runif);
        bind(library, "set_seed", functions.set_seed);
        if (!drawsItsOwn(functions))
            throw std::runtime_error(
                "korvane: the standalone R math library in this R session draws from R's "
                "generator (another package loaded it before korvane): the core's draws would "
                "not be the programs'");
        return functions;
    }();
    return loaded;
}

}  // namespace

extern "C" {

double rbinom(double n, double p) {
    return standalone().rbinom(n, p);
}

void rmultinom(int n, double* prob, int K, int* counts) {
    standalone().rmultinom(n, prob, K, counts);
}

double runif(double a, double b) {
    return standalone().runif(a, b);
}

void set_seed(unsigned int seed1, unsigned int seed2) {
    standalone().set_seed(seed1, seed2);
}
}

namespace korvane_r {

std::vector<double> processDraws(unsigned seed1, unsigned seed2, int count) {
    korvane::seedRandomGenerator(seed1, seed2);
    std::vector<double> draws;
    for (int i = 0; i < count; ++i) draws.push_back(runif(0, 1));
    return draws;
}

}  // namespace korvane_r
