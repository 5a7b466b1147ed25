/*
 * Tests the history of a run in two halves: recording entries, exits and status changes to
 * "kq.his", and analysing such a file over a time window. An analysis picks one atom's records of
 * one kind, writes them to "kq.anl" between an opening and a closing state, and sums times and
 * stays into tables. The order of calls matters: a file must be open before recording can be
 * switched on, and recording is held up from Analyse until EndAnalysis. The fixture redirects the
 * global work directory and the trace sink, so files and messages can be checked directly.
 */
#include "kernel/simulation/run_history.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ios>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "tests/kernel/atoms/atom_test_fixture.h"
#include "kernel/files/text_file.h"
#include "kernel/services/trace.h"
#include "kernel/settings/preferences.h"
#include "tests/test_folder.h"

namespace kq::testing {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> FileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Decodes whole records only: the loop stops when fewer than kHistoryRecSize bytes are left, so an
// empty file gives no records and a cut one loses its tail.
std::vector<THistoryRec> FileRecords(const fs::path& path) {
    const std::vector<std::uint8_t> bytes = FileBytes(path);
    std::vector<THistoryRec> records;
    for (std::size_t at = 0; at + kHistoryRecSize <= bytes.size(); at += kHistoryRecSize) {
        THistoryRecBytes one;
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), kHistoryRecSize, one.begin());
        records.push_back(DecodeHistoryRec(one));
    }
    return records;
}

