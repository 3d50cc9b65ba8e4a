# kv_study: korvane-study's search over a range of K, the ICL of each K's
# best fit and the K of the highest ICL.

kv_study <- function(x, k = 1:10, starts = 4, seed = 1, extend = TRUE, max_k = 30, agree = 3,
                     max_runs = 60, ...) {
  call <- match.call()
  ties <- as_ties(x, ..., call = call)
  if (!is.numeric(k) || length(k) < 1 || anyNA(k) || any(k != trunc(k)) ||
      any(diff(k) != 1))
    stop(kv_error("k must be a range of consecutive whole numbers of classes, such as 1:10",
                  call))
  if (min(k) < 1)
    stop(kv_error(sprintf("the range of K must run from at least 1 upwards, found %s to %s",
                          format(min(k)), format(max(k))), call))
  if (!is.logical(extend) || length(extend) != 1 || is.na(extend))
    stop(kv_error("extend must be TRUE or FALSE", call))
  most <- .Machine$integer.max
  max_k <- whole_number(max_k, "max_k", 1, most, call)
  starts <- whole_number(starts, "starts", 1, largest_whole, call)
  seed <- whole_number(seed, "seed", 0, largest_whole, call)
  agree <- whole_number(agree, "agree", 1, most, call)
  max_runs <- whole_number(max_runs, "max_runs", 1, largest_whole, call)
  result <- library_call(
    .kv_study(ties, min(k), max(k), extend, max_k, seed, starts, agree, max_runs), call)
  raise_warnings(result$messages, call)
  counts <- result$counts
  K <- vapply(counts, function(c) as.integer(c$classes), integer(1))
  has_best <- vapply(counts, function(c) isTRUE(c$has_best), logical(1))
  field <- function(name) vapply(counts, function(c) {
    if (is.null(c[[name]])) NA_real_ else as.double(c[[name]])
  }, double(1))
  table <- data.frame(
    K = K, bound = field("bound"), icl = field("icl"), runs = field("runs"),
    runs_at_best = field("runs_at_best"), distinct_classes = field("distinct_classes"),
    found_by = vapply(counts, function(c) c$found_by, character(1)),
    hit_cap = vapply(counts, function(c) isTRUE(c$hit_cap), logical(1)),
    stringsAsFactors = FALSE)
  fits <- lapply(counts[has_best], function(c) new_kv_fit(c, result$network, ties))
  names(fits) <- K[has_best]
  chosen <- if (result$chosen >= 1) K[result$chosen] else NA_integer_
  structure(class = "kv_study", list(
    table = table, chosen = chosen,
    best = if (is.na(chosen)) NULL else fits[[as.character(chosen)]], fits = fits,
    labels = result$network$labels, n_vertices = result$network$n_vertices,
    n_ties = result$network$n_ties, notes = result$network$notes,
    messages = result$messages, seed = seed, call = call))
}

print.kv_study <- function(x, digits = getOption("digits"), ...) {
  cat(sprintf("korvane study: K = %d to %d, %d vertices, %.0f ties\n", min(x$table$K),
              max(x$table$K), x$n_vertices, x$n_ties))
  # As korvane-study prints it: a K that reached the run cap is marked.
  shown <- x$table[c("K", "bound", "icl", "runs", "runs_at_best", "distinct_classes",
                     "found_by")]
  shown$found_by <- ifelse(x$table$hit_cap, paste(shown$found_by, "(cap)"), shown$found_by)
  print(shown, digits = digits, row.names = FALSE)
  if (is.na(x$chosen)) {
    cat("no K reached a bound that can be a result\n")
  } else {
    cat(sprintf("chosen: K = %d, ICL %s\n", x$chosen,
                format(x$table$icl[x$table$K == x$chosen], digits = digits)))
  }
  invisible(x)
}

summary.kv_study <- function(object, ...) {
  if (is.null(object$best)) return(object$table)
  summary(object$best)
}

as.data.frame.kv_study <- function(x, row.names = NULL, optional = FALSE, ...) {
  table <- x$table
  table$chosen <- !is.na(x$chosen) & table$K == x$chosen
  if (!is.null(row.names)) rownames(table) <- row.names
  table
}

# The ICL of every K's best fit, the chosen K marked.
plot.kv_study <- function(x, y, xlab = "K (classes)", ylab = "ICL", main = "ICL over K",
                          ...) {
  table <- x$table
  plot(table$K, table$icl, type = "b", pch = 19, xlab = xlab, ylab = ylab, main = main, ...)
  if (!is.na(x$chosen)) {
    chosen <- table$K == x$chosen
    points(table$K[chosen], table$icl[chosen], pch = 1, cex = 2.2, lwd = 2, col = "red")
    legend("bottomright", legend = sprintf("chosen: K = %d", x$chosen), pch = 1,
           col = "red", pt.cex = 2.2, pt.lwd = 2, bty = "n")
  }
  invisible(x)
}
