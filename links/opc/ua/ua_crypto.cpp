/*
 * Wraps OpenSSL calls in functions that take and return raw bytes in strings, so that callers
 * handle no OpenSSL buffers. The symmetric part passes both AES directions through one routine and
 * builds key derivation on the HMAC; the RSA part works on a key handle that copies of a key
 * object share. OpenSSL's contexts live in small owners that free them when a function returns or
 * raises. Failures end in one helper that raises, except in signature verification, which answers
 * false, so its result must be tested.
 */
#include "links/opc/ua/ua_crypto.h"

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

#include "links/opc/ua/ua_status.h"

namespace kq::links::opc::ua {

namespace {

constexpr std::size_t kAesBlock = 16;

// Never returns, so the code after a failed check can rely on what was checked.
[[noreturn]] void CryptoFailed(const std::string& what) {
    throw EUAError("The security check failed: " + what + ".", kBadSecurityChecksFailed);
}

const unsigned char* Bytes(const std::string& text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

unsigned char* Bytes(std::string& text) {
    return reinterpret_cast<unsigned char*>(text.data());
}

// Creation may yield null here, unlike in TKeyContext, so the user of this context tests it before
// the first call.
struct TCipherContext {
    EVP_CIPHER_CTX* Context = EVP_CIPHER_CTX_new();
    ~TCipherContext() { EVP_CIPHER_CTX_free(Context); }
};

struct TKeyContext {
    EVP_PKEY_CTX* Context;
    explicit TKeyContext(EVP_PKEY* key) : Context(EVP_PKEY_CTX_new(key, nullptr)) {
        if (Context == nullptr) CryptoFailed("no key context");
    }
    ~TKeyContext() { EVP_PKEY_CTX_free(Context); }
};

struct TDigestContext {
    EVP_MD_CTX* Context = EVP_MD_CTX_new();
    ~TDigestContext() { EVP_MD_CTX_free(Context); }
};

// Encrypts and decrypts alike. The key's length picks the cipher: 16 bytes give AES-128, 32 give
// AES-256, and another length, such as 24, is refused.
std::string Aes(bool encrypt, const std::string& key, const std::string& iv, const std::string& data) {
    if (data.size() % kAesBlock != 0) CryptoFailed("encrypted data of a size that is no whole number of blocks");
    const EVP_CIPHER* cipher = key.size() == 16 ? EVP_aes_128_cbc() : key.size() == 32 ? EVP_aes_256_cbc() : nullptr;
    if (cipher == nullptr || iv.size() != kAesBlock) CryptoFailed("a symmetric key of the wrong size");
    TCipherContext context;
    // OpenSSL asks for room for one block more than the input in the output buffer; the resize
    // below cuts it to what was written.
    std::string out(data.size() + kAesBlock, '\0');
    int written = 0, last = 0;
    // With padding switched off, the output is as long as the input, and the caller must add and
    // strip any padding of its own.
    if (context.Context == nullptr ||
        EVP_CipherInit_ex(context.Context, cipher, nullptr, Bytes(key), Bytes(iv), encrypt ? 1 : 0) != 1 ||
        EVP_CIPHER_CTX_set_padding(context.Context, 0) != 1 ||
        EVP_CipherUpdate(context.Context, Bytes(out), &written, Bytes(data), static_cast<int>(data.size())) != 1 ||
        EVP_CipherFinal_ex(context.Context, Bytes(out) + written, &last) != 1)
        CryptoFailed("AES failed");
    out.resize(static_cast<std::size_t>(written + last));
    return out;
}

// Must run after the encrypt or decrypt init, which sets the operation these settings apply to.
// Both directions share it because a block decrypts only with the digests it was encrypted with.
void SetOaep(EVP_PKEY_CTX* context) {
    if (EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_OAEP_PADDING) != 1 ||
        EVP_PKEY_CTX_set_rsa_oaep_md(context, EVP_sha1()) != 1 || EVP_PKEY_CTX_set_rsa_mgf1_md(context, EVP_sha1()) != 1)
        CryptoFailed("OAEP is not available");
}

} // namespace

std::string RandomBytes(std::size_t count) {
    std::string bytes(count, '\0');
    if (RAND_bytes(Bytes(bytes), static_cast<int>(count)) != 1) CryptoFailed("no random bytes");
    return bytes;
}

std::string Sha1(const std::string& bytes) {
    std::string digest(20, '\0');
    unsigned int size = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), Bytes(digest), &size, EVP_sha1(), nullptr) != 1) CryptoFailed("SHA-1 failed");
    return digest;
}

std::string HmacSha256(const std::string& key, const std::string& data) {
    std::string mac(32, '\0');
    unsigned int size = 0;
    if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), Bytes(data), data.size(), Bytes(mac), &size) ==
        nullptr)
        CryptoFailed("HMAC failed");
    return mac;
}

// Each round advances the chain value a by one HMAC and appends the HMAC of a and the seed, 32
// bytes. For a length of 80, three rounds give 96 bytes, and the last 16 are cut off. The same
// secret and seed always give the same bytes, so two sides can derive equal keys.
std::string PSha256(const std::string& secret, const std::string& seed, std::size_t length) {
    std::string out;
    std::string a = seed;
    while (out.size() < length) {
        a = HmacSha256(secret, a);
        out += HmacSha256(secret, a + seed);
    }
    out.resize(length);
    return out;
}

bool SameBytes(const std::string& first, const std::string& second) {
    // Lengths are compared first, since CRYPTO_memcmp reads the same count from both; a difference
    // in length therefore answers at once.
    return first.size() == second.size() && CRYPTO_memcmp(first.data(), second.data(), first.size()) == 0;
}

std::string AesCbcEncrypt(const std::string& key, const std::string& iv, const std::string& data) {
    return Aes(true, key, iv, data);
}

