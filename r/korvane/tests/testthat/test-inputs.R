# Every kind of input gives the same network, and korvane-prepare's rules
# turn values into signs.

# The monastery with integer ids 0..17 in order of first appearance.
sampson_ids <- function() {
  names <- unique(c(rbind(sampson$from, sampson$to)))
  data.frame(from = match(sampson$from, names) - 1L, to = match(sampson$to, names) - 1L,
             sign = sampson$sign)
}

same_fit <- function(a, b, info) {
  expect_identical(coef(a), coef(b), info = info)
  expect_identical(unname(a$tau), unname(b$tau), info = info)
  expect_identical(a$runs$bound, b$runs$bound, info = info)
}

test_that("a data frame, a matrix, an igraph graph and a kv_network give the same fit", {
  ids <- sampson_ids()
  reference <- kv_fit(ids, 3, starts = 4, seed = 2)
  expect_identical(reference$labels, as.character(0:17))
  inputs <- list(
    "numeric ids" = transform(ids, from = as.numeric(from), to = as.numeric(to)),
    "integer matrix" = as.matrix(ids),
    "numeric matrix" = matrix(as.numeric(as.matrix(ids)), ncol = 3),
    "renamed columns" = setNames(ids, c("a", "b", "s")),
    "kv_network" = kv_network(ids))
  if (requireNamespace("igraph", quietly = TRUE)) {
    inputs[["named igraph"]] <- igraph::graph_from_data_frame(ids)
    # Unnamed vertices are labelled by their index from 1.
    unnamed <- igraph::make_graph(c(rbind(ids$from, ids$to)) + 1, n = 18)
    igraph::E(unnamed)$sign <- ids$sign
    inputs[["unnamed igraph"]] <- unnamed
  }
  for (name in names(inputs)) {
    args <- if (name == "renamed columns") list(from = "a", to = "b", sign = "s") else list()
    fit <- do.call(kv_fit, c(list(inputs[[name]], 3, starts = 4, seed = 2), args))
    same_fit(fit, reference, name)
    expected <- if (name == "unnamed igraph") as.character(1:18) else as.character(0:17)
    expect_identical(fit$labels, expected, info = name)
  }
  # Names are labels: numbered in order of first appearance, so the same
  # network as the ids above.
  named <- kv_fit(sampson, 3, starts = 4, seed = 2)
  same_fit(named, reference, "names")
  expect_identical(named$labels, unique(c(rbind(sampson$from, sampson$to))))
})

test_that("ratings become signs by korvane-prepare's rules", {
  ties <- data.frame(from = c("ann", "bob", "cy", "ann", "bob", "ann", "dee", "cy"),
                     to = c("bob", "cy", "cy", "cy", "ann", "bob", "ann", "dee"),
                     rating = c(5, -3, 2, 0, 4, -2, 1, -1))
  count <- function(...) kv_network(ties, sign = "rating", ...)$n_ties
  # Above 0 positive, below 0 negative: a 0 and the self-tie are left out,
  # the repeated pair ann -> bob keeps its first line.
  expect_equal(count(), 5)
  expect_match(kv_network(ties, sign = "rating")$notes[2],
               "1 self-ties, 0 empty labels, 1 without a sign, 1 repeats of a pair")
  # Thresholds: 0, 1 and -1 are in neither range, so dee's ties go too.
  expect_equal(count(positive_min = 2, negative_max = -2), 3)
  # A rating of 5 is a positive tie: the fit of ratings is the fit of signs.
  signs <- transform(ties, rating = sign(rating))
  same_fit(kv_fit(ties, 2, starts = 3, sign = "rating"),
           kv_fit(signs, 2, starts = 3, sign = "rating"), "ratings and their signs")
  # The repeated pair by its last line (-2) or the sign of its sum (5 - 2).
  last <- kv_fit(ties, 2, starts = 3, sign = "rating", repeated = "last")
  summed <- kv_fit(ties, 2, starts = 3, sign = "rating", repeated = "sum")
  first <- kv_fit(ties, 2, starts = 3, sign = "rating")
  same_fit(summed, first, "sum of 5 and -2 is positive, as the first")
  expect_false(identical(coef(last), coef(first)))
})

test_that("vertex_order numbers the vertices as korvane-prepare does", {
  ties <- data.frame(from = c(10, 2, 7), to = c(2, 7, 10), sign = c(1, -1, 1))
  expect_identical(kv_network(ties)$labels, c("2", "7", "10"))
  expect_identical(kv_network(ties, vertex_order = "appearance")$labels, c("10", "2", "7"))
  # Large whole numbers are written without an exponent.
  big <- data.frame(from = 1e5, to = 3e9, sign = 1)
  expect_identical(kv_network(big)$labels, c("100000", "3000000000"))
})
