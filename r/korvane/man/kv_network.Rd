\name{kv_network}
\alias{kv_network}
\alias{print.kv_network}
\title{A Signed Directed Network from Ties}
\description{
  Prepares a network as \code{korvane-prepare} does: values become signs,
  self-ties and values of no sign are left out, a repeated ordered pair is
  settled, and the vertices are numbered. \code{\link{kv_fit}} and
  \code{\link{kv_study}} take the same arguments (through \code{...}) or a
  \code{kv_network}.
}
\usage{
kv_network(x, from = "from", to = "to", sign = "sign", positive_min = NULL,
           negative_max = NULL, repeated = c("first", "last", "sum"),
           vertex_order = c("auto", "appearance", "numeric"))

\method{print}{kv_network}(x, ...)
}
\arguments{
  \item{x}{the ties: a data frame with a sender, a receiver and a value
    column; an \pkg{igraph} graph, directed, with the values in an edge
    attribute (the vertices' \code{name}s are their labels, else their
    indices from 1); or a numeric matrix of three columns, sender id,
    receiver id and value, with ids that are whole numbers from 0.}
  \item{from, to}{the sender's and the receiver's column of a data frame
    (names or positions). Ids are kept as the vertices' labels: text as it
    is, whole numbers without an exponent.}
  \item{sign}{the value column of a data frame, or the edge attribute of a
    graph: a sign or a rating per tie.}
  \item{positive_min, negative_max}{values of at least \code{positive_min}
    are positive ties and values of at most \code{negative_max} negative
    ones; a value in neither range gives no tie. By default values above 0
    are positive and values below 0 negative, so a rating of 5 is a
    positive tie and a rating of 0 no tie.}
  \item{repeated}{which line of a repeated ordered pair stands: the first,
    the last, or the sign of the sum of its values.}
  \item{vertex_order}{how the vertices are numbered: \code{"auto"} by value
    when every label is an integer, else in order of first appearance;
    \code{"appearance"}; \code{"numeric"}.}
  \item{...}{not used.}
}
\value{
  An object of class \code{kv_network}: the ties it was made from
  (\code{ties}), the vertices' \code{labels} in vertex order,
  \code{n_vertices}, \code{n_ties}, and \code{notes}, which say how the
  vertices were numbered and what was left out.
}
\section{Errors}{
  A value that is not a finite number (\code{NA}, \code{NaN}, \code{Inf}), a
  negative id in a matrix, a missing vertex, thresholds that overlap, or no
  tie left raise an error of class \code{korvane_error} with the message of
  the korvane programs.
}
\examples{
net <- kv_network(sampson)
net
ratings <- data.frame(source = c(1, 2, 3, 1), target = c(2, 3, 1, 3),
                      rating = c(8, -5, 1, 0))
kv_network(ratings, from = "source", to = "target", sign = "rating",
           positive_min = 2, negative_max = -2)$notes
}
