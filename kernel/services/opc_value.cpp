/*
 * Holds OPC values as scalars or arrays and converts them between types and to and from text. Text
 * headed for a numeric type is parsed with that type in mind, then rounded and range-checked;
 * array text is split and each part takes the same path as a scalar. Refused conversions throw
 * EOPCConversion, so callers get either a complete value or an exception.
 */
#include "kernel/services/opc_value.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "kernel/base/number_text.h"

namespace kq {

namespace {

// Days from 30 December 1899, the origin of dates, to 1 January 1970.
constexpr int kDateOrigin = 25569;

// The range of a whole type; false for the others.
bool WholeRange(std::uint16_t type, long double& low, long double& high) {
    switch (type) {
    case kVtI1: low = -128; high = 127; return true;
    case kVtI2: low = -32768; high = 32767; return true;
    case kVtI4: case kVtInt: case kVtError: low = -2147483648.0L; high = 2147483647.0L; return true;
    case kVtI8: low = -9223372036854775808.0L; high = 9223372036854775807.0L; return true;
    case kVtUI1: low = 0; high = 255; return true;
    case kVtUI2: low = 0; high = 65535; return true;
    case kVtUI4: case kVtUInt: low = 0; high = 4294967295.0L; return true;
    case kVtUI8: low = 0; high = 18446744073709551615.0L; return true;
    default: return false;
    }
}

const char* TypeName(std::uint16_t type) {
    // The array bit is dropped, so an array is named by its element type: reading an array of
    // doubles as a number reports "(Double) into type (Double)".
    switch (type & ~kVtArray) {
    case kVtEmpty: return "Empty";
    case kVtNull: return "Null";
    case kVtText: return "String";
    case kVtBool: return "Boolean";
    case kVtDate: return "Date";
    case kVtR4: return "Single";
    case kVtR8: return "Double";
    case kVtCurrency: return "Currency";
    default: return "Integer";
    }
}

[[noreturn]] void CannotConvert(std::uint16_t from, std::uint16_t to) {
    throw EOPCConversion(std::string("Could not convert variant of type (") + TypeName(from) + ") into type (" +
                         TypeName(to) + ")");
}

std::string TwoDigits(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02u", value % 100);
    return text;
}

std::string DateText(long double days) {
    using namespace std::chrono;
    // Floor, unlike truncation, keeps the time of day positive before the origin: -0.25 splits
    // into day -1 and 0.75, giving 1899-12-29 18:00:00.
    const long double whole = std::floor(days);
    const sys_days day{std::chrono::days{static_cast<long>(whole) - kDateOrigin}};
    const year_month_day date{day};
    const long seconds = std::lround(static_cast<double>((days - whole) * 86400));
    return std::to_string(static_cast<int>(date.year())) + "-" + TwoDigits(static_cast<unsigned>(date.month())) +
           "-" + TwoDigits(static_cast<unsigned>(date.day())) + " " + TwoDigits(static_cast<unsigned>(seconds / 3600)) +
           ":" + TwoDigits(static_cast<unsigned>(seconds / 60 % 60)) + ":" +
           TwoDigits(static_cast<unsigned>(seconds % 60));
}

// "yyyy-mm-dd[ hh:mm[:ss]]" as days from the origin.
bool ReadDateText(const std::string& text, long double& days) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    const int read = std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &year, &month, &day, &hour, &minute, &second);
    // The count of fields read tells the form: 3 is a date alone, 5 adds hours and minutes, 6 adds
    // seconds. An hour without minutes gives 4 and is refused.
    if (read != 3 && read < 5) return false;
    using namespace std::chrono;
    const year_month_day date{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                              std::chrono::day{static_cast<unsigned>(day)}};
    if (!date.ok() || hour > 23 || minute > 59 || second > 59 || hour < 0 || minute < 0 || second < 0) return false;
    // For example, 1970-01-02 06:00 gives 1 + 25569 + 0.25 = 25570.25.
    days = sys_days{date}.time_since_epoch().count() + kDateOrigin + (hour * 3600 + minute * 60 + second) / 86400.0L;
    return true;
}

