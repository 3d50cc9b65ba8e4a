"""korvane: mixture models of signed degrees for signed directed networks.

A network of signed ties (a pandas DataFrame of sender, receiver and sign or
rating, an (m, 3) array, a networkx DiGraph or an igraph Graph with a sign
edge attribute) is prepared by korvane-prepare's rules and fitted by
variational EM over the distinct received-sign sums, as ``korvane 3`` fits
it; ``study`` searches a range of class counts as korvane-study does. The
numbers are those of the programs for the same ties and seed, bit for bit.

>>> import korvane
>>> fit = korvane.fit(edges, k=3, n_starts=10, seed=1)
>>> fit.bound, fit.icl, fit.memberships().head()
>>> st = korvane.study(edges, ks=range(1, 13))
>>> st.table, st.best.params()
"""

from ._core import Cancelled, KorvaneError
from ._fit import Bootstrap, Fit, Network, Study, fit, network, study
from ._estimator import SignedDegreeMixture

__all__ = [
    "Bootstrap",
    "Cancelled",
    "Fit",
    "KorvaneError",
    "Network",
    "SignedDegreeMixture",
    "Study",
    "fit",
    "network",
    "study",
]
