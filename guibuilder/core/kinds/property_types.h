#pragma once
// Property types: each converts a property's value between the value that getters and setters
// exchange (TVariant), its text (inspector grid, definition texts) and its packed bytes (a
// definition's Values, binary files). The enumerations, sets and object references of the core,
// and the plain text, integer, colour, number and vertex types.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kq::gui {

struct TControlInfo;
struct TFormInfo;
class TInstance;

// Entries of a form definition, such as the controls selected in the designer.
using TEntries = std::vector<const TControlInfo*>;

// What getters and setters exchange: nothing, a 32-bit integer or a text. An object reference
// holds its reference index: 0 none, 1 the form, n + 2 the control at AllControls position n.
struct TVariant {
    enum class TKind { Unassigned, Integer, Text };
    TKind Kind = TKind::Unassigned;
    std::int32_t Int = 0;
    std::string Text;

    static TVariant Of(std::int32_t value) { return {TKind::Integer, value, {}}; }
    static TVariant OfText(std::string text) { return {TKind::Text, 0, std::move(text)}; }
    bool Assigned() const { return Kind != TKind::Unassigned; }
    bool operator==(const TVariant&) const = default;
};

// A read position in packed bytes.
struct TByteReader {
    std::string_view Bytes;
    std::size_t Position = 0;
    std::size_t Remaining() const { return Bytes.size() - Position; }
};

// Type flag bits.
inline constexpr std::uint32_t kTypeText = 0x01;
inline constexpr std::uint32_t kTypeEnum = 0x44;
inline constexpr std::uint32_t kTypeSet = 0x10;
inline constexpr std::uint32_t kTypeObject = 0x41;

class TPropertyTypeInfo {
public:
    TPropertyTypeInfo(int id, std::uint32_t flags, int valueSize = 4)
        : Id(id), Flags(flags), ValueSize(valueSize) {}
    virtual ~TPropertyTypeInfo() = default;

    virtual void ReadBinaryValue(const TFormInfo* form, const TInstance* instance, TVariant& value,
                                 TByteReader& reader) const;
    // The texts offered for the value of a property of the Selected entries of Form.
    virtual std::vector<std::string> GetPossibleValues(const TFormInfo*, const TEntries& /*selected*/) const {
        return {};
    }
    // False, with Error set, when the text is rejected; Value then keeps its last assignment.
    virtual bool TextToValue(const TFormInfo* form, const std::string& text, std::string& error,
                             TVariant& value) const;
    virtual void WriteBinaryValue(const TFormInfo* form, const TVariant& value, std::string& bytes) const;
    virtual std::string ValueToText(const TFormInfo* form, const TVariant& value) const;

    bool IsText() const { return (Flags & kTypeText) != 0; }
    bool IsObjectReference() const { return (Flags & kTypeObject) == kTypeObject; }
    bool IsSet() const { return (Flags & kTypeSet) != 0; }
    bool IsEnumeration() const { return (Flags & kTypeEnum) == kTypeEnum && !IsObjectReference(); }

    const int Id;
    std::uint32_t Flags;
    int ValueSize;
};

// A text: a 32-bit length and the characters. Check, when set, refuses texts the type cannot hold.
class TTextType : public TPropertyTypeInfo {
public:
    explicit TTextType(int id) : TPropertyTypeInfo(id, kTypeText) {}
    void ReadBinaryValue(const TFormInfo*, const TInstance*, TVariant& value,
                         TByteReader& reader) const override;
    bool TextToValue(const TFormInfo*, const std::string& text, std::string& error,
                     TVariant& value) const override;
    void WriteBinaryValue(const TFormInfo*, const TVariant& value, std::string& bytes) const override;
    std::string ValueToText(const TFormInfo*, const TVariant& value) const override { return value.Text; }
};

// One constant of an enumeration or one element of a set.
struct TConstant {
    std::uint8_t Ordinal;
    const char* Name;
};

