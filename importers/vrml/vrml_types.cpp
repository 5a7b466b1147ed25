/*
 * Turns the text of VRML field values, type names and field kinds into their in-memory form, and
 * builds values from native data. StrToVRMLValue trims the text and passes it to Read, which
 * converts single values itself and hands bracketed lists to ReadList. The small readers beneath
 * them append to the VRMLValue under construction and throw TBadText on bad input; StrToVRMLValue
 * alone catches that and raises EVRML with the text and type. The functions keep no state between
 * calls, and a value doesn't record its type, so callers must pass the same type whenever they
 * interpret one.
 */
#include "importers/vrml/vrml_types.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <numbers>

#include "kernel/base/number_text.h"

namespace kq::vrml {

namespace {

struct TTypeName {
    VRMLDataType Type;
    const char* Name;
};

// Names the reader accepts; the first row of a type is the name it prints.
constexpr TTypeName kTypeNames[] = {
    {VRMLDataType::SFBool, "SFBool"},       {VRMLDataType::SFColor, "SFColor"},
    {VRMLDataType::SFEnum, "SFEnum"},       {VRMLDataType::SFRotation, "SFRotation"},
    {VRMLDataType::SFFloat, "SFFloat"},     {VRMLDataType::SFImage, "SFImage"},
    {VRMLDataType::SFNode, "SFNode"},       {VRMLDataType::SFTime, "SFTime"},
    {VRMLDataType::SFLong, "SFLong"},       {VRMLDataType::SFLong, "SFInt32"},
    {VRMLDataType::SFMatrix, "SFMatrix"},   {VRMLDataType::SFBitMask, "SFBitMask"},
    {VRMLDataType::SFString, "SFString"},   {VRMLDataType::MFString, "MFString"},
    {VRMLDataType::SFVec2f, "SFVec2f"},     {VRMLDataType::SFVec3f, "SFVec3f"},
    {VRMLDataType::MFColor, "MFColor"},     {VRMLDataType::MFNode, "MFNode"},
    {VRMLDataType::MFLong, "MFLong"},       {VRMLDataType::MFLong, "MFInt32"},
    {VRMLDataType::MFFloat, "MFFloat"},     {VRMLDataType::MFTime, "MFTime"},
    {VRMLDataType::MFVec2f, "MFVec2f"},     {VRMLDataType::MFVec3f, "MFVec3f"},
    {VRMLDataType::MFRotation, "MFRotation"},
};

struct TKindName {
    VRMLFieldKind Kind;
    const char* Name;
};

// Matched exactly, case included, by StrToVRMLFieldKind.
constexpr TKindName kKindNames[] = {
    {VRMLFieldKind::field, "field"},
    {VRMLFieldKind::exposedField, "exposedField"},
    {VRMLFieldKind::eventIn, "eventIn"},
    {VRMLFieldKind::eventOut, "eventOut"},
};

constexpr std::string_view kSpace = "\r\n\t ";

std::string_view Trim(std::string_view text, std::string_view set = kSpace) {
    // Text made only of characters from the set gives an empty view. Past that check at least one
    // other character exists, so find_last_not_of cannot fail.
    const std::size_t first = text.find_first_not_of(set);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(set) - first + 1);
}

// Words separated by any of the separators.
std::vector<std::string_view> Words(std::string_view text, std::string_view separators = kSpace) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while ((at = text.find_first_not_of(separators, at)) != std::string_view::npos) {
        // The last word has no separator after it; find_first_of then returns npos, which min
        // turns into the end of the text.
        const std::size_t end = std::min(text.find_first_of(separators, at), text.size());
        words.push_back(text.substr(at, end - at));
        at = end;
    }
    return words;
}

// Raised by the readers below and turned into the conversion message.
struct TBadText {};

float Single(std::string_view word) {
    long double value = 0;
    // The number is parsed wide and then narrowed, so one that is finite in the file but beyond a
    // single's range, such as 1e39, is refused here instead of being stored as infinity.
    if (!ReadNumber(word, value) || !std::isfinite(static_cast<float>(value))) throw TBadText{};
    return static_cast<float>(value);
}

