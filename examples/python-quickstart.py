"""korvane from Python: the study of Bitcoin OTC's signed ties, memberships
with the original ids, parameters; and ratings turned into signs."""

import pandas as pd

import korvane

ties = pd.read_csv("examples/bitcoin-otc.csv")  # source, target, sign
study = korvane.study(ties, range(1, 13), seed=1)
print(study)
print(study.table[["K", "best_bound", "ICL", "runs", "runs_at_best", "chosen"]].to_string(index=False))

best = study.best
print(best)
print(best.memberships().iloc[:3, :5].to_string(index=False))
print(best.params().head(4).to_string(index=False))

# Standard errors from 10 samples drawn from the chosen fit and refitted (mode 2).
boot = best.bootstrap(10, seed=1)
print(boot.table[["parameter", "n", "mean", "se", "generating", "bias"]].head(4).to_string(index=False))
# The degree and triangle statistics of the network against 20 drawn from the fit.
gof = best.gof(20, seed=1)
print(gof[["statistic", "observed", "mean", "q2.5", "q97.5", "p_value"]].head(4).to_string(index=False))

# Ratings from -10 to 10: at least 1 is a positive tie, at most -1 a negative one.
ratings = pd.read_csv("tests/prepare/fixtures/ratings.csv", comment="#")
net = korvane.network(ratings, sign="rating", positive_min=1, negative_max=-1)
print(net, net.notes, sep="\n")
fit = korvane.fit(net, 2, n_starts=10, seed=1)
print(fit)
