// The core's models and samplers can also draw from the process-wide
// generator of the standalone R math library (rbinom, rmultinom, runif):
// the programs' sequential samples and the random starts of modes 0 to 2.
// The library never makes those draws: its samples and starts come from
// streams of their own (random/CounterStream.h). Inside R the standalone
// library cannot stand behind them either: Debian's static archive is not
// position-independent, so it cannot go into the package's shared library,
// and the shared one would bind its unif_rand to R's, drawing from R's
// generator. So the package defines the three as refusals, which Rcpp turns
// into an R error: a call never draws from another generator. The core's
// files that call them are compiled with MATHLIB_STANDALONE (src/Makevars),
// so that they call these names and not R's own (Rf_rbinom, ...).

#include <stdexcept>
#include <string>

namespace {

[[noreturn]] void refuse(const char* name) {
    throw std::logic_error(std::string("korvane: ") + name +
                           " draws from the process's generator, which the R package does not "
                           "have: the library's samples and starts use streams of their own");
}

}  // namespace

extern "C" {

double rbinom(double, double) {
    refuse("rbinom");
}

void rmultinom(int, double*, int, int*) {
    refuse("rmultinom");
}

double runif(double, double) {
    refuse("runif");
}
}
