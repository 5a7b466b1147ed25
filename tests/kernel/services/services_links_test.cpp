/*
 * Checks what the link and form services answer when there is no device, network or display: each
 * call has its own failure value, and some answer true although nothing was opened. The fixture
 * swaps the trace sink for one that collects lines, so a test can read what a service reported,
 * and puts the earlier sink back afterwards. The remaining tests work on the plain data behind
 * these services, such as socket slots, edit fields and control links.
 */
#include <gtest/gtest.h>

#include "kernel/services/headless_guibuilder_services.h"
#include "kernel/services/headless_link_services.h"
#include "kernel/services/trace.h"

namespace kq {
namespace {

class HeadlessLinksAndForms : public ::testing::Test {
protected:
    void SetUp() override {
        // The lambda captures this, so the sink must not outlive the fixture; TearDown puts the
        // earlier one back.
        Previous_ = SetTraceSink([this](const std::string& text, bool) { Lines.push_back(text); });
    }
    void TearDown() override { SetTraceSink(std::move(Previous_)); }
    std::vector<std::string> Lines;

private:
    TraceSink Previous_;
};

TEST_F(HeadlessLinksAndForms, LinksFailAsTheirCallersExpect) {
    HeadlessLinkServices links;
    EXPECT_TRUE(links.Serial().CommOpenPort(1)); // true even when the device did not open
    EXPECT_TRUE(links.Serial().CommClosePort(1));
    EXPECT_FALSE(links.Serial().CommClosePort(2));
    EXPECT_EQ(links.Dde().DdeOpenConversation("Excel", "Sheet1"), 0);
    EXPECT_FALSE(links.Web().CreateWebLinks());
    std::string text;
    links.Web().LinkMailOperation(1, 0, "", "", "", "", text);
    EXPECT_EQ(text, "Error");
    EXPECT_EQ(links.CreateClientSocket(), nullptr);
    EXPECT_FALSE(links.Rcx().RcxOpen(0, nullptr));
    EXPECT_EQ(Lines.back(), "Could not create RCX link. Another program already connected?");
}

TEST_F(HeadlessLinksAndForms, SocketSlotsAreReused) {
    TSockets sockets;
    EXPECT_EQ(sockets.Add(nullptr), 0);
    sockets.Remove(0);
    // Slot 7 was never handed out, and removing it must neither fail nor grow the list.
    sockets.Remove(7);
    EXPECT_EQ(sockets.Add(nullptr), 0);
    EXPECT_EQ(sockets.Slots().size(), 1u);
}

TEST_F(HeadlessLinksAndForms, QualityAndSocketErrorTexts) {
    EXPECT_EQ(QualityToText(0), "Bad");
    EXPECT_EQ(QualityToText(84), "Uncertain, EGU Exceeded");
    EXPECT_EQ(QualityToText(216), "Good, local override");
    EXPECT_EQ(QualityToText(1), "Unknown");
    HeadlessLinkServices links;
    EXPECT_EQ(links.SocketErrorText(-11034), "This option can only be used with a TCP/IP socket.");
    std::string last;
    // An EOPCBase is absorbed and its message kept in last, while any exception outside that
    // family, like the logic_error below, is thrown on to the caller.
    HandleOPCException(std::make_exception_ptr(EOPCBase("server gone")), last);
    EXPECT_EQ(last, "server gone");
    EXPECT_THROW(HandleOPCException(std::make_exception_ptr(std::logic_error("x")), last), std::logic_error);
}

TEST_F(HeadlessLinksAndForms, GuiOperationsCountErrors) {
    HeadlessGuiBuilderServices gui;
    std::string text = "old";
    EXPECT_EQ(gui.Inspector().GuiCreate(0, nullptr, text), 0);
    EXPECT_EQ(gui.Inspector().GuiShow(0, nullptr, text), 0);
    EXPECT_EQ(text, "");
    EXPECT_EQ(gui.Inspector().ErrorCount(), 2);
    // Both failed calls are counted, but the reason is traced only once.
    EXPECT_EQ(Lines, (std::vector<std::string>{"GUI forms are not available without a display."}));
}

TEST_F(HeadlessLinksAndForms, EditFieldDefinitions) {
    HeadlessGuiBuilderServices gui;
    // Fields registered later take over this type, which is why 2 comes back as Decimals and the
    // traced line ends in 0,10,3,2.
    gui.Edit().SetFieldType({3, 2, 0, 10, "", 0});
    EXPECT_TRUE(gui.Fields().RegisterField("Speed", "Speed", "r", "w", "", ""));
    // False means the name was already held, yet the caption is still replaced by Speed2.
    EXPECT_FALSE(gui.Fields().RegisterField("Speed", "Speed2", "r", "w", "", ""));
    // Lookup ignores letter case and counts from 1, so that 0 can mean not found.
    EXPECT_EQ(gui.Fields().IndexOfField("SPEED"), 1);
    EXPECT_EQ(gui.Fields().IndexOfField("none"), 0);
    EXPECT_EQ(gui.Fields().Definitions()[0].Caption, "Speed2");
    EXPECT_EQ(gui.Fields().Definitions()[0].Decimals, 2);
    gui.Fields().ListToTrace();
    EXPECT_EQ(Lines.back(), "Speed,Speed2,r,w,0,10,3,2");

    TEditFieldEntry entry;
    entry.Decimals = 14;
    gui.Edit().AddField(entry);
    EXPECT_EQ(gui.Edit().Fields[0].Decimals, 10);
    // The label width 5 is raised to 20, while the minimum height 2000 and the maximum 3000 are
    // both cut to 1000.
    gui.Edit().SetEditStyle({"", 5, 30, 500, 2000, 3000, 0});
    EXPECT_EQ(gui.Edit().Style.LabelWidth, 20);
    EXPECT_EQ(gui.Edit().Style.MaxHeight, 1000);
    EXPECT_EQ(gui.Edit().Style.MinHeight, 1000);
    EXPECT_EQ(gui.Edit().Style.MemoHeight, 500);
    gui.Edit().SetEditStyle({"", 100, 150, 1500, 0, 2000, 0});
    EXPECT_EQ(gui.Edit().Style.MemoHeight, 1500) << "cut by the maximum height as given, 2000 - 70";
    // Here the limit bites: 400 - 70 leaves 330, less than the 600 asked for.
    gui.Edit().SetEditStyle({"", 100, 150, 600, 0, 400, 0});
    EXPECT_EQ(gui.Edit().Style.MemoHeight, 330);
    gui.Edit().AddWizardPage("p", "t", "/no/such/picture.bmp");
    EXPECT_EQ(gui.Edit().WizardPages[0].PictureFile, "");
}

TEST_F(HeadlessLinksAndForms, ControlLinkClearsItsAtom) {
    TGuiControlLink link;
    // The address only has to be non-null; no atom lives there, so nothing may follow the pointer.
    link.Atom = reinterpret_cast<TAtom*>(0x40);
    bool notified = false;
    link.OnAtomDestroyed = [&](TGuiControlLink& l) { notified = l.Atom == nullptr; };
    link.AtomDisposed();
    EXPECT_TRUE(notified);
}

} // namespace
} // namespace kq
