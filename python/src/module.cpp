// korvane._core: the library (include/korvane/korvane.h) for Python. The
// fits run without the interpreter's lock, so other Python threads go on.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <korvane/korvane.h>

namespace py = pybind11;
using namespace korvane::api;

namespace {

// Shared by from_labels and from_ids, so both turn their keyword arguments into the same rules. A
// bound given as None arrives as an empty optional and stays unset, which leaves the split at 0;
// the two strings are passed on without being checked here.
TieRules tieRules(std::optional<double> positiveMin, std::optional<double> negativeMax,
                  const std::string& repeated, const std::string& vertexOrder) {
    TieRules rules;
    rules.positiveMin = positiveMin;
    rules.negativeMax = negativeMax;
    rules.repeated = repeated;
    rules.vertexOrder = vertexOrder;
    return rules;
}

// Copies row-major values into a new NumPy array. The array is allocated from rows and columns but
// filled by values.size(), so the two must agree: a larger vector would write past the end, a
// smaller one would leave entries unset. With 3 rows and 2 columns, values[3] lands at [1, 1].
py::array_t<double> matrix(const std::vector<double>& values, size_t rows, size_t columns) {
    py::array_t<double> out({rows, columns});
    std::copy(values.begin(), values.end(), out.mutable_data());
    return out;
}

// Needs the interpreter's lock, as it builds Python objects. The keys classes, n_vertices, n_ties,
// alpha, theta, neg_density, neg_reciprocity and pos_reciprocity are read back by fitOf, so
// renaming one here breaks handing a fit to simulate, bootstrap or gof.
py::dict fitDict(const Fit& fit, bool withRuns) {
    py::dict d;
    d["classes"] = fit.classes;
    d["n_vertices"] = fit.numOfVertices;
    d["n_ties"] = fit.numOfTies;
    d["bound"] = fit.bound;
    d["icl"] = fit.icl;
    d["converged"] = fit.converged;
    d["best_run"] = fit.bestRun;
    d["tau"] = matrix(fit.tau, fit.numOfVertices, fit.classes);
    // Given a size and a pointer but no owner, array_t copies the data, so the array stays valid
    // after the C++ fit is destroyed.
    d["alpha"] = py::array_t<double>(fit.alpha.size(), fit.alpha.data());
    d["theta"] = py::array_t<double>(fit.theta.size(), fit.theta.data());
    d["neg_density"] = fit.negDensity;
    d["neg_reciprocity"] = fit.negReciprocity;
    d["pos_reciprocity"] = fit.posReciprocity;
    // A study passes false because its fits do not keep their runs; the key is then absent rather
    // than an empty list.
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
    // The flag, the result and the failure live outside the unlocked block because the worker
    // writes or reads them by reference and they are used again after it has been joined.
    std::atomic<bool> cancel{false};
    // Empty until the worker succeeds, so Result needs no default constructor, and a throwing work
    // leaves it empty.
    std::optional<Result> result;
    // An exception that left the worker's function would end the process through std::terminate,
    // so it is stored here and rethrown on the calling thread.
    std::exception_ptr failure;
    bool interrupted = false;
    {
        // Declared first in the block, so it is destroyed last: the lock is taken back after the
        // worker has been joined. Until then nothing here or in work may touch a Python object
        // without acquiring the lock, which is why callers convert their Python arguments
        // beforehand.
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
            // The flag changes under the mutex so that the waiting thread cannot test it, miss the
            // notification and then sleep. The result or the failure is already stored by then, so
            // seeing done means that one of them is set.
            std::lock_guard<std::mutex> hold(lock);
            done = true;
            finished.notify_all();
        });
        // If the worker has finished before this thread gets the mutex, the loop is skipped and
        // the notification that nobody waited for does no harm.
        std::unique_lock<std::mutex> waiting(lock);
        while (!done) {
            // With a predicate, wait_for returns the value of done: true leaves the loop at once,
            // false means 50 ms passed with the work still running. A spurious wake-up goes back
            // to waiting.
            if (finished.wait_for(waiting, std::chrono::milliseconds(50), [&] { return done; }))
                break;
            // Getting the interpreter's lock can take long while another Python thread holds it.
            // Keeping the mutex meanwhile would block the worker as it tries to report that it is
            // done.
            waiting.unlock();
            {
                py::gil_scoped_acquire locked;
                // PyErr_CheckSignals runs Python's signal handlers and needs the interpreter's
                // lock; on a thread other than Python's main one it does nothing and returns 0.
                // Once a handler has raised, the exception stays pending on this thread, so the
                // check is not repeated and the loop just waits for the work to stop.
                if (!interrupted && PyErr_CheckSignals() != 0) {
                    interrupted = true;
                    cancel = true;
                }
            }
            waiting.lock();
        }
        waiting.unlock();
        // Joining is required on this path: destroying a std::thread that is still joinable
        // terminates the process, and the worker refers to locals of this block.
        worker.join();
    }
    // Tested before the stored failure, because work that was asked to stop usually ends in
    // Cancelled, and the caller should see the signal's own exception instead. A result that was
    // completed despite the request is dropped. error_already_set takes over the pending Python
    // error, so the interpreter's lock must be held again here.
    if (interrupted) throw py::error_already_set();
    // Rethrown on the thread Python called from, where pybind11 can translate it into the
    // exception types registered in the module.
    if (failure) std::rethrow_exception(failure);
    // Reached only when work returned normally, so the optional holds a value.
    return std::move(*result);
}

