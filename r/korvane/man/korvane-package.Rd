\name{korvane-package}
\alias{korvane-package}
\alias{korvane}
\docType{package}
\title{Mixture Models of Signed Degrees for Signed Directed Networks}
\description{
  Fits the K-class mixture model of signed degrees (the excess-trust model)
  to a signed directed network by variational EM, over the distinct
  received-sign sums, from many starts (\code{\link{kv_fit}}), and searches
  a range of class counts for the one of the highest integrated
  classification likelihood (\code{\link{kv_study}}). A fit's networks are
  drawn by \code{\link{simulate.kv_fit}}, its parametric bootstrap is
  \code{\link{kv_boot}} and its goodness of fit \code{\link{kv_gof}}. The
  results are computed by the C++ core of the korvane programs: the same
  ties and seed give the numbers of \code{korvane 3}, \code{korvane-study},
  \code{korvane 2} and \code{korvane-summary}, bit for bit.

  A network is a data frame of ties (sender, receiver, sign or rating), an
  \pkg{igraph} graph with the signs in an edge attribute, or a matrix of
  three columns; \code{\link{kv_network}} says how values become signs,
  repeated pairs are settled and vertices are numbered.
}
\seealso{\code{\link{kv_network}}, \code{\link{kv_fit}}, \code{\link{kv_study}},
  \code{\link{kv_boot}}, \code{\link{kv_gof}}, \code{\link{simulate.kv_fit}},
  \code{\link{sampson}}}
\keyword{package}
