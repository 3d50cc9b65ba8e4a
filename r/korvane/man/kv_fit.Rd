\name{kv_fit}
\alias{kv_fit}
\alias{print.kv_fit}
\alias{summary.kv_fit}
\alias{print.summary.kv_fit}
\alias{coef.kv_fit}
\alias{logLik.kv_fit}
\alias{nobs.kv_fit}
\alias{predict.kv_fit}
\alias{as.data.frame.kv_fit}
\title{Fit the Mixture Model of Signed Degrees}
\description{
  The fit of \code{korvane 3}: runs 1 to \code{starts} of variational EM
  over the distinct received-sign sums, every run to convergence, each from
  its own start drawn from the stream of \code{seed}; the result is the
  model of the best run.
}
\usage{
kv_fit(x, k, starts = 10, seed = 1, ...)

\method{print}{kv_fit}(x, digits = getOption("digits"), ...)
\method{summary}{kv_fit}(object, ...)
\method{coef}{kv_fit}(object, ...)
\method{logLik}{kv_fit}(object, ...)
\method{nobs}{kv_fit}(object, ...)
\method{predict}{kv_fit}(object, newdata, type = c("prob", "class"), ...)
\method{as.data.frame}{kv_fit}(x, row.names = NULL, optional = FALSE, ...)
}
\arguments{
  \item{x}{the network: a data frame, an \pkg{igraph} graph, a matrix or a
    \code{\link{kv_network}}; for the methods, a fit.}
  \item{k}{the number of classes K, from 1 to the number of vertices.}
  \item{starts}{the number of runs.}
  \item{seed}{the seed of the runs' starts (\code{Run_Seed} of the
    programs), from 0 to 2147483647. R's own random numbers are neither used
    nor changed.}
  \item{...}{for \code{kv_fit}, the arguments of \code{\link{kv_network}}
    (\code{from}, \code{to}, \code{sign}, \code{positive_min},
    \code{negative_max}, \code{repeated}, \code{vertex_order}).}
  \item{object}{a fit.}
  \item{digits}{significant digits to print.}
  \item{newdata}{not supported: a fit describes the vertices it was fitted
    to.}
  \item{type}{\code{"prob"}, the class probabilities of every vertex, or
    \code{"class"}, its most probable class.}
  \item{row.names, optional}{as for \code{\link{as.data.frame}}.}
}
\details{
  Classes are numbered from 1; class \eqn{k} is the programs' class
  \eqn{k - 1}. \code{logLik} gives the variational lower bound with the
  degrees of freedom that the ICL counts (\eqn{K - 1} class proportions,
  \eqn{K} excess trusts and three network-wide parameters, \eqn{2K + 2}) and
  the vertices as observations, so \code{AIC} and \code{BIC} apply; the
  ICL, which the study maximises, is \code{icl}.
}
\value{
  An object of class \code{kv_fit}, a list with
  \item{classes}{K.}
  \item{bound, icl}{the best run's lower bound and its ICL.}
  \item{converged, best_run}{whether the best run converged, and its number.}
  \item{tau}{the class probabilities, a matrix of a row per vertex (named by
    its label) and a column per class.}
  \item{alpha, theta}{the class proportions and each class's excess trust.}
  \item{neg_density, neg_reciprocity, pos_reciprocity}{the network-wide
    parameters.}
  \item{runs}{a data frame of every run: \code{run}, \code{start},
    \code{bound}, \code{iterations}, \code{ended}, \code{converged},
    \code{cpu_seconds}.}
  \item{labels, n_vertices, n_ties, notes}{the prepared network.}
  \item{ties}{the ties it was prepared from, which \code{\link{kv_boot}} and
    \code{\link{kv_gof}} prepare again.}
  \item{messages}{what the core reported on the way (the runs and their
    convergence account), which the programs print; its warnings (such as a
    K above the number of distinct received-sign sums) are also raised as R
    warnings.}
  \code{coef} gives \code{alpha1}, \dots, \code{theta1}, \dots,
  \code{negDen}, \code{negRec} and \code{posRec}; \code{as.data.frame} a row
  per vertex with its label (\code{vertex}; integers when the ids were),
  its most probable \code{class}, that class's \code{probability} and every
  class's (\code{prob_1}, \dots).
}
\section{Errors}{
  Bad input and too many classes raise an error of class
  \code{korvane_error} with the message of the korvane programs.
}
\seealso{\code{\link{kv_study}} to choose K; \code{\link{kv_boot}},
  \code{\link{kv_gof}} and \code{\link{simulate.kv_fit}} on a fit.}
\examples{
fit <- kv_fit(sampson, 2, starts = 5, seed = 1)
fit
coef(fit)
head(as.data.frame(fit))
BIC(fit)
table(predict(fit, type = "class"))
}
