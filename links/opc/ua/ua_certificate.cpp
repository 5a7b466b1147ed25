/*
 * Reads X.509 certificates into TCertificate, makes the client's own self-signed one, and keeps it
 * on disk beside a folder of the server certificates the user trusts. OwnCertificate and OwnKey
 * take Lock_ and go through LoadOrMake, which uses the pair in memory, else the one on disk, else
 * makes and saves a new one. Check judges a server's certificate by its dates and then by the
 * trusted folder, which Trust fills. Refusals and failed steps leave as EUAError with a status
 * code for the caller.
 */
#include "links/opc/ua/ua_certificate.h"

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <ctime>
#include <fstream>
#include <iterator>
#include <system_error>

#include "links/opc/ua/ua_status.h"

namespace kq::links::opc::ua {

namespace {

namespace fs = std::filesystem;

constexpr int kKeyBits = 2048;
constexpr std::int64_t kValidSeconds = 5LL * 365 * 86400;
// A certificate made now is valid from an hour ago, for clocks that lag behind.
constexpr std::int64_t kClockSlack = 3600;

using TX509 = std::unique_ptr<X509, decltype(&X509_free)>;

[[noreturn]] void Invalid(const std::string& what) {
    throw EUAError("The certificate is invalid: " + what + ".", kBadCertificateInvalid);
}

std::int64_t Now() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

// The fields come out in UTC, so timegm turns them into seconds; mktime would shift them by the
// local time zone.
std::int64_t Seconds(const ASN1_TIME* time) {
    std::tm parts{};
    if (time == nullptr || ASN1_TIME_to_tm(time, &parts) != 1) Invalid("its validity dates cannot be read");
    return static_cast<std::int64_t>(timegm(&parts));
}

std::string DateText(std::int64_t seconds) {
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm parts{};
    gmtime_r(&time, &parts);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &parts);
    return text;
}

std::string NameText(const X509_NAME* name) {
    BIO* memory = BIO_new(BIO_s_mem());
    if (memory == nullptr) return {};
    // Without the ESC_MSB flag, letters outside ASCII stay readable UTF-8 in messages instead of
    // becoming backslash escapes.
    X509_NAME_print_ex(memory, name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
    char* data = nullptr;
    const long size = BIO_get_mem_data(memory, &data);
    // The memory belongs to the BIO, so the text is copied before BIO_free.
    std::string text(data, static_cast<std::size_t>(size));
    BIO_free(memory);
    return text;
}

// Returns the first non-empty URI among the subject's alternative names, which is where OPC UA
// puts the application URI, or an empty text when there is none. The decoded list is the caller's
// to free, and GENERAL_NAMES_free accepts null.
std::string UriOf(X509* certificate) {
    auto* names = static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(certificate, NID_subject_alt_name, nullptr, nullptr));
    std::string uri;
    for (int i = 0; names != nullptr && i < sk_GENERAL_NAME_num(names) && uri.empty(); ++i) {
        const GENERAL_NAME* name = sk_GENERAL_NAME_value(names, i);
        if (name->type == GEN_URI)
            uri.assign(reinterpret_cast<const char*>(ASN1_STRING_get0_data(name->d.uniformResourceIdentifier)),
                       static_cast<std::size_t>(ASN1_STRING_length(name->d.uniformResourceIdentifier)));
    }
    GENERAL_NAMES_free(names);
    return uri;
}

// A certificate file in DER or PEM form.
std::optional<TCertificate> ReadCertificateFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // PEM is turned into DER first, so that the Der of a certificate is the same whichever form
    // its file has; IsTrusted compares those bytes. A missing file gives no bytes, which FromDer
    // refuses, and so ends as nullopt too.
    if (bytes.rfind("-----BEGIN", 0) == 0) {
        BIO* memory = BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size()));
        X509* certificate = memory == nullptr ? nullptr : PEM_read_bio_X509(memory, nullptr, nullptr, nullptr);
        BIO_free(memory);
        if (certificate == nullptr) return std::nullopt;
        unsigned char* der = nullptr;
        // With der null, i2d_X509 allocates the buffer itself, and OPENSSL_free has to release it
        // after the copy.
        const int size = i2d_X509(certificate, &der);
        X509_free(certificate);
        if (size <= 0) return std::nullopt;
        bytes.assign(reinterpret_cast<const char*>(der), static_cast<std::size_t>(size));
        OPENSSL_free(der);
    }
    try {
        return TCertificate::FromDer(bytes);
    } catch (const EUAError&) {
        return std::nullopt;
    }
}

