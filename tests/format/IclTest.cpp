#include <cmath>

#include <gtest/gtest.h>

#include "format/Icl.h"

namespace {

using korvane::integratedClassificationLikelihood;

TEST(IclTest, PenalisesClassesAndDyadParameters) {
    // N = 2, K = 1: both penalties vanish (K - 1 = 0 and ln(2 * 1 / 2) = 0).
    EXPECT_DOUBLE_EQ(-std::log(9.0), integratedClassificationLikelihood(-std::log(9.0), 2, 1));
    // N = 10, K = 2: 0.5 ln 10 + 2.5 ln 45, about 10.7.
    EXPECT_NEAR(-100.0 - 10.66, integratedClassificationLikelihood(-100.0, 10, 2), 0.01);
    EXPECT_DOUBLE_EQ(-100.0 - 0.5 * std::log(10.0) - 2.5 * std::log(45.0),
                     integratedClassificationLikelihood(-100.0, 10, 2));
    // A bootstrap refit of the 18 monks with K = 2 wrote the bound
    // -279.0417025 and the ICL -293.0629832 (both rounded to 10 digits).
    EXPECT_NEAR(-293.0629832, integratedClassificationLikelihood(-279.0417025, 18, 2), 1e-6);
}

}  // namespace
