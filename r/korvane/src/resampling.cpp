// The library's resampling for R: networks simulated from a fit, its
// parametric bootstrap and its goodness of fit. The fit comes as the R
// object kv_fit() made (its K, its network's counts and its parameters);
// the network, where one is needed, as the ties the fit was made from.
// Vertices are numbered from 0 here; the R side names them.

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "bindings.h"

using namespace korvane::api;
using korvane_r::guarded;

namespace {

// Fills the cells of perClass that have no estimate, so that such a refit still keeps its row.
const double kNoNumber = std::numeric_limits<double>::quiet_NaN();

// The model of a kv_fit, as the library draws from it.
Fit fitOf(const Rcpp::List& fitted) {
    // Fills in the parameters and counts; tau, bound, icl and the runs keep the defaults of Fit,
    // so the result serves to draw from but cannot replace the fit itself.
    Fit made;
    made.classes = static_cast<uint32_t>(Rcpp::as<int>(fitted["classes"]));
    // as<double> takes an R integer and an R double alike. n_vertices and n_ties are looked up at
    // the top level of the list, whereas kvFit returns them inside its network entry, so the R
    // side has to lift them out first.
    made.numOfVertices = static_cast<uint32_t>(Rcpp::as<double>(fitted["n_vertices"]));
    made.numOfTies = static_cast<uint64_t>(Rcpp::as<double>(fitted["n_ties"]));
    made.alpha = Rcpp::as<std::vector<double>>(fitted["alpha"]);
    made.theta = Rcpp::as<std::vector<double>>(fitted["theta"]);
    made.negDensity = Rcpp::as<double>(fitted["neg_density"]);
    made.negReciprocity = Rcpp::as<double>(fitted["neg_reciprocity"]);
    made.posReciprocity = Rcpp::as<double>(fitted["pos_reciprocity"]);
    return made;
}

// Builds one column of a result table: value picks a field from a row, and element i comes from
// rows[i], so columns built from the same vector line up. The cast lets counts and indices of
// other number types use the same helper.
template <class Row, class Value>
Rcpp::NumericVector numbers(const std::vector<Row>& rows, Value value) {
    Rcpp::NumericVector out(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) out[i] = static_cast<double>(value(rows[i]));
    return out;
}

// As numbers, but gives R a logical vector, where numbers would hand over 1 and 0.
template <class Row, class Value>
Rcpp::LogicalVector flags(const std::vector<Row>& rows, Value value) {
    Rcpp::LogicalVector out(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) out[i] = value(rows[i]);
    return out;
}

// As numbers, for text fields; each string is copied into R's memory, so the rows may be freed
// afterwards.
template <class Row, class Value>
Rcpp::CharacterVector texts(const std::vector<Row>& rows, Value value) {
    Rcpp::CharacterVector out(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) out[i] = value(rows[i]);
    return out;
}

// A parameter per class of every refit, a row per sample; a sample without
// an estimate has NaN in its row.
Rcpp::NumericMatrix perClass(const std::vector<BootstrapSample>& samples, uint32_t classes,
                             const std::vector<double> BootstrapSample::*values) {
    // The width comes from the generating fit, not from a sample's own vector, so that the matrix
    // stays rectangular.
    Rcpp::NumericMatrix out(samples.size(), classes);
    for (size_t s = 0; s < samples.size(); ++s) {
        // values is a pointer to a member, so one function serves both alpha and theta; the row is
        // a reference and copies nothing.
        const std::vector<double>& row = samples[s].*values;
        // The size test also keeps the loop from reading past a short row: with 3 classes and a
        // row of 2, the third cell becomes NaN.
        for (uint32_t k = 0; k < classes; ++k) out(s, k) = k < row.size() ? row[k] : kNoNumber;
    }
    return out;
}

// Each column is made from the same vector s, so entry i of a column and row i of the two matrices
// belong to one sample. The parameter classes sets the matrix width; the entry named classes is a
// sample's own text field.
Rcpp::List refits(const std::vector<BootstrapSample>& s, uint32_t classes) {
    using B = BootstrapSample;
    return Rcpp::List::create(
        Rcpp::Named("sample") = numbers(s, [](const B& x) { return x.index; }),
        Rcpp::Named("estimated") = flags(s, [](const B& x) { return x.estimated; }),
        Rcpp::Named("alpha") = perClass(s, classes, &B::alpha),
        Rcpp::Named("theta") = perClass(s, classes, &B::theta),
        Rcpp::Named("neg_density") = numbers(s, [](const B& x) { return x.negDensity; }),
        Rcpp::Named("neg_reciprocity") = numbers(s, [](const B& x) { return x.negReciprocity; }),
        Rcpp::Named("pos_reciprocity") = numbers(s, [](const B& x) { return x.posReciprocity; }),
        Rcpp::Named("bound") = numbers(s, [](const B& x) { return x.bound; }),
        Rcpp::Named("icl") = numbers(s, [](const B& x) { return x.icl; }),
        Rcpp::Named("iterations") = numbers(s, [](const B& x) { return x.iterations; }),
        Rcpp::Named("ended") = texts(s, [](const B& x) { return x.ended; }),
        Rcpp::Named("marks") = texts(s, [](const B& x) { return x.marks; }),
        Rcpp::Named("classes") = texts(s, [](const B& x) { return x.classes; }),
        Rcpp::Named("agreement") = numbers(s, [](const B& x) { return x.agreement; }));
}

// converged, marked and extreme go through numbers rather than flags, so R gets them as numbers.
// lower and upper are renamed to p2.5 and p97.5 here, and R knows the limits by those names.
Rcpp::List errorTable(const std::vector<BootstrapRow>& r) {
    using B = BootstrapRow;
    return Rcpp::List::create(
        Rcpp::Named("parameter") = texts(r, [](const B& x) { return x.parameter; }),
        Rcpp::Named("n") = numbers(r, [](const B& x) { return x.n; }),
        Rcpp::Named("mean") = numbers(r, [](const B& x) { return x.mean; }),
        Rcpp::Named("se") = numbers(r, [](const B& x) { return x.se; }),
        Rcpp::Named("p2.5") = numbers(r, [](const B& x) { return x.lower; }),
        Rcpp::Named("p97.5") = numbers(r, [](const B& x) { return x.upper; }),
        Rcpp::Named("generating") = numbers(r, [](const B& x) { return x.generating; }),
        Rcpp::Named("bias") = numbers(r, [](const B& x) { return x.bias; }),
        Rcpp::Named("converged") = numbers(r, [](const B& x) { return x.converged; }),
        Rcpp::Named("marked") = numbers(r, [](const B& x) { return x.marked; }),
        Rcpp::Named("extreme") = numbers(r, [](const B& x) { return x.extreme; }));
}

// The limits are named q2.5 and q97.5 here, not p2.5 and p97.5 as in errorTable, so R code for one
// table does not fit the other. value is text, while observed and mean are numbers.
Rcpp::List gofTable(const std::vector<GofRow>& r) {
    using G = GofRow;
    return Rcpp::List::create(
        Rcpp::Named("statistic") = texts(r, [](const G& x) { return x.statistic; }),
        Rcpp::Named("value") = texts(r, [](const G& x) { return x.value; }),
        Rcpp::Named("distribution") = flags(r, [](const G& x) { return x.distribution; }),
        Rcpp::Named("unit") = texts(r, [](const G& x) { return x.unit; }),
        Rcpp::Named("observed") = numbers(r, [](const G& x) { return x.observed; }),
        Rcpp::Named("mean") = numbers(r, [](const G& x) { return x.mean; }),
        Rcpp::Named("q2.5") = numbers(r, [](const G& x) { return x.lower; }),
        Rcpp::Named("q97.5") = numbers(r, [](const G& x) { return x.upper; }),
        Rcpp::Named("p_value") = numbers(r, [](const G& x) { return x.pValue; }),
        Rcpp::Named("n") = numbers(r, [](const G& x) { return x.n; }));
}

}  // namespace

