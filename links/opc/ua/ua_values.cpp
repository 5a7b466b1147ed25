/*
 * Converts values between UA variants and the OPC client's values, and turns UA status codes into
 * qualities, result codes and text. The work rests on two constant tables searched from the top,
 * so the order of rows decides wherever a key occurs twice. Values pass through Scalar on the way
 * to the client and through AppendScalar on the way back, one element at a time, and both rely on
 * the type that CanonicalType gives. Nothing is kept between calls.
 */
#include "links/opc/ua/ua_values.h"

#include "links/opc/ua/ua_client.h"

namespace kq::links::opc::ua {

namespace {

struct TTypePair {
    std::uint8_t Builtin;
    std::uint16_t Canonical;
};

// Each built-in type has one row, but some variant types have several. BuiltinOf takes the first
// match, so kVtText leads back to kString and kVtUI4 to kUInt32; those rows must stay ahead of the
// others with the same variant type.
const TTypePair kTypes[] = {
    {kBoolean, kVtBool}, {kSByte, kVtI1},   {kByte, kVtUI1},    {kInt16, kVtI2},     {kUInt16, kVtUI2},
    {kInt32, kVtI4},     {kUInt32, kVtUI4}, {kInt64, kVtI8},    {kUInt64, kVtUI8},   {kFloat, kVtR4},
    {kDouble, kVtR8},    {kString, kVtText}, {kDateTime, kVtDate}, {kStatusCode, kVtUI4},
    {kLocalizedText, kVtText}, {kNodeIdType, kVtText}, {kQualifiedName, kVtText},
};

// A bad status that the OPC client sees as its own result code, or as an item quality.
struct TStatusMapping {
    std::uint32_t Status;
    HRESULT Result;      // S_OK: the item reads with a bad quality instead
    std::uint16_t Quality;
    const char* Text;    // what the result means; the status's name follows it
};

// Status has its low 16 bits clear because the lookups mask them off. Where rows share a Result,
// the first supplies the text when no status matches: OPC_E_BADRIGHTS alone is explained by
// 0x803B0000. The S_OK rows need their empty text, which keeps ResultText from describing success
// as a fault.
const TStatusMapping kStatusMappings[] = {
    {0x80340000, OPC_E_UNKNOWNITEMID, 0x04, "The item ID is not defined in the server address space"},
    {0x80330000, OPC_E_INVALIDITEMID, 0x04, "The item ID does not conform to the server's syntax"},
    {0x803B0000, OPC_E_BADRIGHTS, 0x04, "The item's access rights do not allow the operation"},
    {0x803A0000, OPC_E_BADRIGHTS, 0x04, "The item's access rights do not allow the operation"},
    {0x801F0000, OPC_E_BADRIGHTS, 0x04, "The item's access rights do not allow the operation"},
    {0x80740000, OPC_E_BADTYPE, 0x04, "The server cannot convert the data type"},
    {0x803C0000, OPC_E_RANGE, 0x04, "The value is out of range"},
    {kBadNotConnected, RPC_SERVER_UNAVAILABLE, 0x08, "The OPC UA server cannot be reached"},
    {kBadConnectionClosed, RPC_SERVER_UNAVAILABLE, 0x18, "The OPC UA server closed the connection"},
    {kBadCommunicationError, RPC_SERVER_UNAVAILABLE, 0x18, "Communication with the OPC UA server failed"},
    // How a server ends the connection when it shuts down: a communication failure as well.
    {0x800C0000, RPC_SERVER_UNAVAILABLE, 0x18, "The OPC UA server ended the connection"},  // BadShutdown
    {0x800E0000, RPC_SERVER_UNAVAILABLE, 0x18, "The OPC UA server ended the connection"},  // BadServerHalted
    {0x80260000, RPC_SERVER_UNAVAILABLE, 0x18, "The OPC UA server ended the connection"},  // BadSessionClosed
    {0x80860000, RPC_SERVER_UNAVAILABLE, 0x18, "The OPC UA server ended the connection"},  // BadSecureChannelClosed
    {kBadTimeout, Code(kBadTimeout), 0x18, "The OPC UA server did not answer in time"},
    {kBadDecodingError, Code(kBadDecodingError), 0x18, "The OPC UA server sent a malformed message"},
    {0x808D0000, S_OK, 0x1C, ""},  // BadOutOfService
    {0x808B0000, S_OK, 0x0C, ""},  // BadDeviceFailure
    {0x808C0000, S_OK, 0x10, ""},  // BadSensorFailure
    {0x80890000, S_OK, 0x04, ""},  // BadConfigurationError
    {0x80320000, S_OK, 0x20, ""},  // BadWaitingForInitialData
};

// Ticks of 100 ns in a day: 86400 seconds times 10000000.
constexpr long double kFileTimeDay = 864000000000.0L;
// From 1601-01-01, where UA time starts, to 1899-12-30, day zero of a variant date. 1970-01-01 is
// day 134774 of the first count and day 25569 of the second; the difference is 109205.
constexpr long double kDaysFrom1601To1899 = 109205.0L;

// The top bit alone decides; good (00) and uncertain (01) in the two highest bits both count as
// not bad.
bool IsBad(std::uint32_t status) { return (status & 0x80000000) != 0; }

TOPCValue Scalar(const TVariant& value, std::size_t index, std::uint16_t canonical) {
    if (canonical == kVtText) return TOPCValue::Text(value.Texts[index]);
    // A variant's true is -1, all bits set, while the UA side holds 1.
    if (canonical == kVtBool) return TOPCValue::Number(value.Numbers[index] != 0 ? -1 : 0, kVtBool);
    // 116444736000000000 ticks make 134774 days, less 109205 gives 25569, which is 1970-01-01. The
    // long double constants keep the fraction that holds the time of day.
    if (canonical == kVtDate) return TOPCValue::Number(value.Whole[index] / kFileTimeDay - kDaysFrom1601To1899, kVtDate);
    // 64-bit integers come from Whole, since the doubles in Numbers are exact only up to 2^53. The
    // unsigned type is stored as its bit pattern, so a stored -1 reads as 18446744073709551615.
    if (canonical == kVtI8 || canonical == kVtUI8)
        return TOPCValue::Number(canonical == kVtI8 ? static_cast<long double>(value.Whole[index])
                                                    : static_cast<long double>(static_cast<std::uint64_t>(value.Whole[index])),
                                 canonical);
    return TOPCValue::Number(value.Numbers[index], canonical);
}

void AppendScalar(const TOPCValue& value, std::uint8_t builtin, TVariant& into) {
    const std::uint16_t canonical = CanonicalType(builtin, false);
    // Conversion comes before the first push_back, so an element that does not convert adds
    // nothing to the variant.
    const TOPCValue converted = ConvertScalar(value, canonical);
    if (canonical == kVtText) {
        into.Texts.push_back(converted.AsText());
        return;
    }
    long double number = converted.AsNumber();
    // The inverse of the step in Scalar: 25569 plus 109205 is 134774 days, or 116444736000000000
    // ticks.
    if (canonical == kVtDate) number = (number + kDaysFrom1601To1899) * kFileTimeDay;
    if (canonical == kVtBool) number = number != 0 ? 1 : 0;
    // Numbers and Whole both get an entry, so one index serves both; Whole keeps the digits of a
    // large integer that the double rounds away.
    into.Numbers.push_back(static_cast<double>(number));
    // Values from 2^63 up do not fit a signed integer, and converting them directly would be
    // undefined. Going through the unsigned type keeps their bit pattern, which Scalar turns back.
    into.Whole.push_back(canonical == kVtUI8 ? static_cast<std::int64_t>(static_cast<std::uint64_t>(number))
                                             : static_cast<std::int64_t>(number));
}

} // namespace

std::uint16_t CanonicalType(std::uint8_t builtin, bool isArray) {
    for (const TTypePair& pair : kTypes)
        if (pair.Builtin == builtin) return static_cast<std::uint16_t>(pair.Canonical | (isArray ? kVtArray : 0));
    return kVtEmpty;
}

std::uint8_t BuiltinOf(std::uint16_t canonical) {
    // The array flag is masked off first, so an array type finds the built-in type of its
    // elements.
    for (const TTypePair& pair : kTypes)
        if (pair.Canonical == (canonical & ~kVtArray)) return pair.Builtin;
    return kNull;
}

TOPCValue ToOPCValue(const TVariant& value) {
    const std::uint16_t canonical = CanonicalType(value.Type, false);
    if (canonical == kVtEmpty || (value.Numbers.empty() && !value.IsArray)) return {};
    if (!value.IsArray) return Scalar(value, 0, canonical);
    const int count = static_cast<int>(value.Numbers.size());
    // The bounds are inclusive: three elements give 0 to 2.
    TOPCValue array = TOPCValue::Array(canonical, {{0, count - 1}});
    for (int i = 0; i < count; ++i) array.Elements()[i] = Scalar(value, static_cast<std::size_t>(i), canonical);
    return array;
}

TVariant ToVariant(const TOPCValue& value, std::uint8_t builtin) {
    TVariant variant;
    variant.Type = builtin;
    variant.IsArray = value.IsArray();
    if (!variant.IsArray) {
        AppendScalar(value, builtin, variant);
        return variant;
    }
    // When an element does not convert, the exception discards the local variant, so the caller
    // never gets a partly filled array.
    for (const TOPCValue& element : value.Elements()) AppendScalar(element, builtin, variant);
    return variant;
}

std::uint16_t QualityOf(std::uint32_t status) {
    // Bit 30 separates uncertain from good: 0x40000000 gives 0x40 and 0 gives 0xC0.
    if (!IsBad(status)) return (status & 0x40000000) != 0 ? 0x40 : 0xC0;
    for (const TStatusMapping& mapping : kStatusMappings)
        if (mapping.Status == (status & 0xFFFF0000)) return mapping.Quality;
    return 0;
}

HRESULT ResultOf(std::uint32_t status) {
    if (!IsBad(status)) return S_OK;
    for (const TStatusMapping& mapping : kStatusMappings)
        if (mapping.Status == (status & 0xFFFF0000)) return mapping.Result;
    // The cleared low half is also the mark by which ResultText later recognises a UA status
    // passed on as a result.
    return Code(status & 0xFFFF0000);
}

std::string ResultText(HRESULT result, std::uint32_t status) {
    const TStatusMapping* meaning = nullptr;
    // The first row with this result is taken, and a later one replaces it only if its status is
    // the one asked for. OPC_E_BADRIGHTS with 0x803A0000 starts at the row of 0x803B0000 and moves
    // on to its own.
    for (const TStatusMapping& mapping : kStatusMappings)
        if (mapping.Result == result && *mapping.Text != '\0' && (meaning == nullptr || mapping.Status == status))
            meaning = &mapping;
    if (meaning != nullptr) return std::string(meaning->Text) + " (" + StatusName(meaning->Status) + ").";
    const std::uint32_t own = static_cast<std::uint32_t>(result);
    // Catches the codes that ResultOf passed through. An ordinary failure such as 0x80004005 has a
    // non-zero low half and gets an empty text.
    if (IsBad(own) && (own & 0xFFFF) == 0) return "OPC UA status " + StatusName(own) + ".";
    return {};
}

} // namespace kq::links::opc::ua