// Bundles the cancel flag of interruptible with the caller's thread count. The flag is kept as a
// pointer, so it must outlive the call that receives it; interruptible ensures this by joining its
// worker before the flag goes away.
Work work(const std::atomic<bool>* cancel, int threads) {
    Work w;
    w.threads = threads;
    w.cancel = cancel;
    return w;
}

// A fit handed back: the dictionary fit() returns (or any mapping with its
// keys), as the C++ fit it was made from.
Fit fitOf(const py::object& fit) {
    // The lookup happens while the accessor is converted to the returned object, still inside the
    // try. A Python error raised by it, such as a KeyError or a TypeError from something that is
    // not a mapping, becomes an Error naming the key.
    const auto item = [&](const char* key) -> py::object {
        try {
            return fit[py::str(key)];
        } catch (const py::error_already_set&) {
            throw Error(std::string("the fit has no '") + key +
                        "': give a fit as korvane's fit() returns it");
        }
    };
    // Accepts anything NumPy can convert to doubles, a plain list included. The c_style flag makes
    // the data contiguous, so reading from data() to data() + size() is valid even for a strided
    // slice, and the copy leaves the C++ fit independent of Python memory.
    const auto vector = [&](const char* key) {
        const auto values =
            item(key).cast<py::array_t<double, py::array::c_style | py::array::forcecast>>();
        return std::vector<double>(values.data(), values.data() + values.size());
    };
    // Just the sizes and the model parameters are read back. The bound, the ICL, tau, the runs and
    // the messages keep their defaults, so code given this fit must not rely on them.
    Fit made;
    made.classes = item("classes").cast<uint32_t>();
    made.numOfVertices = item("n_vertices").cast<uint32_t>();
    made.numOfTies = item("n_ties").cast<uint64_t>();
    made.alpha = vector("alpha");
    made.theta = vector("theta");
    made.negDensity = item("neg_density").cast<double>();
    made.negReciprocity = item("neg_reciprocity").cast<double>();
    made.posReciprocity = item("pos_reciprocity").cast<double>();
    return made;
}

// Builds one NumPy column by applying value to the rows in order; no rows give an array of length
// 0. Callers spell out both template arguments because a lambda converts to a function pointer but
// the types cannot be deduced from it.
template <class T, class Of>
py::array_t<T> column(const std::vector<Of>& rows, T (*value)(const Of&)) {
    py::array_t<T> out(rows.size());
    T* data = out.mutable_data();
    for (size_t i = 0; i < rows.size(); ++i) data[i] = value(rows[i]);
    return out;
}