void MakePrivateFolder(const fs::path& folder) {
    fs::create_directories(folder);
    // create_directories leaves an existing folder's rights alone and subjects a new one's to the
    // umask, so they are set here in both cases.
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
}

void WriteFile(const fs::path& path, const std::string& bytes, mode_t mode) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    // The mode given to open counts only for a new file and is narrowed by the umask. fchmod sets
    // it for an existing file as well, and before the first byte is written, so a private key
    // never lies under wider rights. A short write counts as a failure.
    bool written = fd >= 0 && ::fchmod(fd, mode) == 0 &&
                   ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    // close stands first in the condition so that it runs even after a failed write; its own error
    // counts as well, since some file systems report a failed write only then.
    if (fd >= 0) written = ::close(fd) == 0 && written;
    if (!written)
        throw EUAError("The certificate file " + path.string() + " could not be written.", kBadCertificateInvalid);
}

bool AddExtension(X509* certificate, X509V3_CTX* context, int nid, const std::string& value) {
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, context, nid, value.c_str());
    // The certificate gets a copy of the extension, appended at the end, so this one is freed
    // whether or not that worked.
    const bool added = extension != nullptr && X509_add_ext(certificate, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return added;
}

// The host name as a DNS name may spell it.
std::string HostName() {
    // One byte is held back because gethostname may leave a name that was cut short without its
    // closing zero.
    char name[256] = {};
    gethostname(name, sizeof name - 1);
    // The name becomes part of the text "URI:...,DNS:..." for the alternative names, where a comma
    // would start a new entry. Only letters, digits, "-" and "." are kept, and "localhost" stands
    // in when nothing is left.
    std::string host;
    for (const char* c = name; *c != '\0'; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c)) || *c == '-' || *c == '.') host += *c;
    return host.empty() ? "localhost" : host;
}

} // namespace

TCertificate TCertificate::FromDer(const std::string& bytes) {
    const unsigned char* at = reinterpret_cast<const unsigned char*>(bytes.data());
    TX509 certificate(d2i_X509(nullptr, &at, static_cast<long>(bytes.size())), X509_free);
    if (certificate == nullptr) Invalid("it is no X.509 certificate");
    TCertificate result;
    // d2i_X509 has moved the pointer to the end of the first certificate, and only that part is
    // kept. A server may send its issuers' certificates behind its own: of 1200 + 900 bytes the
    // first 1200 stay, so comparisons are made on the server's certificate alone.
    result.Der.assign(bytes.data(), static_cast<std::size_t>(at - reinterpret_cast<const unsigned char*>(bytes.data())));
    result.Subject = NameText(X509_get_subject_name(certificate.get()));
    result.ApplicationUri = UriOf(certificate.get());
    result.NotBefore = Seconds(X509_get0_notBefore(certificate.get()));
    result.NotAfter = Seconds(X509_get0_notAfter(certificate.get()));
    EVP_PKEY* key = X509_get_pubkey(certificate.get());
    if (key == nullptr || EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA) {
        // No shared_ptr owns the key yet and Invalid throws, so it is freed by hand here;
        // EVP_PKEY_free accepts null.
        EVP_PKEY_free(key);
        Invalid("its key is no RSA key");
    }
    result.PublicKey = TRsaKey(std::shared_ptr<EVP_PKEY>(key, EVP_PKEY_free));
    return result;
}

std::string TCertificate::ThumbprintText() const {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned char c : Thumbprint()) {
        text += digits[c >> 4];
        text += digits[c & 15];
    }
    return text;
}

std::string TCertificate::ValidityText() const {
    return "from " + DateText(NotBefore) + " to " + DateText(NotAfter);
}

