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
    // The file line of the value, which a parse error in it names.
    std::int32_t Line = 0;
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
    // Error 4 when fewer than Minimum of the wanted codes occur in the record; that
    // error names the line of the record's first pair; a value that is not a number, its own line.
    TDxfValues(TDxf& drawing, const TDxfRecord& record, std::initializer_list<TWanted> wanted, int minimum);

    const std::string& Text(std::int32_t code) const;
    // Error 4 when the slot holds text that is not a number; empty is 0.
    double Real(std::int32_t code) const;
    float Single(std::int32_t code) const { return static_cast<float>(Real(code)); }
    std::int32_t Int(std::int32_t code) const;
    TVec3 Point(std::int32_t xCode) const { return {Single(xCode), Single(xCode + 10), Single(xCode + 20)}; }
    // Whether the record held the code.
    bool Given(std::int32_t code) const;

private:
    const TDxfPair* Slot(std::int32_t code) const;
    TDxf& Drawing_;
    std::vector<TDxfPair> Slots_;
    std::vector<std::int32_t> Given_;
};

// A record is visible unless it holds 60 or 67 with a value other than "0".
bool RecordVisible(const TDxfRecord& record);

// Error 4 for a text that is not a number; a Line above 0 becomes the drawing's parse line first.
double ReadRealOrFail(TDxf& drawing, std::string_view text, std::int32_t line = 0);
std::int32_t ReadIntOrFail(TDxf& drawing, std::string_view text, std::int32_t line = 0);
inline double ReadRealOrFail(TDxf& drawing, const TDxfPair& pair) { return ReadRealOrFail(drawing, pair.Value, pair.Line); }
inline std::int32_t ReadIntOrFail(TDxf& drawing, const TDxfPair& pair) { return ReadIntOrFail(drawing, pair.Value, pair.Line); }

} // namespace kq::dxf
