// Starting points at the numeric extremes: tau rows of zeros, excess-trust
// parameters whose dyad weights overflow, infinities. Every run ends (the
// loops are bounded) and a run that cannot produce a fit says so instead of
// passing for a converged one.

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "em/EMEngine.h"
#include "model/ModelTestSupport.h"
#include "model/signed/MMExcessTrustModel.h"

namespace {

// As the cast is unchecked, fitted() may be used only after a run with Model_Type 1.
struct TestableEngine : korvane::EMEngine {
    korvane::MMExcessTrustModel& fitted() {
        return *static_cast<korvane::MMExcessTrustModel*>(model);
    }
};

// Six vertices, so kTau and kZeroTau need six rows each; with fewer the engine would refuse the
// file before any fit.
const char* const kNetwork =
    "6\n0\t1\t1\n1\t0\t-1\n2\t0\t-1\n2\t1\t1\n3\t4\t-1\n4\t3\t-1\n5\t0\t1\n0\t5\t1\n4\t2\t1\n";
const char* const kTau = "0.7\t0.3\n0.3\t0.7\n0.5\t0.5\n0.6\t0.4\n0.2\t0.8\n0.9\t0.1\n";
const char* const kZeroTau = "0\t0\n0\t0\n0\t0\n0\t0\n0\t0\n0\t0\n";

// The parameters come in as text, not as numbers, so that spellings such as 1e300 and inf reach
// the engine's reader unchanged. Alpha and negRecTheta are the same in all starts.
std::string beta(const std::string& thetas, const std::string& negDen, const std::string& posRec) {
    return "alpha:\n0.5\t0.5\nexcessTrustTheta:\n" + thetas + "\nnegDenTheta:\n" + negDen +
           "\nnegRecTheta:\n0.3\nposRecTheta:\n" + posRec + "\n";
}

struct ExtremeStart {
    const char* name;
    const char* tau;
    std::string beta;
    bool fits;  // the run ends with a finite bound
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ExtremeStart. A failure then names the start instead of dumping its contents.
void PrintTo(const ExtremeStart& c, std::ostream* os) {
    *os << c.name;
}

class ExtremeStartTest : public model_test::ModelTest,
                         public testing::WithParamInterface<ExtremeStart> {};

TEST_P(ExtremeStartTest, RunEndsAndAFailedFitIsReported) {
    const ExtremeStart& start = GetParam();
    const std::string network = writeScratch("network.txt", kNetwork);
    // The limit of 20 keeps the EM loop bounded even for a start that never converges.
    const std::string conf =
        writeScratch("conf.txt", "Model_Type\t1\nData_File\t" + network +
                                     "\nData_Format\t0\nDelim\t1\nMax_Num_Of_EM_Iterations\t20\n");
    const std::string tau = writeScratch("tau.txt", start.tau);
    const std::string betaFile = writeScratch("beta.txt", start.beta);
    TestableEngine engine;
    engine.setNumOfClasses(2);
    model_test::captureStdout([&] { engine.configure(conf.c_str(), "\t"); });
    const std::string printed =
        model_test::captureStdout([&] { engine.runInitializedEM(tau.c_str(), betaFile.c_str()); });
    const bool reported = printed.find("ended without a finite lower bound") != std::string::npos;
    // Both directions count: a failed fit must be reported, and a good one must not be.
    EXPECT_EQ(!start.fits, reported) << printed;
    // Without a fit nothing is asked of the bound or of tau, which may then hold values that are
    // not finite.
    if (start.fits) {
        EXPECT_TRUE(std::isfinite(engine.fitted().getLLHLowerBound()));
        // Rows of zeros are normalised by the first E-step.
        for (const korvane::DoubleVector& row : engine.fitted().tau)
            EXPECT_NEAR(1.0, row[0] + row[1], 1e-9);
    }
}

// The exponential of a double overflows just above 709.78, so 800 and 900 have no finite
// exponential, while 1e300 and 1e308 are still finite when read. TauRowsOfZeros shares its beta
// with Ordinary: zero rows alone must not spoil a fit.
INSTANTIATE_TEST_SUITE_P(
    Starts, ExtremeStartTest,
    testing::Values(
        ExtremeStart{"Ordinary", kTau, beta("0.5\t-0.5", "-1", "0.2"), true},
        ExtremeStart{"TauRowsOfZeros", kZeroTau, beta("0.5\t-0.5", "-1", "0.2"), true},
        ExtremeStart{"HugeExcessTrust", kTau, beta("1e300\t-1e300", "-1", "0.2"), false},
        ExtremeStart{"WeightsOverflow", kTau, beta("800\t-800", "900", "1e308"), false},
        ExtremeStart{"ZeroTauAndOverflow", kZeroTau, beta("800\t-800", "900", "0.2"), false},
        ExtremeStart{"InfiniteDensity", kTau, beta("0\t0", "inf", "0.2"), false}),
    [](const testing::TestParamInfo<ExtremeStart>& p) { return std::string(p.param.name); });

}  // namespace
