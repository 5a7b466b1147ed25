/*
 * Works the OPC dialogs and the browser window against the simulation server without a person at
 * the screen. The fixture replaces the global prompts by functions that record messages and
 * questions and take their answers from queues. A test therefore queues an answerer first and then
 * calls the command that opens the dialog; the command reaches the prompt, which shows the dialog
 * and lets the answerer fill it in. Dialogs are also built directly where just their own checks
 * matter. Values from the server and the steps of a modal window arrive through the Qt event loop,
 * so the tests settle, wait or use timers before they look.
 */
#include "links/opc/opc_browse.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QTreeWidget>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/services/service_registry.h"
#include "kernel/atoms/atom_handler.h"
#include "kernel/atoms/atom_tree.h"
#include "links/live_link_services.h"
#include "links/opc/opc_dialogs.h"
#include "links/opc/opc_links.h"
#include "links/opc/opc_texts.h"
#include "links/opc/sim_server.h"
#include "tests/builtins/model_script_fixture.h"
#include "tests/links/opc/opc_test_support.h"

namespace kq::links::opc {
namespace {

namespace fs = std::filesystem;

// Saves a picture of Widget beside the test binary, for a person to look at.
void Shoot(QWidget& widget, const std::string& name) {
    // The result of save is dropped, so a picture that cannot be written does not fail a test.
    widget.grab().save(QString::fromStdString(std::string(KQ_SCREENSHOT_DIR) + "/opc_" + name + ".png"));
}

// The prompts answered by the test: messages are kept, questions answered from a queue (Yes when it
// is empty), and each modal dialog is handed to the next answerer, which shows it (so that it fills
// itself), works it and gives its result.
class OpcWindowTest : public ModelScriptTest {
protected:
    using TAnswerer = std::function<bool(QDialog&)>;

    // The base is set up first, then the shared prompts are replaced. The functions capture this
    // fixture, so they must not outlive it; TearDown puts the defaults back.
    void SetUp() override {
        ModelScriptTest::SetUp();
        // Just the text is kept; the kind of box, error or information, is not recorded.
        OPCPrompts().Message = [this](QWidget*, const std::string& text, TOPCPrompts::TBoxType) {
            Messages.push_back(text);
        };
        OPCPrompts().AskYesNo = [this](QWidget*, const std::string& text) {
            Questions.push_back(text);
            if (Answers.empty()) return true;
            const bool answer = Answers.front();
            Answers.pop_front();
            return answer;
        };
        // Both file prompts read SavePath when they are called, so it may be set after they are
        // installed, as happens below.
        OPCPrompts().SaveFile = [this](QWidget*, const std::string&, const std::string&) { return SavePath; };
        OPCPrompts().OpenFile = [this](QWidget*, const std::string&, const std::string&) { return SavePath; };
        OPCPrompts().Run = [this](QDialog& dialog) {
            // With nothing queued the dialog counts as cancelled, so an unexpected one cannot
            // block the run.
            if (Answerers.empty()) return false;
            // Taken off the queue before it is called: if the answerer opens another dialog, that
            // one gets the next answerer and not the same one again.
            TAnswerer answer = Answerers.front();
            Answerers.pop_front();
            dialog.show();
            Settle();
            const bool result = answer(dialog);
            dialog.hide();
            return result;
        };
        // The process number keeps test processes that run at the same time out of each other's
        // folder.
        Folder = fs::temp_directory_path() / ("kq_opc_browser_" + std::to_string(getpid()));
        fs::create_directories(Folder);
        SavePath = (Folder / "browser.ini").string();
    }
    void TearDown() override {
        // The defaults come back first, because the installed functions point into this fixture.
        // Events still waiting are then handled before the folder goes.
        OPCPrompts() = DefaultOPCPrompts();
        Settle();
        fs::remove_all(Folder);
        ModelScriptTest::TearDown();
    }

    template <typename D>
    static bool Accepted(QDialog& dialog, const std::function<void(D&)>& work) {
        // The cast is not checked: D must be the class of the dialog that the command really
        // opens, so the answerers have to be queued in the order of the dialogs.
        work(static_cast<D&>(dialog));
        // The dialog's own result is given back, so an OK that its checks refused counts as a
        // cancel for the command.
        return dialog.result() == QDialog::Accepted;
    }
    // Must be called before the command that opens the dialog, because the command does not return
    // until the dialog has been answered.
    void Answer(TAnswerer answerer) { Answerers.push_back(std::move(answerer)); }
    // The text part of a script's result; Value is used where a number is expected.
    std::string Text(const std::string& script) { return Run(script).Text; }

