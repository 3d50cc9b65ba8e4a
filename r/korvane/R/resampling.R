# What the resampling functions share: the fit they draw from and the
# network it is of.

# Stops unless `fit` is a fit of kv_fit() or of a study.
check_fit <- function(fit, call) {
  if (!inherits(fit, "kv_fit"))
    stop(kv_error(sprintf(
      "fit must be a fit of kv_fit() (or a study's, such as study$best), found %s",
      class(fit)[1]), call))
  invisible(fit)
}

# The ties of the network that `fit` is of: those it was fitted to, or x
# (with kv_network()'s arguments in ...) when given.
fit_ties <- function(fit, x, ..., call) {
  if (!is.null(x)) return(as_ties(x, ..., call = call))
  if (is.null(fit$ties))
    stop(kv_error("the fit does not hold the ties it was fitted to: give its network as x",
                  call))
  fit$ties
}

# NaN, which the library gives where the programs' tables write NA, as NA.
as_na <- function(x) {
  x[is.nan(x)] <- NA
  x
}
