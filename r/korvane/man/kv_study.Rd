\name{kv_study}
\alias{kv_study}
\alias{print.kv_study}
\alias{summary.kv_study}
\alias{as.data.frame.kv_study}
\alias{plot.kv_study}
\title{Choose the Number of Classes}
\description{
  The search of \code{korvane-study}: every K of a range is fitted from
  random, threshold and neighbour starts until enough runs agree on its best
  bound, the range grows while the highest ICL is at its top, and the K of
  the highest ICL is chosen.
}
\usage{
kv_study(x, k = 1:10, starts = 4, seed = 1, extend = TRUE, max_k = 30,
         agree = 3, max_runs = 60, ...)

\method{print}{kv_study}(x, digits = getOption("digits"), ...)
\method{summary}{kv_study}(object, ...)
\method{as.data.frame}{kv_study}(x, row.names = NULL, optional = FALSE, ...)
\method{plot}{kv_study}(x, y, xlab = "K (classes)", ylab = "ICL",
     main = "ICL over K", ...)
}
\arguments{
  \item{x}{the network, as for \code{\link{kv_fit}}; for the methods, a
    study.}
  \item{k}{the class counts: consecutive whole numbers from 1 up.}
  \item{starts}{the random and threshold starts of every K before the
    neighbours' starts.}
  \item{seed}{the seed of the runs' starts.}
  \item{extend}{whether the range grows while the highest ICL is at its
    largest K.}
  \item{max_k}{the largest K the range grows to.}
  \item{agree}{the runs that must reach a K's best bound.}
  \item{max_runs}{the runs of one K at most.}
  \item{...}{for \code{kv_study}, the arguments of \code{\link{kv_network}};
    for \code{plot}, graphical parameters.}
  \item{object}{a study.}
  \item{digits}{significant digits to print.}
  \item{row.names, optional}{as for \code{\link{as.data.frame}}.}
  \item{y, xlab, ylab, main}{as for \code{\link{plot}}.}
}
\value{
  An object of class \code{kv_study}, a list with \code{table} (a row per K:
  \code{K}, \code{bound}, \code{icl}, \code{runs}, \code{runs_at_best},
  \code{distinct_classes}, \code{found_by}, \code{hit_cap}), \code{chosen}
  (the chosen K), \code{best} (its fit, a \code{\link{kv_fit}} without the
  runs), \code{fits} (every K's best fit, named by K) and the prepared
  network (\code{labels}, \code{n_vertices}, \code{n_ties}, \code{notes}).
  \code{as.data.frame} gives the table with a column \code{chosen};
  \code{summary} the summary of the chosen fit; \code{plot} draws the ICL
  over K with the chosen K marked.
}
\seealso{\code{\link{kv_fit}}}
\examples{
study <- kv_study(sampson, k = 1:3)
study
coef(study$best)
plot(study)
}