// Reads decimal, 0x or $ hexadecimal, each with an optional sign. The sign is taken off first and
// the digits are read unsigned, so that 0xFF0000FF fits and comes back as -16776961 with the same
// 32 bits.
std::int32_t Integer(std::string_view word) {
    bool negative = !word.empty() && word[0] == '-';
    if (negative || (!word.empty() && word[0] == '+')) word.remove_prefix(1);
    int base = 10;
    if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
        word.remove_prefix(2);
        base = 16;
    } else if (!word.empty() && word[0] == '$') {
        word.remove_prefix(1);
        base = 16;
    }
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value, base);
    // The whole word must be used up: "12ab" stops at the 'a' and is refused, as is a sign or $
    // with nothing after it.
    if (word.empty() || error != std::errc() || end != word.data() + word.size()) throw TBadText{};
    // Decimal numbers must fit a signed 32-bit integer; the negative limit is one larger, so
    // -2147483648 passes and 2147483648 does not.
    if (base == 10 && value > (negative ? 0x80000000u : 0x7FFFFFFFu)) throw TBadText{};
    // Hexadecimal pixel and colour words may use all 32 bits.
    return static_cast<std::int32_t>(negative ? 0u - value : value);
}

// The first n words as singles, appended.
void Singles(std::string_view text, std::size_t n, std::vector<float>& out) {
    const std::vector<std::string_view> words = Words(text);
    // Too few words is an error, but words beyond the first n are ignored: "1 2 3 4" read as an
    // SFVec3f gives 1, 2, 3.
    if (words.size() < n) throw TBadText{};
    for (std::size_t i = 0; i < n; ++i) out.push_back(Single(words[i]));
}

// x y z a (a in radians) as (a, x, y, z), the angle scaled.
void Rotation(const std::vector<std::string_view>& words, std::size_t at, double angleScale, std::vector<float>& out) {
    // The caller must have checked that four words exist from at on. With the degree scale, "0 0 1
    // 3.14159265" becomes about (180, 0, 0, 1).
    out.push_back(static_cast<float>(Single(words[at + 3]) * angleScale));
    for (std::size_t i = 0; i < 3; ++i) out.push_back(Single(words[at + i]));
}

std::string Unquoted(std::string_view text) {
    // Text that isn't enclosed in a pair of quotes, a lone quote character included, is returned
    // unchanged.
    if (text.size() < 2 || text.front() != '"' || text.back() != '"') return std::string(text);
    std::string result;
    text = text.substr(1, text.size() - 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only a backslash before a quote is dropped; any other stays, so "C:\dir" keeps its
        // backslash.
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '"') ++i;
        result += text[i];
    }
    return result;
}

// The strings of a list: quoted strings (with \" inside) or bare words, separated by blanks or
// commas, so that a comma or blank inside quotes stays part of its string.
std::vector<std::string> StringItems(std::string_view text) {
    std::vector<std::string> items;
    std::size_t at = 0;
    const std::string_view separators = "\r\n\t ,";
    while ((at = text.find_first_not_of(separators, at)) != std::string_view::npos) {
        std::size_t end = at;
        // A backslash skips the character after it, so \" doesn't end the string. That skip can
        // carry end beyond the text, which is why the check for a missing closing quote uses >=
        // and not ==.
        if (text[at] == '"') {
            end = at + 1;
            while (end < text.size() && text[end] != '"') end += text[end] == '\\' ? 2 : 1;
            if (end >= text.size()) throw TBadText{};
            // Moves past the closing quote so that the piece given to Unquoted has both quotes.
            ++end;
        } else {
            end = std::min(text.find_first_of(separators, at), text.size());
        }
        items.push_back(Unquoted(text.substr(at, end - at)));
        at = end;
    }
    return items;
}

// An image may have any number of components, but a texture takes 1 to 4 and refuses the others,
// and a pixel integer has four bytes: an image of more components keeps no pixel bytes. The image
// a texture is made of (width × height pixels, those the file leaves out black) stays below this
// size: 4096 × 4096 pixels of four components.
constexpr std::size_t kMaxImageBytes = std::size_t(1) << 26;

