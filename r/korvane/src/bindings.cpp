// korvane's library (include/korvane/korvane.h) for R. The R side hands over
// the ties as a list: kind ("labels" or "ids"), from, to, value and the tie
// rules; every call prepares the network anew from them, so that an R
// object holds nothing that a session saved to disk could not restore.
// The library's refusals come back as R errors with its message.

#include "bindings.h"

#include <string>
#include <vector>

using namespace korvane::api;
using korvane_r::guarded;
using korvane_r::network;

namespace {

// An optional tie threshold: R's NULL becomes an empty optional, so that a rule left unset stays
// distinct from a threshold of 0.
std::optional<double> bound(SEXP value) {
    if (Rf_isNull(value)) return std::nullopt;
    return Rcpp::as<double>(value);
}

// Vertex ids as R holds them: integers, or whole numbers held as doubles
// (exact up to 2^53, which the R side checks).
std::vector<int64_t> vertexIds(SEXP ids) {
    // R's integers are 32-bit, so this branch widens each id. Testing the type first spares such a
    // vector the conversion to doubles that NumericVector would make.
    if (TYPEOF(ids) == INTSXP) {
        const Rcpp::IntegerVector held(ids);
        return std::vector<int64_t>(held.begin(), held.end());
    }
    const Rcpp::NumericVector held(ids);
    return std::vector<int64_t>(held.begin(), held.end());
}

Rcpp::NumericMatrix tauMatrix(const Fit& fit) {
    // tau is row-major (a vertex's K probabilities together); R is
    // column-major.
    Rcpp::NumericMatrix tau(fit.numOfVertices, fit.classes);
    // Element (v, k) lies at v * K + k: with 3 classes, vertex 2 and class 1 read fit.tau[7]. The
    // product is taken in size_t because in 32 bits it would wrap, as for 3000000 vertices and
    // 2000 classes (6000000000).
    for (uint32_t v = 0; v < fit.numOfVertices; ++v)
        for (uint32_t k = 0; k < fit.classes; ++k)
            tau(v, k) = fit.tau[static_cast<size_t>(v) * fit.classes + k];
    return tau;
}

// The entries kvFit and kvStudy share; each adds its own to the returned list. fitOf in
// resampling.cpp reads classes, alpha, theta and the density and reciprocity entries back under
// these names, so renaming one breaks the resampling calls.
Rcpp::List fitList(const Fit& fit) {
    return Rcpp::List::create(Rcpp::Named("classes") = fit.classes,
                              Rcpp::Named("bound") = fit.bound, Rcpp::Named("icl") = fit.icl,
                              Rcpp::Named("tau") = tauMatrix(fit), Rcpp::Named("alpha") = fit.alpha,
                              Rcpp::Named("theta") = fit.theta,
                              Rcpp::Named("neg_density") = fit.negDensity,
                              Rcpp::Named("neg_reciprocity") = fit.negReciprocity,
                              Rcpp::Named("pos_reciprocity") = fit.posReciprocity);
}

// Turns the runs into columns of one length n, element i of each taken from runs[i], so that R can
// read them as a table. No runs gives columns of length 0.
Rcpp::List runTable(const std::vector<Run>& runs) {
    const size_t n = runs.size();
    Rcpp::NumericVector number(n), bound(n), iterations(n), cpu(n);
    Rcpp::CharacterVector start(n), ended(n);
    Rcpp::LogicalVector converged(n);
    for (size_t i = 0; i < n; ++i) {
        // Counts go over as doubles: an R integer ends at 2147483647, while a double is exact up
        // to 2^53.
        number[i] = static_cast<double>(runs[i].number);
        start[i] = runs[i].start;
        bound[i] = runs[i].bound;
        iterations[i] = static_cast<double>(runs[i].iterations);
        ended[i] = runs[i].ended;
        converged[i] = runs[i].converged;
        cpu[i] = runs[i].cpuSeconds;
    }
    return Rcpp::List::create(Rcpp::Named("run") = number, Rcpp::Named("start") = start,
                              Rcpp::Named("bound") = bound, Rcpp::Named("iterations") = iterations,
                              Rcpp::Named("ended") = ended, Rcpp::Named("converged") = converged,
                              Rcpp::Named("cpu_seconds") = cpu);
}

// What kvPrepare, kvFit and kvStudy report of the prepared network. The tie count is a double for
// the sake of its range; fitOf casts such a count back to uint64_t.
Rcpp::List described(const Network& network) {
    return Rcpp::List::create(Rcpp::Named("labels") = network.labels(),
                              Rcpp::Named("notes") = network.notes(),
                              Rcpp::Named("n_vertices") = network.numOfVertices(),
                              Rcpp::Named("n_ties") = static_cast<double>(network.numOfTies()));
}

}  // namespace

