/*
 * Converts property values between their three forms: the TVariant held in memory, the bytes of a
 * binary form (low byte first) and the text a user reads or types. The base type handles plain
 * integers of ValueSize bytes, and the text, enumeration, set, object reference and integer types
 * override what differs for them. Readers take their bytes from a shared TByteReader and move its
 * Position on, so values must be read in the order and sizes in which they were written.
 * TextToValue returns true with Error empty, or false with a message for the user in Error. Object
 * references also need the form, because their value is an index among its entries.
 */
#include "guibuilder/core/kinds/property_types.h"

#include <algorithm>
#include <cstring>

#include "guibuilder/core/forms/form_definition.h"
#include "kernel/base/lang_texts.h"
#include "kernel/base/number_text.h"
#include "kernel/script/interpreter.h"

namespace kq::gui {

namespace {

// Numbers of the translated messages; the English text stands beside each use.
constexpr int kInvalidValueText = 6805;
constexpr int kInvalidSetText = 6750;

// Only the space counts; a tab is not blank, and inside a set's list it is refused as a control
// character.
bool IsBlank(char c) {
    return c == ' ';
}

// A whole decimal signed 32-bit integer, with an optional sign. A number outside that range is
// refused rather than wrapped: "3000000000" would otherwise become a negative value.
bool ReadInt32Text(std::string_view text, std::int32_t& value) {
    if (text.empty()) return false;
    const bool negative = text[0] == '-';
    std::size_t i = negative || text[0] == '+' ? 1 : 0;
    if (i == text.size()) return false;
    // The negative side reaches one further, so "-2147483648" is accepted while "2147483648" is
    // refused.
    const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
    std::int64_t number = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        number = number * 10 + (text[i] - '0');
        // Tested after each digit, so the 64-bit number stays far from overflow however long the
        // text is.
        if (number > limit) return false;
    }
    value = static_cast<std::int32_t>(negative ? -number : number);
    return true;
}

// The hexadecimal "$..." form of colours.
bool ReadHexText(std::string_view text, std::int32_t& value) {
    // At most "$" and eight digits, which fill 32 bits exactly, so the shift below never pushes a
    // digit out.
    if (text.size() < 2 || text.size() > 9 || text[0] != '$') return false;
    std::uint32_t number = 0;
    for (char c : text.substr(1)) {
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                 : -1;
        if (digit < 0) return false;
        number = number << 4 | static_cast<std::uint32_t>(digit);
    }
    // The bit pattern is kept: "$FF" gives 255 and "$FFFFFFFF" gives -1.
    value = static_cast<std::int32_t>(number);
    return true;
}

// Writes the lowest Count bytes, lowest first: 258 with Count 2 becomes the bytes 2, 1. Count must
// not exceed 4, since a 32-bit value cannot be shifted by 32 or more. Higher bytes are dropped.
void AppendLowBytes(std::string& bytes, std::int32_t value, int count) {
    for (int i = 0; i < count; ++i)
        bytes.push_back(static_cast<char>(static_cast<std::uint32_t>(value) >> (8 * i)));
}

// The reverse of AppendLowBytes, with the same limit on Count. The caller must have checked that
// Count bytes are there. Fewer than four bytes are filled up with zeros, not with the sign: a
// single byte 0xFF reads as 255. The step through unsigned char is needed for that, as a signed
// char would set all the higher bits.
std::int32_t ReadLowBytes(std::string_view bytes, std::size_t position, int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value |= static_cast<std::uint32_t>(
                     static_cast<unsigned char>(bytes[position + static_cast<std::size_t>(i)]))
                 << (8 * i);
    return static_cast<std::int32_t>(value);
}

} // namespace

bool SameTextAscii(std::string_view a, std::string_view b) {
    return NamesEqualIgnoringCase(a, b);
}

std::string InvalidValueText(const std::string& text) {
    std::string format = TranslateText(kInvalidValueText, "'%s' is not a valid value.");
    // Only the first "%s" is replaced; a translation without one is returned as it is.
    const std::size_t placeholder = format.find("%s");
    if (placeholder != std::string::npos) format.replace(placeholder, 2, text);
    return format;
}

