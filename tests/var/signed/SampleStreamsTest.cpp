// The networks drawn from a sample's own stream against the model, computed
// here from the parameters alone: the closed-form state probabilities of a
// dyad, the binomial law of a vertex's received ties. Each statistical check
// has a fixed seed and a tolerance set from its own Monte Carlo error, and
// each is also run on the process generator's draws (Sampler_Stream 1),
// whose dependent consecutive draws it must catch in large classes.
#include <Rmath.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "format/DyadStates.h"
#include "random/CounterStream.h"
#include "var/SamplerTestSupport.h"
#include "var/signed/EfficientExcessTrustParametricBoostrapSampler.h"
#include "var/signed/ExcessTrustParametricBoostrapSampler.h"

namespace {

using korvane::CounterStream;
using korvane::EdgeList;
using korvane::StreamPurpose;
using korvane::UnsignedIntVector;
using sampler_test::ChiSquare;
using sampler_test::SamplerTest;

// The parameters of a fitted model file, and the state probabilities they
// give, from the weights of the model written out here on their own.
struct Model {
    std::vector<double> alpha;
    std::vector<double> theta;
    double negDen, negRec, posRec;

    std::string fileText(uint32_t N) const {
        std::ostringstream text;
        text.precision(17);
        text << N << "\n" << alpha.size() << "\n";
        for (double a : alpha) text << a << "\t";
        text << "\n";
        for (double t : theta) text << t << "\t";
        text << "\n" << negDen << "\n" << negRec << "\n" << posRec << "\n";
        return text.str();
    }

    // The nine state probabilities of a dyad whose first vertex is in class
    // k and second in class l, in the order (tie first->second, tie
    // second->first): (-,0) (0,-) (+,0) (0,+) (-,+) (+,-) (-,-) (+,+) (0,0).
    std::vector<double> states(unsigned k, unsigned l) const {
        const double ek = theta[k], el = theta[l], d = negDen;
        std::vector<double> w = {std::exp(d - el),
                                 std::exp(d - ek),
                                 std::exp(el),
                                 std::exp(ek),
                                 std::exp(d + ek - el),
                                 std::exp(d + el - ek),
                                 std::exp(2 * d + negRec - ek - el),
                                 std::exp(posRec + ek + el),
                                 1.0};
        double sum = 0;
        for (double x : w) sum += x;
        for (double& x : w) x /= sum;
        return w;
    }
    // The probability that the tie from a vertex of class k to one of class
    // l is negative.
    double negativeTie(unsigned k, unsigned l) const {
        const std::vector<double> p = states(k, l);
        return p[0] + p[4] + p[6];
    }
};

enum class Stream { PerSample, FromToGenerator };
const char* nameOf(Stream stream) {
    return stream == Stream::PerSample ? "per-sample stream" : "FROM/TO generator";
}

// The negative ties each vertex receives, and from which class.
struct ReceivedNegatives {
    std::vector<uint32_t> total;
    std::vector<uint32_t> fromClass1;
};

class CountingSink : public korvane::TieSink {
public:
    CountingSink(ReceivedNegatives& counts, const UnsignedIntVector& classes)
        : received(counts), Z(classes) {}
    void tie(uint32_t sender, uint32_t receiver, int32_t value) override {
        if (value >= 0) return;
        ++received.total[receiver];
        if (Z.empty() || Z[sender] == 1) ++received.fromClass1[receiver];
    }
    ReceivedNegatives& received;
    const UnsignedIntVector& Z;
};

class SampleStreamsTest : public SamplerTest {
protected:
    void load(korvane::ExcessTrustParametricBoostrapSampler& sampler, const Model& model,
              uint32_t N) {
        sampler_test::writeFile(path("fitted.txt"), model.fileText(N));
        sampler.setParameters(path("fitted.txt").c_str(), "\t");
    }

