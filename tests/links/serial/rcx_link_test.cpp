// The RCX link against an emulated brick on a pty: the handshake, the message packets, replies,
// and the failures with their messages.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "links/serial/port_devices.h"
#include "tests/links/serial/rcx_brick.h"
#include "tests/links/serial/serial_link_fixture.h"

namespace kq::links {

namespace {

constexpr const char* kNotInitialized = "Could not initialize RCX";

// Runs RCX scripts against a brick emulated on its own thread; a test picks the brick's answers
// before its script opens the tower.
class RcxLinkTest : public SerialLinkTest {
protected:
    // Puts the new brick's pty path into the settings, where the link looks up its tower, so call
    // it before RCXOpen.
    void UseBrick(TRcxBrick::TAnswer answer) {
        brick = std::make_unique<TRcxBrick>(std::move(answer));
        SetTowerDevice(Settings(), brick->TowerPath());
    }

    long double Number(const std::string& script) { return Run(script).Number; }

    bool Shown(const std::string& message) const {
        return std::find(messages.begin(), messages.end(), message) != messages.end();
    }

    // Lives until the fixture object is destroyed, after TearDown has put the previous link
    // services back, so the pty is still there during TearDown.
    std::unique_ptr<TRcxBrick> brick;
};

TEST_F(RcxLinkTest, TheHandshakeSendsEachValueAndSucceedsWhenAllAreEchoed) {
    UseBrick(TRcxBrick::Echo);
    EXPECT_EQ(Number("RCXOpen(1, 2, 300)"), 1);
    // Values travel as one byte: 300 goes out as 300 - 256 = 44, and an echo of 44 satisfies the
    // handshake.
    EXPECT_EQ(brick->Packets(), (std::vector<TBytes>{BrickPacket(1), BrickPacket(2), BrickPacket(44)}));
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(messages.empty());
}

TEST_F(RcxLinkTest, PacketsHaveTheMessageShape) {
    UseBrick(TRcxBrick::Echo);
    ASSERT_EQ(Number("RCXOpen(0)"), 1);
    EXPECT_EQ(Number("RCXSend(9)"), 1);
    // The brick reads on its own thread, so wait until it has stored both the handshake packet and
    // the sent one.
    ASSERT_TRUE(brick->WaitPackets(2));
    // The last two bytes are the sum F7 + value and its complement: for 9, F7 + 09 = 100 hex, cut
    // to 00, with FF after it.
    const std::vector<TBytes> expected = {
        {0x55, 0xFF, 0x00, 0xF7, 0x08, 0x00, 0xFF, 0xF7, 0x08},
        {0x55, 0xFF, 0x00, 0xF7, 0x08, 0x09, 0xF6, 0x00, 0xFF},
    };
    EXPECT_EQ(brick->Packets(), expected);
}

TEST_F(RcxLinkTest, RCXReceiveGivesTheValueOfTheBricksReplyOrMinusOne) {
    UseBrick([](std::uint8_t value) { return value == 42 ? BrickPacket(17) : BrickPacket(value); });
    ASSERT_EQ(Number("RCXOpen(5)"), 1);
    EXPECT_EQ(Number("RCXReceive"), -1); // the handshake took its reply
    ASSERT_EQ(Number("RCXSend(42)"), 1);
    ASSERT_TRUE(brick->WaitPackets(2));
    // All 9 bytes must have reached the slave side, or the receive could find a short reply.
    ASSERT_TRUE(brick->Line().WaitDelivered(9));
    EXPECT_EQ(Number("RCXReceive"), 17);
    EXPECT_EQ(Number("RCXReceive"), -1);
}

TEST_F(RcxLinkTest, AReplyOfFewerThanNineBytesIsNoReply) {
    UseBrick([](std::uint8_t value) {
        TBytes reply = BrickPacket(value);
        // Keeps 55 FF 00 F7 08, the bytes before the value; the handshake's value 1 still gets a
        // full reply.
        if (value == 200) reply.resize(5);
        return reply;
    });
    ASSERT_EQ(Number("RCXOpen(1)"), 1);
    ASSERT_EQ(Number("RCXSend(200)"), 1);
    ASSERT_TRUE(brick->WaitPackets(2));
    ASSERT_TRUE(brick->Line().WaitDelivered(5));
    EXPECT_EQ(Number("RCXReceive"), -1);
}

TEST_F(RcxLinkTest, ASilentBrickFailsTheOpenAfterItsTimeOut) {
    UseBrick(TRcxBrick::Silent);
    EXPECT_EQ(Number("RCXOpen(7, 8)"), 0);
    EXPECT_TRUE(Shown("Did not get reply from RCX, wanted '7'"));
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{kNotInitialized});
    EXPECT_EQ(brick->Packets().size(), 1u); // the second value is never sent
    // The failed open closed the tower.
    EXPECT_EQ(Number("RCXSend(1)"), 0);
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{"Could not send to RCX"});
}

TEST_F(RcxLinkTest, AWrongEchoFailsTheOpenWithBothValues) {
    // Each reply is a well-formed packet with the next value, so only the comparison with the sent
    // value can reject it.
    UseBrick([](std::uint8_t value) { return BrickPacket(static_cast<std::uint8_t>(value + 1)); });
    EXPECT_EQ(Number("RCXOpen(5)"), 0);
    EXPECT_TRUE(Shown("Incorrect reply from RCX, wanted '5' got '6'"));
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{kNotInitialized});
}

TEST_F(RcxLinkTest, WithoutATowerTheOpenFailsAtOnce) {
    SetTowerDevice(Settings(), "/nonexistent/usb/tower");
    EXPECT_EQ(Number("RCXOpen(1)"), 0);
    EXPECT_TRUE(Shown("Could not create RCX link. Another program already connected?"));
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{kNotInitialized});
    EXPECT_EQ(Number("RCXReceive"), -1);
}

TEST_F(RcxLinkTest, AFileThatIsNoDeviceIsNoTower) {
    const std::string path = ::testing::TempDir() + "rcx_not_a_device";
    std::ofstream(path).close();
    SetTowerDevice(Settings(), path);
    EXPECT_EQ(Number("RCXOpen(1)"), 0);
    EXPECT_TRUE(Shown("Could not create RCX link. Another program already connected?"));
    // A file that is still empty shows that no handshake byte was written into it.
    std::ifstream file(path);
    EXPECT_EQ(file.peek(), std::ifstream::traits_type::eof());
}

TEST_F(RcxLinkTest, AfterRCXCloseSendsFail) {
    UseBrick(TRcxBrick::Echo);
    ASSERT_EQ(Number("RCXOpen(3)"), 1);
    EXPECT_EQ(Number("RCXClose"), 1);
    EXPECT_EQ(Number("RCXSend(4)"), 0);
    // Closing a link that is already closed also answers 1.
    EXPECT_EQ(Number("RCXClose"), 1);
    // Opening again takes the tower, which the close released.
    EXPECT_EQ(Number("RCXOpen(6)"), 1);
}

} // namespace

} // namespace kq::links
