#pragma once
// The OPC UA binary encoding: a writer that appends built-in types to a byte buffer and a reader
// that takes them from a server's message. The reader checks every length and count against the
// bytes left and against fixed caps before it uses them, and raises EUABinary on any fault.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace kq::links::opc::ua {

class EUABinary : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The largest message the client takes from a server (it says so in its Hello), and caps on what
// one message may hold: a string or byte string as long as the message, arrays of fewer elements.
inline constexpr std::uint32_t kMaxMessageBytes = 16 * 1024 * 1024;
inline constexpr std::int32_t kMaxStringBytes = kMaxMessageBytes;
inline constexpr std::int32_t kMaxArrayLength = 100000;
inline constexpr int kMaxNesting = 16;

struct TNodeId {
    std::uint16_t Namespace = 0;
    enum TKind : std::uint8_t { Numeric = 2, String = 3, Guid = 4, Opaque = 5 } Kind = Numeric;
    std::uint32_t Number = 0;
    std::string Text; // the string, the opaque identifier, or the GUID's 16 bytes as they travel
    bool operator==(const TNodeId& other) const = default;
};

TNodeId NumericNode(std::uint32_t id, std::uint16_t ns = 0);
// The standard text forms, with "ns=<n>;" in front outside namespace 0: "i=85", "s=Tank.Level",
// "g=4E3A6C1B-2D7F-4A90-B1C2-0F1E2D3C4B5A" (also without dashes, in either case), "b=<base64>";
// false for any other text.
bool ParseNodeId(const std::string& text, TNodeId& node);
// "b=" and the opaque identifier in hexadecimal digits, the form configuration files written before
// the standard base64 form may hold; false for any other text.
bool ParseHexOpaqueNodeId(const std::string& text, TNodeId& node);
// The standard text form: GUIDs with dashes in upper case, opaque identifiers in base64.
std::string NodeIdText(const TNodeId& node);

// The built-in type ids of a variant.
enum TBuiltin : std::uint8_t {
    kNull = 0, kBoolean = 1, kSByte = 2, kByte = 3, kInt16 = 4, kUInt16 = 5, kInt32 = 6, kUInt32 = 7,
    kInt64 = 8, kUInt64 = 9, kFloat = 10, kDouble = 11, kString = 12, kDateTime = 13, kGuid = 14,
    kByteString = 15, kXmlElement = 16, kNodeIdType = 17, kExpandedNodeId = 18, kStatusCode = 19,
    kQualifiedName = 20, kLocalizedText = 21, kExtensionObject = 22, kDataValue = 23, kVariant = 24,
    kDiagnosticInfo = 25,
};

// A variant as the back end uses it: numbers as double (64-bit integers exactly as well), texts
// as UTF-8, a one-dimensional array of one of those, or a type the back end only passes by.
struct TVariant {
    std::uint8_t Type = kNull;
    bool IsArray = false;
    std::vector<double> Numbers;      // scalar: one element
    std::vector<std::int64_t> Whole;  // 64-bit integers, alongside Numbers
    std::vector<std::string> Texts;   // String, LocalizedText text, NodeId text...
};

struct TDataValue {
    bool HasValue = false;
    TVariant Value;
    std::uint32_t Status = 0;
    std::int64_t SourceTime = 0, ServerTime = 0;
};

class TWriter {
public:
    void Byte(std::uint8_t value) { Bytes_.push_back(value); }
    void Boolean(bool value) { Byte(value ? 1 : 0); }
    void UInt16(std::uint16_t value) { Little(value, 2); }
    void UInt32(std::uint32_t value) { Little(value, 4); }
    void Int32(std::int32_t value) { Little(static_cast<std::uint32_t>(value), 4); }
    void Int64(std::int64_t value) { Little(static_cast<std::uint64_t>(value), 8); }
    void Double(double value);
    void Float(float value);
    void String(const std::string& text) { Int32(static_cast<std::int32_t>(text.size())); Raw(text); }
    void NullString() { Int32(-1); }
    void Raw(const std::string& bytes) { Bytes_.insert(Bytes_.end(), bytes.begin(), bytes.end()); }
    void NodeId(const TNodeId& node);
    void EmptyExtensionObject() { NodeId({}); Byte(0); }
    // An extension object with a binary body of the given encoding id.
    void ExtensionObject(std::uint32_t encodingId, const TWriter& body);
    void Variant(const TVariant& value);
    void DataValue(const TVariant& value);
    void PatchUInt32(std::size_t at, std::uint32_t value);
    const std::string& Bytes() const { return Bytes_; }
    std::size_t Size() const { return Bytes_.size(); }

private:
    void Little(std::uint64_t value, int count);
    void Scalar(const TVariant& value, std::size_t index);
    std::string Bytes_;
};

class TReader {
public:
    explicit TReader(std::string bytes, std::size_t from = 0) : Bytes_(std::move(bytes)), At_(from) {}
    std::uint8_t Byte();
    bool Boolean() { return Byte() != 0; }
    std::uint16_t UInt16() { return static_cast<std::uint16_t>(Little(2)); }
    std::uint32_t UInt32() { return static_cast<std::uint32_t>(Little(4)); }
    std::int32_t Int32() { return static_cast<std::int32_t>(UInt32()); }
    std::int64_t Int64() { return static_cast<std::int64_t>(Little(8)); }
    double Double();
    float Float();
    std::string String();     // a null string reads as ""
    std::string ByteString() { return String(); }
    // The count of an array that follows, 0 for a null array; raises above kMaxArrayLength or when
    // fewer bytes are left than MinElementBytes per element would need.
    std::size_t ArrayLength(std::size_t minElementBytes = 1);
    TNodeId NodeId();
    TNodeId ExpandedNodeId();
    std::string QualifiedName(); // the name; the namespace is dropped
    std::string LocalizedText(); // the text; the locale is dropped
    // The type id and binary body of an extension object (body empty when it has none).
    std::uint32_t ExtensionObject(std::string& body);
    TVariant Variant();
    TDataValue DataValue();
    void DiagnosticInfo();
    void SkipDiagnosticInfos();
    void Skip(std::size_t count);
    std::size_t Position() const { return At_; }
    std::size_t Left() const { return Bytes_.size() - At_; }

private:
    std::uint64_t Little(int count);
    void Need(std::size_t count) const;
    void ScalarInto(std::uint8_t type, TVariant& value);
    std::string Bytes_;
    std::size_t At_;
    int Depth_ = 0;
};

} // namespace kq::links::opc::ua
