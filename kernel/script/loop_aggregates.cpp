// The loop aggregates: an expression evaluated once per value 1 .. Count of the loop counter, the
// values folded into a sum, mean, standard deviation, extreme, match position or lag-one
// correlation.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "kernel/base/general_routines.h"
#include "kernel/base/lang_texts.h"
#include "kernel/base/number_text.h"
#include "kernel/base/text_routines.h"
#include "kernel/script/builtin_support.h"
#include "kernel/script/interpreter.h"
#include "kernel/script/loop_counter.h"

namespace kq {

namespace {

enum : int {
    kMean = 203,
    kStDev = 204,
    kSum = 205,
    kMinimum = 206,
    kMaximum = 207,
    kIndexMin = 208,
    kIndexMax = 209,
    kCountMatch = 210,
    kIndexMatch = 211,
    kIndexMatchClosest = 212,
    kIndexMatchRank = 213,
    kCorrelation = 589,
};

constexpr long double kExtremeStart = 1.7e308L;
constexpr std::int32_t kTextMatchMode = 2;

// The accumulators of one aggregate call and the step of one pass.
class TLoopAggregate {
public:
    TLoopAggregate(TInterpreter& interpreter, int functionId, PScriptNode node, std::string& text,
                   std::int32_t rank)
        : fInterpreter(interpreter), fId(functionId), fNode(node), fText(text), fRank(rank) {
        if (fId == kMinimum || fId == kIndexMin || fId == kIndexMatchClosest) fExtreme = kExtremeStart;
        if (fId == kMaximum || fId == kIndexMax) fExtreme = -kExtremeStart;
        if (fId == kIndexMatch)
            fTextMode = fInterpreter.EvalParamAsInteger(fNode, 4, fText) == kTextMatchMode;
        if (fId == kIndexMatchRank)
            fTextMode = fInterpreter.EvalParamAsInteger(fNode, 5, fText) == kTextMatchMode;
    }

    void Pass(std::int32_t pass) {
        fValue = fInterpreter.EvalParamAsNumber(fNode, 2, fValueText);
        switch (fId) {
        case kMean:
        case kSum:
            fSum += fValue;
            break;
        case kStDev:
        case kCorrelation:
            fSpread.Add(fValue);
            if (fId == kCorrelation) fValues.push_back(fValue);
            break;
        case kMinimum:
        case kIndexMin:
            TakeIf(fValue < fExtreme, fValue, pass);
            break;
        case kMaximum:
        case kIndexMax:
            TakeIf(fValue > fExtreme, fValue, pass);
            break;
        case kIndexMatchClosest: {
            const long double gap = std::fabs(fInterpreter.EvalParamAsNumber(fNode, 3, fText) - fValue);
            TakeIf(gap < fExtreme, gap, pass);
            break;
        }
        default:
            MatchPass(pass);
        }
    }

    // The folded result after Count passes.
    long double Result(std::int32_t count) const {
        switch (fId) {
        case kMean:
            return fSum / count;
        case kStDev:
            return fSpread.StdDev();
        case kSum:
            return fSum;
        case kMinimum:
        case kMaximum:
            return fExtreme;
        case kCountMatch:
            return fMatches;
        case kCorrelation:
            return LagOneCorrelation(count);
        default:
            return fIndex;
        }
    }

private:
    void TakeIf(bool better, long double value, std::int32_t pass) {
        if (!better) return;
        fExtreme = value;
        fIndex = pass;
    }

    void MatchPass(std::int32_t pass) {
        if (!Matches()) return;
        ++fMatches;
        if (fId == kIndexMatch || (fId == kIndexMatchRank && fMatches == fRank)) fIndex = pass;
    }

    // Numbers and texts both equal; in text mode the value's text (its number when it has none) and
    // the target's text, ASCII case ignored. The value is the one Pass evaluated: the expression runs
    // once per pass, also in text mode.
    bool Matches() {
        if (fTextMode && fId != kCountMatch) {
            fInterpreter.EvalParamAsText(fNode, 3, fText);
            return SameTextAscii(fValueText.empty() ? FormatShortest(fValue) : fValueText, fText);
        }
        const long double target = fInterpreter.EvalParamAsNumber(fNode, 3, fText);
        return target == fValue && fText == fValueText;
    }

    long double LagOneCorrelation(std::int32_t count) const {
        const long double mean = fSpread.Mean();
        const long double deviation = fSpread.StdDev();
        long double sum = 0;
        for (std::size_t i = 0; i + 1 < fValues.size(); ++i)
            sum += (fValues[i] - mean) * (fValues[i + 1] - mean);
        const long double divisor = deviation * deviation * (count - 1);
        if (divisor == 0) return ReportInvalidOperation();
        return sum / divisor;
    }

    // A correlation of constant values or of one value divides 0 by 0: reported as the arithmetic
    // faults of the math built-ins are, naming the built-in.
    long double ReportInvalidOperation() const {
        fInterpreter.ReportError(fInterpreter.BuiltinFaultText(fId, GetLangText(kInvalidOperationText)));
        return 0;
    }

    TInterpreter& fInterpreter;
    const int fId;
    const PScriptNode fNode;
    std::string& fText;
    const std::int32_t fRank;
    bool fTextMode = false;
    long double fValue = 0;
    std::string fValueText;
    long double fSum = 0;
    TShiftedSums fSpread; // StDev and Correlation
    long double fExtreme = 0;
    std::int32_t fIndex = 0;
    std::int32_t fMatches = 0;
    std::vector<long double> fValues;
};

} // namespace

// The counter is kept in a local, not in SavedLoopCounter, so that nested aggregates give the outer
// loop its counter back.
long double TInterpreter::EvalLoopAggregate(std::int32_t count, int functionId, PScriptNode node,
                                            std::string& text, std::int32_t rank) {
    if (count <= 0) return 0;
    TLoopCounterKeeper keeper(LoopCounter);
    TLoopAggregate aggregate(*this, functionId, node, text, rank);
    for (std::int64_t round = 1; round <= count; ++round) {
        const auto pass = static_cast<std::int32_t>(round);
        LoopCounter = pass;
        aggregate.Pass(pass);
    }
    return aggregate.Result(count);
}

} // namespace kq
