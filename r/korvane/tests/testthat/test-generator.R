# The process's generator inside R: the core's draws from it (the random
# starts of fits per vertex, mode 2's sequential samples) are those of the
# standalone R math library, never R's own generator.

test_that("the core draws from the standalone library's generator, and R's stays put", {
  kind <- RNGkind()
  had_seed <- exists(".Random.seed", envir = globalenv())
  if (had_seed) saved <- get(".Random.seed", envir = globalenv())
  on.exit({
    RNGkind(kind[1], kind[2], kind[3])
    if (had_seed) assign(".Random.seed", saved, envir = globalenv())
  })
  RNGkind("Mersenne-Twister")
  set.seed(1)
  before <- get(".Random.seed", envir = globalenv())
  drawn <- .kv_process_draws(12345, 67890, 6)
  expect_identical(get(".Random.seed", envir = globalenv()), before)
  # The standalone generator is Marsaglia's multicarry, which R has too: R's
  # from the same two seeds gives the same uniforms. (R warns of the
  # generator's poor properties when it is chosen.)
  suppressWarnings(RNGkind("Marsaglia-Multicarry"))
  assign(".Random.seed", c(.Random.seed[1], 12345L, 67890L), envir = globalenv())
  expect_identical(drawn, runif(6))
  # A seed of 0, a fixed point of the generator, is replaced as the programs
  # replace it (by 1234567 and 7654321).
  assign(".Random.seed", c(.Random.seed[1], 1234567L, 7654321L), envir = globalenv())
  expect_identical(.kv_process_draws(0, 0, 3), runif(3))
})