void AppendInt32(std::string& bytes, std::int32_t value) {
    AppendLowBytes(bytes, value, 4);
}

// Does not check the length: callers make sure that four bytes remain.
std::int32_t ReadInt32(std::string_view bytes, std::size_t position) {
    return ReadLowBytes(bytes, position, 4);
}

// --- base ---

void TPropertyTypeInfo::ReadBinaryValue(const TFormInfo*, const TInstance*, TVariant& value,
                                        TByteReader& reader) const {
    // With too few bytes left the value becomes unassigned and Position stays where it was.
    if (reader.Remaining() < static_cast<std::size_t>(ValueSize)) {
        value = {};
        return;
    }
    value = TVariant::Of(ReadLowBytes(reader.Bytes, reader.Position, ValueSize));
    reader.Position += static_cast<std::size_t>(ValueSize);
}

// The base type accepts no text at all and leaves the value alone; a type that can be typed in
// overrides this.
bool TPropertyTypeInfo::TextToValue(const TFormInfo*, const std::string& text, std::string& error,
                                    TVariant&) const {
    error = InvalidValueText(text);
    return false;
}

void TPropertyTypeInfo::WriteBinaryValue(const TFormInfo*, const TVariant& value, std::string& bytes) const {
    AppendLowBytes(bytes, value.Int, ValueSize);
}

std::string TPropertyTypeInfo::ValueToText(const TFormInfo*, const TVariant& value) const {
    return std::to_string(value.Int);
}

// --- texts ---

void TTextType::ReadBinaryValue(const TFormInfo*, const TInstance*, TVariant& value,
                                TByteReader& reader) const {
    // Set first, so that both early returns below leave an empty text rather than the previous
    // value. With fewer than four bytes left nothing is consumed.
    value = TVariant::OfText({});
    if (reader.Remaining() < 4) return;
    const std::int32_t length = ReadInt32(reader.Bytes, reader.Position);
    reader.Position += 4;
    // A length beyond the bytes left gives an empty text; only the length is consumed.
    if (length < 0 || static_cast<std::size_t>(length) > reader.Remaining()) return;
    value.Text.assign(reader.Bytes.substr(reader.Position, static_cast<std::size_t>(length)));
    reader.Position += static_cast<std::size_t>(length);
}

// Any text is a value of a text type; a setter that cannot take it raises.
bool TTextType::TextToValue(const TFormInfo*, const std::string& text, std::string& error,
                            TVariant& value) const {
    error.clear();
    value = TVariant::OfText(text);
    return true;
}

void TTextType::WriteBinaryValue(const TFormInfo*, const TVariant& value, std::string& bytes) const {
    // An integer held by a text property is written as its digits: 42 becomes the length 2
    // followed by "42", and is read back as a text.
    const std::string text = value.Kind == TVariant::TKind::Integer ? std::to_string(value.Int) : value.Text;
    AppendInt32(bytes, static_cast<std::int32_t>(text.size()));
    bytes += text;
}

// --- enumerations ---

TConstantType::TConstantType(int id, std::vector<TConstant> constants, bool wide)
    // One byte whatever the last ordinal: the value is read and written as one byte, so a size of
    // 4 for a table ending in ordinal 0 would have binary files skip three bytes that are not there.
    : TPropertyTypeInfo(id, kTypeEnum | (wide ? 0xFF00u : 0u), 1), Constants_(std::move(constants)),
      Wide_(wide) {}

// Ignores ASCII case. -1 means no such name, so callers test for a negative result; ordinal 0 is a
// valid find.
int TConstantType::OrdinalOf(std::string_view name) const {
    for (const TConstant& constant : Constants_)
        if (SameTextAscii(constant.Name, name)) return constant.Ordinal;
    return -1;
}

