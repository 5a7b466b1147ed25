// The OPC UA binary reader refuses what a server must not send: lengths and counts beyond the
// message or the caps, unknown encodings, values nested too deeply; and NodeId texts round-trip.
#include <gtest/gtest.h>

#include "links/opc/ua/ua_binary.h"

namespace kq::links::opc::ua {
namespace {

// Text is only a fragment the error must contain, so a case fails when the reader refuses the
// bytes for another reason.
struct TMalformed {
    const char* Name;
    std::string Bytes;
    const char* Text;
};

TEST(OPCUABinary, RefusesMalformedValues) {
    std::string nested;
    // Each byte opens another variant and no value follows, so the depth limit must stop the
    // reader before the 40 bytes run out.
    for (int i = 0; i < 40; ++i) nested += '\x18'; // a variant holding a variant...
    // Explicit sizes keep the zero bytes that a plain literal would end at. Type byte 0x86 is the
    // array bit 0x80 plus type 6, Int32: a count of 16 needs 64 bytes, but 4 remain. The first
    // literal is split because \x00 would otherwise take abc as further hex digits.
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
    // Both numbers are exact in binary, so they can be compared for equality after the round trip.
    value.Numbers = {1.5, -2};
    TWriter writer;
    writer.Variant(value);
    // 70000 does not fit in 16 bits, and wP/uAA== decodes to C0 FF EE 00, whose final zero must
    // survive.
    const char* const texts[] = {"i=85", "ns=1;i=70000", "ns=2;s=Tank.Level",
                                 "ns=3;g=00112233-4455-6677-8899-AABBCCDDEEFF", "ns=4;b=wP/uAA=="};
    for (const char* text : texts) {
        TNodeId node;
        ASSERT_TRUE(ParseNodeId(text, node)) << text;
        EXPECT_EQ(NodeIdText(node), text);
        writer.NodeId(node);
    }
    // Values carry no separators, so they are read in the order written; a wrong size would shift
    // everything after it.
    TReader reader(writer.Bytes());
    EXPECT_EQ(reader.Variant().Numbers, (std::vector<double>{1.5, -2}));
    for (const char* text : texts) EXPECT_EQ(NodeIdText(reader.NodeId()), text);
    EXPECT_EQ(reader.Left(), 0u);
}

// The text forms that other clients show read as the same node; a GUID travels with its first three
// groups little-endian.
TEST(OPCUABinary, ReadsTheStandardTextFormsOfNodeIds) {
    struct TForm {
        const char* Text;
        const char* Standard;
    };
    const TForm forms[] = {
        {"ns=1;g=4e3a6c1b-2d7f-4a90-b1c2-0f1e2d3c4b5a", "ns=1;g=4E3A6C1B-2D7F-4A90-B1C2-0F1E2D3C4B5A"},
        {"ns=1;g=4E3A6C1B2D7F4A90B1C20F1E2D3C4B5A", "ns=1;g=4E3A6C1B-2D7F-4A90-B1C2-0F1E2D3C4B5A"},
        {"b=AQID", "b=AQID"},
        {"ns=2;b=AQI", "ns=2;b=AQI="},
        {"ns=2;b=AQI=", "ns=2;b=AQI="},
        {"b=YQ", "b=YQ=="},
    };
    for (const TForm& form : forms) {
        TNodeId node;
        ASSERT_TRUE(ParseNodeId(form.Text, node)) << form.Text;
        EXPECT_EQ(NodeIdText(node), form.Standard) << form.Text;
    }
    TNodeId guid;
    ASSERT_TRUE(ParseNodeId("g=4E3A6C1B-2D7F-4A90-B1C2-0F1E2D3C4B5A", guid));
    // The group 4E3A6C1B becomes 1B 6C 3A 4E, while the last eight bytes keep their written order.
    EXPECT_EQ(guid.Text, std::string("\x1B\x6C\x3A\x4E\x7F\x2D\x90\x4A\xB1\xC2\x0F\x1E\x2D\x3C\x4B\x5A", 16));
    TNodeId node;
    // 70000 exceeds the 16-bit namespace, and a single base64 character carries 6 bits, less than
    // a byte. Missing padding is accepted, but misplaced or surplus padding is not.
    for (const char* bad : {"", "ns=x;i=1", "i=", "s=", "ns=70000;i=1", "g=12", "Tank.Level", "ns=1;b=",
                            "b=A", "b=AQ=I", "b=AQI==", "b=AQ-I", "g=4E3A6C1B-2D7F-4A90-B1C2-0F1E2D3C4B5",
                            "g=4E3A6C1B-2D7F-4A90-B1C20F1E-2D3C4B5A", "g=4E3A6C1B-2D7F-4A90-B1C2-0F1E2D3C4B5G"})
        EXPECT_FALSE(ParseNodeId(bad, node)) << bad;
}

// Configuration files written before the base64 form hold opaque identifiers in hexadecimal.
TEST(OPCUABinary, ReadsOpaqueNodeIdsInHexadecimalAsWellOnRequest) {
    TNodeId node;
    // The characters of c0ffee are valid base64 too, so the text cannot show which form is meant
    // and the caller has to choose.
    ASSERT_TRUE(ParseHexOpaqueNodeId("ns=4;b=c0ffee", node));
    EXPECT_EQ(node.Namespace, 4);
    EXPECT_EQ(node.Text, "\xC0\xFF\xEE");
    EXPECT_EQ(NodeIdText(node), "ns=4;b=wP/u");
    // Five digits leave half a byte.
    for (const char* bad : {"ns=4;b=c0ffe", "ns=4;s=c0ffee", "b=wP/u", "ns=4;b="})
        EXPECT_FALSE(ParseHexOpaqueNodeId(bad, node)) << bad;
}

} // namespace
} // namespace kq::links::opc::ua
