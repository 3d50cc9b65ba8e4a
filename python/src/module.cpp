// korvane._core: the library (include/korvane/korvane.h) for Python. The
// fits run without the interpreter's lock, so other Python threads go on.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <string>
#include <vector>

#include <korvane/korvane.h>

namespace py = pybind11;
using namespace korvane::api;

namespace {

TieRules tieRules(std::optional<double> positiveMin, std::optional<double> negativeMax,
                  const std::string& repeated, const std::string& vertexOrder) {
    TieRules rules;
    rules.positiveMin = positiveMin;
    rules.negativeMax = negativeMax;
    rules.repeated = repeated;
    rules.vertexOrder = vertexOrder;
    return rules;
}

py::array_t<double> matrix(const std::vector<double>& values, size_t rows, size_t columns) {
    py::array_t<double> out({rows, columns});
    std::copy(values.begin(), values.end(), out.mutable_data());
    return out;
}

py::dict fitDict(const Fit& fit, bool withRuns) {
    py::dict d;
    d["classes"] = fit.classes;
    d["bound"] = fit.bound;
    d["icl"] = fit.icl;
    d["converged"] = fit.converged;
    d["best_run"] = fit.bestRun;
    d["tau"] = matrix(fit.tau, fit.numOfVertices, fit.classes);
    d["alpha"] = py::array_t<double>(fit.alpha.size(), fit.alpha.data());
    d["theta"] = py::array_t<double>(fit.theta.size(), fit.theta.data());
    d["neg_density"] = fit.negDensity;
    d["neg_reciprocity"] = fit.negReciprocity;
    d["pos_reciprocity"] = fit.posReciprocity;
    if (withRuns) {
        py::list runs;
        for (const Run& run : fit.runs) {
            py::dict r;
            r["run"] = run.number;
            r["start"] = run.start;
            r["bound"] = run.bound;
            r["iterations"] = run.iterations;
            r["ended"] = run.ended;
            r["converged"] = run.converged;
            r["cpu_seconds"] = run.cpuSeconds;
            runs.append(r);
        }
        d["runs"] = runs;
    }
    d["messages"] = fit.messages;
    return d;
}

}  // namespace

PYBIND11_MODULE(_core, m) {
    m.doc() =
        "korvane's C++ core: prepared networks, fits over the received-sign sums, studies of K";
    py::register_exception<Error>(m, "KorvaneError", PyExc_ValueError);

    py::class_<Network>(m, "Network",
                        "A prepared signed directed network (korvane-prepare's rules)")
        .def_static(
            "from_labels",
            [](const std::vector<std::string>& senders, const std::vector<std::string>& receivers,
               const std::vector<double>& values, std::optional<double> positiveMin,
               std::optional<double> negativeMax, const std::string& repeated,
               const std::string& vertexOrder) {
                return Network::fromLabels(
                    senders, receivers, values,
                    tieRules(positiveMin, negativeMax, repeated, vertexOrder));
            },
            py::arg("senders"), py::arg("receivers"), py::arg("values"),
            py::arg("positive_min") = py::none(), py::arg("negative_max") = py::none(),
            py::arg("repeated") = "first", py::arg("vertex_order") = "auto",
            "The network of ties between labelled vertices")
        .def_static(
            "from_ids",
            [](py::array_t<int64_t, py::array::c_style | py::array::forcecast> senders,
               py::array_t<int64_t, py::array::c_style | py::array::forcecast> receivers,
               py::array_t<double, py::array::c_style | py::array::forcecast> values,
               std::optional<double> positiveMin, std::optional<double> negativeMax,
               const std::string& repeated, const std::string& vertexOrder) {
                const size_t m = static_cast<size_t>(senders.size());
                if (static_cast<size_t>(receivers.size()) != m ||
                    static_cast<size_t>(values.size()) != m)
                    throw Error("senders, receivers and values differ in length");
                return Network::fromIds(senders.data(), receivers.data(), values.data(), m,
                                        tieRules(positiveMin, negativeMax, repeated, vertexOrder));
            },
            py::arg("senders"), py::arg("receivers"), py::arg("values"),
            py::arg("positive_min") = py::none(), py::arg("negative_max") = py::none(),
            py::arg("repeated") = "first", py::arg("vertex_order") = "auto",
            "The network of ties between integer vertex ids (from 0)")
        .def_property_readonly("n_vertices", &Network::numOfVertices)
        .def_property_readonly("n_ties", &Network::numOfTies)
        .def_property_readonly("labels", &Network::labels)
        .def_property_readonly("notes", &Network::notes);

    m.def(
        "fit",
        [](const Network& network, uint32_t classes, long starts, uint64_t seed) {
            FitOptions options;
            options.classes = classes;
            options.starts = starts;
            options.seed = seed;
            Fit fitted;
            {
                py::gil_scoped_release unlocked;
                fitted = fit(network, options);
            }
            return fitDict(fitted, true);
        },
        py::arg("network"), py::arg("classes"), py::arg("starts") = 10, py::arg("seed") = 1,
        "Runs 1..starts of the fit over the received-sign sums (korvane 3)");

    m.def(
        "study",
        [](const Network& network, uint32_t kMin, uint32_t kMax, bool extend, uint32_t maxK,
           uint64_t seed, long starts, int agree, long maxRuns) {
            StudyOptions options;
            options.kMin = kMin;
            options.kMax = kMax;
            options.extend = extend;
            options.maxK = maxK;
            options.seed = seed;
            options.starts = starts;
            options.agree = agree;
            options.maxRuns = maxRuns;
            Study result;
            {
                py::gil_scoped_release unlocked;
                result = study(network, options);
            }
            py::list counts;
            for (const StudyClassCount& entry : result.classCounts) {
                py::dict d = entry.hasBest ? fitDict(entry.fit, false) : py::dict();
                d["classes"] = entry.fit.classes;
                d["has_best"] = entry.hasBest;
                d["runs"] = entry.runs;
                d["runs_at_best"] = entry.runsAtBest;
                d["found_by"] = entry.foundBy;
                d["distinct_classes"] = entry.distinctClasses;
                d["hit_cap"] = entry.hitCap;
                counts.append(d);
            }
            py::dict out;
            out["class_counts"] = counts;
            out["chosen"] = result.chosen;
            out["messages"] = result.messages;
            return out;
        },
        py::arg("network"), py::arg("k_min") = 1, py::arg("k_max") = 10, py::arg("extend") = true,
        py::arg("max_k") = 30, py::arg("seed") = 1, py::arg("starts") = 4, py::arg("agree") = 3,
        py::arg("max_runs") = 60, "korvane-study's search over K = k_min..k_max");
}