void TConstantType::ReadBinaryValue(const TFormInfo*, const TInstance*, TVariant& value,
                                    TByteReader& reader) const {
    if (reader.Remaining() < 1) {
        value = {};
        return;
    }
    value = TVariant::Of(static_cast<unsigned char>(reader.Bytes[reader.Position]));
    reader.Position += 1;
}

std::vector<std::string> TConstantType::GetPossibleValues(const TFormInfo*, const TEntries&) const {
    std::vector<std::string> names;
    for (const TConstant& constant : Constants_)
        names.emplace_back(constant.Name);
    return names;
}

bool TConstantType::TextToValue(const TFormInfo*, const std::string& text, std::string& error,
                                TVariant& value) const {
    error.clear();
    // A wide type takes the empty text as 0. For the others it goes through the name lookup like
    // any other text.
    if (text.empty() && Wide_) {
        value = TVariant::Of(0);
        return true;
    }
    const int ordinal = OrdinalOf(text);
    if (ordinal >= 0) {
        value = TVariant::Of(ordinal);
        return true;
    }
    std::int32_t number = 0;
    // Names come first; only a wide type then accepts a plain number, even one that no constant
    // carries.
    if (Wide_ && ReadInt32Text(text, number)) {
        value = TVariant::Of(number);
        return true;
    }
    error = InvalidValueText(text);
    return false;
}

void TConstantType::WriteBinaryValue(const TFormInfo*, const TVariant& value, std::string& bytes) const {
    bytes.push_back(static_cast<char>(value.Int & 0xFF));
}

std::string TConstantType::ValueToText(const TFormInfo*, const TVariant& value) const {
    for (const TConstant& constant : Constants_)
        if (constant.Ordinal == value.Int) return constant.Name;
    // A wide type shows an ordinal without a name as digits, which TextToValue reads back; the
    // other types show nothing.
    return Wide_ ? std::to_string(value.Int) : std::string();
}

// --- sets ---

TSetType::TSetType(int id, std::vector<TConstant> elements) : TConstantType(id, std::move(elements)) {
    // Replaces the enumeration flags that the base constructor has set. The size below comes from
    // the last element, so the element with the highest ordinal must stand last: a last ordinal of
    // 7 gives one byte, 8 gives two.
    Flags = kTypeSet;
    // Every element counts, so a set whose last ordinal is 8 takes two bytes: sized by (ordinal + 7)
    // div 8, that element would have no byte to live in and be lost on every save.
    ValueSize = Constants_.empty() ? 1 : Constants_.back().Ordinal / 8 + 1;
}

void TSetType::ReadBinaryValue(const TFormInfo*, const TInstance*, TVariant& value,
                               TByteReader& reader) const {
    // Too few bytes for a whole value count as none left: reading them would run past the end.
    if (reader.Remaining() < static_cast<std::size_t>(ValueSize)) {
        value = {};
        return;
    }
    // The value holds 32 bits, so at most four bytes are taken into it. Position still moves on by
    // the whole ValueSize, or the next property would start in the middle of this one.
    value = TVariant::Of(ReadLowBytes(reader.Bytes, reader.Position, std::min(ValueSize, 4)));
    reader.Position += static_cast<std::size_t>(ValueSize);
}

void TSetType::WriteBinaryValue(const TFormInfo*, const TVariant& value, std::string& bytes) const {
    AppendLowBytes(bytes, value.Int, std::min(ValueSize, 4));
    // Pads a set wider than four bytes to its full size, matching what ReadBinaryValue skips: with
    // a ValueSize of 6, two zero bytes follow the four of the value.
    bytes.append(static_cast<std::size_t>(std::max(ValueSize - 4, 0)), '\0');
}

std::string TSetType::MemberNames(std::int32_t value) const {
    std::string names;
    for (const TConstant& element : Constants_) {
        // The ordinal is tested first because a shift by more than 31 is undefined. Names come out
        // in table order: a value of 5 lists the elements with ordinals 0 and 2.
        if (element.Ordinal > 31 || (static_cast<std::uint32_t>(value) >> element.Ordinal & 1u) == 0)
            continue;
        if (!names.empty()) names += ',';
        names += element.Name;
    }
    return names;
}