// The counterpart of column for strings: a Python list in row order, so entry i belongs to the
// same row as element i of the numeric columns.
template <class Of>
py::list texts(const std::vector<Of>& rows, std::string (*value)(const Of&)) {
    py::list out;
    for (const Of& row : rows) out.append(value(row));
    return out;
}

// Lays the samples out as flat columns: the ties of all samples follow one another, and a sample
// column tells them apart. Two samples with 2 and 3 ties give ties = 5 and the sample column 1, 1,
// 2, 2, 2. The first loop counts the ties because the arrays are allocated at their final size.
py::dict simulationDict(const Simulation& simulation, uint32_t numOfVertices) {
    size_t ties = 0;
    for (const Sample& sample : simulation.samples) ties += sample.signs.size();
    py::array_t<int64_t> index(simulation.samples.size());
    py::array_t<int64_t> classes({simulation.samples.size(), static_cast<size_t>(numOfVertices)});
    py::array_t<int64_t> sampleOfTie(ties), senders(ties), receivers(ties), signs(ties);
    // Write positions for the four tie columns. They move on through all samples and are not reset
    // between them, so they end exactly at the count taken above, provided senders and receivers
    // are as long as signs.
    int64_t* at[4] = {sampleOfTie.mutable_data(), senders.mutable_data(), receivers.mutable_data(),
                      signs.mutable_data()};
    int64_t* classAt = classes.mutable_data();
    for (size_t s = 0; s < simulation.samples.size(); ++s) {
        const Sample& sample = simulation.samples[s];
        index.mutable_data()[s] = static_cast<int64_t>(sample.index);
        // std::copy returns the position after the last element written, which is where the next
        // sample's row starts. This holds only if a sample has exactly numOfVertices classes;
        // another length would shift the following rows or run past the array.
        classAt = std::copy(sample.classes.begin(), sample.classes.end(), classAt);
        for (size_t t = 0; t < sample.signs.size(); ++t) {
            *at[0]++ = static_cast<int64_t>(sample.index);
            *at[1]++ = sample.senders[t];
            *at[2]++ = sample.receivers[t];
            *at[3]++ = sample.signs[t];
        }
    }
    py::dict ties_;
    ties_["sample"] = sampleOfTie;
    ties_["sender"] = senders;
    ties_["receiver"] = receivers;
    ties_["sign"] = signs;
    py::dict d;
    d["sample"] = index;
    d["classes"] = classes;
    d["ties"] = ties_;
    d["messages"] = simulation.messages;
    return d;
}

// One row per sample and one column per class, for the vector member that the pointer selects
// (alpha or theta). Values beyond classes are ignored and missing ones filled: with classes = 3, a
// row of 2 values gives those two and a NaN.
py::array_t<double> parameterMatrix(const std::vector<BootstrapSample>& samples, uint32_t classes,
                                    const std::vector<double> BootstrapSample::*values) {
    py::array_t<double> out({samples.size(), static_cast<size_t>(classes)});
    double* at = out.mutable_data();
    for (const BootstrapSample& sample : samples) {
        const std::vector<double>& row = sample.*values;
        // A sample without a refit has no values: NaN in its row.
        for (uint32_t k = 0; k < classes; ++k)
            *at++ = k < row.size() ? row[k] : std::numeric_limits<double>::quiet_NaN();
    }
    return out;
}