// Replaces what the file held. It relies on EncodeHistoryRec, so the byte layout itself is proved
// separately by the HistoryRecord tests.
void WriteRecords(const fs::path& path, const std::vector<THistoryRec>& records) {
    std::ofstream out(path, std::ios::binary);
    for (const THistoryRec& rec : records) {
        const THistoryRecBytes bytes = EncodeHistoryRec(rec);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
}

// The arguments are not in field order: code comes before stay here, while the record stores the
// stay (Value) before the code. Entries pass a stay of 0.
THistoryRec Content(std::int32_t container, std::int32_t other, double time, std::uint8_t code, double stay,
                    std::int32_t content) {
    return {container, other, kHistoryContentRecord, time, stay, code, content};
}

// The status travels in the Code field; the other atom, the value and the content stay 0.
THistoryRec Status(std::int32_t atom, double time, std::uint8_t status) {
    return {atom, 0, kHistoryStatusRecord, time, 0, status, 0};
}

// Compares with literal bytes, because a round trip alone would still pass if encoder and decoder
// changed their layout together. The fields and gaps add up to 40 bytes, and 50001 is 0xC351,
// stored as 51 C3 00 00.
TEST(HistoryRecord, BytesAreLaidOutLittleEndianWithZeroedReserves) {
    const THistoryRec rec{0x01020304, -2, 2, 1.5, -2.0, 0xAB, 50001};
    // clang-format off
    const THistoryRecBytes expected = {
        0x04, 0x03, 0x02, 0x01,                         // AtomNo
        0xFE, 0xFF, 0xFF, 0xFF,                         // OtherNo -2
        0x02, 0x00, 0x00, 0x00,                         // RecordType
        0x00, 0x00, 0x00, 0x00,                         // reserved
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x3F, // Time 1.5
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, // Value -2
        0xAB, 0x00, 0x00, 0x00,                         // Code, reserved
        0x51, 0xC3, 0x00, 0x00,                         // Content 50001
    };
    // clang-format on
    EXPECT_EQ(EncodeHistoryRec(rec), expected);
    EXPECT_EQ(DecodeHistoryRec(expected), rec);
}

TEST(HistoryRecord, DecodingIgnoresTheReservedBytes) {
    // Bytes 12 to 15 are the gap before Time and 33 to 35 the gap after the one-byte Code. Filling
    // them with junk must not alter the decoded record.
    THistoryRecBytes bytes = EncodeHistoryRec(Status(7, 3.25, 9));
    for (std::size_t i : {12u, 13u, 14u, 15u, 33u, 34u, 35u})
        bytes[i] = 0x5A;
    EXPECT_EQ(DecodeHistoryRec(bytes), Status(7, 3.25, 9));
}

class RunHistoryTest : public AtomTreeFixture {
protected:
    RunHistoryTest() {
        Folder =
            TestFolderPath("kq_history_");
        // Clears what an earlier run may have left. The folder is not made again here, so helpers
        // that write files of their own create it first.
        fs::remove_all(Folder);
        SavedWorkDirectory_ = gPreferences.WorkDirectory;
        gPreferences.WorkDirectory = Folder.string() + "/";
        // The sink captures this fixture, so the destructor must put the previous one back before
        // Trace is destroyed.
        PreviousSink_ = SetTraceSink(
            [this](const std::string& text, bool isError) { Trace.emplace_back(text, isError); });
        // Only A and A1 get the flag here; the tests use B and C as atoms that do not record.
        A->RecordHistory = true;
        A1->RecordHistory = true;
    }
    ~RunHistoryTest() override {
        SetTraceSink(std::move(PreviousSink_));
        gPreferences.WorkDirectory = SavedWorkDirectory_;
        fs::remove_all(Folder);
    }

    fs::path HisPath() const { return Folder / "kq.his"; }
    fs::path AnlPath() const { return Folder / "kq.anl"; }

    // Starts recording into a fresh "kq.his".
    void StartRecording() {
        // Opening has to come first, since SetRecording(true) is refused while no file is open.
        ASSERT_TRUE(History.OpenHistoryFile());
        ASSERT_TRUE(History.SetRecording(true));
    }

    // A saved history file of Records in the work folder.
    std::string SavedFile(const std::vector<THistoryRec>& records) {
        const fs::path path = Folder / "saved.his";
        fs::create_directories(Folder);
        WriteRecords(path, records);
        return path.string();
    }

    // Every record of the open analysis, from Current on.
    std::vector<THistoryRec> ReadAll() {
        // Analyse leaves the first record of "kq.anl" in Current, so that one is taken before any
        // read. This does not suit an empty analysis, where Current is no record of the file.
        std::vector<THistoryRec> records{History.Current};
        while (History.ReadAnalysisRecord())
            records.push_back(History.Current);
        return records;
    }

    // A path below a plain file: nothing can be created there.
    std::string Unwritable() {
        fs::create_directories(Folder);
        // A path that runs through a regular file fails whatever rights the user has, which
        // permission bits would not ensure for root. The trailing slash is needed because file
        // names are appended directly to the work directory.
        std::ofstream(Folder / "plain") << "x";
        return (Folder / "plain" / "sub").string() + "/";
    }

    THistory History;
    fs::path Folder;
    std::vector<std::pair<std::string, bool>> Trace;

private:
    std::string SavedWorkDirectory_;
    TraceSink PreviousSink_;
};

// Recording

TEST_F(RunHistoryTest, EntriesExitsAndStatusChangesAreRecordedInTheWorkFolder) {
    StartRecording();
    EXPECT_TRUE(fs::is_directory(Folder)) << "the work folder is made when missing";
    // The record carries the container's content at the moment of the call, so the test sets it by
    // hand: 1 after the entry, 0 after the exit.
    A->Content = 1;
    History.RecordEntry(*A, *B, 2.5);
    A->Content = 0;
    History.RecordExit(*A, *B, 3, 5.5);
    History.RecordStatus(*A1, 7, 6);
    EXPECT_EQ(History.Current, Status(A1->ID, 6, 7)) << "the record written last";

    EXPECT_EQ(fs::file_size(HisPath()), 3 * kHistoryRecSize) << "each record reaches the file at once";
    const std::vector<THistoryRec> expected = {Content(A->ID, B->ID, 2.5, kHistoryEntry, 0, 1),
                                               Content(A->ID, B->ID, 5.5, kHistoryExit, 3, 0),
                                               Status(A1->ID, 6, 7)};
    EXPECT_EQ(FileRecords(HisPath()), expected);
}

TEST_F(RunHistoryTest, OnlyRecordedAtomsWhileRecordingAreWritten) {
    ASSERT_TRUE(History.OpenHistoryFile());
    History.RecordEntry(*A, *B, 1);
    History.RecordStatus(*A1, 1, 1);
    EXPECT_EQ(fs::file_size(HisPath()), 0u) << "recording is off after opening";
    ASSERT_TRUE(History.SetRecording(true));
    History.RecordEntry(*C, *B, 2); // C does not record
    History.RecordExit(*C, *B, 1, 3);
    History.RecordStatus(*B, 4, 3);
    EXPECT_EQ(fs::file_size(HisPath()), 0u);
    History.RecordEntry(*A, *C, 4); // A does; the entering atom's flag does not matter
    // Switching off keeps the record already written; the status change that follows adds nothing.
    History.SetRecording(false);
    History.RecordStatus(*A1, 1, 5);
    EXPECT_EQ(FileRecords(HisPath()),
              (std::vector<THistoryRec>{Content(A->ID, C->ID, 4, kHistoryEntry, 0, A->Content)}));
}

TEST_F(RunHistoryTest, EveryResetStartsAnEmptyHistoryAndRecordingStaysSwitched) {
    StartRecording();
    History.RecordStatus(*A, 1, 1);
    // Opening again empties the file but keeps the recording switch, so the record of time 1 is
    // gone and the one of time 2 is written without a new SetRecording.
    ASSERT_TRUE(History.OpenHistoryFile());
    EXPECT_EQ(fs::file_size(HisPath()), 0u);
    EXPECT_TRUE(History.Recording());
    History.RecordStatus(*A, 2, 2);
    EXPECT_EQ(FileRecords(HisPath()), (std::vector<THistoryRec>{Status(A->ID, 2, 2)}));
}

TEST_F(RunHistoryTest, RecordingCannotBeSwitchedOnBeforeTheFileIsOpen) {
    EXPECT_FALSE(History.FileOpen());
    // The result tells whether the request took effect: switching on fails without a file, while
    // switching off succeeds even then.
    EXPECT_FALSE(History.SetRecording(true));
    EXPECT_FALSE(History.Recording());
    EXPECT_TRUE(History.SetRecording(false));
}

TEST_F(RunHistoryTest, AFileThatCannotBeOpenedIsReportedAndRecordingStaysOff) {
    // Recording starts in a good folder first, so the failed opening has to undo both an open file
    // and a switch that was on.
    StartRecording();
    gPreferences.WorkDirectory = Unwritable();
    EXPECT_FALSE(History.OpenHistoryFile());
    ASSERT_EQ(Trace.size(), 1u);
    EXPECT_EQ(Trace[0].first, "Could not open file '" + gPreferences.WorkDirectory + "kq.his' for writing.");
    EXPECT_TRUE(Trace[0].second) << "an error line";
    EXPECT_FALSE(History.FileOpen());
    EXPECT_FALSE(History.Recording());
    EXPECT_FALSE(History.SetRecording(true));
    History.RecordEntry(*A, *B, 1); // the run goes on without records
    History.RecordStatus(*A, 1, 1);
    // The Record methods return quietly because recording is off, but a direct write with no open
    // file raises an error.
    EXPECT_THROW(History.WriteRecord(1, 0, 1, 0, 0, 0, 0), std::ios_base::failure);

    gPreferences.WorkDirectory = Folder.string() + "/";
    EXPECT_TRUE(History.OpenHistoryFile()) << "the next reset tries again";
    // The failure turned the switch off, so it has to be set again after the file opens.
    EXPECT_TRUE(History.SetRecording(true));
}

TEST_F(RunHistoryTest, SaveHistoryCopiesAndRecordingGoesOnAppending) {
    StartRecording();
    History.RecordStatus(*A, 1, 1);
    const fs::path copy = Folder / "copy.his";
    EXPECT_TRUE(History.SaveHistory(copy.string()));
    History.RecordStatus(*A, 2, 2);
    EXPECT_EQ(FileRecords(copy), (std::vector<THistoryRec>{Status(A->ID, 1, 1)}));
    EXPECT_EQ(FileRecords(HisPath()), (std::vector<THistoryRec>{Status(A->ID, 1, 1), Status(A->ID, 2, 2)}));

    // A copy into a missing folder fails, and that too must leave the recording running: the
    // record of time 3 joins the two before it.
    EXPECT_FALSE(History.SaveHistory((Folder / "missing" / "copy.his").string()));
    History.RecordStatus(*A, 3, 3);
    EXPECT_TRUE(History.Recording());
    EXPECT_EQ(FileRecords(HisPath()).size(), 3u);
}

TEST_F(RunHistoryTest, SaveHistoryWithoutAHistoryFileCopiesNothing) {
    EXPECT_FALSE(History.SaveHistory((Folder / "copy.his").string()));
    EXPECT_FALSE(fs::exists(Folder / "copy.his"));
}

// Analysis

// Container 5: entries at 1 and 2, exits at 4 (stay 3) and 7 (stay 5); records of others between.
const std::vector<THistoryRec> kQueueHistory = {
    Content(5, 11, 1, kHistoryEntry, 0, 1),
    Content(5, 12, 2, kHistoryEntry, 0, 2),
    Status(5, 3, 4),
    Content(6, 11, 3, kHistoryEntry, 0, 1),
    Content(5, 11, 4, kHistoryExit, 3, 1),
    Content(5, 12, 7, kHistoryExit, 5, 0),
};

TEST_F(RunHistoryTest, AnalysisOfAWholeRunOfAContainer) {
    // Level 0 holds from 0 to 1 and 7 to 10, level 1 from 1 to 2 and 4 to 7, level 2 from 2 to 4.
    // RecordCount is the four matching records plus the closing one; the opening state is in the
    // file but not in the count.
    History.Analyse(SavedFile(kQueueHistory), 5, kHistoryContentRecord, 0, 10, 2);
    EXPECT_EQ(History.RecordCount, 5);
    const THistoryTotals* totals = History.Totals();
    ASSERT_NE(totals, nullptr);
    EXPECT_DOUBLE_EQ(totals->ContentTime[0], 1 + 3); // before the first entry, after the last exit
    EXPECT_DOUBLE_EQ(totals->ContentTime[1], 1 + 3);
    EXPECT_DOUBLE_EQ(totals->ContentTime[2], 2);
    EXPECT_EQ(History.MaxContentIndex, 2);
    EXPECT_EQ(totals->StayCount[1], 1) << "stay 3 in bins of 2";
    EXPECT_EQ(totals->StayCount[2], 1) << "stay 5; the closing record adds no stay";
    EXPECT_EQ(History.MaxStayBin, 2);

    const std::vector<THistoryRec> expected = {
        {0, 0, 0, 0, 0, 0, 0}, // the state when the window opens: nothing recorded before
        kQueueHistory[0],
        kQueueHistory[1],
        kQueueHistory[4],
        kQueueHistory[5],
        Content(5, 12, 10, kHistoryExit, 5, 0), // the last state carried to the end of the window
    };
    EXPECT_EQ(FileRecords(AnlPath()), expected);
    EXPECT_EQ(ReadAll(), expected);
    // After the last read Current is the closing record, so Previous is the one before it, the
    // exit at 7.
    EXPECT_EQ(History.Previous, expected[4]);
    // Totals is null from here on, so totals must be read before the analysis ends.
    History.EndAnalysis();
    EXPECT_EQ(History.Totals(), nullptr);
}

TEST_F(RunHistoryTest, AnalysisOfAWindowInsideTheRun) {
    // Level 1 holds from 1.5 to 2 and from 4 to 5, level 2 from 2 to 4. The exit at 7 lies past
    // the window, so it becomes the closing record with its time cut to 5.
    History.Analyse(SavedFile(kQueueHistory), 5, kHistoryContentRecord, 1.5, 5, 2);
    EXPECT_EQ(History.RecordCount, 3);
    const THistoryTotals* totals = History.Totals();
    EXPECT_DOUBLE_EQ(totals->ContentTime[1], 0.5 + 1);
    EXPECT_DOUBLE_EQ(totals->ContentTime[2], 2);
    EXPECT_DOUBLE_EQ(totals->ContentTime[0], 0);
    EXPECT_EQ(totals->StayCount[1], 1);
    EXPECT_EQ(totals->StayCount[2], 1) << "the exit cut at the window's end keeps its stay";
    const std::vector<THistoryRec> expected = {
        Content(5, 11, 1.5, kHistoryEntry, 0, 1), // the entry at 1 holds when the window opens
        kQueueHistory[1],
        kQueueHistory[4],
        Content(5, 12, 5, kHistoryExit, 5, 0),
    };
    EXPECT_EQ(ReadAll(), expected);
}

TEST_F(RunHistoryTest, AnalysisOfAWindowAfterTheLastRecord) {
    // No record falls inside the window, so the exit at 7 supplies both the opening state at 20
    // and the closing one at 30. Only the closing one is counted, and level 0 gets the whole 10.
    History.Analyse(SavedFile(kQueueHistory), 5, kHistoryContentRecord, 20, 30, 2);
    EXPECT_EQ(History.RecordCount, 1);
    EXPECT_DOUBLE_EQ(History.Totals()->ContentTime[0], 10);
    EXPECT_EQ(ReadAll(), (std::vector<THistoryRec>{Content(5, 12, 20, kHistoryExit, 5, 0),
                                                   Content(5, 12, 30, kHistoryExit, 5, 0)}));
    // The stay of 5 ended before the window opened, so it is not counted.
    EXPECT_EQ(History.Totals()->StayCount[2], 0);
}

TEST_F(RunHistoryTest, AnalysisOfStatusTimes) {
    const std::vector<THistoryRec> run = {Status(9, 0, 1), Content(9, 3, 1, kHistoryEntry, 0, 1),
                                          Status(9, 2, 3), Status(8, 3, 200), Status(9, 5, 1)};
    // Status 1 holds from 0 to 2 and 5 to 10, status 3 from 2 to 5. The record at time 0 counts as
    // inside the window, so the count is three plus the closing one, and the opening state makes
    // five in the file.
    History.Analyse(SavedFile(run), 9, kHistoryStatusRecord, 0, 10, 1);
    EXPECT_EQ(History.RecordCount, 4);
    const THistoryTotals* totals = History.Totals();
    EXPECT_DOUBLE_EQ(totals->StatusTime[1], 2 + 5);
    EXPECT_DOUBLE_EQ(totals->StatusTime[3], 3);
    EXPECT_DOUBLE_EQ(totals->StatusTime[200], 0) << "another atom's status";
    EXPECT_EQ(History.MaxStatusIndex, 3);
    EXPECT_EQ(History.Totals()->StayCount[0], 0);
    EXPECT_EQ(ReadAll().size(), 5u);
}

TEST_F(RunHistoryTest, StaysFallIntoBinsLimitedTo0To1000) {
    struct Case {
        double Stay, BinWidth;
        std::size_t Bin;
    };
    const Case cases[] = {
        {0.0035, 0, 3},                                   // a bin width of 0 is taken as 0.001
        {0.0035, -5, 3},                                  // and so is a negative one
        {5000, 2, 1000},                                  // longer than 1000 bin widths
        {2000, 2, 1000},                                  // exactly 1000 bin widths
        {1999.9, 2, 999},                                 // just below
        {-1, 1, 0},                                       // a stay below 0
        {std::numeric_limits<double>::quiet_NaN(), 1, 0}, // no number
    };
    // The bin is the stay divided by the width, cut to a whole number: 1999.9 / 2 is 999.95 and
    // lands in bin 999. Values outside the range must be limited before the conversion, as C++
    // does not define turning NaN or a too large number into an integer.
    for (const Case& c : cases) {
        const std::vector<THistoryRec> run = {Content(5, 1, 0, kHistoryEntry, 0, 1),
                                              Content(5, 1, 1, kHistoryExit, c.Stay, 0)};
        History.Analyse(SavedFile(run), 5, kHistoryContentRecord, 0, 2, c.BinWidth);
        EXPECT_EQ(History.Totals()->StayCount[c.Bin], 1) << c.Stay << " / " << c.BinWidth;
        EXPECT_EQ(History.MaxStayBin, static_cast<std::int32_t>(c.Bin)) << c.Stay;
        // BinWidth shows the width really used, not the one passed in.
        EXPECT_DOUBLE_EQ(History.BinWidth, std::max(0.001, c.BinWidth));
        History.EndAnalysis();
    }
}

TEST_F(RunHistoryTest, DamagedHistoryFilesAreReadWithinTheirBounds) {
    // A content level beyond the table, one below 0, and a part record at the end of the file.
    const std::vector<THistoryRec> run = {Content(5, 1, 1, kHistoryEntry, 0, 70000),
                                          Content(5, 1, 2, kHistoryExit, 1, -3),
                                          Content(5, 1, 3, kHistoryExit, 1, 0)};
    const std::string path = SavedFile(run);
    // Keeps two whole records and 17 bytes of the third, so the exit at 3 must not be seen.
    fs::resize_file(path, 2 * kHistoryRecSize + 17);
    History.Analyse(path, 5, kHistoryContentRecord, 0, 4, 1);
    EXPECT_EQ(History.RecordCount, 3) << "two whole records and the closing one";
    EXPECT_DOUBLE_EQ(History.Totals()->ContentTime[50000], 1);
    EXPECT_EQ(History.MaxContentIndex, 50000);
    // Summing the whole table would reveal time put into a wrong slot. Level 0 has 0 to 1 and the
    // top slot 1 to 2; the time from 2 to 4 belongs to level -3.
    double total = 0;
    for (double t : History.Totals()->ContentTime)
        total += t;
    EXPECT_DOUBLE_EQ(total, 1 + 1) << "the time after the level below 0 is in no slot";
    EXPECT_EQ(FileRecords(AnlPath()).size(), 4u);
}

// "kq.his" belongs to one history at a time, in this process or another: a second one says so once
// and records in a file of its own.
TEST_F(RunHistoryTest, ASecondHistoryFindsTheFileInUseAndRecordsInAFileOfItsOwn) {
    StartRecording();
    THistory other;
    // Finding the file in use is no failure: opening succeeds with another name, built from the
    // process number.
    ASSERT_TRUE(other.OpenHistoryFile());
    const fs::path own = Folder / ("kq-" + std::to_string(::getpid()) + ".his");
    EXPECT_EQ(other.HistoryPath(), own.string());
    ASSERT_EQ(Trace.size(), 1u);
    EXPECT_EQ(Trace[0].first, "The history file '" + HisPath().string() +
                                  "' is in use by another run of the program: this run records in '" + own.string() +
                                  "'.");
    EXPECT_TRUE(Trace[0].second) << "on the error tracer, out of the results";
    ASSERT_TRUE(other.SetRecording(true));
    // Both record at the same time, so a mix-up of the files would show in either one.
    History.RecordStatus(*A, 1, 1);
    other.RecordStatus(*A, 2, 2);
    EXPECT_EQ(FileRecords(HisPath()), std::vector<THistoryRec>{Status(A->ID, 1, 1)});
    EXPECT_EQ(FileRecords(own), std::vector<THistoryRec>{Status(A->ID, 2, 2)});
    ASSERT_TRUE(other.OpenHistoryFile()) << "the next reset";
    EXPECT_EQ(Trace.size(), 1u) << "said once";
    EXPECT_EQ(other.HistoryPath(), own.string());
}

// A file of a run's own goes with the history when it holds no record, so that runs side by side
// that record nothing leave no empty files in the work folder; one with records stays to be read.
TEST_F(RunHistoryTest, ARunsOwnHistoryFileGoesAtTheEndOnlyWhenItHoldsNoRecord) {
    // Holding "kq.his" here is what makes the other history fall back to its own file.
    StartRecording();
    const fs::path own = Folder / ("kq-" + std::to_string(::getpid()) + ".his");
    // The round without records must come first: opening empties the file, so in the other order
    // the last round would remove the one read after the loop.
    for (const bool records : {false, true}) {
        {
            // The inner block ends the history's life, and its destructor decides whether the file
            // stays.
            THistory other;
            ASSERT_TRUE(other.OpenHistoryFile());
            ASSERT_TRUE(fs::exists(own));
            ASSERT_TRUE(other.SetRecording(true));
            if (records) other.RecordStatus(*A, 2, 2);
        }
        EXPECT_EQ(fs::exists(own), records) << "records: " << records;
    }
    EXPECT_EQ(FileRecords(own), std::vector<THistoryRec>{Status(A->ID, 2, 2)});
    EXPECT_TRUE(fs::exists(HisPath())) << "the shared file stays";
}

// A write that fails (a full disk) stops the recording with one error line; the model's event that
// recorded goes on.
TEST_F(RunHistoryTest, AWriteThatFailsStopsTheRecordingWithOneErrorAndRaisesNothing) {
    fs::create_directories(Folder);
    // On Linux /dev/full can be opened for writing, but writes to it fail for lack of space. The
    // link must be in place before recording opens the path.
    fs::create_symlink("/dev/full", HisPath());
    StartRecording();
    EXPECT_NO_THROW(History.RecordStatus(*A, 1, 1));
    EXPECT_FALSE(History.Recording());
    // Recording is already off, so this call writes nothing and adds no second error line.
    EXPECT_NO_THROW(History.RecordStatus(*A, 2, 2));
    ASSERT_EQ(Trace.size(), 1u);
    EXPECT_EQ(Trace[0].first, "Could not write to the history file '" + HisPath().string() +
                                  "': No space left on device. The recording has stopped.");
    EXPECT_TRUE(Trace[0].second);
}

TEST_F(RunHistoryTest, AnEmptyHistoryGivesAnEmptyAnalysis) {
    History.Analyse(SavedFile({}), 5, kHistoryContentRecord, 0, 10, 1);
    // Without any record there is no state to carry, so neither an opening nor a closing record is
    // written.
    EXPECT_EQ(History.RecordCount, 0);
    EXPECT_EQ(fs::file_size(AnlPath()), 0u);
    EXPECT_FALSE(History.ReadAnalysisRecord());
}

TEST_F(RunHistoryTest, RecordingPausesDuringAnAnalysisAndAppendsAfterIt) {
    StartRecording();
    History.RecordStatus(*A, 1, 1);
    // Status 1 holds from time 1 to the window's end at 5, which gives 4.
    History.Analyse(HisPath().string(), A->ID, kHistoryStatusRecord, 0, 5, 1);
    EXPECT_DOUBLE_EQ(History.Totals()->StatusTime[1], 4) << "the file being recorded can be analysed";
    // The switch is still on during the analysis, so this call tries to write and raises an error
    // instead of returning quietly. The record of time 2 is lost, as the file contents at the end
    // show.
    EXPECT_THROW(History.RecordStatus(*A, 2, 2), std::ios_base::failure);
    EXPECT_EQ(History.Current, THistoryRec{}) << "the analysis record stays current";
    History.EndAnalysis();
    History.RecordStatus(*A, 3, 3);
    EXPECT_EQ(FileRecords(HisPath()), (std::vector<THistoryRec>{Status(A->ID, 1, 1), Status(A->ID, 3, 3)}));
}

// A file of the analysis that cannot be opened raises the input/output error to the caller (the
// built-in reports it as its fault); the analysis holds nothing and recording goes on after it.
TEST_F(RunHistoryTest, FilesOfAnAnalysisThatCannotBeOpenedRaiseAnInputOutputError) {
    const std::string missing = (Folder / "none.his").string();
    const std::string saved = SavedFile(kQueueHistory);
    const std::string unwritable = Unwritable();
    const struct {
        std::string HistoryFile;
        std::string WorkDirectory;
        std::string Message;
    } cases[] = {
        {missing, gPreferences.WorkDirectory, "Could not open file '" + missing + "' for reading."},
        {saved, unwritable, "Could not open file '" + unwritable + "kq.anl' for writing."},
    };
    const std::string workDirectory = gPreferences.WorkDirectory;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Message);
        gPreferences.WorkDirectory = workDirectory;
        // Recording starts while the work directory is still good; the case's own directory is set
        // only afterwards, so just the analysis meets the failure.
        StartRecording();
        gPreferences.WorkDirectory = c.WorkDirectory;
        std::string raised;
        try {
            History.Analyse(c.HistoryFile, 5, kHistoryContentRecord, 0, 10, 1);
        } catch (const EInOutError& error) {
            raised = error.what();
        }
        EXPECT_EQ(raised, c.Message);
        // The error reaches the caller only as an exception and is not also traced.
        EXPECT_TRUE(Trace.empty());
        EXPECT_EQ(History.RecordCount, 0);
        EXPECT_FALSE(History.ReadAnalysisRecord());
        // EndAnalysis is called after a failed Analyse as well, before recording is tried again.
        // One record is expected in each round because StartRecording empties the file.
        History.EndAnalysis();
        History.RecordStatus(*A, 1, 1);
        EXPECT_EQ(FileRecords(HisPath()).size(), 1u) << "recording goes on after the analysis";
    }
}

} // namespace
} // namespace kq::testing
