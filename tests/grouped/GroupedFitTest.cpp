// The EM runs over degree groups: the bound of every state a run moves to is
// at least that of the one before, with and without extrapolation and
// coordinate steps, from every kind of start; runs end converged, and the
// extrapolation reaches the optimum of the plain iteration.

#include <cmath>
#include <iomanip>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "grouped/GroupedFit.h"
#include "model/signed/GroupedStarts.h"
#include "model/signed/GroupedTestSupport.h"
#include "model/signed/ThresholdSearch.h"

namespace {

using korvane::GroupedAcceleration;
using korvane::GroupedExcessTrustModel;
using korvane::GroupedFitEnd;
using korvane::GroupedFitSettings;
using korvane::GroupedRunOutcome;

struct FitCase {
    const char* name;
    const char* network;
    uint32_t K;
};

void PrintTo(const FitCase& c, std::ostream* os) {
    *os << c.name;
}

class GroupedFitTest : public grouped_test::GroupedFixture,
                       public ::testing::WithParamInterface<FitCase> {
protected:
    void SetUp() override {
        GroupedFixture::SetUp();
        load(GetParam().network, GetParam().K);
    }

    // The starts of runs 0 to 4: each kind of the start rule once (run 3
    // from the threshold search where K allows it), then random rows again.
    std::vector<korvane::GroupedStart> starts(GroupedExcessTrustModel& model) const {
        const std::vector<korvane::ThresholdCuts> searched =
            korvane::searchThresholds(model, 32, 4).best;
        std::vector<korvane::GroupedStart> all;
        for (unsigned run = 0; run < 5; ++run) {
            korvane::CounterStream stream = korvane::runStartStream(17, run);
            all.push_back(korvane::startForRun(run, groups.counts, GetParam().K, searched, stream));
        }
        return all;
    }
};

TEST_P(GroupedFitTest, BoundNeverDecreasesAndRunsConverge) {
    GroupedExcessTrustModel model = groupedModel(GetParam().K);
    const std::vector<korvane::GroupedStart> all = starts(model);
    for (size_t which = 0; which < all.size(); ++which) {
        const korvane::GroupedStart& start = all[which];
        // The fixed-point step alone takes thousands of iterations on the
        // flat optimum of a random network, and many more without the
        // extrapolation: two starts with the extrapolation show it.
        for (int scheme = 0; scheme < (which < 2 ? 3 : 2); ++scheme) {
            const GroupedAcceleration acceleration =
                scheme % 2 == 0 ? GroupedAcceleration::Squared : GroupedAcceleration::None;
            const bool coordinateSteps = scheme < 2;
            SCOPED_TRACE(korvane::describeStart(start) +
                         (acceleration == GroupedAcceleration::None ? ", plain" : ", squared") +
                         (coordinateSteps ? ", coordinate steps" : ", fixed-point steps"));
            std::vector<double> bounds;
            GroupedFitSettings settings;
            settings.acceleration = acceleration;
            settings.coordinateSteps = coordinateSteps;
            settings.onAccepted = [&](double bound) { bounds.push_back(bound); };
            model.start(start.rows);
            const GroupedRunOutcome outcome = korvane::fitToConvergence(model, settings);
            EXPECT_EQ(GroupedFitEnd::Converged, outcome.ended)
                << "ended " << korvane::groupedFitEndName(outcome.ended) << " after "
                << outcome.iterations << " iterations";
            ASSERT_FALSE(bounds.empty());
            for (size_t at = 1; at < bounds.size(); ++at)
                ASSERT_GE(bounds[at], bounds[at - 1])
                    << std::setprecision(17) << "state " << at << " of " << bounds.size();
            EXPECT_EQ(bounds.back(), outcome.bound);
            EXPECT_EQ(outcome.bound, model.bound()) << "the model must end in the run's state";
            EXPECT_LT(outcome.lastRelativeChange, settings.relativeChange);
        }
    }
}

// The extrapolation changes the path, not the optimum: from the same start
// both iterations end at the same bound (the plain one, slower, stops at
// its rounding a little earlier on the flat optimum of a random network).
TEST_P(GroupedFitTest, ExtrapolationReachesTheOptimumOfThePlainIteration) {
    GroupedExcessTrustModel model = groupedModel(GetParam().K);
    const korvane::GroupedStart start = starts(model)[1];
    double bounds[2];
    int i = 0;
    for (GroupedAcceleration acceleration :
         {GroupedAcceleration::Squared, GroupedAcceleration::None}) {
        GroupedFitSettings settings;
        settings.acceleration = acceleration;
        settings.relativeChange = 1e-12;
        model.start(start.rows);
        bounds[i++] = korvane::fitToConvergence(model, settings).bound;
    }
    EXPECT_NEAR(bounds[1], bounds[0], 1e-8 * std::fabs(bounds[1]));
}

TEST_P(GroupedFitTest, IterationCapEndsTheRunAtItsBestState) {
    GroupedExcessTrustModel model = groupedModel(GetParam().K);
    model.start(starts(model)[0].rows);
    GroupedFitSettings settings;
    settings.maxIterations = 3;
    double last = 0;
    settings.onAccepted = [&](double bound) { last = bound; };
    const GroupedRunOutcome outcome = korvane::fitToConvergence(model, settings);
    EXPECT_EQ(GroupedFitEnd::IterationLimit, outcome.ended);
    EXPECT_LE(outcome.iterations, 3);
    EXPECT_EQ(last, outcome.bound);
    EXPECT_EQ(outcome.bound, model.bound());
}

INSTANTIATE_TEST_SUITE_P(Networks, GroupedFitTest,
                         ::testing::Values(FitCase{"SampsonTwoClasses", "sampson", 2},
                                           FitCase{"SampsonThreeClasses", "sampson", 3},
                                           FitCase{"GeneratedThreeClasses", "generated", 3},
                                           FitCase{"SampsonFiveClasses", "sampson", 5}),
                         [](const ::testing::TestParamInfo<FitCase>& p) {
                             return std::string(p.param.name);
                         });

}  // namespace
