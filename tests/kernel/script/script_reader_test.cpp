/*
 * Tests reading script files through TKQScriptReader, both directly and by way of the interpreter.
 * Files come in three forms: plain text, compressed text, and a binary form made of a header,
 * section records and a trailer with name tables. Most tests write such a file to the fixture's
 * shared path, from script text or byte by byte, then read it back, run it or damage it first.
 * Effects are observed through script variables, the Trace probe, collected error messages and a
 * recorder for progress calls. Several tests switch global loading or progress flags, which have
 * to be off again before the next test.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kernel/files/compression.h"
#include "kernel/services/headless_environment_services.h"
#include "kernel/services/service_registry.h"
#include "tests/kernel/script/binary_script_fixture.h"

namespace kq {
namespace {

// Adds to the binary script fixture three variables that scripts can assign, and helpers for files
// that the regular writer would not produce. GoogleTest builds a new fixture object for each test,
// so the pointers are set again by SetUp every time.
class ScriptReaderTest : public BinaryScriptTest {
protected:
    void SetUp() override {
        // The base part goes first because AddVariable works on what the base fixture sets up.
        BinaryScriptTest::SetUp();
        a = &AddVariable("a", TVariableKind::Number);
        b = &AddVariable("b", TVariableKind::Number);
        t = &AddVariable("t", TVariableKind::Text);
    }
    void TearDown() override {
        // Cleared here as well, so that a test which fails halfway through a load cannot leave the
        // flag set for the tests after it.
        gModelLoading = false;
        BinaryScriptTest::TearDown();
    }

    // A hand-made file whose only record holds Content, with the function names Functions.
    void WriteRaw(const std::vector<std::uint8_t>& content, const std::vector<std::string>& functions) {
        // The end token is written before EndRecord, so it belongs to the record. The trailer
        // comes last because it has to state the size that EndRecord returns. Function indexes in
        // Content count from 1: with {"Trace"}, the byte 1 names Trace and 2 is already beyond the
        // table.
        TRawScriptWriter writer;
        writer.Open(path);
        writer.WriteBlock(content.data(), static_cast<std::int64_t>(content.size()));
        writer.WriteByte(kTokenEnd);
        const std::uint32_t size = writer.EndRecord();
        writer.Finish(TTrailerBytes::Plain(size, functions));
    }

    // Puts a check value that fits the bytes' length and trailer offset into Bytes.
    static void Recheck(std::string& bytes) {
        auto* header = reinterpret_cast<std::uint8_t*>(bytes.data());
        // The value depends on the trailer offset in the header, so a test that patches the offset
        // must do so before calling this.
        const std::uint32_t check = ScriptCheckValue(header, bytes.size());
        // Stored low byte first: a value of 0x11223344 becomes the bytes 44 33 22 11.
        for (int i = 0; i < 4; ++i)
            bytes[kHeaderCheckValue + i] = static_cast<char>(check >> (8 * i));
    }

    TScriptVariable* a = nullptr;
    TScriptVariable* b = nullptr;
    TScriptVariable* t = nullptr;
};

// A file is binary only if it has more than the signature: the signature alone still counts as
// text. The cases lie on both sides of the 24-byte header, from 22 characters of text to 40 bytes
// without a signature, and ReadText must give each back unchanged.
TEST_F(ScriptReaderTest, TheFormIsToldByTheSignature) {
    struct Case {
        const char* Name;
        std::string Bytes;
        bool Binary;
    } cases[] = {
        {"short text", "Trace(1);Trace(2);a:=1", false},
        {"signature only", std::string(kScriptSignature.begin(), kScriptSignature.end()), false},
        {"longer text", "a:=1;{{Init}}b:=2;t:=[some longer text]", false},
        {"no signature", std::string(40, '\x01'), false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        PutFileBytes(c.Bytes);
        TKQScriptReader reader(interpreter);
        EXPECT_EQ(reader.Open(path), c.Binary);
        EXPECT_EQ(reader.ReadText(), c.Bytes);
    }
    // The counterpart to the cases above: a file from the regular writer is recognised, and
    // opening it already makes the end marker available.
    WriteBinary("a:=1");
    TKQScriptReader reader(interpreter);
    EXPECT_TRUE(reader.Open(path));
    EXPECT_TRUE(reader.IsBinary());
    EXPECT_EQ(reader.EndMarker(), kScriptEndMarker);
}

TEST_F(ScriptReaderTest, CompressedTextIsDecompressed) {
    {
        // The inner block closes the stream, so the compressed data is completely on disk before
        // the reader opens the file.
        std::ofstream out(path, std::ios::binary);
        CompressStringListToFile(out, {"a:=1;{{Two}}", "b:=2"});
    }
    TKQScriptReader reader(interpreter);
    EXPECT_FALSE(reader.Open(path));
    // Each line gets a CR LF, the last one too, and a section mark inside a line is passed through
    // as ordinary text.
    EXPECT_EQ(reader.ReadText(), "a:=1;{{Two}}\r\nb:=2\r\n");
}

// Each case changes one sound file in one way. Where the check value would already give the damage
// away, Recheck fits it again, so that the later checks are the ones tested.
TEST_F(ScriptReaderTest, DamagedFilesAreRefused) {
    WriteBinary("a:=1;{{Two}}b:=[two];Trace(a+b)");
    const std::string sound = FileBytes();
    // The trailer offset is the 32-bit number at byte 16 of the header. It is used below to change
    // a byte that certainly lies in the trailer.
    const std::uint32_t trailer = ReadLE32(reinterpret_cast<const std::uint8_t*>(sound.data()) + 16);
    struct Case {
        const char* Name;
        std::string Bytes;
    };
    std::vector<Case> cases = {
        {"cut by one byte", sound.substr(0, sound.size() - 1)},
        {"cut in the sections", sound.substr(0, 30)},
        {"longer", sound + "x"},
        {"reserved not 0", sound.substr(0, 12) + "\x01" + sound.substr(13)},
        {"check value", sound.substr(0, 20) + "\x00\x00\x00\x00" + sound.substr(24)},
        {"trailer offset at the end", sound.substr(0, 16) + std::string(4, '\0') + sound.substr(20)},
    };
    // Index 5 is the trailer offset case, so a case inserted before it would shift this patch to
    // the wrong one. The offset becomes the file size, leaving no room for a trailer. Two bytes
    // are enough while the file is smaller than 64 KiB; the upper two were set to zero above.
    cases[5].Bytes[16] = static_cast<char>(sound.size());
    cases[5].Bytes[17] = static_cast<char>(sound.size() >> 8);
    Recheck(cases[5].Bytes);
    std::string cutTrailer = sound.substr(0, sound.size() - 3);
    Recheck(cutTrailer);
    cases.push_back({"trailer cut, check value fitted", cutTrailer});
    std::string flippedTrailer = sound;
    // The check value covers the length and the trailer offset, not the contents, so a flipped bit
    // in the trailer or a section has to be found while that part is unpacked or parsed.
    flippedTrailer[trailer + 2] = static_cast<char>(flippedTrailer[trailer + 2] ^ 0x40);
    cases.push_back({"trailer byte changed", flippedTrailer});
    std::string flippedSection = sound;
    flippedSection[30] = static_cast<char>(flippedSection[30] ^ 0x40);
    cases.push_back({"section byte changed", flippedSection});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        PutFileBytes(c.Bytes);
        const std::string failure = ReadFailure();
        // Damage to packed data may show up as a decompression failure or as contents that make no
        // sense, so either message is accepted.
        EXPECT_TRUE(failure == kInvalidFileFormat || failure.rfind("Compression error (", 0) == 0) << failure;
    }
    // The undamaged bytes must still read without a failure; otherwise the refusals above would
    // prove nothing.
    PutFileBytes(sound);
    EXPECT_EQ(ReadFailure(), "");
}

// Even an empty script gives a file longer than the header, so the refusal is not a matter of
// length. ExecuteFile does not throw here: it returns 0, empties the result that held "x", and
// reports the message followed by the quoted path.
TEST_F(ScriptReaderTest, FileWithoutStatementsIsRefused) {
    WriteBinary("");
    EXPECT_EQ(FileBytes().size() > kScriptHeaderSize, true);
    EXPECT_EQ(ReadFailure(), kInvalidFileFormat);
    std::string result = "x";
    TKQScriptReader reader(interpreter);
    EXPECT_EQ(reader.ExecuteFile(path, "", result), 0);
    EXPECT_EQ(result, "");
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{std::string(kInvalidFileFormat) + " \"" + path + "\""});
}

TEST_F(ScriptReaderTest, OversizedFilesAreRefused) {
    WriteBinary("a:=1");
    std::string bytes = FileBytes();
    // A trailer of more than 256 MiB: the file grows to that length with its check value fitted.
    const std::uint64_t hugeLength = (std::uint64_t{257} << 20) + bytes.size();
    // Computed from the short buffer but with the length the file will have after it is grown. The
    // trailer offset stays where it was, so the trailer then spans more than 257 MiB.
    const std::uint32_t check =
        ScriptCheckValue(reinterpret_cast<const std::uint8_t*>(bytes.data()), hugeLength);
    for (int i = 0; i < 4; ++i)
        bytes[kHeaderCheckValue + i] = static_cast<char>(check >> (8 * i));
    PutFileBytes(bytes);
    // Growing the file fills it with zeros, so the test need not hold that many bytes in memory.
    std::filesystem::resize_file(path, hugeLength);
    EXPECT_EQ(ReadFailure(), kInvalidFileFormat);
    PutFileBytes("a:=1;");
    std::filesystem::resize_file(path, kMaxScriptTextSize + 1);
    TKQScriptReader reader(interpreter);
    // Opening an oversized text succeeds in telling its form; the size limit takes effect only
    // when the text is read.
    EXPECT_FALSE(reader.Open(path));
    EXPECT_THROW(reader.ReadText(), std::runtime_error);
    std::filesystem::remove(path);
}

// Broken encoding makes the whole file fail, unlike an unknown function or a wrong parameter
// count, which costs only the statement concerned.
TEST_F(ScriptReaderTest, MalformedStatementsAreRefused) {
    const int trace = interpreter.FunctionId("Trace");
    ASSERT_EQ(trace, kTestProbeId);
    // A call is a function index, a parameter count and then the parameters. In "text beyond the
    // record" the bytes E8 03 announce 1000 characters, but two follow. In "missing parameters"
    // two are promised and the end token comes after the first. Token 240 takes a 16-bit index,
    // low byte first, so 240, 2, 0 asks for entry 2 of a table with one entry.
    struct Case {
        const char* Name;
        std::vector<std::uint8_t> Content;
    } cases[] = {
        {"token 242", {242}},
        {"zero inside a tree", {1, 1, 0}},
        {"index beyond the table", {2, 0}},
        {"16-bit index 0", {240, 0, 0, 0}},
        {"16-bit index beyond", {240, 2, 0, 0}},
        {"high index beyond", {241, 0, 0}},
        {"text longer than any", {1, 1, 243, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"text beyond the record", {1, 1, 244, 0xE8, 0x03, 'a', 'b'}},
        {"missing parameters", {1, 2, 253, 1}},
        {"number cut", {1, 1, 247, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteRaw(c.Content, {"Trace"});
        EXPECT_EQ(ReadFailure(), kInvalidFileFormat);
    }
}

TEST_F(ScriptReaderTest, TreesBeyondTheLimitsAreRefused) {
    const std::vector<std::string> functions = {"String", "Concat"};
    std::vector<std::uint8_t> nested;
    // The loop adds kMaxTreeDepth - 1 calls of String, each with one parameter, and the number 254
    // is the innermost level. The tree is thus exactly as deep as allowed, and one more call in
    // front takes it over the limit.
    for (int i = 1; i < kMaxTreeDepth; ++i)
        nested.insert(nested.end(), {1, 1});
    nested.push_back(254);
    WriteRaw(nested, functions);
    EXPECT_EQ(ReadBack().size(), 1u);
    nested.insert(nested.begin(), {1, 1});
    WriteRaw(nested, functions);
    EXPECT_EQ(ReadFailure(), kInvalidFileFormat);

    // Concat of 255 Concats of 255 numbers fits; one level more is far more nodes than a
    // statement may have.
    std::vector<std::uint8_t> wide = {2, 255};
    // Each inner Concat is two bytes of call and 255 one-byte numbers. The tree has 1 + 255 + 255
    // * 255 = 65,281 nodes.
    for (int i = 0; i < 255; ++i) {
        wide.insert(wide.end(), {2, 255});
        wide.insert(wide.end(), 255, 255);
    }
    WriteRaw(wide, functions);
    EXPECT_EQ(ReadBack().size(), 1u);
    // Wraps 255 copies of that tree in another Concat, about 16.6 million nodes. It is only one
    // level deeper, so it is the node count that gets it refused and not the depth.
    std::vector<std::uint8_t> wider = {2, 255};
    for (int i = 0; i < 255; ++i)
        wider.insert(wider.end(), wide.begin(), wide.end());
    WriteRaw(wider, functions);
    EXPECT_EQ(ReadFailure(), kInvalidFileFormat);
}

TEST_F(ScriptReaderTest, TrailerTablesAreChecked) {
    // Builds a trailer for two sections: their number, a name and an offset for each, then the two
    // sizes, and the end marker last. The offsets and the marker are parameters so that a case can
    // spoil one of them alone.
    const auto withSections = [](std::uint32_t first, std::uint32_t second, std::uint32_t marker) {
        return TTrailerBytes()
            .Word(2)
            .Name("One")
            .Integer(first)
            .Name("Two")
            .Integer(second)
            .Integer(4)
            .Integer(4)
            .Word(0)
            .Integer(marker)
            .Done();
    };
    // Equal offsets are accepted, as in 24 and 24, but an offset may not be lower than the one
    // before it, as in 24 and 20. The cut trailer announces three sections and ends after the
    // first name.
    struct Case {
        const char* Name;
        std::vector<std::uint8_t> Trailer;
        bool Sound;
        std::uint32_t Marker = kScriptEndMarker;
    } cases[] = {
        {"sound", withSections(24, 24, kScriptEndMarker), true},
        {"another end marker, kept as read", withSections(24, 24, 0x00010105), true, 0x00010105},
        {"offsets falling", withSections(24, 20, kScriptEndMarker), false},
        {"offset beyond the trailer", withSections(24, 5000, kScriptEndMarker), false},
        {"data behind the end marker", TTrailerBytes::Plain(4, {}), false},
        {"cut", TTrailerBytes().Word(3).Name("One").Done(), false},
    };
    // This trailer is complete in itself; only the four bytes put behind its end marker make it
    // invalid.
    cases[4].Trailer.insert(cases[4].Trailer.end(), {1, 2, 3, 4});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TRawScriptWriter writer;
        writer.Open(path);
        writer.WriteByte(254);
        writer.WriteByte(kTokenEnd);
        writer.EndRecord();
        writer.Finish(c.Trailer);
        TKQScriptReader reader(interpreter);
        if (c.Sound) {
            EXPECT_TRUE(reader.Open(path));
            EXPECT_EQ(reader.Sections().Count(), 2);
            EXPECT_EQ(reader.EndMarker(), c.Marker);
        } else {
            EXPECT_EQ(ReadFailure(), kInvalidFileFormat);
        }
    }
}

TEST_F(ScriptReaderTest, StatementsWithUnknownFunctionsOrWrongCountsAreReportedAndSkipped) {
    // Statements that are dropped must still be read to their end, or the next one would start at
    // the wrong byte. The valid ones between them show this: pi, Trace(4) and Trace(8) come out
    // whole. A fault inside a parameter, as in Trace(Concat(1)), drops the entire outer statement.
    const std::vector<std::uint8_t> content = {
        1, 2, 253, 1, 253, 2, // Trace(1,2)
        2, 1, 253, 3,         // Concat(3)
        3, 1, 3,   0,         // NoSuch(NoSuch): reported once
        4, 0,                 // pi, found ignoring case
        1, 1, 253, 4,         // Trace(4)
        1, 1, 2,   1, 254,    // Trace(Concat(1))
        1, 1, 253, 8,         // Trace(8)
    };
    WriteRaw(content, {"Trace", "Concat", "NoSuch", "pi"});
    EXPECT_EQ(ReadBack(), (std::vector<std::string>{"Pi", "Trace(4)", "Trace(8)"}));
    EXPECT_EQ(TakeErrors(),
              (std::vector<std::string>{
                  "Compile error: Statement \"Trace\" has 2 parameters, must be 1",
                  "Compile error: Statement \"Concat\" has 1 parameter, must be 2 minimum, 255 maximum",
                  "Compile error: \"NoSuch\" is not a valid expression",
                  "Compile error: Statement \"Concat\" has 1 parameter, must be 2 minimum, 255 maximum",
              }));
}

// Names resolve against the function names in id order: a user function unregistered after the
// file was written is unknown there, also one that the function lists did not show.
TEST_F(ScriptReaderTest, AFunctionUnregisteredSinceTheFileWasWrittenIsNotAValidExpression) {
    // The file stores the name Seven, which is looked up when the file is read. By then the
    // function is gone, so statement 1 is reported and a keeps its 0, while statement 2 still sets
    // b.
    for (const bool visible : {true, false}) {
        SCOPED_TRACE(visible ? "visible" : "hidden");
        interpreter.RegisterFunction("Seven", "Basic", "", "", "7", 0, 0, false, false, visible, "");
        WriteBinary("a:=Seven;b:=2");
        interpreter.UnregisterFunction("Seven");
        a->Number = b->Number = 0;
        interpreter.ExecuteFile(path, "");
        EXPECT_EQ(a->Number, 0);
        EXPECT_EQ(b->Number, 2);
        EXPECT_EQ(TakeErrors(), (std::vector<std::string>{"Compile error: \"Seven\" is not a valid expression (file " +
                                                          path + ", statement 1)"}));
        interpreter.UnregisterUserFunctions();
    }
}

// Run while the file loads, the same statements are reported with the file and their number.
TEST_F(ScriptReaderTest, StatementsThatFailWhileTheFileRunsNameTheFileAndTheirNumber) {
    // The statements are pi, Trace(1,2), NoSuch and pi. Numbers count from 1 and include
    // statements that were skipped: Trace is 2, and NoSuch is 3 although Trace never ran.
    WriteRaw({4, 0, 1, 2, 253, 1, 253, 2, 3, 0, 4, 0}, {"Trace", "Concat", "NoSuch", "pi"});
    interpreter.ExecuteFile(path, "");
    EXPECT_EQ(TakeErrors(), (std::vector<std::string>{
                                "Compile error: Statement \"Trace\" has 2 parameters, must be 1 (file " + path +
                                    ", statement 2)",
                                "Compile error: \"NoSuch\" is not a valid expression (file " + path +
                                    ", statement 3)",
                            }));
}

// Sections whose names differ only in case are chosen together, in file order, so Init yields
// Trace(1) and Trace(3). Statements before the first mark belong to no named section and appear
// only when the name is empty. A name that the file lacks yields nothing and is no failure.
TEST_F(ScriptReaderTest, SectionsAreChosenByNameIgnoringCase) {
    WriteBinary("Trace(0);{{Init}}Trace(1);{{Run}}Trace(2);{{init}}Trace(3);{{Empty}}");
    EXPECT_EQ(ReadBack("Init"), (std::vector<std::string>{"Trace(1)", "Trace(3)"}));
    EXPECT_EQ(ReadBack("RUN"), (std::vector<std::string>{"Trace(2)"}));
    EXPECT_EQ(ReadBack("Empty"), (std::vector<std::string>{}));
    EXPECT_EQ(ReadBack("").size(), 4u);
    WriteBinary("Trace(0);Trace(1)");
    EXPECT_EQ(ReadBack("Init"), (std::vector<std::string>{}));
    EXPECT_EQ(ReadBack("").size(), 2u);
}

TEST_F(ScriptReaderTest, ExecutingABinaryFileHasTheEffectsOfItsText) {
    // Worked through: a becomes 3, b becomes 3 * 4 = 12, Trace sees 15, and a ends as 3 + 12 = 15.
    // The braces inside the literal must not start a section.
    const std::string text = "a:=1+2;t:=[from {{the}} file];{{Two}}b:=a*4;Trace(a+b);{{Three}}a:=a+b;[last]";
    std::vector<std::string> traces;
    SetProbe([&](TScriptNode* node, std::string& result) {
        traces.push_back(std::to_string(static_cast<int>(interpreter.EvalParamAsNumber(node, 1, result))));
        return 0;
    });
    WriteBinary(text);
    EXPECT_EQ(interpreter.ExecuteFile(path, ""), 0);
    const std::vector<long double> binaryValues = {a->Number, b->Number};
    const std::string binaryText = t->Text;
    // The variables are cleared so that the text run has to produce the values itself and cannot
    // pass on what the binary run left.
    a->Number = b->Number = 0;
    t->Text.clear();
    PutFileBytes(text);
    EXPECT_EQ(interpreter.ExecuteFile(path, ""), 0);
    EXPECT_EQ(binaryValues, (std::vector<long double>{a->Number, b->Number}));
    EXPECT_EQ(binaryText, t->Text);
    EXPECT_EQ(a->Number, 15);
    EXPECT_EQ(t->Text, "from {{the}} file");
    EXPECT_EQ(traces, (std::vector<std::string>{"15", "15"}));
    EXPECT_TRUE(TakeErrors().empty());
    EXPECT_FALSE(gModelLoading);

    // The same reader runs the file twice, first one section and then the whole. The result is the
    // value of the last statement, and the file is closed again after each call.
    WriteBinary(text);
    std::string result;
    TKQScriptReader reader(interpreter);
    a->Number = 0;
    EXPECT_EQ(reader.ExecuteFile(path, "two", result), 0);
    EXPECT_EQ(b->Number, 0); // a was 0 when section Two ran
    EXPECT_EQ(reader.ExecuteFile(path, "", result), 0);
    EXPECT_EQ(result, "last");
    EXPECT_FALSE(reader.IsOpen());
    a->Number = 0;
    EXPECT_EQ(interpreter.ExecuteFile(path, "Two"), 0);
    EXPECT_EQ(b->Number, 0);
}

// Repeated statements run again from their kept trees: each run sees its own constants and the
// variables' values at its turn, where the statements around it repeat and where they differ.
TEST_F(ScriptReaderTest, RepeatedStatementsRunWithTheirOwnValues) {
    std::vector<std::string> traces;
    SetProbe([&](TScriptNode* node, std::string& result) {
        traces.push_back(std::to_string(static_cast<int>(interpreter.EvalParamAsNumber(node, 1, result))));
        return 0;
    });
    // Trace(a) occurs twice with the same wording but must give 5 and then 6, so a kept tree may
    // not hold on to a variable's value. The second run checks that nothing carries over from the
    // first.
    WriteBinary("Trace(1);Trace(2);Trace(1);Trace(3);Trace(1);Trace(4);a:=5;Trace(a);Trace(1);a:=6;Trace(a);"
                "Trace(1);Trace(2)");
    for (int run = 0; run < 2; ++run) {
        traces.clear();
        EXPECT_EQ(interpreter.ExecuteFile(path, ""), 0);
        EXPECT_EQ(traces, (std::vector<std::string>{"1", "2", "1", "3", "1", "4", "5", "1", "6", "1", "2"}));
    }
    EXPECT_TRUE(TakeErrors().empty());
}

// A kept tree takes the constants of a statement that differs from its own only in them: every
// statement runs with the tree a fresh read gives it, numbers and texts of every size, several
// constants in one statement, and a text where a number stood (another tree).
TEST_F(ScriptReaderTest, StatementsWithOtherConstantsRunAsTheyRead) {
    std::vector<std::string> ran;
    SetProbe([&](TScriptNode* node, std::string&) {
        ran.push_back(Render(node));
        return 0;
    });
    // The numbers differ in sign, size and fraction, up to 4000000000, which no longer fits a
    // signed 32-bit integer. The texts have 0, 1, 13 and 300 characters and are taken in turn by i
    // modulo 4.
    const std::string numbers[] = {"1", "2", "300", "70000", "-5", "-300", "-70000", "0.5", "0", "4000000000"};
    const std::string texts[] = {"", "x", "a longer text", std::string(300, 'm')};
    std::string text;
    for (std::size_t i = 0; i < std::size(numbers); ++i) {
        const std::string& number = numbers[i];
        const std::string& words = texts[i % std::size(texts)];
        text += "Trace(" + number + ");Trace([" + words + "]);Trace(Concat(" + number + ",[" + words + "],2));";
    }
    // Trace([1]) and Trace(1) look alike but hold a text and a number, so the tree of one may not
    // be reused for the other.
    text += "Trace([1]);Trace(1);Trace(Concat([1],1,2))";
    WriteBinary(text);
    // ReadBack gives the expected rendering without running anything: three statements for each of
    // the ten numbers and three at the end, 33 in total.
    const std::vector<std::string> read = ReadBack();
    ASSERT_EQ(read.size(), 3 * std::size(numbers) + 3);
    for (int run = 0; run < 2; ++run) {
        ran.clear();
        EXPECT_EQ(interpreter.ExecuteFile(path, ""), 0);
        EXPECT_EQ(ran, read);
    }
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(ScriptReaderTest, DamagedSectionRaisesAfterTheEarlierSectionsRan) {
    WriteBinary("a:=1;{{Two}}b:=2");
    std::string bytes = FileBytes();
    // A separate reader finds where the second section starts; index 0 is the part before the
    // first mark. It is reset before the file is overwritten.
    TKQScriptReader probe(interpreter);
    ASSERT_TRUE(probe.Open(path));
    const std::uint32_t second = probe.SectionOffset(1);
    probe.Reset();
    bytes[second + 3] = static_cast<char>(bytes[second + 3] ^ 0x55);
    PutFileBytes(bytes);
    // Sections are unpacked one at a time as they are run, so a is already 1 when the damage is
    // met. Loading must also leave gModelLoading off when it ends in an exception.
    EXPECT_THROW(interpreter.ExecuteFile(path, ""), std::runtime_error);
    EXPECT_EQ(a->Number, 1);
    EXPECT_EQ(b->Number, 0);
    EXPECT_FALSE(gModelLoading);
}

// Keeps the progress calls instead of showing them: every position in order, but only the latest
// maximum.
class ProgressRecorder : public HeadlessEnvironmentServices {
public:
    void SetStatusProgress(int position) override { Positions.push_back(position); }
    void SetStatusProgressMax(int maximum) override { Maximum = maximum; }
    std::vector<int> Positions;
    int Maximum = 0;
};

// With 300 statements in each section, a report after every 256 gives one position per section.
TEST_F(ScriptReaderTest, ProgressCountsTheBytesReadOfTheChosenSections) {
    std::string text = "{{One}}";
    for (int i = 0; i < 300; ++i)
        text += "a:=a+1;";
    text += "{{Two}}";
    for (int i = 0; i < 300; ++i)
        text += "b:=b+2;";
    WriteBinary(text);
    auto recorder = std::make_unique<ProgressRecorder>();
    // Ownership moves to the installed services, so this plain pointer stays valid only as long as
    // the recorder is installed or held by the variable that receives it back.
    ProgressRecorder* progress = recorder.get();
    auto previous = InstallEnvironmentServices(std::move(recorder));
    gProgressBarForOpen = true;
    std::string result;
    TKQScriptReader reader(interpreter);
    reader.ExecuteFile(path, "", result);
    gProgressBarForOpen = false;
    const auto installed = InstallEnvironmentServices(std::move(previous)); // keeps the recorder alive
    EXPECT_EQ(a->Number, 300);
    // After statement 256 of each section: the bytes of that section read so far, not counting
    // those of the section before it.
    ASSERT_EQ(progress->Positions.size(), 2u);
    EXPECT_GT(progress->Positions[0], 0);
    // Each section makes up about half of the maximum. The second position covers 256 of 300
    // statements of its own section and so stays below half; with the first section's bytes added
    // it would be well above.
    EXPECT_LT(progress->Positions[1], progress->Maximum / 2);
}

// The interpreter runs every file through a reader: the progress maximum that the reader sets is the
// length of the text (decompressed) or, for the binary form, the sizes of its sections.
TEST_F(ScriptReaderTest, InterpreterLoadsEveryFormThroughTheReader) {
    const std::string text = "a:=a+1;\r\n{{Two}}\r\nb:=b+2;\r\n";
    const auto writePlain = [&] { PutFileBytes(text); };
    const auto writeCompressed = [&] {
        std::ofstream out(path, std::ios::binary);
        CompressStringListToFile(out, {"a:=a+1;", "{{Two}}", "b:=b+2;"});
    };
    const auto writeBinary = [&] { WriteBinary(text); };
    // The compressed lines unpack to exactly the same text, CR LF included, so both text forms
    // expect the same maximum.
    const struct {
        const char* Name;
        std::function<void()> Write;
        bool Binary;
    } cases[] = {
        {"text", writePlain, false}, {"compressed", writeCompressed, false}, {"binary", writeBinary, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Write();
        a->Number = b->Number = 0;
        auto recorder = std::make_unique<ProgressRecorder>();
        ProgressRecorder* progress = recorder.get();
        auto previous = InstallEnvironmentServices(std::move(recorder));
        gProgressBarForOpen = true;
        interpreter.ExecuteFile(path, "Two");
        gProgressBarForOpen = false;
        const auto installed = InstallEnvironmentServices(std::move(previous));
        EXPECT_EQ(a->Number, 0);
        EXPECT_EQ(b->Number, 2);
        TKQScriptReader reader(interpreter);
        if (c.Binary) {
            ASSERT_TRUE(reader.Open(path));
            // Only section Two was chosen, so the maximum is the size of that section alone. For
            // the text forms it is the length of the whole text, although only part of it runs.
            EXPECT_EQ(progress->Maximum, static_cast<int>(reader.Sizes()[1]));
        } else {
            EXPECT_EQ(progress->Maximum, static_cast<int>(text.size()));
        }
    }
    EXPECT_TRUE(TakeErrors().empty());
}

} // namespace
} // namespace kq