void ReadImage(std::string_view text, TVRMLImage& image) {
    const std::vector<std::string_view> words = Words(text, "\r\n\t }[");
    if (words.size() < 3) throw TBadText{};
    image.Width = Integer(words[0]);
    image.Height = Integer(words[1]);
    image.Components = Integer(words[2]);
    if (image.Width < 0 || image.Height < 0 || image.Components < 0) throw TBadText{};
    // Both sides are below 2^31, so the 64-bit product cannot overflow.
    const std::size_t area = std::size_t(image.Width) * std::size_t(image.Height);
    const std::size_t kept = image.Components <= 4 ? static_cast<std::size_t>(image.Components) : 0;
    // Dividing the limit avoids multiplying area by kept. For four components the limit is
    // 67108864 / 4 = 16777216 pixels, so 4096 × 4096 still passes.
    if (kept != 0 && area > kMaxImageBytes / kept) throw TBadText{};
    // Words beyond the area are ignored. When the file gives fewer, Pixels is simply shorter than
    // width × height × components, so readers must check its size and not rely on the dimensions.
    const std::size_t pixels = kept != 0 ? std::min<std::size_t>(words.size() - 3, area) : 0;
    image.Pixels.reserve(pixels * kept);
    for (std::size_t p = 0; p < pixels; ++p) {
        const auto bits = static_cast<std::uint32_t>(Integer(words[3 + p]));
        // With three components, 0x112233 is stored as the bytes 33, 22, 11 (hexadecimal); bits
        // above the kept components are dropped.
        for (std::size_t c = 0; c < kept; ++c) image.Pixels.push_back(static_cast<std::uint8_t>(bits >> (8 * c)));
    }
}

// An MF value written with brackets.
void ReadList(VRMLDataType type, std::string_view text, VRMLValue& value) {
    // Read has already checked that the first character is '['. Text after the last ']' is
    // dropped, and a missing ']' is accepted.
    text.remove_prefix(1);
    if (const std::size_t close = text.rfind(']'); close != std::string_view::npos) text = text.substr(0, close);
    switch (type) {
    case VRMLDataType::MFLong:
        for (std::string_view word : Words(text, "\r\n\t ,]")) value.Longs.push_back(Integer(word));
        return;
    case VRMLDataType::MFFloat:
    case VRMLDataType::MFTime:
        for (std::string_view word : Words(text, "\r\n\t ,]")) value.Floats.push_back(Single(word));
        return;
    case VRMLDataType::MFString: value.Strings = StringItems(text); return;
    case VRMLDataType::MFNode:
        // Only an empty node list can be written as text here; anything between the brackets is
        // refused.
        if (!Trim(text).empty()) throw TBadText{};
        return;
    default: break;
    }
    // Only MFColor, MFVec2f, MFVec3f and MFRotation get this far, and their sizes are not 0. A new
    // list type needs a size in VRMLElementSize or a case above, or the remainder below would
    // divide by zero.
    const std::size_t size = VRMLElementSize(type);
    // A comma may separate elements but not split one. For MFVec3f, "0 0 0 1 1 1, 2 2 2" gives
    // three elements, while "0 0, 0 1 1 1" fails because its first piece has two words.
    for (std::string_view piece : Words(text, ",")) {
        const std::vector<std::string_view> words = Words(piece);
        if (words.size() % size != 0) throw TBadText{};
        for (std::size_t at = 0; at < words.size(); at += size) {
            // Scale 1 keeps the angle in radians, unlike the degrees of SFRotation.
            if (type == VRMLDataType::MFRotation) Rotation(words, at, 1, value.Floats);
            else
                for (std::size_t i = 0; i < size; ++i) value.Floats.push_back(Single(words[at + i]));
        }
    }
}

