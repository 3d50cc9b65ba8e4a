# kv_gof: the goodness of fit of `korvane-summary gof`, the network's
# statistics against those of networks simulated from its fit.

kv_gof <- function(fit, R = 100, seed = 1, x = NULL, ...) {
  call <- match.call()
  check_fit(fit, call)
  R <- whole_number(R, "R", 1, .Machine$integer.max, call)
  seed <- whole_number(seed, "seed", 0, largest_whole, call)
  ties <- fit_ties(fit, x, ..., call = call)
  result <- library_call(.kv_gof(ties, fit, R, seed), call)
  raise_warnings(result$messages, call)
  t <- result$table
  table <- data.frame(
    statistic = t$statistic, value = ifelse(t$distribution, t$value, NA_character_),
    unit = ifelse(t$distribution, t$unit, NA_character_), observed = as_na(t$observed),
    mean = as_na(t$mean), `q2.5` = as_na(t$q2.5), `q97.5` = as_na(t$q97.5),
    p_value = as_na(t$p_value), n = t$n, stringsAsFactors = FALSE, check.names = FALSE)
  structure(table, class = c("kv_gof", "data.frame"), R = R, seed = seed,
            table_text = result$table_text, messages = result$messages)
}

# The table alone, a plain data frame.
gof_frame <- function(x) {
  attributes(x) <- attributes(x)[c("names", "row.names")]
  class(x) <- "data.frame"
  x
}

# The network's statistics, and what the distributions of degrees hold.
print.kv_gof <- function(x, digits = max(3L, getOption("digits") - 3L), ...) {
  rows <- gof_frame(x)
  R <- attr(x, "R")
  cat(sprintf("korvane goodness of fit: the network against %s networks simulated from its fit\n",
              if (is.null(R)) "the" else format(R)))
  single <- is.na(rows$value)
  shown <- rows[single, c("statistic", "observed", "mean", "q2.5", "q97.5", "p_value")]
  # Each number to its own digits: the counts and the ratio share columns.
  for (column in names(shown)[-1])
    shown[[column]] <- vapply(shown[[column]], format, character(1), digits = digits)
  print(shown, row.names = FALSE, right = TRUE)
  if (any(!single)) {
    bins <- table(factor(rows$statistic[!single], unique(rows$statistic[!single])))
    cat(strwrap(paste("distributions (a row per value; all rows: as.data.frame(x)):",
                      paste(sprintf("%s (%d)", names(bins), as.vector(bins)), collapse = ", ")),
                width = getOption("width"), exdent = 2), sep = "\n")
  }
  invisible(x)
}

as.data.frame.kv_gof <- function(x, row.names = NULL, optional = FALSE, ...) {
  table <- gof_frame(x)
  if (!is.null(row.names)) rownames(table) <- row.names
  table
}
