# kv_boot: the parametric bootstrap of `korvane 2` on a fit (samples drawn
# from the fitted model, each refitted) and the table of standard errors of
# `korvane-summary bootstrap`, with the base generics on it.

# The R names of the table's rows: alpha[0] is alpha1, excessTrustTheta[0]
# theta1, and so on, as coef() names the fit's parameters.
bootstrap_row_names <- function(parameters) {
  class_of <- function(prefix) {
    at <- grepl(sprintf("^%s\\[[0-9]+\\]$", prefix), parameters)
    as.integer(sub(".*\\[([0-9]+)\\]$", "\\1", parameters[at])) + 1L
  }
  named <- c(negDenTheta = "negDen", negRecTheta = "negRec", posRecTheta = "posRec",
             lowerBound = "bound", ICL = "icl")
  out <- unname(named[parameters])
  out[grepl("^alpha\\[", parameters)] <- paste0("alpha", class_of("alpha"))
  out[grepl("^excessTrustTheta\\[", parameters)] <- paste0("theta", class_of("excessTrustTheta"))
  out
}

refit_names <- c("0" = "per vertex from the true classes", "3" = "over the received-sign sums")

kv_boot <- function(fit, R, seed = 1, refit = 0, align = NULL, max_iterations = 1000,
                    x = NULL, ...) {
  call <- match.call()
  check_fit(fit, call)
  most <- .Machine$integer.max
  R <- whole_number(R, "R", 1, most, call)
  seed <- whole_number(seed, "seed", 0, largest_whole, call)
  refit <- whole_number(refit, "refit", 0, 3, call)
  if (!is.null(align) && (!is.logical(align) || length(align) != 1 || is.na(align)))
    stop(kv_error("align must be TRUE, FALSE or NULL (the refit's default)", call))
  max_iterations <- whole_number(max_iterations, "max_iterations", 0, most, call)
  ties <- fit_ties(fit, x, ..., call = call)
  aligned <- if (is.null(align)) -1L else as.integer(align)
  result <- library_call(.kv_boot(ties, fit, R, seed, refit, aligned, max_iterations), call)
  raise_warnings(result$messages, call)

  K <- fit$classes
  s <- result$samples
  alpha <- s$alpha
  theta <- s$theta
  colnames(alpha) <- names(fit$alpha)
  colnames(theta) <- names(fit$theta)
  samples <- data.frame(
    sample = s$sample, alpha, theta, negDen = s$neg_density, negRec = s$neg_reciprocity,
    posRec = s$pos_reciprocity, bound = s$bound, icl = s$icl, iterations = s$iterations,
    ended = s$ended, estimated = s$estimated, marks = s$marks, classes = s$classes,
    agreement = as_na(s$agreement), stringsAsFactors = FALSE)
  # A refit whose bound cannot be a result has no estimate (mode 2 writes
  # none, and the table does not count it).
  samples[!samples$estimated, c(names(coef(fit)), "icl")] <- NA
  table <- as.data.frame(lapply(result$table, function(column) {
    if (is.numeric(column)) as_na(column) else column
  }), stringsAsFactors = FALSE, check.names = FALSE)
  rownames(table) <- bootstrap_row_names(table$parameter)

  structure(class = "kv_boot", list(
    samples = samples, table = table, table_text = result$table_text, estimate = coef(fit),
    R = R, seed = seed, refit = refit,
    align = if (is.null(align)) refit == 3 else align, max_iterations = max_iterations,
    classes = K, n_vertices = fit$n_vertices, n_ties = fit$n_ties,
    messages = result$messages, call = call))
}

boot_header <- function(x) {
  cat(sprintf(
    "korvane bootstrap: %.0f samples from a fit of K = %d classes (%d vertices, %.0f ties), seed %.0f\n",
    x$R, x$classes, x$n_vertices, x$n_ties, x$seed))
  how <- if (x$refit == 3) "to convergence" else sprintf("%.0f iterations", x$max_iterations)
  cat(sprintf("refits %s, %s%s; estimates: %d of %.0f\n", refit_names[[as.character(x$refit)]],
              how, if (isTRUE(x$align)) ", classes aligned" else "", sum(x$samples$estimated),
              x$R))
}

print.kv_boot <- function(x, digits = max(3L, getOption("digits") - 3L), ...) {
  boot_header(x)
  parameters <- x$table[names(x$estimate), , drop = FALSE]
  shown <- data.frame(estimate = x$estimate, bias = parameters$bias, se = parameters$se,
                      `p2.5` = parameters$p2.5, `p97.5` = parameters$p97.5,
                      row.names = names(x$estimate), check.names = FALSE)
  print(shown, digits = digits)
  invisible(x)
}

summary.kv_boot <- function(object, ...) {
  structure(class = "summary.kv_boot", list(
    boot = object, table = object$table, ended = table(object$samples$ended),
    marked = sum(object$samples$marks != "-")))
}

print.summary.kv_boot <- function(x, digits = max(3L, getOption("digits") - 3L), ...) {
  boot_header(x$boot)
  cat("\n")
  print(x$table[, names(x$table) != "parameter"], digits = digits)
  cat("\nrefits ended:", paste(sprintf("%s %d", names(x$ended), as.vector(x$ended)),
                               collapse = ", "),
      sprintf("; %d with a mark (duplicate or extreme classes)\n", x$marked))
  invisible(x)
}

# The estimates of the refits that gave one, a column per parameter.
boot_estimates <- function(object, parm) {
  estimates <- object$samples[object$samples$estimated, names(object$estimate), drop = FALSE]
  if (missing(parm)) return(estimates)
  estimates[, parm, drop = FALSE]
}

# Percentile intervals: the quantiles of the refits' estimates, computed as
# korvane-summary computes the table's p2.5 and p97.5 (R's type 7); from the
# estimates at full precision, where the table reads them to the ten
# significant digits of mode 2's files.
confint.kv_boot <- function(object, parm, level = 0.95, ...) {
  if (!is.numeric(level) || length(level) != 1 || is.na(level) || level <= 0 || level >= 1)
    stop(kv_error("level must be one number between 0 and 1", sys.call()))
  estimates <- boot_estimates(object, parm)
  probs <- c((1 - level) / 2, 1 - (1 - level) / 2)
  interval <- function(v) {
    v <- v[is.finite(v)]
    if (length(v) == 0) return(c(NA_real_, NA_real_))
    stats::quantile(v, probs, names = FALSE, type = 7)
  }
  ci <- t(vapply(estimates, interval, double(2)))
  dimnames(ci) <- list(names(estimates),
                       paste(format(100 * probs, trim = TRUE, scientific = FALSE, digits = 3),
                             "%"))
  ci
}

# The covariance of the refits' estimates (those with every parameter
# finite), named as coef() of the fit.
vcov.kv_boot <- function(object, ...) {
  estimates <- boot_estimates(object)
  stats::cov(estimates[apply(is.finite(as.matrix(estimates)), 1, all), , drop = FALSE])
}

# A histogram of every parameter's estimates, the fit's value marked.
plot.kv_boot <- function(x, y, parm, breaks = "Sturges", col = "grey85", ...) {
  estimates <- boot_estimates(x, parm)
  old <- par(mfrow = grDevices::n2mfrow(ncol(estimates)))
  on.exit(par(old))
  for (name in names(estimates)) {
    values <- estimates[[name]]
    hist(values[is.finite(values)], breaks = breaks, col = col, main = name,
         xlab = "refits' estimates", ...)
    abline(v = x$estimate[[name]], col = "red", lwd = 2)
  }
  invisible(x)
}
