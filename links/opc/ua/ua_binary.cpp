/*
 * Converts between NodeId texts, the TNodeId and TVariant structs and the bytes of the OPC UA
 * binary encoding. TWriter sends numbers through Little into a growing buffer, and its composite
 * methods build on that. TReader walks its own copy of a message with the single position At_, so
 * fields must be taken in the order they were sent. Values can hold further values, so Variant,
 * DataValue and DiagnosticInfo share the counter Depth_, which stops the recursion at kMaxNesting.
 * The text parsers answer false on bad input, whereas the reader raises EUABinary.
 */
#include "links/opc/ua/ua_binary.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace kq::links::opc::ua {

namespace {

// The low six bits of a NodeId's first byte. The values 2 to 5 equal those of TNodeId::TKind, and
// writer and reader both rely on that, so neither list may change alone.
enum : std::uint8_t { kTwoByte = 0, kFourByte = 1, kNumericNode = 2, kStringNode = 3, kGuidNode = 4, kOpaqueNode = 5 };
enum : std::uint8_t { kExpandedUri = 0x80, kExpandedServer = 0x40 };
enum : std::uint8_t { kVariantArray = 0x80, kVariantDimensions = 0x40 };
// The bits do not follow the order of the fields: the source picoseconds (0x10) travel right after
// the source time (0x04) and before the server time (0x08), and DataValue reads them so.
enum : std::uint8_t {
    kDvValue = 0x01, kDvStatus = 0x02, kDvSourceTime = 0x04, kDvServerTime = 0x08, kDvSourcePico = 0x10,
    kDvServerPico = 0x20,
};

bool IsTextType(std::uint8_t type) {
    return type == kString || type == kLocalizedText || type == kNodeIdType || type == kQualifiedName ||
           type == kByteString || type == kXmlElement;
}

bool ParseHex(const std::string& text, std::string& bytes) {
    // stoi below would accept signs and blanks, so the digits are checked first. After that each
    // pair, such as "4E", gives one byte, 0x4E.
    if (text.empty() || text.size() % 2 != 0 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    bytes.clear();
    for (std::size_t i = 0; i < text.size(); i += 2) bytes += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
    return true;
}

// Takes the text only as a whole: for an unsigned type from_chars accepts no sign or blank and
// reports a value above 32 bits, and the comparison with the end refuses the rest in "85x".
bool ParseNumber(const std::string& text, std::uint32_t& value) {
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && last == end && !text.empty();
}

// A GUID's first three groups travel little-endian, its last eight bytes as they stand: this turns
// the bytes of its text form into those on the wire, and back.
std::string SwapGuidGroups(std::string bytes) {
    // Reversing twice restores the start, so one function serves both directions: 4E 3A 6C 1B
    // becomes 1B 6C 3A 4E. At least eight bytes must be there.
    std::reverse(bytes.begin(), bytes.begin() + 4);
    std::reverse(bytes.begin() + 4, bytes.begin() + 6);
    std::reverse(bytes.begin() + 6, bytes.begin() + 8);
    return bytes;
}

// "4E3A6C1B-2D7F-4A90-B1C2-0F1E2D3C4B5A", or the 32 digits without dashes, in either case.
bool ParseGuid(const std::string& text, std::string& wire) {
    std::string digits = text;
    if (text.size() == 36) {
        for (std::size_t dash : {8, 13, 18, 23})
            if (text[dash] != '-') return false;
        // Takes out further dashes as well as the four checked ones; such a text then has fewer
        // than 32 digits and is refused below.
        digits.erase(std::remove(digits.begin(), digits.end(), '-'), digits.end());
    }
    std::string bytes;
    if (digits.size() != 32 || !ParseHex(digits, bytes)) return false;
    wire = SwapGuidGroups(bytes);
    return true;
}

std::string GuidText(const std::string& wire) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    const std::string bytes = SwapGuidGroups(wire);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        const auto c = static_cast<unsigned char>(bytes[i]);
        text += digits[c >> 4];
        text += digits[c & 15];
    }
    return text;
}

