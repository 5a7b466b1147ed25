/*
 * Holds the table of security policies and turns plain chunk parts into secured ones and back.
 * Sending pads, writes the final size into the header, signs header and padded plain part, and
 * encrypts everything after the header; receiving decrypts, checks the signature and only then
 * looks at the padding. The symmetric functions use keys from DeriveKeys, the asymmetric ones an
 * own and a peer RSA key. No state is kept between calls, and a failed check ends in Refuse, which
 * throws.
 */
#include "links/opc/ua/ua_security.h"

#include "links/opc/ua/ua_status.h"

namespace kq::links::opc::ua {

namespace {

// The secure policies share these sizes; what differs in key derivation is the AES key length,
// kept in the policy.
constexpr std::size_t kSigningKeyBytes = 32;
constexpr std::size_t kHmacBytes = 32;
constexpr std::size_t kAesBlockBytes = 16;
// RSA keys of both policies: 2048 to 4096 bits.
constexpr std::size_t kMinRsaBytes = 256, kMaxRsaBytes = 512;
// Both the length of the size field and its offset, as 3 bytes of type and 1 of chunk type precede
// it.
constexpr std::size_t kSizeField = 4;

// None must stay first, because PolicyNone returns element 0. Lookups hand out pointers into this
// table, which stay valid for the whole run and can be compared by address.
const TSecurityPolicy kPolicies[] = {
    {"None", "http://opcfoundation.org/UA/SecurityPolicy#None", false, 0, ""},
    {"Basic256Sha256", "http://opcfoundation.org/UA/SecurityPolicy#Basic256Sha256", true, 32,
     "http://www.w3.org/2001/04/xmlenc#rsa-oaep"},
    {"Aes128_Sha256_RsaOaep", "http://opcfoundation.org/UA/SecurityPolicy#Aes128_Sha256_RsaOaep", true, 16,
     "http://www.w3.org/2001/04/xmlenc#rsa-oaep"},
};

struct TModeName {
    TSecurityMode Mode;
    const char* Name;
};
// Invalid has no entry: ModeName falls back to "Invalid" for it, and ModeByName does not accept
// that word.
const TModeName kModes[] = {
    {TSecurityMode::None, "None"}, {TSecurityMode::Sign, "Sign"}, {TSecurityMode::SignAndEncrypt, "SignAndEncrypt"}};

[[noreturn]] void Refuse(const std::string& what) {
    throw EUAError("The security check failed: " + what + ".", kBadSecurityChecksFailed);
}

// Writes the size in little-endian order: 300 becomes the bytes 2C 01 00 00. Header must already
// hold its first 8 bytes.
void SetSize(std::string& header, std::size_t size) {
    for (std::size_t i = 0; i < kSizeField; ++i) header[kSizeField + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
}

// Padding bytes that fill Count bytes up to whole blocks: the padding size, that many bytes of it,
// and, with keys above 2048 bits, a byte with the size's high bits.
std::string Padding(std::size_t count, std::size_t block, std::size_t signatureSize, bool extraByte) {
    // The signature is counted because it is encrypted along with the padding. With 50 bytes,
    // blocks of 16 and a signature of 32, used is 83 and size is 13: 14 bytes of value 13 bring
    // the total to 96, six blocks.
    const std::size_t used = count + 1 + (extraByte ? 1 : 0) + signatureSize;
    const std::size_t size = (block - used % block) % block;
    // The size byte and the padding bytes have the same value, hence one run of size + 1. A size
    // of 0 still leaves one byte.
    std::string padding(size + 1, static_cast<char>(size & 0xFF));
    if (extraByte) padding += static_cast<char>(size >> 8);
    return padding;
}

// The plain part of Data (plain part, padding) after checking the padding.
std::string WithoutPadding(const std::string& data, bool extraByte) {
    const std::size_t sizeBytes = extraByte ? 2 : 1;
    if (data.size() < sizeBytes) Refuse("a chunk too short for its padding");
    // The low size byte equals the last padding byte; with an extra byte it is second to last, and
    // the final byte holds the high bits.
    const unsigned char low = static_cast<unsigned char>(data[data.size() - sizeBytes]);
    const std::size_t size = low + (extraByte ? static_cast<std::size_t>(static_cast<unsigned char>(data.back())) << 8 : 0);
    // Keeps the subtraction below from wrapping around.
    if (size + sizeBytes > data.size()) Refuse("padding longer than the chunk");
    const std::size_t start = data.size() - sizeBytes - size;
    // Covers the size byte and the padding but leaves out the extra byte, whose value differs.
    for (std::size_t i = start; i < data.size() - (extraByte ? 1 : 0); ++i)
        if (static_cast<unsigned char>(data[i]) != low) Refuse("damaged padding");
    return data.substr(0, start);
}

void CheckRsaKey(const TRsaKey& key) {
    if (key.Bytes() < kMinRsaBytes || key.Bytes() > kMaxRsaBytes) Refuse("an RSA key outside 2048 to 4096 bits");
}

} // namespace

const TSecurityPolicy& PolicyNone() {
    return kPolicies[0];
}

const TSecurityPolicy* PolicyByUri(const std::string& uri) {
    for (const TSecurityPolicy& policy : kPolicies)
        if (uri == policy.Uri) return &policy;
    return nullptr;
}

const TSecurityPolicy* PolicyByName(const std::string& name) {
    for (const TSecurityPolicy& policy : kPolicies)
        if (name == policy.Name) return &policy;
    return nullptr;
}

std::string PolicyNames() {
    std::string names;
    for (const TSecurityPolicy& policy : kPolicies) names += (names.empty() ? "" : ", ") + std::string(policy.Name);
    return names;
}

const char* ModeName(TSecurityMode mode) {
    for (const TModeName& entry : kModes)
        if (entry.Mode == mode) return entry.Name;
    return "Invalid";
}

std::optional<TSecurityMode> ModeByName(const std::string& name) {
    for (const TModeName& entry : kModes)
        if (name == entry.Name) return entry.Mode;
    return std::nullopt;
}

// Cuts one pseudorandom run into signing key, AES key and initialization vector, in that order.
// Basic256Sha256 takes 32 + 32 + 16 = 80 bytes, Aes128_Sha256_RsaOaep 32 + 16 + 16 = 64.
TSymmetricKeys DeriveKeys(const TSecurityPolicy& policy, const std::string& secret, const std::string& seed) {
    const std::string bytes = PSha256(secret, seed, kSigningKeyBytes + policy.EncryptionKeyBytes + kAesBlockBytes);
    return {bytes.substr(0, kSigningKeyBytes), bytes.substr(kSigningKeyBytes, policy.EncryptionKeyBytes),
            bytes.substr(kSigningKeyBytes + policy.EncryptionKeyBytes)};
}

std::size_t SymmetricBodyRoom(TSecurityMode mode, std::size_t chunkSize, std::size_t headerSize) {
    constexpr std::size_t kSequenceHeader = 8;
    std::size_t room = chunkSize - headerSize;
    // Only whole AES blocks can be filled, and one byte goes to the padding size. For a chunk of
    // 8192 with a header of 16, 8176 becomes 8175; less 32 for the signature and 8 for the
    // sequence header, 8135 remain. ChunkSize must be large enough for all these parts, as the
    // arithmetic is unsigned.
    if (mode == TSecurityMode::SignAndEncrypt) room = room / kAesBlockBytes * kAesBlockBytes - 1;
    if (mode != TSecurityMode::None) room -= kHmacBytes;
    return room - kSequenceHeader;
}

std::string SecureSymmetricChunk(TSecurityMode mode, const TSymmetricKeys& keys, std::string header,
                                 const std::string& plain) {
    if (mode == TSecurityMode::None) {
        SetSize(header, header.size() + plain.size());
        return header + plain;
    }
    const bool encrypt = mode == TSecurityMode::SignAndEncrypt;
    const std::string padded = encrypt ? plain + Padding(plain.size(), kAesBlockBytes, kHmacBytes, false) : plain;
    // The size has to be final before signing, since the signature covers the header. Encryption
    // does not change the length, because the padding already fills whole blocks.
    SetSize(header, header.size() + padded.size() + kHmacBytes);
    const std::string signature = HmacSha256(keys.Signing, header + padded);
    return header + (encrypt ? AesCbcEncrypt(keys.Encrypting, keys.Iv, padded + signature) : padded + signature);
}

std::string OpenSymmetricChunk(TSecurityMode mode, const TSymmetricKeys& keys, const std::string& chunk,
                               std::size_t headerSize) {
    if (chunk.size() < headerSize) Refuse("a chunk shorter than its header");
    std::string rest = chunk.substr(headerSize);
    if (mode == TSecurityMode::None) return rest;
    const bool encrypt = mode == TSecurityMode::SignAndEncrypt;
    // The signature lies inside the encrypted part, so decryption has to come first.
    if (encrypt) rest = AesCbcDecrypt(keys.Encrypting, keys.Iv, rest);
    if (rest.size() < kHmacBytes) Refuse("a chunk too short for its signature");
    const std::string signed_ = rest.substr(0, rest.size() - kHmacBytes);
    // The signature is computed over the header as received plus the decrypted part with its
    // padding, the same bytes the sender signed.
    if (!SameBytes(HmacSha256(keys.Signing, chunk.substr(0, headerSize) + signed_), rest.substr(signed_.size())))
        Refuse("a message whose signature does not match");
    // Mode Sign adds no padding, so there is none to remove.
    return encrypt ? WithoutPadding(signed_, false) : signed_;
}

std::string SecureAsymmetricChunk(const TRsaKey& own, const TRsaKey& peer, std::string header,
                                  const std::string& plain) {
    CheckRsaKey(peer);
    const std::size_t block = peer.PlainBlockBytes();
    // The own key sets the signature's length, while the peer's key, which encrypts, sets the
    // block size and whether the extra padding byte is needed.
    const std::string padded = plain + Padding(plain.size(), block, own.Bytes(), peer.Bytes() > kMinRsaBytes);
    // Divides without remainder thanks to the padding. With two 2048-bit keys a block holds 214
    // plain bytes: 132 bytes get 40 of padding, and with the signature of 256 make 428, two
    // blocks, sent as 512 bytes.
    const std::size_t blocks = (padded.size() + own.Bytes()) / block;
    SetSize(header, header.size() + blocks * peer.Bytes());
    const std::string signature = own.Sign(header + padded);
    return header + peer.Encrypt(padded + signature);
}

// The keys swap roles against sending: the own key decrypts, so it decides about the extra padding
// byte, and the peer's key gives the length of the signature at the end.
std::string OpenAsymmetricChunk(const TRsaKey& own, const TRsaKey& peer, const std::string& chunk,
                                std::size_t headerSize) {
    CheckRsaKey(peer);
    if (chunk.size() < headerSize) Refuse("a chunk shorter than its header");
    const std::string plain = own.Decrypt(chunk.substr(headerSize));
    if (plain.size() < peer.Bytes()) Refuse("a chunk too short for its signature");
    const std::string signed_ = plain.substr(0, plain.size() - peer.Bytes());
    if (!peer.Verify(chunk.substr(0, headerSize) + signed_, plain.substr(signed_.size())))
        Refuse("a message whose signature does not match the server's certificate");
    return WithoutPadding(signed_, own.Bytes() > kMinRsaBytes);
}

} // namespace kq::links::opc::ua
