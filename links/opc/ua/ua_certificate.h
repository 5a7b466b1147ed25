#pragma once
// X.509 certificates of OPC UA applications. A server's certificate is read from what the server
// sends; the program's own application instance certificate is made on first use (RSA 2048,
// SHA-256, the application URI in subjectAltName, the key usages OPC UA asks for) and kept with its
// private key in a folder of the user's: the key readable by the user only (0600, folders 0700).
// Beside it, the folder trusted/ holds the server certificates the user trusts.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "links/opc/ua/ua_crypto.h"

namespace kq::links::opc::ua {

struct TCertificate {
    std::string Der; // the certificate alone: the first one of a chain
    std::string Subject;
    std::string ApplicationUri;
    std::int64_t NotBefore = 0, NotAfter = 0; // seconds since 1970, UTC
    TRsaKey PublicKey;

    // The certificate at the start of Bytes (DER, alone or the first of a chain); raises EUAError
    // with BadCertificateInvalid when there is none.
    static TCertificate FromDer(const std::string& bytes);
    std::string Thumbprint() const { return Sha1(Der); }
    // The SHA-1 thumbprint in hexadecimal digits.
    std::string ThumbprintText() const;
    // "from 2026-12-16 to 2031-12-15".
    std::string ValidityText() const;
};

// The application URI of this program, in its certificate and in its sessions.
inline constexpr const char* kApplicationUri = "urn:korvantile:velastro:opcclient";

// A self-signed application instance certificate of Key, in DER, valid between the two times.
std::string MakeApplicationCertificate(const TRsaKey& key, const std::string& applicationUri, std::int64_t notBefore,
                                       std::int64_t notAfter);

class TCertificateStore {
public:
    explicit TCertificateStore(std::filesystem::path folder) : Folder_(std::move(folder)) {}
    const std::filesystem::path& Folder() const { return Folder_; }
    std::filesystem::path TrustedFolder() const { return Folder_ / "trusted"; }

    // The program's certificate and its key, made on first use and again once the old one expired.
    TCertificate OwnCertificate();
    TRsaKey OwnKey();

    bool IsTrusted(const TCertificate& certificate) const;
    void Trust(const TCertificate& certificate);
    // Raises EUAError for a server certificate that is not valid now (BadCertificateTimeInvalid) or
    // not trusted (BadCertificateUntrusted), with a message that says which and how to trust it.
    void Check(const TCertificate& certificate, const std::string& serverUrl) const;

private:
    void LoadOrMake();
    void MakeTrustedFolder() const;
    std::filesystem::path Folder_;
    std::mutex Lock_;
    std::optional<TCertificate> Own_;
    TRsaKey OwnKey_;
};

// The store in the user's data folder ("pki" in the program's folder of application data).
std::shared_ptr<TCertificateStore> UserCertificateStore();

} // namespace kq::links::opc::ua
