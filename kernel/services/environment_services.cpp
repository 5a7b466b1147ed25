/*
 * Holds the profiler totals by word, the report statistics, the cell storage of the string grid
 * and the answers a front end gives when it overrides nothing. A script node is first reduced to a
 * word number, under which its calls and ticks add up until the counts are cleared. The default
 * dialogs show nothing and report cancel or failure, except the message box, which returns 1 as
 * for OK.
 */
#include "kernel/services/environment_services.h"

#include <algorithm>

#include "kernel/script/script_variable.h"

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#else
#include <chrono>
#endif

namespace kq {

// Constants and variables share one number range with function ids: variable kind 0 gives -7 and
// kind 4 gives -3. The callers skip kNoWord, so it never gets an entry.
int TWordProfileList::WordOf(const TScriptNode& node) {
    if (node.Flags & kNodeNumber)
        return kNumberWord;
    if (node.Flags & kNodeText)
        return kTextWord;
    if (node.Flags & kNodeVariable)
        return node.Variable != nullptr ? kFirstVariableWord + static_cast<int>(node.Variable->Kind) : kNoWord;
    return node.FunctionId;
}

void TWordProfileList::CountWord(const TScriptNode& node) {
    const int word = WordOf(node);
    if (word != kNoWord) ++Counts_[word].Calls;
}

void AddWordTicks(std::uint64_t ticks, const TScriptNode& node, TWordProfileList& list) {
    const int word = TWordProfileList::WordOf(node);
    if (word == TWordProfileList::kNoWord) return;
    // A new word starts at zero. The call is counted along with its ticks, so CountWord for the
    // same call would count it twice.
    TWordProfileList::TWordCount& count = list.Counts_[word];
    count.Ticks += ticks;
    ++count.Calls;
}

std::uint64_t ReadTimeStampCounter() {
#if defined(__x86_64__) || defined(__i386__)
    return __rdtsc();
#else
    return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
#endif
}

// 128 raw counts make one tick, so a start time to be subtracted must be in this unit too.
std::uint64_t ReadProfilerTicks() { return ReadTimeStampCounter() >> 7; }

void TCustomStatisticsGroup::AddStatistic(const std::string& name) { Statistics.push_back({name, {}}); }

TCustomStatisticsGroup::TSubResult TCustomStatisticsGroup::AddSubStatistic(const std::string& statistic,
                                                                           const std::string& sub,
                                                                           const std::string& value) {
    for (TStatistic& s : Statistics) {
        if (s.Name != statistic) continue;
        if (s.Subs.size() >= kMaxSubs) return TSubResult::Full;
        s.Subs.push_back({sub, value});
        return TSubResult::Added;
    }
    return TSubResult::NoStatistic;
}

void TStringGrid::SetSize(int rows, int cols) {
    std::vector<std::string> cells(static_cast<std::size_t>(rows * cols));
    // Cell still indexes with the old Cols_, so the sizes change only after the move: row 1,
    // column 1 goes from index 4 with 3 columns to 6 with 5.
    for (int r = 0; r < std::min(rows, Rows_); ++r)
        for (int c = 0; c < std::min(cols, Cols_); ++c)
            cells[static_cast<std::size_t>(r * cols + c)] = std::move(Cell(c, r));
    Cells_ = std::move(cells);
    Rows_ = rows;
    Cols_ = cols;
    ColWidths.resize(static_cast<std::size_t>(cols), DefaultColWidth);
    RowHeights.resize(static_cast<std::size_t>(rows), DefaultRowHeight);
}

void TStringGrid::SetDefaultSizes(int colWidth, int rowHeight) {
    // The old default is the value searched for, so it is overwritten last: widths 64, 90, 64
    // become 80, 90, 80 for a new width of 80.
    std::replace(ColWidths.begin(), ColWidths.end(), DefaultColWidth, colWidth);
    std::replace(RowHeights.begin(), RowHeights.end(), DefaultRowHeight, rowHeight);
    DefaultColWidth = colWidth;
    DefaultRowHeight = rowHeight;
}

bool TStringGrid::SetFixed(int rows, int cols) {
    // Three rows take at most 2 fixed ones; an empty grid refuses even 0. A refusal leaves both
    // counts alone.
    if (rows >= Rows_ || cols >= Cols_) return false;
    FixedRows = rows;
    FixedCols = cols;
    return true;
}

int EnvironmentServices::ShowMessageBox(const std::string&, int) {
    return 1;
}

void EnvironmentServices::ShowOptionsDialog() {}

bool EnvironmentServices::InputQuery(const std::string&, const std::string&, std::string&) {
    return false;
}

std::string EnvironmentServices::ExecuteOpenDialog(const std::string&, const std::string&, bool, bool) {
    return {};
}

std::string EnvironmentServices::ExecuteSaveDialog(const std::string&, const std::string&) {
    return {};
}

bool EnvironmentServices::ExecuteColorDialog(std::int32_t&) {
    return false;
}

void EnvironmentServices::PrinterSetup() {}

bool EnvironmentServices::ExecutePrintDialog() {
    return false;
}

bool EnvironmentServices::PrintWindow(TWindowHandle) {
    return false;
}

std::unique_ptr<TBitmap> EnvironmentServices::WindowImage(TWindowHandle) {
    return nullptr;
}

void EnvironmentServices::ShowHelp(const std::string&, const std::string&) {}

TWindowHandle EnvironmentServices::SystemWindowHandle(TSystemWindow) {
    return 0;
}

TWindowHandle EnvironmentServices::GraphWindowHandle(int) {
    return 0;
}

void EnvironmentServices::SetSystemWindowShown(TSystemWindow, bool) {}

void EnvironmentServices::SetProgressWindow(bool) {}

void EnvironmentServices::ShowStatusForm(bool) {}

void EnvironmentServices::HideStatusForm(bool) {}

bool EnvironmentServices::ProgressWindowExists() const {
    // Stays false whatever SetProgressWindow was given, so a front end that overrides one needs
    // the other.
    return false;
}

bool EnvironmentServices::SetApplicationIcon(const std::string&) {
    return false;
}

void EnvironmentServices::CloseInfoWindows() {}

} // namespace kq
