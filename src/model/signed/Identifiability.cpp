#include "model/signed/Identifiability.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <sstream>
#include <utility>

#include "model/signed/MMExcessTrustModel.h"
#include "model/signed/SignedDegreeStatistics.h"

namespace korvane {

// The edges of the range of the statistics.
//
// The M-step objective is Q(theta) = sum over class assignments z of
// P_tau(z) l(theta; z), where l is the log-likelihood of the network given
// z: every vertex pair is one draw from the nine dyad states, with weight
// exp(potential) as in DyadStates.h. Each l is concave and bounded above by
// 0, so Q has no finite maximiser exactly when a direction v of the
// parameters exists along which Q does not fall: for every pair and every
// class pair (k, l) with weight tau_ik tau_jl > 0, the pair's observed state
// has the largest v-potential of the nine. No v makes all nine equal, so
// along such a v Q rises strictly and the estimates run off to infinity.
//
// The floor Min_Tau keeps every tau_ik above 0, so the condition must hold
// for every class pair, the pairs (k, k) among them; that is the condition
// at K = 1 for each class's theta, and a v found at K = 1 serves every K with
// all thetas equal. The answer is therefore the same for every K and every
// tau: that of K = 1, whose statistics are the positive ties P, the negative
// ties ND and the mutual negative and positive pairs NN and PP.
//
// At K = 1 a dyad contributes one of six points to (P, ND, NN, PP): empty
// (0,0,0,0), one positive tie (1,0,0,0), one negative tie (0,1,0,0), one of
// each (1,1,0,0), mutual negative (0,2,1,0), mutual positive (2,0,0,1). Their
// convex hull is four-dimensional with six facets, found by checking every
// hyperplane through four of the points. The estimates are finite iff the
// mean over the pairs lies inside the hull, that is iff no facet holds all
// the observed dyads. With D = N(N-1)/2 pairs the facets are, as a count
// that is 0 on the facet and the direction v in (theta, negDenTheta,
// negRecTheta, posRecTheta):
//   P - 2 PP      positive ties without a positive tie back    (-1, -1,  0, +2)
//   ND - 2 NN     negative ties without a negative tie back    ( 0, -1, +2,  0)
//   NN            mutual negative pairs                        ( 0,  0, -1,  0)
//   PP            mutual positive pairs                        ( 0,  0,  0, -1)
//   D-(ND-NN)-PP  pairs with no tie or a lone positive tie     ( 0, +1, -1, +1)
//   D-(P-PP)-NN   pairs with no tie or a lone negative tie     (+1, +1, +1, -1)
// When several facets hold, the estimates run off along a positive
// combination of their directions, every combination being possible: a
// parameter whose entries share a sign goes that way, one whose entries
// differ in sign has no definite direction. No negative tie (ND = 0) is the
// second and third facets together, no positive tie the first and fourth, a
// tie on every ordered pair the last two.
//
// Nothing in the per-vertex received-sign sums enters at K = 1, and by the
// argument above no condition on them is certain. With K >= 2 and a tau that
// is nearly 0 or 1, the condition holds only for the class pairs the fit
// assigns; then three cases open up, each reached only by a fit whose classes
// single out the vertices concerned (the estimate then grows until the floor
// of tau stops it, near log(1 / Min_Tau)):
//   - vertices that receive a positive tie from every other vertex: a class
//     of them only has its theta run off to +infinity;
//   - vertices that receive a negative tie from every other vertex: -infinity;
//   - no vertex receives ties of both signs: classes that each receive one
//     sign only let negDenTheta and the theta of the classes that receive
//     negative ties run off to -infinity together.
// Vertices that all have the same received-sign sum are no edge: the model
// sees nothing else of a vertex, so with K >= 2 the classes cannot be told
// apart, and their thetas are not fixed by the network.

namespace {

enum Parameter { kTheta, kNegDen, kNegRec, kPosRec, kNumParameters };

const char* const kParameterNames[kNumParameters] = {"excessTrustTheta", "negDenTheta",
                                                     "negRecTheta", "posRecTheta"};

// The facets of the range of the statistics at K = 1, then the runaway
// directions of the cases about classes.
enum Facet {
    kPositiveTiesReturned,
    kNegativeTiesReturned,
    kNoMutualNegative,
    kNoMutualPositive,
    kNoEmptyOrLonePositive,
    kNoEmptyOrLoneNegative,
    kNumFacets,
    kClassTrustedByAll = kNumFacets,
    kClassDistrustedByAll,
    kClassesOfOneSign,
    kClassesAlike,
    kNumDirections
};

// The direction of each facet and class case, per parameter.
const int kDirection[kNumDirections][kNumParameters] = {
    {-1, -1, 0, 2}, {0, -1, 2, 0}, {0, 0, -1, 0}, {0, 0, 0, -1},  {0, 1, -1, 1},
    {1, 1, 1, -1},  {1, 0, 0, 0},  {-1, 0, 0, 0}, {-1, -1, 0, 0}, {0, 0, 0, 0},
};

// The counts that the cases read, the count of each facet first (0 where it
// holds). Every count is a whole number held exactly in a double.
enum Count {
    kPositiveTiesNotReturned,
    kNegativeTiesNotReturned,
    kMutualNegativePairs,
    kMutualPositivePairs,
    kPairsEmptyOrLonePositive,
    kPairsEmptyOrLoneNegative,
    kNegativeTies,
    kPositiveTies,
    kVerticesOffTheFirstSum,  // received-sign sum other than the first vertex's
    kTrustedByAll,            // vertices receiving a positive tie from every other
    kDistrustedByAll,         // and a negative one
    kBothSignReceivers,       // -1 when not counted
    kNone,                    // 0
    kOne,                     // 1
    kNumCounts
};
static_assert(kNoEmptyOrLoneNegative == static_cast<int>(kPairsEmptyOrLoneNegative),
              "the counts of the facets come first, in the order of the facets");

// The edge cases in the order they are told, in groups: the first case of a
// group stands for the whole group (facets that hold together, classes that
// cannot be told apart), and when it applies the others are not told. A case
// applies when its zero counts are 0 and its positive counts above 0; the
// cases about classes only for fits of K >= 2 with one received-sign sum per
// vertex. A case of the range goes along its facets, each parameter as the
// held facets together take it, the parameter named first one with a
// definite direction where there is one; a case about classes goes along its
// own direction.
enum Group { kNegativeGroup, kPositiveGroup, kEmptyPairGroup, kClassGroup, kNumGroups };

struct EdgeCase {
    Group group;
    const char* statistic;
    Count told;  // the count the warning tells
    std::vector<Count> zero;
    std::vector<Count> positive;
    std::vector<Facet> facets;  // a case about classes: its one direction
    Parameter first;
    bool certain;
    const char* sentence;
};

// A case of the range of the statistics: certain, told when its zero counts
// are 0.
EdgeCase rangeCase(Group group, const char* statistic, Count told, std::vector<Count> zero,
                   std::vector<Facet> facets, Parameter first, const char* sentence) {
    return {group, statistic, told, std::move(zero), {}, std::move(facets), first, true, sentence};
}

// A case about classes, along its direction.
EdgeCase classCase(const char* statistic, Count told, std::vector<Count> zero,
                   std::vector<Count> positive, Facet direction, Parameter first, bool certain,
                   const char* sentence) {
    return {kClassGroup, statistic, told,    std::move(zero), std::move(positive),
            {direction}, first,     certain, sentence};
}

const EdgeCase kEdgeCases[] = {
    rangeCase(kNegativeGroup, "negative ties", kNone, {kNegativeTies},
              {kNegativeTiesReturned, kNoMutualNegative}, kNegDen,
              "The network has no negative tie, so the objective keeps rising as a negative tie "
              "is made ever less likely, and negative reciprocity has nothing to fit."),
    rangeCase(kNegativeGroup, "pairs with a negative tie each way", kMutualNegativePairs,
              {kMutualNegativePairs}, {kNoMutualNegative}, kNegRec,
              "No two vertices send each other negative ties, so the objective keeps rising as a "
              "mutual negative pair is made ever less likely."),
    rangeCase(kNegativeGroup, "negative ties without a negative tie back", kNegativeTiesNotReturned,
              {kNegativeTiesNotReturned}, {kNegativeTiesReturned}, kNegRec,
              "Every negative tie is returned by a negative tie, so the objective keeps rising as "
              "a lone negative tie is made ever less likely."),
    rangeCase(kPositiveGroup, "positive ties", kNone, {kPositiveTies},
              {kPositiveTiesReturned, kNoMutualPositive}, kTheta,
              "The network has no positive tie, so the objective keeps rising as a positive tie "
              "is made ever less likely, and positive reciprocity has nothing to fit."),
    rangeCase(kPositiveGroup, "pairs with a positive tie each way", kMutualPositivePairs,
              {kMutualPositivePairs}, {kNoMutualPositive}, kPosRec,
              "No two vertices send each other positive ties, so the objective keeps rising as a "
              "mutual positive pair is made ever less likely."),
    rangeCase(kPositiveGroup, "positive ties without a positive tie back", kPositiveTiesNotReturned,
              {kPositiveTiesNotReturned}, {kPositiveTiesReturned}, kPosRec,
              "Every positive tie is returned by a positive tie, so the objective keeps rising as "
              "a lone positive tie is made ever less likely."),
    rangeCase(kEmptyPairGroup, "ordered pairs without a tie", kNone,
              {kPairsEmptyOrLonePositive, kPairsEmptyOrLoneNegative},
              {kNoEmptyOrLonePositive, kNoEmptyOrLoneNegative}, kTheta,
              "Every ordered pair holds a tie, so the objective keeps rising as a missing tie is "
              "made ever less likely."),
    rangeCase(kEmptyPairGroup, "pairs with no tie or a lone positive tie", kNone,
              {kPairsEmptyOrLonePositive}, {kNoEmptyOrLonePositive}, kNegDen,
              "Every pair holds a negative tie or a positive tie each way, so the objective keeps "
              "rising as an empty pair and a lone positive tie are made ever less likely."),
    rangeCase(kEmptyPairGroup, "pairs with no tie or a lone negative tie", kNone,
              {kPairsEmptyOrLoneNegative}, {kNoEmptyOrLoneNegative}, kTheta,
              "Every pair holds a positive tie or a negative tie each way, so the objective keeps "
              "rising as an empty pair and a lone negative tie are made ever less likely."),
    classCase("distinct received-sign sums", kOne, {kVerticesOffTheFirstSum}, {}, kClassesAlike,
              kTheta, true,
              "Every vertex has the same received-sign sum, the only thing the model sees of a "
              "vertex, so at K >= 2 the classes cannot be told apart."),
    classCase("vertices receiving a positive tie from every other vertex", kTrustedByAll, {},
              {kTrustedByAll}, kClassTrustedByAll, kTheta, false,
              "A class that holds only such vertices receives nothing but positive ties from "
              "every vertex, so its excess trust has no finite estimate."),
    classCase("vertices receiving a negative tie from every other vertex", kDistrustedByAll, {},
              {kDistrustedByAll}, kClassDistrustedByAll, kTheta, false,
              "A class that holds only such vertices receives nothing but negative ties from "
              "every vertex, so its excess trust has no finite estimate."),
    classCase("vertices receiving ties of both signs", kNone, {kBothSignReceivers},
              {kPositiveTies, kNegativeTies}, kClassesOfOneSign, kNegDen, false,
              "Every vertex receives ties of one sign only, so a fit whose classes each receive "
              "one sign makes ever less likely a positive tie into a class that receives negative "
              "ones and a negative tie into the others."),
};
const size_t kNumEdgeCases = sizeof(kEdgeCases) / sizeof(kEdgeCases[0]);

// The counts of the network; classes tells whether the cases about classes
// are read.
void countEdges(const NetworkCounts& counts, uint32_t largestNumOfClasses,
                double (&count)[kNumCounts], bool& classes) {
    const double N = counts.vertices;
    const double pairs = N * (N - 1) / 2;
    const double negative = counts.negativeTies;
    const double positive = counts.ties - negative;
    const double nn = counts.negativePairs;
    const double pp = counts.positivePairs;
    count[kPositiveTiesNotReturned] = positive - 2 * pp;
    count[kNegativeTiesNotReturned] = negative - 2 * nn;
    count[kMutualNegativePairs] = nn;
    count[kMutualPositivePairs] = pp;
    count[kPairsEmptyOrLonePositive] = pairs - (negative - nn) - pp;
    count[kPairsEmptyOrLoneNegative] = pairs - (positive - pp) - nn;
    count[kNegativeTies] = negative;
    count[kPositiveTies] = positive;
    count[kNone] = 0;
    count[kOne] = 1;
    const std::vector<double>& sums = counts.receivedSignSums;
    classes = largestNumOfClasses >= 2 && sums.size() == counts.vertices;
    if (!classes) return;
    count[kVerticesOffTheFirstSum] = static_cast<double>(
        std::count_if(sums.begin(), sums.end(), [&](double s) { return s != sums.front(); }));
    count[kTrustedByAll] = static_cast<double>(std::count(sums.begin(), sums.end(), N - 1));
    count[kDistrustedByAll] = static_cast<double>(std::count(sums.begin(), sums.end(), -(N - 1)));
    count[kBothSignReceivers] = static_cast<double>(counts.bothSignReceivers);
}

// A positive combination of the held facets' directions, any one of them: a
// parameter goes the way its entries agree on.
void combineHeldFacets(const double (&count)[kNumCounts], Drift (&combined)[kNumParameters]) {
    for (int p = 0; p < kNumParameters; ++p) {
        bool up = false, down = false;
        for (int f = 0; f < kNumFacets; ++f) {
            if (count[f] != 0) continue;  // the facet does not hold
            up = up || kDirection[f][p] > 0;
            down = down || kDirection[f][p] < 0;
        }
        // A parameter that no held facet moves is named by no warning.
        if (up != down)
            combined[p] = up ? Drift::kPlusInfinity : Drift::kMinusInfinity;
        else
            combined[p] = Drift::kUndetermined;
    }
}

Drift driftOf(int direction) {
    if (direction == 0) return Drift::kUndetermined;
    return direction > 0 ? Drift::kPlusInfinity : Drift::kMinusInfinity;
}

// The warning of an edge case; combined holds the direction of every
// parameter that some held facet moves.
BoundaryWarning tell(const EdgeCase& edge, const double (&count)[kNumCounts],
                     const Drift (&combined)[kNumParameters]) {
    Drift drift[kNumParameters];
    std::vector<Parameter> involved;
    for (int p = 0; p < kNumParameters; ++p) {
        drift[p] =
            edge.group == kClassGroup ? driftOf(kDirection[edge.facets.front()][p]) : combined[p];
        for (Facet f : edge.facets)
            if (kDirection[f][p] != 0) {
                involved.push_back(static_cast<Parameter>(p));
                break;
            }
    }
    // The parameter named first has a definite direction where one has.
    Parameter first = edge.first;
    if (drift[first] == Drift::kUndetermined)
        for (Parameter p : involved)
            if (drift[p] != Drift::kUndetermined) {
                first = p;
                break;
            }
    BoundaryWarning warning;
    warning.statistic = edge.statistic;
    warning.value = count[edge.told];
    warning.parameter = kParameterNames[first];
    warning.direction = drift[first];
    for (Parameter p : involved)
        if (p != first) warning.alongWith.push_back({kParameterNames[p], drift[p]});
    warning.certain = edge.certain;
    warning.sentence = edge.sentence;
    return warning;
}

// The counts of a loaded model or of a network's statistics, whose fields
// bear the same names.
template <class Network>
NetworkCounts countsOf(const Network& network) {
    NetworkCounts counts;
    counts.vertices = network.numOfVertices;
    counts.ties = network.numOfEdges;
    counts.negativeTies = network.negDensity;
    counts.negativePairs = network.negReciprocity;
    counts.positivePairs = network.posReciprocity;
    counts.receivedSignSums = network.excessTrustDegrees;
    counts.bothSignReceivers = network.bothSignReceivers;
    return counts;
}

bool applies(const EdgeCase& edge, const double (&count)[kNumCounts], bool classes) {
    if (edge.group == kClassGroup && !classes) return false;
    for (Count c : edge.zero)
        if (count[c] != 0) return false;
    for (Count c : edge.positive)
        if (!(count[c] > 0)) return false;
    return true;
}

}  // namespace

NetworkCounts networkCounts(const MMExcessTrustModel& model) {
    return countsOf(model);
}

NetworkCounts networkCounts(const SignedDegreeStatistics& statistics) {
    return countsOf(statistics);
}

std::vector<BoundaryWarning> boundaryWarnings(const NetworkCounts& counts,
                                              uint32_t largestNumOfClasses) {
    std::vector<BoundaryWarning> warnings;
    if (counts.vertices < 2) return warnings;
    double count[kNumCounts] = {};
    bool classes = false;
    countEdges(counts, largestNumOfClasses, count, classes);
    Drift combined[kNumParameters];
    combineHeldFacets(count, combined);
    bool closed[kNumGroups] = {};
    for (size_t c = 0; c < kNumEdgeCases; ++c) {
        const EdgeCase& edge = kEdgeCases[c];
        if (closed[edge.group] || !applies(edge, count, classes)) continue;
        warnings.push_back(tell(edge, count, combined));
        // The first case of a group stands for the others.
        if (c == 0 || kEdgeCases[c - 1].group != edge.group) closed[edge.group] = true;
    }
    return warnings;
}

namespace {

const char* driftText(Drift drift) {
    switch (drift) {
        case Drift::kPlusInfinity:
            return "to +infinity";
        case Drift::kMinusInfinity:
            return "to -infinity";
        default:
            return "in no definite direction";
    }
}

// "excessTrustTheta" names every class's value in a certain warning and one
// class's in the others.
std::string parameterText(const std::string& parameter, bool certain) {
    if (parameter != "excessTrustTheta") return parameter;
    return certain ? "excessTrustTheta (every class)" : "excessTrustTheta of such a class";
}

}  // namespace

void writeBoundaryWarnings(std::ostream& out, const std::vector<BoundaryWarning>& warnings) {
    for (const BoundaryWarning& w : warnings) {
        // Formatted apart from out, whose flags the caller may have changed;
        // counts are whole numbers, written in full.
        std::ostringstream line;
        line << std::fixed;
        line.precision(0);
        line << "Warning: " << w.statistic << " = " << w.value << "; ";
        if (!w.certain) line << "at K >= 2 ";
        line << "the fit goes on, but ";
        if (!w.certain) line << "if its classes single out these vertices, ";
        line << "the estimate of " << parameterText(w.parameter, w.certain);
        if (w.direction == Drift::kUndetermined)
            line << (w.certain ? " is not fixed by the network" : " may run off");
        else
            line << " will run off " << driftText(w.direction);
        if (!w.alongWith.empty()) {
            line << ", with ";
            for (size_t a = 0; a < w.alongWith.size(); ++a) {
                if (a > 0) line << (a + 1 == w.alongWith.size() ? " and " : ", ");
                line << parameterText(w.alongWith[a].parameter, w.certain) << ' '
                     << driftText(w.alongWith[a].drift);
            }
        }
        line << ". " << w.sentence << '\n';
        out << line.str();
    }
}

// The threshold of an extreme parameter.
//
// In DyadStates.h the empty state has weight exactly 1 and every other state
// exp(potential). Two of the parameters are by themselves the log-ratio of
// two state probabilities in some class pair: theta_l that of a lone
// positive tie into class l to the empty state, negDenTheta that of a pair
// with one tie of each sign, both vertices in one class (the two thetas
// cancel), to the empty state. Past |log(p / q)| = 53 ln 2 the smaller of p
// and q is below 2^-53 times the larger, hence below 2^-53: adding it to 1
// gives 1, so to double precision it is 0 and its complement 1, whatever the
// other parameters are. The two reciprocity parameters are log odds ratios,
// log(p(both ways) p(empty) / (p(one way) p(other way))); the two
// probabilities on one side sum to at most 1, so their product is at most
// 1/4, and past 104 ln 2 the product on the other side is below 2^-106 and
// one of its factors below 2^-53. The bounds are close to tight: a search
// over the other parameters at K = 1 finds sets with every probability above
// 2^-53 up to, in units of ln 2 for a positive and a negative value: theta
// 51 and 51.4, negDenTheta 52 and 53, negRecTheta 102.4 and 98.7,
// posRecTheta 102.4 and 99.6.
std::vector<std::string> extremeParameters(const std::vector<double>& excessTrustTheta,
                                           double negDenTheta, double negRecTheta,
                                           double posRecTheta) {
    std::vector<std::string> names;
    // Written so that a value that is not a number counts as extreme.
    auto beyond = [](double value, double limit) { return !(std::fabs(value) <= limit); };
    for (size_t k = 0; k < excessTrustTheta.size(); ++k)
        if (beyond(excessTrustTheta[k], kExtremeLogRatio))
            names.push_back("excessTrustTheta[" + std::to_string(k) + "]");
    if (beyond(negDenTheta, kExtremeLogRatio)) names.push_back("negDenTheta");
    if (beyond(negRecTheta, kExtremeLogOddsRatio)) names.push_back("negRecTheta");
    if (beyond(posRecTheta, kExtremeLogOddsRatio)) names.push_back("posRecTheta");
    return names;
}

std::vector<std::vector<unsigned long>> duplicatedClasses(
    const std::vector<double>& excessTrustTheta, double tolerance) {
    // Parameters at infinity (extremeParameters) say nothing of how alike
    // two classes are: only classes with a finite parameter are compared.
    std::vector<unsigned long> order;
    for (size_t k = 0; k < excessTrustTheta.size(); ++k)
        if (std::fabs(excessTrustTheta[k]) <= kExtremeLogRatio) order.push_back(k);
    std::stable_sort(order.begin(), order.end(), [&](unsigned long a, unsigned long b) {
        return excessTrustTheta[a] < excessTrustTheta[b];
    });
    std::vector<std::vector<unsigned long>> groups;
    for (size_t first = 0; first < order.size();) {
        size_t next = first + 1;
        // Not-a-number parameters match nothing.
        while (next < order.size() &&
               excessTrustTheta[order[next]] - excessTrustTheta[order[first]] <= tolerance)
            ++next;
        if (next - first >= 2) {
            std::vector<unsigned long> group(order.begin() + static_cast<long>(first),
                                             order.begin() + static_cast<long>(next));
            std::sort(group.begin(), group.end());
            groups.push_back(group);
        }
        first = next;
    }
    std::sort(groups.begin(), groups.end());
    return groups;
}

}  // namespace korvane
