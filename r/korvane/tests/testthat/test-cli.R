# The package against the programs: the same ties prepared by
# korvane-prepare and fitted by `korvane 3` (or searched by korvane-study,
# or bootstrapped by `korvane 2` and summarised by korvane-summary) with the
# same seed give the numbers the package gives, to every digit the programs
# write. Runs where KORVANE_EXE names korvane, with korvane-prepare,
# korvane-study and korvane-summary beside it (scripts/r-package sets it).

programs <- function() {
  exe <- Sys.getenv("KORVANE_EXE")
  if (!nzchar(exe) || !file.exists(exe)) skip("KORVANE_EXE does not name the korvane program")
  dir <- dirname(exe)
  found <- c(korvane = exe, prepare = file.path(dir, "korvane-prepare"),
             study = file.path(dir, "korvane-study"), summary = file.path(dir, "korvane-summary"))
  if (!all(file.exists(found)))
    skip("korvane-prepare, korvane-study or korvane-summary is not beside korvane")
  found
}

# Runs the program in dir; returns the lines of its standard output.
run_program <- function(exe, args, dir) {
  old <- setwd(dir)
  on.exit(setwd(old))
  status <- system2(exe, args, stdout = "stdout.txt", stderr = "stderr.txt")
  expect_equal(status, 0, info = paste(readLines("stderr.txt"), collapse = "\n"))
  invisible(readLines("stdout.txt", warn = FALSE))
}

# Writes ties as a CSV, prepares it with korvane-prepare's options and adds
# the seed to the configuration it writes; returns the directory.
prepared_by_program <- function(ties, prepare_args, seed) {
  dir <- tempfile("korvane-cli-")
  dir.create(dir)
  utils::write.csv(ties, file.path(dir, "ties.csv"), row.names = FALSE)
  run_program(programs()[["prepare"]], c(prepare_args, "ties.csv", "net.txt"), dir)
  cat(sprintf("Run_Seed\t%d\n", seed), file = file.path(dir, "net.conf"), append = TRUE)
  dir
}

# The lines of a result file of `korvane 3` in OUT.
result_lines <- function(dir, prefix) {
  readLines(Sys.glob(file.path(dir, "out", paste0(prefix, "_*.txt"))), warn = FALSE)
}

# The value lines of a best-model file after each label.
model_section <- function(lines, label) {
  at <- match(paste0(label, ":"), lines)
  if (label == "tau") return(lines[(at + 1):length(lines)])
  lines[at + 1]
}

fixed10 <- function(x) sprintf("%.10f", x)

test_that("a fit equals korvane 3's on the ties that korvane-prepare makes", {
  exe <- programs()
  set.seed(30)
  n <- 300
  ratings <- data.frame(source = sample(0:119, n, replace = TRUE),
                        target = sample(0:119, n, replace = TRUE),
                        rating = sample(-10:10, n, replace = TRUE))
  cases <- list(
    list(name = "names, signs", ties = sampson, K = 3, starts = 6, seed = 7,
         r = list(), prepare = character()),
    list(name = "ids, ratings thresholded, last of a repeated pair", ties = ratings, K = 4,
         starts = 8, seed = 11,
         r = list(from = "source", to = "target", sign = "rating", positive_min = 2,
                  negative_max = -3, repeated = "last"),
         prepare = c("--positive-min", "2", "--negative-max", "-3", "--repeated", "last")))
  for (case in cases) {
    fit <- do.call(kv_fit, c(list(case$ties, case$K, starts = case$starts, seed = case$seed),
                             case$r))
    dir <- prepared_by_program(case$ties, case$prepare, case$seed)
    dir.create(file.path(dir, "out"))
    run_program(exe[["korvane"]], c("3", "net.conf", "out", case$K, 1, case$starts), dir)
    info <- case$name
    vertices <- utils::read.delim(file.path(dir, "net.vertices.tsv"), colClasses = "character")
    expect_equal(fit$labels, vertices$label, info = info)
    expect_equal(result_lines(dir, "modelICL"),
                 sprintf("%.0f\t%s", fit$runs$run, fixed10(fit$runs$bound)), info = info)
    expect_equal(result_lines(dir, "bestICL"), sprintf("%.10g", fit$bound), info = info)
    model <- result_lines(dir, "bestModel")
    expect_equal(model_section(model, "tau"),
                 unname(apply(fit$tau, 1, function(row) paste(fixed10(row), collapse = "\t"))),
                 info = info)
    expect_equal(model_section(model, "alpha"), paste(fixed10(fit$alpha), collapse = "\t"),
                 info = info)
    expect_equal(model_section(model, "excessTrustTheta"),
                 paste(fixed10(fit$theta), collapse = "\t"), info = info)
    expect_equal(model_section(model, "negDenTheta"), fixed10(fit$neg_density), info = info)
    expect_equal(model_section(model, "negRecTheta"), fixed10(fit$neg_reciprocity),
                 info = info)
    expect_equal(model_section(model, "posRecTheta"), fixed10(fit$pos_reciprocity),
                 info = info)
  }
})