std::string AesCbcDecrypt(const std::string& key, const std::string& iv, const std::string& data) {
    return Aes(false, key, iv, data);
}

// ---- RSA

TRsaKey TRsaKey::Generate(int bits) {
    EVP_PKEY* key = EVP_RSA_gen(static_cast<unsigned int>(bits));
    if (key == nullptr) CryptoFailed("no RSA key could be made");
    // The shared pointer takes over the key and frees it with the last copy of the TRsaKey.
    return TRsaKey(std::shared_ptr<EVP_PKEY>(key, EVP_PKEY_free));
}

TRsaKey TRsaKey::FromPrivatePem(const std::string& pem) {
    // The BIO reads the text in place without copying it, so pem must stay alive until the BIO is
    // freed.
    BIO* memory = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    EVP_PKEY* key = memory == nullptr ? nullptr : PEM_read_bio_PrivateKey(memory, nullptr, nullptr, nullptr);
    BIO_free(memory);
    // Both a failed parse and a key of another kind end here; EVP_PKEY_free accepts null.
    if (key == nullptr || EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA) {
        EVP_PKEY_free(key);
        CryptoFailed("the private key file holds no RSA key");
    }
    return TRsaKey(std::shared_ptr<EVP_PKEY>(key, EVP_PKEY_free));
}

std::string TRsaKey::PrivatePem() const {
    BIO* memory = BIO_new(BIO_s_mem());
    // No cipher is given, so the PEM text holds the private key unencrypted.
    if (memory == nullptr || PEM_write_bio_PrivateKey(memory, Key_.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1) {
        BIO_free(memory);
        CryptoFailed("the private key could not be written");
    }
    char* data = nullptr;
    const long size = BIO_get_mem_data(memory, &data);
    std::string pem(data, static_cast<std::size_t>(size));
    // The pointer leads into the BIO's own buffer, so the text is copied out first, then the
    // buffer is wiped before it is released. The returned string still holds the key.
    OPENSSL_cleanse(data, static_cast<std::size_t>(size));
    BIO_free(memory);
    return pem;
}

std::size_t TRsaKey::Bytes() const {
    return Key_ == nullptr ? 0 : static_cast<std::size_t>(EVP_PKEY_get_size(Key_.get()));
}

std::size_t TRsaKey::PlainBlockBytes() const {
    // OAEP takes two SHA-1 digests and two bytes of every block.
    return Bytes() - 42;
}

// With a 2048-bit key a block is 256 bytes and holds 214 plain bytes, so 300 bytes are split into
// 214 and 86 and give 512 encrypted bytes. Empty input gives empty output.
std::string TRsaKey::Encrypt(const std::string& plain) const {
    const std::size_t block = PlainBlockBytes();
    std::string cipher;
    for (std::size_t at = 0; at < plain.size(); at += block) {
        TKeyContext context(Key_.get());
        if (EVP_PKEY_encrypt_init(context.Context) != 1) CryptoFailed("RSA encryption failed");
        SetOaep(context.Context);
        const std::string part = plain.substr(at, block);
        std::string out(Bytes(), '\0');
        std::size_t size = out.size();
        // Inside the class, Bytes means the key's size, so the pointer helper needs its namespace.
        if (EVP_PKEY_encrypt(context.Context, ua::Bytes(out), &size, ua::Bytes(part), part.size()) != 1)
            CryptoFailed("RSA encryption failed");
        cipher += out.substr(0, size);
    }
    return cipher;
}

std::string TRsaKey::Decrypt(const std::string& cipher) const {
    const std::size_t block = Bytes();
    // An absent key has size 0 and is refused here, before the division by it.
    if (block == 0 || cipher.size() % block != 0) CryptoFailed("encrypted data of a size that is no whole number of blocks");
    std::string plain;
    for (std::size_t at = 0; at < cipher.size(); at += block) {
        TKeyContext context(Key_.get());
        if (EVP_PKEY_decrypt_init(context.Context) != 1) CryptoFailed("RSA decryption failed");
        SetOaep(context.Context);
        std::string out(block, '\0');
        // Goes in as the buffer's room and comes back as the plain length of this block, which may
        // be shorter than the block.
        std::size_t size = out.size();
        if (EVP_PKEY_decrypt(context.Context, ua::Bytes(out), &size, ua::Bytes(cipher) + at, block) != 1)
            CryptoFailed("a block that does not decrypt with this key");
        plain += out.substr(0, size);
    }
    return plain;
}

// No padding is set, so OpenSSL's default for RSA keys applies, PKCS #1 v1.5. The data is hashed
// here; callers pass the message itself, not a digest.
std::string TRsaKey::Sign(const std::string& data) const {
    TDigestContext context;
    std::string signature(Bytes(), '\0');
    std::size_t size = signature.size();
    if (context.Context == nullptr ||
        EVP_DigestSignInit(context.Context, nullptr, EVP_sha256(), nullptr, Key_.get()) != 1 ||
        EVP_DigestSign(context.Context, ua::Bytes(signature), &size, ua::Bytes(data), data.size()) != 1)
        CryptoFailed("signing failed");
    signature.resize(size);
    return signature;
}

// An absent key, an OpenSSL error and a signature that does not match all answer false, without
// telling them apart.
bool TRsaKey::Verify(const std::string& data, const std::string& signature) const {
    TDigestContext context;
    return context.Context != nullptr && Key_ != nullptr &&
           EVP_DigestVerifyInit(context.Context, nullptr, EVP_sha256(), nullptr, Key_.get()) == 1 &&
           EVP_DigestVerify(context.Context, ua::Bytes(signature), signature.size(), ua::Bytes(data), data.size()) == 1;
}

} // namespace kq::links::opc::ua