constexpr char kBase64Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Base64Text(const std::string& bytes) {
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::uint32_t group = 0;
        const std::size_t count = std::min<std::size_t>(3, bytes.size() - i);
        // Missing bytes of the last group count as zero bits, and n bytes fill n + 1 digits before
        // the "=" signs. The single byte 0x4D gives the group 0x4D0000, the digits 19 and 16, and
        // so "TQ==".
        for (std::size_t k = 0; k < 3; ++k)
            group = group << 8 | (k < count ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        for (std::size_t k = 0; k < 4; ++k) text += k <= count ? kBase64Digits[(group >> (18 - 6 * k)) & 63] : '=';
    }
    return text;
}

// Base64 with or without its closing "="; false for any other character or a length no bytes give.
bool ParseBase64(const std::string& text, std::string& bytes) {
    const std::string digits = text.substr(0, text.find_last_not_of('=') + 1);
    // One digit beyond a multiple of four holds six bits, too few for a byte. Padding may be
    // absent, but where it stands it must complete the last four: "TQ" and "TQ==" pass, "TQ=" does
    // not.
    if (digits.empty() || digits.size() % 4 == 1 || text.size() - digits.size() > 2 ||
        (text.size() != digits.size() && text.size() % 4 != 0))
        return false;
    bytes.clear();
    std::uint32_t group = 0;
    int bits = 0;
    for (char c : digits) {
        const char* digit = std::strchr(kBase64Digits, c);
        // strchr also finds the zero that ends the digit table, so a zero character in the text
        // needs its own test.
        if (c == '\0' || digit == nullptr) return false;
        // For "TQ" the group is 19, then 19 * 64 + 16 = 0x4D0 with 12 bits waiting; the upper
        // eight go out as 0x4D. The four left over never reach eight and are dropped.
        group = (group << 6 | static_cast<std::uint32_t>(digit - kBase64Digits)) & 0xFFFFFF;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes += static_cast<char>((group >> bits) & 0xFF);
        }
    }
    return true;
}

// Splits "ns=<n>;" off Text into Node; the identifier part stays in Rest.
bool ParseNamespace(const std::string& text, TNodeId& node, std::string& rest) {
    node = {};
    rest = text;
    if (rest.rfind("ns=", 0) != 0) return true;
    const std::size_t semicolon = rest.find(';');
    std::uint32_t ns = 0;
    // A namespace has 16 bits on the wire, so "ns=70000;i=1" is refused here instead of being cut
    // to another namespace.
    if (semicolon == std::string::npos || !ParseNumber(rest.substr(3, semicolon - 3), ns) || ns > 0xFFFF) return false;
    node.Namespace = static_cast<std::uint16_t>(ns);
    rest = rest.substr(semicolon + 1);
    return true;
}

} // namespace

TNodeId NumericNode(std::uint32_t id, std::uint16_t ns) {
    TNodeId node;
    node.Namespace = ns;
    node.Number = id;
    return node;
}

// Splits off the namespace, then goes by the two characters before the identifier:
// "ns=2;s=Tank.Level" leaves "s=Tank.Level". On false the node may be partly filled, so its
// content counts only after true.
bool ParseNodeId(const std::string& text, TNodeId& node) {
    std::string rest;
    if (!ParseNamespace(text, node, rest)) return false;
    const std::string identifier = rest.size() > 2 ? rest.substr(2) : "";
    if (rest.rfind("i=", 0) == 0) return ParseNumber(identifier, node.Number);
    if (rest.rfind("s=", 0) == 0 && !identifier.empty()) {
        node.Kind = TNodeId::String;
        node.Text = identifier;
        return true;
    }
    // Whatever is neither "i=" nor a non-empty string comes here. Kind becomes Opaque even for an
    // unknown prefix or a bare "s="; the test for "b=" in the last line refuses those.
    node.Kind = rest.rfind("g=", 0) == 0 ? TNodeId::Guid : TNodeId::Opaque;
    if (node.Kind == TNodeId::Guid) return ParseGuid(identifier, node.Text);
    return rest.rfind("b=", 0) == 0 && ParseBase64(identifier, node.Text);
}

// Stays apart from ParseNodeId because hexadecimal digits are base64 digits too: "b=4E3A" is two
// bytes here and three bytes there, so the caller must know which form it holds.
bool ParseHexOpaqueNodeId(const std::string& text, TNodeId& node) {
    std::string rest;
    if (!ParseNamespace(text, node, rest) || rest.rfind("b=", 0) != 0) return false;
    node.Kind = TNodeId::Opaque;
    return ParseHex(rest.substr(2), node.Text);
}

