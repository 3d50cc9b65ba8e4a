library(korvane, lib.loc = "build/r-lib")
options(width = 90)
otc <- read.csv("examples/bitcoin-otc.csv")
fit <- kv_fit(otc, 2, starts = 10, seed = 1, from = "source", to = "target")
boot <- kv_boot(fit, 10, seed = 1)
boot
confint(boot, c("theta1", "theta2", "negDen"))
round(vcov(boot)[c("negDen", "negRec", "posRec"), c("negDen", "negRec", "posRec")], 8)
head(boot$samples[c("sample", "alpha1", "theta1", "bound", "iterations", "ended", "marks")], 3)
drawn <- simulate(fit, nsim = 2, seed = 1)
head(drawn$sim_1, 3)
sapply(drawn, nrow)
gof <- kv_gof(fit, R = 20, seed = 1)
gof
subset(as.data.frame(gof), statistic == "negative_in_degree")[1:4, ]
try(kv_boot(fit, 0))
