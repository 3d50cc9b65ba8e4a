# The ties of a network as the library takes them: from, to and value
# vectors of one of two kinds, "ids" (integer vertex ids from 0, which the
# library checks) or "labels" (any text), with korvane-prepare's tie rules.

# An error of korvane, R's or the library's, raised as if by `call`.
kv_error <- function(message, call = NULL) {
  structure(class = c("korvane_error", "error", "condition"),
            list(message = message, call = call))
}

# Evaluates a call of the library, its refusal raised as a korvane_error of
# the R function the user called.
library_call <- function(expr, call) {
  tryCatch(expr, error = function(e) stop(kv_error(conditionMessage(e), call)))
}

# The core's warnings (its lines "korvane: warning: ...", and those of the
# tables of korvane-summary) as R warnings.
raise_warnings <- function(messages, call) {
  prefix <- "^korvane(-summary)?: warning: "
  for (line in grep(prefix, messages, value = TRUE))
    warning(simpleWarning(sub(prefix, "", line), call))
}

# Vertex ids as text: whole numbers without an exponent (as.character would
# write 1e+05), anything else as R writes it.
id_text <- function(v) {
  if (is.factor(v) || is.integer(v)) return(as.character(v))
  if (is.numeric(v) && all(v == trunc(v)))
    return(formatC(v, format = "f", digits = 0, big.mark = ""))
  as.character(v)
}

# Whether labels written from these ids read back as integers.
integer_ids <- function(v) {
  is.numeric(v) && !is.factor(v) && all(v == trunc(v))
}

missing_vertex <- function(from, to, call) {
  if (!anyNA(from) && !anyNA(to)) return(invisible())
  bad <- which(is.na(from) | is.na(to))
  if (length(bad) > 0)
    stop(kv_error(sprintf("tie %d has a missing vertex (NA): every tie needs a sender and a receiver",
                          bad[1]), call))
}

numeric_signs <- function(value, what, call) {
  if (is.logical(value) && all(is.na(value))) value <- as.numeric(value)
  if (!is.numeric(value) || is.factor(value))
    stop(kv_error(sprintf("%s must be numeric (a sign or a rating per tie), found %s",
                          what, class(value)[1]), call))
  as.double(value)
}

column <- function(x, name, role, call) {
  if (is.numeric(name) && length(name) == 1 && name >= 1 && name <= ncol(x))
    return(x[[name]])
  if (!is.character(name) || length(name) != 1 || !(name %in% names(x)))
    stop(kv_error(sprintf(
      "the data frame has no column %s for the %s (its columns: %s); name it with %s =",
      paste(format(name), collapse = " "), role, paste(names(x), collapse = ", "), role), call))
  x[[name]]
}

# Whether v holds whole numbers that a double holds exactly.
whole_ids <- function(v) is.integer(v) || all(v == trunc(v) & abs(v) < 2^53)

# Whether v holds whole numbers from 0, which the library takes as ids (the
# labels it makes of them are those id_text would make, and no text is made
# in R).
vertex_ids <- function(v) {
  is.numeric(v) && !is.factor(v) && whole_ids(v) && all(v >= 0)
}

ties_of_data_frame <- function(x, from, to, sign, call) {
  f <- column(x, from, "from", call)
  t <- column(x, to, "to", call)
  value <- numeric_signs(column(x, sign, "sign", call), "the sign column", call)
  missing_vertex(f, t, call)
  if (vertex_ids(f) && vertex_ids(t))
    return(list(kind = "ids", from = f, to = t, value = value, label_type = "integer"))
  list(kind = "labels", from = id_text(f), to = id_text(t), value = value,
       label_type = if (integer_ids(f) && integer_ids(t)) "integer" else "character")
}