    std::vector<std::string> Messages, Questions;
    // Used up from the front, one for each question; when it is empty the answer is Yes.
    std::deque<bool> Answers;
    std::deque<TAnswerer> Answerers;
    fs::path Folder;
    std::string SavePath;
};

// Adds a server that is already connected, for the dialogs that take one as an argument. These
// tests need no browser window.
class OpcDialogTest : public OpcWindowTest {
protected:
    void SetUp() override {
        OpcWindowTest::SetUp();
        Server.Connect("localhost", kSimulationProgID);
    }
    TOPCServer Server{true, 1};
};

TEST_F(OpcDialogTest, GroupDialogChecksItsFieldsInOrder) {
    struct TCase {
        const char* Name;
        const char* Rate;
        bool DefaultBias;
        const char* Bias;
        bool DefaultDeadband;
        const char* Deadband;
        const char* Message; // "" when accepted
    };
    // The rows go through the fields in the order of the checks: name, rate, bias, deadband. In
    // the fourth row both "x" entries pass because their default boxes are ticked. "1,5" fails as
    // a number, 100.5 is above the range and 100 is its accepted upper end. The messages are
    // compared letter by letter.
    const TCase cases[] = {
        {"", "100", true, "0", true, "0", "Group name must be specified."},
        {"G", "fast", true, "0", true, "0", "Update rate has to be a numeric value."},
        {"G", "-1", true, "0", true, "0", "Update rate has to be a postive value."},
        {"G", "0", true, "x", true, "x", ""},
        {"G", "0", false, "x", true, "0", "Time Bias has to be a numeric value."},
        {"G", "0", false, "-5", true, "0", "Time Bias has to be a postive value."},
        {"G", "0", false, "30", false, "1,5", "Deadband has to be a (floatingpoint) numeric value."},
        {"G", "0", false, "30", false, "100.5", "Deadband has to be a value between 0 and 100."},
        {"G", "0", false, "30", false, "100", ""},
    };
    for (const TCase& c : cases) {
        // A new dialog for each row, so no result or text is carried over. The null third argument
        // means a new group; further down a pointer to fields makes it an edit.
        TOPCAddGroup dialog(nullptr, kGetValuesOnce, nullptr, Server);
        dialog.show();
        Settle();
        dialog.edName->setText(c.Name);
        dialog.cbUpdateRate->setEditText(c.Rate);
        dialog.chbDefTimeBias->setChecked(c.DefaultBias);
        dialog.edTimeBias->setText(c.Bias);
        dialog.chbDefDeadband->setChecked(c.DefaultDeadband);
        dialog.edDeadband->setText(c.Deadband);
        // Emptied just before OK, so that the first message belongs to this row.
        Messages.clear();
        dialog.ConfirmOK();
        EXPECT_EQ(Messages.empty() ? "" : Messages[0], c.Message) << c.Rate << " " << c.Bias << " " << c.Deadband;
        // The dialog must be accepted exactly when the row expects no message.
        EXPECT_EQ(dialog.result() == QDialog::Accepted, *c.Message == '\0');
    }
    TOPCAddGroup dialog(nullptr, kGetValuesOnce, nullptr, Server);
    dialog.show();
    Settle();
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Add Group to \\\\localhost\\Korvantile.OPCSimulation.1.");
    EXPECT_EQ(dialog.cbLCID->currentText(), "1033"); // the server's default
    EXPECT_EQ(dialog.cbUpdateRate->count(), 22);
    // Takes the choice out of the list, which then gives LCID 0 and not the 1033 shown before.
    dialog.cbLCID->setCurrentIndex(-1);
    dialog.chbActive->setChecked(false);
    dialog.ConfirmOK();
    EXPECT_EQ(dialog.Results().LCID, 0);
    EXPECT_EQ(dialog.Results().UpdateRate, 2000);
    EXPECT_EQ(dialog.Results().ConnectionType, kGetValuesOnce);
    EXPECT_FALSE(dialog.Results().Active);
    Shoot(dialog, "group_dialog");

    // The deadband of 2.5 differs from the default, so its box must come up unticked with the
    // value beside it. The time bias is left as constructed, and its box stays ticked.
    TOPCGroup::TFields edited;
    edited.Name = "Line";
    edited.LCID = 1031;
    edited.DeadBand = 2.5f;
    TOPCAddGroup edit(nullptr, kManual, &edited, Server);
    edit.show();
    Settle();
    EXPECT_EQ(edit.windowTitle().toStdString(), "Edit group 'Line'.");
    EXPECT_TRUE(edit.chbDefTimeBias->isChecked());
    EXPECT_FALSE(edit.chbDefDeadband->isChecked());
    EXPECT_EQ(edit.edDeadband->text(), "2.5");
    EXPECT_EQ(edit.cbLCID->currentText(), "1031");
    // An existing group keeps its name, so the field can be read but not changed.
    EXPECT_TRUE(edit.edName->isReadOnly());
}

TEST_F(OpcDialogTest, ServicesDialogListsTheServersOfAComputer) {
    TOPCBrowseServices services(nullptr, "LocalHost");
    services.show();
    Settle();
    ASSERT_EQ(services.lvServices->topLevelItemCount(), 1);
    EXPECT_EQ(services.lvServices->topLevelItem(0)->text(0).toStdString(), kSimulationProgID);
    EXPECT_EQ(services.lvServices->topLevelItem(0)->text(2), "Korvantile.OPCSimulation");
    // OK without a selected line gives the message and leaves the dialog open for another try.
    services.ConfirmOK();
    EXPECT_EQ(Messages, std::vector<std::string>{"You must select an OPC service first."});
    EXPECT_TRUE(services.isVisible());
    services.lvServices->setCurrentItem(services.lvServices->topLevelItem(0));
    Shoot(services, "services_dialog");
    services.ConfirmOK();
    EXPECT_EQ(services.ProgID(), kSimulationProgID);

    // Messages still holds the text checked above, and the next check compares the whole list.
    Messages.clear();
    TOPCBrowseServices remote(nullptr, "plant-7");
    remote.show();
    // The dialog closes itself when the list cannot be fetched. That happens through later events,
    // so the test waits for it.
    ASSERT_TRUE(WaitFor([&] { return !remote.isVisible(); }));
    EXPECT_EQ(remote.result(), QDialog::Rejected);
    EXPECT_EQ(Messages, std::vector<std::string>{"Could not create OPCServerList object. The RPC server is unavailable.."});

    TOPCConnectTo connect(nullptr);
    EXPECT_EQ(connect.ComputerName(), "Localhost");
    // Queued for the services dialog that BrowseService opens; the program ID chosen there must
    // end up in the connect dialog.
    Answer([](QDialog& dialog) { return Accepted<TOPCBrowseServices>(dialog, [](TOPCBrowseServices& d) {
        d.lvServices->setCurrentItem(d.lvServices->topLevelItem(0));
        d.ConfirmOK();
    }); });
    connect.BrowseService();
    EXPECT_EQ(connect.ProgID(), kSimulationProgID);
}

TEST_F(OpcDialogTest, AddItemDialogBrowsesTheTreeAndPutsLinesBack) {
    TOPCGroup& group = *Server.Group(Server.AddGroup("G", true, 100, 0, 0, 0, kManual));
    // One item is already in the group, to show that the dialog does not offer it a second time.
    group.AddItem("Static.Int4", true);
    TOPCAddItem dialog(nullptr, group.SlotIndex(), Server);
    dialog.show();
    Settle();
    EXPECT_EQ(dialog.windowTitle(), "Add Items to G.");
    QTreeWidget& tree = *dialog.tvAllItems;
    ASSERT_EQ(tree.topLevelItemCount(), 5);
    QTreeWidgetItem* staticBranch = tree.findItems("Static", Qt::MatchExactly).value(0);
    ASSERT_NE(staticBranch, nullptr);
    // Expanding the branch makes its children available; the events have to run before they are
    // read.
    staticBranch->setExpanded(true);
    Settle();
    std::vector<std::string> leaves;
    for (int i = 0; i < staticBranch->childCount(); ++i) leaves.push_back(staticBranch->child(i)->text(0).toStdString());
    EXPECT_EQ(leaves.front(), "Arrays"); // branches first
    EXPECT_EQ(std::count(leaves.begin(), leaves.end(), "Static.Int4"), 0); // already in the group
    EXPECT_EQ(std::count(leaves.begin(), leaves.end(), "Static.Real8"), 1);

    // A whole branch brings every leaf below it, also of branches never expanded.
    tree.setCurrentItem(staticBranch->child(0));
    dialog.AddSelected();
    // The branch Arrays was never expanded, yet its four leaves are found.
    EXPECT_EQ(dialog.ItemIDs(), (std::vector<std::string>{"Static.Arrays.Real8", "Static.Arrays.Int4",
                                                          "Static.Arrays.Text", "Static.Arrays.Matrix"}));
    tree.setCurrentItem(tree.findItems("Simulation", Qt::MatchExactly).value(0));
    dialog.AddSelected();
    // The four leaves of Simulation join the four from Static.Arrays.
    EXPECT_EQ(dialog.ItemIDs().size(), 8u);
    Shoot(dialog, "add_item_dialog");

    // Lines count from zero: 1 is Static.Arrays.Int4, and 5 is the second line that came from
    // Simulation.
    dialog.lbSelItems->item(1)->setSelected(true);
    dialog.lbSelItems->item(5)->setSelected(true);
    EXPECT_TRUE(dialog.btRemove->isEnabled());
    dialog.RemoveSelected();
    EXPECT_EQ(dialog.ItemIDs().size(), 6u);
    QTreeWidgetItem* simulation = tree.findItems("Simulation", Qt::MatchExactly).value(0);
    // A removed line goes back under the branch it came from. All the leaves of that branch had
    // been taken, so the returned one is now its first child.
    EXPECT_EQ(simulation->child(0)->text(0), "Simulation.RampInt");
    EXPECT_EQ(staticBranch->child(0)->child(0)->text(0), "Static.Arrays.Int4");
    // The selected lines are gone, and Remove has nothing left to work on.
    EXPECT_FALSE(dialog.btRemove->isEnabled());
    dialog.chbActive->setChecked(false);
    EXPECT_FALSE(dialog.Active());
}

TEST_F(OpcDialogTest, StatusPropertiesValueAndAtomDialogs) {
    TOPCServerStatus status(nullptr, Server);
    status.show();
    Settle();
    EXPECT_EQ(status.lvStatus->topLevelItem(3)->text(1), "Running");
    EXPECT_EQ(status.lvStatus->topLevelItem(9)->text(1), "Korvantile Velastro simulation server");
    Shoot(status, "status_dialog");

    TOPCItem::TFields item;
    item.ItemID = "Static.Real4";
    // Shown as an unsigned 32-bit number, so -1 becomes 4294967295.
    item.ClientHandle = -1;
    // The bit 0x2000 marks an array in the COM variant types and 4 is a 4-byte float, which gives
    // "Array of R4".
    item.CanonicalDataType = 0x2004;
    item.Active = true;
    TOPCItemProperties properties(nullptr, item);
    EXPECT_EQ(properties.lvProperties->topLevelItem(1)->text(1), "4294967295");
    EXPECT_EQ(properties.lvProperties->topLevelItem(3)->text(1), "Array of R4");
    EXPECT_TRUE(properties.Active());
    Shoot(properties, "item_properties_dialog");

    TOPCSetItemVal value(nullptr, "", "Static.Int4");
    // An empty value is refused; after the text is filled in, the same dialog accepts it.
    value.ConfirmOK();
    EXPECT_EQ(Messages, std::vector<std::string>{"You should at least enter something."});
    value.edValue->setText("5");
    value.ConfirmOK();
    EXPECT_EQ(value.result(), QDialog::Accepted);

    TOPCCreateAtom atom(nullptr, "");
    Messages.clear();
    // The name is checked before the file name. The first OK therefore gives the first message,
    // the second OK with a name gives the other, and the third is accepted.
    atom.ConfirmOK();
    atom.edAtomName->setText("Plant");
    atom.ConfirmOK();
    // The file prompt is the fixture's, so the name that comes back is SavePath.
    atom.BrowseFile();
    EXPECT_EQ(atom.FileName(), SavePath);
    atom.ConfirmOK();
    EXPECT_EQ(Messages, (std::vector<std::string>{"You must specify an atom name.",
                                                  "You must specify an atom configuration filename."}));
    EXPECT_EQ(atom.result(), QDialog::Accepted);
}

// The walk a modeller takes: connect, add a group and items, watch the values, write one, save
// the configuration and make an OPC atom of it.
// The browser's own boxes carry the application title as their caption.
TEST_F(OpcWindowTest, TheBrowsersBoxesAreCaptionedWithTheApplicationTitle) {
    // The title belongs to the environment and not to this test, so it is kept and put back at the
    // end.
    const std::string title = Environment().ApplicationTitle();
    Environment().SetApplicationTitle("My application");
    QStringList captions;
    // Runs inside the event loop of the open box, notes its caption and closes it, so that the
    // blocked call can return.
    const auto answer = [&captions] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        captions << box->windowTitle();
        box->accept();
    };
    // The real prompts are called here, because the fixture's replacements open no box.
    const TOPCPrompts prompts = DefaultOPCPrompts();
    // Started before the call, since the call blocks until the box is closed. The timer fires as
    // soon as the box runs its event loop.
    QTimer::singleShot(0, answer);
    prompts.Message(nullptr, "Connected.", TOPCPrompts::kInformation);
    QTimer::singleShot(0, answer);
    prompts.Message(nullptr, "No server.", TOPCPrompts::kError);
    QTimer::singleShot(0, answer);
    prompts.AskYesNo(nullptr, "Save the configuration?");
    EXPECT_EQ(captions, QStringList({"My application", "My application", "My application"}));
    Environment().SetApplicationTitle(title);
}

TEST_F(OpcWindowTest, BrowserConnectsBuildsWatchesWritesSavesAndMakesAnAtom) {
    TOPCBrowse browser(nullptr);
    browser.show();
    Settle();
    // A group cannot be added before a server is connected.
    EXPECT_FALSE(browser.acAddGroup->isEnabled());
    // The answerer types the program ID and leaves the computer name as the dialog proposes it,
    // which is why the title below says Localhost.
    Answer([](QDialog& dialog) { return Accepted<TOPCConnectTo>(dialog, [](TOPCConnectTo& d) {
        d.edServiceName->setText(kSimulationProgID);
        Shoot(d, "connect_dialog");
        d.accept();
    }); });
    browser.ConnectTo();
    EXPECT_EQ(browser.windowTitle().toStdString(),
              "OPC Browser. Connected to \\\\Localhost\\Korvantile.OPCSimulation.1.");
    // A menu that opens shows its hints in the status bar (an empty one as it closes): the status line
    // stays.
    QStatusTipEvent hint("");
    // Sent straight to the window, as Qt does when a menu opens or closes.
    QApplication::sendEvent(&browser, &hint);
    EXPECT_EQ(browser.StatusText->text().toStdString(), "Connected to \\\\Localhost\\Korvantile.OPCSimulation.1.");
    EXPECT_TRUE(browser.StatusText->isVisible());
    QStringList popup;
    for (const QAction* action : browser.lvItems->actions()) popup << action->text();
    EXPECT_EQ(popup, (QStringList{"Add Item", "Remove Item", "Set Item Value", "Set Active State", "Properties"}));
    // The fourth entry opens a sub-menu, made of the same two actions that the window holds.
    ASSERT_NE(browser.lvItems->actions()[3]->menu(), nullptr);
    EXPECT_EQ(browser.lvItems->actions()[3]->menu()->actions(),
              (QList<QAction*>{browser.acActiveTrue, browser.acActiveFalse}));
    // The group lists share one popup; its entries follow their main-menu twins.
    QStringList groupPopup;
    for (const QAction* action : browser.lvGroups->actions()) groupPopup << action->text();
    EXPECT_EQ(groupPopup, (QStringList{"Add Group", "Remove Group", "Move to Public", "Properties"}));
    // The lists are equal by pointer, so both show the very same actions and a change of state
    // reaches both popups.
    EXPECT_EQ(browser.lvPublicGroups->actions(), browser.lvGroups->actions());
    // A group needs just the connection, but an item needs a selected group, and none is selected
    // yet.
    EXPECT_TRUE(browser.lvGroups->actions()[0]->isEnabled());
    EXPECT_FALSE(browser.lvItems->actions()[0]->isEnabled());
    EXPECT_EQ(browser.lvPublicGroups->topLevelItemCount(), 2);
    // The public groups of the server are listed at once but attached with type None, which also
    // keeps them out of the saved file checked below.
    EXPECT_EQ(browser.lvPublicGroups->topLevelItem(0)->text(2), "None");
    EXPECT_TRUE(browser.acAddGroup->isEnabled());
    EXPECT_TRUE(browser.acCreateAtom->isEnabled());

    Answer([](QDialog& dialog) { return Accepted<TOPCAddGroup>(dialog, [](TOPCAddGroup& d) {
        d.edName->setText("Line");
        d.cbUpdateRate->setEditText("100");
        d.ConfirmOK();
    }); });
    // Goes through the popup entry to show that it does the same as the command in the main menu.
    browser.lvGroups->actions()[0]->trigger(); // the popup's "Add Group"
    ASSERT_EQ(browser.lvGroups->topLevelItemCount(), 1);
    EXPECT_EQ(browser.lvGroups->topLevelItem(0)->text(2), "Async. Refresh");
    // Selecting the line makes the group the target of the item commands, and Add Item becomes
    // available.
    browser.lvGroups->setCurrentItem(browser.lvGroups->topLevelItem(0));
    ASSERT_NE(browser.SelectedGroup(), nullptr);
    EXPECT_TRUE(browser.acAddItem->isEnabled());
    EXPECT_TRUE(browser.lvItems->actions()[0]->isEnabled());

    Answer([](QDialog& dialog) { return Accepted<TOPCAddItem>(dialog, [](TOPCAddItem& d) {
        // A selected branch brings its four leaves; with Static.Int4 added below, the group gets
        // five items.
        d.tvAllItems->setCurrentItem(d.tvAllItems->findItems("Simulation", Qt::MatchExactly).value(0));
        d.AddSelected();
        QTreeWidgetItem* branch = d.tvAllItems->findItems("Static", Qt::MatchExactly).value(0);
        branch->setExpanded(true);
        // The leaf is looked for by its text among the children, because findItems with this flag
        // searches the top level alone.
        for (int i = 0; i < branch->childCount(); ++i)
            if (branch->child(i)->text(0) == "Static.Int4") d.tvAllItems->setCurrentItem(branch->child(i));
        d.AddSelected();
        d.accept();
    }); });
    browser.AddItem();
    ASSERT_EQ(browser.lvItems->topLevelItemCount(), 5);
    QTreeWidgetItem* ramp = browser.lvItems->topLevelItem(0);
    EXPECT_EQ(ramp->text(0), "Simulation.Ramp");
    EXPECT_EQ(ramp->text(1), "R8");
    EXPECT_EQ(ramp->text(5), "Read");
    // Values come from the server on their own time: the first wait is for any value, the second
    // for a different one, which shows that the line goes on being updated.
    ASSERT_TRUE(WaitFor([&] { return !ramp->text(2).isEmpty(); }));
    const QString first = ramp->text(2);
    ASSERT_TRUE(WaitFor([&] { return ramp->text(2) != first; }));
    EXPECT_EQ(ramp->text(4), "Good");
    EXPECT_EQ(ramp->text(6), "OK");

    // The last of the five lines, after the four from Simulation.
    QTreeWidgetItem* int4 = browser.lvItems->topLevelItem(4);
    ASSERT_EQ(int4->text(0), "Static.Int4");
    browser.lvItems->setCurrentItem(int4);
    Answer([](QDialog& dialog) { return Accepted<TOPCSetItemVal>(dialog, [](TOPCSetItemVal& d) {
        d.edValue->setText("123");
        Shoot(d, "set_value_dialog");
        d.ConfirmOK();
    }); });
    browser.SetItemValue();
    // The new value has to come back from the server before the line shows it, so the test waits
    // here too.
    ASSERT_TRUE(WaitFor([&] { return int4->text(2) == "123"; }));
    Shoot(browser, "browser");
    // The item popup as the list shows it over the selected item, and its sub-menu.
    QMenu itemPopup;
    // A menu built from the list's own actions, so that it can be shown and pictured without a
    // right click.
    itemPopup.addActions(browser.lvItems->actions());
    itemPopup.popup(browser.lvItems->viewport()->mapToGlobal(QPoint(20, 20)));
    Settle();
    Shoot(itemPopup, "item_popup");
    QMenu* activeState = browser.lvItems->actions()[3]->menu();
    // Placed at the top right corner of its entry, where a sub-menu would open.
    activeState->popup(itemPopup.mapToGlobal(itemPopup.actionGeometry(browser.lvItems->actions()[3]).topRight()));
    Settle();
    Shoot(*activeState, "item_popup_active_state");
    activeState->close();
    itemPopup.close();

    browser.SaveConfiguration(); // no file yet: the save dialog
    // The name chosen in the save dialog stays with the window as its configuration file.
    EXPECT_EQ(browser.ConfigurationFileName(), SavePath);
    std::ifstream saved(SavePath);
    std::stringstream text;
    text << saved.rdbuf();
    EXPECT_NE(text.str().find("Name=Simulation.Ramp"), std::string::npos);
    EXPECT_EQ(text.str().find("PublicGroup0"), std::string::npos); // attached with type None

    // Without the library atom the create dialog does not open.
    browser.CreateOPCAtom();
    // The whole list is compared, so this also shows that no step before it gave a message.
    EXPECT_EQ(Messages, std::vector<std::string>{"The 'V193-OPC-Client' is not present in your library."});
    // The model of the fixture may have no library yet; one is made before the client atom is put
    // into it.
    if (Sim->Handler.LibraryRoot == nullptr) Sim->Handler.LibraryRoot = Make(Sim->Handler.MainRoot, "Library");
    Make(Sim->Handler.LibraryRoot, "V193-OPC-Client");
    Answer([](QDialog& dialog) { return Accepted<TOPCCreateAtom>(dialog, [](TOPCCreateAtom& d) {
        d.edAtomName->setText("Plant OPC");
        Shoot(d, "create_atom_dialog");
        d.ConfirmOK();
    }); });
    browser.CreateOPCAtom();
    TAtom* made = FindAtomByName(Sim->Handler.MainRoot, "Plant OPC");
    // A failed creation is explained by the last message. The list cannot be empty here, as the
    // refusal above is still in it.
    ASSERT_NE(made, nullptr) << Messages.back();
    EXPECT_EQ(Value("AtomExists([Plant OPC], Model)"), 1);
    // A bracket in the name is part of the name, not the end of its text in the script.
    Answer([](QDialog& dialog) { return Accepted<TOPCCreateAtom>(dialog, [](TOPCCreateAtom& d) {
        d.edAtomName->setText("Tank [2]");
        d.ConfirmOK();
    }); });
    browser.CreateOPCAtom();
    EXPECT_NE(FindAtomByName(Sim->Handler.MainRoot, "Tank [2]"), nullptr) << Messages.back();
    // The atom is made by a script, so an error in it would be collected here.
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0]);

    browser.lvItems->setCurrentItem(browser.lvItems->topLevelItem(4));
    // Asks first; no answers are queued, so the fixture says Yes and the fifth line goes.
    browser.RemoveItem();
    EXPECT_EQ(Questions.back(), "Are you sure you want to remove this/these item(s)?");
    EXPECT_EQ(browser.lvItems->topLevelItemCount(), 4);
    Answer([](QDialog& dialog) { return Accepted<TOPCConnectTo>(dialog, [](TOPCConnectTo& d) {
        d.edServiceName->setText(kSimulationProgID);
        d.accept();
    }); });
    browser.ConnectTo(); // again: the old groups are freed and their lines go
    EXPECT_EQ(browser.lvGroups->topLevelItemCount(), 0);
    EXPECT_EQ(browser.SelectedGroup(), nullptr);
    browser.DisconnectServer();
    EXPECT_EQ(browser.windowTitle(), "OPC Browser.");
    EXPECT_EQ(browser.lvGroups->topLevelItemCount(), 0);
    EXPECT_FALSE(browser.acSave->isEnabled());
}

