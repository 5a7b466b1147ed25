/*
 * Picks the group codes a builder wants out of one record and turns their text into numbers. The
 * constructor fills one slot per wanted code, and the accessors convert a slot only when asked, so
 * a malformed number raises its error at that read, not at construction.
 */
#include "importers/dxf/dxf_record.h"

#include <algorithm>
#include <cmath>

namespace kq::dxf {

namespace {
// Text returns a reference, so a code that was never asked for needs an empty string that outlives
// the call.
const std::string kEmpty;
}

TDxfValues::TDxfValues(TDxf& drawing, const TDxfRecord& record, std::initializer_list<TWanted> wanted,
                       int minimum)
    : Drawing_(drawing) {
    Slots_.reserve(wanted.size());
    for (const TWanted& w : wanted) Slots_.push_back({w.Code, w.Default ? w.Default : ""});
    int matches = 0;
    for (const TDxfPair& pair : record) {
        // Once as many pairs have matched as there are slots, the rest of the record is ignored;
        // until then a repeated code overwrites its slot and counts again.
        if (matches == static_cast<int>(Slots_.size())) break;
        for (auto& slot : Slots_) {
            if (slot.Code != pair.Code) continue;
            slot = pair;
            Given_.push_back(pair.Code);
            ++matches;
        }
    }
    if (matches < minimum) {
        // The reader has usually moved on to the next record by now, so the parse line is set
        // back.
        if (!record.empty() && record.front().Line > 0) drawing.ParseLine = record.front().Line;
        DxfRaiseError(kDxfParseError, &drawing);
    }
}

const TDxfPair* TDxfValues::Slot(std::int32_t code) const {
    for (const auto& slot : Slots_)
        if (slot.Code == code) return &slot;
    return nullptr;
}

const std::string& TDxfValues::Text(std::int32_t code) const {
    const auto* slot = Slot(code);
    return slot ? slot->Value : kEmpty;
}

double TDxfValues::Real(std::int32_t code) const {
    const auto* slot = Slot(code);
    return slot ? ReadRealOrFail(Drawing_, *slot) : 0;
}

std::int32_t TDxfValues::Int(std::int32_t code) const {
    const auto* slot = Slot(code);
    return slot ? ReadIntOrFail(Drawing_, *slot) : 0;
}

bool TDxfValues::Given(std::int32_t code) const {
    return std::find(Given_.begin(), Given_.end(), code) != Given_.end();
}

bool RecordVisible(const TDxfRecord& record) {
    // The text is compared, not the number: an empty value hides the record too.
    for (const TDxfPair& pair : record)
        if ((pair.Code == 60 || pair.Code == 67) && pair.Value != "0") return false;
    return true;
}

namespace {
[[noreturn]] void FailAt(TDxf& drawing, std::int32_t line) {
    if (line > 0) drawing.ParseLine = line;
    DxfRaiseError(kDxfParseError, &drawing);
}
} // namespace

double ReadRealOrFail(TDxf& drawing, std::string_view text, std::int32_t line) {
    double value = 0;
    if (!DxfReadReal(text, value)) FailAt(drawing, line);
    return value;
}

std::int32_t ReadIntOrFail(TDxf& drawing, std::string_view text, std::int32_t line) {
    std::int32_t value = 0;
    if (DxfReadInt(text, value)) return value;
    // Some writers give integer groups with a decimal point ("1.0").
    double real = 0;
    // The range test comes before the cast, which is undefined for values that don't fit; casting
    // back then refuses fractions: "1.5" becomes 1, which differs from 1.5.
    if (!DxfReadReal(text, real) || std::fabs(real) > 2147483647.0 ||
        real != static_cast<double>(static_cast<std::int32_t>(real)))
        FailAt(drawing, line);
    return static_cast<std::int32_t>(real);
}

} // namespace kq::dxf
