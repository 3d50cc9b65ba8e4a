# The base generics on a fit and on a study.

test_that("a fit answers coef, logLik, predict and as.data.frame", {
  fit <- kv_fit(sampson, 2, starts = 4, seed = 5)
  expect_named(coef(fit), c("alpha1", "alpha2", "theta1", "theta2", "negDen", "negRec",
                            "posRec"))
  expect_equal(sum(fit$alpha), 1)
  # logLik is the lower bound; AIC and BIC count the ICL's parameters.
  ll <- logLik(fit)
  expect_equal(as.numeric(ll), fit$bound)
  expect_equal(attr(ll, "df"), 6)
  expect_equal(AIC(fit), -2 * fit$bound + 2 * 6)
  expect_equal(BIC(fit), -2 * fit$bound + log(18) * 6)
  # The ICL of the programs: bound - (K-1)/2 ln N - (K+3)/2 ln(N(N-1)/2).
  expect_equal(fit$icl, fit$bound - 0.5 * log(18) - 2.5 * log(18 * 17 / 2))

  prob <- predict(fit)
  expect_equal(dim(prob), c(18, 2))
  expect_equal(rownames(prob), fit$labels)
  expect_equal(unname(rowSums(prob)), rep(1, 18))
  classes <- predict(fit, type = "class")
  expect_equal(unname(classes), unname(max.col(prob)))
  expect_named(classes, fit$labels)
  expect_error(predict(fit, newdata = sampson), "no newdata")

  table <- as.data.frame(fit)
  expect_named(table, c("vertex", "class", "probability", "prob_1", "prob_2"))
  expect_identical(table$vertex, fit$labels)
  expect_equal(table$probability, apply(prob, 1, max), ignore_attr = TRUE)
  # Integer ids come back as integers.
  ids <- kv_fit(data.frame(from = c(3L, 5L, 9L), to = c(5L, 9L, 3L), sign = 1), 1)
  expect_identical(as.data.frame(ids)$vertex, c(3L, 5L, 9L))

  expect_output(print(fit), "korvane fit: K = 2 classes, 18 vertices, 103 ties")
  expect_output(print(summary(fit)), "runs: 4, 4 converged")
  expect_equal(summary(fit)$parameters$vertices, tabulate(classes, 2))
})

test_that("a study gives its table, the chosen fit and a chart", {
  study <- kv_study(sampson, k = 1:3, seed = 2)
  table <- as.data.frame(study)
  # The range grows while the highest ICL is at its top.
  expect_equal(table$K[1:3], 1:3)
  expect_equal(sum(table$chosen), 1)
  expect_equal(study$chosen, table$K[which.max(table$icl)])
  expect_s3_class(study$best, "kv_fit")
  expect_equal(study$best$icl, max(table$icl))
  expect_equal(names(study$fits), as.character(table$K))
  expect_output(print(study), sprintf("chosen: K = %d", study$chosen))
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off())
  expect_invisible(plot(study))
})
