// The program's application instance certificate and the trust of server certificates: made on
// first use with the fields OPC UA asks for, the key readable by the user only, kept across runs
// and made again when damaged; server certificates refused outside their dates or until trusted.
#include <gtest/gtest.h>

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <QTemporaryDir>

#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>

#include "links/opc/ua/ua_certificate.h"
#include "links/opc/ua/ua_status.h"

namespace kq::links::opc::ua {
namespace {

namespace fs = std::filesystem;

unsigned Mode(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 0777;
}

using TX509 = std::unique_ptr<X509, decltype(&X509_free)>;

TX509 Parse(const std::string& der) {
    const unsigned char* at = reinterpret_cast<const unsigned char*>(der.data());
    return TX509(d2i_X509(nullptr, &at, static_cast<long>(der.size())), X509_free);
}

std::int64_t Now() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

TEST(OPCUACertificate, MakesItsOwnOnFirstUseAndKeepsTheKeyToTheUser) {
    QTemporaryDir home;
    const fs::path folder = fs::path(home.path().toStdString()) / "pki";
    const fs::path key = folder / "own" / "private" / "private_key.pem";
    TCertificateStore store(folder);
    const TCertificate own = store.OwnCertificate();
    ASSERT_TRUE(fs::exists(folder / "own" / "certificate.der"));
    for (const fs::path& path : {folder, folder / "own", folder / "own" / "private", folder / "trusted"})
        EXPECT_EQ(Mode(path), 0700u) << path;
    EXPECT_EQ(Mode(key), 0600u);

    const TX509 certificate = Parse(own.Der);
    ASSERT_NE(certificate, nullptr);
    EXPECT_EQ(X509_get_version(certificate.get()), 2); // v3
    EXPECT_EQ(X509_get_signature_nid(certificate.get()), NID_sha256WithRSAEncryption);
    EXPECT_EQ(EVP_PKEY_get_bits(X509_get0_pubkey(certificate.get())), 2048);
    EXPECT_EQ(X509_verify(certificate.get(), X509_get0_pubkey(certificate.get())), 1); // self-signed
    EXPECT_EQ(X509_check_ca(certificate.get()), 0);
    const std::uint32_t usage = KU_DIGITAL_SIGNATURE | KU_NON_REPUDIATION | KU_KEY_ENCIPHERMENT | KU_DATA_ENCIPHERMENT |
                                KU_KEY_CERT_SIGN;
    EXPECT_EQ(X509_get_key_usage(certificate.get()) & usage, usage);
    EXPECT_EQ(X509_get_extended_key_usage(certificate.get()) & (XKU_SSL_SERVER | XKU_SSL_CLIENT),
              static_cast<std::uint32_t>(XKU_SSL_SERVER | XKU_SSL_CLIENT));
    EXPECT_EQ(own.ApplicationUri, kApplicationUri);
    EXPECT_LE(own.NotBefore, Now());
    EXPECT_GT(own.NotAfter, Now() + 365 * 86400);
    EXPECT_TRUE(own.PublicKey.Verify("data", store.OwnKey().Sign("data")));

    // Another run takes the same certificate, and the key back to the user alone.
    fs::permissions(key, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(TCertificateStore(folder).OwnCertificate().Der, own.Der);
    EXPECT_EQ(Mode(key), 0600u);

    // A damaged key makes a new pair.
    std::ofstream(key) << "damaged";
    const TCertificate remade = TCertificateStore(folder).OwnCertificate();
    EXPECT_NE(remade.Der, own.Der);
    EXPECT_EQ(Mode(key), 0600u);
}

TEST(OPCUACertificate, RefusesServerCertificatesOutsideTheirDatesOrUntilTrusted) {
    QTemporaryDir home;
    TCertificateStore store(fs::path(home.path().toStdString()) / "pki");
    const TRsaKey key = TRsaKey::Generate(2048);
    const std::int64_t year = 365 * 86400;
    const struct {
        const char* Name;
        std::int64_t From, To;
    } outdated[] = {{"expired", Now() - 2 * year, Now() - year}, {"not yet valid", Now() + year, Now() + 2 * year}};
    for (const auto& entry : outdated) {
        SCOPED_TRACE(entry.Name);
        const TCertificate certificate = TCertificate::FromDer(MakeApplicationCertificate(key, "urn:x", entry.From, entry.To));
        store.Trust(certificate);
        try {
            store.Check(certificate, "opc.tcp://plant:4840");
            ADD_FAILURE() << "accepted";
        } catch (const EUAError& error) {
            EXPECT_EQ(error.Status, kBadCertificateTimeInvalid);
            EXPECT_EQ(std::string(error.what()), "The certificate of the server at opc.tcp://plant:4840 is not valid now: it "
                                                 "is valid " + certificate.ValidityText() + ".");
        }
    }

    const TCertificate valid = TCertificate::FromDer(MakeApplicationCertificate(key, "urn:x", Now() - 60, Now() + year));
    // The refusal sends the user to the trusted folder, which is there to copy into.
    TCertificateStore fresh(fs::path(home.path().toStdString()) / "fresh");
    EXPECT_THROW(fresh.Check(valid, "opc.tcp://plant:4840"), EUAError);
    EXPECT_TRUE(fs::is_directory(fresh.TrustedFolder()));
    EXPECT_THROW(store.Check(valid, "opc.tcp://plant:4840"), EUAError);
    store.Trust(valid);
    EXPECT_NO_THROW(store.Check(valid, "opc.tcp://plant:4840"));

    // A certificate put into the folder in PEM form counts as well.
    const std::string der = MakeApplicationCertificate(key, "urn:y", Now() - 60, Now() + year);
    const TX509 parsed = Parse(der);
    BIO* file = BIO_new_file((store.TrustedFolder() / "dropped.pem").c_str(), "w");
    ASSERT_NE(file, nullptr);
    PEM_write_bio_X509(file, parsed.get());
    BIO_free(file);
    EXPECT_TRUE(store.IsTrusted(TCertificate::FromDer(der)));

    // What a server sends may be a chain: the first certificate counts.
    EXPECT_EQ(TCertificate::FromDer(der + valid.Der).Der, der);
    try {
        TCertificate::FromDer("no certificate");
        ADD_FAILURE() << "read";
    } catch (const EUAError& error) {
        EXPECT_EQ(error.Status, kBadCertificateInvalid);
    }
}

} // namespace
} // namespace kq::links::opc::ua
