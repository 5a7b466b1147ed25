#pragma once
// The values that OPC items carry: a scalar of one variant type (numbers, truth values, texts,
// dates) or an array of such scalars with bounds per dimension. The type codes are the variant type
// codes that OPC servers report as canonical data types.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace kq {

enum : std::uint16_t {
    kVtEmpty = 0,
    kVtNull = 1,
    kVtI2 = 2,
    kVtI4 = 3,
    kVtR4 = 4,
    kVtR8 = 5,
    kVtCurrency = 6,
    kVtDate = 7,
    kVtText = 8,
    kVtError = 10,
    kVtBool = 11,
    kVtI1 = 16,
    kVtUI1 = 17,
    kVtUI2 = 18,
    kVtUI4 = 19,
    kVtI8 = 20,
    kVtUI8 = 21,
    kVtInt = 22,
    kVtUInt = 23,
    kVtVector = 0x1000,
    kVtArray = 0x2000,
    kVtByRef = 0x4000,
};

struct TOPCArrayBound {
    int Low = 0;
    int High = -1;
    bool operator==(const TOPCArrayBound& other) const = default;
};

class TOPCValue {
public:
    TOPCValue() = default;
    static TOPCValue Number(long double value, std::uint16_t type = kVtR8);
    static TOPCValue Text(std::string text);
    // Every element is the empty scalar of ElementType (0 or "").
    static TOPCValue Array(std::uint16_t elementType, std::vector<TOPCArrayBound> bounds);

    std::uint16_t Type() const { return Type_; }
    bool IsEmpty() const { return Type_ == kVtEmpty; }
    bool IsArray() const { return (Type_ & kVtArray) != 0; }
    // The number of a scalar: a text is read as a number ('.' as separator), a truth value is -1 or
    // 0. Raises EOPCConversion for a text that is no number, or an array.
    long double AsNumber() const;
    // The scalar's own text: numbers in their shortest form, "True"/"False", dates as
    // "yyyy-mm-dd hh:mm:ss"; an empty or null value gives "". Raises EOPCConversion for an array.
    std::string AsText() const;

    int Dimensions() const { return static_cast<int>(Bounds_.size()); }
    const std::vector<TOPCArrayBound>& Bounds() const { return Bounds_; }
    // The element at one index per dimension; nullptr when the value is no array, the count of
    // indices differs from the dimensions or an index lies outside its bounds.
    TOPCValue* Element(const std::vector<int>& indices);
    const TOPCValue* Element(const std::vector<int>& indices) const;
    std::vector<TOPCValue>& Elements() { return Elements_; }
    const std::vector<TOPCValue>& Elements() const { return Elements_; }

    bool operator==(const TOPCValue& other) const = default;

private:
    std::uint16_t Type_ = kVtEmpty;
    long double Number_ = 0;
    std::string Text_;
    std::vector<TOPCArrayBound> Bounds_;
    std::vector<TOPCValue> Elements_;
};

// A value that cannot take the type asked for.
class EOPCConversion : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The scalar Value converted to the scalar Type (0: unchanged). Raises EOPCConversion when it
// does not convert.
TOPCValue ConvertScalar(const TOPCValue& value, std::uint16_t type);
// '.' as decimal separator; a one-dimensional array gives its elements from the lowest index,
// joined by ", ". Raises EOPCConversion for more dimensions.
std::string VariantToString(const TOPCValue& value);
// Text as a value of Type; with the array bit, a one-dimensional array from 0 with one element per
// part of Text cut at ", " and at line breaks. Raises EOPCConversion when a part does not convert.
TOPCValue StringToVariant(const std::string& text, std::uint16_t type);

} // namespace kq
