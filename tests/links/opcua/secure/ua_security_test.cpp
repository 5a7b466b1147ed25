// The secure channel's pieces without a server: the key derivation against a published vector,
// chunks secured and opened again at every padding length and at the size limit, keys of 2048 and
// 4096 bits, tampered and foreign chunks refused; the endpoint a connection takes from a list, and
// the URLs that discovery asks.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "links/opc/ua/ua_discovery.h"
#include "links/opc/ua/ua_security.h"
#include "links/opc/ua/ua_status.h"

namespace kq::links::opc::ua {
namespace {

// Drives the security functions on strings in memory: a chunk that a Secure function builds goes
// straight into the matching Open function and must come back as the same plain text. The same
// chunk is then opened with wrong keys or with one changed byte, and ExpectRefused demands the one
// status for that. Bytes turns published hex into raw bytes, Pattern makes repeatable input of a
// given length. Endpoint choice and URL parsing run through tables of cases, with Token and
// Endpoint building the server's offer. The tests share no state, so their order does not matter.
std::string Bytes(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// Byte i is i * 7 + 3 cut to eight bits: 3, 10, 17 and so on, repeating after 256 bytes.
// Neighbouring bytes differ, so shifted or swapped data shows up in a comparison. A shorter
// pattern is a prefix of a longer one.
std::string Pattern(std::size_t size) {
    std::string bytes;
    for (std::size_t i = 0; i < size; ++i) bytes += static_cast<char>(i * 7 + 3);
    return bytes;
}

// Reads the chunk's length from bytes 4 to 7, lowest byte first: 00 20 00 00 gives 0x20 << 8 =
// 8192. The cast to unsigned char keeps a byte of 0x80 or more from being sign-extended over the
// higher bits. The chunk must have at least 8 bytes.
std::uint32_t SizeField(const std::string& chunk) {
    std::uint32_t size = 0;
    for (int i = 0; i < 4; ++i) size |= static_cast<std::uint32_t>(static_cast<unsigned char>(chunk[4 + i])) << (8 * i);
    return size;
}

// Passes only if the call throws EUAError with kBadSecurityChecksFailed. Another exception type is
// not caught here and fails the whole test, so malformed input has to end in this error too.
template <typename TOpen> void ExpectRefused(const TOpen& open) {
    try {
        open();
        ADD_FAILURE() << "opened";
    } catch (const EUAError& error) {
        EXPECT_EQ(error.Status, kBadSecurityChecksFailed) << error.what();
    }
}

// The TLS 1.2 pseudo-random function's published vector for SHA-256 (label and seed joined).
TEST(OPCUASecurity, DerivesWithPSha256AsPublished) {
    const std::string secret = Bytes("9b63232436de25e783fae7d5b7c17e88");
    const std::string seed = "test label" + Bytes("a0ba9f936cda311827a6f796ffd5198c");
    // 100 bytes are three whole SHA-256 outputs of 32 bytes and 4 bytes of a fourth, so the cut of
    // the last block is tested as well.
    EXPECT_EQ(PSha256(secret, seed, 100),
              Bytes("e3f229ba727be17b8d122620557cd453c2aab21d07c3d495329b52d4e61edb5a6b301791e90d35c9c9a46b4e14baf9af0fa0"
                    "22f7077def17abfd3797c0564bab4fbc91666e9def9b97fce34f796789baa48082d122ee42c5a72e5a5110fff70187347b66"));
    const TSymmetricKeys keys = DeriveKeys(*PolicyByName("Basic256Sha256"), secret, seed);
    // The three parts are consecutive slices of one derived stream, in this order: 32 bytes for
    // signing, 32 for encrypting and 16 for the initialization vector make the 80.
    EXPECT_EQ(keys.Signing + keys.Encrypting + keys.Iv, PSha256(secret, seed, 80));
    EXPECT_EQ(DeriveKeys(*PolicyByName("Aes128_Sha256_RsaOaep"), secret, seed).Encrypting.size(), 16u);
}

TEST(OPCUASecurity, OpensWhatItSecuredAtEveryPaddingLengthAndRefusesTampering) {
    const TSymmetricKeys keys = DeriveKeys(*PolicyByName("Aes128_Sha256_RsaOaep"), Pattern(32), Pattern(31));
    // Secret and seed change places, which gives a valid key set that does not fit the first one.
    const TSymmetricKeys other = DeriveKeys(*PolicyByName("Aes128_Sha256_RsaOaep"), Pattern(31), Pattern(32));
    // The explicit length is needed: without it the string would end at the first zero byte. Bytes
    // 4 to 7 are the size, left zero for the securing function to fill in; channel id 1 and token
    // id 2 follow.
    const std::string header("MSGF\0\0\0\0\1\0\0\0\2\0\0\0", 16);
    for (TSecurityMode mode : {TSecurityMode::Sign, TSecurityMode::SignAndEncrypt}) {
        // The plain text starts with the 8-byte sequence header, hence the smallest size. 34 sizes
        // in a row meet each remainder of the 16-byte cipher block at least twice.
        for (std::size_t size = 8; size < 8 + 34; ++size) {
            SCOPED_TRACE(std::string(ModeName(mode)) + " " + std::to_string(size));
            const std::string plain = Pattern(size);
            std::string chunk = SecureSymmetricChunk(mode, keys, header, plain);
            EXPECT_EQ(SizeField(chunk), chunk.size());
            // Only encryption pads. For 8 bytes of plain text, the padding size byte and the
            // 32-byte signature make 41, so 7 bytes of padding bring it to 48.
            if (mode == TSecurityMode::SignAndEncrypt) {
                EXPECT_EQ((chunk.size() - header.size()) % 16, 0u);
            }
            EXPECT_EQ(OpenSymmetricChunk(mode, keys, chunk, header.size()), plain);
            ExpectRefused([&] { OpenSymmetricChunk(mode, other, chunk, header.size()); });
            // One byte in the header, which travels readable but is signed, one near the start of
            // the body, and the last byte of the chunk. Byte 9 lies behind the size field, so the
            // stated length stays right.
            for (std::size_t at : {std::size_t{9}, header.size() + 1, chunk.size() - 1}) {
                std::string tampered = chunk;
                tampered[at] = static_cast<char>(tampered[at] ^ 0x20);
                ExpectRefused([&] { OpenSymmetricChunk(mode, keys, tampered, header.size()); });
            }
        }
    }
    // 20 bytes are neither whole cipher blocks nor enough for a signature; this must be refused
    // before anything reads past the end.
    ExpectRefused([&] { OpenSymmetricChunk(TSecurityMode::SignAndEncrypt, keys, header + Pattern(20), 16); });
}

// A chunk of the largest body fills the buffer to its last byte; one byte more would not fit.
TEST(OPCUASecurity, FillsAChunkToItsLimit) {
    const TSymmetricKeys keys = DeriveKeys(*PolicyByName("Basic256Sha256"), Pattern(32), Pattern(32));
    const std::string header(16, '\0');
    for (TSecurityMode mode : {TSecurityMode::None, TSecurityMode::Sign, TSecurityMode::SignAndEncrypt}) {
        SCOPED_TRACE(ModeName(mode));
        // The room does not count the 8-byte sequence header, which is why 8 is added below. With
        // encryption, 8192 - 16 leaves 8176 bytes, or 511 blocks; less 32 for the signature, 1 for
        // the padding size and 8 for the sequence header, the room is 8135. One byte more starts
        // another block and gives 8208.
        const std::size_t room = SymmetricBodyRoom(mode, 8192, header.size());
        EXPECT_EQ(SecureSymmetricChunk(mode, keys, header, Pattern(8 + room)).size(), 8192u);
        EXPECT_GT(SecureSymmetricChunk(mode, keys, header, Pattern(8 + room + 1)).size(), 8192u);
    }
}

// Keys above 2048 bits put a second padding byte into asymmetric chunks.
TEST(OPCUASecurity, OpensAsymmetricChunksBetweenKeysOfBothSizes) {
    const TRsaKey client = TRsaKey::Generate(2048), server = TRsaKey::Generate(2048), large = TRsaKey::Generate(4096);
    const std::string header = "OPNF" + std::string(8, '\0') + Pattern(40);
    // The sender's key signs and the receiver's key encrypts, so opening takes the two in reverse
    // order. The members are references: the keys must outlive the table.
    struct TPair {
        const char* Name;
        const TRsaKey& Sender;
        const TRsaKey& Receiver;
    };
    const TPair pairs[] = {{"2048 to 2048", client, server}, {"2048 to 4096", client, large}, {"4096 to 2048", large, client}};
    for (const TPair& pair : pairs) {
        for (std::size_t size : {8u, 150u, 213u, 214u, 600u}) {
            SCOPED_TRACE(std::string(pair.Name) + " " + std::to_string(size));
            const std::string plain = Pattern(size);
            const std::string chunk = SecureAsymmetricChunk(pair.Sender, pair.Receiver, header, plain);
            EXPECT_EQ(SizeField(chunk), chunk.size());
            // The encrypted part is whole RSA blocks of the receiver's key, 256 bytes for 2048
            // bits and 512 for 4096. The sender's key size affects only the length of the
            // signature inside.
            EXPECT_EQ((chunk.size() - header.size()) % pair.Receiver.Bytes(), 0u);
            EXPECT_EQ(OpenAsymmetricChunk(pair.Receiver, pair.Sender, chunk, header.size()), plain);
            std::string tampered = chunk;
            // Byte 10 is in the readable header, so the body still decrypts and the signature has
            // to reveal the change.
            tampered[10] = static_cast<char>(tampered[10] ^ 1);
            ExpectRefused([&] { OpenAsymmetricChunk(pair.Receiver, pair.Sender, tampered, header.size()); });
        }
    }
    // 50 bytes, a padding size byte and a 256-byte signature make 307, which takes two blocks of
    // 256. Those 512 bytes are also one whole block for the 4096-bit key, so the length alone does
    // not give the wrong key away.
    const std::string chunk = SecureAsymmetricChunk(client, server, header, Pattern(50));
    ExpectRefused([&] { OpenAsymmetricChunk(large, client, chunk, header.size()); });   // not for this key
    ExpectRefused([&] { OpenAsymmetricChunk(server, large, chunk, header.size()); });   // not signed by that key
    ExpectRefused([&] { SecureAsymmetricChunk(client, TRsaKey::Generate(1024), header, Pattern(50)); }); // too small
}

// An empty policy leaves the token under its endpoint's own policy: "sign-user" is expected to
// come out with Basic256Sha256.
TUserTokenPolicy Token(const char* id, std::int32_t type, const char* policy = "") {
    return {id, type, policy == nullptr ? "" : policy};
}

// Takes the short policy name and completes it to the URI that a server sends; the mode is stored
// as its number, as in the description received.
TEndpointDescription Endpoint(const std::string& url, const char* policy, TSecurityMode mode, std::uint8_t level,
                              std::vector<TUserTokenPolicy> tokens, const char* transport = kBinaryTransportUri) {
    TEndpointDescription endpoint;
    endpoint.Url = url;
    endpoint.PolicyUri = std::string("http://opcfoundation.org/UA/SecurityPolicy#") + policy;
    endpoint.Mode = static_cast<std::int32_t>(mode);
    endpoint.SecurityLevel = level;
    endpoint.UserTokens = std::move(tokens);
    endpoint.TransportProfileUri = transport;
    return endpoint;
}

// A null TokenPolicy marks a case that must be refused.
struct TChoiceCase {
    const char* Name;
    std::string Url;
    TEndpointWish Wish;
    const char* Endpoint; // the chosen endpoint's token policy id, or the text of the refusal
    const char* TokenPolicy;
};

TEST(OPCUASecurity, ChoosesTheMostSecureEndpointThatTakesTheIdentity) {
    const std::string url = "opc.tcp://plant:4840", other = "opc.tcp://plant:4841";
    const std::string b256 = "http://opcfoundation.org/UA/SecurityPolicy#Basic256Sha256";
    const std::string none = "http://opcfoundation.org/UA/SecurityPolicy#None";
    // Token ids are unique over the whole list, so the id alone tells which endpoint was chosen.
    // The two entries at level 90 are never the right answer: one has a policy that is not
    // accepted, the other a transport other than the binary one.
    const std::vector<TEndpointDescription> endpoints = {
        Endpoint(url, "None", TSecurityMode::None, 0,
                 {Token("none-plain", kUserNameToken, none.c_str()), Token("none-b256", kUserNameToken, b256.c_str()),
                  Token("none-anonymous", kAnonymousToken)}),
        Endpoint(url, "Basic256Sha256", TSecurityMode::Sign, 10,
                 {Token("sign-anonymous", kAnonymousToken), Token("sign-user", kUserNameToken)}),
        Endpoint(url, "Aes128_Sha256_RsaOaep", TSecurityMode::SignAndEncrypt, 20, {Token("encrypt-user", kUserNameToken)}),
        Endpoint(url, "Basic128Rsa15", TSecurityMode::SignAndEncrypt, 90, {Token("old-user", kUserNameToken)}),
        Endpoint(url, "Basic256Sha256", TSecurityMode::SignAndEncrypt, 90, {Token("https-user", kUserNameToken)},
                 "http://opcfoundation.org/UA-Profile/Transport/https-uabinary"),
        Endpoint(other, "Basic256Sha256", TSecurityMode::SignAndEncrypt, 30, {Token("other-user", kUserNameToken)}),
    };
    // A null policy and the mode Invalid mean that any will do. The flags say whether certificates
    // can be used, whether a user logs in, and whether the password may travel readable.
    const auto wish = [](bool secure, bool user, bool plain = false, const char* policy = nullptr,
                         TSecurityMode mode = TSecurityMode::Invalid) {
        return TEndpointWish{policy != nullptr ? PolicyByName(policy) : nullptr, mode, secure, user, plain};
    };
    // Anonymous gets level 10 because the level 20 endpoint takes users only. For port 5000 no
    // endpoint matches, so the whole list counts and level 30 at port 4841 wins over level 20.
    // Without certificates the token "none-b256" is of no use, since its password could not be
    // encrypted.
    const TChoiceCase cases[] = {
        {"anonymous", url, wish(true, false), "sign-anonymous", "Basic256Sha256"},
        {"user", url, wish(true, true), "encrypt-user", "Aes128_Sha256_RsaOaep"},
        {"user at another port", other, wish(true, true), "other-user", "Basic256Sha256"},
        {"user at a port no endpoint names", "opc.tcp://plant:5000", wish(true, true), "other-user", "Basic256Sha256"},
        {"policy asked", url, wish(true, true, false, "Basic256Sha256"), "sign-user", "Basic256Sha256"},
        {"mode None asked: the encrypted token", url, wish(true, true, false, nullptr, TSecurityMode::None), "none-b256",
         "Basic256Sha256"},
        {"anonymous without certificates", url, wish(false, false), "none-anonymous", "None"},
        {"user without certificates, password in the clear allowed", url, wish(false, true, true), "none-plain", "None"},
        {"user without certificates", url, wish(false, true), "takes the password only where it travels readable", nullptr},
        {"a mode no endpoint has", other, wish(true, true, false, nullptr, TSecurityMode::Sign),
         "offers no endpoint with security policy (any) and mode Sign.", nullptr},
    };
    for (const TChoiceCase& entry : cases) {
        SCOPED_TRACE(entry.Name);
        try {
            const TEndpointChoice choice = ChooseEndpoint(endpoints, entry.Url, entry.Wish);
            EXPECT_EQ(choice.Token.PolicyId, entry.Endpoint);
            ASSERT_NE(entry.TokenPolicy, nullptr);
            EXPECT_STREQ(choice.TokenPolicy->Name, entry.TokenPolicy);
        } catch (const EUAError& error) {
            // An unexpected refusal fails here and prints its text; an expected one must contain
            // the words of the case.
            EXPECT_EQ(entry.TokenPolicy, nullptr) << error.what();
            EXPECT_NE(std::string(error.what()).find(entry.Endpoint), std::string::npos) << error.what();
        }
    }
}

TEST(OPCUASecurity, AsksTheUrlAndTheLocalDiscoveryServerOfWhatTheUserTyped) {
    // A missing port becomes 4840. The same host at 4840 without a path follows as a second URL,
    // unless that is the first one already. The order counts in the comparison.
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"Localhost", {"opc.tcp://Localhost:4840"}},
        {"plant-7:4841", {"opc.tcp://plant-7:4841", "opc.tcp://plant-7:4840"}},
        {"opc.tcp://plant-7:4840", {"opc.tcp://plant-7:4840"}},
        {"opc.tcp://plant-7:4840/ua", {"opc.tcp://plant-7:4840/ua", "opc.tcp://plant-7:4840"}},
        {"[::1]:4850", {"opc.tcp://[::1]:4850", "opc.tcp://[::1]:4840"}},
    };
    for (const auto& [text, urls] : cases) EXPECT_EQ(DiscoveryUrls(text), urls) << text;
    // The port is judged by its value, 1 to 65535, so "000" fails like "0". 4294967297 is 2^32 + 1
    // and would pass as port 1 if it wrapped in 32 bits.
    for (const char* bad : {"http://plant:4840", "opc.tcp://plant", "opc.tcp://plant:", "opc.tcp://:4840", "opc.tcp://plant:48a",
                            "opc.tcp://plant:0", "opc.tcp://plant:000", "opc.tcp://plant:65536", "opc.tcp://plant:99999",
                            "opc.tcp://plant:4294967297"})
        EXPECT_EQ(ParseEndpointUrl(bad), std::nullopt) << bad;
    for (const char* port : {"1", "65535", "04840"})
        EXPECT_TRUE(ParseEndpointUrl(std::string("opc.tcp://plant:") + port)) << port;
    // The brackets only separate an IPv6 address from the port and are not part of the host. The
    // port stays text and the path keeps its slash.
    const std::optional<TEndpointAddress> address = ParseEndpointUrl("opc.tcp://[::1]:4850/ua");
    ASSERT_TRUE(address);
    EXPECT_EQ(address->Host, "::1");
    EXPECT_EQ(address->Port, "4850");
    EXPECT_EQ(address->Path, "/ua");
}

} // namespace
} // namespace kq::links::opc::ua
