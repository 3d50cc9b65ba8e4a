# Simulated networks, the bootstrap and the goodness of fit of a fit: what
# they hold, how the base generics read them, and what they refuse. Their
# numbers against korvane 2 and korvane-summary are in test-cli.R.

fit <- kv_fit(sampson, 3, starts = 6, seed = 7)

test_that("simulate draws networks of the fit's vertices, each from its own stream", {
  drawn <- simulate(fit, nsim = 3, seed = 5)
  expect_named(drawn, c("sim_1", "sim_2", "sim_3"))
  expect_equal(attr(drawn, "seed"), 5)
  for (ties in drawn) {
    expect_named(ties, c("from", "to", "sign"))
    expect_true(all(c(ties$from, ties$to) %in% fit$labels))
    expect_true(all(ties$sign %in% c(-1L, 1L)))
    expect_false(any(ties$from == ties$to))
    expect_false(anyDuplicated(paste(ties$from, ties$to)) > 0)
    classes <- attr(ties, "classes")
    expect_named(classes, fit$labels)
    expect_true(all(classes %in% 1:3))
  }
  # A network does not depend on how many are drawn, and differs by seed.
  expect_identical(simulate(fit, nsim = 2, seed = 5)$sim_2, drawn$sim_2)
  expect_false(identical(simulate(fit, nsim = 1, seed = 6)$sim_1, drawn$sim_1))
  # Drawn networks are fitted as any data frame of ties is.
  expect_s3_class(kv_fit(drawn$sim_1, 2, starts = 2), "kv_fit")
  # Integer ids come back as integers.
  ids <- kv_fit(data.frame(from = c(3L, 5L, 9L, 9L), to = c(5L, 9L, 3L, 5L), sign = 1), 1)
  expect_type(simulate(ids, seed = 2)$sim_1$from, "integer")
})

test_that("a bootstrap gives every refit, the table and the generics", {
  boot <- kv_boot(fit, 6, seed = 5)
  expect_s3_class(boot, "kv_boot")
  samples <- boot$samples
  expect_equal(samples$sample, 1:6)
  expect_identical(names(samples)[1:10], c("sample", names(coef(fit))))
  expect_true(all(samples$estimated))
  expect_equal(rowSums(samples[c("alpha1", "alpha2", "alpha3")]), rep(1, 6),
               tolerance = 1e-9)
  expect_equal(rownames(boot$table), c(names(coef(fit)), "bound", "icl"))
  expect_equal(boot$table$parameter[c(1, 4, 7, 11)],
               c("alpha[0]", "excessTrustTheta[0]", "negDenTheta", "ICL"))
  expect_equal(boot$table$n, rep(6, 11))
  expect_equal(boot$table$generating[1:9], unname(coef(fit)), tolerance = 1e-9)
  expect_true(all(is.na(boot$table[c("bound", "icl"), c("generating", "bias")])))

  # At 95 % the intervals are the table's percentiles (which it reads to ten
  # digits); a lower level gives narrower ones.
  ci <- confint(boot)
  expect_equal(dimnames(ci), list(names(coef(fit)), c("2.5 %", "97.5 %")))
  expect_equal(unname(ci), unname(as.matrix(boot$table[1:9, c("p2.5", "p97.5")])),
               tolerance = 1e-8)
  narrow <- confint(boot, c("theta1", "negRec"), level = 0.5)
  expect_equal(rownames(narrow), c("theta1", "negRec"))
  expect_true(all(narrow[, 1] >= ci[rownames(narrow), 1] & narrow[, 2] <= ci[rownames(narrow), 2]))
  # The covariance of the estimates: the table's standard errors on its
  # diagonal.
  v <- vcov(boot)
  expect_equal(dimnames(v), list(names(coef(fit)), names(coef(fit))))
  expect_equal(sqrt(unname(diag(v))), boot$table$se[1:9], tolerance = 1e-8)

  expect_output(print(boot), "6 samples from a fit of K = 3 classes")
  expect_output(print(summary(boot)), "refits ended: limit 6")
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off())
  expect_invisible(plot(boot))
  expect_invisible(plot(boot, parm = "negDen"))

  # Over the received-sign sums the classes are aligned to the generating
  # ones; korvane-summary's warning that they match weakly is an R warning.
  expect_warning(over_sums <- kv_boot(fit, 6, seed = 5, refit = 3),
                 "match the generating classes weakly")
  expect_true(over_sums$align)
  expect_true(all(over_sums$samples$classes == "kept" |
                  startsWith(over_sums$samples$classes, "reordered:")))
  expect_true(all(over_sums$samples$agreement > 0))
})

test_that("a goodness of fit is korvane-summary's table as a data frame", {
  gof <- kv_gof(fit, R = 5, seed = 5)
  expect_s3_class(gof, "kv_gof")
  table <- as.data.frame(gof)
  expect_identical(class(table), "data.frame")
  expect_named(table, c("statistic", "value", "unit", "observed", "mean", "q2.5", "q97.5",
                        "p_value", "n"))
  expect_equal(table$n, rep(5, nrow(table)))
  expect_equal(table$observed[table$statistic == "ties_positive"],
               sum(sampson$sign == 1))
  expect_true(all(table$p_value >= 0 & table$p_value <= 1))
  expect_true(all(is.na(table$value) == is.na(table$unit)))
  expect_output(print(gof), "against 5 networks simulated")
  expect_output(print(gof), "received_sign_sum \\(")
})

test_that("what cannot be drawn or refitted is refused", {
  other <- data.frame(from = 0:1, to = 1:2, sign = c(1, -1))
  # The monastery less one tie: its 18 vertices, one tie fewer.
  fewer <- sampson[-1, ]
  untied <- fit
  untied$ties <- NULL
  cases <- list(
    list("no sample to bootstrap", function() kv_boot(fit, 0), "R must be one whole number from 1"),
    list("no network for gof", function() kv_gof(fit, R = 0), "R must be one whole number from 1"),
    list("no network to simulate", function() simulate(fit, nsim = 0), "nsim must be"),
    list("fractional R", function() kv_boot(fit, 2.5), "R must be one whole number"),
    list("bootstrap of another network", function() kv_boot(fit, 2, x = other),
         "the fit is of a network of 18 vertices and 103 ties, not of this one"),
    list("gof of another network", function() kv_gof(fit, 2, x = fewer),
         "not of this one, which has 18 vertices and 102 ties"),
    list("seed beyond Sampler_Seed's range", function() simulate(fit, seed = 2^31),
         "seed must be from 0 to 2147483647"),
    list("refit with a random start", function() kv_boot(fit, 2, refit = 2), "refit must be 0"),
    list("align not a flag", function() kv_boot(fit, 2, align = "yes"), "align must be"),
    list("a study instead of a fit", function() kv_boot(kv_study(sampson, k = 1:2), 2),
         "fit must be a fit of kv_fit"),
    list("a fit without its ties", function() kv_gof(untied, 2), "give its network as x"),
    list("level outside (0, 1)", function() confint(kv_boot(fit, 2), level = 95),
         "level must be one number between 0 and 1"))
  for (case in cases) {
    expect_error(case[[2]](), case[[3]], class = "korvane_error", info = case[[1]])
  }
})