// Turns the result into two sets of parallel columns: one entry per refitted sample, and one per
// row of the table. The class count comes from the generating fit, so alpha and theta keep their
// width even for samples that have no estimate.
py::dict bootstrapDict(const Bootstrap& result, uint32_t classes) {
    const std::vector<BootstrapSample>& s = result.samples;
    py::dict samples;
    samples["sample"] = column<int64_t, BootstrapSample>(
        s, [](const BootstrapSample& x) { return static_cast<int64_t>(x.index); });
    samples["estimated"] =
        column<bool, BootstrapSample>(s, [](const BootstrapSample& x) { return x.estimated; });
    samples["bound"] =
        column<double, BootstrapSample>(s, [](const BootstrapSample& x) { return x.bound; });
    samples["icl"] =
        column<double, BootstrapSample>(s, [](const BootstrapSample& x) { return x.icl; });
    samples["alpha"] = parameterMatrix(s, classes, &BootstrapSample::alpha);
    samples["theta"] = parameterMatrix(s, classes, &BootstrapSample::theta);
    // Scalars are copied as stored, with no NaN put in for a sample without an estimate as
    // parameterMatrix does; the estimated column tells such samples apart.
    samples["neg_density"] =
        column<double, BootstrapSample>(s, [](const BootstrapSample& x) { return x.negDensity; });
    samples["neg_reciprocity"] = column<double, BootstrapSample>(
        s, [](const BootstrapSample& x) { return x.negReciprocity; });
    samples["pos_reciprocity"] = column<double, BootstrapSample>(
        s, [](const BootstrapSample& x) { return x.posReciprocity; });
    // The width of long differs between platforms, so the cast gives the column the same 64-bit
    // type everywhere.
    samples["iterations"] = column<int64_t, BootstrapSample>(
        s, [](const BootstrapSample& x) { return static_cast<int64_t>(x.iterations); });
    samples["ended"] = texts<BootstrapSample>(s, [](const BootstrapSample& x) { return x.ended; });
    samples["marks"] = texts<BootstrapSample>(s, [](const BootstrapSample& x) { return x.marks; });
    samples["classes"] =
        texts<BootstrapSample>(s, [](const BootstrapSample& x) { return x.classes; });
    samples["agreement"] =
        column<double, BootstrapSample>(s, [](const BootstrapSample& x) { return x.agreement; });

    const std::vector<BootstrapRow>& r = result.table;
    py::dict table;
    table["parameter"] = texts<BootstrapRow>(r, [](const BootstrapRow& x) { return x.parameter; });
    table["n"] = column<int64_t, BootstrapRow>(
        r, [](const BootstrapRow& x) { return static_cast<int64_t>(x.n); });
    table["mean"] = column<double, BootstrapRow>(r, [](const BootstrapRow& x) { return x.mean; });
    table["se"] = column<double, BootstrapRow>(r, [](const BootstrapRow& x) { return x.se; });
    // The quantile keys start with p here but with q in gofDict, so code reading both tables
    // cannot share the names.
    table["p2.5"] = column<double, BootstrapRow>(r, [](const BootstrapRow& x) { return x.lower; });
    table["p97.5"] = column<double, BootstrapRow>(r, [](const BootstrapRow& x) { return x.upper; });
    table["generating"] =
        column<double, BootstrapRow>(r, [](const BootstrapRow& x) { return x.generating; });
    table["bias"] = column<double, BootstrapRow>(r, [](const BootstrapRow& x) { return x.bias; });
    table["converged"] =
        column<double, BootstrapRow>(r, [](const BootstrapRow& x) { return x.converged; });
    table["marked"] =
        column<double, BootstrapRow>(r, [](const BootstrapRow& x) { return x.marked; });
    table["extreme"] =
        column<double, BootstrapRow>(r, [](const BootstrapRow& x) { return x.extreme; });

    py::dict d;
    d["samples"] = samples;
    d["table"] = table;
    d["table_text"] = result.tableText;
    d["messages"] = result.messages;
    return d;
}

