/*
 * Checks the record files that TKQWriter produces and TKQReader reads back, working in a scratch
 * folder that the fixture makes and removes. Values written between Open and EndRecord are padded
 * to whole words, deflated by zlib, scrambled with a key and put into a temporary file, which
 * Close moves onto the target. Reading needs OpenFile, the offset and key of the record if they
 * differ from the start values, ReadRecord with the compressed size, and then reads in the order
 * of the writes. Further tests cover functions that replace whole files, a buffer size calculation
 * and two growing lists.
 */
#include "kernel/files/binary_filer.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <random>

#include "kernel/base/general_routines.h"
#include "kernel/documents/string_grid.h"
#include "kernel/files/picture_conversion.h"
#include "kernel/atoms/matrix.h"
#include "tests/test_folder.h"

using namespace std::string_literals;

namespace kq {
namespace {

using Bytes = std::vector<std::uint8_t>;
using WriteFn = std::function<void(TKQWriter&)>;

Bytes DoubleBytes(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    Bytes bytes{kTagDouble};
    for (int i = 0; i < 8; ++i)
        bytes.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    return bytes;
}

// The same seed gives the same bytes on every run, so a failure can be repeated. Noise hardly
// shrinks under zlib, which lets a test push a known amount of data through to the file.
Bytes RandomBytes(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    Bytes bytes(count);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(random());
    return bytes;
}

// The whole message must match, not a part of it. An exception that is not a std::runtime_error
// passes through here and is reported by the test framework instead.
void ExpectFailure(const std::function<void()>& call, const std::string& message) {
    try {
        call();
        ADD_FAILURE() << "no exception, expected " << message;
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), message);
    }
}

// A writer with a plain 24-byte header, as the binary script form has.
class HeaderWriter : public TKQWriter {
public:
    // Changes the reserved header after records have been written; the new byte reaches the file
    // if this is called before Close. A position outside the header text makes at() throw
    // std::out_of_range.
    void SetHeaderByte(std::size_t at, char value) { mHeaderText.at(at) = value; }

protected:
    void AllocateBuffers() override {
        TKQWriter::AllocateBuffers();
        // The reserved bytes push the first record back, so a position taken right after Open is
        // 24, not 0.
        ReserveHeader(std::string(24, '\0'));
    }
};

class BinaryFiler : public ::testing::Test {
protected:
    void SetUp() override {
        mDir = TestFolderPath("filer_");
        // A run that was killed before TearDown may have left files behind, and the tests check
        // that certain names do not exist.
        std::filesystem::remove_all(mDir);
        std::filesystem::create_directories(mDir);
    }
    void TearDown() override {
        // One test takes away the write permission of the folder. Without giving it back,
        // remove_all could not delete the entries in it.
        std::filesystem::permissions(mDir, std::filesystem::perms::owner_all);
        std::filesystem::remove_all(mDir);
    }

    std::string Path(const std::string& name) const { return (mDir / name).string(); }

