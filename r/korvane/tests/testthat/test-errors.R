# Bad input is an R error of class korvane_error with the library's message,
# never a crash.

test_that("bad input is refused with the library's message", {
  one <- data.frame(from = 0, to = 1, sign = 1)
  cases <- list(
    list("NaN sign", function() kv_fit(data.frame(from = 0, to = 1, sign = NaN), 1),
         "has the value nan: every value must be a finite number"),
    list("NA sign", function() kv_network(data.frame(from = 0:1, to = 1:2, sign = c(1, NA))),
         "tie 2 .* every value must be a finite number"),
    list("infinite rating", function() kv_network(data.frame(from = 0, to = 1, sign = Inf)),
         "finite number"),
    list("negative id in a matrix", function() kv_fit(matrix(c(0L, 3L, 1L, -2L, 1L, 1L), 2), 1),
         "tie 2 names the vertex -2: vertex ids are integers from 0"),
    list("empty data frame", function() kv_fit(one[0, ], 1),
         "the network has no tie, and korvane needs at least one"),
    list("self-ties only", function() kv_fit(data.frame(from = 4, to = 4, sign = 1), 1),
         "no tie remains"),
    list("no sign within the thresholds",
         function() kv_fit(data.frame(from = 0, to = 1, sign = 3), 1, positive_min = 5),
         "no tie remains"),
    list("too many classes", function() kv_fit(one, 3),
         "The number of classes K must be from 1 to 2 .* but is 3"),
    list("overlapping thresholds",
         function() kv_fit(one, 1, positive_min = 1, negative_max = 2),
         "positive_min is at most negative_max"),
    list("seed beyond Run_Seed's range", function() kv_fit(one, 1, seed = 2^31),
         "seed must be from 0 to 2147483647"),
    list("smallest K above the vertices", function() kv_study(one, k = 3:4),
         "the smallest K, 3, exceeds the 2 vertices"),
    list("NA vertex", function() kv_fit(data.frame(from = c(0, NA), to = 1, sign = 1), 1),
         "tie 2 has a missing vertex"),
    list("character signs", function() kv_fit(data.frame(from = 0, to = 1, sign = "+"), 1),
         "the sign column must be numeric"),
    list("missing column", function() kv_fit(data.frame(source = 0, target = 1, sign = 1), 1),
         "no column from .*name it with from ="),
    list("two-column matrix", function() kv_fit(matrix(0:3, 2), 1), "three columns"),
    list("fractional id", function() kv_fit(matrix(c(0.5, 1, 1), 1), 1), "whole numbers"),
    list("k of a fit", function() kv_fit(one, 0), "k must be one whole number from 1"),
    list("k of a study", function() kv_study(one, k = c(1, 3)), "consecutive"),
    list("starts", function() kv_fit(one, 1, starts = 0), "starts must be"),
    list("unknown input", function() kv_fit(list(1, 2, 3), 1), "must be a data frame"))
  if (requireNamespace("igraph", quietly = TRUE)) {
    undirected <- igraph::make_graph(c(1, 2), directed = FALSE)
    igraph::E(undirected)$sign <- 1
    unsigned <- igraph::make_graph(c(1, 2))
    empty <- igraph::make_empty_graph(3)
    cases <- c(cases, list(
      list("undirected graph", function() kv_fit(undirected, 1), "undirected"),
      list("graph without signs", function() kv_fit(unsigned, 1), "no edge attribute 'sign'"),
      list("graph without edges", function() kv_fit(empty, 1), "the network has no tie")))
  }
  for (case in cases) {
    expect_error(case[[2]](), case[[3]], class = "korvane_error", info = case[[1]])
  }
})

test_that("the tie rules' names are checked", {
  one <- data.frame(from = 0, to = 1, sign = 1)
  expect_error(kv_fit(one, 1, repeated = "mean"), "should be one of")
  expect_error(kv_fit(one, 1, vertex_order = "random"), "should be one of")
  expect_error(kv_fit(one, 1, positive_min = "1"), "positive_min must be one number")
})

test_that("the core's warnings are R warnings, and the fit is still made", {
  # The monastery's 18 vertices have 10 distinct received-sign sums.
  expect_warning(fit <- kv_fit(sampson, 11, starts = 2),
                 "K = 11 classes over 10 distinct received-sign sums")
  expect_equal(fit$classes, 11)
})
