/*
 * Checks the geometry and paging of the edit dialog as plain data, without opening a window.
 * LayOutEditRows turns rows, their field types, a style, the wizard page starts and an icon-height
 * callback into rectangles and a window size. ShowWizardPage and PageOfRow then work from the same
 * kind of page-start list, where rows and pages count from 1.
 */
#include "kernel/services/edit_dialog_layout.h"

#include <gtest/gtest.h>

#include "kernel/base/lang_texts.h"
#include "kernel/services/edit_dialog_rows.h"

namespace kq {
namespace {

TEditFieldEntry RowWithText(const std::string& text) {
    TEditFieldEntry row;
    row.ValueText = text;
    return row;
}

const TEditStyle kDefaultStyle{"Editor", 100, 150, 40, 0, 400, 0};

// Icon-height callback for layouts without icons.
int NoIcon(int) { return 0; }

TEST(EditDialogLayoutTest, SyntaxEditorsGrowWithTheirLinesAndKeepTheGrowth) {
    const TEditLayout layout = LayOutEditRows({RowWithText("a\rb\rc"), RowWithText("d\re")}, {kFieldSyntax, kFieldSyntax},
                                              kDefaultStyle, {}, NoIcon);
    ASSERT_EQ(layout.Rows.size(), 2u);
    // Lines are counted by the carriage returns between them. Three lines give 47 + 3 * 10 = 77,
    // and the second editor starts from that grown 77 and adds 2 * 10, giving 97.
    EXPECT_EQ(layout.Rows[0].Control, (TEditRect{10, 23, 260, 77}));
    EXPECT_EQ(layout.Rows[1].Control.Height, 97);
    // Each grows 10 per line, capped at 150 + 7.
    const TEditLayout tall = LayOutEditRows({RowWithText(std::string(30, '\r'))}, {kFieldSyntax}, kDefaultStyle, {},
                                            NoIcon);
    EXPECT_EQ(tall.Rows[0].Control.Height, 157);
}

TEST(EditDialogLayoutTest, PlacesSingleLineRowsAndSizesTheWindow) {
    const struct {
        std::vector<int> Types;
        // One-based numbers of the rows that start a wizard page; an empty list means a plain
        // dialog.
        std::vector<int> FirstFields;
        TEditRect SecondControl;
        bool SecondHasCaption;
        int Width, Height;
    } cases[] = {
        // Two rows: 10 and 30 from the top; width 300 - 16 (no scroll bar); height 45 + 70.
        {{kFieldText, kFieldValue}, {}, {120, 27, 150, 20}, true, 284, 115},
        // A button row has no caption label.
        {{kFieldText, kFieldButton}, {}, {120, 27, 150, 20}, false, 284, 115},
        // Wizard: the second page starts at the top again and the side panel widens the window.
        {{kFieldText, kFieldValue}, {1, 2}, {120, 7, 150, 20}, true, 404, 95},
        // A 40-pixel icon pushes the rows below it down.
        {{kFieldIcon, kFieldText}, {}, {120, 51, 150, 20}, true, 284, 139},
    };
    for (const auto& c : cases) {
        const std::vector<TEditFieldEntry> rows(c.Types.size());
        // The callback gives 40 in all the cases, but it matters just where an icon field is
        // present: that row then takes 44 instead of 20, moving the next control from 27 to 51 and
        // the height from 115 to 139.
        const TEditLayout layout = LayOutEditRows(rows, c.Types, kDefaultStyle, c.FirstFields, [](int) { return 40; });
        EXPECT_EQ(layout.Rows[1].Control, c.SecondControl) << c.Types[1];
        EXPECT_EQ(layout.Rows[1].Caption.has_value(), c.SecondHasCaption) << c.Types[1];
        EXPECT_EQ(layout.Width, c.Width) << c.Types[1];
        EXPECT_EQ(layout.Height, c.Height) << c.Types[1];
    }
}

TEST(EditDialogLayoutTest, HeightStaysBetweenTheStyleBounds) {
    TEditStyle style = kDefaultStyle;
    style.MaxHeight = 100;
    const std::vector<int> types(10, kFieldText);
    // At 20 per row, ten rows would need 275, so the maximum cuts the height to 100. Below, one
    // row needs about 95 and is raised to the minimum of 300.
    EXPECT_EQ(LayOutEditRows(std::vector<TEditFieldEntry>(10), types, style, {}, NoIcon).Height, 100);
    style = kDefaultStyle;
    style.MinHeight = 300;
    EXPECT_EQ(LayOutEditRows({TEditFieldEntry{}}, {kFieldText}, style, {}, NoIcon).Height, 300);
}

TEST(EditDialogLayoutTest, WizardPagesEnableTheirButtonsAndShowTheirRows) {
    // The caption check at the end takes its words from the language module, so it has to be
    // loaded first.
    ASSERT_TRUE(LoadLanguageModule(kDefaultLanguage));
    // A page ends one row before the next one starts, so page 2 shows rows 4 to 6. The last page
    // has no successor and runs to 250.
    const std::vector<int> pages = {2, 4, 7};
    const struct {
        int Page;
        bool Finish;
        // The caption is left empty here because the loop does not compare it; it has its own
        // check below.
        TWizardView Expected;
    } cases[] = {
        {0, false, {1, false, true, false, 2, 3, ""}},
        {2, false, {2, true, true, false, 4, 6, ""}},
        {9, false, {3, true, false, true, 7, 250, ""}},
        {1, true, {1, false, true, true, 2, 3, ""}}, // back from the last page: Finish stays
    };
    for (const auto& c : cases) {
        // Page numbers outside the list are clamped: 0 shows page 1 and 9 shows page 3.
        const TWizardView view = ShowWizardPage(c.Page, pages, "Setup", c.Finish);
        EXPECT_EQ(view.CurrentPage, c.Expected.CurrentPage) << c.Page;
        EXPECT_EQ(view.BackEnabled, c.Expected.BackEnabled) << c.Page;
        EXPECT_EQ(view.NextEnabled, c.Expected.NextEnabled) << c.Page;
        EXPECT_EQ(view.FinishEnabled, c.Expected.FinishEnabled) << c.Page;
        EXPECT_EQ(view.FirstRow, c.Expected.FirstRow) << c.Page;
        EXPECT_EQ(view.LastRow, c.Expected.LastRow) << c.Page;
    }
    EXPECT_EQ(ShowWizardPage(2, pages, "Setup", false).Caption,
              "Setup  " + GetLangText(5703) + " 2 " + GetLangText(5704) + " 3");
}

TEST(EditDialogLayoutTest, ARefusedRowIsOnTheLastPageStartingAtOrBeforeIt) {
    const std::vector<int> pages = {2, 4, 7};
    const std::pair<int, int> rowToPage[] = {{1, 1}, {2, 1}, {3, 1}, {4, 2}, {6, 2}, {7, 3}, {250, 3}};
    // Row 3 belongs to page 1 because page 2 starts at 4. Row 1 lies before the first start and
    // still gives page 1.
    for (const auto& [row, page] : rowToPage) EXPECT_EQ(PageOfRow(pages, row), page) << row;
}

} // namespace
} // namespace kq