// The rows become parallel columns in their given order, with the same helpers as the bootstrap
// table.
py::dict gofDict(const GoodnessOfFit& result) {
    const std::vector<GofRow>& r = result.rows;
    py::dict table;
    table["statistic"] = texts<GofRow>(r, [](const GofRow& x) { return x.statistic; });
    // Kept as text because a row for a whole-network statistic holds "NA" here rather than a bin.
    table["value"] = texts<GofRow>(r, [](const GofRow& x) { return x.value; });
    table["distribution"] = column<bool, GofRow>(r, [](const GofRow& x) { return x.distribution; });
    table["unit"] = texts<GofRow>(r, [](const GofRow& x) { return x.unit; });
    table["observed"] = column<double, GofRow>(r, [](const GofRow& x) { return x.observed; });
    table["mean"] = column<double, GofRow>(r, [](const GofRow& x) { return x.mean; });
    table["q2.5"] = column<double, GofRow>(r, [](const GofRow& x) { return x.lower; });
    table["q97.5"] = column<double, GofRow>(r, [](const GofRow& x) { return x.upper; });
    table["p_value"] = column<double, GofRow>(r, [](const GofRow& x) { return x.pValue; });
    table["n"] =
        column<int64_t, GofRow>(r, [](const GofRow& x) { return static_cast<int64_t>(x.n); });
    py::dict d;
    d["table"] = table;
    d["table_text"] = result.tableText;
    d["messages"] = result.messages;
    return d;
}

}  // namespace