    static std::string FileText(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        // Stream buffer iterators pass on whitespace and zero bytes unchanged. A file that cannot
        // be opened gives an empty string, not an error.
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static void SetFileText(const std::string& path, const std::string& bytes) {
        // The temporary stream is closed at the end of this statement, so the bytes are in the
        // file before the caller goes on. Earlier content is dropped, and a symbolic link is
        // followed.
        std::ofstream(path, std::ios::binary) << bytes;
    }

    // Writes one record with Write into a new file; returns the record's length.
    std::uint32_t WriteRecordFile(const std::string& path, const WriteFn& write) {
        TKQWriter writer;
        writer.Open(path);
        write(writer);
        // EndRecord counts the data before compression, padding included. That is not the size
        // ReadRecord wants, which is the number of compressed bytes in the file.
        const std::uint32_t length = writer.EndRecord();
        writer.Close();
        return length;
    }

    // The first Count data bytes of the one record of Path; the rest must be its padding.
    static Bytes ReadRecordData(const std::string& path, std::size_t count) {
        TKQReader reader;
        reader.OpenFile(path);
        // With no header and a single record, the size of the file is the compressed size of the
        // record.
        reader.ReadRecord(static_cast<std::uint32_t>(reader.FileSize()));
        Bytes data(count);
        reader.ReadBlock(data.data(), count);
        reader.CheckRecordEnd();
        return data;
    }

    std::filesystem::path mDir;
};

TEST_F(BinaryFiler, TaggedValuesTakeTheTagOfTheirRange) {
    const std::string t255(255, 'x');
    const std::string t256(256, 'y');
    const std::string t65536(65536, 'z');
    // Floats take the shortest form that keeps the value: 0 and 1 are a bare tag, whole numbers go
    // by range, the rest become doubles. So 65535 would be the last value for two bytes, and 65536
    // needs four: 0, 0, 1, 0. Integers do not use the bare tags, since 255 and 254 also stand for
    // false and true; int 0 is 253, 0. Negative numbers are two's complement, lowest byte first:
    // -129 is 0xFF7F, written 0x7F, 0xFF.
    const struct {
        const char* name;
        WriteFn write;
        Bytes bytes;
    } cases[] = {
        {"float 0", [](TKQWriter& w) { w.WriteTaggedFloat(0); }, {255}},
        {"float -0", [](TKQWriter& w) { w.WriteTaggedFloat(-0.0L); }, {255}},
        {"float 1", [](TKQWriter& w) { w.WriteTaggedFloat(1); }, {254}},
        {"float 0.5", [](TKQWriter& w) { w.WriteTaggedFloat(0.5L); }, {247, 0, 0, 0, 0, 0, 0, 0xE0, 0x3F}},
        {"float 2", [](TKQWriter& w) { w.WriteTaggedFloat(2); }, {253, 2}},
        {"float 255", [](TKQWriter& w) { w.WriteTaggedFloat(255); }, {253, 255}},
        {"float 256", [](TKQWriter& w) { w.WriteTaggedFloat(256); }, {252, 0, 1}},
        {"float 65536", [](TKQWriter& w) { w.WriteTaggedFloat(65536); }, {251, 0, 0, 1, 0}},
        {"float 4294967295",
         [](TKQWriter& w) { w.WriteTaggedFloat(4294967295.0L); },
         {251, 255, 255, 255, 255}},
        {"float 4294967296", [](TKQWriter& w) { w.WriteTaggedFloat(4294967296.0L); },
         DoubleBytes(4294967296.0)},
        {"float -1", [](TKQWriter& w) { w.WriteTaggedFloat(-1); }, {250, 255}},
        {"float -128", [](TKQWriter& w) { w.WriteTaggedFloat(-128); }, {250, 0x80}},
        {"float -129", [](TKQWriter& w) { w.WriteTaggedFloat(-129); }, {249, 0x7F, 0xFF}},
        {"float -32769", [](TKQWriter& w) { w.WriteTaggedFloat(-32769); }, {248, 0xFF, 0x7F, 0xFF, 0xFF}},
        {"float -2147483648", [](TKQWriter& w) { w.WriteTaggedFloat(-2147483648.0L); }, {248, 0, 0, 0, 0x80}},
        {"float -2147483649", [](TKQWriter& w) { w.WriteTaggedFloat(-2147483649.0L); },
         DoubleBytes(-2147483649.0)},
        {"float -2.5", [](TKQWriter& w) { w.WriteTaggedFloat(-2.5L); }, {247, 0, 0, 0, 0, 0, 0, 0x04, 0xC0}},
        {"float inf", [](TKQWriter& w) { w.WriteTaggedFloat(INFINITY); }, DoubleBytes(INFINITY)},
        {"float nan", [](TKQWriter& w) { w.WriteTaggedFloat(std::numeric_limits<long double>::quiet_NaN()); },
         DoubleBytes(std::numeric_limits<double>::quiet_NaN())},
        {"int 0", [](TKQWriter& w) { w.WriteTaggedInt(0); }, {253, 0}},
        {"int 1", [](TKQWriter& w) { w.WriteTaggedInt(1); }, {253, 1}},
        {"int -32768", [](TKQWriter& w) { w.WriteTaggedInt(-32768); }, {249, 0, 0x80}},
        {"int min",
         [](TKQWriter& w) { w.WriteTaggedInt(std::numeric_limits<std::int32_t>::min()); },
         {248, 0, 0, 0, 0x80}},
        {"cardinal max", [](TKQWriter& w) { w.WriteTaggedCardinal(0xFFFFFFFF); }, {251, 255, 255, 255, 255}},
        {"cardinal 1", [](TKQWriter& w) { w.WriteTaggedCardinal(1); }, {253, 1}},
        {"true", [](TKQWriter& w) { w.WriteTaggedBoolean(true); }, {254}},
        {"false", [](TKQWriter& w) { w.WriteTaggedBoolean(false); }, {255}},
        {"empty text", [](TKQWriter& w) { w.WriteTaggedString(""); }, {246}},
        {"text abc", [](TKQWriter& w) { w.WriteTaggedString("abc"); }, {245, 3, 'a', 'b', 'c'}},
        {"zstring", [](TKQWriter& w) { w.WriteZString("ab"); }, {'a', 'b', 0}},
        {"empty zstring", [](TKQWriter& w) { w.WriteZString(""); }, {0}},
    };
    for (const auto& c : cases) {
        const std::string path = Path("tagged.bin");
        WriteRecordFile(path, c.write);
        EXPECT_EQ(ReadRecordData(path, c.bytes.size()), c.bytes) << c.name;
    }
    const struct {
        // A reference, so that the long strings are not copied; they must outlive this table. The
        // tag tells how wide the length is: 255 fits one byte, 256 takes two (0, 1) and 65536
        // takes four (0, 0, 1, 0).
        const std::string& text;
        Bytes head;
    } texts[] = {{t255, {245, 255}}, {t256, {244, 0, 1}}, {t65536, {243, 0, 0, 1, 0}}};
    for (const auto& c : texts) {
        const std::string path = Path("text.bin");
        WriteRecordFile(path, [&](TKQWriter& w) { w.WriteTaggedString(c.text); });
        Bytes expected = c.head;
        expected.insert(expected.end(), c.text.begin(), c.text.end());
        EXPECT_EQ(ReadRecordData(path, expected.size()), expected) << c.text.size();
    }
}

TEST_F(BinaryFiler, RecordsArePaddedWithOneToFourZeroBytes) {
    // The padded length is data / 4 * 4 + 4, so data that already ends on a word gains a whole
    // word: 4 becomes 8 and 65532 becomes 65536, the same as 65533. An empty record is the
    // exception and stays at 0.
    const struct {
        std::size_t data;
        std::uint32_t length;
    } cases[] = {{0, 0}, {1, 4}, {3, 4}, {4, 8}, {8, 12}, {65532, 65536}, {65533, 65536}};
    for (const auto& c : cases) {
        const std::string path = Path("padded.bin");
        const Bytes data(c.data, 7);
        EXPECT_EQ(WriteRecordFile(path, [&](TKQWriter& w) { w.WriteBlock(data.data(), std::ssize(data)); }),
                  c.length)
            << c.data;
        // An empty record has no padding to look at, and c.length - 1 would wrap round to
        // 4294967295.
        if (c.length == 0) continue;
        Bytes expected = data;
        expected.resize(c.length, 0);
        // The last byte is padding in each of these records. It is left unread so that
        // CheckRecordEnd, called by ReadRecordData, still has something to accept.
        EXPECT_EQ(ReadRecordData(path, c.length - 1), Bytes(expected.begin(), expected.end() - 1)) << c.data;
    }
}

TEST_F(BinaryFiler, ValuesAtTheEndOfTheInputBufferAreWrittenWhole) {
    const std::string path = Path("edge.bin");
    for (std::size_t size : {1, 2, 4, 8}) {
        // The values that follow are 1, 2, 4 and 8 bytes wide, so those before the one of width
        // size add up to size - 1 bytes. With size 4, the byte and the word fill the last three
        // places and the integer starts exactly at kWriterInSize. Each pass thus puts a value of
        // another width at the border.
        const std::size_t before = kWriterInSize - size + 1; // one byte too few left
        WriteRecordFile(path, [&](TKQWriter& w) {
            for (std::size_t i = 0; i < before; ++i)
                w.WriteByte(static_cast<std::uint8_t>(i));
            w.WriteByte(0xA1);
            w.WriteWord(0xB2B1);
            w.WriteInteger(0xC4C3C2C1);
            w.WriteInt64(0xD8D7D6D5D4D3D2D1);
        });
        TKQReader reader;
        reader.OpenFile(path);
        reader.ReadRecord(static_cast<std::uint32_t>(reader.FileSize()));
        reader.Skip(before);
        EXPECT_EQ(reader.ReadByte(), 0xA1);
        EXPECT_EQ(reader.ReadWord(), 0xB2B1);
        EXPECT_EQ(reader.ReadInteger(), 0xC4C3C2C1);
        EXPECT_EQ(reader.ReadInt64(), 0xD8D7D6D5D4D3D2D1);
        reader.CheckRecordEnd();
    }
}

TEST_F(BinaryFiler, LargeRecordsRoundTripAcrossBufferFlushesAndRefills) {
    const Bytes noise = RandomBytes(300000, 1); // larger than every buffer, barely compressible
    const std::string longName(40000, 'n');
    const std::string path = Path("large.bin");
    const std::uint32_t length = WriteRecordFile(path, [&](TKQWriter& w) {
        // The product wraps modulo 2^32, which is defined for unsigned numbers. It spreads the
        // values over the whole range, and the reading loop can work them out again without a
        // table.
        for (std::uint32_t i = 0; i < 20000; ++i)
            w.WriteInteger(i * 2654435761u);
        w.WriteBlock(noise.data(), std::ssize(noise));
        w.WriteZString(longName);
        w.WriteBlock(noise.data(), 1000);
        w.WriteZString("end");
    });
    TKQReader reader;
    reader.OpenFile(path);
    // Has to come before ReadRecord, which starts to use the buffers.
    reader.AllocateBuffers(0); // the smallest buffers: every read below crosses refills
    reader.ReadRecord(static_cast<std::uint32_t>(reader.FileSize()));
    for (std::uint32_t i = 0; i < 20000; ++i)
        ASSERT_EQ(reader.ReadInteger(), i * 2654435761u) << i;
    Bytes block(noise.size());
    reader.ReadBlock(block.data(), block.size());
    EXPECT_EQ(block, noise);
    TInfoRecord entry;
    reader.ReadZString(entry);
    EXPECT_EQ(entry.Name, longName);
    // Steps over the second block without looking at it. Finding "end" next shows that Skip landed
    // on the right byte.
    reader.Skip(1000);
    reader.ReadZString(entry);
    EXPECT_EQ(entry.Name, "end");
    // Works out the padded length from the position: 80000 + 300000 + 40001 + 1000 + 4 = 421005
    // data bytes, one past a whole word, so 3 bytes of padding make 421008.
    EXPECT_EQ(reader.RecordPosition() + 4 - reader.RecordPosition() % 4, length);
    reader.CheckRecordEnd();
}

TEST_F(BinaryFiler, RecordsFollowEachOtherAndReadBackByOffsetAndKey) {
    const std::string path = Path("records.bin");
    std::vector<std::int64_t> offsets;
    {
        HeaderWriter writer;
        writer.Open(path);
        for (std::uint32_t record = 0; record < 3; ++record) {
            // The position before a record is its offset, and the one taken after the loop marks
            // the end of the last record. The compressed size of a record is then the difference
            // between two neighbours.
            offsets.push_back(writer.Position());
            // The key must be set before the first value of the record, and the reader has to set
            // the same one before ReadRecord.
            writer.SetKey(kScrambleSeed ^ record);
            // With <=, record 0 still holds one integer; the others hold 5001 and 10001, so the
            // records differ widely in size.
            for (std::uint32_t i = 0; i <= record * 5000; ++i)
                writer.WriteInteger(record * 100000 + i);
            writer.EndRecord();
        }
        offsets.push_back(writer.Position());
        writer.SetHeaderByte(0, 'H');
        writer.Close();
    }
    EXPECT_EQ(offsets.front(), 24);
    const std::string bytes = FileText(path);
    ASSERT_EQ(static_cast<std::int64_t>(bytes.size()), offsets.back());
    EXPECT_EQ(bytes.substr(0, 24), "H" + std::string(23, '\0'));
    TKQReader reader;
    reader.OpenFile(path);
    // Reading out of order shows that a record depends on its own offset and key alone, not on
    // what was read before it.
    for (std::uint32_t record : {2u, 0u, 1u}) {
        reader.Seek(offsets[record]);
        reader.SetKey(kScrambleSeed ^ record);
        reader.ReadRecord(static_cast<std::uint32_t>(offsets[record + 1] - offsets[record]));
        for (std::uint32_t i = 0; i <= record * 5000; ++i)
            ASSERT_EQ(reader.ReadInteger(), record * 100000 + i);
        reader.CheckRecordEnd();
    }
}

TEST_F(BinaryFiler, FileHoldsTheZlibStreamScrambledWordByWord) {
    const std::string path = Path("scrambled.bin");
    const std::string text = "a text that is long enough to give a few words of compressed output";
    WriteRecordFile(path, [&](TKQWriter& w) { w.WriteZString(text); });
    std::string bytes = FileText(path);
    // Undoes the scrambling by hand to pin down the file format. Byte i is XORed with byte i % 4
    // of the key, lowest byte first, and after every fourth byte the key turns left by one bit.
    // What remains must be an ordinary zlib stream that uncompress accepts.
    std::uint32_t key = kScrambleSeed;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(bytes[i] ^ static_cast<char>(key >> (8 * (i % 4))));
        if (i % 4 == 3) key = std::rotl(key, 1);
    }
    Bytes plain(1000);
    uLongf plainSize = plain.size();
    ASSERT_EQ(
        uncompress(plain.data(), &plainSize, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()),
        Z_OK);
    plain.resize(plainSize);
    EXPECT_EQ(std::string(plain.begin(), plain.begin() + std::ssize(text)), text);
    // The text has 67 characters and its closing zero makes 68, a whole number of words already,
    // so padding brings it to 72.
    EXPECT_EQ(plain.size(), (text.size() + 1) / 4 * 4 + 4);
}

