# kv_fit: the fit of `korvane 3` (runs 1..starts over the distinct
# received-sign sums, every run to convergence) and the base generics on it.
# Classes are numbered 1..K here; class k is the programs' class k - 1.

whole_number <- function(x, name, lowest, highest, call) {
  if (!is.numeric(x) || length(x) != 1 || is.na(x) || x != trunc(x) || x < lowest ||
      x > highest)
    stop(kv_error(sprintf("%s must be one whole number from %s, found %s", name,
                          format(lowest), paste(format(x), collapse = " ")), call))
  as.double(x)
}

# The largest seed and count R hands over; the library refuses what is out
# of its own range with its message.
largest_whole <- 2^53

class_names <- function(K) as.character(seq_len(K))

# A kv_fit from what the library returned for a fit: `network` describes
# the prepared network, `ties` what it was prepared from (kept, so that the
# bootstrap and the goodness of fit can prepare the network again).
new_kv_fit <- function(fitted, network, ties, extra = list()) {
  K <- as.integer(fitted$classes)
  labels <- network$labels
  tau <- fitted$tau
  dimnames(tau) <- list(labels, class_names(K))
  alpha <- stats::setNames(fitted$alpha, paste0("alpha", seq_len(K)))
  theta <- stats::setNames(fitted$theta, paste0("theta", seq_len(K)))
  structure(class = "kv_fit", c(list(
    classes = K, bound = fitted$bound, icl = fitted$icl, tau = tau, alpha = alpha,
    theta = theta, neg_density = fitted$neg_density,
    neg_reciprocity = fitted$neg_reciprocity, pos_reciprocity = fitted$pos_reciprocity,
    labels = labels, label_type = ties$label_type, ties = ties, n_vertices = network$n_vertices,
    n_ties = network$n_ties, notes = network$notes), extra))
}

kv_fit <- function(x, k, starts = 10, seed = 1, ...) {
  call <- match.call()
  ties <- as_ties(x, ..., call = call)
  K <- whole_number(k, "k", 1, .Machine$integer.max, call)
  starts <- whole_number(starts, "starts", 1, largest_whole, call)
  seed <- whole_number(seed, "seed", 0, largest_whole, call)
  fitted <- library_call(.kv_fit(ties, K, starts, seed), call)
  raise_warnings(fitted$messages, call)
  runs <- as.data.frame(fitted$runs, stringsAsFactors = FALSE)
  new_kv_fit(fitted, fitted$network, ties, list(
    converged = fitted$converged, best_run = fitted$best_run, runs = runs, starts = starts,
    seed = seed, messages = fitted$messages, call = call))
}

print.kv_fit <- function(x, digits = getOption("digits"), ...) {
  cat(sprintf("korvane fit: K = %d classes, %d vertices, %.0f ties\n", x$classes,
              x$n_vertices, x$n_ties))
  if (!is.null(x$runs)) {
    cat(sprintf("best of %d runs: run %.0f, %s\n", nrow(x$runs), x$best_run,
                if (isTRUE(x$converged)) "converged" else "not converged"))
  }
  cat(sprintf("lower bound %s, ICL %s\n", format(x$bound, digits = digits),
              format(x$icl, digits = digits)))
  cat("coefficients:\n")
  print(coef(x), digits = digits)
  invisible(x)
}

coef.kv_fit <- function(object, ...) {
  c(object$alpha, object$theta, negDen = object$neg_density, negRec = object$neg_reciprocity,
    posRec = object$pos_reciprocity)
}

# The variational lower bound. Its degrees of freedom are those the ICL
# counts: K - 1 class proportions, K excess trusts and three network-wide
# parameters; its observations are the vertices.
logLik.kv_fit <- function(object, ...) {
  structure(object$bound, df = 2L * object$classes + 2L, nobs = object$n_vertices,
            class = "logLik")
}

nobs.kv_fit <- function(object, ...) object$n_vertices

predict.kv_fit <- function(object, newdata, type = c("prob", "class"), ...) {
  if (!missing(newdata))
    stop(kv_error("a fit describes the vertices it was fitted to: predict takes no newdata",
                  sys.call()))
  type <- match.arg(type)
  if (type == "prob") return(object$tau)
  stats::setNames(max.col(object$tau, ties.method = "first"), object$labels)
}

as.data.frame.kv_fit <- function(x, row.names = NULL, optional = FALSE, ...) {
  classes <- max.col(x$tau, ties.method = "first")
  probabilities <- x$tau
  dimnames(probabilities) <- list(NULL, paste0("prob_", seq_len(x$classes)))
  data.frame(vertex = typed_labels(x$labels, x$label_type), class = classes,
             probability = x$tau[cbind(seq_along(classes), classes)], probabilities,
             row.names = row.names, stringsAsFactors = FALSE)
}

summary.kv_fit <- function(object, ...) {
  classes <- max.col(object$tau, ties.method = "first")
  sizes <- tabulate(classes, nbins = object$classes)
  names(sizes) <- class_names(object$classes)
  parameters <- data.frame(
    alpha = object$alpha, theta = object$theta, vertices = sizes,
    row.names = class_names(object$classes))
  structure(class = "summary.kv_fit", list(
    classes = object$classes, n_vertices = object$n_vertices, n_ties = object$n_ties,
    bound = object$bound, icl = object$icl, converged = object$converged,
    parameters = parameters,
    network = c(negDen = object$neg_density, negRec = object$neg_reciprocity,
                posRec = object$pos_reciprocity),
    runs = object$runs, best_run = object$best_run))
}

print.summary.kv_fit <- function(x, digits = getOption("digits"), ...) {
  cat(sprintf("korvane fit: K = %d classes, %d vertices, %.0f ties\n", x$classes,
              x$n_vertices, x$n_ties))
  cat(sprintf("lower bound %s, ICL %s\n", format(x$bound, digits = digits),
              format(x$icl, digits = digits)))
  cat("\nclasses (vertices: those whose most probable class it is):\n")
  print(x$parameters, digits = digits)
  cat("\nnetwork parameters:\n")
  print(x$network, digits = digits)
  if (!is.null(x$runs)) {
    runs <- x$runs
    best <- x$bound
    cat(sprintf("\nruns: %d, %d converged, %d within 1e-6 of the best bound (run %.0f)\n",
                nrow(runs), sum(runs$converged), sum(abs(runs$bound - best) <= 1e-6 * abs(best)),
                x$best_run))
  }
  invisible(x)
}
