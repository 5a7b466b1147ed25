// Late-bound calls from script on the sheet peer of the private session bus (started by the bus's
// activation when CreateOLE first asks for it).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>

#include "kernel/base/lang_texts.h"
#include "tests/links/com/com_test_main.h"

namespace kq::links {
namespace {

// Ends the program that owns Name on the session bus and waits until it has left.
void EndOwnerOf(const QString& name) {
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    const QDBusReply<uint> pid = bus->servicePid(name);
    ASSERT_TRUE(pid.isValid());
    ASSERT_EQ(kill(static_cast<pid_t>(pid.value()), SIGTERM), 0);
    ASSERT_TRUE(WaitForBusNameGone(name));
}

class LateBoundCallTest : public ComScriptTest {
protected:
    void SetUp() override {
        ComScriptTest::SetUp();
        sheet = Run("CreateOLE([net.korvantile.test.Sheet])").Number;
        ASSERT_GT(sheet, 0) << ::testing::PrintToString(TakeErrors());
    }

    long double sheet = 0;
};

TEST_F(LateBoundCallTest, CreateOleMakesTheObjectCurrent) {
    EXPECT_EQ(Run("Ole").Number, sheet);
    EXPECT_EQ(Run("OleExists(Ole)").Number, 1);
    EXPECT_TRUE(TakeErrors().empty());
}

// Each row assigns with Ole(Ole, [member], value[, type]) and reads the member back.
struct TAssignCase {
    const char* Assignment;
    const char* Reading;
    long double Number;
    const char* Text;
};

TEST_F(LateBoundCallTest, AssignsByTheValueKindAndType) {
    Run("Dim([s],1,[from a variable])");
    const TAssignCase cases[] = {
        {"Ole(Ole,[Visible],1)", "Ole(Ole,[Visible])", 1, ""},
        {"Ole(Ole,[Name],[abc])", "Ole(Ole,[Name])", 0, "abc"},
        {"Ole(Ole,[Count],7)", "Ole(Ole,[Count])", 7, ""},
        {"Ole(Ole,[Count],[7],1)", "Ole(Ole,[Count])", 0, ""}, // a text sent as a number sends 0
        {"Ole(Ole,[Count],[12])", "Ole(Ole,[Count])", 12, ""}, // the object reads the text as its number
        {"Ole(Ole,[Caption],s)", "Ole(Ole,[Caption])", 0, "from a variable"},
    };
    for (const TAssignCase& row : cases) {
        Run(row.Assignment);
        const TScriptResult result = Run(row.Reading);
        EXPECT_EQ(result.Number, row.Number) << row.Assignment;
        EXPECT_EQ(result.Text, row.Text) << row.Assignment;
        EXPECT_TRUE(TakeErrors().empty()) << row.Assignment;
    }
}

// Each row calls a path and gives its number and text results.
struct TPathCase {
    const char* Call;
    long double Number;
    const char* Text;
};

TEST_F(LateBoundCallTest, PassesThePathsArguments) {
    const TPathCase cases[] = {
        {"Ole(Ole,[Cells(1,2)])", 0, "R1C2"},
        {"Ole(Ole,[Cells( 3 , 4 )])", 0, "R3C4"},
        {"Ole(Ole,[Range([A1])])", 0, "range A1"},
        {"Ole(Ole,[F(,2)])", 0, "missing,2"},
        {"Ole(Ole,[F(1)])", 0, "1,missing"},
        {"Ole(Ole,[F([a],Ole)])", 0, "a,/net/korvantile/test/Sheet"},
        {"Ole(Ole,[Items.Item(1).Name])", 0, "item 1"},
        {"Ole(Ole,[Items().Item(2).Name])", 0, "item 2"},
        {"Ole(Ole,[Items.Count])", 3, ""},
        // The last out argument is the result, an empty value gives nothing.
        {"Ole(Ole,[Application.Run([42])])", 42, ""},
        {"Ole(Ole,[Application.Run([])])", 0, ""},
    };
    for (const TPathCase& row : cases) {
        const TScriptResult result = Run(row.Call);
        EXPECT_EQ(result.Number, row.Number) << row.Call;
        EXPECT_EQ(result.Text, row.Text) << row.Call;
        EXPECT_TRUE(TakeErrors().empty()) << row.Call;
    }
    EXPECT_EQ(Run("Ole").Number, sheet) << "a path ending in a text keeps the current object";
}

TEST_F(LateBoundCallTest, AnObjectAtTheEndBecomesCurrent) {
    const long double application = Run("Ole(Ole,[Application])").Number;
    EXPECT_GT(application, sheet);
    EXPECT_EQ(Run("Ole").Number, application);
    EXPECT_EQ(Run("Ole(Ole,[Name])").Text, "Sheet test application");
    EXPECT_TRUE(TakeErrors().empty());
}

// An in-out argument goes back to the variable given for it, an out argument before the result to
// the variable given at its place.
TEST_F(LateBoundCallTest, TextVariablesGetWhatTheObjectLeftInThem) {
    Run("Dim([t],1,[abc])");
    EXPECT_EQ(Run("Ole(Ole,[Upper(t)])").Number, 3);
    EXPECT_EQ(Run("t").Text, "ABC");
    Run("Dim([u],1,[])");
    EXPECT_EQ(Run("Ole(Ole,[Application.Run([5], u)])").Number, 5);
    EXPECT_EQ(Run("u").Text, "ran 5");
    EXPECT_TRUE(TakeErrors().empty());
}

// Each row reports one message and gives 0.
struct TFailureCase {
    const char* Call;
    std::string Message;
};

TEST_F(LateBoundCallTest, ReportsWhatCannotBeCalled) {
    const TFailureCase cases[] = {
        {"Ole(Ole,[Nope])", LangTextWith(8105, {"Nope"})},
        {"Ole(Ole,[Items.Nope.Name])", LangTextWith(8105, {"Nope"})},
        {"Ole(Ole,[Items.Item(1])", LangTextWith(8101, {"Items.Item(1"})},
        {"Ole(Ole,[Cells(1,(2)])", LangTextWith(8101, {"Cells(1,(2)"})},
        {"Ole(Ole,[Range(nosuchvariable)])", LangTextWith(8101, {"nosuchvariable"})},
        {"Ole(Ole,[Range(Ole(99999))])", LangTextWith(8101, {"Ole(99999)"})},
        {"Ole(Ole,[Matrix])", GetLangText(8103)},
        {"Ole(Ole,[Count.Name])", LangTextWith(8104, {"Count"})},
        {"Ole(Ole,[])", GetLangText(8102)},
    };
    for (const TFailureCase& row : cases) {
        const TScriptResult result = Run(row.Call);
        EXPECT_EQ(result.Number, 0) << row.Call;
        const std::vector<std::string> errors = TakeErrors();
        ASSERT_EQ(errors.size(), 1u) << row.Call;
        EXPECT_NE(errors[0].find(row.Message), std::string::npos) << row.Call << ": " << errors[0];
    }
    EXPECT_EQ(Run("Ole").Number, sheet);
}

TEST_F(LateBoundCallTest, RefusesNumbersOfNoLiveObject) {
    const std::string number = std::to_string(static_cast<long long>(sheet));
    Run("Ole(Ole,[Application])"); // the sheet's only holder lets it go
    const long double application = Run("Ole").Number;
    for (const std::string& stale : {number, std::string("99999"), std::string("0"), std::string("-1")}) {
        EXPECT_EQ(Run("Ole(" + stale + ")").Number, 0) << stale;
        EXPECT_EQ(Run("Ole(" + stale + ",[Name])").Text, "") << stale;
        EXPECT_EQ(Run("OleExists(" + stale + ")").Number, 0) << stale;
    }
    EXPECT_EQ(Run("Ole").Number, application);
}

TEST_F(LateBoundCallTest, ObjectVariablesHoldTheirObject) {
    Run("Dim([o],3,Ole)");
    const std::string sheetNumber = std::to_string(static_cast<long long>(sheet));
    Run("Ole(Ole,[Application])");
    EXPECT_EQ(Run("Ole(" + sheetNumber + ")").Number, sheet) << "the variable keeps the sheet alive";
    Run("Ole(Ole,[Application])");
    EXPECT_EQ(Run("Ole(o,[Items.Count])").Number, 3);
    EXPECT_EQ(Run("Ole(Ole,[Name])").Text, "Sheet test application") << "an object variable is not made current";
    EXPECT_EQ(Run("Ole(o,[F(Ole(o))])").Text, "/net/korvantile/test/Sheet,missing");
    EXPECT_EQ(Run("Ole([o])").Number, sheet) << "a text that names an object variable";
    EXPECT_EQ(Run("OleExists(o)").Number, 1);
    EXPECT_THAT(TakeErrors(), ::testing::IsEmpty());
}

// An object belongs to the program that made it: once that program has ended, another one that took
// over its bus name does not answer for it; a new CreateOLE reaches the new program.
TEST_F(LateBoundCallTest, AnObjectEndsWithTheProgramThatServedIt) {
    Run("Dim([o],3,Ole)");
    EndOwnerOf(QStringLiteral("net.korvantile.test.Sheet"));
    Run("Dim([n],3,CreateOLE([net.korvantile.test.Sheet]))"); // another sheet program takes the name
    ASSERT_THAT(TakeErrors(), ::testing::IsEmpty());
    EXPECT_EQ(Run("OleExists(o)").Number, 0);
    EXPECT_EQ(Run("Ole(o,[Name])").Text, "");
    const std::vector<std::string> errors = TakeErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0], ::testing::HasSubstr("(net.korvantile.test.Sheet) has ended"));
    EXPECT_EQ(Run("OleExists(n)").Number, 1);
    EXPECT_EQ(Run("Ole(n,[Name])").Text, "Sheet1");
    EXPECT_THAT(TakeErrors(), ::testing::IsEmpty());
}

TEST_F(LateBoundCallTest, ObjectsThatCannotBeCreatedAreReported) {
    EXPECT_EQ(Run("CreateOLE([net.korvantile.test.Missing])").Number, 0);
    EXPECT_EQ(TakeErrors().size(), 1u);
    EXPECT_EQ(Run("Ole").Number, sheet);
}

} // namespace
} // namespace kq::links