TEST_F(BinaryFiler, WriterWritesBesideTheTargetUntilClosed) {
    const std::string target = Path("model.kqb");
    SetFileText(target, "previous");
    TKQWriter writer;
    writer.Open(target);
    // The temporary file lies in the folder of the target, which lets Close finish with a rename
    // inside one file system.
    EXPECT_EQ(writer.TempName(), Path(".~$model.kqb"));
    writer.WriteZString("new content");
    writer.EndRecord();
    EXPECT_TRUE(std::filesystem::exists(writer.TempName()));
    EXPECT_EQ(FileText(target), "previous");
    writer.Close();
    EXPECT_FALSE(writer.IsOpen());
    EXPECT_FALSE(std::filesystem::exists(Path(".~$model.kqb")));
    EXPECT_EQ(ReadRecordData(target, 12), Bytes({'n', 'e', 'w', ' ', 'c', 'o', 'n', 't', 'e', 'n', 't', 0}));
    // A closed writer refuses further values with an error, so they cannot get lost unnoticed.
    ExpectFailure([&] { writer.WriteInteger(1); }, kCanNotWriteFile);
}

TEST_F(BinaryFiler, OpeningRefusesNamesWithoutAFileOrFolder) {
    // In turn: no name at all, a folder without a file name, and a file in a folder that does not
    // exist. The writer does not create missing folders.
    for (const std::string& name : {std::string(), Path("folder/"), Path("missing/model.kqb")}) {
        TKQWriter writer;
        ExpectFailure([&] { writer.Open(name); }, kCanNotOpenFile);
        EXPECT_FALSE(writer.IsOpen());
    }
}

