#include "kernel/stochastics/distribution_fit.h"

#include <gtest/gtest.h>

#include <cmath>

#include "kernel/base/lang_texts.h"

namespace kq {
namespace {

class DistributionFitTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(LoadLanguageModule(kDefaultLanguage)); }
};

TEST_F(DistributionFitTest, ClassCountFollowsTheSampleSizeUpToThirty) {
    const std::pair<int, int> cases[] = {{100, 20}, {1000, 30}, {12, 2}, {13, 3}};
    for (const auto& [count, bins] : cases) {
        TDistributionFit fit;
        fit.SetSampleCount(count);
        for (int i = 0; i < count; ++i)
            fit.Samples[static_cast<std::size_t>(i)] = i;
        ASSERT_TRUE(fit.Execute(false)) << count;
        EXPECT_EQ(fit.Bins, bins) << count;
        EXPECT_TRUE(fit.Samples.empty());
    }
}

TEST_F(DistributionFitTest, SampleWithoutSpreadOrTooSmallIsNotAnalysed) {
    for (int count : {0, 1, 2}) {
        TDistributionFit fit;
        fit.SetSampleCount(count);
        for (int i = 0; i < count; ++i)
            fit.Samples[static_cast<std::size_t>(i)] = i;
        EXPECT_FALSE(fit.Execute(false)) << count;
        EXPECT_EQ(fit.Syntax(), "");
    }
    TDistributionFit constant;
    constant.SetSampleCount(50);
    std::fill(constant.Samples.begin(), constant.Samples.end(), 4.0);
    EXPECT_FALSE(constant.Execute(false));
}

TEST_F(DistributionFitTest, EvenlySpreadValuesFitTheUniformDistributionBest) {
    TDistributionFit fit;
    fit.SetSampleCount(500);
    for (int i = 0; i < 500; ++i)
        fit.Samples[static_cast<std::size_t>(i)] = 10 + i * 0.02;
    ASSERT_TRUE(fit.Execute(false));
    EXPECT_EQ(fit.Candidates[1].DistType, 2);
    EXPECT_EQ(fit.Syntax(), "Uniform(9.99,19.99)"); // moments of the sample, n - 1 in the variance
    EXPECT_EQ(fit.ShiftNote(), "");
    const auto row = fit.RankingRow(1);
    EXPECT_EQ(row[0], "1");
    EXPECT_EQ(row[1], "Uniform");
    EXPECT_EQ(row[2], "      9.99");
    fit.SetDecimalCount(0);
    EXPECT_EQ(fit.Syntax(), "Uniform(10,20)");
}

TEST_F(DistributionFitTest, ShiftedSampleWritesTheOffsetAroundTheBestFit) {
    TDistributionFit fit;
    const int n = 1000;
    fit.SetSampleCount(n);
    for (int i = 0; i < n; ++i)
        fit.Samples[static_cast<std::size_t>(i)] = 3.5 - 2.25 * std::log(1 - static_cast<double>(i) / n);
    ASSERT_TRUE(fit.Execute(true));
    EXPECT_DOUBLE_EQ(fit.Offset, 3.5);
    EXPECT_EQ(fit.ShiftNote(), GetLangText(2109) + " 3.50");
    EXPECT_EQ(fit.Candidates[1].DistType, 4);
    EXPECT_EQ(fit.Syntax(), "+(3.50,Negexp(2.24))"); // only P1: a fit whose P2 is 0 writes no more
}

TEST_F(DistributionFitTest, RankingKeepsTypeOrderAmongEqualScoresAndListsOnlyValidRows) {
    TDistributionFit fit;
    fit.SetSampleCount(200);
    for (int i = 0; i < 200; ++i)
        fit.Samples[static_cast<std::size_t>(i)] = i % 20;
    ASSERT_TRUE(fit.Execute(false));
    for (int r = 1; r < TDistributionFit::kCandidateCount; ++r) {
        const TFitCandidate& a = fit.Candidates[static_cast<std::size_t>(r)];
        const TFitCandidate& b = fit.Candidates[static_cast<std::size_t>(r + 1)];
        EXPECT_LE(a.Score, b.Score);
        if (a.Score == b.Score) {
            EXPECT_LT(a.DistType, b.DistType);
        }
    }
    // Types that are never fitted stay invalid and show no row.
    for (int r = 1; r <= TDistributionFit::kCandidateCount; ++r) {
        const TFitCandidate& c = fit.Candidates[static_cast<std::size_t>(r)];
        if (c.DistType == 1 || c.DistType == 7 || c.DistType == 8 || c.DistType == 15) {
            EXPECT_FALSE(c.Valid);
            EXPECT_EQ(fit.RankingRow(r)[1], "");
        }
    }
}

// Erlang's shape is (mean / deviation)^2 rounded to a whole number, and a fit counts only with a
// shape from 1 to 10: 12.6 gives 13, too large; 0.4 gives 0, too small.
TEST_F(DistributionFitTest, ErlangFitsOnlyWithAShapeFromOneToTen) {
    const struct {
        double Spread; // half the distance between the two values, around a mean of 10
        double Shape;
        bool Valid;
    } cases[] = {{2.8, 13, false}, {15.7, 0, false}, {4.0, 6, true}};
    for (const auto& c : cases) {
        TDistributionFit fit;
        fit.SetSampleCount(100);
        for (int i = 0; i < 100; ++i)
            fit.Samples[static_cast<std::size_t>(i)] = i % 2 == 0 ? 10 - c.Spread : 10 + c.Spread;
        ASSERT_TRUE(fit.Execute(false));
        for (const TFitCandidate& candidate : fit.Candidates) {
            if (candidate.DistType != 5) continue;
            EXPECT_EQ(candidate.P2, c.Shape) << c.Spread;
            EXPECT_EQ(candidate.Valid, c.Valid) << c.Spread;
        }
    }
}

TEST(WeibullShapeTest, FindsTheShapeOfAKnownVariance) {
    // An exponential (Weibull shape 1) of mean 2 has variance 4; the search stops one step of 0.1
    // past the best shape it meets.
    EXPECT_NEAR(WeibullShape(2, 4), 1.0, 0.1 + 1e-9);
    EXPECT_TRUE(std::isfinite(WeibullShape(0, 1))); // a mean of 0 ends too
}

} // namespace
} // namespace kq
