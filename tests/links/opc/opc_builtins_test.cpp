/*
 * Runs the OPC script functions as script text against the simulation server and checks their
 * results, the last error they record and the script errors they raise. SetUp leaves server 1
 * connected with private group 1, so the scripts can name both by literal IDs. Values travel in
 * steps: OPCSetValue changes the item's local copy, OPCWrite sends it, OPCRead fetches the
 * server's value and OPCGetValue returns the local copy. Data changes take another path, from a
 * subscribed group to the OnEvent code of an atom, and arrive later, so those tests wait for them.
 * The link services are shared state that the fixture swaps in and puts back around each test.
 */
#include "builtins/opc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "kernel/services/service_registry.h"
#include "kernel/atoms/atom_references.h"
#include "links/live_link_services.h"
#include "links/opc/sim_server.h"
#include "tests/builtins/model_script_fixture.h"
#include "tests/links/opc/opc_test_support.h"

namespace kq {
namespace {

using links::opc::Settle;
using links::opc::WaitFor;

// Written out one by one because the IDs have gaps: 1036 is absent, and 1037 is followed by 1060.
constexpr int kOpcIds[] = {1004, 1005, 1006, 1007, 1008, 1009, 1010, 1011, 1012, 1013, 1014, 1015,
                           1016, 1017, 1018, 1019, 1020, 1021, 1022, 1023, 1024, 1025, 1026, 1027,
                           1028, 1029, 1030, 1031, 1032, 1033, 1034, 1035, 1037, 1060, 1061};

// The model of ModelScriptTest with the program's link services, and server 1 connected to the
// simulation server with the private group 1.
class OpcBuiltinsTest : public ModelScriptTest {
protected:
    // The services must be in place before the first script runs, since the OPC functions work
    // through them. Both results are asserted to be 1 because the tests below write server 1 and
    // group 1 into their scripts as fixed numbers.
    void SetUp() override {
        ModelScriptTest::SetUp();
        saved_ = InstallLinkServices(std::make_unique<links::TLiveLinkServices>());
        ResetOpcBuiltinState();
        ASSERT_EQ(Value("OPCConnect([localhost], [" + std::string(links::opc::kSimulationProgID) + "])"), 1);
        ASSERT_EQ(Value("OPCAddGroup(1, [Line], 1, 100)"), 1);
    }
    // Undoes SetUp in reverse. The servers are cleared and events settled while the live services
    // are still installed; after the swap, Links() would give the restored services and these
    // servers would be out of reach.
    void TearDown() override {
        Links().Opc().Servers().clear();
        Settle();
        InstallLinkServices(std::move(saved_));
        ModelScriptTest::TearDown();
    }
    std::string Text(const std::string& script) { return Run(script).Text; }
    // Counts the firings caused by an event, leaving out those of other triggers. The count runs
    // from the start of the test, so callers that want new firings compare it with an earlier
    // count.
    int FiringsOf(const std::string& atom) const {
        return static_cast<int>(std::count_if(Firings.begin(), Firings.end(), [&](const TFiring& firing) {
            return firing.Atom == atom && firing.Trigger == static_cast<int>(TAtomTrigger::OnEvent);
        }));
    }

private:
    // Owns the services that were installed before the test, from SetUp until TearDown hands them
    // back.
    std::unique_ptr<LinkServices> saved_;
};

TEST_F(OpcBuiltinsTest, EveryOpcBuiltinIsBuilt) {
    ExpectBuiltWithHelp(kOpcIds);
}

TEST_F(OpcBuiltinsTest, ErrorsAreRecordedWithTheirContextAndCode) {
    // A failed connect leaves the code at 0 and shows only in the message, so the code alone does
    // not tell success from failure here.
    EXPECT_EQ(Value("OPCConnect([], [No.Such.Server])"), 0);
    EXPECT_EQ(Value("OPCGetLastError"), 0);
    EXPECT_EQ(Text("OPCGetLastErrorMsg").rfind("OPCConnect:Could not get GUID", 0), 0u);
    EXPECT_EQ(Value("OPCDisconnect(9)"), 1);
    // The code tells what was not found: -1 for the server here, -3 for the item further down.
    EXPECT_EQ(Value("OPCGetLastError"), -1);
    EXPECT_EQ(Text("OPCGetLastErrorMsg"), "Could not find OPC server with ID '9'");
    // The message counts from zero: private group ID 4 is looked up as slot 3, and that is the
    // number it names.
    EXPECT_EQ(Value("OPCRemoveGroup(1, 4)"), 1);
    EXPECT_EQ(Text("OPCGetLastErrorMsg"), "Could not find private OPC group with ID '3'");
    EXPECT_EQ(Value("OPCGroupExists(1, 512)"), 0); // a public id: none attached yet
    EXPECT_EQ(Value("OPCRemoveItem(1, 77777)"), 1);
    EXPECT_EQ(Value("OPCGetLastError"), -3);
    // SetUp has already added a group named Line, so the second one is refused and the result is 0
    // instead of an ID.
    EXPECT_EQ(Value("OPCAddGroup(1, [Line], 1, 100)"), 0);
    EXPECT_EQ(Text("OPCGetLastErrorMsg").rfind("OPCAddGroup:An error occured while trying to add a group.", 0), 0u);
    // Up to here failures were only recorded. After OPCSetErrorHandling(2) they also arrive as
    // script errors, which the rest of the test counts.
    EXPECT_TRUE(errors.empty());
    Run("OPCSetErrorHandling(2)");
    EXPECT_EQ(Value("OPCServerExists(5)"), 0); // records nothing
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(Value("OPCItemExists(5, 1)"), 0);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Could not find OPC server with ID '5'"), std::string::npos);
    errors.clear();
    // After the server and the group the arguments go in pairs of item name and number. Three are
    // given here, so the last name lacks its partner.
    Run("OPCAddItem(1, 1, [Static.Int4], 1, [Static.Int2])");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Number of parameters must be dividable by 2."), std::string::npos);
}

TEST_F(OpcBuiltinsTest, ItemsAreWrittenAndReadByTheirIds) {
    const long double item = Value("OPCAddItem(1, 1, [Static.Int4], 1)");
    ASSERT_GT(item, 0);
    // The ID comes back as a long double, which to_string would print with decimals, such as
    // 5.000000. The cast gives the plain integer that the scripts need.
    const std::string id = std::to_string(static_cast<long long>(item));
    EXPECT_EQ(Value("OPCItemExists(1, " + id + ")"), 1);
    EXPECT_EQ(Value("OPCItemByName([Static.Int4], 1, 1)"), item);
    // Mode 1 passes a number and mode 2 a text. This sets only the local copy; the OPCWrite after
    // it takes the 42 to the server.
    EXPECT_EQ(Value("OPCSetValue(1, " + id + ", 1, 42)"), 0);
    EXPECT_EQ(Value("OPCWrite(1, 1, 3)"), 0);
    // Overwrites the local copy with 0, so that the 42 found after the read can only have come
    // from the server.
    EXPECT_EQ(Value("OPCSetValue(1, " + id + ", 2, [0])"), 0);
    EXPECT_EQ(Value("OPCRead(1, 1, 3, 2, " + id + ")"), 0);
    EXPECT_EQ(Value("OPCGetValue(1, " + id + ", 1)"), 42);
    EXPECT_EQ(Text("OPCGetValue(1, " + id + ", 2)"), "42");
    EXPECT_EQ(Value("OPCGetProperty(10, 1, 1, " + id + ")"), 3); // I4
    EXPECT_EQ(Value("OPCGetProperty(5, 1, 1, " + id + ")"), 192);
    EXPECT_EQ(Text("OPCGetProperty(2, 1, 1, " + id + ")"), "Static.Int4");
    EXPECT_GT(Value("OPCGetProperty(6, 1, 1, " + id + ")"), 3e9); // seconds since 30 December 1899
    EXPECT_EQ(Value("OPCWrite(1, 1, 3, 99999)"), 2);
    // A lock holds off reads but neither OPCSetValue nor OPCWrite. The 7 still reaches the server,
    // the local copy is then set to 0, and the read leaves that 0 alone. After the unlock the same
    // read brings the 7 back.
    EXPECT_EQ(Value("OPCLockValues(1, 1, " + id + ")"), 0);
    EXPECT_EQ(Value("OPCSetValue(1, " + id + ", 1, 7)"), 0);
    EXPECT_EQ(Value("OPCWrite(1, 1, 3)"), 0);
    EXPECT_EQ(Value("OPCSetValue(1, " + id + ", 1, 0)"), 0);
    EXPECT_EQ(Value("OPCRead(1, 1, 3)"), 0); // a locked item is not read
    EXPECT_EQ(Value("OPCGetValue(1, " + id + ", 1)"), 0);
    EXPECT_EQ(Value("OPCUnlockValues(1, 1)"), 0);
    EXPECT_EQ(Value("OPCRead(1, 1, 3)"), 0);
    EXPECT_EQ(Value("OPCGetValue(1, " + id + ", 1)"), 7);
    // Mode 1 needs a subscription, while mode 3, used above, works without one. The same call
    // therefore gives 1 here and 0 once the group is subscribed.
    EXPECT_EQ(Value("OPCRead(1, 1, 1)"), 1); // no subscription
    EXPECT_EQ(Value("OPCSubscribeGroup(1, 1)"), 0);
    EXPECT_EQ(Value("OPCRead(1, 1, 1)"), 0);
    EXPECT_EQ(Value("OPCWrite(1, 1, 2, " + id + ")"), 0);
    EXPECT_EQ(Value("OPCUnsubscribeGroup(1, 1)"), 0);
    EXPECT_EQ(Value("OPCRemoveItem(1, " + id + ")"), 0);
    EXPECT_EQ(Value("OPCItemExists(1, " + id + ")"), 0);
}

TEST_F(OpcBuiltinsTest, SeveralItemsInOneCallAndArrays) {
    // One rejected item makes the result 0, so a caller gets no ID from this call even for the
    // item whose name is known.
    EXPECT_EQ(Value("OPCAddItem(1, 1, [Static.Int4], 1, [No.Such.Item], 1)"), 0); // one of two rejected
    const long double first = Value("OPCAddItem(1, 1, [Static.Arrays.Real8], 1, [Static.Arrays.Matrix], 1)");
    ASSERT_GT(first, 0);
    const std::string array = std::to_string(static_cast<long long>(first));
    // The call returns the ID of its first item only. The IDs of one call follow each other, so
    // the second item has the next number.
    const std::string matrix = std::to_string(static_cast<long long>(first) + 1);
    EXPECT_EQ(Value("OPCRead(1, 1, 3)"), 0);
    // The last argument is an element index that counts from 0: index 2 of the array 1, 2, 3 gives
    // 3.
    EXPECT_EQ(Value("OPCGetValue(1, " + array + ", 3, 1, 2)"), 3);
    EXPECT_EQ(Text("OPCGetValue(1, " + array + ", 2)"), "1, 2, 3");
    EXPECT_EQ(Value("OPCArrayNoDimensions(1, " + matrix + ")"), 2);
    EXPECT_EQ(Value("OPCArrayLength(1, " + matrix + ", 2)"), 2);
    // Gives the highest index, not the number of elements: 2 for the three elements 1, 2, 3.
    EXPECT_EQ(Value("OPCArrayLength(1, " + array + ")"), 2);
    // Replaces the element at index 1 with a value passed as text. The write and the read that
    // follow show that the server took the whole changed array.
    EXPECT_EQ(Value("OPCSetValue(1, " + array + ", 3, [8.5], 2, 1)"), 0);
    EXPECT_EQ(Value("OPCWrite(1, 1, 3, " + array + ")"), 0);
    EXPECT_EQ(Value("OPCRead(1, 1, 3)"), 0);
    EXPECT_EQ(Text("OPCGetValue(1, " + array + ", 2)"), "1, 8.5, 3");
    // Turns a data type into the mode that OPCGetValue needs for it. 8197 is 0x2005, the array
    // flag 0x2000 plus type 5, and gives 3 for element access; type 8 gives 2 for text and type 5
    // gives 1 for a number.
    EXPECT_EQ(Value("OPCTranslateDataType(8197)"), 3);
    EXPECT_EQ(Value("OPCTranslateDataType(8)"), 2);
    EXPECT_EQ(Value("OPCTranslateDataType(5)"), 1);
    EXPECT_EQ(Text("OPCTranslateQuality(24)"), "Bad, comm failure");
}

// A value asked for as what it is not is a script error that says what the item holds, and the
// script goes on.
TEST_F(OpcBuiltinsTest, ValuesOfTheWrongKindAreClearScriptErrors) {
    const std::string text = std::to_string(static_cast<long long>(Value("OPCAddItem(1, 1, [Static.Text], 1)")));
    const long double first = Value("OPCAddItem(1, 1, [Static.Arrays.Real8], 1, [Static.Arrays.Matrix], 1)");
    const std::string array = std::to_string(static_cast<long long>(first));
    const std::string matrix = std::to_string(static_cast<long long>(first) + 1);
    // The items need their values first, because the expected errors depend on what each one
    // holds.
    ASSERT_EQ(Value("OPCRead(1, 1, 3)"), 0);
    ASSERT_EQ(Value("OPCSetValue(1, " + text + ", 2, [Tank 1])"), 0);
    // Kept for the comparison at the end, which shows that the failed OPCSetValue calls left the
    // array as it was.
    const std::string read = Text("OPCGetValue(1, " + array + ", 2)");
    struct TCase {
        std::string Script;
        long double Result;
        std::string Error;
    };
    // A failed OPCGetValue returns 0 and a failed OPCSetValue returns 1. The one-dimensional array
    // has the indices 0 to 2, so 7 and 9 lie outside it.
    const TCase cases[] = {
        {"OPCGetValue(1, " + text + ", 1)", 0,
         "OPCGetValue: item " + text + " (Static.Text) holds the text \"Tank 1\", which is no number."},
        {"OPCGetValue(1, " + array + ", 1)", 0,
         "OPCGetValue: item " + array + " (Static.Arrays.Real8) holds an array; mode 3 reads its elements."},
        {"OPCGetValue(1, " + array + ", 3, 1, 7)", 0,
         "OPCGetValue: item " + array + " (Static.Arrays.Real8) has no array element at those indices."},
        {"OPCGetValue(1, " + matrix + ", 2)", 0,
         "OPCGetValue: item " + matrix +
             " (Static.Arrays.Matrix) holds an array of more than one dimension; mode 3 reads its elements."},
        {"OPCSetValue(1, " + array + ", 3, [abc], 2, 1)", 1,
         "OPCSetValue: item " + array + " (Static.Arrays.Real8) holds an array whose elements cannot take the text \"abc\"."},
        {"OPCSetValue(1, " + array + ", 3, 1, 1, 9)", 1,
         "OPCSetValue: item " + array + " (Static.Arrays.Real8) has no array element at those indices."},
    };
    for (const TCase& entry : cases) {
        SCOPED_TRACE(entry.Script);
        errors.clear();
        // Do returns its last argument, so a 5 proves that the script ran on past the error. The
        // next line runs the same call alone for its result, which is why two errors are expected
        // for each case.
        EXPECT_EQ(Value("Do(" + entry.Script + ", 5)"), 5); // the script goes on
        EXPECT_EQ(Value(entry.Script), entry.Result);
        ASSERT_EQ(errors.size(), 2u);
        EXPECT_NE(errors[0].find(entry.Error), std::string::npos) << errors[0];
    }
    EXPECT_EQ(Text("OPCGetValue(1, " + array + ", 2)"), read); // nothing was set
}

// Private group IDs pass over the multiples of 256, which name public groups: the 256th private group
// is 257, and neither kind takes the other's place.
TEST_F(OpcBuiltinsTest, PrivateAndPublicGroupIDsNeverMeet) {
    // The group Line from SetUp holds ID 1, so the loop starts at 2 and n is both the number in
    // the name and the expected ID.
    for (int n = 2; n <= 255; ++n) ASSERT_EQ(Value("OPCAddGroup(1, [G" + std::to_string(n) + "], 1, 1000)"), n);
    EXPECT_EQ(Value("OPCAddGroup(1, [G256], 1, 1000)"), 257);
    EXPECT_EQ(Value("OPCAddGroup(1, [G257], 1, 1000)"), 258);
    EXPECT_EQ(Value("OPCGroupExists(1, 256)"), 0); // no public group attached yet
    EXPECT_EQ(Value("OPCGroupExists(1, 257)"), 1);
    EXPECT_EQ(Value("OPCGroupByName([G256], 1)"), 257);
    EXPECT_EQ(Text("OPCGetProperty(11, 1, 258)"), "G257");
    // Attaching the public groups is what makes 256 a valid ID. From here on it stands beside
    // private group 257, and removing 257 does not touch it.
    ASSERT_EQ(Value("OPCGetPublicGroups(1)"), 2);
    EXPECT_EQ(Text("OPCGetProperty(11, 1, 256)"), "Ramps");
    EXPECT_EQ(Value("OPCGroupByName([Ramps], 1, 2)"), 256);
    EXPECT_EQ(Value("OPCRemoveGroup(1, 257)"), 0);
    EXPECT_EQ(Value("OPCGroupExists(1, 257)"), 0);
    EXPECT_EQ(Value("OPCGroupExists(1, 256)"), 1);
    EXPECT_EQ(Value("OPCAddGroup(1, [Again], 1, 1000)"), 257); // the free slot, under its ID
    EXPECT_TRUE(errors.empty());
}

TEST_F(OpcBuiltinsTest, GroupsAndTheirProperties) {
    // The value comes second, between the property number and the server and group IDs. Property
    // 21 follows the change of 13, from the 100 of SetUp to 500.
    EXPECT_EQ(Value("OPCSetProperty(13, 500, 1, 1)"), 0);
    EXPECT_EQ(Value("OPCGetProperty(13, 1, 1)"), 500);
    EXPECT_EQ(Value("OPCGetProperty(21, 1, 1)"), 500);
    EXPECT_EQ(Text("OPCGetProperty(11, 1, 1)"), "Line");
    EXPECT_EQ(Value("OPCGetProperty(19, 1, 1)"), 1); // connection type: manual
    // Property 20 can be read but not set. The call still returns 0, and the refusal shows only as
    // a script error, even though OPCSetErrorHandling was not called.
    EXPECT_EQ(Value("OPCSetProperty(20, 5, 1, 1)"), 0);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("OPCSetProperty: Cannot alter this property."), std::string::npos);
    EXPECT_EQ(Text("OPCGetProperty(23, 1)"), links::opc::kSimulationProgID);
    EXPECT_EQ(Value("OPCGetProperty(27, 1)"), 1);
    // Group names are found without regard to case: the group was added as Line.
    EXPECT_EQ(Value("OPCGroupByName([LINE], 1)"), 1);
    EXPECT_EQ(Value("OPCGetPublicGroups(1)"), 2);
    EXPECT_EQ(Value("OPCGroupByName([Ramps], 1, 2)"), 256);
    EXPECT_EQ(Value("OPCGroupExists(1, 256)"), 1);
    EXPECT_EQ(Value("OPCGetProperty(20, 1, 256)"), 2);
    // Settings is already among the two groups attached above. Asking for it by name attaches it
    // once more, so property 26 gives 3.
    EXPECT_EQ(Value("OPCGetPublicGroups(1, [Settings])"), 1);
    EXPECT_EQ(Value("OPCGetProperty(26, 1)"), 3);
    // The process ID makes the group's name differ between test processes, since it is about to
    // become a public name.
    EXPECT_EQ(Value("OPCAddGroup(1, [Shared" + std::to_string(getpid()) + "], 1, 100)"), 2);
    // The group takes the fourth public place after the three attached above, and a public ID is
    // its place times 256: 4 * 256 = 1024. Private ID 2 is given up for it.
    EXPECT_EQ(Value("OPCMakeGroupPublic(1, 2)"), 4 * 256);
    EXPECT_EQ(Value("OPCRemoveGroup(1, 1024)"), 0);
    EXPECT_EQ(Value("OPCGetProperty(24, 1)"), 4);
    EXPECT_EQ(Value("OPCRemoveGroup(1, 1)"), 0);
    EXPECT_EQ(Value("OPCGroupExists(1, 1)"), 0);
}

TEST_F(OpcBuiltinsTest, DataChangesFireTheRegisteredAtom) {
    TAtom* a = MakeBound(Model, "A");
    TAtom* b = MakeBound(Model, "B");
    SetCode(a, TAtomTrigger::OnEvent, 1);
    SetCode(b, TAtomTrigger::OnEvent, 2);
    // The ramp keeps changing on the server, so a subscribed group goes on reporting without any
    // write from the test.
    ASSERT_GT(Value("OPCAddItem(1, 1, [Simulation.Ramp], 1)"), 0);
    EXPECT_EQ(Value("OPCSetDataChangeEvent(1, 1, A, 7)"), 0);
    EXPECT_EQ(Value("OPCSubscribeGroup(1, 1)"), 0);
    ASSERT_TRUE(WaitFor([&] { return FiringsOf("A") >= 2; }));

    // A second registration for the group replaces the first.
    EXPECT_EQ(Value("OPCSetDataChangeEvent(1, 1, B, 8)"), 0);
    // Lets changes already on their way to A finish before its firings are counted; a late one
    // would otherwise look like a failed replacement.
    Settle();
    const int afterA = FiringsOf("A");
    ASSERT_TRUE(WaitFor([&] { return FiringsOf("B") >= 2; }));
    EXPECT_EQ(FiringsOf("A"), afterA);

    // OPCDeleteDataChangeEvent is given no atom and works on the last atom, so SetLastAtom chooses
    // whose registration is deleted.
    SetLastAtom(a);
    EXPECT_EQ(Value("OPCDeleteDataChangeEvent(1, 1)"), 3); // A has none any more
    SetLastAtom(b);
    EXPECT_EQ(Value("OPCDeleteDataChangeEvent(1, 1)"), 0);
    Settle();
    const int afterB = FiringsOf("B");
    // The group is still subscribed and the ramp still moves, so only the deleted registration
    // keeps B from firing. Here the wait is meant to run out.
    EXPECT_FALSE(WaitFor([&] { return FiringsOf("B") > afterB; }, 400));
    // The results tell the causes apart: 2 for an unknown server, 3 for an unknown group.
    EXPECT_EQ(Value("OPCSetDataChangeEvent(9, 1, B, 8)"), 2);
    EXPECT_EQ(Value("OPCSetDataChangeEvent(1, 5, B, 8)"), 3);
}

TEST_F(OpcBuiltinsTest, ADestroyedAtomEndsItsRegistration) {
    TAtom* c = MakeBound(Model, "C");
    SetCode(c, TAtomTrigger::OnEvent, 3);
    ASSERT_GT(Value("OPCAddItem(1, 1, [Simulation.Ramp], 1)"), 0);
    EXPECT_EQ(Value("OPCSetDataChangeEvent(1, 1, C, 1)"), 0);
    // The atom is destroyed after it is registered but before the group is subscribed, so each
    // data change arrives with its atom already gone.
    Run("DestroyAtom(C)");
    EXPECT_EQ(Value("OPCSubscribeGroup(1, 1)"), 0);
    auto* group = Links().Opc().Servers()[0]->Group(0);
    // A quality of 192 shows that a data change did reach the item. Without this wait, zero
    // firings could simply mean that nothing had arrived yet.
    ASSERT_TRUE(WaitFor([&] { return group->Item(0)->Fields().Quality == 192; }));
    Settle();
    EXPECT_EQ(FiringsOf("C"), 0);
    EXPECT_TRUE(errors.empty());
}

TEST_F(OpcBuiltinsTest, ConfigurationsAreSavedAndLoadedWithNamedValues) {
    const std::string file =
        (std::filesystem::temp_directory_path() / ("kq_opc_builtins_" + std::to_string(getpid()) + ".ini")).string();
    ASSERT_GT(Value("OPCAddItem(1, 1, [Static.Int4], 1)"), 0);
    EXPECT_EQ(Value("OPCSaveConfiguration(1, [" + file + "])"), 0);
    // Only server 1 exists at this point, so saving server 3 fails with 1.
    EXPECT_EQ(Value("OPCSaveConfiguration(3, [" + file + "])"), 1);
    TAtom* holder = MakeBound(Model, "Holder");
    // Loading adds a new server, ID 2, beside the connected one, and stores the new IDs as
    // attributes of Holder.
    EXPECT_EQ(Value("OPCLoadConfiguration([" + file + "], [], [], Holder)"), 2);
    ASSERT_EQ(holder->AttributeCount(), 2);
    EXPECT_EQ(holder->Attributes[0]->Name, "prg_Line");
    EXPECT_EQ(holder->Attributes[0]->Value, 1);
    // The name is built from the group's attribute name, then _i_ and the item ID. Its value is
    // the item's ID on the loaded server 2, not on server 1.
    EXPECT_EQ(holder->Attributes[1]->Name, "prg_Line_i_Static.Int4");
    EXPECT_EQ(holder->Attributes[1]->Value, Value("OPCItemByName([Static.Int4], 2, 1)"));
    // A second load keeps the earlier attributes and adds its own behind them, even under names
    // already in use. With the extra argument it adds three, so the total is 5 and the group's
    // stands at index 3, after one new attribute.
    EXPECT_EQ(Value("OPCLoadConfiguration([" + file + "], [], [], Holder, 4)"), 3);
    EXPECT_EQ(holder->AttributeCount(), 5);
    EXPECT_EQ(holder->Attributes[3]->Name, "prg_Line");
    // A missing file gives 0 in place of a server ID, and the message names the full path.
    EXPECT_EQ(Value("OPCLoadConfiguration([" + file + ".none])"), 0);
    EXPECT_EQ(Text("OPCGetLastErrorMsg"), "OPCLoadConfiguration:File " + file + ".none does not exist.");
    std::filesystem::remove(file);
}

} // namespace
} // namespace kq