Network korvane_r::network(const Rcpp::List& ties) {
    TieRules rules;
    rules.positiveMin = bound(ties["positive_min"]);
    rules.negativeMax = bound(ties["negative_max"]);
    rules.repeated = Rcpp::as<std::string>(ties["repeated"]);
    rules.vertexOrder = Rcpp::as<std::string>(ties["vertex_order"]);
    const std::vector<double> values = Rcpp::as<std::vector<double>>(ties["value"]);
    if (Rcpp::as<std::string>(ties["kind"]) == "ids") {
        const std::vector<int64_t> senders = vertexIds(ties["from"]);
        const std::vector<int64_t> receivers = vertexIds(ties["to"]);
        // fromIds gets bare pointers and one count, so the three lengths must agree first: 10
        // senders with 9 values would have it read past the end of values.
        if (senders.size() != receivers.size() || senders.size() != values.size())
            throw Error("from, to and sign differ in length");
        return Network::fromIds(senders.data(), receivers.data(), values.data(), senders.size(),
                                rules);
    }
    return Network::fromLabels(Rcpp::as<std::vector<std::string>>(ties["from"]),
                               Rcpp::as<std::vector<std::string>>(ties["to"]), values, rules);
}

// [[Rcpp::export(.kv_prepare)]]
Rcpp::List kvPrepare(Rcpp::List ties) {
    return guarded([&] { return described(network(ties)); });
}

// [[Rcpp::export(.kv_fit)]]
Rcpp::List kvFit(Rcpp::List ties, int classes, double starts, double seed) {
    return guarded([&] {
        const Network prepared = network(ties);
        FitOptions options;
        options.classes = static_cast<uint32_t>(classes);
        options.starts = static_cast<long>(starts);
        options.seed = static_cast<uint64_t>(seed);
        const Fit fitted = fit(prepared, options);
        Rcpp::List out = fitList(fitted);
        out["converged"] = fitted.converged;
        out["best_run"] = static_cast<double>(fitted.bestRun);
        out["runs"] = runTable(fitted.runs);
        out["messages"] = fitted.messages;
        out["network"] = described(prepared);
        return out;
    });
}

// [[Rcpp::export(.kv_study)]]
Rcpp::List kvStudy(Rcpp::List ties, int kMin, int kMax, bool extend, int maxK, double seed,
                   double starts, int agree, double maxRuns) {
    return guarded([&] {
        const Network prepared = network(ties);
        StudyOptions options;
        options.kMin = static_cast<uint32_t>(kMin);
        options.kMax = static_cast<uint32_t>(kMax);
        options.extend = extend;
        options.maxK = static_cast<uint32_t>(maxK);
        options.seed = static_cast<uint64_t>(seed);
        options.starts = static_cast<long>(starts);
        options.agree = agree;
        options.maxRuns = static_cast<long>(maxRuns);
        const Study result = study(prepared, options);
        Rcpp::List counts;
        for (const StudyClassCount& entry : result.classCounts) {
            // Without a best fit the row starts empty and gets no tau, alpha or other estimates,
            // so the R side must look at has_best before it reads them.
            Rcpp::List row = entry.hasBest ? fitList(entry.fit) : Rcpp::List();
            row["classes"] = entry.fit.classes;
            row["has_best"] = entry.hasBest;
            // Here runs is a number, whereas the runs entry of kvFit is the table of runs.
            row["runs"] = static_cast<double>(entry.runs);
            row["runs_at_best"] = static_cast<double>(entry.runsAtBest);
            row["found_by"] = entry.foundBy;
            row["distinct_classes"] = static_cast<double>(entry.distinctClasses);
            row["hit_cap"] = entry.hitCap;
            counts.push_back(row);
        }
        // chosen is shifted by one because R counts positions from 1: the library's 0 goes over as
        // 1.
        return Rcpp::List::create(Rcpp::Named("counts") = counts,
                                  Rcpp::Named("chosen") = result.chosen + 1,
                                  Rcpp::Named("messages") = result.messages,
                                  Rcpp::Named("network") = described(prepared));
    });
}

// The process's generator as the core draws from it, for the tests: the
// standalone library's draws, R's generator untouched.
// [[Rcpp::export(.kv_process_draws)]]
Rcpp::NumericVector kvProcessDraws(double seed1, double seed2, int count) {
    // Not run inside guarded, which catches only the library's Error: a failure to load the
    // standalone math library is a std::runtime_error, and Rcpp's export wrapper turns that into
    // an R error.
    const std::vector<double> draws =
        korvane_r::processDraws(static_cast<unsigned>(seed1), static_cast<unsigned>(seed2), count);
    return Rcpp::NumericVector(draws.begin(), draws.end());
}