std::string MakeApplicationCertificate(const TRsaKey& key, const std::string& applicationUri, std::int64_t notBefore,
                                       std::int64_t notAfter) {
    TX509 certificate(X509_new(), X509_free);
    const std::string serial = RandomBytes(16);
    BIGNUM* number = BN_bin2bn(reinterpret_cast<const unsigned char*>(serial.data()), 16, nullptr);
    BN_clear_bit(number, 127); // a positive serial number
    X509_NAME* name = X509_NAME_new();
    const std::string host = HostName();
    X509V3_CTX context;
    // The chain stops at the first step that fails. Version 2 stands for X.509 v3, which the
    // extensions below need, and the same name as subject and issuer makes the certificate
    // self-signed.
    bool made = certificate != nullptr && number != nullptr && name != nullptr &&
                X509_set_version(certificate.get(), 2) == 1 &&
                BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate.get())) != nullptr &&
                X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                                           reinterpret_cast<const unsigned char*>("Korvantile Velastro OPC client"), -1,
                                           -1, 0) == 1 &&
                X509_NAME_add_entry_by_txt(name, "DC", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(host.c_str()),
                                           -1, -1, 0) == 1 &&
                X509_set_subject_name(certificate.get(), name) == 1 && X509_set_issuer_name(certificate.get(), name) == 1 &&
                ASN1_TIME_set(X509_getm_notBefore(certificate.get()), static_cast<std::time_t>(notBefore)) != nullptr &&
                ASN1_TIME_set(X509_getm_notAfter(certificate.get()), static_cast<std::time_t>(notAfter)) != nullptr &&
                X509_set_pubkey(certificate.get(), key.Handle()) == 1;
    // The certificate holds copies of the serial number and the name, so both are freed on success
    // and failure alike.
    BN_free(number);
    X509_NAME_free(name);
    if (made) {
        // The certificate is named as its own issuer, which lets the authority key identifier be
        // taken from it.
        X509V3_set_ctx(&context, certificate.get(), certificate.get(), nullptr, nullptr, 0);
        X509V3_set_ctx_nodb(&context);
        // The order counts: the authority key identifier refers to the subject key identifier, so
        // that one is added before it, and the signature comes last because it covers everything
        // set until then.
        made = AddExtension(certificate.get(), &context, NID_basic_constraints, "critical,CA:FALSE") &&
               AddExtension(certificate.get(), &context, NID_key_usage,
                            "critical,digitalSignature,nonRepudiation,keyEncipherment,dataEncipherment,keyCertSign") &&
               AddExtension(certificate.get(), &context, NID_ext_key_usage, "serverAuth,clientAuth") &&
               AddExtension(certificate.get(), &context, NID_subject_key_identifier, "hash") &&
               AddExtension(certificate.get(), &context, NID_authority_key_identifier, "keyid:always") &&
               AddExtension(certificate.get(), &context, NID_subject_alt_name, "URI:" + applicationUri + ",DNS:" + host) &&
               X509_sign(certificate.get(), key.Handle(), EVP_sha256()) > 0;
    }
    unsigned char* der = nullptr;
    // A failure in any step above leaves size at 0, so the one test below covers them all.
    const int size = made ? i2d_X509(certificate.get(), &der) : 0;
    if (size <= 0) throw EUAError("The application certificate could not be made.", kBadCertificateInvalid);
    std::string bytes(reinterpret_cast<const char*>(der), static_cast<std::size_t>(size));
    OPENSSL_free(der);
    return bytes;
}

// ---- the store

