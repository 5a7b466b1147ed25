/*
 * Writes scripts in the binary form and checks what comes back, as statements and as raw bytes.
 * Round-trip tests compare ReadBack with the same text compiled directly, so the compiler itself
 * serves as the reference. Tests of the layout use RecordBytes or move a reader by hand: seek to
 * the record, set its key, then read it. The interpreter of the fixture is shared by writer and
 * reader, and its functions and variables at reading time decide which names still resolve.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/kernel/script/binary_script_fixture.h"

namespace kq {
namespace {

class ScriptWriterTest : public BinaryScriptTest {
protected:
    // The uncompressed bytes of the only record of a file without sections.
    std::vector<std::uint8_t> RecordBytes() {
        TKQScriptReader reader(interpreter);
        EXPECT_TRUE(reader.Open(path));
        EXPECT_EQ(reader.Sections().Count(), 0);
        // This is the uncompressed size; the stored size is the distance from the header to the
        // trailer, which ReadRecord takes below.
        const std::uint32_t size = reader.Sizes()[0];
        // Without sections the record starts right after the header and uses the seed itself as
        // its key. The key has to be set before ReadRecord, which fails under a wrong one.
        reader.Seek(kScriptHeaderSize);
        reader.SetKey(kScrambleSeed);
        reader.ReadRecord(reader.TrailerOffset() - kScriptHeaderSize);
        std::vector<std::uint8_t> bytes(size);
        reader.ReadBlock(bytes.data(), bytes.size());
        return bytes;
    }

    int Id(const std::string& name) const { return interpreter.FunctionId(name); }
};

TEST_F(ScriptWriterTest, StatementsRoundTripToTheirDirectlyCompiledTrees) {
    interpreter.RegisterFunction("MyFn", "Basic", "", "", "p(1)*2", 0, 2, false, false, true, "");
    // The numbers stand on both sides of the limits of 8, 16 and 32 bits, such as 255 and 256 or
    // -128 and -129. The long texts do the same for lengths: 255 fits one byte, 256 does not, and
    // 70000 exceeds 16 bits.
    const std::string texts[] = {
        "Trace(0);Trace(1);Trace(2);Trace(255);Trace(256);Trace(65535);Trace(65536);Trace(4294967295)",
        "Trace(-1);Trace(-128);Trace(-129);Trace(-32768);Trace(-32769);Trace(-2147483648)",
        "Trace(0.5);Trace(-2.5);Trace(4294967296);Trace(-2147483649);Trace(1e300);Trace(0.1)",
        "Trace([abc]);Trace([]);Trace([a[b]c]);Trace([x}y]);Trace([{not a comment}]);Trace([a;b])",
        "Trace([" + std::string(255, 'x') + "]);Trace([" + std::string(256, 'y') + "])",
        "Trace([" + std::string(70000, 'z') + "])",
        "If(1,Concat([a],String(2),[b]),Trace(Sqr(4)));Trace(1+2*3-4/5)",
        "MyFn;MyFn(1,2);Trace(MyFn(MyFn(3)))",
        "Trace(1);{{One}}Trace(2);Trace([two]){{Two}};Trace(3)",
        "{note} ; ;Concat( 1 ,\t2 );",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 80));
        WriteBinary(text);
        EXPECT_EQ(ReadBack(), CompiledDirectly(text));
    }
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(ScriptWriterTest, ValuesTakeTheirTaggedForms) {
    WriteBinary("3;[abc];0;1;-1;0.5;65536;[]");
    // Small values have a tag of their own: 255 is 0, 254 is 1 and 246 is the empty text. The
    // others put data after the tag: 253, 3 is the number 3, 245, 3 starts a text of three
    // characters, and 250, 255 is -1.
    std::vector<std::uint8_t> expected = {253, 3, 245, 3, 'a', 'b', 'c', 255, 254, 250, 255, 247};
    const double half = 0.5;
    const auto* halfBytes = reinterpret_cast<const std::uint8_t*>(&half);
    expected.insert(expected.end(), halfBytes, halfBytes + 8);
    // 65536 is tag 251 with four bytes, lowest first: 0, 0, 1, 0.
    expected.insert(expected.end(), {251, 0, 0, 1, 0, 246});
    // The 26 bytes so far grow to (26 + 4) / 4 * 4 = 28. A length already divisible by 4 would
    // gain four zeros, so there is at least one zero to end the statements.
    expected.resize((expected.size() + 4) / 4 * 4, 0); // the zero padding ends the statements
    EXPECT_EQ(RecordBytes(), expected);
}

TEST_F(ScriptWriterTest, CallsNameEachFunctionOnceInOrderOfFirstUse) {
    WriteBinary("Trace(String(1));String(2);Pi");
    // Calls are written as index, parameter count, parameters. Trace is 1, String 2 and Pi 3,
    // numbered from 1 by first use and not by interpreter id; the second String reuses 2. The
    // eleven bytes get one closing zero.
    const std::vector<std::uint8_t> expected = {1, 1, 2, 1, 254, 2, 1, 253, 2, 3, 0, 0}; // 1 is tag 254
    EXPECT_EQ(RecordBytes(), expected);
    TKQScriptReader reader(interpreter);
    ASSERT_TRUE(reader.Open(path));
    ASSERT_EQ(reader.Functions().Count(), 3);
    EXPECT_EQ(reader.Functions()[0].Name, "Trace");
    EXPECT_EQ(reader.Functions()[1].Name, "String");
    EXPECT_EQ(reader.Functions()[2].Name, "Pi");
}

TEST_F(ScriptWriterTest, FunctionIndexesBeyond239TakeTheLongerTokens) {
    TKQScriptWriter writer(interpreter);
    writer.Open(path);
    // The ids are used in rising order from 1, so the index in the file equals the id and the
    // offsets below can be computed.
    for (int id = 1; id <= 496; ++id)
        writer.WriteCall(id, 0);
    writer.WriteCall(240, 0);
    writer.Finish();
    const std::vector<std::uint8_t> bytes = RecordBytes();
    ASSERT_GE(bytes.size(), 239u * 2 + 256 * 3 + 4 + 3);
    // Index 239 is the last with a one-byte token. Each call up to it takes two bytes, so it
    // stands at 238 * 2 = 476.
    EXPECT_EQ(bytes[238 * 2], 239);
    const std::size_t high = 239 * 2; // index 240 .. 495: 241, index - 240, count
    EXPECT_EQ((std::vector<int>{bytes[high], bytes[high + 1], bytes[high + 2]}),
              (std::vector<int>{241, 0, 0}));
    // Index 495 is the last of the 241 form: 495 - 240 = 255 fills its byte.
    EXPECT_EQ(bytes[high + 255 * 3 + 1], 255);
    const std::size_t wide = high + 256 * 3; // index 496: 240, 16-bit index, count
    EXPECT_EQ((std::vector<int>{bytes[wide], bytes[wide + 1], bytes[wide + 2], bytes[wide + 3]}),
              (std::vector<int>{240, 496 & 0xFF, 496 >> 8, 0}));
    // The second call of id 240 reuses its index and adds no name, so the list still ends at 496.
    EXPECT_EQ((std::vector<int>{bytes[wide + 4], bytes[wide + 5], bytes[wide + 6]}),
              (std::vector<int>{241, 0, 0}));
    TKQScriptReader reader(interpreter);
    ASSERT_TRUE(reader.Open(path));
    EXPECT_EQ(reader.Functions().Count(), 496);
    EXPECT_EQ(reader.Functions()[495].Name, interpreter.FunctionName(496));
}

TEST_F(ScriptWriterTest, SectionsRecordNameOffsetAndSize) {
    struct Case {
        const char* Text;
        std::vector<std::string> Names;
    } cases[] = {
        {"Trace(1)", {}},
        {"Trace(1);{{One}}Trace(2);{{Two}}Trace(3)", {"", "One", "Two"}},
        {"{{One}}Trace(1)", {"One"}},
        {"{{One}}{{Two}}Trace(1)", {"One", "Two"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        WriteBinary(c.Text);
        TKQScriptReader reader(interpreter);
        ASSERT_TRUE(reader.Open(path));
        ASSERT_EQ(reader.Sections().Count(), static_cast<int>(c.Names.size()));
        EXPECT_EQ(reader.Sizes().Count(), std::max<int>(1, static_cast<int>(c.Names.size())));
        for (int i = 0; i < reader.Sections().Count(); ++i) {
            EXPECT_EQ(reader.Sections()[i].Name, c.Names[static_cast<std::size_t>(i)]);
            const std::uint32_t end =
                i + 1 < reader.Sections().Count() ? reader.SectionOffset(i + 1) : reader.TrailerOffset();
            // A section without statements takes no bytes: {{One}} followed directly by {{Two}}
            // has size 0 and the same offset as its successor.
            EXPECT_EQ(reader.Sizes()[i] == 0, end == reader.SectionOffset(i)) << i;
        }
        if (!c.Names.empty()) {
            EXPECT_EQ(reader.SectionOffset(0), kScriptHeaderSize);
        }
    }
}

TEST_F(ScriptWriterTest, EachSectionIsScrambledWithItsOwnKey) {
    WriteBinary("Trace(1);{{One}}Trace(2);{{Two}}Trace(3)");
    TKQScriptReader reader(interpreter);
    ASSERT_TRUE(reader.Open(path));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Each further section turns the seed two more bits to the right.
        EXPECT_EQ(SectionKey(i), std::rotr(kScrambleSeed, 2 * i));
        for (int key = 0; key < 3; ++key) {
            // Seek is repeated for each key, because the attempt before has moved the reader.
            reader.Seek(reader.SectionOffset(i));
            reader.SetKey(SectionKey(key));
            const std::uint32_t end = i < 2 ? reader.SectionOffset(i + 1) : reader.TrailerOffset();
            if (key == i) {
                reader.ReadRecord(end - reader.SectionOffset(i));
                EXPECT_EQ(reader.ReadByte(), 1); // the call of Trace
            } else {
                // A wrong key must raise an exception and not deliver garbage as statements.
                EXPECT_ANY_THROW(reader.ReadRecord(end - reader.SectionOffset(i)));
            }
        }
    }
    // 16 * 2 = 32 bits is one full turn, so section 16 has the key of section 0 again.
    EXPECT_EQ(SectionKey(16), kScrambleSeed);
}

TEST_F(ScriptWriterTest, VariablesAreStoredByNameAndLookedUpWhenRead) {
    auto x = std::make_unique<TScriptVariable>();
    x->Name = "x";
    interpreter.Variables.push_back(std::move(x));
    const std::string text = "x;Trace(x+1);Concat(x,[x],ColorRed);Trace(ColorRed)";
    WriteBinary(text);
    EXPECT_EQ(ReadBack(), CompiledDirectly(text));
    {
        TKQScriptReader reader(interpreter);
        ASSERT_TRUE(reader.Open(path));
        // A variable shares the list of function names and is marked by a leading character 1. The
        // escape ends before the x, which is no hexadecimal digit, so the name has two characters.
        EXPECT_EQ(reader.Functions()[0].Name, std::string("\x01x"));
    }
    interpreter.Variables.erase(std::find_if(interpreter.Variables.begin(), interpreter.Variables.end(),
                                             [](const auto& variable) { return variable->Name == "x"; }));
    // Empties the error list, so that the check below counts just the errors of reading.
    TakeErrors();
    // With x gone, the three statements that use it are dropped with one error each, and reading
    // goes on to the fourth. The literal [x] in Concat is text and needs no variable.
    EXPECT_EQ(ReadBack(), std::vector<std::string>{"Trace(ColorRed)"});
    EXPECT_EQ(TakeErrors(), std::vector<std::string>(3, "Compile error: \"x\" is not a valid expression"));
}

TEST_F(ScriptWriterTest, TreesDeeperThanTheFormHoldsAreReportedAndLeftOut) {
    // The constant is the first level and the loop adds kMaxTreeDepth - 1 calls, so deep just fits
    // and tooDeep is one level over.
    std::string deep = "1";
    for (int i = 1; i < kMaxTreeDepth; ++i)
        deep = "String(" + deep + ")";
    const std::string tooDeep = "String(" + deep + ")";
    WriteBinary("Trace(1);NoSuchFunction(2);" + deep + ";" + tooDeep);
    const std::vector<std::string> errors = TakeErrors();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("NoSuchFunction"), std::string::npos);
    // A find result of 0 means that the message starts with this text; the quoted statement after
    // it is long and is not compared in full.
    EXPECT_EQ(errors[1].find("Compile error: calls nested deeper than 1000 levels do not fit a binary script "
                             "file; the statement is left out: String(String("),
              0u);
    const std::vector<std::string> read = ReadBack();
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0], "Trace(1)");
    PScriptNode direct = interpreter.CompileText(deep);
    EXPECT_EQ(read[1], Render(direct));
    FreeExprNode(direct);
}

// An unfinished statement is not carried over to the next text: "Trace(" and "2)" are compiled
// separately, fail separately and are left out.
TEST_F(ScriptWriterTest, EachTextIsCutOnItsOwn) {
    TKQScriptWriter writer(interpreter);
    writer.Open(path);
    writer.WriteScriptText("Trace(1);Trace(");
    writer.WriteScriptText("2);Trace(3)");
    writer.Finish();
    EXPECT_EQ(ReadBack(), (std::vector<std::string>{"Trace(1)", "Trace(3)"}));
}

TEST_F(ScriptWriterTest, FinishWithoutOpenFileDoesNothingAndAbortLeavesTheTarget) {
    TKQScriptWriter writer(interpreter);
    EXPECT_NO_THROW(writer.Finish());
    PutFileBytes("Trace(1)");
    writer.Open(path);
    writer.WriteScriptText("Trace(2)");
    writer.Abort();
    // Until Finish the target keeps its old content; Abort also leaves no temporary file beside
    // it.
    EXPECT_EQ(FileBytes(), "Trace(1)");
    EXPECT_FALSE(std::filesystem::exists(folder / ".~$model.mod"));
}

TEST_F(ScriptWriterTest, HeaderHoldsSignatureTrailerOffsetAndCheckValue) {
    WriteBinary("Trace(1)");
    const std::string bytes = FileBytes();
    ASSERT_GT(bytes.size(), kScriptHeaderSize);
    const auto* header = reinterpret_cast<const std::uint8_t*>(bytes.data());
    EXPECT_TRUE(std::equal(kScriptSignature.begin(), kScriptSignature.end(), header));
    EXPECT_EQ(ReadLE32(header + 12), 0u);
    const std::uint32_t trailer = ReadLE32(header + kHeaderTrailerOffset);
    EXPECT_GT(trailer, kScriptHeaderSize);
    EXPECT_LT(trailer, bytes.size());
    // The check value is computed over the whole file, starting at the header.
    EXPECT_EQ(ReadLE32(header + kHeaderCheckValue), ScriptCheckValue(header, bytes.size()));
}

} // namespace
} // namespace kq
