#include "importers/dxf/dxf_record.h"

#include <algorithm>
#include <cmath>

namespace kq::dxf {

namespace {
const std::string kEmpty;
}

TDxfValues::TDxfValues(const TDxf& drawing, const TDxfRecord& record, std::initializer_list<TWanted> wanted,
                       int minimum)
    : Drawing_(drawing) {
    Slots_.reserve(wanted.size());
    for (const TWanted& w : wanted) Slots_.emplace_back(w.Code, w.Default ? w.Default : "");
    int matches = 0;
    for (const TDxfPair& pair : record) {
        if (matches == static_cast<int>(Slots_.size())) break;
        for (auto& slot : Slots_) {
            if (slot.first != pair.Code) continue;
            slot.second = pair.Value;
            Given_.push_back(pair.Code);
            ++matches;
        }
    }
    if (matches < minimum) DxfRaiseError(kDxfParseError, &drawing);
}

const std::pair<std::int32_t, std::string>* TDxfValues::Slot(std::int32_t code) const {
    for (const auto& slot : Slots_)
        if (slot.first == code) return &slot;
    return nullptr;
}

const std::string& TDxfValues::Text(std::int32_t code) const {
    const auto* slot = Slot(code);
    return slot ? slot->second : kEmpty;
}

double TDxfValues::Real(std::int32_t code) const { return ReadRealOrFail(Drawing_, Text(code)); }

std::int32_t TDxfValues::Int(std::int32_t code) const { return ReadIntOrFail(Drawing_, Text(code)); }

bool TDxfValues::Given(std::int32_t code) const {
    return std::find(Given_.begin(), Given_.end(), code) != Given_.end();
}

bool RecordVisible(const TDxfRecord& record) {
    for (const TDxfPair& pair : record)
        if ((pair.Code == 60 || pair.Code == 67) && pair.Value != "0") return false;
    return true;
}

double ReadRealOrFail(const TDxf& drawing, std::string_view text) {
    double value = 0;
    if (!DxfReadReal(text, value)) DxfRaiseError(kDxfParseError, &drawing);
    return value;
}

std::int32_t ReadIntOrFail(const TDxf& drawing, std::string_view text) {
    std::int32_t value = 0;
    if (DxfReadInt(text, value)) return value;
    // Some writers give integer groups with a decimal point ("1.0").
    double real = 0;
    if (!DxfReadReal(text, real) || std::fabs(real) > 2147483647.0 ||
        real != static_cast<double>(static_cast<std::int32_t>(real)))
        DxfRaiseError(kDxfParseError, &drawing);
    return static_cast<std::int32_t>(real);
}

} // namespace kq::dxf
