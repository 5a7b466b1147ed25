#pragma once
// The byte layer under the binary script form. A writer collects values in memory, deflates them
// record by record (one zlib stream per record, level 9) and writes the compressed bytes
// scrambled word by word; a reader reads such records back. The writer writes a hidden temporary
// file beside its target and puts it in place only when it is closed, so a failed save leaves the
// previous file untouched.
//
// Every failure raises std::runtime_error with one of the texts below (kCanNotOpenFile ...), or
// "Compression error (code): message" for a zlib failure.

#include <zlib.h>

#include <cstdio>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kq {

inline constexpr const char* kCanNotOpenFile = "Can not open file";
inline constexpr const char* kCanNotWriteFile = "Can not write file";
inline constexpr const char* kCanNotReadFile = "Can not read file";
inline constexpr const char* kInvalidFileFormat = "Invalid file format";

// The start value of the scramble key, the same in writer and reader.
inline constexpr std::uint32_t kScrambleSeed = 0x6B5A93C7;

// The largest compressed record a reader accepts, and the largest zero-terminated text it reads.
inline constexpr std::uint32_t kMaxCompressedRecord = std::uint32_t{256} << 20;
inline constexpr std::size_t kMaxZStringLength = std::size_t{64} << 10;

// FileName with ".~$" before the file's own name: hidden, beside it, in the same file system.
std::string TempNameBeside(const std::string& fileName);

// A new file, open for writing and locked, under the first of TempNameBeside(Target),
// TempNameBeside(Target) + "-2", ... that no other process is writing: two processes that write the
// same file at once never write into one temporary file. A file an ended process left under such a
// name is replaced. Mode 0666 less the process's umask. The handle (-1 when no file could be made,
// errno then says why) holds the lock until it is closed: keep it open until the file has taken its
// place.
int CreateTempBeside(const std::string& target, std::string& tempName);

// Adds Bytes at the end of Target, in place, as one write under an exclusive lock of Target, so that
// the appends of several processes all arrive whole, one after the other. Target is made when missing
// (mode 0666 less the umask). A failed write cuts Target back to the length it had, and removes it
// again when it was made here. False when that fails; errno says why.
bool AppendToFile(const std::string& target, std::string_view bytes);
// AppendToFile with the content of the file Source as Bytes, in pieces when it is large.
bool AppendFileToFile(const std::string& target, const std::string& source);

// The system's text for the error number, for the messages that name a file.
std::string SystemErrorText(int error);

// The file that writing to Name changes: Name with its symbolic links followed, also a last link to
// a file not made yet. Empty for a loop of links, which nothing can be written through.
std::string FollowLinks(const std::string& name);

// Renames From over To; across file systems copies it beside To first, so To is replaced only by
// a whole file. A To that exists keeps its permissions. A To that is a symbolic link stays one: the
// file it leads to is replaced. False when that fails (From then stays).
bool MoveReplacing(const std::string& from, const std::string& to);

// The program's one way to write a whole file: has Write make the new file at a temporary path beside
// Target and renames it over Target, so that a failure (a full disk) leaves Target as it was and an
// existing Target keeps its permissions. False, with no temporary left, when Write returns
// false or the rename fails.
bool ReplaceFile(const std::string& target, const std::function<bool(const std::string& temp)>& write);
// ReplaceFile with Bytes as the new content, synced to the disk before the rename.
bool ReplaceFileWith(const std::string& target, std::string_view bytes);
// ReplaceFile for writers on a stdio stream: Write fills the stream, which is flushed and synced.
bool ReplaceFileThrough(const std::string& target, const std::function<bool(std::FILE* file)>& write);

// Copies Source to Dest (created or replaced whole, as above) in blocks of 60000 bytes; false when Source does
// not exist or a read or write fails. Copying a file onto itself leaves it alone and succeeds.
bool CopyFileBuffered(const std::string& source, const std::string& dest);

// The writer's buffers: compressed and uncompressed side.
inline constexpr std::size_t kWriterOutSize = 16380;
inline constexpr std::size_t kWriterInSize = 65532;

// Tags of the tagged values: one tag byte, then the payload.
enum TValueTag : std::uint8_t {
    kTagLongText = 243,   // 4-byte length, then the characters
    kTagMediumText = 244, // 2-byte length, then the characters
    kTagShortText = 245,  // 1-byte length, then the characters
    kTagEmptyText = 246,
    kTagDouble = 247,   // 8-byte double
    kTagNegInt = 248,   // -2147483648 .. -32769, 4 bytes
    kTagNegWord = 249,  // -32768 .. -129, 2 bytes
    kTagNegByte = 250,  // -128 .. -1, 1 byte
    kTagCardinal = 251, // 65536 .. 4294967295, 4 bytes
    kTagWord = 252,     // 256 .. 65535, 2 bytes
    kTagByte = 253,     // 0 .. 255, 1 byte
    kTagOne = 254,      // the number 1, true
    kTagZero = 255,     // the number 0, false
};