class TConstantType : public TPropertyTypeInfo {
public:
    TConstantType(int id, std::vector<TConstant> constants, bool wide = false);
    void ReadBinaryValue(const TFormInfo*, const TInstance*, TVariant& value,
                         TByteReader& reader) const override;
    std::vector<std::string> GetPossibleValues(const TFormInfo*, const TEntries&) const override;
    bool TextToValue(const TFormInfo*, const std::string& text, std::string& error,
                     TVariant& value) const override;
    void WriteBinaryValue(const TFormInfo*, const TVariant& value, std::string& bytes) const override;
    std::string ValueToText(const TFormInfo*, const TVariant& value) const override;

    const std::vector<TConstant>& Constants() const { return Constants_; }
    // The ordinal of the element named Name (ASCII case ignored); -1 when none.
    int OrdinalOf(std::string_view name) const;
    bool Wide() const { return Wide_; }

protected:
    std::vector<TConstant> Constants_;
    bool Wide_;
};

class TSetType : public TConstantType {
public:
    TSetType(int id, std::vector<TConstant> elements);
    void ReadBinaryValue(const TFormInfo*, const TInstance*, TVariant& value,
                         TByteReader& reader) const override;
    bool TextToValue(const TFormInfo*, const std::string& text, std::string& error,
                     TVariant& value) const override;
    void WriteBinaryValue(const TFormInfo*, const TVariant& value, std::string& bytes) const override;
    std::string ValueToText(const TFormInfo*, const TVariant& value) const override;
    // The names of the members, joined by "," (without the parentheses).
    std::string MemberNames(std::int32_t value) const;
    // Parses "(A,B)"; in relative mode also "*(+A,-B)" applied to Value. False on a bad text.
    bool ParseSetText(std::string_view text, std::int32_t& value, bool relative) const;
};

// Which controls an object reference accepts, by kind number.
using TAcceptKind = bool (*)(int kind);

class TObjectType : public TPropertyTypeInfo {
public:
    TObjectType(int id, TAcceptKind accept, bool shownOnly = false)
        : TPropertyTypeInfo(id, kTypeObject), Accept(accept), ShownOnly(shownOnly) {}
    void ReadBinaryValue(const TFormInfo*, const TInstance* instance, TVariant& value,
                         TByteReader& reader) const override;
    // The controls of Form that the type accepts and that are not selected: a control is not
    // offered to itself.
    std::vector<std::string> GetPossibleValues(const TFormInfo* form, const TEntries& selected) const override;
    bool TextToValue(const TFormInfo* form, const std::string& text, std::string& error,
                     TVariant& value) const override;
    void WriteBinaryValue(const TFormInfo*, const TVariant& value, std::string& bytes) const override;
    std::string ValueToText(const TFormInfo* form, const TVariant& value) const override;
    // The kind alone: what a reference in a definition file must meet.
    bool Accepts(int kind) const { return Accept == nullptr || Accept(kind); }
    // A candidate control: its kind, and where the type asks for a control that can take the
    // focus, that it is enabled and visible.
    bool AcceptsControl(int kind, bool enabled, bool visible) const {
        return Accepts(kind) && (!ShownOnly || (enabled && visible));
    }
    // The same for an entry of Form, by its stored values.
    bool AcceptsEntry(const TFormInfo& form, const TControlInfo& entry) const;

    TAcceptKind Accept;
    bool ShownOnly;
};

// A signed integer of ValueSize bytes; Colour types also read "$00BBGGRR" hexadecimal texts.
class TIntegerType : public TPropertyTypeInfo {
public:
    TIntegerType(int id, bool colour = false) : TPropertyTypeInfo(id, 0), Colour_(colour) {}
    bool TextToValue(const TFormInfo*, const std::string& text, std::string& error,
                     TVariant& value) const override;
    std::string ValueToText(const TFormInfo*, const TVariant& value) const override;

private:
    bool Colour_;
};

// "'%s' is not a valid value." with Text put in.
std::string InvalidValueText(const std::string& text);

// Little-endian helpers of the packed forms.
void AppendInt32(std::string& bytes, std::int32_t value);
std::int32_t ReadInt32(std::string_view bytes, std::size_t position);

bool SameTextAscii(std::string_view a, std::string_view b);

} // namespace kq::gui