PYBIND11_MODULE(_core, m) {
    m.doc() =
        "korvane's C++ core: prepared networks, fits over the received-sign sums, studies of K";
    // Deriving from ValueError lets Python callers catch a refused input either by its own type or
    // as an ordinary ValueError.
    py::register_exception<Error>(m, "KorvaneError", PyExc_ValueError);
    // KeyboardInterrupt lies outside Python's Exception, so a broad "except Exception" does not
    // swallow a stop. For a Ctrl-C, interruptible raises the signal's own exception ahead of this
    // one.
    py::register_exception<Cancelled>(m, "Cancelled", PyExc_KeyboardInterrupt);

    // No constructor is bound, so Python code gets a network through from_labels or from_ids and
    // cannot make an empty one.
    py::class_<Network>(m, "Network",
                        "A prepared signed directed network (korvane-prepare's rules)")
        .def_static(
            "from_labels",
            [](const std::vector<std::string>& senders, const std::vector<std::string>& receivers,
               const std::vector<double>& values, std::optional<double> positiveMin,
               std::optional<double> negativeMax, const std::string& repeated,
               const std::string& vertexOrder) {
                // Runs on the calling thread with the interpreter's lock held, unlike the fits, so
                // other Python threads wait and a Ctrl-C is handled after it returns.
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
                // fromIds takes bare pointers and a single count, so it cannot notice unequal
                // lengths itself; a shorter array would be read past its end. The c_style
                // conversion matters for the same reason: a slice such as a[::2] is made
                // contiguous before its pointer is passed on.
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
            // The lambda runs on the worker thread without the interpreter's lock, so it captures
            // C++ values only. Capturing by reference works because interruptible does not return
            // before the worker has ended.
            const Fit fitted = interruptible([&](std::atomic<bool>* cancel) {
                return fit(network, options, work(cancel, threads));
            });
            // The lock is held again once interruptible has returned, so the dictionary can be
            // built here but not inside the lambda.
            return fitDict(fitted, true);
        },
        py::arg("network"), py::arg("classes"), py::arg("starts") = 10, py::arg("seed") = 1,
        py::arg("threads") = 0,
        "Runs 1..starts of the fit over the received-sign sums (korvane 3)");

    m.def(
        "fit_per_vertex",
        [](const Network& network, uint32_t classes, unsigned fromRun, unsigned toRun,
           bool detailed, int threads) {
            // There is no seed to pass: the generator is seeded by the run range, so both ends of
            // the range are needed to repeat a result.
            PerVertexOptions options;
            options.classes = classes;
            options.fromRun = fromRun;
            options.toRun = toRun;
            options.detailed = detailed;
            const Fit fitted = interruptible([&](std::atomic<bool>* cancel) {
                return fitPerVertex(network, options, work(cancel, threads));
            });
            return fitDict(fitted, true);
        },
        py::arg("network"), py::arg("classes"), py::arg("from_run") = 1, py::arg("to_run") = 10,
        py::arg("detailed") = false, py::arg("threads") = 0,
        "Runs from_run..to_run of the per-vertex estimation (korvane 0, or 1 when detailed)");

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
                // A class count without a usable run starts from an empty dictionary, so bound,
                // icl, tau and the parameters are missing from it; readers must test has_best
                // before using them.
                py::dict d = entry.hasBest ? fitDict(entry.fit, false) : py::dict();
                // Set outside fitDict so that an entry without a best fit still says which K it
                // stands for.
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
            // An index into class_counts, whose order is kept above. Python callers must test for
            // -1 first, since indexing a list with -1 silently gives its last entry.
            out["chosen"] = result.chosen;
            out["messages"] = result.messages;
            return out;
        },
        py::arg("network"), py::arg("k_min") = 1, py::arg("k_max") = 10, py::arg("extend") = true,
        py::arg("max_k") = 30, py::arg("seed") = 1, py::arg("starts") = 4, py::arg("agree") = 3,
        py::arg("max_runs") = 60, py::arg("threads") = 0,
        "korvane-study's search over K = k_min..k_max");

    m.def(
        "simulate",
        [](const py::object& fitted, long samples, uint64_t seed, int threads) {
            // Converted before interruptible because reading the mapping needs the interpreter's
            // lock; a missing key is thus reported before a sample is drawn.
            const Fit of = fitOf(fitted);
            const Simulation result = interruptible([&](std::atomic<bool>* cancel) {
                return simulate(of, samples, seed, work(cancel, threads));
            });
            // The vertex count of the handed-back fit sets the width of the class matrix, so it
            // must be the count the samples were drawn with.
            return simulationDict(result, of.numOfVertices);
        },
        py::arg("fit"), py::arg("samples"), py::arg("seed") = 1, py::arg("threads") = 0,
        "Networks 1..samples drawn from a fit as korvane 2 draws its samples with Sampler_Seed = "
        "seed: the sample numbers, the true classes (samples x N) and the ties of all samples "
        "(sample, sender, receiver, sign)");

    m.def(
        "bootstrap",
        [](const Network& network, const py::object& fitted, long samples, uint64_t seed, int refit,
           int alignClasses, int maxIterations, int threads) {
            const Fit of = fitOf(fitted);
            BootstrapOptions options;
            options.refit = refit;
            // The -1 is passed on as it is; the choice it stands for depends on refit and is left
            // to the library.
            options.alignClasses = alignClasses;
            options.maxIterations = maxIterations;
            const Bootstrap result = interruptible([&](std::atomic<bool>* cancel) {
                return bootstrap(network, of, samples, seed, options, work(cancel, threads));
            });
            // The class count sizes the alpha and theta matrices, as a sample without an estimate
            // cannot supply it.
            return bootstrapDict(result, of.classes);
        },
        py::arg("network"), py::arg("fit"), py::arg("samples"), py::arg("seed") = 1,
        py::arg("refit") = 0, py::arg("align_classes") = -1, py::arg("max_iterations") = 1000,
        py::arg("threads") = 0,
        "korvane 2 on a fit of the network with Sampler_Seed = seed, in memory: every sample's "
        "refit (samples) and the table of korvane-summary bootstrap (table, table_text)");

    m.def(
        "gof",
        [](const Network& network, const py::object& fitted, long samples, uint64_t seed,
           int threads) {
            // The fit supplies the model the samples are drawn from, while network supplies the
            // observed values they are compared with, so both are needed.
            const Fit of = fitOf(fitted);
            const GoodnessOfFit result = interruptible([&](std::atomic<bool>* cancel) {
                return gof(network, of, samples, seed, work(cancel, threads));
            });
            return gofDict(result);
        },
        py::arg("network"), py::arg("fit"), py::arg("samples"), py::arg("seed") = 1,
        py::arg("threads") = 0,
        "korvane-summary gof's table for the network against samples 1..samples drawn from its "
        "fit with Sampler_Seed = seed (table, table_text)");
}
