\name{kv_boot}
\alias{kv_boot}
\alias{print.kv_boot}
\alias{summary.kv_boot}
\alias{print.summary.kv_boot}
\alias{confint.kv_boot}
\alias{vcov.kv_boot}
\alias{plot.kv_boot}
\title{Parametric Bootstrap of a Fit}
\description{
  The bootstrap of \code{korvane 2}: networks 1 to \code{R} are drawn from
  the fitted model, each from its own stream of \code{seed} and its number,
  and each is refitted; the table of standard errors is that of
  \code{korvane-summary bootstrap --fitted}. Nothing is written to a file.
}
\usage{
kv_boot(fit, R, seed = 1, refit = 0, align = NULL, max_iterations = 1000,
        x = NULL, ...)

\method{print}{kv_boot}(x, digits = max(3L, getOption("digits") - 3L), ...)
\method{summary}{kv_boot}(object, ...)
\method{confint}{kv_boot}(object, parm, level = 0.95, ...)
\method{vcov}{kv_boot}(object, ...)
\method{plot}{kv_boot}(x, y, parm, breaks = "Sturges", col = "grey85", ...)
}
\arguments{
  \item{fit}{a fit of \code{\link{kv_fit}} (or a study's, such as
    \code{study$best}).}
  \item{R}{the number of samples, at least 1.}
  \item{seed}{the seed of the samples' streams (\code{Sampler_Seed} of the
    programs), from 0 to 2147483647. R's own random numbers are neither used
    nor changed.}
  \item{refit}{how a sample is refitted (\code{Randomized_Init}): 0, by the
    per-vertex fit from the sample's true classes for \code{max_iterations}
    iterations; 3, by the fit over the received-sign sums to convergence.}
  \item{align}{whether the refit's classes are renumbered to the generating
    ones (\code{Align_Classes}); \code{NULL}, the refit's default (with
    refit 3 only).}
  \item{max_iterations}{the EM iterations of a refit 0
    (\code{Max_Num_Of_EM_Iterations}).}
  \item{x}{for \code{kv_boot}, the network the fit is of, as for
    \code{\link{kv_fit}}; by default the ties the fit was made from. For the
    methods, a bootstrap.}
  \item{...}{for \code{kv_boot}, the arguments of \code{\link{kv_network}}
    for \code{x}.}
  \item{object}{a bootstrap.}
  \item{digits}{significant digits to print.}
  \item{parm}{the parameters (names or positions of \code{coef(fit)}); all
    by default.}
  \item{level}{the confidence level.}
  \item{y}{unused.}
  \item{breaks, col}{as for \code{\link[graphics]{hist}}.}
}
\details{
  The samples and refits are those of \code{korvane 2 1 R FITTED CONF OUT}
  with \code{Sampler_Seed = seed} (and \code{Randomized_Init = refit}),
  where \code{FITTED} is what \code{korvane-summary fitted} makes of the
  fit's best-model file: the model drawn from has the fit's parameters to
  the ten decimals of that file. A sample does not depend on \code{R} nor
  on the number of threads.

  \code{confint} gives percentile intervals: the quantiles of the refits'
  estimates, computed as the table's \code{p2.5} and \code{p97.5} are
  (\code{\link{quantile}}'s type 7), from the estimates at full precision,
  where the table reads them to the ten significant digits of the files of
  \code{korvane 2}. \code{vcov} is the covariance of the estimates of the
  refits whose parameters are all finite. \code{plot} draws a histogram of
  every parameter's estimates with the fit's value as a red line.
}
\value{
  An object of class \code{kv_boot}, a list with
  \item{samples}{a data frame of a row per sample: \code{sample}, the
    refit's \code{alpha1}, \dots, \code{theta1}, \dots, \code{negDen},
    \code{negRec}, \code{posRec}, its \code{bound} and \code{icl}, its EM
    \code{iterations}, how it \code{ended} (\code{converged},
    \code{limit}, \dots), whether it gave an \code{estimated} model (the
    parameters are \code{NA} where not), its \code{marks} (\code{-} or
    duplicate and extreme classes), its \code{classes} (\code{-} without an
    alignment, \code{kept} or \code{reordered:\dots}) and the
    \code{agreement} of the alignment: the columns of \code{refits.tsv}.}
  \item{table}{the table of \code{korvane-summary bootstrap}, a row per
    parameter (named as \code{coef(fit)}; \code{bound} and \code{icl} for
    \code{lowerBound} and \code{ICL}): \code{parameter} (the programs'
    name), \code{n}, \code{mean}, \code{se}, \code{p2.5}, \code{p97.5},
    \code{generating}, \code{bias}, \code{converged}, \code{marked},
    \code{extreme}.}
  \item{table_text}{the table as \code{korvane-summary} prints it.}
  \item{estimate}{\code{coef(fit)}.}
  \item{R, seed, refit, align, max_iterations}{the arguments.}
  \item{messages}{what the core reported on the way, which
    \code{korvane 2} prints.}
  \code{confint} gives a matrix of a row per parameter and the two bounds;
  \code{vcov} a matrix with the rows and columns of \code{coef(fit)}.
}
\section{Errors}{
  An error of class \code{korvane_error}: \code{R} below 1, a seed out of
  range, a refit other than 0 and 3, a fit of another network
  (\code{x} of other vertex or tie counts), no refit giving an estimate.
}
\seealso{\code{\link{simulate.kv_fit}}, \code{\link{kv_gof}}.}
\examples{
fit <- kv_fit(sampson, 2, starts = 4, seed = 1)
boot <- kv_boot(fit, 4, seed = 1)
boot
confint(boot)
}
