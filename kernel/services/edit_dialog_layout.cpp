/*
 * Turns Edit dialog rows into rectangles and a window size, and works out which rows a wizard page
 * shows. The layout walks down the rows with a running y that goes back to the top where a page
 * starts. The functions keep no state between calls; they agree only through the 1-based
 * page-start list handed to each.
 */
#include "kernel/services/edit_dialog_layout.h"

#include <algorithm>

#include "kernel/base/lang_texts.h"
#include "kernel/base/number_text.h"
#include "kernel/services/edit_dialog_rows.h"

namespace kq {

namespace {

constexpr int kMaxRows = 250;
constexpr int kButtonPanelHeight = 35;

// Lines of a syntax text split at carriage returns; a last part without one counts too.
int SyntaxLineCount(const std::string& text) {
    int lines = static_cast<int>(std::count(text.begin(), text.end(), '\r'));
    if (!text.empty() && text.back() != '\r') ++lines;
    return lines;
}

} // namespace

TEditLayout LayOutEditRows(const std::vector<TEditFieldEntry>& rows, const std::vector<int>& types, TEditStyle style,
                           const std::vector<int>& firstFields, const std::function<int(int icon)>& iconHeight) {
    TEditLayout layout;
    int y = style.RowSpacing + 10;
    std::size_t nextPage = 1; // every page after the first starts again at the top
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int n = static_cast<int>(i) + 1;
        // Only the next page start is compared, so the starts must rise strictly: with 1, 3, 3, 5
        // the second 3 never matches and row 5 gets no new top.
        if (nextPage < firstFields.size() && firstFields[nextPage] == n) {
            y = style.RowSpacing + 10;
            ++nextPage;
        }
        TEditRowPlace place;
        const int type = types[i];
        if (type != kFieldButton) place.Caption = TEditRect{10, y, style.LabelWidth, 20};
        if (type == kFieldMemo || type == kFieldSyntax) {
            if (type == kFieldMemo) {
                style.MemoHeight = std::min(style.MemoHeight, 200);
            } else {
                style.MemoHeight = std::min(style.MemoHeight + 10 * SyntaxLineCount(rows[i].ValueText), 150);
            }
            // The control ends at y + MemoHeight + 20, so moving y by MemoHeight leaves RowSpacing
            // free before the next row.
            place.Control = {10, y + 13, style.LabelWidth + style.FieldWidth + 10, style.MemoHeight + 7};
            y += style.MemoHeight;
        } else {
            int height = 20;
            if (type == kFieldIcon)
                height = std::clamp(iconHeight(static_cast<int>(RoundToInt(rows[i].Value))) + 4, 20, 150);
            place.Control = {style.LabelWidth + 20, y - 3, style.FieldWidth, height};
            y += height - 20;
        }
        layout.Rows.push_back(place);
        y += style.RowSpacing + 20;
    }
    y -= style.RowSpacing + 5;
    layout.Width = style.LabelWidth + style.FieldWidth + 50;
    if (style.MaxHeight - kButtonPanelHeight > y) layout.Width -= 16;
    // One plain row with RowSpacing 5 leaves y at 30 and asks for a height of 100; MinHeight is
    // applied last and wins over a smaller MaxHeight.
    layout.Height = std::max(std::min(style.MaxHeight, y + 70), style.MinHeight);
    layout.Width = firstFields.empty() ? std::max(layout.Width, 263) : std::max(layout.Width + 120, 343);
    return layout;
}

TWizardView ShowWizardPage(int n, const std::vector<int>& firstFields, const std::string& caption,
                           bool finishEnabled) {
    TWizardView view;
    const int count = static_cast<int>(firstFields.size());
    if (count == 0) return view;
    // An empty list has returned by now; clamping to 1..0 would be undefined.
    n = std::clamp(n, 1, count);
    view.CurrentPage = n;
    view.NextEnabled = n != count;
    view.BackEnabled = n != 1;
    view.FinishEnabled = finishEnabled || n == count;
    view.FirstRow = firstFields[static_cast<std::size_t>(n - 1)];
    // With starts 1 and 4, page 1 shows rows 1 to 3 and page 2 rows 4 to 250, so LastRow may lie
    // beyond the rows that exist.
    view.LastRow = n == count ? kMaxRows : firstFields[static_cast<std::size_t>(n)] - 1;
    view.Caption = caption + "  " + GetLangText(5703) + " " + FormatShortest(n) + " " + GetLangText(5704) + " " +
                   FormatShortest(count);
    return view;
}

int PageOfRow(const std::vector<int>& firstFields, int row) {
    int page = 1;
    // The last match wins: starts 1, 4, 8 put row 5 on page 2.
    for (std::size_t i = 0; i < firstFields.size(); ++i)
        if (firstFields[i] <= row) page = static_cast<int>(i) + 1;
    return page;
}

} // namespace kq
