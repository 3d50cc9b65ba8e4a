\name{simulate.kv_fit}
\alias{simulate.kv_fit}
\title{Networks Drawn from a Fit}
\description{
  Networks 1 to \code{nsim} drawn from the fitted model as \code{korvane 2}
  draws its samples, each from its own stream of \code{seed} and its
  number.
}
\usage{
\method{simulate}{kv_fit}(object, nsim = 1, seed = 1, ...)
}
\arguments{
  \item{object}{a fit of \code{\link{kv_fit}}.}
  \item{nsim}{the number of networks, at least 1.}
  \item{seed}{the seed of the streams (\code{Sampler_Seed} of the
    programs), from 0 to 2147483647. Unlike other \code{simulate} methods,
    it is a number, and R's own random numbers are neither used nor
    changed.}
  \item{...}{unused.}
}
\details{
  Network \eqn{s} is the sample \eqn{s} of \code{korvane 2} with
  \code{Sampler_Seed = seed} on the fitted model file of the fit (see
  \code{\link{kv_boot}}): its ties in the order drawn (\code{Y_s.txt}) and
  its vertices' true classes (\code{Z_s.txt}). It does not depend on
  \code{nsim}.
}
\value{
  A list of \code{nsim} data frames (\code{sim_1}, \dots), each a network
  of ties \code{from}, \code{to} (the fit's vertex labels: integers when
  its ids were) and \code{sign} (1 or -1), which \code{\link{kv_fit}}
  takes; attribute \code{classes}, the true class (from 1) of every vertex,
  named by its label. A vertex may have no tie in a drawn network. The list
  has the attribute \code{seed}.
}
\section{Errors}{
  An error of class \code{korvane_error} for \code{nsim} below 1 or a seed
  out of range.
}
\seealso{\code{\link{kv_boot}}, \code{\link{kv_gof}}.}
\examples{
fit <- kv_fit(sampson, 2, starts = 4, seed = 1)
drawn <- simulate(fit, nsim = 2, seed = 3)
head(drawn$sim_1)
table(attr(drawn$sim_1, "classes"))
}