std::string TSetType::ValueToText(const TFormInfo*, const TVariant& value) const {
    return "(" + MemberNames(value.Int) + ")";
}

bool TSetType::TextToValue(const TFormInfo*, const std::string& text, std::string& error,
                           TVariant& value) const {
    std::int32_t bits = 0;
    // Not relative: the text gives the whole set, and a leading "*" is refused. Bits change only
    // on success, so after a refused text the value is the empty set, not the previous one.
    const bool parsed = ParseSetText(text, bits, false);
    error = parsed ? std::string() : TranslateText(kInvalidSetText, "Invalid set value.");
    value = TVariant::Of(bits);
    return parsed;
}

// Reads "(A,B)" as a whole new set or, when Relative, "*(...)" as a change to the set already in
// Value. Value is written only on success, so a refused text leaves it as it was. With A, B, C as
// ordinals 0, 1, 2 and Value 6, "*(A,-B,C)" adds bit 0 and removes bits 1 and 2, which gives 1.
bool TSetType::ParseSetText(std::string_view text, std::int32_t& value, bool relative) const {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    bool starred = false;
    if (relative && i < text.size() && text[i] == '*') {
        starred = true;
        ++i;
    }
    std::size_t end = text.size();
    while (end > i && IsBlank(text[end - 1]))
        --end;
    // Blanks around the whole text were skipped, but none may stand between "*" and "(".
    if (i >= end || text[i] != '(' || text[end - 1] != ')' || end - i < 2) return false;
    const std::string_view list = text.substr(i + 1, end - i - 2);
    std::uint32_t added = 0, removed = 0, seen = 0;
    bool removing = false, signSeen = false;
    // "()" is the empty set and "*()" changes nothing, while "( )" with only blanks inside is
    // refused.
    if (list.find_first_not_of(' ') == std::string_view::npos) {
        if (!list.empty()) return false;
        value = starred ? value : 0;
        return true;
    }
    std::size_t p = 0;
    for (;;) {
        while (p < list.size() && IsBlank(list[p]))
            ++p;
        if (p < list.size() && (list[p] == '+' || list[p] == '-')) {
            // A sign is allowed only after "*", and only once in the list. It holds for its own
            // element and all that follow; elements before it are added.
            if (!starred || signSeen) return false;
            signSeen = true;
            removing = list[p] == '-';
            ++p;
        }
        const std::size_t start = p;
        while (p < list.size() && list[p] != ' ' && list[p] != ',') {
            if (static_cast<unsigned char>(list[p]) < 32) return false;
            ++p;
        }
        if (p == start) return false; // an empty element
        const int ordinal = OrdinalOf(list.substr(start, p - start));
        if (ordinal < 0) return false;
        // An element above 31 has no bit in the value, so it is accepted without effect. For the
        // others, Seen refuses a repeated name, so no element can be both added and removed.
        if (ordinal <= 31) {
            if ((seen >> ordinal & 1u) != 0) return false;
            seen |= 1u << ordinal;
            (removing ? removed : added) |= 1u << ordinal;
        }
        // Whatever follows the blank after a name is passed over up to the next comma, apart from
        // control characters, which are refused.
        while (p < list.size() && list[p] != ',') {
            if (static_cast<unsigned char>(list[p]) < 32) return false;
            ++p;
        }
        // Leaving before the comma is consumed means that a trailing comma starts another round,
        // where the empty element is refused: "(A,)" fails.
        if (p == list.size()) break;
        ++p; // the ","
    }
    const std::uint32_t base = starred ? static_cast<std::uint32_t>(value) : 0u;
    value = static_cast<std::int32_t>((base | added) & ~removed);
    return true;
}

// --- object references ---

