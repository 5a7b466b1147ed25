#pragma once
// How OPC UA values and status codes appear to the OPC client: UA built-in types as the variant
// types the client converts, status codes as item qualities and result codes.

#include <cstdint>
#include <string>

#include "kernel/services/opc_value.h"
#include "links/opc/opc_interfaces.h"
#include "links/opc/ua/ua_binary.h"

namespace kq::links::opc::ua {

// The variant type of a UA built-in type (kVtEmpty for one the client does not convert).
std::uint16_t CanonicalType(std::uint8_t builtin, bool isArray);
// The UA built-in type behind a canonical variant type (kNull when there is none).
std::uint8_t BuiltinOf(std::uint16_t canonical);

TOPCValue ToOPCValue(const TVariant& value);
// The value as a variant of the built-in type; raises EOPCConversion when it does not convert.
TVariant ToVariant(const TOPCValue& value, std::uint8_t builtin);

std::uint16_t QualityOf(std::uint32_t status);
// S_OK for a good or uncertain status; the OPC result code of a bad one, else the status itself.
HRESULT ResultOf(std::uint32_t status);
// The text of a result code from this back end, naming the UA status behind it (Status, or the
// first status that gives the result where Status does not); empty for a code it does not know.
std::string ResultText(HRESULT result, std::uint32_t status = 0);

} // namespace kq::links::opc::ua
