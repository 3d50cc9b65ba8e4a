"""Networks, fits and studies as Python objects over korvane's C++ core."""

import os
import warnings

import numpy as np

from . import _core
from ._graph import ties_of


def _threads(n_threads):
    if n_threads is None:
        return 0
    n = int(n_threads)
    if n < 1:
        raise ValueError(f"n_threads must be at least 1 (or None for every core), found {n}")
    return n


class Network:
    """A signed directed network prepared by korvane-prepare's rules.

    Vertices are numbered 0..N-1; ``labels`` holds each vertex's original id
    (as text). ``notes`` says how vertices were numbered and what was left
    out (self-ties, values without a sign, repeats of an ordered pair).
    """

    def __init__(self, graph, *, source=None, target=None, sign=None, positive_min=None,
                 negative_max=None, repeated="first", vertex_order="auto"):
        if isinstance(graph, Network):
            self._core = graph._core
            self.labels = graph.labels
            return
        senders, receivers, values = ties_of(graph, source, target, sign)
        rules = dict(positive_min=positive_min, negative_max=negative_max, repeated=repeated,
                     vertex_order=vertex_order)
        if isinstance(senders, np.ndarray):
            self._core = _core.Network.from_ids(senders, receivers, values, **rules)
        else:
            self._core = _core.Network.from_labels(senders, receivers, values.tolist(), **rules)
        self.labels = np.asarray(self._core.labels, dtype=object)

    @property
    def n_vertices(self):
        """The number of vertices N."""
        return self._core.n_vertices

    @property
    def n_ties(self):
        """The number of ties, one per ordered pair."""
        return self._core.n_ties

    @property
    def notes(self):
        """How the preparation numbered the vertices and what it left out."""
        return list(self._core.notes)

    def __repr__(self):
        return f"<korvane.Network: {self.n_vertices} vertices, {self.n_ties} ties>"


def network(graph, **rules):
    """The network of a graph (see Network for the inputs and rules)."""
    return Network(graph, **rules)


def _warn(messages):
    for line in messages:
        if "warning" in line:
            warnings.warn(line, RuntimeWarning, stacklevel=3)