void TCertificateStore::LoadOrMake() {
    // The callers hold Lock_, since Own_ and OwnKey_ change together here. The pair in memory
    // serves until its certificate expires, so a long run gets a new pair at the first call after
    // that.
    const fs::path certificatePath = Folder_ / "own" / "certificate.der";
    const fs::path keyPath = Folder_ / "own" / "private" / "private_key.pem";
    if (Own_ && Own_->NotAfter > Now()) return;
    std::error_code error;
    if (fs::exists(keyPath, error)) {
        // The key stays the user's alone, whoever loosened its rights.
        fs::permissions(keyPath, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, error);
        std::ifstream keyFile(keyPath, std::ios::binary);
        const std::string pem((std::istreambuf_iterator<char>(keyFile)), std::istreambuf_iterator<char>());
        const std::optional<TCertificate> certificate = ReadCertificateFile(certificatePath);
        try {
            TRsaKey key = TRsaKey::FromPrivatePem(pem);
            // The pair belongs together when the key signs what the certificate's key verifies.
            if (certificate && certificate->NotAfter > Now() && certificate->PublicKey.Verify("pair", key.Sign("pair"))) {
                Own_ = certificate;
                OwnKey_ = std::move(key);
                return;
            }
        } catch (const EUAError&) {
            // A damaged key is made again below.
        }
    }
    // Reached when the pair is missing, damaged, mismatched or expired. Key and certificate are
    // both made anew, so servers that trusted the old certificate have to be told to trust this
    // one.
    MakeTrustedFolder();
    MakePrivateFolder(Folder_ / "own");
    MakePrivateFolder(Folder_ / "own" / "private");
    TRsaKey key = TRsaKey::Generate(kKeyBits);
    const std::string der = MakeApplicationCertificate(key, kApplicationUri, Now() - kClockSlack, Now() + kValidSeconds);
    // If the second write fails, the new key lies beside an old certificate or none; the signature
    // test above notices that at the next call and a new pair is made. The members are set only
    // after both files are written.
    WriteFile(keyPath, key.PrivatePem(), 0600);
    WriteFile(certificatePath, der, 0644);
    Own_ = TCertificate::FromDer(der);
    OwnKey_ = std::move(key);
}

TCertificate TCertificateStore::OwnCertificate() {
    std::lock_guard guard(Lock_);
    LoadOrMake();
    return *Own_;
}

TRsaKey TCertificateStore::OwnKey() {
    std::lock_guard guard(Lock_);
    LoadOrMake();
    return OwnKey_;
}

bool TCertificateStore::IsTrusted(const TCertificate& certificate) const {
    std::error_code error;
    // With the error code a missing folder gives an empty loop instead of an exception, and the
    // certificate counts as not trusted. The folder is read at each call, so a file copied there
    // counts at once.
    for (const fs::directory_entry& entry : fs::directory_iterator(TrustedFolder(), error)) {
        if (!entry.is_regular_file(error)) continue;
        // The file's content decides, not its name. Files that hold no readable certificate are
        // passed over.
        const std::optional<TCertificate> trusted = ReadCertificateFile(entry.path());
        if (trusted && trusted->Der == certificate.Der) return true;
    }
    return false;
}

// The folder where trusted certificates are copied, made with the store so that it is there when a
// refusal sends the user to it.
void TCertificateStore::MakeTrustedFolder() const {
    MakePrivateFolder(Folder_);
    MakePrivateFolder(TrustedFolder());
}

void TCertificateStore::Trust(const TCertificate& certificate) {
    MakeTrustedFolder();
    // The thumbprint as file name means that trusting the same certificate twice rewrites one
    // file.
    WriteFile(TrustedFolder() / (certificate.ThumbprintText() + ".der"), certificate.Der, 0644);
}

void TCertificateStore::Check(const TCertificate& certificate, const std::string& serverUrl) const {
    const std::int64_t now = Now();
    // The dates come before trust, so an expired certificate is refused even when it lies in the
    // trusted folder. Both limits themselves still count as valid.
    if (now < certificate.NotBefore || now > certificate.NotAfter)
        throw EUAError("The certificate of the server at " + serverUrl + " is not valid now: it is valid " +
                           certificate.ValidityText() + ".",
                       kBadCertificateTimeInvalid);
    if (IsTrusted(certificate)) return;
    MakeTrustedFolder();
    throw EUAError("The certificate of the server at " + serverUrl + " is not trusted: " + certificate.Subject +
                       ", SHA-1 thumbprint " + certificate.ThumbprintText() + ", valid " + certificate.ValidityText() +
                       ". Trust it through the computer's Browse in the Open Connection dialog, or copy it into " +
                       TrustedFolder().string() + ".",
                   kBadCertificateUntrusted);
}

std::shared_ptr<TCertificateStore> UserCertificateStore() {
    // Made at the first call and shared from then on, so that the callers use the same Lock_ and
    // the same pair in memory. Qt builds this path from the application's name, which must
    // therefore be set before that call.
    static const auto store = std::make_shared<TCertificateStore>(
        fs::path(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString()) / "pki");
    return store;
}

} // namespace kq::links::opc::ua
