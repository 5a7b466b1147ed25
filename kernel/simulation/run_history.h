#pragma once
// The run history. While a model runs, entries into and exits from recorded containers and status
// changes of recorded atoms go as fixed-size records to "kq.his" in the work folder. An analysis
// selects from a saved history file the records of one atom and one record type within a time
// window, writes them to "kq.anl" in the work folder and accumulates the time per status, the time
// per content level and a histogram of stay times.
//
// The simulator owns one THistory. It calls OpenHistoryFile at every reset, and RecordEntry,
// RecordExit and RecordStatus after each entry, exit and status change (those check the recording
// switch and the atom's RecordHistory flag themselves). The run control switches recording with
// SetRecording.

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace kq {

struct TAtom;

// One record of the history and analysis files: 40 bytes, little-endian, no file header.
//   0 AtomNo (int32)  4 OtherNo (int32)  8 RecordType (int32)  12 reserved (4 zero bytes)
//   16 Time (double)  24 Value (double)  32 Code (uint8)  33 reserved (3 zero bytes)  36 Content (int32)
struct THistoryRec {
    std::int32_t AtomNo = 0;     // the container of a content record, the atom of a status record
    std::int32_t OtherNo = 0;    // the atom that entered or left; 0 in status records
    std::int32_t RecordType = 0; // kHistoryStatusRecord or kHistoryContentRecord
    double Time = 0;
    double Value = 0;         // the stay of the leaving atom in an exit record, else 0
    std::uint8_t Code = 0;    // the new status, or kHistoryEntry / kHistoryExit
    std::int32_t Content = 0; // the container's content after the entry or exit; 0 in status records
    friend bool operator==(const THistoryRec&, const THistoryRec&) = default;
};

inline constexpr std::size_t kHistoryRecSize = 40;
using THistoryRecBytes = std::array<std::uint8_t, kHistoryRecSize>;

enum : std::int32_t { kHistoryStatusRecord = 1, kHistoryContentRecord = 2 };
enum : std::uint8_t { kHistoryEntry = 1, kHistoryExit = 2 };

THistoryRecBytes EncodeHistoryRec(const THistoryRec& rec);
THistoryRec DecodeHistoryRec(const THistoryRecBytes& bytes);

inline constexpr std::size_t kHistoryStatusSlots = 256;    // statuses 0..255
inline constexpr std::size_t kHistoryContentSlots = 50001; // content levels 0..50000
inline constexpr std::size_t kHistoryStayBins = 1001;      // bins 0..1000

// The totals of an analysis.
struct THistoryTotals {
    std::array<double, kHistoryStatusSlots> StatusTime{};
    std::vector<double> ContentTime = std::vector<double>(kHistoryContentSlots);
    std::array<std::int32_t, kHistoryStayBins> StayCount{};
};

class THistory {
public:
    // The record being written, or the current record of an analysis, and the one before it.
    THistoryRec Current;
    THistoryRec Previous;
    // Results of the last analysis.
    std::int32_t RecordCount = 0; // records accounted, the state record at the window's start not counted
    std::int32_t MaxContentIndex = 0;
    std::int32_t MaxStatusIndex = 0;
    std::int32_t MaxStayBin = 0;
    double BinWidth = 0;

    THistory() = default;
    ~THistory();
    THistory(const THistory&) = delete;
    THistory& operator=(const THistory&) = delete;

    // Records are written while this is on; it can be on only while "kq.his" is open.
    bool Recording() const { return Recording_; }
    // "kq.his" has been opened (it stays so during an analysis, which closes the file for a while).
    bool FileOpen() const { return FileOpen_; }
    // Switching on is refused (false) while the history file is not open.
    bool SetRecording(bool on);

    // Creates or empties "kq.his" in the work folder (made when missing). When it cannot be created,
    // the error tracer says so, recording is off and false is returned; everything else goes on.
    // "kq.his" belongs to one process at a time (a lock it holds until the history ends or the work
    // folder changes): a run that finds it in use by another says so once and records in
    // "kq-<process id>.his" in the work folder instead, which goes again at the end of the history
    // when it holds no record.
    bool OpenHistoryFile();
    // The history file being recorded: "kq.his", or the run's own file.
    const std::string& HistoryPath() const { return HistoryPath_; }

    // Appends one record to "kq.his"; no open file raises std::ios_base::failure. A write that fails
    // (a full disk) stops the recording with one error line and raises nothing, so that the event of
    // the model that recorded goes on.
    void WriteRecord(std::int32_t atomNo, std::int32_t otherNo, std::int32_t recordType, double time,
                     double value, std::uint8_t code, std::int32_t content);
    // The three records of a run, written while recording is on and the atom concerned (the
    // container for entries and exits) has RecordHistory set. Content is read after the change.
    void RecordEntry(const TAtom& container, const TAtom& atom, double time);
    void RecordExit(const TAtom& container, const TAtom& atom, double stay, double time);
    void RecordStatus(const TAtom& atom, std::uint8_t status, double time);

    // Copies "kq.his" to FileName; recording goes on, appending. False when the copy failed.
    bool SaveHistory(const std::string& fileName);

    // Selects the records of AtomNo and RecordType from HistoryFile within [StartTime, EndTime] into
    // "kq.anl" and accumulates the totals; the first selected record becomes Current. "kq.his" stays
    // closed until EndAnalysis, which must follow in every case. A file that cannot be opened raises
    // EInOutError naming it; the analysis is then empty.
    void Analyse(const std::string& historyFile, std::int32_t atomNo, std::int32_t recordType,
                 double startTime, double endTime, double binWidth);
    // Previous := Current and the next record of "kq.anl" becomes Current; false, with both left as
    // they were, when no whole record is left (or no analysis is open).
    bool ReadAnalysisRecord();
    // Frees the totals, closes "kq.anl" and opens "kq.his" again for appending.
    void EndAnalysis();
    // The totals of the open analysis; nullptr when none is open.
    const THistoryTotals* Totals() const { return Totals_.get(); }

private:
    struct TFileCloser {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    using TFilePtr = std::unique_ptr<std::FILE, TFileCloser>;
    struct TWindow;

    void OpenForWriting(const char* mode);
    // Takes the lock of Path for this process; false when another process holds it.
    bool LockHistoryFile(const std::string& path);
    // Gives up the history file this history holds, removing a file of the run's own without records.
    void LeaveHistoryFile();
    void AnalyseFile(std::FILE* in, TWindow& window);
    bool TakeRecord(TWindow& window, bool closing);
    void Account(bool closing);
    bool ReadNextAnalysisRecord(THistoryRec& rec);

    TFilePtr RecordFile_;
    TFilePtr AnalysisFile_;
    std::unique_ptr<THistoryTotals> Totals_;
    std::string HistoryPath_; // the "kq.his" opened last, or the run's own file
    std::string SharedPath_;  // the "kq.his" of the work folder that HistoryPath_ stands for
    int HistoryLock_ = -1;    // the handle that holds the lock of HistoryPath_
    bool Recording_ = false;
    bool FileOpen_ = false;
};

} // namespace kq