std::string NodeIdText(const TNodeId& node) {
    const std::string prefix = node.Namespace == 0 ? "" : "ns=" + std::to_string(node.Namespace) + ";";
    switch (node.Kind) {
    case TNodeId::String: return prefix + "s=" + node.Text;
    case TNodeId::Guid: return prefix + "g=" + GuidText(node.Text);
    case TNodeId::Opaque: return prefix + "b=" + Base64Text(node.Text);
    default: return prefix + "i=" + std::to_string(node.Number);
    }
}

// ---- writer

void TWriter::Little(std::uint64_t value, int count) {
    for (int i = 0; i < count; ++i) Bytes_.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void TWriter::Double(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    Little(bits, 8);
}

void TWriter::Float(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    Little(bits, 4);
}

void TWriter::NodeId(const TNodeId& node) {
    // The kind itself is the encoding byte. A GUID goes out without a length, so its Text must
    // hold exactly 16 bytes; strings and opaque identifiers carry their length in front.
    if (node.Kind != TNodeId::Numeric) {
        Byte(node.Kind);
        UInt16(node.Namespace);
        if (node.Kind == TNodeId::Guid) Raw(node.Text);
        else String(node.Text);
    } else if (node.Namespace == 0 && node.Number <= 0xFF) {
        Byte(kTwoByte);
        Byte(static_cast<std::uint8_t>(node.Number));
    } else if (node.Namespace <= 0xFF && node.Number <= 0xFFFF) {
        // Numbers take the shortest form that holds them: i=85 went out above as 00 55,
        // ns=2;i=1025 becomes 01 02 01 04 here, and larger ones need the full form.
        Byte(kFourByte);
        Byte(static_cast<std::uint8_t>(node.Namespace));
        UInt16(static_cast<std::uint16_t>(node.Number));
    } else {
        Byte(kNumericNode);
        UInt16(node.Namespace);
        UInt32(node.Number);
    }
}

// The body is finished in a writer of its own, so its length is known when String puts it in
// front. The byte 1 marks a binary body.
void TWriter::ExtensionObject(std::uint32_t encodingId, const TWriter& body) {
    NodeId(NumericNode(encodingId));
    Byte(1);
    String(body.Bytes());
}

void TWriter::Scalar(const TVariant& value, std::size_t index) {
    const double number = index < value.Numbers.size() ? value.Numbers[index] : 0;
    // A double holds integers exactly only up to 2^53, so 9007199254740993 would go out as
    // 9007199254740992. Int64 and UInt64 therefore use Whole, and the double only where Whole has
    // no such element.
    const std::int64_t whole = index < value.Whole.size() ? value.Whole[index] : static_cast<std::int64_t>(number);
    switch (value.Type) {
    case kBoolean: Boolean(number != 0); break;
    // Converting a negative double straight to an unsigned type is undefined; by way of int64, -1
    // is cut to 0xFF as the encoding wants it.
    case kSByte: case kByte: Byte(static_cast<std::uint8_t>(static_cast<std::int64_t>(number))); break;
    case kInt16: case kUInt16: UInt16(static_cast<std::uint16_t>(static_cast<std::int64_t>(number))); break;
    case kInt32: case kUInt32: case kStatusCode:
        UInt32(static_cast<std::uint32_t>(static_cast<std::int64_t>(number)));
        break;
    case kInt64: case kUInt64: case kDateTime: Int64(value.Type == kDateTime ? static_cast<std::int64_t>(number) : whole); break;
    case kFloat: Float(static_cast<float>(number)); break;
    case kDouble: Double(number); break;
    default: String(index < value.Texts.size() ? value.Texts[index] : std::string()); break;
    }
}

void TWriter::Variant(const TVariant& value) {
    if (value.Type == kNull) {
        Byte(0);
        return;
    }
    // An Int32 array starts with 0x86, type 6 plus the array bit, and then its length. A scalar
    // has no length and writes exactly one element, even from empty vectors.
    Byte(static_cast<std::uint8_t>(value.Type | (value.IsArray ? kVariantArray : 0)));
    const std::size_t count = IsTextType(value.Type) ? value.Texts.size() : value.Numbers.size();
    if (value.IsArray) Int32(static_cast<std::int32_t>(count));
    for (std::size_t i = 0; i < (value.IsArray ? count : 1); ++i) Scalar(value, i);
}

void TWriter::DataValue(const TVariant& value) {
    Byte(kDvValue);
    Variant(value);
}

// Overwrites four bytes already written, as for a length known only later. The buffer does not
// grow here, so at + 4 may not pass Size().
void TWriter::PatchUInt32(std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) Bytes_[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// ---- reader

void TReader::Need(std::size_t count) const {
    // Compares with the bytes left instead of adding to At_, so a huge count cannot wrap around.
    if (count > Left()) throw EUABinary("message ends early");
}

std::uint64_t TReader::Little(int count) {
    Need(count);
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i)
        value |= static_cast<std::uint64_t>(static_cast<unsigned char>(Bytes_[At_ + i])) << (8 * i);
    At_ += count;
    return value;
}

std::uint8_t TReader::Byte() { return static_cast<std::uint8_t>(Little(1)); }

double TReader::Double() {
    const std::uint64_t bits = Little(8);
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

float TReader::Float() {
    const std::uint32_t bits = static_cast<std::uint32_t>(Little(4));
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::string TReader::String() {
    const std::int32_t length = Int32();
    if (length < 0) return {};
    if (length > kMaxStringBytes) throw EUABinary("string longer than allowed");
    Need(static_cast<std::size_t>(length));
    std::string text = Bytes_.substr(At_, static_cast<std::size_t>(length));
    At_ += static_cast<std::size_t>(length);
    return text;
}

std::size_t TReader::ArrayLength(std::size_t minElementBytes) {
    const std::int32_t length = Int32();
    if (length <= 0) return 0;
    if (length > kMaxArrayLength) throw EUABinary("array longer than allowed");
    // The count is at most 100000 by now, so the product cannot overflow. With 40 bytes left, 50
    // elements of one byte are refused before a caller loops over them.
    if (static_cast<std::size_t>(length) * minElementBytes > Left()) throw EUABinary("array longer than the message");
    return static_cast<std::size_t>(length);
}

void TReader::Skip(std::size_t count) {
    Need(count);
    At_ += count;
}

TNodeId TReader::NodeId() {
    const std::uint8_t form = Byte();
    TNodeId node;
    switch (form & 0x3F) {
    case kTwoByte: node.Number = Byte(); break;
    case kFourByte:
        node.Namespace = Byte();
        node.Number = UInt16();
        break;
    case kNumericNode:
        node.Namespace = UInt16();
        node.Number = UInt32();
        break;
    case kStringNode:
    case kOpaqueNode:
        node.Namespace = UInt16();
        node.Kind = static_cast<TNodeId::TKind>(form & 0x3F);
        node.Text = String();
        break;
    case kGuidNode:
        node.Namespace = UInt16();
        node.Kind = TNodeId::Guid;
        Need(16);
        node.Text = Bytes_.substr(At_, 16);
        At_ += 16;
        break;
    default: throw EUABinary("unknown NodeId encoding");
    }
    // Both fields are read only to get past them, or the next read would start on their bytes. The
    // node keeps the namespace number it came with.
    if ((form & kExpandedUri) != 0) String();
    if ((form & kExpandedServer) != 0) UInt32();
    return node;
}

TNodeId TReader::ExpandedNodeId() { return NodeId(); }

std::string TReader::QualifiedName() {
    UInt16();
    return String();
}

std::string TReader::LocalizedText() {
    const std::uint8_t mask = Byte();
    if ((mask & 0x01) != 0) String();
    return (mask & 0x02) != 0 ? String() : std::string();
}

std::uint32_t TReader::ExtensionObject(std::string& body) {
    const TNodeId type = NodeId();
    const std::uint8_t encoding = Byte();
    body.clear();
    if (encoding == 1 || encoding == 2) body = String();
    else if (encoding != 0) throw EUABinary("unknown extension object encoding");
    // A server's own type in another namespace can have the same number as a standard type; the
    // result 0 keeps a caller from mistaking one for the other.
    return type.Kind != TNodeId::Numeric || type.Namespace != 0 ? 0 : type.Number;
}

// Reads one element and appends to all three vectors, with zero or an empty text where the type
// gives none, so index i means the same element in each. Types that are only passed by are still
// read to their end, which leaves At_ at the next element.
void TReader::ScalarInto(std::uint8_t type, TVariant& value) {
    double number = 0;
    std::int64_t whole = 0;
    std::string text;
    switch (type) {
    case kBoolean: number = Byte() != 0 ? 1 : 0; break;
    case kSByte: number = static_cast<std::int8_t>(Byte()); break;
    case kByte: number = Byte(); break;
    case kInt16: number = static_cast<std::int16_t>(UInt16()); break;
    case kUInt16: number = UInt16(); break;
    case kInt32: number = Int32(); break;
    case kUInt32: case kStatusCode: number = UInt32(); break;
    case kInt64: case kDateTime: whole = Int64(); number = static_cast<double>(whole); break;
    // Whole takes the same 64 bits as a signed number: 2^64 - 1 is -1 there and about 1.8e19 in
    // Numbers. Writing Whole as UInt64 gives the same bits again.
    case kUInt64: {
        const std::uint64_t bits = static_cast<std::uint64_t>(Int64());
        whole = static_cast<std::int64_t>(bits);
        number = static_cast<double>(bits);
        break;
    }
    case kFloat: number = Float(); break;
    case kDouble: number = Double(); break;
    case kString: case kByteString: case kXmlElement: text = String(); break;
    case kGuid: Skip(16); break;
    case kNodeIdType: case kExpandedNodeId: text = NodeIdText(NodeId()); break;
    case kQualifiedName: text = QualifiedName(); break;
    case kLocalizedText: text = LocalizedText(); break;
    case kExtensionObject: ExtensionObject(text); text.clear(); break;
    case kDataValue: DataValue(); break;
    case kVariant: Variant(); break;
    case kDiagnosticInfo: DiagnosticInfo(); break;
    default: throw EUABinary("unknown variant type");
    }
    value.Numbers.push_back(number);
    value.Whole.push_back(whole);
    value.Texts.push_back(std::move(text));
}

TVariant TReader::Variant() {
    // Raised on entry and lowered on return, the counter holds the present depth, and neighbours
    // in an array do not add up. An exception leaves it raised and At_ inside the message, so the
    // reader cannot go on after one.
    if (++Depth_ > kMaxNesting) throw EUABinary("values nested too deeply");
    const std::uint8_t mask = Byte();
    TVariant value;
    value.Type = mask & 0x3F;
    value.IsArray = (mask & kVariantArray) != 0;
    if (value.Type > kDiagnosticInfo) throw EUABinary("unknown variant type");
    if (value.Type != kNull) {
        const std::size_t count = value.IsArray ? ArrayLength() : 1;
        for (std::size_t i = 0; i < count; ++i) ScalarInto(value.Type, value);
    }
    // The dimensions are read past and dropped: a 2 by 3 matrix stays a flat list of six elements.
    if (value.IsArray && (mask & kVariantDimensions) != 0) {
        const std::size_t dimensions = ArrayLength(4);
        for (std::size_t i = 0; i < dimensions; ++i) Int32();
    }
    --Depth_;
    return value;
}

TDataValue TReader::DataValue() {
    if (++Depth_ > kMaxNesting) throw EUABinary("values nested too deeply");
    const std::uint8_t mask = Byte();
    TDataValue value;
    // A field whose bit is not set keeps its default, so a missing status reads as 0, which means
    // good.
    if ((mask & kDvValue) != 0) {
        value.HasValue = true;
        value.Value = Variant();
    }
    if ((mask & kDvStatus) != 0) value.Status = UInt32();
    if ((mask & kDvSourceTime) != 0) value.SourceTime = Int64();
    if ((mask & kDvSourcePico) != 0) UInt16();
    if ((mask & kDvServerTime) != 0) value.ServerTime = Int64();
    if ((mask & kDvServerPico) != 0) UInt16();
    --Depth_;
    return value;
}

void TReader::DiagnosticInfo() {
    if (++Depth_ > kMaxNesting) throw EUABinary("values nested too deeply");
    const std::uint8_t mask = Byte();
    for (std::uint8_t bit : {0x01, 0x02, 0x04, 0x08})
        if ((mask & bit) != 0) Int32();
    if ((mask & 0x10) != 0) String();
    if ((mask & 0x20) != 0) UInt32();
    if ((mask & 0x40) != 0) DiagnosticInfo();
    --Depth_;
}

void TReader::SkipDiagnosticInfos() {
    const std::size_t count = ArrayLength();
    for (std::size_t i = 0; i < count; ++i) DiagnosticInfo();
}

} // namespace kq::links::opc::ua
