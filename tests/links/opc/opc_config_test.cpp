/*
 * Saves a server object's groups, items and public groups to an INI file and loads such files
 * back, comparing the bytes written, the fields restored and the error texts. The fixture gives a
 * test its own folder and a client that is already connected to the simulation server. Files come
 * either from SaveToFile or from text written by hand, which lets the tests feed in damaged input.
 * A second TOPCServer does the loading: empty computer and ProgID arguments make it take both from
 * the file, and given ones go first.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "links/opc/opc_client.h"
#include "links/opc/sim_server.h"
#include "tests/links/opc/opc_test_support.h"
#include "tests/test_folder.h"

namespace kq::links::opc {
namespace {

namespace fs = std::filesystem;

// A connected server object and a fresh folder for configuration files.
class OpcConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        Folder = TestFolderPath("kq_opc_config_");
        fs::create_directories(Folder);
        Server.Connect("localhost", kSimulationProgID);
    }
    // Settle delivers callbacks already posted while Server still exists; Server is a member and
    // is destroyed only after TearDown.
    void TearDown() override {
        Settle();
        fs::remove_all(Folder);
    }

    std::string Path(const std::string& name) const { return (Folder / name).string(); }
    std::string Read(const std::string& name) const {
        // Binary mode keeps the \r\n line ends visible to the comparisons on platforms that would
        // translate them.
        std::ifstream file(Path(name), std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }
    void Write(const std::string& name, const std::string& text) const {
        // The temporary stream is closed at the end of the statement, so the text is on disk
        // before a load opens the file. An existing file is replaced, which the two huge.ini cases
        // use.
        std::ofstream(Path(name), std::ios::binary) << text;
    }

    fs::path Folder;
    TOPCServer Server{false, 1};
};

TEST_F(OpcConfigTest, WritesTheSectionsAndKeysInOrderAndReadsThemBack) {
    // The time bias (60) comes before the LCID (1033) in this call, while the file lists LCID
    // first. The dead band 0.1f is written with 15 significant digits of its widened value, hence
    // 0.100000001490116.
    TOPCGroup& group = *Server.Group(Server.AddGroup("Line", true, 250, 60, 1033, 0.1f, kManual));
    group.AddItem("Static.Int4", true);
    group.AddItem("Static.Text", false);
    Server.GetPublicGroups(nullptr, kConnectionNone); // attached by the browser: not written
    ASSERT_TRUE(Server.GetPublicGroupByName("Ramps", kManual));
    Server.SaveToFile(Path("a.ini"));
    EXPECT_EQ(Read("a.ini"),
              "[Server]\r\nComputerName=localhost\r\nProgID=Korvantile.OPCSimulation.1\r\nNoGroups=1\r\n"
              "NoPublicGroups=1\r\n\r\n"
              "[Group0]\r\nName=Line\r\nActive=1\r\nUpdateRate=250\r\nLCID=1033\r\nTimeBias=60\r\n"
              "DeadBand=0.100000001490116\r\nConnectionType=1\r\nNoItems=2\r\n\r\n"
              "[Item0]\r\nName=Static.Int4\r\nActive=1\r\n\r\n[Item1]\r\nName=Static.Text\r\nActive=0\r\n\r\n"
              "[PublicGroup0]\r\nName=Ramps\r\nConnectionType=1\r\n");

    TOPCServer loaded(false, 1);
    loaded.LoadFromFile(Path("a.ini"), "", "");
    ASSERT_TRUE(loaded.Connected());
    ASSERT_EQ(loaded.GroupCount(), 1);
    const TOPCGroup& back = *loaded.Group(0);
    EXPECT_EQ(back.Fields().Name, "Line");
    EXPECT_EQ(back.Fields().LCID, 1033);
    EXPECT_EQ(back.Fields().TimeBias, 60);
    EXPECT_EQ(back.Fields().UpdateRate, 250);
    EXPECT_FLOAT_EQ(back.Fields().DeadBand, 0.1f);
    EXPECT_EQ(back.ConnectionType(), kManual);
    ASSERT_EQ(back.ItemCount(), 2);
    EXPECT_EQ(loaded.Group(0)->Item(1)->Fields().ItemID, "Static.Text");
    EXPECT_FALSE(loaded.Group(0)->Item(1)->Fields().Active);
    EXPECT_EQ(loaded.PublicGroupCount(), 1);
    // A second save from the loaded object must give the same bytes, which also covers fields not
    // compared one by one above.
    loaded.SaveToFile(Path("b.ini"));
    EXPECT_EQ(Read("b.ini"), Read("a.ini"));
}

// Item sections are numbered from 0 within a group and their names don't include the group. Both
// groups therefore write [Item0] and [Item1], and the later group's entries replace the earlier
// ones.
TEST_F(OpcConfigTest, EmptySlotsAreSkippedAndItemSectionsAreShared) {
    Server.AddGroup("First", true, 100, 0, 0, 0, kManual);
    Server.AddGroup("Gone", true, 100, 0, 0, 0, kManual);
    Server.AddGroup("Second", true, 100, 0, 0, 0, kManual);
    // The slot stays empty and later groups keep their index, so "Second" is still Group(2). In
    // the file the numbering closes up and it becomes [Group1].
    Server.RemoveGroup(1);
    Server.Group(0)->AddItem("Static.Int1", true);
    Server.Group(0)->AddItem("Static.Int2", true);
    Server.Group(2)->AddItem("Static.UInt1", true);
    Server.Group(2)->AddItem("Static.Bool", true);
    Server.Group(2)->AddItem("Static.UInt2", true);
    // Items behave the same way: with slot 1 empty, Static.UInt2 from slot 2 is written as
    // [Item1].
    Server.Group(2)->RemoveItem(1);
    Server.SaveToFile(Path("shared.ini"));
    const std::string text = Read("shared.ini");
    EXPECT_NE(text.find("[Group1]\r\nName=Second"), std::string::npos);
    EXPECT_NE(text.find("NoGroups=2"), std::string::npos);
    EXPECT_NE(text.find("[Item1]\r\nName=Static.UInt2"), std::string::npos); // the later group's items
    EXPECT_EQ(text.find("Static.Int1"), std::string::npos);

    TOPCServer loaded(false, 1);
    loaded.LoadFromFile(Path("shared.ini"), "", "");
    ASSERT_EQ(loaded.GroupCount(), 2);
    // Both loaded groups read the same item sections, so the first one also gets Static.UInt1 in
    // place of its former Static.Int1.
    for (int slot : {0, 1}) {
        ASSERT_EQ(loaded.Group(slot)->ItemCount(), 2);
        EXPECT_EQ(loaded.Group(slot)->Item(0)->Fields().ItemID, "Static.UInt1");
    }
}

TEST_F(OpcConfigTest, SavingWithoutGroupsOverAnOldFileLeavesOnlyTheServer) {
    Write("old.ini", "[Group5]\r\nName=old\r\n");
    // Saving replaces the whole file instead of merging keys into it, so the old [Group5] is gone.
    Server.SaveToFile(Path("old.ini"));
    EXPECT_EQ(Read("old.ini"), "[Server]\r\nComputerName=localhost\r\nProgID=Korvantile.OPCSimulation.1\r\n"
                               "NoGroups=0\r\nNoPublicGroups=0\r\n");
    // The folder "missing" was not created, so the file can't be opened; the system's reason ends
    // the message.
    EXPECT_EQ(Raised<EOPCBase>([&] { Server.SaveToFile(Path("missing/x.ini")); }),
              "Could not save file to INI file '" + Path("missing/x.ini") + "'. File " + Path("missing/x.ini") +
                  " could not be written: No such file or directory.");
}

TEST_F(OpcConfigTest, GivenComputerAndProgIDGoBeforeTheFile) {
    Write("remote.ini", "[Server]\r\nComputerName=plant-7\r\nProgID=No.Such.Server\r\n");
    TOPCServer loaded(false, 1);
    loaded.LoadFromFile(Path("remote.ini"), "LocalHost", kSimulationProgID);
    EXPECT_TRUE(loaded.Connected());
    EXPECT_EQ(loaded.ComputerName(), "LocalHost");
    // Taken from the file, they fail with the connection's own error class.
    EXPECT_EQ(Raised<EOPCConnectError>([&] { loaded.LoadFromFile(Path("remote.ini"), "", ""); }),
              "Could not load INI file '" + Path("remote.ini") +
                  "'. Could not create OPCServerList instance. The RPC server is unavailable.");
    // The object was connected before this load; a load that fails to connect leaves it
    // disconnected.
    EXPECT_FALSE(loaded.Connected());
}

TEST_F(OpcConfigTest, DamagedFilesGiveTheDefaultsOrAClearError) {
    TOPCServer loaded(false, 1);
    // A missing file is reported without the "Could not load INI file" prefix that the later
    // failures carry.
    EXPECT_EQ(Raised<EOPCLoadFromFile>([&] { loaded.LoadFromFile(Path("none.ini"), "", ""); }),
              "File " + Path("none.ini") + " does not exist.");

    // Bad numbers read as the defaults; a missing group section adds a group with an empty name (this
    // server accepts it and names the group itself); an unknown public group attaches nothing.
    Write("bad.ini", "[Server]\nProgID=" + std::string(kSimulationProgID) +
                         "\nNoGroups=2\nNoPublicGroups=1\n[Group0]\nName=G\nActive=yes\nUpdateRate=fast\n"
                         "DeadBand=1e400x\nConnectionType=\n[PublicGroup0]\nName=Nothing\n");
    // The hand-written file uses bare \n and has no ComputerName; both are accepted. NoGroups=2
    // decides how many groups are added, although only [Group0] exists.
    loaded.LoadFromFile(Path("bad.ini"), "", "");
    ASSERT_EQ(loaded.GroupCount(), 2);
    const TOPCGroup& group = *loaded.Group(0);
    EXPECT_FALSE(group.Fields().Active);
    EXPECT_EQ(group.Fields().UpdateRate, 0);
    EXPECT_EQ(group.Fields().DeadBand, 0);
    EXPECT_EQ(group.ConnectionType(), kAsyncRefresh);
    EXPECT_TRUE(loaded.Group(1)->Fields().Name.empty());
    EXPECT_EQ(loaded.PublicGroupCount(), 0);

    // A missing item section asks for an item with an empty name, which the server rejects.
    Write("item.ini", "[Server]\nProgID=" + std::string(kSimulationProgID) + "\nNoGroups=1\n[Group0]\nNoItems=1\n");
    // The item error keeps its own class and only gains the file's name in front, so callers can
    // still catch it as EOPCItemError.
    EXPECT_EQ(Raised<EOPCItemError>([&] { loaded.LoadFromFile(Path("item.ini"), "", ""); }),
              "Could not load INI file '" + Path("item.ini") +
                  "'. Error while adding items to group, no items were added. Result 0x1 (OPCServer could not "
                  "translate error. System translation: The operation completed, but not for every part of the "
                  "request.)");
    EXPECT_EQ(loaded.GroupCount(), 1); // as far as it got

    Write("huge.ini", "[Server]\nProgID=" + std::string(kSimulationProgID) + "\nNoGroups=2000000000\n");
    // 2000000000 still fits a 32-bit number, so it gets as far as the limit of 10000 and is
    // refused there.
    EXPECT_EQ(Raised<EOPCLoadFromFile>([&] { loaded.LoadFromFile(Path("huge.ini"), "", ""); }),
              "Could not load INI file '" + Path("huge.ini") + "'. Server NoGroups=2000000000 is more than 10000.");
    Write("huge.ini", "[Server]\nProgID=" + std::string(kSimulationProgID) + "\nNoGroups=99999999999\n");
    loaded.LoadFromFile(Path("huge.ini"), "", ""); // not a 32-bit number: the default 0
    // The group left from item.ini is gone too: a load replaces the groups the object held.
    EXPECT_EQ(loaded.GroupCount(), 0);

    // The length is given because the text starts with a zero byte, where a plain C string would
    // end. Raised returns "" when nothing is thrown, so a non-empty text proves the exception.
    Write("garbage.ini", std::string("\0\xff[[=]\n=\n[Server\nProgID", 22));
    EXPECT_FALSE(Raised<EOPCConnectError>([&] { loaded.LoadFromFile(Path("garbage.ini"), "", ""); }).empty());
}

} // namespace
} // namespace kq::links::opc