TEST_F(BinaryFiler, AbandonedWriterRemovesItsTemporaryFileAndLeavesTheTarget) {
    const struct {
        const char* name;
        // Takes the owning pointer by reference so that one of the cases can destroy the writer
        // while its file is still open. Clearing the target name makes Close discard the new
        // content.
        std::function<void(std::unique_ptr<TKQWriter>&)> end;
    } cases[] = {
        {"abort", [](auto& w) { w->Abort(); }},
        {"close without target", [](auto& w) { w->SetTargetName(""), w->Close(); }},
        {"freed while open", [](auto& w) { w.reset(); }},
    };
    const std::string target = Path("model.kqb");
    for (const auto& c : cases) {
        SetFileText(target, "previous");
        auto writer = std::make_unique<TKQWriter>();
        writer->Open(target);
        writer->WriteZString("new");
        c.end(writer);
        EXPECT_FALSE(std::filesystem::exists(Path(".~$model.kqb"))) << c.name;
        EXPECT_EQ(FileText(target), "previous") << c.name;
    }
}

// Imitates a full disk for the length of a scope. The limit applies to the whole process, so the
// scope should hold little more than the write being tested.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &mSaved);
        // By default SIGXFSZ ends the process. Once it is ignored, a write beyond the limit fails
        // with an error code that the code under test can handle. This has to be in place before
        // the limit is lowered.
        mHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = mSaved;
        // Lowers the soft limit and leaves the hard one alone, because a process without
        // privileges could not raise a hard limit again.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        // The limit goes back first, so the signal's old handling does not return while the low
        // limit still holds.
        setrlimit(RLIMIT_FSIZE, &mSaved);
        std::signal(SIGXFSZ, mHandler);
    }