    // One sample of the block sampler from either stream: its classes and
    // the negative ties every vertex receives.
    ReceivedNegatives drawOne(const Model& model, uint32_t N, Stream stream, UnsignedIntVector& Z) {
        korvane::EfficientExcessTrustParametricBoostrapSampler sampler;
        load(sampler, model, N);
        ReceivedNegatives counts{std::vector<uint32_t>(N, 0), std::vector<uint32_t>(N, 0)};
        if (stream == Stream::PerSample) {
            // The classes are drawn, into Z, before any tie.
            CounterStream network(7, 3, StreamPurpose::Network);
            CountingSink sink(counts, Z);
            sampler.drawSample(network, Z, sink);
        } else {
            set_seed(11, 12);
            EdgeList Y;
            sampler.generateSample(Y, Z);
            CountingSink sink(counts, Z);
            for (const korvane::Edge& edge : Y) sink.tie(edge.sender, edge.receiver, edge.value);
        }
        return counts;
    }
};

// The mean, variance and the standard error of the variance (from the fourth
// central moment) of values that are nearly independent.
struct Moments {
    double mean = 0, variance = 0, varianceError = 0;
    explicit Moments(const std::vector<double>& x) {
        const double n = static_cast<double>(x.size());
        for (double v : x) mean += v;
        mean /= n;
        double m2 = 0, m4 = 0;
        for (double v : x) {
            const double c = (v - mean) * (v - mean);
            m2 += c;
            m4 += c * c;
        }
        m2 /= n;
        m4 /= n;
        variance = m2 * n / (n - 1);
        varianceError = std::sqrt((m4 - m2 * m2) / n);
    }
};

// One class, about 10 positive and 4 negative ties received per vertex: a
// vertex's negative in-degree is binomial over its N - 1 dyads, so its
// variance is (N - 1) q (1 - q). The generator's dependent draws inflate it
// once the class holds tens of thousands of vertices.
TEST_F(SampleStreamsTest, OneClassInDegreeHasTheBinomialVariance) {
    const uint32_t N = 100000;
    const Model model{{1.0}, {std::log(1e-4)}, std::log(4e-5) + std::log(1e-4), 6, 8};
    const double q = model.negativeTie(0, 0);
    const double modelVariance = (N - 1.0) * q * (1 - q);
    ASSERT_NEAR(4.0, (N - 1.0) * q, 0.5);
    for (Stream stream : {Stream::PerSample, Stream::FromToGenerator}) {
        SCOPED_TRACE(nameOf(stream));
        UnsignedIntVector Z;
        const ReceivedNegatives counts = drawOne(model, N, stream, Z);
        const Moments m(std::vector<double>(counts.total.begin(), counts.total.end()));
        const double z = (m.variance - modelVariance) / m.varianceError;
        const double zMean = (m.mean - (N - 1.0) * q) / std::sqrt(modelVariance / N);
        std::cerr << nameOf(stream) << ": variance ratio " << m.variance / modelVariance
                  << " (z = " << z << "), mean z = " << zMean << std::endl;
        // The mean is right on both streams: a count check alone passes.
        EXPECT_LT(std::fabs(zMean), 5.0);
        if (stream == Stream::PerSample)
            EXPECT_LT(std::fabs(z), 5.0) << "variance " << m.variance << ", model " << modelVariance
                                         << ", standard error " << m.varianceError;
        else
            EXPECT_GT(std::fabs(z), 5.0) << "the check no longer sees the dependent draws";
    }
}

// Two planted classes of about 50,000 vertices: the share of class-0
// vertices that receive no negative tie from class 1 is (1 - q)^n1, with q
// the probability of a negative tie from class 1 to class 0, about 4 per
// vertex (1.8 %).
TEST_F(SampleStreamsTest, PlantedClassesShareOfVerticesWithoutANegativeTie) {
    const uint32_t N = 100000;
    const Model model{
        {0.5, 0.5}, {std::log(1e-4), std::log(2e-4)}, std::log(8e-5) + std::log(1e-4), 5, 7};
    for (Stream stream : {Stream::PerSample, Stream::FromToGenerator}) {
        SCOPED_TRACE(nameOf(stream));
        UnsignedIntVector Z;
        const ReceivedNegatives counts = drawOne(model, N, stream, Z);
        double n0 = 0, n1 = 0, without = 0;
        for (uint32_t i = 0; i < N; ++i) {
            if (Z[i] == 1) {
                n1 += 1;
                continue;
            }
            n0 += 1;
            if (counts.fromClass1[i] == 0) without += 1;
        }
        const double q = model.negativeTie(1, 0);
        const double expected = std::pow(1 - q, n1);
        const double share = without / n0;
        const double error = std::sqrt(expected * (1 - expected) / n0);
        const double z = (share - expected) / error;
        std::cerr << nameOf(stream) << ": share " << share << ", model " << expected
                  << " (z = " << z << ")" << std::endl;
        ASSERT_NEAR(0.018, expected, 0.01);
        if (stream == Stream::PerSample)
            EXPECT_LT(std::fabs(z), 5.0) << "share " << share << ", model " << expected;
        else
            EXPECT_GT(std::fabs(z), 5.0) << "the check no longer sees the dependent draws";
    }
}

// Small networks, many samples: per class pair, the share of empty dyads and
// the states of the others against the closed-form probabilities, and the
// class sizes against alpha; for the block draw and for the dyad-by-dyad
// draw, which share nothing but the stream. The models hold an empty class,
// a block whose dyads are never empty and one whose dyads always are.
struct FrequencyCase {
    const char* name;
    uint32_t N;
    Model model;
};

void PrintTo(const FrequencyCase& c, std::ostream* os) {
    *os << c.name;
}

class StreamFrequencyTest : public SampleStreamsTest,
                            public ::testing::WithParamInterface<FrequencyCase> {};

template <class Sampler>
void expectModelFrequencies(Sampler& sampler, const FrequencyCase& c, const char* what) {
    const uint32_t N = c.N;
    const unsigned K = static_cast<unsigned>(c.model.alpha.size());
    std::vector<std::vector<std::vector<double>>> states(
        K, std::vector<std::vector<double>>(K, std::vector<double>(9, 0)));
    std::vector<double> classCounts(K, 0);
    for (uint64_t sample = 0; sample < 200; ++sample) {
        CounterStream stream(5, sample, StreamPurpose::Network);
        std::map<std::pair<uint32_t, uint32_t>, int> ties;
        class Collect : public korvane::TieSink {
        public:
            explicit Collect(std::map<std::pair<uint32_t, uint32_t>, int>& into) : t(into) {}
            void tie(uint32_t s, uint32_t r, int32_t v) override {
                EXPECT_NE(s, r);
                EXPECT_TRUE(t.emplace(std::make_pair(s, r), v).second)
                    << "tie " << s << " -> " << r << " drawn twice";
            }
            std::map<std::pair<uint32_t, uint32_t>, int>& t;
        } collect(ties);
        UnsignedIntVector Z;
        sampler.drawSample(stream, Z, collect);
        ASSERT_EQ(N, Z.size());
        for (uint32_t a = 0; a < N; ++a) {
            classCounts[Z[a]] += 1;
            for (uint32_t b = 0; b < a; ++b) {
                auto forward = ties.find({a, b});
                auto backward = ties.find({b, a});
                const int s = sampler_test::stateOf(forward == ties.end() ? 0 : forward->second,
                                                    backward == ties.end() ? 0 : backward->second);
                states[Z[a]][Z[b]][s] += 1;
            }
        }
    }
    ChiSquare fit;
    double alphaSum = 0;
    for (double a : c.model.alpha) alphaSum += a;
    std::vector<double> alpha;
    for (double a : c.model.alpha) alpha.push_back(a / alphaSum);
    fit.add(classCounts, alpha);
    for (unsigned k = 0; k < K; ++k)
        for (unsigned l = 0; l < K; ++l) fit.add(states[k][l], c.model.states(k, l));
    if (fit.degreesOfFreedom > 0) fit.expectFits(what);
}

TEST_P(StreamFrequencyTest, DrawsFollowTheClosedFormProbabilities) {
    const FrequencyCase& c = GetParam();
    korvane::EfficientExcessTrustParametricBoostrapSampler block;
    korvane::ExcessTrustParametricBoostrapSampler dyad;
    load(block, c.model, c.N);
    expectModelFrequencies(block, c, "block draw");
    load(dyad, c.model, c.N);
    expectModelFrequencies(dyad, c, "dyad-by-dyad draw");
}

INSTANTIATE_TEST_SUITE_P(
    Models, StreamFrequencyTest,
    ::testing::Values(
        FrequencyCase{"TwoClasses", 40, Model{{0.35, 0.65}, {0.5, -0.8}, -0.4, 0.7, 0.3}},
        FrequencyCase{"EmptyMiddleClass", 30, Model{{0.3, 0, 0.7}, {0.2, 5, -0.3}, -0.5, 0.4, 0.8}},
        FrequencyCase{"SparseThreeClasses", 60, Model{{0.5, 0.3, 0.2}, {-2, -2.5, -1}, -3, 2, 3}},
        // Mutual positive ties all but certain: every dyad non-empty.
        FrequencyCase{"FullBlock", 12, Model{{1}, {30}, 0, 0, 30}},
        // Weights below the double's range: no tie at all.
        FrequencyCase{"NoTies", 12, Model{{1}, {-800}, -1600, 0, 0}}),
    [](const ::testing::TestParamInfo<FrequencyCase>& param) { return param.param.name; });

// A sample's stream depends on the seed, the sample index and the purpose
// alone: the same triple gives the same numbers, any other triple others.
TEST(CounterStreamTest, StreamsDependOnSeedSampleAndPurposeAlone) {
    auto first = [](uint64_t seed, uint64_t sample, StreamPurpose purpose) {
        CounterStream stream(seed, sample, purpose);
        std::vector<uint64_t> words;
        for (int i = 0; i < 9; ++i) words.push_back(stream.bits());
        return words;
    };
    const std::vector<uint64_t> base = first(1, 5, StreamPurpose::Network);
    EXPECT_EQ(base, first(1, 5, StreamPurpose::Network));
    EXPECT_NE(base, first(2, 5, StreamPurpose::Network));
    EXPECT_NE(base, first(1, 6, StreamPurpose::Network));
    EXPECT_NE(base, first(1, 5, StreamPurpose::RefitStart));
    // Uniforms lie strictly inside (0, 1).
    CounterStream stream(0, 0, StreamPurpose::Network);
    for (int i = 0; i < 100000; ++i) {
        const double u = stream.uniform();
        ASSERT_GT(u, 0.0);
        ASSERT_LT(u, 1.0);
    }
}

}  // namespace