void TObjectType::ReadBinaryValue(const TFormInfo* form, const TInstance* instance, TVariant& value,
                                  TByteReader& reader) const {
    value = TVariant::Of(0);
    if (reader.Remaining() < 4) return;
    const std::int32_t index = ReadInt32(reader.Bytes, reader.Position);
    reader.Position += 4;
    const std::int32_t controls = form != nullptr ? form->AllControls.Count() : 0;
    // The range has one place more than there are controls, since the form itself can be
    // referenced too: with 3 controls, 1 to 4 are kept and 5 becomes 0, no reference. The four
    // bytes are consumed either way, which keeps the following properties in step.
    if (index >= 1 && index <= controls + 1) value.Int = index;
    (void)instance; // an instance has exactly the controls of its definition
}

namespace {

// A flag property of Entry by its stored value; true when its kind has none.
bool StoredFlag(const TFormInfo& form, const TControlInfo& entry, int propertyId) {
    // A property that the kind has but does not store counts as true as well, and StoredValue is
    // not asked for it.
    const int position = entry.Kind->IndexOfProperty(propertyId);
    return position < 0 || !entry.Kind->Properties[static_cast<std::size_t>(position)]->Stored() ||
           StoredValue(&form, entry, position).Int != 0;
}

} // namespace

// Shared by the list of choices and by TextToValue, so that both apply the same rule to an entry's
// kind, Enabled and Visible.
bool TObjectType::AcceptsEntry(const TFormInfo& form, const TControlInfo& entry) const {
    return AcceptsControl(entry.Kind->Kind, StoredFlag(form, entry, kPropEnabled), StoredFlag(form, entry, kPropVisible));
}

std::vector<std::string> TObjectType::GetPossibleValues(const TFormInfo* form, const TEntries& selected) const {
    std::vector<std::string> names;
    if (form == nullptr) return names;
    auto offer = [&](const TControlInfo& entry) {
        // Entries in Selected are left out by address, not by name, so they are not offered as
        // values of their own reference.
        if (std::find(selected.begin(), selected.end(), &entry) == selected.end() && AcceptsEntry(*form, entry))
            names.push_back(entry.Name);
    };
    offer(*form);
    for (std::int32_t i = 0; i < form->AllControls.Count(); ++i)
        offer(*PtrAt<TControlInfo>(form->AllControls, i));
    return names;
}

bool TObjectType::TextToValue(const TFormInfo* form, const std::string& text, std::string& error,
                              TVariant& value) const {
    error.clear();
    if (text.empty()) {
        value = TVariant::Of(0);
        return true;
    }
    // Without a form the index is 0, which fails the test below before the form is dereferenced.
    const std::int32_t index = form != nullptr ? ReferenceIndexOf(*form, text) : 0;
    // Only a control the type accepts: the file reader refuses any other, so a form holding one
    // could be saved but never read again.
    if (index > 0 && AcceptsEntry(*form, *ReferencedEntry(*form, index))) {
        value = TVariant::Of(index);
        return true;
    }
    error = InvalidValueText(text);
    return false;
}

void TObjectType::WriteBinaryValue(const TFormInfo*, const TVariant& value, std::string& bytes) const {
    AppendInt32(bytes, value.Int);
}

std::string TObjectType::ValueToText(const TFormInfo* form, const TVariant& value) const {
    // An index that leads to no entry gives the empty text, which TextToValue turns back into 0.
    const TControlInfo* entry = form != nullptr ? ReferencedEntry(*form, value.Int) : nullptr;
    return entry != nullptr ? entry->Name : std::string();
}

// --- integers and colours ---

bool TIntegerType::TextToValue(const TFormInfo*, const std::string& text, std::string& error,
                               TVariant& value) const {
    std::int32_t number = 0;
    // The decimal form is tried first and fails on "$", so "$FF" reaches the hexadecimal reader,
    // and only for a colour type.
    if (ReadInt32Text(text, number) || (Colour_ && ReadHexText(text, number))) {
        error.clear();
        value = TVariant::Of(number);
        return true;
    }
    error = InvalidValueText(text);
    return false;
}

std::string TIntegerType::ValueToText(const TFormInfo*, const TVariant& value) const {
    // Colours come out in decimal too: one typed as "$FF" is shown as "255", which reads back to
    // the same value.
    return std::to_string(value.Int);
}

} // namespace kq::gui