// The reader's buffer size for a record of N bytes: N + 4 rounded up to a multiple of 16384
// (N <= 65532), of 65536 (N < 262140) or of 262144.
std::size_t RoundedBufferSize(std::size_t n);

// A list of at most 65535 entries whose capacity grows by 4 while below 9, by 16 up to 64 and by
// a quarter beyond; new entries are zeroed.
template <typename T> class TShortList {
public:
    static constexpr int kMaxCount = 65535;

    int Count() const { return mCount; }
    int Capacity() const { return static_cast<int>(mItems.size()); }
    // A capacity below the count drops the entries beyond it.
    void SetCapacity(int capacity);
    void Clear();
    T& operator[](int index) { return mItems.at(CheckedIndex(index)); }
    const T& operator[](int index) const { return mItems.at(CheckedIndex(index)); }

protected:
    int Append(T item);

private:
    std::size_t CheckedIndex(int index) const;

    std::vector<T> mItems; // one per capacity slot
    int mCount = 0;
};

struct TInfoRecord {
    std::string Name;
    std::int32_t Value = 0;
};

class TInfoList : public TShortList<TInfoRecord> {
public:
    // Both return the index of the new entry.
    int Add(std::string name) { return AddValue(std::move(name), 0); }
    int AddValue(std::string name, std::int32_t value) { return Append({std::move(name), value}); }
    // The first entry whose name equals Name ignoring ASCII case, else -1.
    int IndexOf(std::string_view name) const;
};

class TSizeList : public TShortList<std::uint32_t> {
public:
    int Add(std::uint32_t size);
    void Clear();
    std::uint64_t Total() const { return mTotal; }

private:
    std::uint64_t mTotal = 0;
};

// Base of writer and reader: the file, the buffers, the zlib stream and the scramble key.
class TKQFiler {
public:
    TKQFiler() = default;
    virtual ~TKQFiler();
    TKQFiler(const TKQFiler&) = delete;
    TKQFiler& operator=(const TKQFiler&) = delete;

    // Closes the file without anything else, frees the buffers, sets the key to the seed.
    virtual void Reset();

    bool IsOpen() const { return mHandle >= 0; }
    // The scramble key: callers may set another start value before a record.
    std::uint32_t Key() const { return mKey; }
    void SetKey(std::uint32_t key) { mKey = key; }

protected:
    enum class StreamMode { None, Deflate, Inflate };

    // XORs (Length + 3) div 4 little-endian words of Buffer with the key, rotating the key left
    // by one bit after each word; only the Length bytes themselves change.
    void ScrambleBuffer(std::uint8_t* buffer, std::size_t length);
    // Raises "Compression error (code): message" for a negative zlib result.
    int CheckZResult(int code) const;
    void EndStream();

    int mHandle = -1;
    std::uint32_t mKey = kScrambleSeed;
    std::vector<std::uint8_t> mOutBuffer; // compressed side
    std::vector<std::uint8_t> mInBuffer;  // uncompressed side
    std::size_t mCursor = 0;              // next byte to write or read in mInBuffer
    std::size_t mLimit = 0;               // end of the usable part of mInBuffer
    std::int64_t mPosition = 0;           // compressed bytes written to or read from the file
    z_stream mStream{};
    StreamMode mStreamMode = StreamMode::None;
};

class TKQWriter : public TKQFiler {
public:
    // Aborted when freed still open, so that a writer left without Close leaves no temporary file behind.
    ~TKQWriter() override;

    // Creates the hidden temporary file beside FileName (".~$" before the file's own name).
    void Open(const std::string& fileName);
    // Ends the record, writes the header and puts the temporary file in place of the target.
    // Nothing when no file is open; aborts when the target name is empty. On a failure the
    // writer is aborted and the target left as it was.
    virtual void Close();
    // Closes the file when open, deletes the temporary file and clears both names.
    void Abort();

    const std::string& TargetName() const { return mTargetName; }
    void SetTargetName(std::string name) { mTargetName = std::move(name); }
    const std::string& TempName() const { return mTempName; }
    // The file offset of the next compressed byte (the header's bytes included).
    std::int64_t Position() const { return mPosition + static_cast<std::int64_t>(mOutFill); }