test_that("a study equals korvane-study's table", {
  exe <- programs()
  study <- kv_study(sampson, k = 1:4, extend = FALSE, seed = 3)
  dir <- prepared_by_program(sampson, character(), 3)
  run_program(exe[["study"]], c("--k", "1-4", "--seed", "3", "net.conf", "study"), dir)
  table <- utils::read.delim(file.path(dir, "study", "study.tsv"), colClasses = "character")
  expect_equal(table$K, as.character(study$table$K))
  expect_equal(table$best_bound, fixed10(study$table$bound))
  expect_equal(table$ICL, fixed10(study$table$icl))
  expect_equal(table$runs, sprintf("%.0f", study$table$runs))
  expect_equal(table$runs_at_best, sprintf("%.0f", study$table$runs_at_best))
  expect_equal(table$found_by, study$table$found_by)
  chosen <- grep("^Chosen: K = ", readLines(file.path(dir, "stdout.txt")), value = TRUE)
  expect_match(chosen, sprintf("^Chosen: K = %d ", study$chosen))
})

test_that("networks, refits and tables equal korvane 2's and korvane-summary's", {
  exe <- programs()
  fit <- kv_fit(sampson, 3, starts = 6, seed = 7)
  dir <- prepared_by_program(sampson, character(), 7)
  dir.create(file.path(dir, "out"))
  run_program(exe[["korvane"]], c("3", "net.conf", "out", 3, 1, 6), dir)
  best <- basename(Sys.glob(file.path(dir, "out", "bestModel_*.txt")))
  writeLines(run_program(exe[["summary"]], c("fitted", file.path("out", best)), dir),
             file.path(dir, "fitted.txt"))
  samples <- 6
  seed <- 5
  g10 <- function(x) paste(sprintf("%.10g", unlist(x)), collapse = "\t")
  lines_of <- function(text) strsplit(text, "\n", fixed = TRUE)[[1]]
  # Per vertex from the true classes, and over the received-sign sums with
  # the classes aligned.
  for (refit in c(0, 3)) {
    name <- paste0("boot", refit)
    info <- paste("refit", refit)
    cat(sprintf("Model_Type\t2\nSampler_Seed\t%d\nRandomized_Init\t%d\n", seed, refit),
        file = file.path(dir, paste0(name, ".conf")))
    dir.create(file.path(dir, name))
    run_program(exe[["korvane"]],
                c("2", "1", samples, "fitted.txt", paste0(name, ".conf"), name), dir)
    # (The refits over the sums match the generating classes weakly here,
    # which korvane-summary warns of.)
    boot <- suppressWarnings(kv_boot(fit, samples, seed = seed, refit = refit))
    estimates <- file.path(dir, name, "estimates")
    for (s in seq_len(samples)) {
      row <- boot$samples[s, ]
      expect_equal(readLines(file.path(estimates, sprintf("parameters%d.txt", s))),
                   c(g10(c(row$bound, row$icl)), g10(row[names(fit$alpha)]),
                     g10(row[names(fit$theta)]), g10(row$negDen), g10(row$negRec),
                     g10(row$posRec)), info = paste(info, "sample", s))
    }
    refits <- utils::read.delim(file.path(estimates, "refits.tsv"), colClasses = "character")
    expect_equal(refits$bound, fixed10(boot$samples$bound), info = info)
    expect_equal(refits$iterations, sprintf("%.0f", boot$samples$iterations), info = info)
    expect_equal(refits$ended, boot$samples$ended, info = info)
    expect_equal(refits$marks, boot$samples$marks, info = info)
    expect_equal(refits$classes, boot$samples$classes, info = info)
    expect_equal(run_program(exe[["summary"]],
                             c("bootstrap", "--fitted", "fitted.txt", file.path(name, "estimates")),
                             dir),
                 lines_of(boot$table_text), info = info)
  }
  # The samples that were refitted, and the goodness of fit against them.
  drawn <- simulate(fit, nsim = samples, seed = seed)
  vertex <- function(labels) match(labels, fit$labels) - 1L
  for (s in seq_len(samples)) {
    ties <- drawn[[s]]
    sample_file <- function(prefix) {
      readLines(file.path(dir, "boot0", "samples", sprintf("%s_%d.txt", prefix, s)))
    }
    expect_equal(sample_file("Y"), c("18", sprintf("%d\t%d\t%d", vertex(ties$from),
                                                   vertex(ties$to), ties$sign)),
                 info = paste("sample", s))
    expect_equal(sample_file("Z"), c("18\t3", unname(attr(ties, "classes")) - 1L),
                 info = paste("sample", s))
  }
  gof <- kv_gof(fit, R = samples, seed = seed)
  expect_equal(run_program(exe[["summary"]], c("gof", "net.txt", file.path("boot0", "samples")),
                           dir),
               lines_of(attr(gof, "table_text")))
})
