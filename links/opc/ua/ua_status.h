/*
 * Lets a failure travel as one exception that carries a number beside its message, so a handler
 * can branch on the code instead of parsing text. Each constant has its top bit set, which marks a
 * bad status, and its low 16 bits zero, the form that ua_values.cpp looks up after masking with
 * 0xFFFF0000.
 */
#pragma once
// The OPC UA status codes that the client raises itself, and its one exception: EUAError, a
// message with the status code of the failure.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace kq::links::opc::ua {

inline constexpr std::uint32_t kBadUnexpectedError = 0x80010000;
inline constexpr std::uint32_t kBadCommunicationError = 0x80050000;
inline constexpr std::uint32_t kBadDecodingError = 0x80070000;
inline constexpr std::uint32_t kBadTimeout = 0x800A0000;
inline constexpr std::uint32_t kBadCertificateInvalid = 0x80120000;
inline constexpr std::uint32_t kBadSecurityChecksFailed = 0x80130000;
inline constexpr std::uint32_t kBadCertificateTimeInvalid = 0x80140000;
inline constexpr std::uint32_t kBadCertificateUntrusted = 0x801A0000;
inline constexpr std::uint32_t kBadIdentityTokenRejected = 0x80210000;
inline constexpr std::uint32_t kBadNonceInvalid = 0x80240000;
inline constexpr std::uint32_t kBadSecurityModeRejected = 0x80540000;
inline constexpr std::uint32_t kBadSecurityPolicyRejected = 0x80550000;
inline constexpr std::uint32_t kBadApplicationSignatureInvalid = 0x80580000;
inline constexpr std::uint32_t kBadTcpEndpointUrlInvalid = 0x80830000;
inline constexpr std::uint32_t kBadSecureChannelTokenUnknown = 0x80870000;
inline constexpr std::uint32_t kBadSequenceNumberInvalid = 0x80880000;
inline constexpr std::uint32_t kBadNotConnected = 0x808A0000;
inline constexpr std::uint32_t kBadConnectionClosed = 0x80AE0000;
inline constexpr std::uint32_t kBadNoSubscription = 0x80790000;
inline constexpr std::uint32_t kBadRequestTooLarge = 0x80B80000;

// A handler for std::runtime_error still gets the message through what(). One that needs Status
// must catch this type, and by reference, since copying into the base class drops the field.
class EUAError : public std::runtime_error {
public:
    EUAError(const std::string& message, std::uint32_t status) : std::runtime_error(message), Status(status) {}
    std::uint32_t Status;
};

} // namespace kq::links::opc::ua
