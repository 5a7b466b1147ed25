#pragma once
// The distribution fit behind AutoFit and the fitting window: eleven distribution types fitted to a
// sample by the method of moments, each scored with a chi-square statistic over classes of equal
// expected probability, and ranked. The window (histogram, density curve, ranking grid) shows this
// record; the built-in takes the best fit as script text.

#include <array>
#include <string>
#include <vector>

namespace kq {

struct TFitCandidate {
    int DistType = 0; // a distribution type 1..20 (gDistributionNames)
    double P1 = 0;
    double P2 = 0;
    double P3 = 0;
    double Score = 1e9; // chi-square; lower is better
    bool Valid = false;
};

class TDistributionFit {
public:
    static constexpr int kCandidateCount = 15;
    static constexpr int kMaxBins = 30;

    // Room for Count values; decimals 2, the first ranking row selected.
    void SetSampleCount(int count);
    std::vector<double> Samples;

    // With ShiftToZero the smallest value becomes the offset subtracted from every value. False for a
    // sample without spread. The sample is released afterwards.
    bool Execute(bool shiftToZero);

    // The best fit as script syntax ("Normal(4.00,1.25)", "+(3.50,Negexp(2.25))"), or language text
    // 2108 when no fit is valid; empty before a successful analysis.
    const std::string& Syntax() const { return Syntax_; }
    // Language text 2109 and the offset, or empty without a shift.
    std::string ShiftNote() const;
    // The six columns of ranking row Row (1..15), empty cells for an invalid candidate.
    std::array<std::string, 6> RankingRow(int row) const;
    // Sets the decimals of the parameters shown and writes the syntax again.
    void SetDecimalCount(int decimals);

    int DecimalCount = 2;
    int SelectedRow = 1;
    double Offset = 0;
    double MeanX = 0, StdDevX = 0, MinX = 0, MaxX = 0;
    double MeanC = 0, StdDevC = 0, MinC = 0, MaxC = 0;
    int Bins = 0;
    double BinFraction = 0;
    // Element 0: the largest count of classes 1..Bins; element k: the count of class k.
    std::array<int, kMaxBins + 2> Histogram{};
    std::array<TFitCandidate, kCandidateCount + 1> Candidates{}; // 1-based; 1 is the best after ranking

private:
    bool Analyse();
    bool ComputeStatistics();
    void ResetCandidates();
    void FitCandidate(int type);
    void ScoreCandidate(TFitCandidate& candidate, double start);
    void SortCandidates();
    void WriteSyntax();
    std::string Fixed(int width, double value) const;

    std::string Syntax_;
};

// The Weibull shape whose variance at Mean comes nearest to Variance, on a grid of 0.1.
double WeibullShape(double mean, double variance);

} // namespace kq
