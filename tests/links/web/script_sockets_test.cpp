#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/ip_icmp.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "kernel/services/headless_settings_services.h"
#include "kernel/services/service_registry.h"
#include "links/web/script_sockets.h"
#include "links/web/winsock_errors.h"
#include "tests/links/web/loopback_peer.h"

namespace kq::links {
namespace {

// Asks the system, not the object, for what is in force on the handle. A failed call leaves 0.
int IntOption(const TSocketCore& socket, int level, int name) {
    int value = 0;
    socklen_t length = sizeof value;
    getsockopt(socket.Handle(), level, name, &value, &length);
    return value;
}

TEST(ScriptSocket, ProtocolOutsideOneToThreeLeavesNoHandle) {
    for (int kind : {4, -1}) {
        TSocketCore socket;
        EXPECT_EQ(socket.SetProtocol(kind), kSocketBadProtocol);
        EXPECT_LT(socket.Handle(), 0);
    }
}

TEST(ScriptSocket, TcpOnlyBitOnUdpAppliesAndRemembersNothing) {
    TSocketCore socket;
    ASSERT_EQ(socket.SetProtocol(2), 0);
    // 1 | 4 asks for the TCP-only option and for broadcast in one call. The refusal must come
    // before either bit is applied, so broadcast stays off; option 4 alone then succeeds on the
    // same socket.
    EXPECT_EQ(socket.SetOption(1 | 4, 1, true), kSocketNotTcp);
    EXPECT_EQ(IntOption(socket, SOL_SOCKET, SO_BROADCAST), 0);
    EXPECT_TRUE(socket.Config().Options.empty());
    EXPECT_EQ(socket.SetOption(4, 1, true), 0);
    EXPECT_NE(IntOption(socket, SOL_SOCKET, SO_BROADCAST), 0);
}

TEST(ScriptSocket, RememberedOptionHoldsAgainAfterReconnectAndGoesWithANewProtocol) {
    TPeer peer(SOCK_STREAM);
    TSocketCore socket;
    ASSERT_EQ(socket.SetProtocol(1), 0);
    ASSERT_EQ(socket.SetOption(1, 1, true), 0);
    ASSERT_EQ(socket.SetReceiveBufferSize(65536), 0);
    // A size of 0 is accepted but changes nothing: the 65536 set before stays remembered.
    EXPECT_EQ(socket.SetReceiveBufferSize(0), 0);
    EXPECT_EQ(socket.Config().ReceiveBufferSize, 65536);
    socket.Disconnect();
    EXPECT_LT(socket.Handle(), 0);
    // Disconnect gave up the handle, so Connect has to make a new one and put the remembered
    // options on it.
    ASSERT_EQ(socket.Connect("127.0.0.1", peer.Port(), 0), 0);
    EXPECT_NE(IntOption(socket, IPPROTO_TCP, TCP_NODELAY), 0);
    // Linux doubles the size asked for and reports the doubled value, so the check is for at least
    // 65536, not for equality.
    EXPECT_GE(IntOption(socket, SOL_SOCKET, SO_RCVBUF), 65536);
    // Choosing a protocol starts from an empty configuration, even when it is the same protocol
    // again.
    ASSERT_EQ(socket.SetProtocol(1), 0);
    EXPECT_TRUE(socket.Config().Options.empty());
    EXPECT_EQ(socket.Config().ReceiveBufferSize, 0);
}

TEST(ScriptSocket, TcpSocketRefusesAnAddressToSendTo) {
    TSocketCore socket;
    ASSERT_EQ(socket.SetProtocol(1), 0);
    // The socket was never connected, yet the answer names the protocol as the reason and not the
    // missing connection.
    EXPECT_EQ(socket.SendText("x", "127.0.0.1", 9), kSocketNotDatagram);
}

TEST(ScriptSocket, DatagramArrivesWholeWithItsSender) {
    TPeer peer(SOCK_DGRAM);
    TSocketCore socket;
    ASSERT_EQ(socket.SetProtocol(2), 0);
    ASSERT_EQ(socket.Connect("127.0.0.1", peer.Port(), 0), 0);
    // An empty host with port 0 sends to the peer given to Connect.
    ASSERT_EQ(socket.SendText("hello", "", 0), 0);
    sockaddr_in from{};
    socklen_t length = sizeof from;
    char buffer[16] = {};
    // The sender's address is taken here because the system chose the socket's local port; the
    // reply below needs it.
    ASSERT_EQ(recvfrom(peer.Handle(), buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length), 5);
    ASSERT_EQ(sendto(peer.Handle(), "0123456789", 10, 0, reinterpret_cast<sockaddr*>(&from), length), 10);
    std::string text;
    // With 0 as the length the call gives the whole datagram, here 10 bytes.
    ASSERT_EQ(socket.ReceiveText(text, 0), 0);
    EXPECT_EQ(text, "0123456789");
    EXPECT_EQ(socket.LastSenderAddress(), "127.0.0.1:" + std::to_string(peer.Port()));
}

TEST(ScriptSocket, ConnectionTestSeesALiveAClosedAndADisconnectedSocket) {
    TPeer peer(SOCK_STREAM);
    TSocketCore socket;
    ASSERT_EQ(socket.SetProtocol(1), 0);
    ASSERT_EQ(socket.Connect("127.0.0.1", peer.Port(), 0), 0);
    // Accepting gives the test the other end of the connection, to send from and to close.
    const int accepted = peer.Accept();
    EXPECT_TRUE(socket.IsConnected(5));
    ASSERT_EQ(send(accepted, "abc", 3, 0), 3);
    EXPECT_TRUE(socket.IsConnected(5)); // waiting data counts as connected and stays to be read
    std::string text;
    ASSERT_EQ(socket.ReceiveText(text, 3), 0);
    EXPECT_EQ(text, "abc");
    // Only the datagram test gets a sender's address; on a TCP connection it stays empty.
    EXPECT_EQ(socket.LastSenderAddress(), "");
    close(accepted);
    // The three bytes were read before the peer closed, so the end of the stream is all that is
    // left for the check to meet.
    EXPECT_FALSE(socket.IsConnected(5));
    socket.Disconnect();
    EXPECT_FALSE(socket.IsConnected(0.25));
}

TEST(ScriptSocket, ConnectFailuresGiveWinsockNumbers) {
    int closedPort = 0;
    {
        // The system picks a free port, and the end of the block closes the listener again. The
        // number is then known to have no listener, so a connect to it is refused.
        TPeer gone(SOCK_STREAM);
        closedPort = gone.Port();
    }
    struct TCase {
        const char* Host;
        int Port;
        int Code;
    };
    // In turn: a port nobody listens on is refused, a name under the reserved .invalid domain is
    // not found, and an empty host is no usable address.
    const TCase cases[] = {{"127.0.0.1", closedPort, 10061}, {"host.nohost.invalid", 80, 11001}, {"", 80, 10049}};
    for (const TCase& c : cases) {
        TSocketCore socket;
        ASSERT_EQ(socket.SetProtocol(1), 0);
        EXPECT_EQ(socket.Connect(c.Host, c.Port, 0), c.Code) << c.Host;
    }
}

// A socket without a handle (after Disconnect) answers as Winsock answers a call on a socket that is
// none, 10038 "Socket operation on non-socket".
TEST(ScriptSocket, CallsAfterDisconnectAnswerNotASocket) {
    TSocketCore socket;
    // UDP allows both a send to a named address and option 4, so the missing handle is the only
    // reason left for these calls to fail.
    ASSERT_EQ(socket.SetProtocol(2), 0);
    socket.Disconnect();
    std::string text;
    EXPECT_EQ(socket.SendText("x", "", 0), 10038);
    EXPECT_EQ(socket.SendText("x", "127.0.0.1", 9), 10038);
    EXPECT_EQ(socket.ReceiveText(text, 0), 10038);
    EXPECT_EQ(socket.SetOption(4, 1, true), 10038);
    EXPECT_EQ(socket.SetReceiveBufferSize(4096), 10038);
}

// A blocking send hands over the whole text or fails: a peer that reads gets all of a text larger
// than the system's buffers; to a peer that reads nothing the send ends at the link time-out with
// 10060, not with success for the part that went out.
TEST(ScriptSocket, ABlockingSendHandsOverTheWholeTextOrFails) {
    // One second keeps the failing round short. The settings service is shared by the whole
    // program, so the previous one is kept and put back at the end.
    auto settings = std::make_unique<HeadlessSettingsServices>();
    settings->WriteValue("\\Internet", "Link Timeout", "1");
    auto previous = InstallSettingsServices(std::move(settings));
    // 64 << 20 is 67,108,864 bytes, too much for the socket buffers to swallow without a reader.
    const std::string text(64 << 20, 'x');
    for (const bool reading : {true, false}) {
        TPeer peer(SOCK_STREAM);
        TSocketCore socket;
        ASSERT_EQ(socket.SetProtocol(1), 0);
        ASSERT_EQ(socket.Connect("127.0.0.1", peer.Port(), 0), 0);
        const int accepted = peer.Accept();
        std::size_t received = 0;
        // SendText blocks this thread, so the peer has to read in another. In the round without
        // reading the loop's condition is false at once and the thread ends.
        std::thread reader([&] {
            char buffer[65536];
            for (ssize_t got; reading && (got = recv(accepted, buffer, sizeof buffer, 0)) > 0;)
                received += static_cast<std::size_t>(got);
        });
        EXPECT_EQ(socket.SendText(text, "", 0), reading ? 0 : 10060) << reading;
        // Must come before the join: the reader leaves its loop only when the stream ends. The
        // count is read after the join, so it needs no lock.
        socket.Disconnect();
        reader.join();
        if (reading) {
            EXPECT_EQ(received, text.size());
        }
        close(accepted);
    }
    InstallSettingsServices(std::move(previous));
}

// A refused connect leaves the socket ready for the next one: it connects once the port listens,
// with the options the script set still in force.
TEST(ScriptSocket, ConnectsAfterARefusal) {
    int port = 0;
    {
        TPeer gone(SOCK_STREAM);
        port = gone.Port();
    }
    TSocketCore socket;
    ASSERT_EQ(socket.SetProtocol(1), 0);
    ASSERT_EQ(socket.SetOption(1, 1, true), 0);
    ASSERT_EQ(socket.Connect("127.0.0.1", port, 0), 10061);
    // Listens on the very port that refused. Another program may have taken it meanwhile; then
    // Port() is 0 and the test is skipped.
    TPeer listener(SOCK_STREAM, port);
    if (listener.Port() != port) GTEST_SKIP() << "another program took port " << port;
    EXPECT_EQ(socket.Connect("127.0.0.1", port, 0), 0);
    EXPECT_TRUE(socket.IsConnected(1));
    EXPECT_EQ(IntOption(socket, IPPROTO_TCP, TCP_NODELAY), 1);
}

// A TCP port number that no other socket takes while it lives: a bound TCP socket that does not listen
// and shares the port through SO_REUSEADDR, as a script's socket bound to a local port does. (A UDP
// port number says nothing of the TCP sockets, of this process or another, that hold the same number.)
class TReservedTcpPort {
public:
    TReservedTcpPort() : Handle_(socket(AF_INET, SOCK_STREAM, 0)) {
        const int on = 1;
        // Has to be set before bind to have an effect on it. The port in the zeroed address is 0,
        // so the system chooses one; Port_ stays 0 if a step fails.
        setsockopt(Handle_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(Handle_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            getsockname(Handle_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            Port_ = ntohs(address.sin_port);
    }
    ~TReservedTcpPort() { close(Handle_); }
    TReservedTcpPort(const TReservedTcpPort&) = delete;
    TReservedTcpPort& operator=(const TReservedTcpPort&) = delete;
    int Port() const { return Port_; }

private:
    int Handle_;
    int Port_ = 0;
};

TEST(ScriptSocket, ConnectingTwiceWithALocalPortBuildsTheSocketAgain) {
    TPeer first(SOCK_STREAM);
    TPeer second(SOCK_STREAM); // the same peer again would meet the first connection's closing state
    const TReservedTcpPort local;
    const int localPort = local.Port();
    ASSERT_NE(localPort, 0);
    TSocketCore socket;
    ASSERT_EQ(socket.SetProtocol(1), 0);
    ASSERT_EQ(socket.Connect("127.0.0.1", first.Port(), localPort), 0);
    // A connected TCP socket can be neither bound nor connected anew, so this works only if
    // Connect replaces the handle and binds the new one to the same local port.
    ASSERT_EQ(socket.Connect("127.0.0.1", second.Port(), localPort), 0);
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    getsockname(socket.Handle(), reinterpret_cast<sockaddr*>(&bound), &length);
    EXPECT_EQ(ntohs(bound.sin_port), localPort);
}

// The Internet checksum: big-endian 16-bit words are added, carries are folded back in and the sum
// is inverted. The words 0800, 0000, 1234 and 0001 give 1A35, inverted E5CA. The checksum field
// must be zero while this runs.
std::uint16_t Checksum(const std::string& data) {
    std::uint32_t sum = 0;
    for (std::size_t k = 0; k + 1 < data.size(); k += 2)
        sum += static_cast<std::uint8_t>(data[k]) << 8 | static_cast<std::uint8_t>(data[k + 1]);
    // An odd last byte counts as the high half of a word: 41 adds 4100.
    if (data.size() % 2 != 0) sum += static_cast<std::uint8_t>(data.back()) << 8;
    // One fold can carry again, hence the loop: 1FFFF becomes 10000, then 0001.
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum);
}

// An echo request to 127.0.0.1 comes back as an echo reply, behind an IP header on a raw socket.
TEST(ScriptSocket, IcmpEchoToLoopbackIsAnswered) {
    TSocketCore socket;
    const int code = socket.SetProtocol(3);
    if (code == 10013) GTEST_SKIP() << "this system allows neither datagram ICMP nor raw sockets";
    ASSERT_EQ(code, 0);
    ASSERT_EQ(socket.Connect("127.0.0.1", 0, 0), 0);
    // The length is given because the literal holds zero bytes. The 16 bytes are 8 of ICMP header,
    // 7 of text and the literal's closing zero.
    std::string packet("\x08\x00\x00\x00\x12\x34\x00\x01payload", 16);
    const std::uint16_t sum = Checksum(packet);
    packet[2] = static_cast<char>(sum >> 8);
    packet[3] = static_cast<char>(sum & 0xFF);
    ASSERT_EQ(socket.SendText(packet, "", 0), 0);
    std::string reply;
    for (int k = 0; k < 4; ++k) { // a raw socket also sees the request itself
        ASSERT_EQ(socket.ReceiveText(reply, 0), 0);
        // A first byte of 0x45 means IPv4 with 5 words of header, so the ICMP part starts at 20. A
        // datagram ICMP socket delivers no IP header; its reply starts with type 0 and the offset
        // is 0.
        const std::size_t header = !reply.empty() && (reply[0] & 0xF0) == 0x40 ? (reply[0] & 0x0F) * 4 : 0;
        if (reply.size() > header && reply[header] == ICMP_ECHOREPLY) {
            // Only the type and the text are compared: on a datagram ICMP socket Linux puts in an
            // identifier of its own.
            EXPECT_EQ(reply.substr(header + 8, 7), "payload");
            return;
        }
    }
    FAIL() << "no echo reply";
}

TEST(SocketErrorText, WinsockOwnAndUnknownCodes) {
    struct TCase {
        int Code;
        std::string Text;
    };
    // The sign of a code is dropped, and 10000 is shown as number 0. The codes 11032 to 11035 are
    // the sockets' own and carry no WSAGetLastError prefix; 12000 is unknown and gives an empty
    // text.
    const TCase cases[] = {
        {-10061, "WSAGetLastError(): [10061] Connection refused"},
        {0, "WSAGetLastError(): "},
        {10000, "WSAGetLastError(): [0] No Error"},
        {11001, "WSAGetLastError(): [11001] Host not found"},
        {12000, ""},
        {11032, "Invalid protocol type choosen, see CreateSocket Q7Script help for a list of all protocols."},
        {11033, "You have choosen a connection-oriented protocol, you cannot dynamically send to other hosts "
                "without reconnecting."},
        {11034, "This option can only be used with a TCP/IP socket."},
        {11035, "You've chosen an invalid socket option."},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(SocketErrorText(c.Code), c.Text) << c.Code;
}

TEST(SocketErrorText, SystemErrorsBecomeWinsockNumbers) {
    EXPECT_EQ(WinsockError(ECONNREFUSED), 10061);
    EXPECT_EQ(WinsockError(EAGAIN), 10035);
    EXPECT_EQ(WinsockError(ETIMEDOUT), 10060);
}

TEST(DottedAddress, FourNonNegativeWholeParts) {
    struct TCase {
        const char* Text;
        bool Dotted;
    };
    const TCase cases[] = {{"127.0.0.1", true}, {"300.1.1.1", true}, {"1.2.3", false}, {"1.2.3.4.5", false},
                           {"1..3.4", false},   {"a.b.c.d", false},  {"1.2.3.-4", false}, {"", false}};
    for (const TCase& c : cases)
        EXPECT_EQ(IsDottedAddress(c.Text), c.Dotted) << c.Text;
}

} // namespace
} // namespace kq::links