// [[Rcpp::export(.kv_simulate)]]
Rcpp::List kvSimulate(Rcpp::List fitted, double samples, double seed) {
    return guarded([&] {
        // Needs no ties, since the model and its counts are enough to draw from. samples and seed
        // arrive as doubles, which reach past R's largest integer; the casts drop a fraction.
        const Simulation result =
            simulate(fitOf(fitted), static_cast<long>(samples), static_cast<uint64_t>(seed));
        Rcpp::List drawn;
        // Within a sample, from, to and sign run in parallel: position i of the three describes
        // one tie. Building the vectors from iterators copies the values into R's memory before
        // result goes out of scope.
        for (const Sample& sample : result.samples)
            drawn.push_back(Rcpp::List::create(
                Rcpp::Named("classes") =
                    Rcpp::IntegerVector(sample.classes.begin(), sample.classes.end()),
                Rcpp::Named("from") =
                    Rcpp::IntegerVector(sample.senders.begin(), sample.senders.end()),
                Rcpp::Named("to") =
                    Rcpp::IntegerVector(sample.receivers.begin(), sample.receivers.end()),
                Rcpp::Named("sign") =
                    Rcpp::IntegerVector(sample.signs.begin(), sample.signs.end())));
        return Rcpp::List::create(Rcpp::Named("samples") = drawn,
                                  Rcpp::Named("messages") = result.messages);
    });
}

// [[Rcpp::export(.kv_boot)]]
Rcpp::List kvBoot(Rcpp::List ties, Rcpp::List fitted, double samples, double seed, int refit,
                  int alignClasses, int maxIterations) {
    return guarded([&] {
        const Network prepared = korvane_r::network(ties);
        // Kept in a variable because its classes are needed again below, for the width of the
        // alpha and theta matrices.
        const Fit of = fitOf(fitted);
        BootstrapOptions options;
        options.refit = refit;
        options.alignClasses = alignClasses;
        options.maxIterations = maxIterations;
        const Bootstrap result = bootstrap(prepared, of, static_cast<long>(samples),
                                           static_cast<uint64_t>(seed), options);
        return Rcpp::List::create(Rcpp::Named("samples") = refits(result.samples, of.classes),
                                  Rcpp::Named("table") = errorTable(result.table),
                                  Rcpp::Named("table_text") = result.tableText,
                                  Rcpp::Named("messages") = result.messages);
    });
}

// [[Rcpp::export(.kv_gof)]]
Rcpp::List kvGof(Rcpp::List ties, Rcpp::List fitted, double samples, double seed) {
    return guarded([&] {
        const Network prepared = korvane_r::network(ties);
        const GoodnessOfFit result =
            gof(prepared, fitOf(fitted), static_cast<long>(samples), static_cast<uint64_t>(seed));
        return Rcpp::List::create(Rcpp::Named("table") = gofTable(result.rows),
                                  Rcpp::Named("table_text") = result.tableText,
                                  Rcpp::Named("messages") = result.messages);
    });
}
