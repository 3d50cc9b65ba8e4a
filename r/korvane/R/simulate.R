# simulate() on a fit: networks drawn from the fitted model as `korvane 2`
# draws its samples.

simulate.kv_fit <- function(object, nsim = 1, seed = 1, ...) {
  call <- match.call()
  nsim <- whole_number(nsim, "nsim", 1, .Machine$integer.max, call)
  seed <- whole_number(seed, "seed", 0, largest_whole, call)
  result <- library_call(.kv_simulate(object, nsim, seed), call)
  raise_warnings(result$messages, call)
  labels <- typed_labels(object$labels, object$label_type)
  networks <- lapply(result$samples, function(drawn) {
    ties <- data.frame(from = labels[drawn$from + 1L], to = labels[drawn$to + 1L],
                       sign = drawn$sign, stringsAsFactors = FALSE)
    attr(ties, "classes") <- stats::setNames(drawn$classes + 1L, object$labels)
    ties
  })
  names(networks) <- paste0("sim_", seq_len(nsim))
  attr(networks, "seed") <- seed
  networks
}