long double TextNumber(const std::string& text, std::uint16_t to) {
    long double number = 0;
    // A plain number is accepted for every target type; the words and the date form count only
    // when To is Boolean or Date, so "True" cannot become a Double.
    if (ReadNumber(text, number)) return number;
    if (to == kVtBool && (text == "True" || text == "true" || text == "TRUE")) return -1;
    if (to == kVtBool && (text == "False" || text == "false" || text == "FALSE")) return 0;
    if (to == kVtDate && ReadDateText(text, number)) return number;
    CannotConvert(kVtText, to);
}

// Number rounded and checked for the whole type To; a truth value is -1 or 0.
long double FitNumber(long double number, std::uint16_t from, std::uint16_t to) {
    if (to == kVtBool) return number != 0 ? -1 : 0;
    // Going through float drops the digits a Single cannot hold, so the stored number equals what
    // that type would carry.
    if (to == kVtR4) return static_cast<float>(number);
    long double low = 0, high = 0;
    if (!WholeRange(to, low, high)) return number;
    // The range is checked after rounding. In the default rounding mode halves go to the even
    // neighbour, so for a maximum of 255, 255.4 fits as 255 but 255.5 becomes 256 and is refused.
    const long double rounded = std::nearbyint(number);
    // NaN needs the isfinite test, because both range comparisons are false for it.
    if (!std::isfinite(number) || rounded < low || rounded > high) CannotConvert(from, to);
    return rounded;
}

// Splits at ", " and at line breaks, so "1, 2\r\n3" gives three parts. There is always at least
// one part, and a separator at the end leaves an empty last one.
std::vector<std::string> SplitParts(const std::string& text) {
    std::vector<std::string> parts;
    std::string part;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool separator = text.compare(i, 2, ", ") == 0;
        if (separator || text[i] == '\n' || text[i] == '\r') {
            // Skips the line feed of a CR LF pair, which would otherwise add an empty part.
            if (!separator && text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            parts.push_back(std::move(part));
            // A moved-from string has unspecified content, so it is cleared before the next part
            // is gathered.
            part.clear();
            if (separator) ++i;
        } else {
            part += text[i];
        }
    }
    parts.push_back(std::move(part));
    return parts;
}

} // namespace

// Stores the number unchecked; ConvertScalar runs FitNumber first, and other callers must see to
// the range themselves.
TOPCValue TOPCValue::Number(long double value, std::uint16_t type) {
    TOPCValue result;
    result.Type_ = type;
    result.Number_ = value;
    return result;
}

TOPCValue TOPCValue::Text(std::string text) {
    TOPCValue result;
    result.Type_ = kVtText;
    result.Text_ = std::move(text);
    return result;
}

TOPCValue TOPCValue::Array(std::uint16_t elementType, std::vector<TOPCArrayBound> bounds) {
    TOPCValue result;
    result.Type_ = static_cast<std::uint16_t>(elementType | kVtArray);
    // The count is the product of the dimensions' lengths: bounds 0..2 and 1..4 give 3 * 4 = 12.
    // No bounds, or one dimension with High just below Low, give no elements.
    std::size_t count = bounds.empty() ? 0 : 1;
    for (const TOPCArrayBound& bound : bounds)
        count *= static_cast<std::size_t>(std::max(0, bound.High - bound.Low + 1));
    result.Bounds_ = std::move(bounds);
    // Elements start out with the element type, so those not yet assigned already read as "" or 0
    // of that type.
    const TOPCValue element = elementType == kVtText ? Text("") : Number(0, elementType);
    result.Elements_.assign(count, element);
    return result;
}

long double TOPCValue::AsNumber() const {
    if (IsArray()) CannotConvert(Type_, kVtR8);
    if (Type_ == kVtText) return TextNumber(Text_, kVtR8);
    return Number_;
}

