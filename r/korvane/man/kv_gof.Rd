\name{kv_gof}
\alias{kv_gof}
\alias{print.kv_gof}
\alias{as.data.frame.kv_gof}
\title{Goodness of Fit}
\description{
  The table of \code{korvane-summary gof}: statistics of the network
  (signs of ties and dyads, signed triangles and triads, the distributions
  of signed degrees, received-sign sums and shared neighbours) against
  those of networks 1 to \code{R} drawn from its fit as
  \code{\link{simulate.kv_fit}} draws them.
}
\usage{
kv_gof(fit, R = 100, seed = 1, x = NULL, ...)

\method{print}{kv_gof}(x, digits = max(3L, getOption("digits") - 3L), ...)
\method{as.data.frame}{kv_gof}(x, row.names = NULL, optional = FALSE, ...)
}
\arguments{
  \item{fit}{a fit of \code{\link{kv_fit}}.}
  \item{R}{the number of simulated networks, at least 1.}
  \item{seed}{the seed of their streams (\code{Sampler_Seed}).}
  \item{x}{for \code{kv_gof}, the network the fit is of, as for
    \code{\link{kv_fit}}; by default the ties the fit was made from. For the
    methods, a goodness of fit.}
  \item{...}{for \code{kv_gof}, the arguments of \code{\link{kv_network}}
    for \code{x}.}
  \item{digits}{significant digits to print.}
  \item{row.names, optional}{as for \code{\link{as.data.frame}}.}
}
\value{
  A data frame of class \code{kv_gof}, a row per statistic and per value of
  a distribution: \code{statistic}, \code{value} (the value counted, for a
  distribution; \code{NA} for a statistic of the network), \code{unit}
  (what a distribution counts: vertices or ties), \code{observed}, and over
  the simulated networks \code{mean}, the 2.5 and 97.5 percent quantiles
  \code{q2.5} and \code{q97.5}, the two-sided Monte Carlo \code{p_value}
  and \code{n}, the networks with a value. Attributes: \code{R},
  \code{seed}, \code{table_text} (the table as \code{korvane-summary}
  prints it) and \code{messages}. \code{print} shows the statistics of the
  network and the distributions' names; \code{as.data.frame} every row.
}
\section{Errors}{
  An error of class \code{korvane_error}: \code{R} below 1, a seed out of
  range, a fit of another network.
}
\seealso{\code{\link{kv_boot}}.}
\examples{
fit <- kv_fit(sampson, 2, starts = 4, seed = 1)
gof <- kv_gof(fit, R = 10)
gof
subset(as.data.frame(gof), statistic == "received_sign_sum")
}
