#ifndef KORVANE_KORVANE_H
#define KORVANE_KORVANE_H

// korvane's library: a signed directed network handed over from memory,
// fitted by the mixture model of signed degrees over the distinct
// received-sign sums (the fit of `korvane 3`) or searched over a range of
// class counts (the search of korvane-study), networks simulated from a fit,
// its parametric bootstrap (`korvane 2`) and its goodness of fit, with the
// results returned as values. Nothing is written to a file or to the
// process's standard streams: what the programs would say on the way comes
// back in `messages`.
//
// The numbers are those of the programs for the same network and seed, bit
// for bit: fit(network, {K, n, seed}) is `korvane 3 CONF OUT K 1 n` with
// Run_Seed = seed on the network korvane-prepare makes of the same ties;
// simulate, bootstrap and gof are `korvane 2 1 samples FITTED BOOTCONF OUT`
// with Sampler_Seed = seed, FITTED being what `korvane-summary fitted` makes
// of the fit's best-model file (so the model drawn from has the fit's
// parameters to the ten decimals of that file), and the tables of
// `korvane-summary bootstrap` and `korvane-summary gof` on its output.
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

// A tie: sender -> receiver with the sign +1 or -1.
struct Tie {
    uint32_t sender = 0;
    uint32_t receiver = 0;
    int32_t sign = 0;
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
    // The ties, as korvane-prepare's network file lists them.
    const std::vector<Tie>& ties() const { return *networkTies; }

    // The network as the fits read it.
    const std::shared_ptr<const LoadedNetwork>& loaded() const { return network; }

private:
    std::shared_ptr<const LoadedNetwork> network;
    std::shared_ptr<const std::vector<Tie>> networkTies;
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
    uint64_t numOfTies = 0;  // of the network fitted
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

// The per-vertex estimation of `korvane 0` (or `korvane 1`, detailed): EM
// runs fromRun..toRun, each from a random start of the process-wide
// generator seeded by fromRun and toRun, up to the iteration limits of a
// configuration without such keys (30 EM iterations, 30 E-steps). The best
// run's model, as `korvane 0 CONF OUT K fromRun toRun` writes it. The
// generator is the process's: calls are made one at a time.
struct PerVertexOptions {
    uint32_t classes = 2;
    unsigned fromRun = 1;
    unsigned toRun = 10;
    bool detailed = false;  // mode 1: several E-steps per iteration
};

// Throws Error when the network cannot hold K classes, the range is empty
// or no run reaches a bound that can be a result. The fit's runs and
// converged are not kept (the per-run file of the program has them).
Fit fitPerVertex(const Network& network, const PerVertexOptions& options, const Work& work = {});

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

// A network drawn from a fitted model: its sample number s, the true class
// of every vertex (Z_<s>.txt) and its ties in the order drawn (Y_<s>.txt).
struct Sample {
    unsigned long index = 0;
    std::vector<uint32_t> classes;
    std::vector<uint32_t> senders;
    std::vector<uint32_t> receivers;
    std::vector<int32_t> signs;
};

struct Simulation {
    std::vector<Sample> samples;  // samples 1..n
    std::vector<std::string> messages;
};

// Samples 1..samples drawn from the fitted model as mode 2 draws them, each
// from its own stream of Sampler_Seed = seed and its number, so that a
// sample does not depend on how many are drawn nor on the threads. Throws
// Error when samples is below 1, the seed is outside Sampler_Seed's range
// or the model cannot be drawn from; Cancelled between two samples once
// work.cancel turns true.
Simulation simulate(const Fit& fit, long samples, uint64_t seed, const Work& work = {});

// How mode 2 refits its samples: its defaults are those of a configuration
// with Model_Type 2 and Sampler_Seed alone.
struct BootstrapOptions {
    // Randomized_Init: 0, the per-vertex fit from the sample's true classes
    // for maxIterations iterations; or 3, the fit over the received-sign
    // sums to convergence.
    int refit = 0;
    int alignClasses = -1;      // Align_Classes 0 or 1; -1: 1 with refit 3, else 0
    int maxIterations = 1000;   // Max_Num_Of_EM_Iterations
};

// The refit of one sample: its estimate (parameters<s>.txt, its classes
// renumbered to the generating ones when they were aligned) at full
// precision, and its row of refits.tsv.
struct BootstrapSample {
    unsigned long index = 0;
    // The refit's bound can be a result, so mode 2 writes its estimate and
    // the table counts it; otherwise the messages say why not.
    bool estimated = false;
    double bound = 0;
    double icl = 0;
    std::vector<double> alpha;
    std::vector<double> theta;
    double negDensity = 0;
    double negReciprocity = 0;
    double posReciprocity = 0;
    long iterations = 0;
    std::string ended;    // converged, limit, newton-no-step, ...
    std::string marks;    // "-" or the marks of refits.tsv
    std::string classes;  // "-" (no matching), "kept" or "reordered:..."
    double agreement = 0; // NaN without a matching
};

// A row of the bootstrap table: a parameter (alpha[k], excessTrustTheta[k],
// negDenTheta, negRecTheta, posRecTheta) or lowerBound or ICL, over the n
// refits with a finite value; the fit's value and the bias (NaN for the bound
// and the ICL); the shares of the refits that converged, carry a mark and
// mark this parameter extreme (NaN where the table has NA).
struct BootstrapRow {
    std::string parameter;
    unsigned long n = 0;
    double mean = 0;
    double se = 0;
    double lower = 0;  // p2.5
    double upper = 0;  // p97.5
    double generating = 0;
    double bias = 0;
    double converged = 0;
    double marked = 0;
    double extreme = 0;
};

struct Bootstrap {
    std::vector<BootstrapSample> samples;  // samples 1..n
    std::vector<BootstrapRow> table;
    // The table as `korvane-summary bootstrap --fitted FITTED OUT/estimates`
    // prints it, from the estimates to the ten digits of their files.
    std::string tableText;
    std::vector<std::string> messages;
};

// Mode 2 on the fit: samples 1..samples drawn as simulate draws them, each
// refitted as options say, in memory (no file is written), and the table of
// standard errors. Throws Error as simulate does, when the fit is not of this
// network (its vertex and tie counts differ), when an option is outside its
// range, or when no refit gave an estimate; Cancelled between two
// iterations of a refit once work.cancel turns true.
Bootstrap bootstrap(const Network& network, const Fit& fit, long samples, uint64_t seed,
                    const BootstrapOptions& options = {}, const Work& work = {});

// A row of the goodness-of-fit table: a statistic of the network (value
// "NA") or a bin of one of its distributions (counting unit), observed and
// over the simulated networks: mean, 2.5 % and 97.5 % quantiles, the
// two-sided Monte Carlo p-value and the number of simulations with a value.
struct GofRow {
    std::string statistic;
    std::string value;
    bool distribution = false;
    std::string unit;
    double observed = 0;
    double mean = 0;
    double lower = 0;
    double upper = 0;
    double pValue = 0;
    unsigned long n = 0;
};

struct GoodnessOfFit {
    std::vector<GofRow> rows;
    // The table as `korvane-summary gof NETWORK OUT/samples` prints it.
    std::string tableText;
    std::vector<std::string> messages;
};

// The network's goodness-of-fit statistics against those of samples
// 1..samples drawn as simulate draws them. Throws Error as bootstrap does,
// Cancelled as simulate does.
GoodnessOfFit gof(const Network& network, const Fit& fit, long samples, uint64_t seed,
                  const Work& work = {});

}  // namespace api
}  // namespace korvane

#endif