private:
    rlimit mSaved{};
    void (*mHandler)(int);
};

TEST_F(BinaryFiler, FailedSaveLeavesThePreviousFileIntact) {
    const std::string target = Path("model.kqb");
    // The s suffix keeps the zero byte and the text behind it; a plain literal would end at the
    // zero when turned into a string.
    const std::string previous = "previous content\r\n\0with a zero"s;
    const Bytes noise = RandomBytes(200000, 2);

    SetFileText(target, previous);
    {
        FileSizeLimit limit(50000); // the disk fills up while the record is written
        TKQWriter writer;
        writer.Open(target);
        // The noise stays far above 50000 bytes even when compressed, so the failure already comes
        // out of WriteBlock, without EndRecord or Close. The writer is declared after the limit
        // and therefore destroyed before it is lifted, so the clean-up must work on the full disk
        // too.
        ExpectFailure([&] { writer.WriteBlock(noise.data(), std::ssize(noise)); }, kCanNotWriteFile);
    }
    EXPECT_EQ(FileText(target), previous);
    EXPECT_FALSE(std::filesystem::exists(Path(".~$model.kqb")));

    TKQWriter writer; // the final rename fails
    writer.Open(target);
    writer.WriteZString("new");
    writer.SetTargetName(Path("missing/model.kqb"));
    ExpectFailure([&] { writer.Close(); }, kCanNotWriteFile);
    // A failed Close still leaves the writer closed, which allows the same object to be opened
    // again below.
    EXPECT_FALSE(writer.IsOpen());
    EXPECT_EQ(FileText(target), previous);
    EXPECT_FALSE(std::filesystem::exists(Path(".~$model.kqb")));

    if (geteuid() == 0) return; // the folder permissions below do not bind the superuser
    // Without write permission on the folder no temporary file can be created in it, even though
    // the target itself could still be written.
    std::filesystem::permissions(mDir,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    ExpectFailure([&] { writer.Open(target); }, kCanNotOpenFile);
    EXPECT_EQ(FileText(target), previous);
}

TEST_F(BinaryFiler, WritersThatReplaceAFileKeepItWhenTheDiskIsFull) {
    const std::string target = Path("table.txt");
    TMatrix table;
    table.SetColCount(20);
    table.SetRowCount(200);
    table.SetCell(3, 150, std::string(100, 'x'));
    TStringGrid grid;
    grid.SetSize(200, 20);
    grid.Cell(3, 150) = std::string(5000, 'g');
    const TRgbPicture picture{100, 100, std::vector<std::uint8_t>(30000, 0x80)};
    const std::string source = Path("source.bin");
    SetFileText(source, std::string(20000, 's'));
    const struct {
        const char* name;
        // Brings different ways of reporting failure down to one bool: some functions return
        // false, while the CSV export and the table throw. The CSV export counts as done when it
        // returns 1.
        std::function<bool()> write;
    } writers[] = {
        {"bytes", [&] { return ReplaceFileWith(target, std::string(20000, 'n')); }},
        {"grid", [&] { return SaveGridToFile(grid, target); }},
        {"grid as CSV",
         [&] {
             try {
                 return ExportGridToCsvFile(grid, target, -1, -1) == 1;
             } catch (const std::runtime_error&) {
                 return false;
             }
         }},
        {"bitmap", [&] { return WriteBitmapFile(target, picture); }},
        {"copy", [&] { return CopyFileBuffered(source, target); }},
        {"table",
         [&] {
             try {
                 table.WriteToFile(target, ",", "\"", false);
                 return true;
             } catch (const EMatrixFile&) {
                 return false;
             }
         }},
    };
    for (const auto& writer : writers) {
        SetFileText(target, "previous");
        {
            // Every content prepared above must come out larger than this, or the limit would not
            // be met. The size check at the end of the loop makes sure of it.
            FileSizeLimit limit(4096);
            EXPECT_FALSE(writer.write()) << writer.name;
        }
        EXPECT_EQ(FileText(target), "previous") << writer.name;
        EXPECT_FALSE(std::filesystem::exists(Path(".~$table.txt"))) << writer.name;
        // The same call must succeed once the limit is gone, which shows that the limit caused the
        // failure and that the failed try left nothing in the way.
        EXPECT_TRUE(writer.write()) << writer.name;
        EXPECT_GT(FileText(target).size(), 4096U) << writer.name;
    }
}

// A saved file keeps the permissions it had; a new one gets those the process creates files with.
TEST_F(BinaryFiler, ReplacingAFileKeepsItsPermissions) {
    const std::string target = Path("form.gui");
    SetFileText(target, "old");
    // None of these modes is 0644, the usual mode of a new file, so a replacement that forgot to
    // carry the mode over would be noticed.
    for (const auto mode : {0640, 0755, 0604}) {
        ASSERT_EQ(::chmod(target.c_str(), static_cast<mode_t>(mode)), 0);
        ASSERT_TRUE(ReplaceFileWith(target, "new"));
        struct stat status {};
        ASSERT_EQ(::stat(target.c_str(), &status), 0);
        // The mask drops the file type, which st_mode holds in its higher bits.
        EXPECT_EQ(status.st_mode & 07777, static_cast<mode_t>(mode));
    }
    // Fixes the mask so that the expected mode is known: 0666 without the bits of 022 is 0644. The
    // mask belongs to the process and is put back for later tests.
    const mode_t mask = ::umask(022);
    const std::string fresh = Path("fresh.gui");
    ASSERT_TRUE(ReplaceFileWith(fresh, "new"));
    ::umask(mask);
    struct stat status {};
    ASSERT_EQ(::stat(fresh.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, static_cast<mode_t>(0644));
}

// A target that is a symbolic link (or a chain of them, relative or absolute, also into another file
// system) stays a link and the file it leads to gets the content. Through a loop of links nothing
// can be written.
TEST_F(BinaryFiler, ReplacingAFileBehindALinkKeepsTheLink) {
    namespace fs = std::filesystem;
    // The process number keeps test runs that go on at the same time from using the same file.
    const std::string shm = "/dev/shm/kq_filer_link_" + std::to_string(getpid());
    struct {
        std::string Name;
        // The text stored in the link, which may be relative to the folder of the link. The chain
        // case leads to the link made by the first case, so the order of the rows matters.
        std::string LeadsTo;
        std::string Real;
    } cases[] = {
        {"relative", "real.txt", Path("real.txt")},
        {"absolute", Path("real.txt"), Path("real.txt")},
        {"chain", "relative", Path("real.txt")},
        {"other file system", shm, shm},
    };
    for (const auto& c : cases) {
        if (c.Real == shm && access("/dev/shm", W_OK) != 0) continue; // no second file system
        const std::string link = Path(c.Name);
        fs::create_symlink(c.LeadsTo, link);
        SetFileText(c.Real, "first");
        ASSERT_EQ(::chmod(c.Real.c_str(), 0640), 0);
        EXPECT_TRUE(ReplaceFileWith(link, "new " + c.Name)) << c.Name;
        EXPECT_TRUE(fs::is_symlink(link)) << c.Name;
        EXPECT_EQ(FileText(c.Real), "new " + c.Name);
        struct stat status {};
        ASSERT_EQ(::stat(c.Real.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, static_cast<mode_t>(0640)) << c.Name;
    }
    // This file lies outside the test folder, so TearDown would not remove it. Removing a file
    // that was not created is no error.
    fs::remove(shm);
    fs::create_symlink("loop-b", Path("loop-a"));
    fs::create_symlink("loop-a", Path("loop-b"));
    EXPECT_FALSE(ReplaceFileWith(Path("loop-a"), "lost"));
    EXPECT_TRUE(fs::is_symlink(Path("loop-a")));
    EXPECT_FALSE(fs::exists(Path(".~$loop-a")));
}

TEST_F(BinaryFiler, CloseMovesTheFileAcrossFileSystems) {
    struct stat shm {
    }, dir{};
    // Different device numbers show that the two folders are on different file systems. On a
    // single one a plain rename would do, and the test would prove nothing.
    if (stat("/dev/shm", &shm) != 0 || stat(mDir.c_str(), &dir) != 0 || shm.st_dev == dir.st_dev ||
        access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no second file system to move across";
    const std::string start = "/dev/shm/kq_filer_move_" + std::to_string(getpid()) + ".kqb";
    const std::string target = Path("moved.kqb");
    SetFileText(target, "previous");
    TKQWriter writer;
    writer.Open(start);
    writer.WriteZString("moved");
    // The temporary file stays beside the name given to Open while the target moves to the other
    // file system. A rename cannot cross that border, so the content has to be copied.
    writer.SetTargetName(target);
    writer.Close();
    EXPECT_EQ(ReadRecordData(target, 6), Bytes({'m', 'o', 'v', 'e', 'd', 0}));
    EXPECT_FALSE(std::filesystem::exists("/dev/shm/.~$kq_filer_move_" + std::to_string(getpid()) + ".kqb"));
    EXPECT_FALSE(std::filesystem::exists(Path(".~$moved.kqb")));
    EXPECT_FALSE(std::filesystem::exists(start));
}

TEST_F(BinaryFiler, ReaderRefusesDamagedAndTruncatedRecords) {
    const std::string path = Path("good.bin");
    const std::uint32_t length = WriteRecordFile(path, [](TKQWriter& w) {
        for (std::uint32_t i = 0; i < 1000; ++i)
            w.WriteInteger(i);
    });
    const std::string good = FileText(path);
    const auto size = static_cast<std::uint32_t>(good.size());
    auto flipped = [&](std::size_t at) {
        std::string bytes = good;
        // Scrambling is an XOR, so a bit changed in the file is the same bit changed in the zlib
        // stream behind it.
        bytes[at] ^= 0x10;
        return bytes;
    };
    const struct {
        const char* name;
        std::string bytes;
        std::uint32_t recordSize;
        // A key that is off by one differs in its lowest bit, which spoils the very first byte of
        // the zlib header.
        std::uint32_t key;
        std::string message;
    } cases[] = {
        {"truncated", good, size - 1, kScrambleSeed, kInvalidFileFormat},
        {"trailing bytes", good + "xyz", size + 3, kScrambleSeed, kInvalidFileFormat},
        {"longer than the file", good, size + 1, kScrambleSeed, kInvalidFileFormat},
        {"damaged header", flipped(0), size, kScrambleSeed, "Compression error (-3): incorrect header check"},
        {"damaged check", flipped(good.size() - 1), size, kScrambleSeed,
         "Compression error (-3): incorrect data check"},
        {"wrong key", good, size, kScrambleSeed + 1, "Compression error (-3): incorrect header check"},
    };
    for (const auto& c : cases) {
        SetFileText(path, c.bytes);
        TKQReader reader;
        reader.OpenFile(path);
        reader.SetKey(c.key);
        ExpectFailure(
            [&] {
                reader.ReadRecord(c.recordSize);
                // Skipping the whole record makes the reader inflate up to the check value in the
                // last four bytes. Both calls share one lambda because the damage may show in
                // either of them.
                reader.Skip(length);
            },
            c.message);
    }
    SetFileText(path, good); // reading beyond the record's data
    TKQReader reader;
    reader.OpenFile(path);
    reader.ReadRecord(size);
    reader.Skip(length);
    ExpectFailure([&] { reader.ReadByte(); }, kInvalidFileFormat);
}

TEST_F(BinaryFiler, ReaderChecksOffsetsSizesAndTheEndOfARecord) {
    const std::string path = Path("checks.bin");
    const std::string huge(kMaxZStringLength + 1, 'x');
    WriteRecordFile(path, [&](TKQWriter& w) {
        w.WriteInteger(7);
        w.WriteZString(huge);
    });
    TKQReader reader;
    ExpectFailure([&] { reader.ReadRecord(4); }, kCanNotReadFile);
    // The folder is in the list because the system lets a folder be opened for reading, so a
    // successful open alone does not prove that there is a file.
    for (const std::string& name : {std::string(), Path("missing.bin"), mDir.string()})
        ExpectFailure([&] { reader.OpenFile(name); }, kCanNotOpenFile);
    reader.OpenFile(path);
    const std::int64_t size = reader.FileSize();
    ExpectFailure([&] { reader.Seek(size + 1); }, kInvalidFileFormat);
    ExpectFailure([&] { reader.Seek(-1); }, kInvalidFileFormat);
    reader.Seek(size - 2);
    char tail[4];
    // Two bytes are left and four are wanted: a short read is an error, not a partial result.
    ExpectFailure([&] { reader.ReadRaw(tail, 4); }, kCanNotReadFile);
    reader.Seek(0);
    ExpectFailure([&] { reader.ReadRecord(kMaxCompressedRecord + 1); }, kInvalidFileFormat);
    reader.Seek(0);
    reader.ReadRecord(static_cast<std::uint32_t>(size));
    EXPECT_EQ(reader.ReadInteger(), 7u);
    ExpectFailure([&] { reader.CheckRecordEnd(); }, kInvalidFileFormat); // the text is still unread
    reader.Seek(0);
    reader.SetKey(kScrambleSeed); // each record starts from the key its writer had
    reader.ReadRecord(static_cast<std::uint32_t>(size));
    // Passes over the integer to reach the text, which is one character longer than ReadZString
    // accepts.
    reader.Skip(4);
    TInfoRecord entry;
    ExpectFailure([&] { reader.ReadZString(entry); }, kInvalidFileFormat);
}

TEST(BinaryFilerBuffers, ReaderBufferSizesRoundByRange) {
    // In these rows the result is the smallest power of two, from 16384 upwards, that holds n and
    // 4 bytes more. 16380 + 4 just fits 16384, while 16381 + 4 is 16385 and needs 32768.
    const std::pair<std::size_t, std::size_t> cases[] = {
        {0, 16384},       {16380, 16384},   {16381, 32768},   {65532, 65536},     {65533, 131072},
        {262139, 262144}, {262140, 262144}, {262141, 524288}, {1000000, 1048576},
    };
    for (const auto& [n, rounded] : cases)
        EXPECT_EQ(RoundedBufferSize(n), rounded) << n;
}

TEST(BinaryFilerLists, CapacityGrowsBySteps) {
    TSizeList sizes;
    std::vector<int> capacities;
    for (int i = 0; i < 100; ++i) {
        sizes.Add(static_cast<std::uint32_t>(i));
        if (capacities.empty() || capacities.back() != sizes.Capacity())
            capacities.push_back(sizes.Capacity());
    }
    // Growth goes by 4 up to 12, then by 16 up to 76, then by a quarter rounded down: 76 / 4 = 19
    // gives 95, and 95 / 4 = 23 gives 118.
    EXPECT_EQ(capacities, (std::vector<int>{4, 8, 12, 28, 44, 60, 76, 95, 118}));
    EXPECT_EQ(sizes.Count(), 100);
    EXPECT_EQ(sizes.Total(), 4950u);
    // A capacity below the count cuts the list: of the 100 entries 10 remain.
    sizes.SetCapacity(10);
    EXPECT_EQ(sizes.Count(), 10);
    sizes.Clear();
    EXPECT_EQ(sizes.Count(), 0);
    EXPECT_EQ(sizes.Total(), 0u);
}

TEST(BinaryFilerLists, ListsHoldAtMost65535Entries) {
    TSizeList sizes;
    for (int i = 0; i < TSizeList::kMaxCount; ++i)
        sizes.Add(1);
    // The last step of growth stops at the limit and does not run past it. The refused Add below
    // must leave the total as it was.
    EXPECT_EQ(sizes.Capacity(), 65535);
    EXPECT_THROW(sizes.Add(1), std::length_error);
    EXPECT_EQ(sizes.Total(), 65535u);
    EXPECT_THROW(sizes[65535], std::out_of_range);
}

TEST(BinaryFilerLists, InfoListFindsNamesIgnoringAsciiCase) {
    TInfoList list;
    EXPECT_EQ(list.Add("Init"), 0);
    EXPECT_EQ(list.AddValue("Run", 24), 1);
    // A name may occur twice. This entry gets index 2, but a search for the name finds the earlier
    // one at 0.
    list.AddValue("init", 99);
    list.Add("Ärger");
    EXPECT_EQ(list.IndexOf("INIT"), 0);
    EXPECT_EQ(list.IndexOf("run"), 1);
    EXPECT_EQ(list.IndexOf("ärger"), -1); // only ASCII letters fold
    EXPECT_EQ(list.IndexOf("Ärger"), 3);
    // A name must match in full; the beginning of one is not enough.
    EXPECT_EQ(list.IndexOf("Ru"), -1);
    EXPECT_EQ(list[1].Value, 24);
    EXPECT_EQ(list[0].Value, 0);
}

} // namespace
} // namespace kq
