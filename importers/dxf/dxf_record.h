#pragma once
// Records of group-code/value pairs and the value selection every builder uses.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "importers/dxf/dxf_model.h"

namespace kq::dxf {

struct TDxfPair {
    std::int32_t Code;
    std::string Value;
};
// From its own "0" pair up to, not including, the next "0" pair.
using TDxfRecord = std::vector<TDxfPair>;

// A wanted group code with its default (nullptr = empty).
struct TWanted {
    std::int32_t Code;
    const char* Default = nullptr;
};

// The values of a builder's wanted codes, picked out of a record.
class TDxfValues {
public:
    // Error 4 when fewer than Minimum of the wanted codes occur in the record.
    TDxfValues(const TDxf& drawing, const TDxfRecord& record, std::initializer_list<TWanted> wanted, int minimum);

    const std::string& Text(std::int32_t code) const;
    // Error 4 when the slot holds text that is not a number; empty is 0.
    double Real(std::int32_t code) const;
    float Single(std::int32_t code) const { return static_cast<float>(Real(code)); }
    std::int32_t Int(std::int32_t code) const;
    TVec3 Point(std::int32_t xCode) const { return {Single(xCode), Single(xCode + 10), Single(xCode + 20)}; }
    // Whether the record held the code.
    bool Given(std::int32_t code) const;

private:
    const std::pair<std::int32_t, std::string>* Slot(std::int32_t code) const;
    const TDxf& Drawing_;
    std::vector<std::pair<std::int32_t, std::string>> Slots_;
    std::vector<std::int32_t> Given_;
};

// A record is visible unless it holds 60 or 67 with a value other than "0".
bool RecordVisible(const TDxfRecord& record);

// Error 4 for a text that is not a number.
double ReadRealOrFail(const TDxf& drawing, std::string_view text);
std::int32_t ReadIntOrFail(const TDxf& drawing, std::string_view text);

} // namespace kq::dxf
