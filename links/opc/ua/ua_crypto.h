#pragma once
// The cryptography of the secure channel, through OpenSSL: random bytes, SHA-1 thumbprints,
// HMAC-SHA256 and the P_SHA256 key derivation, AES in CBC mode without padding, and RSA keys that
// encrypt with OAEP (SHA-1) and sign with PKCS #1 v1.5 over SHA-256. Every failure raises EUAError with
// BadSecurityChecksFailed.

#include <cstddef>
#include <memory>
#include <string>

struct evp_pkey_st;

namespace kq::links::opc::ua {

std::string RandomBytes(std::size_t count);
std::string Sha1(const std::string& bytes);
std::string HmacSha256(const std::string& key, const std::string& data);
// P_SHA256(Secret, Seed) cut to Length bytes.
std::string PSha256(const std::string& secret, const std::string& seed, std::size_t length);
// Compares in a time that does not depend on where the texts differ.
bool SameBytes(const std::string& first, const std::string& second);
// AES-128 or AES-256 by the key's length; Data is a whole number of 16-byte blocks.
std::string AesCbcEncrypt(const std::string& key, const std::string& iv, const std::string& data);
std::string AesCbcDecrypt(const std::string& key, const std::string& iv, const std::string& data);

// An RSA key pair, or a public key alone.
class TRsaKey {
public:
    TRsaKey() = default;
    explicit TRsaKey(std::shared_ptr<evp_pkey_st> key) : Key_(std::move(key)) {}
    static TRsaKey Generate(int bits);
    static TRsaKey FromPrivatePem(const std::string& pem);
    std::string PrivatePem() const;

    bool Empty() const { return Key_ == nullptr; }
    // The modulus in bytes: the size of a signature and of an encrypted block.
    std::size_t Bytes() const;
    // The most plain bytes one encrypted block holds.
    std::size_t PlainBlockBytes() const;
    // Encrypts or decrypts block by block.
    std::string Encrypt(const std::string& plain) const;
    std::string Decrypt(const std::string& cipher) const;
    std::string Sign(const std::string& data) const;
    bool Verify(const std::string& data, const std::string& signature) const;
    evp_pkey_st* Handle() const { return Key_.get(); }

private:
    std::shared_ptr<evp_pkey_st> Key_;
};

} // namespace kq::links::opc::ua
