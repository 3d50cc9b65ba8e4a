"""A scikit-learn-style estimator over korvane.fit."""

import numpy as np

from ._fit import fit as _fit


class SignedDegreeMixture:
    """The mixture model of signed degrees, fitted as ``korvane.fit`` fits it.

    Parameters: ``n_classes``; ``n_init`` (runs from starts 1..n_init);
    ``random_state`` (the seed of the starts, an int); ``n_threads``; and
    korvane-prepare's rules (``positive_min``, ``negative_max``,
    ``repeated``, ``vertex_order``, and the column names ``source``,
    ``target``, ``sign`` of a DataFrame).

    After ``fit(edges)``: ``labels_`` (each vertex's most probable class),
    ``membership_`` (N x K probabilities), ``vertex_labels_`` (the original
    ids), ``bound_``, ``icl_``, ``converged_``, ``alpha_``, ``theta_``,
    ``fit_`` (the korvane.Fit).
    """

    def __init__(self, n_classes=2, *, n_init=10, random_state=1, n_threads=None, **rules):
        self.n_classes = n_classes
        self.n_init = n_init
        self.random_state = random_state
        self.n_threads = n_threads
        self.rules = rules

    def get_params(self, deep=True):
        return dict(n_classes=self.n_classes, n_init=self.n_init,
                    random_state=self.random_state, n_threads=self.n_threads, **self.rules)

    def set_params(self, **params):
        for name, value in params.items():
            if name in ("n_classes", "n_init", "random_state", "n_threads"):
                setattr(self, name, value)
            else:
                self.rules[name] = value
        return self

    def fit(self, edges, y=None):
        seed = 1 if self.random_state is None else self.random_state
        if not isinstance(seed, (int, np.integer)):
            raise ValueError("random_state must be an int (the seed of the starts)")
        self.fit_ = _fit(edges, self.n_classes, n_starts=self.n_init, seed=int(seed),
                         n_threads=self.n_threads, **self.rules)
        self.membership_ = self.fit_.tau
        self.labels_ = self.fit_.classes
        self.vertex_labels_ = self.fit_.labels
        self.bound_ = self.fit_.bound
        self.icl_ = self.fit_.icl
        self.converged_ = self.fit_.converged
        self.alpha_ = self.fit_.alpha
        self.theta_ = self.fit_.theta
        return self

    def fit_predict(self, edges, y=None):
        return self.fit(edges).labels_

    def __repr__(self):
        return (f"SignedDegreeMixture(n_classes={self.n_classes}, n_init={self.n_init}, "
                f"random_state={self.random_state})")