class Fit:
    """A fitted mixture of K classes.

    Attributes: ``k``; ``bound`` (the variational lower bound of the best
    run); ``icl`` (the bound minus its BIC-like penalty, as korvane's ICL
    column); ``converged`` (the best run converged; None for the fits of a study); ``tau`` (N x K class
    probabilities); ``labels`` (the original vertex ids); ``classes`` (each
    vertex's most probable class); ``alpha``, ``theta``, ``neg_density``,
    ``neg_reciprocity``, ``pos_reciprocity``; ``runs`` (every run, a list of
    dicts; ``table`` as a DataFrame); ``messages`` (what the engine said).
    """

    def __init__(self, result, network):
        self.network = network
        self.k = int(result["classes"])
        self.bound = float(result["bound"])
        self.icl = float(result["icl"])
        # None where it is not kept (the best fits of a study).
        converged = result.get("converged")
        self.converged = None if converged is None else bool(converged)
        self.best_run = int(result.get("best_run", 0))
        self.tau = result["tau"]
        self.alpha = result["alpha"]
        self.theta = result["theta"]
        self.neg_density = float(result["neg_density"])
        self.neg_reciprocity = float(result["neg_reciprocity"])
        self.pos_reciprocity = float(result["pos_reciprocity"])
        self.runs = list(result.get("runs", []))
        self.messages = list(result.get("messages", []))
        self._result = result

    @property
    def labels(self):
        """The original id of every vertex, in vertex order."""
        return self.network.labels

    @property
    def classes(self):
        """Each vertex's most probable class (0-based)."""
        return np.argmax(self.tau, axis=1)

    @property
    def parameters(self):
        """The fitted parameters by name."""
        out = {f"alpha[{k}]": float(a) for k, a in enumerate(self.alpha)}
        out.update({f"theta[{k}]": float(t) for k, t in enumerate(self.theta)})
        out.update(neg_density=self.neg_density, neg_reciprocity=self.neg_reciprocity,
                   pos_reciprocity=self.pos_reciprocity)
        return out

    @property
    def table(self):
        """The runs as a pandas DataFrame (run, start, bound, iterations, ended)."""
        import pandas as pd
        return pd.DataFrame(self.runs)

    def memberships(self):
        """A DataFrame of every vertex: its label, its class and its K probabilities."""
        import pandas as pd
        frame = pd.DataFrame(self.tau, columns=[f"p{k}" for k in range(self.k)])
        frame.insert(0, "class", self.classes)
        frame.insert(0, "vertex", self.labels)
        return frame

    def params(self):
        """The parameters as a DataFrame (parameter, value)."""
        import pandas as pd
        return pd.DataFrame({"parameter": list(self.parameters),
                             "value": list(self.parameters.values())})

    def simulate(self, n=1, *, seed=1, n_threads=None):
        """n networks drawn from the fitted model as mode 2 draws its samples
        1..n with Sampler_Seed = seed: a list of DataFrames (sender,
        receiver, sign, with the original ids), each with ``attrs["classes"]``
        (every vertex's drawn class)."""
        import pandas as pd
        drawn = _core.simulate(self._result, int(n), seed=int(seed), threads=_threads(n_threads))
        _warn(drawn["messages"])
        ties = drawn["ties"]
        labels = self.labels
        out = []
        for index, sample in enumerate(drawn["sample"]):
            keep = ties["sample"] == sample
            frame = pd.DataFrame({"sender": labels[ties["sender"][keep]],
                                  "receiver": labels[ties["receiver"][keep]],
                                  "sign": ties["sign"][keep]})
            frame.attrs["sample"] = int(sample)
            frame.attrs["classes"] = drawn["classes"][index]
            out.append(frame)
        return out

    def bootstrap(self, n, *, seed=1, refit=0, align_classes=None, max_iterations=1000,
                  n_threads=None):
        """The parametric bootstrap of mode 2: n samples drawn from the fit
        (Sampler_Seed = seed) and refitted (refit 0: from the fit's own
        classes for max_iterations iterations; 3: over the received-sign
        sums to convergence). A Bootstrap: ``samples`` (one row per sample)
        and ``table`` (the standard errors, as korvane-summary bootstrap)."""
        result = _core.bootstrap(self.network._core, self._result, int(n), seed=int(seed),
                                 refit=int(refit),
                                 align_classes=-1 if align_classes is None else int(align_classes),
                                 max_iterations=int(max_iterations), threads=_threads(n_threads))
        _warn(result["messages"])
        return Bootstrap(result, self.k)

    def gof(self, n=100, *, seed=1, n_threads=None):
        """korvane-summary gof of the network against n networks drawn from
        the fit: one row per statistic (observed, simulated mean, quantiles,
        Monte Carlo p-value), as a DataFrame."""
        import pandas as pd
        result = _core.gof(self.network._core, self._result, int(n), seed=int(seed),
                           threads=_threads(n_threads))
        _warn(result["messages"])
        frame = pd.DataFrame(dict(result["table"]))
        frame.attrs["text"] = result["table_text"]
        return frame

    def __repr__(self):
        state = {True: ", converged", False: ", not converged", None: ""}[self.converged]
        return f"<korvane.Fit: K = {self.k}, bound {self.bound:.4f}, ICL {self.icl:.4f}{state}>"


def fit(graph, k, *, n_starts=10, seed=1, mode=3, runs=None, n_threads=None, **rules):
    """Fits K classes.

    mode 3 (the default): runs 1..n_starts over the received-sign sums, every
    run to convergence, the same as ``korvane 3 CONF OUT K 1 n_starts`` with
    Run_Seed = seed on the network korvane-prepare makes of the ties; Ctrl-C
    stops the fit between two EM iterations. mode 0 or 1: the per-vertex
    estimation of ``korvane 0`` / ``korvane 1`` over the runs ``runs`` =
    (from, to) (default (1, n_starts)), its starts drawn from the seeding by
    from and to, each run up to 30 EM iterations; Ctrl-C takes effect once it
    is done. ``rules`` are Network's (source, target, sign, positive_min,
    negative_max, repeated, vertex_order).
    """
    net = Network(graph, **rules)
    if int(k) < 1:
        raise ValueError(f"k must be at least 1, found {k}")
    if mode == 3:
        result = _core.fit(net._core, int(k), starts=int(n_starts), seed=int(seed),
                           threads=_threads(n_threads))
    elif mode in (0, 1):
        first, last = (1, int(n_starts)) if runs is None else (int(runs[0]), int(runs[1]))
        result = _core.fit_per_vertex(net._core, int(k), from_run=first, to_run=last,
                                      detailed=mode == 1, threads=_threads(n_threads))
        result["converged"] = None
    else:
        raise ValueError(f"mode must be 0, 1 or 3, found {mode}")
    _warn(result["messages"])
    return Fit(result, net)


