library(korvane, lib.loc = "build/r-lib")
ratings <- read.csv("tests/prepare/fixtures/ratings.csv", comment.char = "#")
head(ratings, 3)
kv_network(ratings, from = "source", to = "target", sign = "rating")
kv_network(ratings, from = "source", to = "target", sign = "rating",
           positive_min = 5, negative_max = -5)
