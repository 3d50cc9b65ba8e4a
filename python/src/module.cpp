// korvane._core: the library (include/korvane/korvane.h) for Python. The
// fits run without the interpreter's lock, so other Python threads go on.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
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

// Runs work(cancel) on a thread of its own without the interpreter's lock,
// while this thread looks every 50 ms for a signal (Ctrl-C): then the work
// is asked to stop between two EM iterations and the signal's exception
// (KeyboardInterrupt) is raised once it has.
template <class Work>
auto interruptible(Work work) -> decltype(work(static_cast<std::atomic<bool>*>(nullptr))) {
    using Result = decltype(work(static_cast<std::atomic<bool>*>(nullptr)));
    std::atomic<bool> cancel{false};
    std::optional<Result> result;
    std::exception_ptr failure;
    bool interrupted = false;
    {
        py::gil_scoped_release unlocked;
        std::mutex lock;
        std::condition_variable finished;
        bool done = false;
        std::thread worker([&] {
            try {
                result.emplace(work(&cancel));
            } catch (...) {
                failure = std::current_exception();
            }
            std::lock_guard<std::mutex> hold(lock);
            done = true;
            finished.notify_all();
        });
        std::unique_lock<std::mutex> waiting(lock);
        while (!done) {
            if (finished.wait_for(waiting, std::chrono::milliseconds(50), [&] { return done; }))
                break;
            waiting.unlock();
            {
                py::gil_scoped_acquire locked;
                if (!interrupted && PyErr_CheckSignals() != 0) {
                    interrupted = true;
                    cancel = true;
                }
            }
            waiting.lock();
        }
        waiting.unlock();
        worker.join();
    }
    if (interrupted) throw py::error_already_set();
    if (failure) std::rethrow_exception(failure);
    return std::move(*result);
}

Work work(const std::atomic<bool>* cancel, int threads) {
    Work w;
    w.threads = threads;
    w.cancel = cancel;
    return w;
}

}  // namespace

PYBIND11_MODULE(_core, m) {
    m.doc() =
        "korvane's C++ core: prepared networks, fits over the received-sign sums, studies of K";
    py::register_exception<Error>(m, "KorvaneError", PyExc_ValueError);
    py::register_exception<Cancelled>(m, "Cancelled", PyExc_KeyboardInterrupt);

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
        [](const Network& network, uint32_t classes, long starts, uint64_t seed, int threads) {
            FitOptions options;
            options.classes = classes;
            options.starts = starts;
            options.seed = seed;
            const Fit fitted = interruptible([&](std::atomic<bool>* cancel) {
                return fit(network, options, work(cancel, threads));
            });
            return fitDict(fitted, true);
        },
        py::arg("network"), py::arg("classes"), py::arg("starts") = 10, py::arg("seed") = 1,
        py::arg("threads") = 0,
        "Runs 1..starts of the fit over the received-sign sums (korvane 3)");

    m.def(
        "study",
        [](const Network& network, uint32_t kMin, uint32_t kMax, bool extend, uint32_t maxK,
           uint64_t seed, long starts, int agree, long maxRuns, int threads) {
            StudyOptions options;
            options.kMin = kMin;
            options.kMax = kMax;
            options.extend = extend;
            options.maxK = maxK;
            options.seed = seed;
            options.starts = starts;
            options.agree = agree;
            options.maxRuns = maxRuns;
            const Study result = interruptible([&](std::atomic<bool>* cancel) {
                return study(network, options, work(cancel, threads));
            });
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
        py::arg("max_runs") = 60, py::arg("threads") = 0,
        "korvane-study's search over K = k_min..k_max");
}
