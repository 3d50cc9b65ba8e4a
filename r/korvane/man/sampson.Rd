\name{sampson}
\alias{sampson}
\docType{data}
\title{Sampson's Monastery: Liking and Disliking among 18 Novices}
\description{
  Who liked (+1) and disliked (-1) whom among 18 novices of a monastery at
  the third of Sampson's observations: each novice named those he liked
  most and those he liked least.
}
\usage{sampson}
\format{A data frame of 103 ties with the columns \code{from} and \code{to}
  (the novices' names) and \code{sign} (1 or -1).}
\source{S. F. Sampson, \emph{A Novitiate in a Period of Change}, PhD thesis,
  Cornell University, 1968; the relations SAMPLK3 and SAMPDLK.}
\examples{
head(sampson)
table(sampson$sign)
}
\keyword{datasets}
