#ifndef KORVANE_KORVANE_H
#define KORVANE_KORVANE_H

// korvane's library: a signed directed network handed over from memory,
// fitted by the mixture model of signed degrees over the distinct
// received-sign sums (the fit of `korvane 3`) or searched over a range of
// class counts (the search of korvane-study), with the results returned as
// values. Nothing is written to a file or to the process's standard streams:
// what the programs would say on the way comes back in `messages`.
//
// The numbers are those of the programs for the same network and seed, bit
// for bit: fit(network, {K, n, seed}) is `korvane 3 CONF OUT K 1 n` with
// Run_Seed = seed on the network korvane-prepare makes of the same ties.
//
// Errors are korvane::api::Error, with the message the programs give.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvane {
class LoadedNetwork;
namespace api {

// A refusal of the input or of an option, with the programs' message.
class Error : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// A fit or study stopped by its caller (Work::cancel) between two EM
// iterations.
class Cancelled : public std::runtime_error {
public:
    Cancelled() : std::runtime_error("stopped by the caller") {}
};

// How a fit or study runs: on at most `threads` threads (0: every core the
// process may use; results do not depend on it), stopped between two EM
// iterations once `cancel` (when given) turns true.
struct Work {
    int threads = 0;
    const std::atomic<bool>* cancel = nullptr;
};

// How ties become a network, as korvane-prepare's options say: the sign of a
// value (above 0 positive, below 0 negative, unless positiveMin / negativeMax
// move the bounds; a value in neither range gives no tie), which line of a
// repeated ordered pair stands ("first", "last", or "sum": the sign of the
// sum), and how vertices are numbered ("auto": by value when every label is
// an integer, else in order of first appearance; "appearance"; "numeric").
// Self-ties are left out.
struct TieRules {
    std::optional<double> positiveMin;
    std::optional<double> negativeMax;
    std::string repeated = "first";
    std::string vertexOrder = "auto";
};

// A prepared network: vertices 0..N-1, each with its label.
class Network {
public:
    // Ties between labelled vertices: senders[i] -> receivers[i] with value
    // values[i]. Throws Error when the lengths differ, a value is not a
    // number, a label is empty, or no tie remains.
    static Network fromLabels(const std::vector<std::string>& senders,
                              const std::vector<std::string>& receivers,
                              const std::vector<double>& values, const TieRules& rules = {});
    // Ties between vertex ids (integers from 0), labelled by their decimal
    // ids. Throws Error as fromLabels does, and for a negative id.
    static Network fromIds(const int64_t* senders, const int64_t* receivers, const double* values,
                           size_t count, const TieRules& rules = {});

    uint32_t numOfVertices() const;
    uint64_t numOfTies() const;
    // The label of every vertex, in vertex order.
    const std::vector<std::string>& labels() const { return vertexLabels; }
    // What the preparation left out and how it numbered the vertices, as
    // korvane-prepare reports it.
    const std::vector<std::string>& notes() const { return preparationNotes; }

    // The network as the fits read it.
    const std::shared_ptr<const LoadedNetwork>& loaded() const { return network; }

private:
    std::shared_ptr<const LoadedNetwork> network;
    std::vector<std::string> vertexLabels;
    std::vector<std::string> preparationNotes;
};

// One run of a fit: its number, its start, its bound, its EM iterations and
// how it ended ("converged", "iteration limit", ...).
struct Run {
    unsigned long long number = 0;
    std::string start;
    double bound = 0;
    long iterations = 0;
    std::string ended;
    bool converged = false;
    double cpuSeconds = 0;
};

// A fitted model of K classes: the best run's bound and ICL, its class
// probabilities per vertex (tau, N rows of K, row-major), its parameters
// (class proportions alpha, excess trust theta per class, and the three
// network parameters), and every run.
struct Fit {
    uint32_t classes = 0;
    uint32_t numOfVertices = 0;
    double bound = 0;
    double icl = 0;
    bool converged = false;  // the best run converged
    unsigned long long bestRun = 0;
    std::vector<double> tau;
    std::vector<double> alpha;
    std::vector<double> theta;
    double negDensity = 0;
    double negReciprocity = 0;
    double posReciprocity = 0;
    std::vector<Run> runs;
    std::vector<std::string> messages;
};

struct FitOptions {
    uint32_t classes = 2;
    long starts = 10;   // runs 1..starts
    uint64_t seed = 1;  // Run_Seed
};

// The fit of `korvane 3`: runs 1..starts, every run to convergence; the best
// run's model. Throws Error when the network cannot hold K classes or no run
// reaches a bound that can be a result.
Fit fit(const Network& network, const FitOptions& options, const Work& work = {});

// One class count of a study.
struct StudyClassCount {
    bool hasBest = false;  // some run reached a bound that can be a result
    Fit fit;  // the best fit found for this K (its runs and converged are not kept)
    long runs = 0;
    long runsAtBest = 0;
    std::string foundBy;
    unsigned long distinctClasses = 0;
    bool hitCap = false;
};

struct StudyOptions {
    uint32_t kMin = 1;
    uint32_t kMax = 10;
    bool extend = true;  // grow while the highest ICL is at the top of the range
    uint32_t maxK = 30;
    uint64_t seed = 1;
    long starts = 4;
    int agree = 3;
    long maxRuns = 60;
};

struct Study {
    std::vector<StudyClassCount> classCounts;  // ascending K
    int chosen = -1;  // index into classCounts of the highest ICL, -1 when none
    std::vector<std::string> messages;
};

// The search of korvane-study over K = kMin..kMax.
Study study(const Network& network, const StudyOptions& options, const Work& work = {});

}  // namespace api
}  // namespace korvane

#endif