// A group whose state cannot be read: Properties shows why and opens no dialog (the failure
// leaves the command instead of the program). Here a group made while no server was connected.
TEST_F(OpcWindowTest, GroupPropertiesShowAStateThatCannotBeRead) {
    TOPCBrowse browser(nullptr);
    browser.show();
    Settle();
    // The group gets a slot although no server is connected, but there is no server object behind
    // it whose state could be read.
    const int slot = browser.Server()->AddGroup("Unmade", true, 100, 0, 0, 0, kManual);
    // The line is made by hand in the way the window expects it: the slot number in the user data
    // of column 0 leads SelectedGroup to the group. The list owns the line.
    auto* line = new QTreeWidgetItem(browser.lvGroups, QStringList{"Unmade"});
    line->setData(0, Qt::UserRole, slot);
    browser.lvGroups->setCurrentItem(line);
    ASSERT_EQ(browser.SelectedGroup(), browser.Server()->Group(slot));
    Messages.clear();
    // Not meant to run. It fails the test if a dialog opens, and it must still be in the queue
    // afterwards.
    Answer([](QDialog&) {
        ADD_FAILURE() << "no dialog without the group's state";
        return false;
    });
    EXPECT_NO_THROW(browser.GroupProperties());
    ASSERT_EQ(Messages.size(), 1u);
    // Searching backwards from position 0 tests for a beginning, so the rest of the message is
    // left open.
    EXPECT_EQ(Messages[0].rfind("Could not get IOPCGroupStateMgt interface from OPCGroup object. Result 0x80004002", 0),
              0u)
        << Messages[0];
    EXPECT_EQ(Answerers.size(), 1u);
    Answerers.clear();
}

