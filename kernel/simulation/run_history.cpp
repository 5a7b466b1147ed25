/*
 * Writes simulation records as 40-byte little-endian images to a work-folder file, and later
 * replays such a file to total the time an atom spent in each state. Recording starts in
 * OpenHistoryFile, which settles by a file lock which path this process writes, and goes on
 * through WriteRecord. An analysis runs from Analyse through AnalyseFile and TakeRecord to
 * Account; ReadAnalysisRecord then steps through the selection and EndAnalysis reopens the
 * recording stream. Both halves share Current and Previous. RecordFile_ can be null while
 * FileOpen_ is still true, which means the stream is closed only for a while.
 */
#include "kernel/simulation/run_history.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <ios>
#include <system_error>

#include "kernel/base/general_routines.h"
#include "kernel/files/binary_filer.h"
#include "kernel/files/text_file.h"
#include "kernel/services/trace.h"
#include "kernel/settings/paths.h"
#include "kernel/settings/preferences.h"
#include "kernel/atoms/atom.h"

namespace kq {

namespace {

constexpr std::size_t kBlockRecords = 25000; // records read at a go during an analysis

// The bytes are reversed only on a big-endian machine, so the file layout is the same everywhere.
// The offset is not checked: offset plus the size of T must stay within the 40 bytes.
template <class T> void PutLE(THistoryRecBytes& bytes, std::size_t offset, T value) {
    auto raw = std::bit_cast<std::array<std::uint8_t, sizeof(T)>>(value);
    if constexpr (std::endian::native == std::endian::big) std::reverse(raw.begin(), raw.end());
    std::memcpy(bytes.data() + offset, raw.data(), sizeof(T));
}

template <class T> T GetLE(const THistoryRecBytes& bytes, std::size_t offset) {
    std::array<std::uint8_t, sizeof(T)> raw;
    std::memcpy(raw.data(), bytes.data() + offset, sizeof(T));
    if constexpr (std::endian::native == std::endian::big) std::reverse(raw.begin(), raw.end());
    return std::bit_cast<T>(raw);
}

std::string CannotOpenText(const std::string& path, const char* purpose) {
    return "Could not open file '" + path + "' for " + purpose + ".";
}

// Written as one item of 40 bytes, so a result of 1 means the whole record was accepted.
bool WriteRec(std::FILE* file, const THistoryRec& rec) {
    const THistoryRecBytes bytes = EncodeHistoryRec(rec);
    return std::fwrite(bytes.data(), kHistoryRecSize, 1, file) == 1;
}

// The histogram bin of a stay, limited to 0..1000 (a stay that is no number falls into bin 0).
std::int32_t StayBin(double stay, double binWidth) {
    // A stay of 7.4 with a bin width of 2 gives 3.7, which the cast cuts to bin 3.
    const double bin = stay / binWidth;
    // The negated comparison catches NaN as well as negative values.
    if (!(bin >= 0)) return 0;
    // The limit is tested on the double, before the cast, because converting a value outside the
    // int32 range is undefined.
    return bin >= kHistoryStayBins - 1 ? static_cast<std::int32_t>(kHistoryStayBins - 1)
                                       : static_cast<std::int32_t>(bin);
}

} // namespace

THistoryRecBytes EncodeHistoryRec(const THistoryRec& rec) {
    // Zeroing first fills the reserved gaps at 12..15 and 33..35, which no PutLE below touches.
    THistoryRecBytes bytes{};
    PutLE(bytes, 0, rec.AtomNo);
    PutLE(bytes, 4, rec.OtherNo);
    PutLE(bytes, 8, rec.RecordType);
    PutLE(bytes, 16, rec.Time);
    PutLE(bytes, 24, rec.Value);
    bytes[32] = rec.Code;
    PutLE(bytes, 36, rec.Content);
    return bytes;
}

THistoryRec DecodeHistoryRec(const THistoryRecBytes& bytes) {
    THistoryRec rec;
    rec.AtomNo = GetLE<std::int32_t>(bytes, 0);
    rec.OtherNo = GetLE<std::int32_t>(bytes, 4);
    rec.RecordType = GetLE<std::int32_t>(bytes, 8);
    rec.Time = GetLE<double>(bytes, 16);
    rec.Value = GetLE<double>(bytes, 24);
    rec.Code = bytes[32];
    rec.Content = GetLE<std::int32_t>(bytes, 36);
    return rec;
}

// Recording

bool THistory::SetRecording(bool on) {
    // Switching off always succeeds; a refused switch-on leaves recording off.
    Recording_ = on && FileOpen_;
    return Recording_ == on;
}

// Mode "wb" empties the file and "ab" continues it. HistoryPath_ must be set before the call.
void THistory::OpenForWriting(const char* mode) {
    RecordFile_.reset(std::fopen(HistoryPath_.c_str(), mode));
    FileOpen_ = RecordFile_ != nullptr;
    if (FileOpen_) {
        // Every record reaches the file at once, as readers of "kq.his" during a run expect.
        std::setvbuf(RecordFile_.get(), nullptr, _IONBF, 0);
        return;
    }
    Recording_ = false;
    AddTraceLine(CannotOpenText(HistoryPath_, "writing"), true);
}

THistory::~THistory() {
    RecordFile_.reset();
    LeaveHistoryFile();
}

void THistory::LeaveHistoryFile() {
    if (HistoryLock_ < 0) return;
    // A file of the run's own that holds no record goes with it: runs side by side that record
    // nothing leave no empty files in the work folder.
    std::error_code error;
    // This runs while the lock is still held, and it compares the old paths, so callers must not
    // change HistoryPath_ or SharedPath_ beforehand.
    if (HistoryPath_ != SharedPath_ && std::filesystem::is_empty(HistoryPath_, error) && !error)
        std::filesystem::remove(HistoryPath_, error);
    ::close(HistoryLock_);
    HistoryLock_ = -1;
}

bool THistory::LockHistoryFile(const std::string& path) {
    if (HistoryLock_ >= 0) ::close(HistoryLock_);
    // There is no O_TRUNC here: the file may belong to another run, whose records must survive
    // until the lock has been decided.
    HistoryLock_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    // A file that cannot be opened is reported by the open for writing that follows.
    if (HistoryLock_ < 0) return true;
    // LOCK_NB makes a held lock fail at once instead of waiting for the other run to end. The lock
    // lives as long as this handle, so HistoryLock_ stays open beside the stream that writes.
    if (::flock(HistoryLock_, LOCK_EX | LOCK_NB) == 0) return true;
    ::close(HistoryLock_);
    HistoryLock_ = -1;
    return false;
}

bool THistory::OpenHistoryFile() {
    RecordFile_.reset();
    const std::string shared = WorkFilePath("kq.his");
    // A later reset in the same work folder keeps the lock and the path already chosen, so the
    // message about a file in use is not repeated. Without a lock the choice is made afresh.
    if (shared != SharedPath_ || HistoryLock_ < 0) {
        LeaveHistoryFile();
        SharedPath_ = shared;
        HistoryPath_ = shared;
        if (!LockHistoryFile(shared)) {
            HistoryPath_ = WorkFilePath("kq-" + std::to_string(::getpid()) + ".his");
            LockHistoryFile(HistoryPath_);
            // On the error tracer, out of the run's results, yet not counted as an error of the run
            // (CountRunError): the run itself goes on as it should.
            AddTraceLine("The history file '" + shared + "' is in use by another run of the program: this run records in '" +
                             HistoryPath_ + "'.",
                         true);
        }
    }
    // Emptying the file comes last, once the path is settled.
    OpenForWriting("wb");
    return FileOpen_;
}

void THistory::WriteRecord(std::int32_t atomNo, std::int32_t otherNo, std::int32_t recordType, double time,
                           double value, std::uint8_t code, std::int32_t content) {
    // The stream is also null between Analyse and EndAnalysis, so a record written in that time
    // raises too.
    if (RecordFile_ == nullptr)
        throw std::ios_base::failure("Could not write to the history file '" + HistoryPath_ + "'.");
    Current = {atomNo, otherNo, recordType, time, value, code, content};
    if (WriteRec(RecordFile_.get(), Current)) return;
    Recording_ = false;
    CountRunError();
    AddTraceLine("Could not write to the history file '" + HistoryPath_ + "': " + SystemErrorText(errno) +
                     ". The recording has stopped.",
                 true);
}

void THistory::RecordEntry(const TAtom& container, const TAtom& atom, double time) {
    if (Recording_ && container.RecordHistory)
        WriteRecord(container.ID, atom.ID, kHistoryContentRecord, time, 0, kHistoryEntry, container.Content);
}

void THistory::RecordExit(const TAtom& container, const TAtom& atom, double stay, double time) {
    if (Recording_ && container.RecordHistory)
        WriteRecord(container.ID, atom.ID, kHistoryContentRecord, time, stay, kHistoryExit,
                    container.Content);
}

void THistory::RecordStatus(const TAtom& atom, std::uint8_t status, double time) {
    if (Recording_ && atom.RecordHistory) WriteRecord(atom.ID, 0, kHistoryStatusRecord, time, 0, status, 0);
}

bool THistory::SaveHistory(const std::string& fileName) {
    RecordFile_.reset();
    const std::string target = ResolvePath(fileName);
    std::error_code error;
    // Saving onto the history file itself counts as done without copying.
    const bool same = !HistoryPath_.empty() && std::filesystem::equivalent(HistoryPath_, target, error);
    const bool copied = !HistoryPath_.empty() &&
                        (same || ReplaceFile(target, [this](const std::string& temp) {
                             return CopyFileBuffered(HistoryPath_, temp);
                         }));
    // FileOpen_ rather than the stream decides, since the stream was closed above. Appending keeps
    // the records already written.
    if (FileOpen_) OpenForWriting("ab");
    return copied;
}

// Analysis

struct THistory::TWindow {
    std::int32_t AtomNo;
    std::int32_t RecordType;
    double StartTime;
    double EndTime;
    // A window goes from neither flag, to Started, to Finished, and does not open a second time.
    bool Started = false;
    bool Finished = false;
};

void THistory::Analyse(const std::string& historyFile, std::int32_t atomNo, std::int32_t recordType,
                       double startTime, double endTime, double binWidth) {
    RecordFile_.reset();
    AnalysisFile_.reset();
    RecordCount = 0;
    MaxContentIndex = 0;
    MaxStatusIndex = 0;
    MaxStayBin = 0;
    // The lower limit keeps StayBin from dividing by zero.
    BinWidth = std::max(0.001, binWidth);
    Totals_ = std::make_unique<THistoryTotals>();
    // A blank Previous means that time in the window before the first matching record counts as
    // status 0 or content 0.
    Previous = {};
    Current = {};

    const std::string inPath = ResolvePath(historyFile);
    const TFilePtr in(std::fopen(inPath.c_str(), "rb"));
    if (in == nullptr) throw EInOutError(CannotOpenText(inPath, "reading"));
    const std::string analysisPath = WorkFilePath("kq.anl");
    AnalysisFile_.reset(std::fopen(analysisPath.c_str(), "wb"));
    if (AnalysisFile_ == nullptr) throw EInOutError(CannotOpenText(analysisPath, "writing"));
    TWindow window{atomNo, recordType, startTime, endTime};
    AnalyseFile(in.get(), window);
    // The new stream is opened first; reset then closes the writing one, which flushes its
    // buffered records before the first read below.
    AnalysisFile_.reset(std::fopen(analysisPath.c_str(), "rb"));
    ReadNextAnalysisRecord(Current);
}

// Reads the file block by block (a part record at its end is no record); a read or write error ends
// the analysis quietly.
void THistory::AnalyseFile(std::FILE* in, TWindow& window) {
    std::vector<THistoryRecBytes> block(kBlockRecords);
    std::size_t count = 0;
    while ((count = std::fread(block.data(), kHistoryRecSize, block.size(), in)) > 0) {
        for (std::size_t j = 0; j < count; ++j) {
            Current = DecodeHistoryRec(block[j]);
            if (!TakeRecord(window, false)) return;
        }
    }
    if (std::ferror(in)) return;
    // The closing record carries the last state to the end of the window.
    Current = Previous;
    // If the last matching record is at 40 with content 3 and the window is 100..200, this record
    // at 200 both opens and closes the window and gives level 3 its 100 units. With no matching
    // record, Previous is still blank, and its RecordType 0 is neither record kind.
    Current.Time = std::max(window.EndTime, Previous.Time);
    TakeRecord(window, true);
}

bool THistory::TakeRecord(TWindow& window, bool closing) {
    // A record that does not match leaves Previous alone, so Previous holds the last state of the
    // selected atom, even from before the window.
    if (Current.RecordType != window.RecordType || Current.AtomNo != window.AtomNo) return true;
    if (!window.Started && !window.Finished && Current.Time >= window.StartTime) {
        window.Started = true;
        // Moving the earlier state up to the start keeps time before the window out of the first
        // span.
        Previous.Time = window.StartTime;
        if (!WriteRec(AnalysisFile_.get(), Previous)) return false; // the state when the window opens
    }
    if (window.Started) {
        // Records at 40, 150 and 230 in a window of 100..200 give two spans of 50: the state of 40
        // from 100 to 150, and the state of 150 up to 200. RecordCount becomes 2.
        if (Current.Time >= window.EndTime) Current.Time = window.EndTime;
        ++RecordCount;
        Account(closing);
        if (!WriteRec(AnalysisFile_.get(), Current)) return false;
        if (Current.Time == window.EndTime) {
            // Later records still update Previous but are neither counted nor written, and the
            // closing record then adds nothing.
            window.Finished = true;
            window.Started = false;
        }
    }
    Previous = Current;
    return true;
}

// The time since Previous goes to the state Previous left; an exit adds its stay to the histogram,
// except in the closing record, which repeats the last exit rather than being one.
void THistory::Account(bool closing) {
    const double span = Current.Time - Previous.Time;
    if (Current.RecordType == kHistoryStatusRecord) {
        // Code is a uint8, so it cannot exceed the 256 slots.
        Totals_->StatusTime[Previous.Code] += span;
        MaxStatusIndex = std::max<std::int32_t>(MaxStatusIndex, Previous.Code);
        return;
    }
    if (Current.RecordType != kHistoryContentRecord) return;
    if (Previous.Content >= 0) {
        // Levels above 50000 share the last slot; a content of 60000 is counted under 50000.
        // Negative content is left out altogether.
        const std::int32_t slot = std::min<std::int32_t>(Previous.Content, kHistoryContentSlots - 1);
        Totals_->ContentTime[static_cast<std::size_t>(slot)] += span;
        MaxContentIndex = std::max(MaxContentIndex, slot);
    }
    if (Current.Code == kHistoryExit && !closing) {
        const std::int32_t bin = StayBin(Current.Value, BinWidth);
        ++Totals_->StayCount[static_cast<std::size_t>(bin)];
        MaxStayBin = std::max(MaxStayBin, bin);
    }
}

bool THistory::ReadNextAnalysisRecord(THistoryRec& rec) {
    THistoryRecBytes bytes;
    if (AnalysisFile_ == nullptr || std::fread(bytes.data(), kHistoryRecSize, 1, AnalysisFile_.get()) != 1)
        return false;
    rec = DecodeHistoryRec(bytes);
    return true;
}

bool THistory::ReadAnalysisRecord() {
    // Reading into a local first leaves Current and Previous untouched at the end of the file.
    THistoryRec next;
    if (!ReadNextAnalysisRecord(next)) return false;
    Previous = Current;
    Current = next;
    return true;
}

void THistory::EndAnalysis() {
    Totals_.reset();
    AnalysisFile_.reset();
    // SaveHistory may already have reopened the stream, hence the null test. Appending keeps what
    // was recorded before the analysis.
    if (FileOpen_ && RecordFile_ == nullptr) OpenForWriting("ab");
}

} // namespace kq