    // 1, 2, 4 or 8 bytes, little-endian, each written whole.
    void WriteByte(std::uint8_t value) { WriteValue(value); }
    void WriteWord(std::uint16_t value) { WriteValue(value); }
    void WriteInteger(std::uint32_t value) { WriteValue(value); }
    void WriteInt64(std::uint64_t value) { WriteValue(value); }
    // Copies Data when it fits; else deflates it from its own memory.
    void WriteBlock(const void* data, std::int64_t count);
    // The characters and one zero byte.
    void WriteZString(std::string_view text);

    void WriteTaggedFloat(long double value);
    void WriteTaggedInt(std::int32_t value);
    void WriteTaggedCardinal(std::uint32_t value);
    void WriteTaggedBoolean(bool value) { WriteByte(value ? kTagOne : kTagZero); }
    void WriteTaggedString(std::string_view text);

    // Ends the current record: pads it with 1 to 4 zero bytes to a multiple of 4, finishes its
    // zlib stream and writes all of its output. Returns its uncompressed length, padding
    // included; 0 (and nothing happens) when nothing was written since the last record.
    std::uint32_t EndRecord();

protected:
    // Resets the writer and allocates its buffers; a derived writer with a header reserves its
    // place here with ReserveHeader.
    virtual void AllocateBuffers();
    // Puts Header at the start of the first output buffer; those bytes stay plain in the file
    // and Close writes mHeaderText over them at offset 0.
    void ReserveHeader(std::string header);
    // Writes bytes straight to the file.
    void WriteRaw(const void* buffer, std::size_t count);

    std::string mHeaderText;

private:
    template <typename T> void WriteValue(T value);
    void WriteTaggedWhole(std::int64_t value);
    void WriteTagged(std::uint8_t tag, std::uint32_t bits);
    void FlushInput();
    void FlushOutput();
    void DeflateInput(const std::uint8_t* data, std::size_t count, int flush);
    void Finalize();

    std::string mTempName;
    std::string mTargetName;
    std::size_t mOutFill = 0; // compressed bytes waiting in mOutBuffer
};

class TKQReader : public TKQFiler {
public:
    void Reset() override;

    // Opens an existing file for reading and keeps its size; "Can not open file" on failure.
    void OpenFile(const std::string& fileName);
    std::int64_t FileSize() const { return mFileSize; }
    // Sizes both buffers for records of Length compressed bytes (RoundedBufferSize r: r - 4
    // compressed bytes, 4r - 4 uncompressed, the latter capped since it is only a window).
    void AllocateBuffers(std::uint32_t length);

    // Moves to a file offset within the file; "Invalid file format" otherwise.
    void Seek(std::int64_t position);
    // Count bytes straight from the file; "Can not read file" on a short read.
    void ReadRaw(void* buffer, std::size_t count);
    // Reads the Size compressed bytes of one record from the current position, unscrambles them
    // from the current key and starts inflating them.
    void ReadRecord(std::uint32_t size);

    std::uint8_t ReadByte() { return ReadValue<std::uint8_t>(); }
    std::uint16_t ReadWord() { return ReadValue<std::uint16_t>(); }
    std::uint32_t ReadInteger() { return ReadValue<std::uint32_t>(); }
    std::uint64_t ReadInt64() { return ReadValue<std::uint64_t>(); }
    // Up to and including the next zero byte, into Entry.Name.
    void ReadZString(TInfoRecord& entry);
    void ReadBlock(void* dest, std::size_t count);
    void Skip(std::size_t count);

    // The uncompressed bytes of the current record read so far.
    std::uint64_t RecordPosition() const;
    // Refuses ("Invalid file format") a record whose data does not end with the padding that
    // follows the read position, or that leaves compressed input unused.
    void CheckRecordEnd();

private:
    template <typename T> T ReadValue();
    void Refill();
    void RequireInput() const;
    std::size_t InflateInto(std::uint8_t* out, std::size_t room);

    std::int64_t mFileSize = 0;
    bool mStreamEnded = false;
    std::uint32_t mCheckValue = 0; // of the record's bytes inflated so far
};

// Values go straight into the buffer; only a full (or empty) buffer leaves the inline path.
template <typename T> void TKQWriter::WriteValue(T value) {
    if (mLimit - mCursor < sizeof(T)) FlushInput();
    for (std::size_t i = 0; i < sizeof(T); ++i)
        mInBuffer[mCursor++] = static_cast<std::uint8_t>(value >> (8 * i));
}

template <typename T> T TKQReader::ReadValue() {
    while (mLimit - mCursor < sizeof(T))
        Refill();
    T value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        value |= static_cast<T>(T{mInBuffer[mCursor++]} << (8 * i));
    return value;
}

} // namespace kq