TEST_F(OpcWindowTest, BrowserOpensAConfigurationAndAsksOnAModalClose) {
    {
        // This server exists in its own block: the file is written and the server gone before the
        // browser opens it.
        TOPCServer server(false, 1);
        server.Connect("", kSimulationProgID);
        server.Group(server.AddGroup("Saved", true, 100, 0, 0, 0, kManual))->AddItem("Static.Text", true);
        server.SaveToFile(SavePath);
    }
    TOPCBrowse browser(nullptr);
    browser.OpenConfiguration(SavePath, "", "");
    Answers = {true};
    // The window shows its loading as it goes: it is closed once the configuration is listed.
    QTimer closer;
    // Set by the timer and checked after the window has closed, when its list can no longer be
    // asked.
    int listed = 0;
    // ShowModal blocks, so the checks on the open window are made from this timer. It does nothing
    // until a group is listed, and then closes the window.
    QObject::connect(&closer, &QTimer::timeout, &browser, [&] {
        listed = browser.lvGroups->topLevelItemCount();
        if (listed == 0 || !browser.isVisible()) return;
        EXPECT_FALSE(browser.acCreateAtom->isEnabled()); // a modal window makes no atom
        // The file names no computer: the server runs on this one.
        EXPECT_EQ(browser.windowTitle().toStdString(),
                  "OPC Browser. Connected to \\\\localhost\\Korvantile.OPCSimulation.1.");
        browser.close();
    });
    closer.start(20);
    // True because the question on closing was answered Yes.
    EXPECT_TRUE(browser.ShowModal());
    EXPECT_EQ(listed, 1);
    EXPECT_EQ(Questions, std::vector<std::string>{"Save changes to this Atom?"});
    EXPECT_EQ(browser.ConfigurationFileName(), SavePath);
    // The modal window gives up its server when it closes.
    EXPECT_EQ(browser.Server(), nullptr);

    // A file that does not exist gives one message and leaves the window without a configuration
    // name, unlike an existing file whose server cannot be reached.
    TOPCBrowse broken(nullptr);
    broken.LoadConfiguration((Folder / "none.ini").string());
    broken.show();
    Settle();
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0], "File " + (Folder / "none.ini").string() + " does not exist.");
    EXPECT_EQ(broken.ConfigurationFileName(), "");
    EXPECT_EQ(broken.windowTitle(), "OPC Browser.");
}