void Read(VRMLDataType type, std::string_view text, VRMLValue& value) {
    // Relies on the order of VRMLDataType: list types start at MFString, with SFVec2f and SFVec3f
    // the single types among them. Reordering the enum or adding a single type after MFString
    // means changing this test.
    if (text.starts_with('[') && type >= VRMLDataType::MFString && type != VRMLDataType::SFVec2f &&
        type != VRMLDataType::SFVec3f) {
        ReadList(type, text, value);
        return;
    }
    switch (type) {
    case VRMLDataType::SFBool: {
        std::string upper(text);
        // The cast matters because toupper is undefined for negative char values, which bytes
        // above 127 can be.
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (upper == "0" || upper == "FALSE") value.Bool = false;
        else if (upper == "1" || upper == "TRUE") value.Bool = true;
        else throw TBadText{};
        return;
    }
    case VRMLDataType::SFColor:
    case VRMLDataType::SFVec3f:
    case VRMLDataType::MFColor:
    // A list type written without brackets is read as a list of one element.
    case VRMLDataType::MFVec3f: Singles(text, 3, value.Floats); return;
    case VRMLDataType::SFVec2f:
    case VRMLDataType::MFVec2f: Singles(text, 2, value.Floats); return;
    case VRMLDataType::SFFloat:
    case VRMLDataType::MFFloat:
    case VRMLDataType::MFTime: Singles(text, 1, value.Floats); return;
    case VRMLDataType::SFTime: {
        // Read straight to double and not through Single, which would turn 1000000001 into
        // 1000000000.
        const std::vector<std::string_view> words = Words(text);
        long double seconds = 0;
        if (words.empty() || !ReadNumber(words[0], seconds)) throw TBadText{};
        value.Time = static_cast<double>(seconds);
        return;
    }
    case VRMLDataType::SFLong: {
        const std::vector<std::string_view> words = Words(text);
        if (words.empty()) throw TBadText{};
        value.Long = Integer(words[0]);
        return;
    }
    case VRMLDataType::MFLong: {
        const std::vector<std::string_view> words = Words(text);
        if (words.empty()) throw TBadText{};
        value.Longs.push_back(Integer(words[0]));
        return;
    }
    case VRMLDataType::SFRotation:
    case VRMLDataType::MFRotation: {
        const std::vector<std::string_view> words = Words(text);
        if (words.size() < 4) throw TBadText{};
        Rotation(words, 0, type == VRMLDataType::SFRotation ? 180 / std::numbers::pi : 1, value.Floats);
        return;
    }
    case VRMLDataType::SFMatrix: Singles(text, 16, value.Floats); return;
    case VRMLDataType::SFString:
    case VRMLDataType::MFString: value.Strings.push_back(Unquoted(text)); return;
    case VRMLDataType::SFImage: ReadImage(text, value.Image); return;
    case VRMLDataType::SFNode:
    case VRMLDataType::MFNode:
        // NULL leaves Nodes empty, which is how a value without a node is held.
        if (text != "NULL") throw TBadText{};
        return;
    case VRMLDataType::SFEnum:
    // These words have meaning only against an enumerant table, which isn't available here, so the
    // value stays at its defaults.
    case VRMLDataType::SFBitMask: return;
    }
}

} // namespace

std::size_t VRMLElementSize(VRMLDataType type) {
    switch (type) {
    case VRMLDataType::MFFloat:
    case VRMLDataType::MFTime:
    case VRMLDataType::SFFloat: return 1;
    case VRMLDataType::MFVec2f:
    case VRMLDataType::SFVec2f: return 2;
    case VRMLDataType::MFColor:
    case VRMLDataType::MFVec3f:
    case VRMLDataType::SFColor:
    case VRMLDataType::SFVec3f: return 3;
    case VRMLDataType::MFRotation:
    case VRMLDataType::SFRotation: return 4;
    case VRMLDataType::SFMatrix: return 16;
    // Types not held in Floats give 0, which VRMLCount tests before dividing.
    default: return 0;
    }
}

std::size_t VRMLCount(VRMLDataType type, const VRMLValue& value) {
    switch (type) {
    case VRMLDataType::MFString: return value.Strings.size();
    case VRMLDataType::MFNode: return value.Nodes.size();
    case VRMLDataType::MFLong: return value.Longs.size();
    default: {
        const std::size_t size = VRMLElementSize(type);
        // Nine floats of an MFVec3f count as 3; an incomplete last element isn't counted.
        return size == 0 ? 0 : value.Floats.size() / size;
    }
    }
}

VRMLFieldKind StrToVRMLFieldKind(std::string_view name) {
    for (const TKindName& row : kKindNames)
        if (name == row.Name) return row.Kind;
    throw EVRML("'" + std::string(name) + "' is not a valid VRML fieldtype.");
}

