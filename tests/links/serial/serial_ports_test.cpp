// Serial ports against a pty peer: line settings as the peer sees them, writes, reads, the listen
// script, closing and re-opening, and ports whose device is missing or taken.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "links/serial/port_devices.h"
#include "tests/links/serial/peer_baud.h"
#include "tests/links/serial/serial_link_fixture.h"

namespace kq::links {

namespace {

// Gives port 3 a pty peer of its own; tests drive the port through scripts or the serial service
// and check the result from the peer's side.
class SerialPortsTest : public SerialLinkTest {
protected:
    // The base SetUp has to come first: it installs the in-memory settings that receive the device
    // path of port 3.
    void SetUp() override {
        SerialLinkTest::SetUp();
        SetPortDevice(Settings(), 3, peer.SlavePath());
    }

    long double Number(const std::string& script) { return Run(script).Number; }

    TPtyPeer peer;
};

// Line settings the peer reads back after CommSettings. The pty driver keeps rates and stop bits but
// always runs 8 data bits without parity: other sizes and parities are settings the driver does not
// take, which CommSettings answers with 0.
struct TLineCase {
    int Baud, DataBits, StopBits, Parity;
    // Whether CommSettings answers 1; the two fields below are checked even when it answers 0,
    // since the settings the line can take still apply.
    bool Accepted;
    int SeenBaud;
    bool TwoStopBits;
};

// For example, {0, 8, 2, 0} follows a reset to 9600 with one stop bit: the rate is refused and
// stays 9600, the two stop bits are taken, and the answer is 0.
const TLineCase kLineCases[] = {
    {9600, 8, 0, 0, true, 9600, false},
    {19200, 8, 2, 0, true, 19200, true},
    {4000000, 8, 2, 0, true, 4000000, true},
    {50, 8, 0, 0, true, 50, false},
    {14400, 8, 2, 0, true, 14400, true},   // no termios name: set by number
    {250000, 8, 0, 0, true, 250000, false},
    {115200, 7, 2, 0, false, 115200, true}, // the driver keeps 8 data bits
    {2400, 8, 0, 2, false, 2400, false},    // the driver drops the parity
    {9600, 8, 1, 0, false, 9600, false},    // one and a half stop bits: termios has none
    {-1, 8, 0, 0, false, 9600, false},
    {0, 8, 2, 0, false, 9600, true},        // 0 would hang the line up: the rate stays
};

TEST_F(SerialPortsTest, LineSettingsReachTheLineAndAnswerWhetherAllWereTaken) {
    ASSERT_EQ(Number("CommOpen(3)"), 1);
    for (const TLineCase& line : kLineCases) {
        SCOPED_TRACE(line.Baud);
        // Each case starts from the same line, so a refused rate shows as 9600 and not as the
        // previous case's rate.
        ASSERT_EQ(Number("CommSettings(3, 9600, 8, 0, 0)"), 1);
        const std::string call = "CommSettings(3, " + std::to_string(line.Baud) + ", " + std::to_string(line.DataBits) +
                                 ", " + std::to_string(line.StopBits) + ", " + std::to_string(line.Parity) + ")";
        EXPECT_EQ(Number(call), line.Accepted ? 1 : 0);
        // Rates such as 14400 and 250000 have no termios constant, so they are compared as plain
        // numbers through termios2.
        const TPeerBauds bauds = PeerBauds(peer.Master());
        EXPECT_EQ(bauds.Output, line.SeenBaud);
        EXPECT_EQ(bauds.Input, line.SeenBaud);
        const termios seen = peer.SlaveAttributes();
        EXPECT_EQ(seen.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
        EXPECT_EQ((seen.c_cflag & CSTOPB) != 0, line.TwoStopBits);
        EXPECT_EQ(seen.c_cflag & PARENB, 0u);
    }
}

TEST_F(SerialPortsTest, AnOpenedPortCarriesRawBytesBothWays) {
    ASSERT_EQ(Number("CommOpen(3)"), 1);
    const termios seen = peer.SlaveAttributes();
    // With these flags set the line would hold input until a newline, echo it, and turn 0x03 into
    // a signal; OPOST would let output newlines be rewritten.
    EXPECT_EQ(seen.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(seen.c_oflag & OPOST, 0u);

    const std::string bytes = "line one\r\nline two\n\x03\x7f\xff";
    EXPECT_TRUE(Links().Serial().CommWritePort(3, bytes));
    EXPECT_EQ(peer.Receive(bytes.size()), bytes);
    EXPECT_TRUE(peer.LineIsQuiet()); // nothing echoed or added

    peer.Send(bytes);
    ASSERT_TRUE(peer.WaitDelivered(static_cast<int>(bytes.size())));
    EXPECT_EQ(Links().Serial().CommReadPort(3), bytes);
}

TEST_F(SerialPortsTest, CommWriteSendsTheTextAndCommReadGivesWhatWaits) {
    ASSERT_EQ(Number("CommOpen(3)"), 1);
    ASSERT_EQ(Number("CommSettings(3, 9600, 8, 0, 0)"), 1);
    EXPECT_EQ(Number("CommWrite(3, [ATZ])"), 1);
    EXPECT_EQ(peer.Receive(3), "ATZ");

    // Number is the count of bytes read and Text the bytes themselves: 2 for OK, 0 on a line with
    // nothing waiting.
    const TScriptResult nothing = Run("CommRead(3)");
    EXPECT_EQ(nothing.Number, 0);
    EXPECT_EQ(nothing.Text, "");

    peer.Send("OK");
    ASSERT_TRUE(peer.WaitDelivered(2));
    const TScriptResult answer = Run("CommRead(3)");
    EXPECT_EQ(answer.Number, 2);
    EXPECT_EQ(answer.Text, "OK");
}

TEST_F(SerialPortsTest, CommReadTakesAtMost1024Bytes) {
    ASSERT_EQ(Number("CommOpen(3)"), 1);
    // 1500 bytes take two reads: 1024, then the remaining 476. They must all be waiting before the
    // first read, or its count could be smaller.
    peer.Send(std::string(1500, 'x'));
    ASSERT_TRUE(peer.WaitDelivered(1500));
    EXPECT_EQ(Number("CommRead(3)"), 1024);
    EXPECT_EQ(Number("CommRead(3)"), 476);
}

// The listen script shows each piece on the message tracer.
TEST_F(SerialPortsTest, TheListenScriptRunsOnceForEveryPieceWithThatPiece) {
    ASSERT_EQ(Number("CommOpen(3)"), 1);
    std::string data;
    // A period of 26 does not divide 1024, so the pieces start with different letters (a, k, u)
    // and a swapped or repeated piece would show.
    for (int i = 0; i < 3000; ++i) data += static_cast<char>('a' + i % 26);
    peer.Send(data);
    // All 3000 bytes wait before listening starts, so the split is fixed: 1024, 1024 and 952.
    ASSERT_TRUE(peer.WaitDelivered(3000));

    ASSERT_EQ(Number("CommStartListen(3, 10, [Trace(CommResult(3))])"), 1);
    EXPECT_TRUE(Ports().IsListening(3));
    ASSERT_TRUE(RunEventsUntil([this] { return messages.size() >= 3; }));
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0], data.substr(0, 1024));
    EXPECT_EQ(messages[1], data.substr(1024, 1024));
    EXPECT_EQ(messages[2], data.substr(2048));

    // The received piece is visible only while the listen script runs; afterwards the same call
    // yields 0.
    const TScriptResult outside = Run("CommResult(3)");
    EXPECT_EQ(outside.Number, 0);
    EXPECT_EQ(outside.Text, "");

    peer.Send("tail");
    ASSERT_TRUE(RunEventsUntil([this] { return messages.size() >= 4; }));
    EXPECT_EQ(messages[3], "tail");

    EXPECT_EQ(Number("CommStopListen(3)"), 1);
    EXPECT_FALSE(Ports().IsListening(3));
    EXPECT_TRUE(errors.empty());
}

TEST_F(SerialPortsTest, APeerThatHangsUpEndsWritesAndTheListenerStaysQuiet) {
    ASSERT_EQ(Number("CommOpen(3)"), 1);
    ASSERT_EQ(Number("CommStartListen(3, 5, [Trace(CommResult(3))])"), 1);
    peer.Send("last words");
    // The piece must be handled before the hang-up, so that a later message could only come from
    // polling the dead line.
    ASSERT_TRUE(RunEventsUntil([this] { return !messages.empty(); }));
    EXPECT_EQ(messages, std::vector<std::string>{"last words"});

    peer.CloseMaster();
    EXPECT_EQ(Number("CommWrite(3, [anyone?])"), 0);
    QCoreApplication::processEvents(); // a poll of the hung-up line finds nothing and returns
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(SerialPortsTest, APortWithoutDeviceOpensClosedAndFailsQuietly) {
    SetPortDevice(Settings(), 40, "/nonexistent/serial/device");
    // Opening answers 1 even though no device could be opened; the failure shows in the calls that
    // need the line, and without any trace output.
    EXPECT_EQ(Number("CommOpen(40)"), 1);
    EXPECT_EQ(Number("CommWrite(40, [x])"), 0);
    const TScriptResult read = Run("CommRead(40)");
    EXPECT_EQ(read.Number, 0);
    EXPECT_EQ(read.Text, "");
    EXPECT_EQ(Number("CommSettings(40, 9600, 8, 0, 0)"), 0);
    EXPECT_EQ(Number("CommStartListen(40, 10, [Trace(1)])"), 0);
    EXPECT_FALSE(Ports().IsListening(40));
    EXPECT_EQ(Number("CommOpen(0)"), 1); // names no device
    EXPECT_EQ(Number("CommWrite(0, [x])"), 0);
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(messages.empty());
}

TEST_F(SerialPortsTest, AFileThatIsNoTerminalIsNoPort) {
    const std::string path = ::testing::TempDir() + "serial_not_a_device";
    std::ofstream(path).close();
    SetPortDevice(Settings(), 7, path);
    EXPECT_EQ(Number("CommOpen(7)"), 1);
    // As with a missing device, the open answers 1 and the write fails; the file staying empty
    // shows that nothing reached it.
    EXPECT_EQ(Number("CommWrite(7, [x])"), 0);
    std::ifstream file(path);
    EXPECT_EQ(file.peek(), std::ifstream::traits_type::eof());
}

TEST_F(SerialPortsTest, UnknownPortNumbersAnswerFalse) {
    // 0 here means that no object exists for port 5. CommResult creates one, after which CommClose
    // answers 1 although the port was never opened.
    EXPECT_EQ(Number("CommClose(5)"), 0);
    EXPECT_EQ(Number("CommStopListen(5)"), 0);
    EXPECT_EQ(Number("CommWrite(5, [x])"), 0);
    EXPECT_EQ(Number("CommStartListen(5, 10, [Trace(1)])"), 0);
    EXPECT_EQ(Run("CommRead(5)").Text, "");
    EXPECT_EQ(Run("CommResult(5)").Text, ""); // makes the port object
    EXPECT_EQ(Number("CommClose(5)"), 1);
}

TEST_F(SerialPortsTest, AClosedPortRefusesWritesAndOpensAgain) {
    ASSERT_EQ(Number("CommOpen(3)"), 1);
    EXPECT_EQ(Number("CommClose(3)"), 1);
    EXPECT_EQ(Number("CommWrite(3, [x])"), 0);
    EXPECT_EQ(Number("CommClose(3)"), 1); // the object stays
    ASSERT_EQ(Number("CommOpen(3)"), 1);
    EXPECT_EQ(Number("CommWrite(3, [again])"), 1);
    EXPECT_EQ(peer.Receive(5), "again");
}

TEST_F(SerialPortsTest, OpeningAgainStopsListeningAndReleasesTheOldHandle) {
    ASSERT_EQ(Number("CommOpen(3)"), 1);
    ASSERT_EQ(Number("CommStartListen(3, 10, [Trace(CommResult(3))])"), 1);
    ASSERT_EQ(Number("CommOpen(3)"), 1);
    // Listening belongs to the earlier open; a script must start it again after CommOpen.
    EXPECT_FALSE(Ports().IsListening(3));
    // The device is exclusive: had the first handle stayed, the second open would have failed.
    EXPECT_EQ(Number("CommWrite(3, [reopened])"), 1);
    EXPECT_EQ(peer.Receive(8), "reopened");
}

TEST_F(SerialPortsTest, ADeviceTakenByAnotherPortStaysClosedForIt) {
    // Both ports name the same device. Port 4 opens without complaint but stays unusable, and the
    // attempt must not disturb port 3, which still writes.
    SetPortDevice(Settings(), 4, peer.SlavePath());
    ASSERT_EQ(Number("CommOpen(3)"), 1);
    EXPECT_EQ(Number("CommOpen(4)"), 1);
    EXPECT_EQ(Number("CommWrite(4, [second])"), 0);
    EXPECT_EQ(Number("CommWrite(3, [first])"), 1);
    EXPECT_EQ(peer.Receive(5), "first");
}

// A new port keeps what the device has; a port given settings puts them back at every open.
TEST_F(SerialPortsTest, OpeningKeepsTheDeviceLineUntilTheScriptSetsOne) {
    termios line = peer.SlaveAttributes();
    cfsetspeed(&line, B4800);
    line.c_cflag |= CSTOPB;
    // Setting attributes through the master changes the slave's line, so the device has a state of
    // its own before the port opens it.
    ASSERT_EQ(::tcsetattr(peer.Master(), TCSANOW, &line), 0);

    ASSERT_EQ(Number("CommOpen(3)"), 1);
    const termios seen = peer.SlaveAttributes();
    EXPECT_EQ(cfgetospeed(&seen), B4800);
    EXPECT_NE(seen.c_cflag & CSTOPB, 0u);

    ASSERT_EQ(Number("CommSettings(3, 56000, 8, 0, 0)"), 1);
    ASSERT_EQ(Number("CommClose(3)"), 1);
    // Puts 4800 and two stop bits back while the port is closed; seeing 56000 and one stop bit
    // afterwards shows that the open itself restored the script's settings.
    ASSERT_EQ(::tcsetattr(peer.Master(), TCSANOW, &line), 0);
    ASSERT_EQ(Number("CommOpen(3)"), 1);
    EXPECT_EQ(PeerBauds(peer.Master()).Output, 56000);
    EXPECT_EQ(peer.SlaveAttributes().c_cflag & CSTOPB, 0u);
}

// Port n falls back to ttyS(n - 1), so 12 gives ttyS11, while 0 has no device at all. The tower
// has a default of its own and a separate setting.
TEST(PortDevicesTest, PortsNameTtySDevicesUnlessTheSettingsNameAnother) {
    HeadlessSettingsServices settings;
    EXPECT_EQ(PortDevice(settings, 1), "/dev/ttyS0");
    EXPECT_EQ(PortDevice(settings, 12), "/dev/ttyS11");
    EXPECT_EQ(PortDevice(settings, 0), std::nullopt);
    SetPortDevice(settings, 2, "/dev/ttyUSB0");
    EXPECT_EQ(PortDevice(settings, 2), "/dev/ttyUSB0");
    SetPortDevice(settings, 2, "");
    EXPECT_EQ(PortDevice(settings, 2), "/dev/ttyS1");
    EXPECT_TRUE(settings.ValueNames(kPortDevicesKey).empty());
    EXPECT_EQ(TowerDevice(settings), "/dev/usb/legousbtower0");
    SetTowerDevice(settings, "/dev/ttyUSB1");
    EXPECT_EQ(TowerDevice(settings), "/dev/ttyUSB1");
}

} // namespace

} // namespace kq::links
