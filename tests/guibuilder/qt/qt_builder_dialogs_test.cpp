/*
 * Works the builder's modal dialogs without a user and checks what they give back. A test stores a
 * function in Answer, then calls the function that opens a dialog; that call reaches the modal
 * runner installed in SetUp, which shows the dialog, runs Answer on it and returns the result to
 * the caller. Answer therefore has to be set before the opening call, and its expectations run
 * while the dialog is up. Several tests open one dialog object repeatedly, so they also check that
 * nothing of the earlier use remains.
 */
#include "guibuilder/qt/editors/qt_builder_dialogs.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "environment/script/script_editor.h"
#include "guibuilder/core/forms/form_definition.h"
#include "guibuilder/core/functions/form_inspector.h"
#include "guibuilder/core/instances/windowless_instances.h"
#include "tests/environment/answering_environment.h"
#include "tests/guibuilder/gui_script_fixture.h"
#include "tests/offscreen_application.h"

namespace kq::gui {
namespace {

// Replaces the editor's text as typing does, so the document counts as modified.
void Type(QPlainTextEdit& editor, const QString& text) {
    editor.selectAll();
    // The cursor is a copy, but edits made through it change the editor's document. The removal is
    // a step of its own so that an empty text clears the editor too, where inserting nothing would
    // leave the old text.
    editor.textCursor().removeSelectedText();
    editor.insertPlainText(text);
}

// The dialogs answered by the test: the runner shows the dialog, lets Answer work its widgets
// as the user would, and gives the result the dialog closed with (Rejected when it stayed open).
class QtBuilderDialogsTest : public GuiScriptTest {
protected:
    void SetUp() override {
        OffscreenApplication();
        GuiScriptTest::SetUp();
        ASSERT_TRUE(LoadLanguageModule(kDefaultLanguage));
        auto environment = std::make_unique<AnsweringEnvironment>();
        // Kept before the move below, since the installed services then own the object. The
        // pointer is good until TearDown puts the previous services back.
        Env = environment.get();
        previousEnvironment_ = InstallEnvironmentServices(std::move(environment));
        SetModalRunner([this](QDialog& dialog) {
            // A reused dialog still carries the result of its last run, so it is reset before
            // Answer works it.
            dialog.setResult(QDialog::Rejected);
            dialog.show();
            ++Shown;
            if (Answer) Answer(dialog);
            // A button that closes the dialog hides it and sets its result. A dialog still visible
            // was never closed, so it counts as Rejected; this also ends a run whose Answer
            // stopped early at a failed ASSERT.
            const int result = dialog.isVisible() ? int(QDialog::Rejected) : dialog.result();
            dialog.hide();
            return result;
        });
    }
    void TearDown() override {
        // The runner captures this fixture, so it is removed before the fixture goes.
        SetModalRunner({});
        InstallEnvironmentServices(std::move(previousEnvironment_));
        GuiScriptTest::TearDown();
    }

    std::function<void(QDialog&)> Answer;
    // Counts runs of the modal runner, nested dialogs included.
    int Shown = 0;
    AnsweringEnvironment* Env = nullptr;

private:
    std::unique_ptr<EnvironmentServices> previousEnvironment_;
};

TEST_F(QtBuilderDialogsTest, ThePasswordPromptTakesOnlyEightToTwoHundredFiftyFiveCharacters) {
    QString masked;
    Answer = [&masked](QDialog& dialog) {
        auto& form = static_cast<TPasswordForm&>(dialog);
        form.PasswordEdit->setText("seven77");
        masked = form.PasswordEdit->displayText();
        form.OK->click();
        EXPECT_TRUE(form.isVisible()) << "too short: the prompt stays open";
        EXPECT_TRUE(form.Entered.empty());
        // One character past the upper limit of 255, as the seven characters above are one short
        // of the lower limit of 8.
        form.PasswordEdit->setText(QString(256, 'x'));
        form.OK->click();
        EXPECT_TRUE(form.isVisible()) << "too long";
        form.PasswordEdit->setText("eight888");
        form.OK->click();
    };
    EXPECT_EQ(AskPassword(), "eight888");
    EXPECT_EQ(masked, "*******"); // one star a character, whatever the style's own mask

    Answer = [](QDialog& dialog) {
        auto& form = static_cast<TPasswordForm&>(dialog);
        // A password of valid length, so that the empty result can come from Cancel alone and not
        // from the length check.
        form.PasswordEdit->setText("eight888");
        form.Cancel->click();
    };
    EXPECT_EQ(AskPassword(), "");
}

class QtOrderFormTest : public QtBuilderDialogsTest {
protected:
    void SetUp() override {
        QtBuilderDialogsTest::SetUp();
        Form = NewFormDefinition();
        for (const char* name : {"First", "Second", "Third"}) {
            TControlInfo* child = NewControlDefinition(*Vocabulary().Kind(kKindButton));
            child->Name = name;
            SetEntryParent(child, Form);
        }
        // Counts how often an accepted order is handed on; a cancelled dialog must leave the count
        // alone.
        Access.ApplyChildOrder = [this](TControlInfo&) { ++Applied; };
    }
    void TearDown() override {
        FreeFormInfo(Form);
        QtBuilderDialogsTest::TearDown();
    }
    QStringList ChildNames() const {
        QStringList names;
        // The child list holds untyped pointers, so each is cast back to the control type that
        // SetUp put there.
        for (void* child : Form->Children.Items) names << QString::fromStdString(static_cast<TControlInfo*>(child)->Name);
        return names;
    }