VRMLDataType StrToVRMLDataType(std::string_view name) {
    for (const TTypeName& row : kTypeNames)
        if (name == row.Name) return row.Type;
    throw EVRML("'" + std::string(name) + "' is not a valid VRML datatype.");
}

// Aliases don't survive a round trip: "SFInt32" is read as SFLong and printed as "SFLong". A type
// without a row prints its number.
std::string VRMLDataTypeToStr(VRMLDataType type) {
    for (const TTypeName& row : kTypeNames)
        if (row.Type == type) return row.Name;
    return std::to_string(static_cast<int>(type));
}

VRMLValue StrToVRMLValue(VRMLDataType type, std::string_view text) {
    // Must come before Read, which looks for '[' and for enclosing quotes at the very ends of the
    // text.
    text = Trim(text);
    VRMLValue value;
    // The value is local, so whatever was appended before a failure is discarded with it.
    try {
        Read(type, text, value);
    } catch (const TBadText&) {
        throw EVRML("Could not convert string (" + std::string(text) + ") to VRML value of datatype " +
                    VRMLDataTypeToStr(type) + ".");
    }
    return value;
}

void FreeVRMLValue(VRMLValue& value) {
    // Assigning a fresh value also drops the node references; a node is destroyed if this was its
    // last one.
    value = VRMLValue();
}

VRMLValue VRMLBool(bool flag) {
    VRMLValue value;
    value.Bool = flag;
    return value;
}

VRMLValue VRMLLong(std::int32_t number) {
    VRMLValue value;
    value.Long = number;
    return value;
}

VRMLValue VRMLTime(double seconds) {
    VRMLValue value;
    value.Time = seconds;
    return value;
}

// The length isn't checked against any element size; that is up to the caller.
VRMLValue VRMLFloats(std::vector<float> values) {
    VRMLValue value;
    value.Floats = std::move(values);
    return value;
}

VRMLValue VRMLMatrix(const std::vector<float>& values) {
    // Fewer than 16 numbers would make the copy below run past the end; more are allowed and the
    // rest ignored.
    if (values.size() < 16) throw EVRML("Float array must be at least 16 floats wide for matrix.");
    return VRMLFloats(std::vector<float>(values.begin(), values.begin() + 16));
}

VRMLValue VRMLStrings(std::vector<std::string> values) {
    VRMLValue value;
    value.Strings = std::move(values);
    return value;
}

VRMLValue VRMLLongs(std::vector<std::int32_t> values) {
    VRMLValue value;
    value.Longs = std::move(values);
    return value;
}

// The nodes are shared with the caller's other references, not cloned.
VRMLValue VRMLNodes(std::vector<TVRMLNodeRef> nodes) {
    VRMLValue value;
    value.Nodes = std::move(nodes);
    return value;
}

VRMLEnumerant MakeVRMLEnumerant(const std::string& name, const std::vector<std::string>& values) {
    VRMLEnumerant enumerant{name, values};
    // Values are stored in upper case because FindVRMLEnumValue converts only the sought word. The
    // enumerant's name keeps its case and must match exactly.
    for (std::string& v : enumerant.Values)
        for (char& c : v) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return enumerant;
}

std::int32_t FindVRMLEnumValue(const VRMLEnumerants& enumerants, std::string_view enumerant, std::string_view value) {
    std::string upper(value);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const VRMLEnumerant& e : enumerants) {
        if (e.Name != enumerant) continue;
        // Positions 0, 1 and 2 give the codes 4, 8 and 16, one bit each, so codes can be combined
        // in a mask. The code is 32 bits wide, which leaves room for 30 values per enumerant.
        for (std::size_t j = 0; j < e.Values.size(); ++j)
            if (e.Values[j] == upper) return std::int32_t(1) << (j + 2);
        // The first enumerant with the name decides: an unknown value raises an error here, and
        // only an unknown name reaches the 0 below.
        throw EVRML("Could not find value " + upper + " of enumerant " + std::string(enumerant) + ".");
    }
    return 0;
}

} // namespace kq::vrml
