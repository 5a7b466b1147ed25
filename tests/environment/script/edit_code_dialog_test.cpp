/*
 * Checks what EditScriptCode returns and leaves in its result argument for each way out of the
 * dialog. The callback takes the place of the modal loop: it gets the prepared dialog, edits and
 * clicks as a user would, and returns the dialog's result. Code uses CR between lines and the
 * editor LF, so the tests also follow the breaks in both directions.
 */
#include <gtest/gtest.h>

#include <utility>

#include "environment/script/edit_code_dialog.h"
#include "kernel/settings/preferences.h"
#include "tests/kernel/script/interpreter_fixture.h"

namespace kq {
namespace {

class EditCodeDialogTest : public InterpreterTest {
protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        // Starts from the default preferences, so settings changed by an earlier test do not reach
        // the editor.
        SetDefaultPreferences(gPreferences);
    }
};

// The leading break dropped for display is not put back by OK, while the break between the two
// statements returns as CR.
TEST_F(EditCodeDialogTest, OkGivesTheEditedCodeWithoutATrailingBreak) {
    std::string shown, result;
    const bool accepted = EditScriptCode("Code", "\rMax(1, 2);\rMin(3, 4)", result, [&](TformScriptEditor& dialog) {
        shown = dialog.Panel().Editor().PlainText();
        EXPECT_EQ(dialog.windowTitle(), "Code");
        dialog.cmdOkClick();
        return dialog.result();
    });
    EXPECT_TRUE(accepted);
    EXPECT_EQ(shown, "Max(1, 2);\nMin(3, 4)"); // exactly one leading line break dropped
    EXPECT_EQ(result, "Max(1, 2);\rMin(3, 4)");
}

// OK on code left as it was gives it back as it was, also with a line longer than a paste keeps.
TEST_F(EditCodeDialogTest, OkOnUneditedCodeGivesItBackWithItsLongLines) {
    const std::string code = "Max(1, 2);\rTrace([" + std::string(2999, 'x') + "])";
    std::string result;
    EXPECT_TRUE(EditScriptCode("Code", code, result, [](TformScriptEditor& dialog) {
        dialog.cmdOkClick();
        return dialog.result();
    }));
    // The first line has 10 characters and its CR, 11 in all; the second has 7 before the x's,
    // 2999 of them and 2 after, 3008 in all.
    EXPECT_EQ(result.size(), 11u + 3008u);
    EXPECT_EQ(result, code);
}

// The lines each end with CR and the last CR goes: one Enter at the end leaves no CR, a second
// Enter's empty line keeps its CR.
TEST_F(EditCodeDialogTest, OkDropsOneTrailingBreak) {
    const std::pair<const char*, const char*> cases[] = {
        {"Max(1, 2)", "Max(1, 2)"}, {"Max(1, 2)\n", "Max(1, 2)"}, {"Max(1, 2)\n\n", "Max(1, 2)\r"}};
    for (const auto& [typed, expected] : cases) {
        std::string result;
        EXPECT_TRUE(EditScriptCode("Code", "", result, [&](TformScriptEditor& dialog) {
            // Set as plain text, so the line breaks at the end reach the editor as typed.
            dialog.Panel().Editor().setPlainText(typed);
            dialog.cmdOkClick();
            return dialog.result();
        }));
        EXPECT_EQ(result, expected) << typed;
    }
}

TEST_F(EditCodeDialogTest, CancelGivesBackTheCodeUntouched) {
    std::string result;
    // Two leading breaks show that Cancel returns the original argument and not the displayed
    // text, which has lost one.
    EXPECT_FALSE(EditScriptCode("Code", "\r\rabc", result, [](TformScriptEditor& dialog) {
        dialog.Panel().Editor().SetScriptText("changed");
        dialog.cmdCancelClick();
        return dialog.result();
    }));
    EXPECT_EQ(result, "\r\rabc");
}

TEST_F(EditCodeDialogTest, ExceptionGivesBackTheCodeUntouched) {
    std::string result;
    // The exception does not leave EditScriptCode: it is reported as an error and otherwise
    // treated like Cancel.
    EXPECT_FALSE(EditScriptCode("Code", "\rabc", result, [](TformScriptEditor&) -> int {
        throw std::runtime_error("failed");
    }));
    EXPECT_EQ(result, "\rabc");
    EXPECT_FALSE(TakeErrors().empty());
}

TEST_F(EditCodeDialogTest, CodeThatDoesNotCompileKeepsTheDialogOpen) {
    std::string result;
    // Neither dialog result is -1, so the later check also proves that the callback ran to its
    // end.
    int shownResult = -1;
    EXPECT_FALSE(EditScriptCode("Code", "1", result, [&](TformScriptEditor& dialog) {
        dialog.Panel().Editor().SetScriptText("NoSuchFunction(1");
        // A known starting value: had OK accepted the broken code, the result would have changed
        // to Accepted.
        dialog.setResult(QDialog::Rejected);
        dialog.cmdOkClick();
        shownResult = dialog.result();
        // Ends the still open dialog as a cancel, so the original code comes back.
        return QDialog::Rejected;
    }));
    EXPECT_EQ(shownResult, QDialog::Rejected);
    EXPECT_EQ(result, "1");
}

} // namespace
} // namespace kq