// A configuration whose server cannot be reached (none named, or a name no back end knows) was
// read all the same: the window keeps its name, and a modal close that saves leaves the file as it
// is, with the groups the window could not load. A change after that is saved into the file.
TEST_F(OpcWindowTest, BrowserKeepsAConfigurationWhoseServerIsNotThere) {
    {
        TOPCServer server(false, 1);
        server.Connect("", kSimulationProgID);
        server.Group(server.AddGroup("Kept", true, 100, 0, 0, 0, kManual))->AddItem("Static.Text", true);
        server.SaveToFile(SavePath);
    }
    // Read as bytes, so that even a changed line end would show in the comparison.
    const auto read = [](const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    };
    const std::string saved = read(SavePath);
    int saveDialogs = 0;
    // Counts the calls and offers another file, so an unwanted save dialog would be noticed. It
    // refers to a local variable and may be used just within this test.
    OPCPrompts().SaveFile = [&](QWidget*, const std::string&, const std::string&) {
        ++saveDialogs;
        return (Folder / "chosen.ini").string();
    };
    const std::string progID = kSimulationProgID;
    for (const char* server : {"", "No.Such.Server"}) {
        std::string text = saved;
        // Puts an empty or unknown name in place of the program ID. The saved file must contain
        // the ID: replace throws when find has found nothing.
        text.replace(text.find(progID), progID.size(), server);
        const std::string file = (Folder / (std::string("unreachable") + server + ".ini")).string();
        // The stream is a temporary, so the file is written out and closed by the end of the
        // statement, before the browser loads it.
        std::ofstream(file, std::ios::binary) << text;
        Messages.clear();
        Questions.clear();
        TOPCBrowse browser(nullptr);
        browser.LoadConfiguration(file);
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, &browser, [&] {
            // Waits for the message of the failed load, so the window is not closed before the
            // load has been tried.
            if (!Messages.empty() && browser.isVisible()) browser.close();
        });
        closer.start(20);
        EXPECT_TRUE(browser.ShowModal()) << server;
        ASSERT_EQ(Messages.size(), 1u) << server;
        EXPECT_NE(Messages[0].find("Could not load INI file"), std::string::npos) << Messages[0];
        EXPECT_EQ(Questions, std::vector<std::string>{"Save changes to this Atom?"}) << server;
        EXPECT_EQ(browser.ConfigurationFileName(), file) << server;
        // The close was answered with Yes, yet the file must be the same byte for byte. Writing
        // the window's empty list of groups would have lost the group "Kept".
        EXPECT_EQ(read(file), text) << server;
    }
    EXPECT_EQ(saveDialogs, 0);

    // The file left by the second pass of the loop, with the unknown server name in it.
    const std::string file = (Folder / "unreachableNo.Such.Server.ini").string();
    TOPCBrowse browser(nullptr);
    browser.LoadConfiguration(file);
    browser.show();
    Settle();
    Answer([](QDialog& dialog) { return Accepted<TOPCConnectTo>(dialog, [](TOPCConnectTo& d) {
        d.edServiceName->setText(kSimulationProgID);
        d.accept();
    }); });
    // Connecting is the change that makes the next save write the file.
    browser.ConnectTo();
    browser.SaveConfiguration();
    // The new program ID stands in the same file, and the window did not ask for a name.
    EXPECT_NE(read(file).find("ProgID=" + progID), std::string::npos);
    EXPECT_EQ(saveDialogs, 0);
}

