#include "kernel/files/binary_filer.h"

#include "kernel/files/compression.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <utility>
#include <vector>

namespace kq {

namespace {

// zlib counts in 32 bits: larger inputs and outputs go in pieces of this size.
constexpr std::size_t kZlibChunk = std::size_t{1} << 30;
// The reader's uncompressed buffer is a window that refills; larger sizes gain nothing.
constexpr std::size_t kMaxReaderInSize = (std::size_t{4} << 20) - 4;

[[noreturn]] void Fail(const char* message) {
    throw std::runtime_error(message);
}

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

int NextCapacity(int capacity) {
    if (capacity < 9) return capacity + 4;
    if (capacity <= 64) return capacity + 16;
    return capacity + capacity / 4;
}

bool WriteAll(int fd, const void* buffer, std::size_t count) {
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    while (count > 0) {
        const ssize_t n = ::write(fd, bytes, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

bool ReadAll(int fd, void* buffer, std::size_t count) {
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    while (count > 0) {
        const ssize_t n = ::read(fd, bytes, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

int CreateForWriting(const std::string& name) {
    return ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

// Gives File the permissions of Target when Target exists: a replaced file keeps its mode, a new one
// gets the mode the process creates files with.
bool KeepModeOf(const std::string& target, const std::string& file) {
    struct stat status {};
    if (::stat(target.c_str(), &status) != 0) return true;
    return ::chmod(file.c_str(), status.st_mode & 07777) == 0;
}

// Closes Handle without changing errno, which tells why the step before it failed.
void CloseKeepingError(int handle) {
    const int error = errno;
    if (handle >= 0) ::close(handle);
    errno = error;
}

void RemoveKeepingError(const std::string& name) {
    const int error = errno;
    std::remove(name.c_str());
    errno = error;
}

// Copies From to a temporary file beside To and renames it over To: a move across file systems
// that still replaces To only once the copy is whole.
bool CopyOver(const std::string& from, const std::string& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    std::string temp;
    const int out = CreateTempBeside(to, temp);
    bool ok = out >= 0 && KeepModeOf(from, temp);
    std::vector<std::uint8_t> buffer(std::size_t{1} << 16);
    while (ok) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        ok = WriteAll(out, buffer.data(), static_cast<std::size_t>(n));
    }
    CloseKeepingError(in);
    ok = ok && ::fsync(out) == 0 && std::rename(temp.c_str(), to.c_str()) == 0;
    CloseKeepingError(out);
    if (!temp.empty()) RemoveKeepingError(ok ? from : temp);
    return ok;
}

// Writes the whole of Source's content at the end of Out.
bool CopyContent(int source, int out) {
    std::vector<std::uint8_t> buffer(std::size_t{1} << 20);
    for (;;) {
        const ssize_t n = ::read(source, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n == 0;
        if (!WriteAll(out, buffer.data(), static_cast<std::size_t>(n))) return false;
    }
}

// Whether Handle is still the file that Name names (another process may have removed it meanwhile).
bool StillNamed(int handle, const std::string& name) {
    struct stat opened {}, named {};
    return ::fstat(handle, &opened) == 0 && ::stat(name.c_str(), &named) == 0 && opened.st_ino == named.st_ino &&
           opened.st_dev == named.st_dev;
}

// Target opened for appending (made when missing; Made tells) and locked for this process; -1 when
// that fails.
int OpenLockedForAppending(const std::string& target, bool& made) {
    constexpr int kMaxTries = 10;
    for (int attempt = 0; attempt < kMaxTries; ++attempt) {
        int out = ::open(target.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        made = out >= 0;
        if (!made && errno == EEXIST) out = ::open(target.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (out < 0) return -1;
        int locked = ::flock(out, LOCK_EX);
        while (locked != 0 && errno == EINTR) locked = ::flock(out, LOCK_EX);
        if (locked != 0) {
            CloseKeepingError(out);
            return -1;
        }
        if (StillNamed(out, target)) return out;
        ::close(out); // removed by a failed append of another process: open it anew
    }
    errno = EAGAIN;
    return -1;
}

// Opens Target for appending, locks it for this process and has Write add the bytes; a failure cuts
// Target back to its length before, or removes it when it was made here.
bool AppendLocked(const std::string& target, const std::function<bool(int out)>& write) {
    bool made = false;
    const int out = OpenLockedForAppending(target, made);
    if (out < 0) return false;
    // Not synced: an append costs the lines it adds, and a failed write is seen at the write.
    struct stat before {};
    const bool ok = ::fstat(out, &before) == 0 && write(out);
    if (!ok) {
        const int error = errno;
        const bool undone = made ? std::remove(target.c_str()) == 0 : ::ftruncate(out, before.st_size) == 0;
        static_cast<void>(undone); // nothing more can be done when that fails too
        errno = error;
    }
    CloseKeepingError(out); // and with it the lock
    return ok;
}

} // namespace

int CreateTempBeside(const std::string& target, std::string& tempName) {
    constexpr int kMaxNames = 100;
    constexpr int kMaxTriesPerName = 4;
    const std::string base = TempNameBeside(target);
    for (int n = 1; n <= kMaxNames; ++n) {
        const std::string name = n == 1 ? base : base + "-" + std::to_string(n);
        for (int attempt = 0; attempt < kMaxTriesPerName; ++attempt) {
            int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            const bool made = fd >= 0;
            if (!made && errno != EEXIST) return -1;
            if (!made) fd = ::open(name.c_str(), O_RDWR | O_CLOEXEC);
            if (fd < 0) continue;
            // Whoever holds the lock owns the name; another process writing there holds it now.
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
                ::close(fd);
                break;
            }
            const bool stillNamed = StillNamed(fd, name);
            // A file an ended process left there goes, so that the new one gets the mode of a new file.
            if (stillNamed && !made) std::remove(name.c_str());
            if (stillNamed && made) {
                tempName = name;
                return fd;
            }
            ::close(fd);
        }
    }
    errno = EEXIST;
    return -1;
}

bool AppendToFile(const std::string& target, std::string_view bytes) {
    return AppendLocked(target, [bytes](int out) { return WriteAll(out, bytes.data(), bytes.size()); });
}

bool AppendFileToFile(const std::string& target, const std::string& source) {
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    const bool ok = AppendLocked(target, [in](int out) { return CopyContent(in, out); });
    CloseKeepingError(in);
    return ok;
}

std::string SystemErrorText(int error) {
    return std::strerror(error);
}

std::string TempNameBeside(const std::string& fileName) {
    const std::size_t slash = fileName.find_last_of('/');
    const std::size_t at = slash == std::string::npos ? 0 : slash + 1;
    return fileName.substr(0, at) + ".~$" + fileName.substr(at);
}

std::string FollowLinks(const std::string& name) {
    // As many links as the system itself follows before it gives up on a loop.
    constexpr int kMaxLinks = 40;
    std::filesystem::path path(name);
    std::error_code error;
    for (int n = 0; n <= kMaxLinks; ++n) {
        if (!std::filesystem::is_symlink(path, error)) return path.string();
        const std::filesystem::path link = std::filesystem::read_symlink(path, error);
        if (error) return {};
        path = link.is_absolute() ? link : path.parent_path() / link;
    }
    return {};
}

bool MoveReplacing(const std::string& from, const std::string& to) {
    // A rename over a link would put a plain file in its place and leave the file it leads to as it was.
    const std::string target = FollowLinks(to);
    if (target.empty()) {
        errno = ELOOP;
        return false;
    }
    if (!KeepModeOf(target, from)) return false;
    if (std::rename(from.c_str(), target.c_str()) == 0) return true;
    return errno == EXDEV && CopyOver(from, target);
}

bool ReplaceFile(const std::string& target, const std::function<bool(const std::string& temp)>& write) {
    std::string temp;
    const int held = CreateTempBeside(target, temp);
    if (held < 0) return false;
    // The handle keeps the name this process's own until the file has taken Target's place.
    const bool ok = write(temp) && MoveReplacing(temp, target);
    if (!ok) RemoveKeepingError(temp);
    CloseKeepingError(held);
    return ok;
}

bool ReplaceFileWith(const std::string& target, std::string_view bytes) {
    return ReplaceFile(target, [bytes](const std::string& temp) {
        const int out = CreateForWriting(temp);
        if (out < 0) return false;
        const bool ok = WriteAll(out, bytes.data(), bytes.size()) && ::fsync(out) == 0;
        CloseKeepingError(out);
        return ok;
    });
}

bool ReplaceFileThrough(const std::string& target, const std::function<bool(std::FILE* file)>& write) {
    return ReplaceFile(target, [&write](const std::string& temp) {
        std::FILE* file = std::fopen(temp.c_str(), "wb");
        if (file == nullptr) return false;
        const bool written = write(file) && std::fflush(file) == 0 && ::fsync(::fileno(file)) == 0;
        const int error = errno;
        const bool closed = std::fclose(file) == 0;
        if (!written) errno = error;
        return closed && written;
    });
}

std::size_t RoundedBufferSize(std::size_t n) {
    const std::size_t unit = n <= 65532 ? 16384 : n < 262140 ? 65536 : 262144;
    return (n + 4 + unit - 1) / unit * unit;
}

// ---- lists ----

template <typename T> void TShortList<T>::SetCapacity(int capacity) {
    capacity = std::clamp(capacity, 0, kMaxCount);
    mItems.resize(static_cast<std::size_t>(capacity));
    mCount = std::min(mCount, capacity);
}

template <typename T> void TShortList<T>::Clear() {
    mItems.clear();
    mCount = 0;
}

template <typename T> int TShortList<T>::Append(T item) {
    if (mCount == kMaxCount) throw std::length_error("A list holds 65535 entries at most");
    if (mCount == Capacity()) SetCapacity(NextCapacity(Capacity()));
    mItems[static_cast<std::size_t>(mCount)] = std::move(item);
    return mCount++;
}

template <typename T> std::size_t TShortList<T>::CheckedIndex(int index) const {
    if (index < 0 || index >= mCount) throw std::out_of_range("List index out of range");
    return static_cast<std::size_t>(index);
}

template class TShortList<TInfoRecord>;
template class TShortList<std::uint32_t>;

int TInfoList::IndexOf(std::string_view name) const {
    for (int i = 0; i < Count(); ++i)
        if (EqualIgnoringAsciiCase((*this)[i].Name, name)) return i;
    return -1;
}

int TSizeList::Add(std::uint32_t size) {
    const int index = Append(size);
    mTotal += size;
    return index;
}

void TSizeList::Clear() {
    TShortList::Clear();
    mTotal = 0;
}

// ---- base ----

TKQFiler::~TKQFiler() {
    TKQFiler::Reset();
}

void TKQFiler::Reset() {
    if (mHandle >= 0) ::close(mHandle);
    mHandle = -1;
    mOutBuffer = {};
    mInBuffer = {};
    mCursor = mLimit = 0;
    mPosition = 0;
    mKey = kScrambleSeed;
    EndStream();
}

void TKQFiler::EndStream() {
    if (mStreamMode == StreamMode::Deflate) deflateEnd(&mStream);
    if (mStreamMode == StreamMode::Inflate) inflateEnd(&mStream);
    mStream = z_stream{};
    mStreamMode = StreamMode::None;
}

void TKQFiler::ScrambleBuffer(std::uint8_t* buffer, std::size_t length) {
    for (std::size_t word = 0; word < length; word += 4) {
        const std::size_t bytes = std::min<std::size_t>(4, length - word);
        for (std::size_t i = 0; i < bytes; ++i)
            buffer[word + i] ^= static_cast<std::uint8_t>(mKey >> (8 * i));
        mKey = std::rotl(mKey, 1);
    }
}

int TKQFiler::CheckZResult(int code) const {
    if (code < 0) throw std::runtime_error(ZlibErrorText("Compression error", code, mStream.msg));
    return code;
}

// ---- writer ----

// A writer abandoned without Close (another file opened, the file erased, the program ended) must not
// leave its hidden temporary file in the model's folder: only finished files are ever left there.
TKQWriter::~TKQWriter() {
    if (IsOpen()) Abort();
}

void TKQWriter::Open(const std::string& fileName) {
    if (IsOpen()) Abort();
    if (fileName.empty() || fileName.back() == '/') Fail(kCanNotOpenFile);
    std::string tempName;
    const int handle = CreateTempBeside(fileName, tempName);
    if (handle < 0) Fail(kCanNotOpenFile);
    mTargetName = fileName;
    mTempName = tempName;
    try {
        AllocateBuffers();
    } catch (...) {
        ::close(handle);
        Abort();
        throw;
    }
    mHandle = handle;
}

void TKQWriter::AllocateBuffers() {
    Reset();
    mHeaderText.clear();
    mOutFill = 0;
    mOutBuffer.assign(kWriterOutSize, 0);
    mInBuffer.assign(kWriterInSize, 0);
    mCursor = 0;
    mLimit = mInBuffer.size();
}

void TKQWriter::ReserveHeader(std::string header) {
    mHeaderText = std::move(header);
    std::copy(mHeaderText.begin(), mHeaderText.end(), mOutBuffer.begin());
    mOutFill = mHeaderText.size();
}

void TKQWriter::Close() {
    if (!IsOpen()) return;
    if (mTargetName.empty()) return Abort();
    try {
        Finalize();
    } catch (...) {
        Abort();
        throw;
    }
    mTempName.clear(); // it is the target now
    Abort();
}

void TKQWriter::Finalize() {
    EndRecord();
    FlushOutput();
    if (!mHeaderText.empty() &&
        (::lseek(mHandle, 0, SEEK_SET) != 0 || !WriteAll(mHandle, mHeaderText.data(), mHeaderText.size())))
        Fail(kCanNotWriteFile);
    // The handle holds the temporary file's name for this writer until the file has taken its place.
    const int handle = std::exchange(mHandle, -1);
    const bool moved = ::fsync(handle) == 0 && MoveReplacing(mTempName, mTargetName);
    const bool closed = ::close(handle) == 0;
    if (!moved || !closed) Fail(kCanNotWriteFile);
}

void TKQWriter::Abort() {
    if (mHandle >= 0) ::close(mHandle);
    mHandle = -1;
    if (!mTempName.empty()) std::remove(mTempName.c_str());
    mTempName.clear();
    mTargetName.clear();
    mOutFill = 0;
    Reset();
}

void TKQWriter::WriteRaw(const void* buffer, std::size_t count) {
    if (!IsOpen() || !WriteAll(mHandle, buffer, count)) Fail(kCanNotWriteFile);
}

void TKQWriter::WriteBlock(const void* data, std::int64_t count) {
    if (count <= 0) return;
    const auto size = static_cast<std::size_t>(count);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (size <= mLimit - mCursor) {
        std::copy(bytes, bytes + size, mInBuffer.begin() + static_cast<std::ptrdiff_t>(mCursor));
        mCursor += size;
        return;
    }
    FlushInput();
    DeflateInput(bytes, size, Z_NO_FLUSH);
}

void TKQWriter::WriteZString(std::string_view text) {
    WriteBlock(text.data(), static_cast<std::int64_t>(text.size()));
    WriteByte(0);
}

void TKQWriter::WriteTaggedFloat(long double value) {
    if (value == 0) return WriteByte(kTagZero);
    if (value == 1) return WriteByte(kTagOne);
    if (value == std::trunc(value) && value >= -2147483648.0L && value <= 4294967295.0L)
        return WriteTaggedWhole(static_cast<std::int64_t>(value));
    WriteByte(kTagDouble);
    WriteInt64(std::bit_cast<std::uint64_t>(static_cast<double>(value)));
}

void TKQWriter::WriteTaggedInt(std::int32_t value) {
    WriteTaggedWhole(value);
}

void TKQWriter::WriteTaggedCardinal(std::uint32_t value) {
    WriteTaggedWhole(value);
}

// A whole number in -2147483648 .. 4294967295 by the smallest tag of its range.
void TKQWriter::WriteTaggedWhole(std::int64_t value) {
    const auto bits = static_cast<std::uint32_t>(value); // two's complement of the negative ones
    if (value >= 0)
        return WriteTagged(value <= 0xFF ? kTagByte : value <= 0xFFFF ? kTagWord : kTagCardinal, bits);
    WriteTagged(value >= -128 ? kTagNegByte : value >= -32768 ? kTagNegWord : kTagNegInt, bits);
}

// Tag, then the low 1, 2 or 4 bytes of Bits as the tag prescribes.
void TKQWriter::WriteTagged(std::uint8_t tag, std::uint32_t bits) {
    WriteByte(tag);
    if (tag == kTagByte || tag == kTagNegByte) return WriteByte(static_cast<std::uint8_t>(bits));
    if (tag == kTagWord || tag == kTagNegWord) return WriteWord(static_cast<std::uint16_t>(bits));
    WriteInteger(bits);
}

void TKQWriter::WriteTaggedString(std::string_view text) {
    const std::size_t n = text.size();
    if (n > std::numeric_limits<std::uint32_t>::max()) Fail(kCanNotWriteFile);
    if (n == 0) return WriteByte(kTagEmptyText);
    if (n <= 0xFF) {
        WriteByte(kTagShortText);
        WriteByte(static_cast<std::uint8_t>(n));
    } else if (n <= 0xFFFF) {
        WriteByte(kTagMediumText);
        WriteWord(static_cast<std::uint16_t>(n));
    } else {
        WriteByte(kTagLongText);
        WriteInteger(static_cast<std::uint32_t>(n));
    }
    WriteBlock(text.data(), static_cast<std::int64_t>(n));
}

std::uint32_t TKQWriter::EndRecord() {
    if (mStreamMode != StreamMode::Deflate && mCursor == 0) return 0;
    const std::uint64_t taken = mStreamMode == StreamMode::Deflate ? mStream.total_in : 0;
    const std::size_t padding = 4 - (taken + mCursor) % 4;
    if (mLimit - mCursor < padding) FlushInput();
    std::fill_n(mInBuffer.begin() + static_cast<std::ptrdiff_t>(mCursor), padding, 0);
    mCursor += padding;
    DeflateInput(mInBuffer.data(), mCursor, Z_FINISH);
    const auto length = static_cast<std::uint32_t>(mStream.total_in);
    mCursor = 0;
    FlushOutput();
    EndStream();
    return length;
}

void TKQWriter::FlushInput() {
    if (!IsOpen()) Fail(kCanNotWriteFile);
    DeflateInput(mInBuffer.data(), mCursor, Z_NO_FLUSH);
    mCursor = 0;
}

// Deflates Count bytes of Data into the current record, starting the record's stream first when
// needed; with Z_FINISH, until the stream ends. The output is written whenever it is full.
void TKQWriter::DeflateInput(const std::uint8_t* data, std::size_t count, int flush) {
    if (!IsOpen()) Fail(kCanNotWriteFile);
    if (count == 0 && flush != Z_FINISH) return;
    if (mStreamMode == StreamMode::None) {
        CheckZResult(deflateInit(&mStream, Z_BEST_COMPRESSION));
        mStreamMode = StreamMode::Deflate;
    }
    while (count > 0 || flush == Z_FINISH) {
        const std::size_t piece = std::min(count, kZlibChunk);
        mStream.next_in = const_cast<Bytef*>(data);
        mStream.avail_in = static_cast<uInt>(piece);
        const int pieceFlush = piece == count ? flush : Z_NO_FLUSH;
        int code = Z_OK;
        while (mStream.avail_in > 0 || (pieceFlush == Z_FINISH && code != Z_STREAM_END)) {
            if (mOutFill == mOutBuffer.size()) FlushOutput();
            mStream.next_out = mOutBuffer.data() + mOutFill;
            mStream.avail_out = static_cast<uInt>(mOutBuffer.size() - mOutFill);
            code = CheckZResult(deflate(&mStream, pieceFlush));
            mOutFill = mOutBuffer.size() - mStream.avail_out;
        }
        if (mOutFill == mOutBuffer.size()) FlushOutput();
        data += piece;
        count -= piece;
        if (pieceFlush == Z_FINISH) break;
    }
}

// Writes the compressed bytes waiting in the output buffer, scrambled; the header's bytes at the
// start of the file stay plain.
void TKQWriter::FlushOutput() {
    if (mOutFill == 0) return;
    const std::size_t plain = mPosition == 0 ? std::min(mHeaderText.size(), mOutFill) : 0;
    ScrambleBuffer(mOutBuffer.data() + plain, mOutFill - plain);
    WriteRaw(mOutBuffer.data(), mOutFill);
    mPosition += static_cast<std::int64_t>(mOutFill);
    mOutFill = 0;
}

// ---- reader ----

void TKQReader::Reset() {
    TKQFiler::Reset();
    mFileSize = 0;
    mStreamEnded = false;
}

void TKQReader::OpenFile(const std::string& fileName) {
    Reset();
    if (fileName.empty()) Fail(kCanNotOpenFile);
    const int handle = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (handle < 0 || ::fstat(handle, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (handle >= 0 && S_ISDIR(info.st_mode)) errno = EISDIR;
        CloseKeepingError(handle);
        Fail(kCanNotOpenFile);
    }
    mHandle = handle;
    mFileSize = info.st_size;
}

void TKQReader::AllocateBuffers(std::uint32_t length) {
    if (length > kMaxCompressedRecord) Fail(kInvalidFileFormat);
    const std::size_t rounded = RoundedBufferSize(length);
    mOutBuffer.assign(rounded - 4, 0);
    mInBuffer.assign(std::min(4 * rounded - 4, kMaxReaderInSize), 0);
    mCursor = mLimit = 0;
}

void TKQReader::Seek(std::int64_t position) {
    if (position == mPosition) return;
    if (!IsOpen() || position < 0 || position > mFileSize || ::lseek(mHandle, position, SEEK_SET) != position)
        Fail(kInvalidFileFormat);
    mPosition = position;
}

void TKQReader::ReadRaw(void* buffer, std::size_t count) {
    if (!IsOpen() || !ReadAll(mHandle, buffer, count)) Fail(kCanNotReadFile);
    mPosition += static_cast<std::int64_t>(count);
}

void TKQReader::ReadRecord(std::uint32_t size) {
    if (!IsOpen()) Fail(kCanNotReadFile);
    if (size > kMaxCompressedRecord || size > mFileSize - mPosition) Fail(kInvalidFileFormat);
    if (mInBuffer.empty()) AllocateBuffers(size);
    if (mOutBuffer.size() < size) mOutBuffer.assign(RoundedBufferSize(size), 0);
    EndStream();
    mStreamEnded = false;
    mCursor = mLimit = 0;
    ReadRaw(mOutBuffer.data(), size);
    ScrambleBuffer(mOutBuffer.data(), size);
    if (size == 0) return;
    CheckZResult(inflateInit(&mStream));
    mStreamMode = StreamMode::Inflate;
    inflateValidate(&mStream, 0); // the record's check value is summed here, faster than zlib sums it
    mCheckValue = kAdlerStart;
    mStream.next_in = mOutBuffer.data();
    mStream.avail_in = size;
    mLimit = InflateInto(mInBuffer.data(), mInBuffer.size());
}

// One inflate step into Out. Sound outcomes: the stream ended with no input left, or it did not
// end, input remains and Out is full. A full output is not an error even though zlib reports it so.
std::size_t TKQReader::InflateInto(std::uint8_t* out, std::size_t room) {
    mStream.next_out = out;
    mStream.avail_out = static_cast<uInt>(std::min(room, kZlibChunk));
    const uInt before = mStream.avail_out;
    const int code = inflate(&mStream, Z_FINISH);
    if (code != Z_BUF_ERROR) CheckZResult(code);
    mStreamEnded = code == Z_STREAM_END;
    mCheckValue = AdlerCheckValue(mCheckValue, out, before - mStream.avail_out);
    if (mStreamEnded && StoredCheckValue(mStream) != mCheckValue)
        throw std::runtime_error(ZlibErrorText("Compression error", Z_DATA_ERROR, "incorrect data check"));
    const bool sound = mStreamEnded ? mStream.avail_in == 0 : mStream.avail_in > 0 && mStream.avail_out == 0;
    if (!sound || code == Z_NEED_DICT) Fail(kInvalidFileFormat);
    return before - mStream.avail_out;
}

void TKQReader::RequireInput() const {
    if (mStreamMode != StreamMode::Inflate || mStreamEnded || mStream.avail_in == 0) Fail(kInvalidFileFormat);
}

// Inflates more of the record behind the unread tail, which moves to the start of the buffer
// from the 4-byte boundary at or below the cursor.
void TKQReader::Refill() {
    RequireInput();
    const std::size_t from = mCursor < mLimit ? mCursor & ~std::size_t{3} : mLimit;
    std::copy(mInBuffer.begin() + static_cast<std::ptrdiff_t>(from),
              mInBuffer.begin() + static_cast<std::ptrdiff_t>(mLimit), mInBuffer.begin());
    mCursor -= from;
    mLimit -= from;
    mLimit += InflateInto(mInBuffer.data() + mLimit, mInBuffer.size() - mLimit);
}

void TKQReader::ReadZString(TInfoRecord& entry) {
    std::string text;
    for (;;) {
        if (mCursor == mLimit) Refill();
        const auto begin = mInBuffer.begin() + static_cast<std::ptrdiff_t>(mCursor);
        const auto end = mInBuffer.begin() + static_cast<std::ptrdiff_t>(mLimit);
        const auto zero = std::find(begin, end, 0);
        if (text.size() + static_cast<std::size_t>(zero - begin) > kMaxZStringLength)
            Fail(kInvalidFileFormat);
        text.append(begin, zero);
        mCursor = static_cast<std::size_t>(zero - mInBuffer.begin());
        if (zero != end) {
            ++mCursor;
            break;
        }
    }
    entry.Name = std::move(text);
}

void TKQReader::ReadBlock(void* dest, std::size_t count) {
    auto* out = static_cast<std::uint8_t*>(dest);
    const std::size_t ready = std::min(count, mLimit - mCursor);
    std::copy_n(mInBuffer.begin() + static_cast<std::ptrdiff_t>(mCursor), ready, out);
    mCursor += ready;
    for (std::size_t done = ready; done < count;) {
        RequireInput();
        done += InflateInto(out + done, count - done);
        mCursor = mLimit = 0;
    }
}

void TKQReader::Skip(std::size_t count) {
    while (count > 0) {
        if (mCursor == mLimit) Refill();
        const std::size_t step = std::min(count, mLimit - mCursor);
        mCursor += step;
        count -= step;
    }
}

std::uint64_t TKQReader::RecordPosition() const {
    if (mStreamMode != StreamMode::Inflate) return 0;
    return mStream.total_out - (mLimit - mCursor);
}

void TKQReader::CheckRecordEnd() {
    Skip(4 - RecordPosition() % 4);
    if (mCursor == mLimit && !mStreamEnded) Refill();
    if (mCursor != mLimit || !mStreamEnded) Fail(kInvalidFileFormat);
}

bool CopyFileBuffered(const std::string& source, const std::string& dest) {
    std::error_code error;
    if (!std::filesystem::exists(source, error)) return false;
    if (std::filesystem::equivalent(source, dest, error)) return true;
    std::ifstream in(source, std::ios::binary);
    if (!in) return false;
    return ReplaceFileThrough(dest, [&in](std::FILE* out) {
        std::vector<char> block(60000);
        while (in) {
            in.read(block.data(), static_cast<std::streamsize>(block.size()));
            const auto count = static_cast<std::size_t>(in.gcount());
            if (std::fwrite(block.data(), 1, count, out) != count) return false;
        }
        return !in.bad();
    });
}

} // namespace kq