class Bootstrap:
    """Mode 2's refits of one fit: ``samples`` (a DataFrame, one row per
    sample: its bound, ICL, alpha/theta per class, the three network
    parameters, iterations, how it ended), ``table`` (one row per parameter:
    refits, mean, standard error, the fit's value, bias, as
    korvane-summary bootstrap gives it; ``text`` is that table's text)."""

    def __init__(self, result, k):
        import pandas as pd
        s = dict(result["samples"])
        columns = {name: s[name] for name in ("sample", "estimated", "bound", "icl")}
        for name in ("alpha", "theta"):
            for c in range(k):
                columns[f"{name}[{c}]"] = s[name][:, c]
        for name in ("neg_density", "neg_reciprocity", "pos_reciprocity", "iterations", "ended",
                     "marks", "agreement"):
            columns[name] = s[name]
        self.samples = pd.DataFrame(columns)
        self.table = pd.DataFrame(dict(result["table"]))
        self.text = result["table_text"]
        self.messages = list(result["messages"])

    def se(self):
        """The standard error of every parameter, by name."""
        return dict(zip(self.table["parameter"], self.table["se"]))

    def __repr__(self):
        return f"<korvane.Bootstrap: {len(self.samples)} samples>"


class Study:
    """korvane-study's search over K: ``fits`` (K -> Fit, the best of each),
    ``table`` (one row per K as study.tsv gives it), ``chosen_k`` (the highest
    ICL) and ``best`` (its Fit)."""

    def __init__(self, result, network):
        self.network = network
        self.rows = []
        self.fits = {}
        for entry in result["class_counts"]:
            k = int(entry["classes"])
            row = dict(K=k, best_bound=entry.get("bound", np.nan), ICL=entry.get("icl", np.nan),
                       runs=entry["runs"], runs_at_best=entry["runs_at_best"],
                       found_by=entry["found_by"], distinct_classes=entry["distinct_classes"],
                       hit_cap=entry["hit_cap"])
            self.rows.append(row)
            if entry["has_best"]:
                self.fits[k] = Fit({**entry, "runs": [], "messages": [], "converged": None},
                                   network)
        chosen = int(result["chosen"])
        self.chosen_k = self.rows[chosen]["K"] if chosen >= 0 else None
        self.messages = list(result["messages"])

    @property
    def best(self):
        """The Fit of the chosen K."""
        return self.fits.get(self.chosen_k)

    @property
    def table(self):
        """One row per K: best bound, ICL, runs, runs at the best, how it was found."""
        import pandas as pd
        frame = pd.DataFrame(self.rows)
        frame["chosen"] = frame["K"] == self.chosen_k
        return frame

    def __repr__(self):
        ks = [r["K"] for r in self.rows]
        return f"<korvane.Study: K = {min(ks)}..{max(ks)}, chosen K = {self.chosen_k}>"


def study(graph, ks=None, *, extend=None, max_k=30, seed=1, n_starts=4, agree=3, max_runs=60,
          n_threads=None, **rules):
    """Fits every K of ks (a range; default 1..10, grown by four while the
    highest ICL is at its top, up to max_k) and searches each K's optimum as
    korvane-study does; the chosen K has the highest ICL."""
    net = Network(graph, **rules)
    if ks is None:
        k_min, k_max, grow = 1, 10, True if extend is None else bool(extend)
    else:
        values = sorted(int(k) for k in ks)
        if not values:
            raise ValueError("ks is empty: give the class counts to fit, e.g. range(1, 13)")
        k_min, k_max = values[0], values[-1]
        if values != list(range(k_min, k_max + 1)):
            raise ValueError(f"ks must be a range of consecutive class counts, found {values}")
        grow = False if extend is None else bool(extend)
    result = _core.study(net._core, k_min=k_min, k_max=k_max, extend=grow,
                         max_k=max(int(max_k), k_max), seed=int(seed), starts=int(n_starts),
                         agree=int(agree), max_runs=int(max_runs), threads=_threads(n_threads))
    _warn(result["messages"])
    return Study(result, net)
