#pragma once
// The header record of a drawing: the 127 header variables the reader knows, at the byte offsets
// that the program and the converter library share. Texts are pointers into the drawing's own
// strings and stay valid while the drawing lives and is not loaded again.

#include <cstdint>
#include <cstring>
#include <string_view>

namespace kq::dxf {

enum class THeaderKind : std::uint8_t { Text, Int, Real, Point2, Point3 };

struct THeaderVariable {
    std::string_view Name; // without "$"
    THeaderKind Kind;
    std::uint16_t Offset;
};

inline constexpr int kHeaderTextCount = 15;
inline constexpr int kHeaderVariableCount = 127;
inline constexpr std::size_t kHeaderValuesStart = 60;
inline constexpr std::size_t kHeaderSize = 616;

// The 127 variables in the record's offset order.
const THeaderVariable* HeaderVariables();
// The variable of that name (without "$", exact capitals), or nullptr.
const THeaderVariable* FindHeaderVariable(std::string_view name);

struct TDxfHeaderInfo {
    const char* Texts[kHeaderTextCount] = {}; // offsets 0, 4, .. 56 in the text table's order
    std::uint8_t Values[kHeaderSize - kHeaderValuesStart] = {};

    std::int32_t Int(std::size_t offset) const { return Get<std::int32_t>(offset); }
    float Real(std::size_t offset) const { return Get<float>(offset); }
    const char* Text(std::size_t offset) const { return Texts[offset / 4] ? Texts[offset / 4] : ""; }
    void SetInt(std::size_t offset, std::int32_t value) { Set(offset, value); }
    void SetReal(std::size_t offset, float value) { Set(offset, value); }

private:
    template <class T> T Get(std::size_t offset) const {
        T value;
        std::memcpy(&value, Values + (offset - kHeaderValuesStart), sizeof value);
        return value;
    }
    template <class T> void Set(std::size_t offset, T value) {
        std::memcpy(Values + (offset - kHeaderValuesStart), &value, sizeof value);
    }
};

// Offsets the program reads itself.
inline constexpr std::size_t kHeaderFillMode = 184;
inline constexpr std::size_t kHeaderInsUnits = 308;
inline constexpr std::size_t kHeaderExtMax = 484;
inline constexpr std::size_t kHeaderExtMin = 496;

} // namespace kq::dxf
