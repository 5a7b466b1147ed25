// The OPC UA binary reader refuses what a server must not send: lengths and counts beyond the
// message or the caps, unknown encodings, values nested too deeply; and NodeId texts round-trip.
#include <gtest/gtest.h>

#include "links/opc/ua/ua_binary.h"

namespace kq::links::opc::ua {
namespace {

struct TMalformed {
    const char* Name;
    std::string Bytes;
    const char* Text;
};

TEST(OPCUABinary, RefusesMalformedValues) {
    std::string nested;
    for (int i = 0; i < 40; ++i) nested += '\x18'; // a variant holding a variant...
    const TMalformed cases[] = {
        {"string beyond the message", std::string("\x0c\x10\x00\x00\x00" "abc", 8), "ends early"},
        {"string beyond the cap", std::string("\x0c\x00\x00\x00\x40", 5), "longer than allowed"},
        {"array beyond the cap", std::string("\x86\xff\xff\xff\x7f", 5), "longer than allowed"},
        {"array beyond the message", std::string("\x86\x10\x00\x00\x00\x01\x00\x00\x00", 9), "longer than the message"},
        {"unknown type", std::string("\x3f", 1), "unknown variant type"},
        {"unknown NodeId form", std::string("\x11\x09", 2), "unknown NodeId encoding"},
        {"nested too deeply", nested, "nested too deeply"},
    };
    for (const TMalformed& entry : cases) {
        SCOPED_TRACE(entry.Name);
        TReader reader(entry.Bytes);
        try {
            reader.Variant();
            ADD_FAILURE() << "read";
        } catch (const EUABinary& error) {
            EXPECT_NE(std::string(error.what()).find(entry.Text), std::string::npos) << error.what();
        }
    }
}

TEST(OPCUABinary, WritesAndReadsVariantsAndNodeIds) {
    TVariant value;
    value.Type = kDouble;
    value.IsArray = true;
    value.Numbers = {1.5, -2};
    TWriter writer;
    writer.Variant(value);
    for (const char* text : {"i=85", "ns=1;i=70000", "ns=2;s=Tank.Level", "ns=3;g=00112233445566778899aabbccddeeff",
                             "ns=4;b=c0ffee"}) {
        TNodeId node;
        ASSERT_TRUE(ParseNodeId(text, node)) << text;
        EXPECT_EQ(NodeIdText(node), text);
        writer.NodeId(node);
    }
    TReader reader(writer.Bytes());
    EXPECT_EQ(reader.Variant().Numbers, (std::vector<double>{1.5, -2}));
    for (const char* text : {"i=85", "ns=1;i=70000", "ns=2;s=Tank.Level", "ns=3;g=00112233445566778899aabbccddeeff",
                             "ns=4;b=c0ffee"})
        EXPECT_EQ(NodeIdText(reader.NodeId()), text);
    EXPECT_EQ(reader.Left(), 0u);
    TNodeId node;
    for (const char* bad : {"", "ns=x;i=1", "i=", "s=", "ns=70000;i=1", "g=12", "Tank.Level"})
        EXPECT_FALSE(ParseNodeId(bad, node)) << bad;
}

} // namespace
} // namespace kq::links::opc::ua
