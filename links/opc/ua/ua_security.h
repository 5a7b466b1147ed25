#pragma once
// The security policies and modes of the secure channel, and the securing of its message chunks.
// OpenSecureChannel chunks are asymmetric: signed with the sender's private key (PKCS #1 v1.5,
// SHA-256) and encrypted with the receiver's public key (OAEP with SHA-1), also in mode Sign. Every other chunk
// is symmetric, with keys both sides derive from their nonces: signed with HMAC-SHA256, and in mode
// SignAndEncrypt padded and encrypted with AES-CBC. A chunk is handled as its header (message header
// up to and including the security header; its size field is set here) and its plain part
// (sequence header and body). Failed checks raise EUAError with BadSecurityChecksFailed.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "links/opc/ua/ua_crypto.h"

namespace kq::links::opc::ua {

enum class TSecurityMode : std::int32_t { Invalid = 0, None = 1, Sign = 2, SignAndEncrypt = 3 };

struct TSecurityPolicy {
    const char* Name; // "Basic256Sha256"
    const char* Uri;
    bool Secure;                    // false for None
    std::size_t EncryptionKeyBytes; // of AES
    const char* EncryptionAlgorithm; // the URI of its asymmetric encryption, named in encrypted user tokens
};

inline constexpr std::size_t kNonceBytes = 32;
inline constexpr const char* kRsaSha256Uri = "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256";

// None, Basic256Sha256, Aes128_Sha256_RsaOaep.
const TSecurityPolicy& PolicyNone();
const TSecurityPolicy* PolicyByUri(const std::string& uri);
const TSecurityPolicy* PolicyByName(const std::string& name);
// "None, Basic256Sha256, Aes128_Sha256_RsaOaep".
std::string PolicyNames();
const char* ModeName(TSecurityMode mode);
std::optional<TSecurityMode> ModeByName(const std::string& name);

struct TSymmetricKeys {
    std::string Signing, Encrypting, Iv;
};
// The keys of the side whose messages they secure: the client's from (server nonce, client nonce),
// the server's from (client nonce, server nonce).
TSymmetricKeys DeriveKeys(const TSecurityPolicy& policy, const std::string& secret, const std::string& seed);

// The most body bytes after the sequence header that one symmetric chunk of ChunkSize bytes holds.
std::size_t SymmetricBodyRoom(TSecurityMode mode, std::size_t chunkSize, std::size_t headerSize);
std::string SecureSymmetricChunk(TSecurityMode mode, const TSymmetricKeys& keys, std::string header,
                                 const std::string& plain);
// The plain part of a received chunk whose header takes HeaderSize bytes.
std::string OpenSymmetricChunk(TSecurityMode mode, const TSymmetricKeys& keys, const std::string& chunk,
                               std::size_t headerSize);

std::string SecureAsymmetricChunk(const TRsaKey& own, const TRsaKey& peer, std::string header,
                                  const std::string& plain);
std::string OpenAsymmetricChunk(const TRsaKey& own, const TRsaKey& peer, const std::string& chunk,
                                std::size_t headerSize);

} // namespace kq::links::opc::ua
