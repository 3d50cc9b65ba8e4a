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

# Ratings from -10 to 10: at least 1 is a positive tie, at most -1 a negative one.
ratings = pd.read_csv("tests/prepare/fixtures/ratings.csv", comment="#")
net = korvane.network(ratings, sign="rating", positive_min=1, negative_max=-1)
print(net, net.notes, sep="\n")
fit = korvane.fit(net, 2, n_starts=10, seed=1)
print(fit)