ties_of_matrix <- function(x, call) {
  if (!is.numeric(x) || ncol(x) != 3)
    stop(kv_error(sprintf(
      "a matrix of ties must be numeric with three columns (from, to, sign), found a %s matrix of %d columns",
      typeof(x), ncol(x)), call))
  f <- x[, 1]
  t <- x[, 2]
  missing_vertex(f, t, call)
  if (!whole_ids(f) || !whole_ids(t))
    stop(kv_error("the vertex ids of a matrix (its first two columns) must be whole numbers",
                  call))
  list(kind = "ids", from = f, to = t, value = as.double(x[, 3]), label_type = "integer")
}

ties_of_igraph <- function(x, sign, call) {
  if (!requireNamespace("igraph", quietly = TRUE))
    stop(kv_error("reading an igraph graph needs the package igraph", call))
  if (!igraph::is_directed(x))
    stop(kv_error("the graph is undirected: korvane fits directed ties", call))
  if (igraph::ecount(x) == 0)
    return(list(kind = "labels", from = character(), to = character(), value = double(),
                label_type = "character"))
  if (!(sign %in% igraph::edge_attr_names(x)))
    stop(kv_error(sprintf("the graph has no edge attribute '%s' (E(g)$%s) with the signs",
                          sign, sign), call))
  named <- "name" %in% igraph::vertex_attr_names(x)
  ends <- igraph::as_edgelist(x, names = named)
  value <- numeric_signs(igraph::edge_attr(x, sign), sprintf("E(g)$%s", sign), call)
  missing_vertex(ends[, 1], ends[, 2], call)
  list(kind = "labels", from = id_text(ends[, 1]), to = id_text(ends[, 2]), value = value,
       label_type = if (named) "character" else "integer")
}

# The ties of x with the rules, as the library's calls take them.
as_ties <- function(x, from = "from", to = "to", sign = "sign", positive_min = NULL,
                    negative_max = NULL, repeated = c("first", "last", "sum"),
                    vertex_order = c("auto", "appearance", "numeric"), call = NULL) {
  if (inherits(x, "kv_network")) return(x$ties)
  ties <- if (inherits(x, "igraph")) {
    ties_of_igraph(x, sign, call)
  } else if (is.data.frame(x)) {
    ties_of_data_frame(x, from, to, sign, call)
  } else if (is.matrix(x)) {
    ties_of_matrix(x, call)
  } else {
    stop(kv_error(sprintf(
      "x must be a data frame of ties, an igraph graph or a matrix of three columns, found %s",
      class(x)[1]), call))
  }
  bound <- function(b, name) {
    if (is.null(b)) return(NULL)
    if (!is.numeric(b) || length(b) != 1 || is.na(b))
      stop(kv_error(sprintf("%s must be one number or NULL", name), call))
    as.double(b)
  }
  ties["positive_min"] <- list(bound(positive_min, "positive_min"))
  ties["negative_max"] <- list(bound(negative_max, "negative_max"))
  ties$repeated <- match.arg(repeated, c("first", "last", "sum"))
  ties$vertex_order <- match.arg(vertex_order, c("auto", "appearance", "numeric"))
  ties
}

# Labels back in the type of the ids they came from.
typed_labels <- function(labels, label_type) {
  if (label_type != "integer") return(labels)
  values <- as.numeric(labels)
  if (all(abs(values) <= .Machine$integer.max)) as.integer(values) else values
}

kv_network <- function(x, from = "from", to = "to", sign = "sign", positive_min = NULL,
                       negative_max = NULL, repeated = c("first", "last", "sum"),
                       vertex_order = c("auto", "appearance", "numeric")) {
  call <- match.call()
  ties <- as_ties(x, from, to, sign, positive_min, negative_max, repeated, vertex_order, call)
  prepared <- library_call(.kv_prepare(ties), call)
  structure(class = "kv_network",
            list(ties = ties, labels = prepared$labels, notes = prepared$notes,
                 n_vertices = prepared$n_vertices, n_ties = prepared$n_ties))
}

print.kv_network <- function(x, ...) {
  cat(sprintf("korvane network: %d vertices, %.0f ties\n", x$n_vertices, x$n_ties))
  for (note in x$notes) cat("  ", note, "\n", sep = "")
  invisible(x)
}