TEST_F(OpcWindowTest, DisplayOPCBrowserShowsHidesAndRunsAModalBrowser) {
    // The call hands back the services that were installed before. They are kept until the end of
    // the test and then put back.
    auto saved = InstallLinkServices(std::make_unique<links::TLiveLinkServices>());
    // The cast is not checked; it relies on the live services installed in the line above.
    auto& opc = static_cast<TOpcLinks&>(Links().Opc());
    EXPECT_EQ(Value("DisplayOPCBrowser(1, [0])"), 0);
    ASSERT_NE(opc.Browser(), nullptr);
    EXPECT_TRUE(opc.Browser()->isVisible());
    EXPECT_EQ(opc.Browser()->windowTitle(), "OPC Browser.");
    Run("DisplayOPCBrowser(0)");
    // Hiding keeps the window: the same browser can still be asked for its state.
    EXPECT_FALSE(opc.Browser()->isVisible());

    // The modal browser answers the configuration file when it closed with OK, else nothing.
    {
        TOPCServer server(false, 1);
        server.Connect("", kSimulationProgID);
        server.SaveToFile(SavePath);
    }
    // Closing with No must give the script an empty text, closing with Yes the name of the file.
    for (const bool save : {false, true}) {
        Answers = {save};
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [] {
            // The script makes its own browser, which the test can reach just through the list of
            // top-level windows. The modal check passes over the hidden browser from the first
            // part.
            for (QWidget* window : QApplication::topLevelWidgets())
                if (auto* browser = dynamic_cast<TOPCBrowse*>(window); browser != nullptr && browser->isModal())
                    browser->close();
        });
        closer.start(20);
        // Does not return until the timer has closed the window, so the timer has to be running
        // before the script starts.
        EXPECT_EQ(Text("DisplayOPCBrowser(2, [" + SavePath + "], [], [" + kSimulationProgID + "])"),
                  save ? SavePath : "");
    }
    InstallLinkServices(std::move(saved));
}

} // namespace
} // namespace kq::links::opc