    TFormInfo* Form = nullptr;
    TOrderAccess Access;
    int Applied = 0;
};

TEST_F(QtOrderFormTest, DownAndOkRewriteTheCreationOrder) {
    TOrderForm dialog;
    Answer = [](QDialog& shown) {
        auto& form = static_cast<TOrderForm&>(shown);
        EXPECT_EQ(form.windowTitle(), "Page order");
        EXPECT_EQ(form.OrderLabel->text(), "&Pages in page order:");
        // A failed ASSERT leaves just this lambda, not the test; the dialog then stays open and
        // the runner reports Rejected.
        ASSERT_EQ(form.OrderList->count(), 3);
        EXPECT_EQ(form.OrderList->currentRow(), 0);
        form.DownButton->click();
        EXPECT_EQ(form.OrderList->currentRow(), 1);
        EXPECT_EQ(form.OrderList->item(1)->text(), "First");
        // From Second, First, Third this Up restores First, Second, Third with row 0 current. The
        // next Up does nothing, and the last Down gives Second, First, Third, the order expected
        // after OK.
        form.UpButton->click();
        form.UpButton->click(); // nothing above the top
        form.DownButton->click();
        form.OKButton->click();
    };
    EditOrder(dialog, Form, kPageOrder, Access);
    EXPECT_EQ(ChildNames(), (QStringList{"Second", "First", "Third"}));
    EXPECT_EQ(Applied, 1);
    EXPECT_EQ(dialog.OrderList->count(), 0) << "emptied after use";

    Answer = [](QDialog& shown) {
        auto& form = static_cast<TOrderForm&>(shown);
        // Moves a row in the dialog's list before cancelling, which shows that the form's children
        // are rewritten on OK and not with each move.
        form.DownButton->click();
        form.CancelButton->click();
    };
    EditOrder(dialog, Form, kCreationOrder, Access);
    EXPECT_EQ(ChildNames(), (QStringList{"Second", "First", "Third"})) << "Cancel changes nothing";
    EXPECT_EQ(Applied, 1);

    EditOrder(dialog, nullptr, kCreationOrder, Access);
    // Still 2 from the two runs above: with a null container the call returns without reaching the
    // runner.
    EXPECT_EQ(Shown, 2) << "no container, no dialog";
}

TEST_F(QtBuilderDialogsTest, TheInformationWindowShowsTheFormClassReadOnly) {
    TFormInfo form;
    form.Flags = kFormRegistered | kFormProtected;
    Answer = [](QDialog& shown) {
        auto& window = static_cast<TInformation&>(shown);
        EXPECT_EQ(window.windowTitle(), "Information");
        EXPECT_FALSE(window.OpenBox->isChecked());
        EXPECT_FALSE(window.OpenBox->isEnabled()) << "locked by its password";
        EXPECT_TRUE(window.RegisteredBox->isChecked());
        window.RegisteredBox->click();
        EXPECT_TRUE(window.RegisteredBox->isChecked()) << "the user cannot change it";
        EXPECT_EQ(window.Source->text().toStdString(), GetLangText(7310));
        EXPECT_FALSE(window.Source->isEnabled());
        ASSERT_EQ(window.InstanceList->count(), 2);
        EXPECT_EQ(window.InstanceList->item(1)->text(), "Orders2");
        EXPECT_GE(window.minimumWidth(), 320);
        // The boxes keep their places and heights on the panel, 49 and 81 pixels wide or as wide as
        // their captions need in the desktop's font, and come first and third in tab order.
        const struct {
            QCheckBox* Box;
            QRect Given;
        } boxes[] = {{window.OpenBox, {8, 10, 49, 17}}, {window.RegisteredBox, {8, 30, 81, 17}}};
        for (const auto& [box, given] : boxes) {
            // Mapping the box's origin gives its place in the panel's coordinates, whatever
            // widgets lie between them.
            EXPECT_EQ(box->mapTo(window.InfoPanel, QPoint()), given.topLeft()) << box->text().toStdString();
            EXPECT_EQ(box->height(), given.height()) << box->text().toStdString();
            EXPECT_EQ(box->width(), std::max(given.width(), box->sizeHint().width()))
                << box->text().toStdString();
        }
        std::vector<QWidget*> order;
        const std::vector<QWidget*> tabbed = {window.OpenBox, window.Source, window.RegisteredBox,
                                              window.InstanceList, window.CloseButton};
        QWidget* at = window.OpenBox;
        // The focus chain is a ring that also passes through widgets not of interest here, so it
        // is walked once round from OpenBox and filtered. The test comes at the end because the
        // walk starts on the widget that ends it. Disabled widgets stay in the chain, so OpenBox
        // and Source are still met.
        do {
            if (std::find(tabbed.begin(), tabbed.end(), at) != tabbed.end()) order.push_back(at);
            at = at->nextInFocusChain();
        } while (at != window.OpenBox);
        EXPECT_EQ(order, tabbed);
        window.CloseButton->click();
    };
    ShowFormInformation(form, {"Orders1", "Orders2"});
    EXPECT_EQ(Shown, 1);
}

TEST_F(QtBuilderDialogsTest, TheListOfAllFormClassesEditsTheSelectedOne) {
    TFormInfo* orders = NewFormDefinition();
    orders->Name = "Orders";
    inspector->RegisterFormClass(orders);
    TFormInfo* customers = NewFormDefinition();
    customers->Name = "Customers";
    inspector->RegisterFormClass(customers);
    // The function supplies the instance names for the information window: Orders gives Orders1.
    TAllEditForms dialog(*inspector, [](const TFormInfo& form) { return std::vector<std::string>{form.Name + "1"}; });
    EXPECT_EQ(dialog.size(), QSize(280, 280));
    Answer = [this](QDialog& shown) {
        // The Info button opens a second dialog through the same runner, so Answer is entered
        // again from inside itself and must tell the two dialogs apart.
        auto* list = dynamic_cast<TAllEditForms*>(&shown);
        if (list == nullptr) { // the information window of the Info button
            EXPECT_EQ(static_cast<TInformation&>(shown).InstanceList->item(0)->text(), "Orders1");
            shown.accept();
            return;
        }
        auto& window = *list;
        ASSERT_EQ(window.FormList->count(), 2);
        // Customers comes first although Orders was registered first, so row 1 below is Orders.
        EXPECT_EQ(window.FormList->item(0)->text(), "Customers");
        EXPECT_EQ(window.DeleteButton->text().toStdString(), GetLangText(6910));
        window.FormList->setCurrentRow(1);
        window.InfoButton->click();
        // The nested dialog has already run and closed when click returns: one run for the list,
        // one for the information window.
        EXPECT_EQ(Shown, 2);
        window.EditButton->click();
    };
    EXPECT_EQ(ShowAllEditForms(dialog, AllFormClassEntries(inspector->FormClasses, {})), orders);

    Answer = [](QDialog& shown) {
        auto& window = static_cast<TAllEditForms&>(shown);
        window.DeleteButton->click(); // Customers, no design window: unregistered and freed
        window.DeleteButton->click(); // Orders
        // A row remains even with both classes gone, so the count does not tell that nothing is
        // left; the disabled buttons do.
        ASSERT_EQ(window.FormList->count(), 1);
        EXPECT_FALSE(window.EditButton->isEnabled());
        EXPECT_FALSE(window.DeleteButton->isEnabled());
        EXPECT_FALSE(window.InfoButton->isEnabled());
        window.CancelButton->click();
    };
    EXPECT_EQ(ShowAllEditForms(dialog, AllFormClassEntries(inspector->FormClasses, {})), nullptr);
    EXPECT_TRUE(inspector->FormClasses.empty());
}

TEST_F(QtBuilderDialogsTest, TheEventCodeEditorKeepsCodeThatFailsTheCheck) {
    TCodeEditorForm dialog;
    std::string code;
    Answer = [this](QDialog& shown) {
        auto& form = static_cast<TCodeEditorForm&>(shown);
        EXPECT_EQ(form.windowTitle().toStdString(), GetLangText(7103) + " - OnClick");
        EXPECT_EQ(form.Info->text(), "Orders_Click(Sender)");
        Type(form.Editor().Editor(), "Sqrt((");
        form.OKButton->click();
        EXPECT_TRUE(form.isVisible());
        ASSERT_EQ(Env->Errors.size(), 1u);
        EXPECT_EQ(Env->Errors[0], GetLangText(3905));
        // Replaces the rejected text in the dialog that stayed open, so one run covers both the
        // failed check and the accepted code.
        Type(form.Editor().Editor(), "Sqrt(4)");
        form.OKButton->click();
    };
    // The result tells whether the event gained or lost its code, not whether the text changed:
    // empty to code is true, code to other code is false, code to empty is true, and Cancel is
    // false.
    EXPECT_TRUE(EditEventCode(dialog, "Click", "Orders_Click(Sender)", code)) << "code typed into an empty event";
    EXPECT_EQ(code, "Sqrt(4)\r");
    EXPECT_TRUE(dialog.Editor().Editor().toPlainText().isEmpty()) << "emptied after use";

    Answer = [](QDialog& shown) {
        auto& form = static_cast<TCodeEditorForm&>(shown);
        Type(form.Editor().Editor(), "Abs(-2)");
        form.OKButton->click();
    };
    EXPECT_FALSE(EditEventCode(dialog, "Click", "", code)) << "a replaced by b";
    EXPECT_EQ(code, "Abs(-2)\r");

    Answer = [](QDialog& shown) {
        auto& form = static_cast<TCodeEditorForm&>(shown);
        Type(form.Editor().Editor(), "");
        form.CancelButton->click();
    };
    EXPECT_FALSE(EditEventCode(dialog, "Click", "", code));
    EXPECT_EQ(code, "Abs(-2)\r") << "Cancel keeps the code";

    Answer = [](QDialog& shown) {
        auto& form = static_cast<TCodeEditorForm&>(shown);
        Type(form.Editor().Editor(), "");
        form.OKButton->click();
    };
    EXPECT_TRUE(EditEventCode(dialog, "Click", "", code)) << "deleted";
    // Deleted code comes back as an empty string, without the line end that closes the code in the
    // cases above.
    EXPECT_EQ(code, "");
}

TEST_F(QtBuilderDialogsTest, TheListEditorCountsLinesAndEndsEveryLine) {
    TListEditorForm dialog;
    Answer = [](QDialog& shown) {
        auto& form = static_cast<TListEditorForm&>(shown);
        EXPECT_EQ(form.windowTitle(), "List editor");
        EXPECT_EQ(form.minimumSize(), form.maximumSize()) << "a dialog's border, not sizeable";
        // The closing line end of the given text starts no third line, so a and b count as 2.
        EXPECT_EQ(form.LinesText->text().toStdString(), "2 " + GetLangText(7405));
        form.ListItems->setPlainText("");
        EXPECT_EQ(form.LinesText->text().toStdString(), "0 " + GetLangText(7405));
        form.ListItems->setPlainText("one");
        // A single line has a text of its own, with no number put before it.
        EXPECT_EQ(form.LinesText->text().toStdString(), GetLangText(7404));
        form.ListItems->setPlainText("one\ntwo\nthree");
        form.OKButton->click();
    };
    // The editor's text has no line end after three; the result adds one and turns each newline
    // into a carriage return and newline.
    EXPECT_EQ(EditStringList(dialog, "a\r\nb\r\n"), "one\r\ntwo\r\nthree\r\n");
    EXPECT_TRUE(dialog.ListItems->toPlainText().isEmpty()) << "emptied after OK";

    Answer = [](QDialog& shown) { static_cast<TListEditorForm&>(shown).CancelButton->click(); };
    // Cancel gives no value at all, which a caller can tell apart from a list that was emptied and
    // accepted.
    EXPECT_EQ(EditStringList(dialog, "a\r\n"), std::nullopt);
    EXPECT_TRUE(dialog.ListItems->toPlainText().isEmpty()) << "emptied after Cancel";
}

} // namespace
} // namespace kq::gui