std::string TOPCValue::AsText() const {
    if (IsArray()) CannotConvert(Type_, kVtText);
    switch (Type_) {
    case kVtEmpty: case kVtNull: return "";
    case kVtText: return Text_;
    case kVtBool: return Number_ != 0 ? "True" : "False";
    case kVtDate: return DateText(Number_);
    default: return FormatShortest(Number_);
    }
}

// Answers nullptr for a scalar, a wrong number of indices or an index outside its bounds.
const TOPCValue* TOPCValue::Element(const std::vector<int>& indices) const {
    if (!IsArray() || indices.size() != Bounds_.size()) return nullptr;
    std::size_t offset = 0;
    for (std::size_t d = 0; d < indices.size(); ++d) {
        const TOPCArrayBound& bound = Bounds_[d];
        if (indices[d] < bound.Low || indices[d] > bound.High) return nullptr;
        // The last index varies fastest. With bounds 0..2 and 1..4, indices 2 and 3 give 2, then 2
        // * 4 + (3 - 1) = 10.
        offset = offset * static_cast<std::size_t>(bound.High - bound.Low + 1) +
                 static_cast<std::size_t>(indices[d] - bound.Low);
    }
    return offset < Elements_.size() ? &Elements_[offset] : nullptr;
}

TOPCValue* TOPCValue::Element(const std::vector<int>& indices) {
    // Shares the const lookup; casting const away is allowed because this object is itself not
    // const.
    return const_cast<TOPCValue*>(static_cast<const TOPCValue&>(*this).Element(indices));
}

TOPCValue ConvertScalar(const TOPCValue& value, std::uint16_t type) {
    // Must come before the array test: Empty as target means no wanted type, and a value already
    // of the type passes unchanged, arrays included.
    if (type == kVtEmpty || type == value.Type()) return value;
    if (value.IsArray() || (type & kVtArray) != 0) CannotConvert(value.Type(), type);
    if (type == kVtText) return TOPCValue::Text(value.AsText());
    if (type == kVtNull) return TOPCValue::Number(0, kVtNull);
    // Text is parsed here for the real target, because AsNumber would parse it as a Double and
    // refuse "True" or a date.
    const long double number =
        value.Type() == kVtText ? TextNumber(value.AsText(), type) : value.AsNumber();
    return TOPCValue::Number(FitNumber(number, value.Type(), type), type);
}

std::string VariantToString(const TOPCValue& value) {
    if (!value.IsArray()) return value.AsText();
    // Only one dimension can be written as a flat list; the elements are then converted by this
    // same function.
    if (value.Dimensions() > 1) throw EOPCConversion("VariantToString: No multidimensional variant support (yet)!");
    std::string text;
    for (std::size_t i = 0; i < value.Elements().size(); ++i) {
        if (i > 0) text += ", ";
        text += VariantToString(value.Elements()[i]);
    }
    return text;
}

TOPCValue StringToVariant(const std::string& text, std::uint16_t type) {
    if ((type & kVtArray) == 0) return ConvertScalar(TOPCValue::Text(text), type);
    const auto elementType = static_cast<std::uint16_t>(type & ~kVtArray);
    // Line breaks separate only when ", " occurs somewhere: "1\n2" stays one element, while "1,
    // 2\n3" becomes three.
    const std::vector<std::string> parts =
        text.find(", ") != std::string::npos ? SplitParts(text) : std::vector<std::string>{text};
    // The bounds run from 0 to the number of parts less one, so three parts give 0..2.
    TOPCValue array = TOPCValue::Array(elementType, {{0, static_cast<int>(parts.size()) - 1}});
    // A part that cannot be converted throws out of the loop, and the partly filled array is
    // discarded.
    for (std::size_t i = 0; i < parts.size(); ++i) array.Elements()[i] = StringToVariant(parts[i], elementType);
    return array;
}

} // namespace kq
