// Texts that a script hands on to the session bus: the forms the bus accepts, and the built-ins fed
// with texts it refuses, which fail as script errors while the program goes on (libdbus would end
// the whole process on a malformed name).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QProcess>

#include <string>

#include "builtins/ole_dde.h"
#include "kernel/script/script_variable.h"
#include "links/com/bus_names.h"
#include "links/com/dde_conversations.h"
#include "tests/links/com/com_test_main.h"

namespace kq::links {
namespace {

using namespace std::string_literals;

struct TNameCase {
    std::string Text;
    bool BusName, Path, Interface, Member, Text_;
};

TEST(BusNameTest, TellsTheFormsTheBusAccepts) {
    const std::string longName = "a." + std::string(254, 'b');
    const TNameCase cases[] = {
        // text                         bus name path   interface member  text
        {"org.example.Sheet",            true,  false, true,  false, true},
        {"org.ex-ample.Sheet",           true,  false, false, false, true},
        {":1.42",                        true,  false, false, false, true},
        {"Excel",                        false, false, false, true,  true},
        {"",                             false, false, false, false, true},
        {"1abc.def",                     false, false, false, false, true},
        {"abc.1def",                     false, false, false, false, true},
        {"..",                           false, false, false, false, true},
        {"a..b",                         false, false, false, false, true},
        {"a.b.",                         false, false, false, false, true},
        {longName.substr(0, 255),        true,  false, true,  false, true},
        {longName,                       false, false, false, false, true},
        {"/",                            false, true,  false, false, true},
        {"/a/b_1/C",                     false, true,  false, false, true},
        {"/a//b",                        false, false, false, false, true},
        {"/a/",                          false, false, false, false, true},
        {"/a.b",                         false, false, false, false, true},
        {"Get_Value2",                   false, false, false, true,  true},
        {"a b",                          false, false, false, false, true},
        {"a\0b"s,                        false, false, false, false, false},
        {"caf\xc3\xa9",                  false, false, false, false, true},
        {"\xf0\x9f\x98\x80",             false, false, false, false, true},
        {"\xff\xfe",                     false, false, false, false, false},
        {"\xc3",                         false, false, false, false, false},
        {"\xc0\xaf",                     false, false, false, false, false}, // overlong "/"
        {"\xed\xa0\x80",                 false, false, false, false, false}, // a surrogate half
        {"\xf4\x90\x80\x80",             false, false, false, false, false}, // beyond U+10FFFF
    };
    for (const TNameCase& row : cases) {
        const std::string shown = ::testing::PrintToString(row.Text);
        EXPECT_EQ(IsBusName(row.Text), row.BusName) << shown;
        EXPECT_EQ(IsObjectPath(row.Text), row.Path) << shown;
        EXPECT_EQ(IsInterfaceName(row.Text), row.Interface) << shown;
        EXPECT_EQ(IsMemberName(row.Text), row.Member) << shown;
        EXPECT_EQ(IsBusText(row.Text), row.Text_) << shown;
    }
}

// A DDE server and the sheet on the bus, and the script variable n that each case fills.
class BusNameScriptTest : public ComScriptTest {
protected:
    void SetUp() override {
        ComScriptTest::SetUp();
        gDdeConversation = 0;
        static_cast<TDdeConversations&>(live->Dde()).RetryPauseMs = 1;
        server_.start(QStringLiteral(KQ_BUS_PEER), {QStringLiteral("dde"), QStringLiteral("net.korvantile.test.Names")});
        ASSERT_TRUE(WaitForBusName(QStringLiteral("net.korvantile.test.Names")));
        sheet = Run("CreateOLE([net.korvantile.test.Sheet])").Number;
        ASSERT_GT(sheet, 0) << ::testing::PrintToString(TakeErrors());
        Run("Dim([n], vbString, [])");
        name = interpreter.FindVariable("n");
        ASSERT_NE(name, nullptr);
    }
    void TearDown() override {
        gDdeConversation = 0;
        server_.kill();
        server_.waitForFinished(5000);
        ComScriptTest::TearDown();
    }

    std::string Sheet() const { return std::to_string(static_cast<int>(sheet)); }

    long double sheet = 0;
    TScriptVariable* name = nullptr;

private:
    QProcess server_;
};

// The odd texts a script may give: each reaches the built-ins as a variable, so that a NUL and bytes
// that are no UTF-8 get there too. The bus is asked nothing for a name it would refuse.
const std::string kOddNames[] = {
    "Excel", "", "1abc.def", "..", "a." + std::string(254, 'b'), "/a//b", "a\0b"s, "\xff\xfe" "Sheet1",
};

TEST_F(BusNameScriptTest, NamesTheBusRefusesFailAndTheProgramGoesOn) {
    for (const std::string& odd : kOddNames) {
        const std::string shown = ::testing::PrintToString(odd);
        name->Text = odd;
        EXPECT_EQ(Run("CreateOLE(n)").Number, 0) << shown;
        EXPECT_FALSE(TakeErrors().empty()) << shown << ": CreateOLE reports its failure";
        EXPECT_EQ(Run("Ole(" + Sheet() + ", n)").Number, 0) << shown;
        EXPECT_FALSE(TakeErrors().empty()) << shown << ": a member of the name";
        gDdeConversation = 0;
        EXPECT_EQ(Run("DDEOpen(n, [Prices])").Number, 0) << shown;
        EXPECT_EQ(Run("DDEOpen(n, n)").Number, 0) << shown;
        EXPECT_TRUE(TakeErrors().empty()) << shown << ": DDEOpen answers 0 without a message";
    }
    // Object paths after the bus name.
    for (const char* path : {"//a//b", "/a/", "/a.b", "/a b"}) {
        name->Text = std::string("net.korvantile.test.Sheet") + path;
        EXPECT_EQ(Run("CreateOLE(n)").Number, 0) << path;
        EXPECT_FALSE(TakeErrors().empty()) << path;
    }
    // The program still talks to the bus.
    EXPECT_EQ(Run("Ole(" + Sheet() + ", [Range([A1])])").Text, "range A1");
}

// Texts that are no UTF-8 or hold a NUL are refused as arguments, items and macros; others go as
// they are.
TEST_F(BusNameScriptTest, ArgumentTextsMustBeUtf8WithoutNul) {
    ASSERT_EQ(Run("DDEOpen([net.korvantile.test.Names], [Prices])").Number, 1) << ::testing::PrintToString(TakeErrors());
    const std::pair<std::string, bool> cases[] = {
        {"A1", true}, {"caf\xc3\xa9", true}, {"a\0b"s, false}, {"\xff\xfe", false}, {"\xc3", false},
    };
    for (const auto& [text, valid] : cases) {
        const std::string shown = ::testing::PrintToString(text);
        name->Text = text;
        EXPECT_EQ(Run("Ole(Ole, [Range(n)])").Text, valid ? "range " + text : "") << shown;
        EXPECT_EQ(TakeErrors().empty(), valid) << shown;
        Run("DDEWrite(n, n)");
        Run("DDERead(n)");
        Run("DDEExecute(n)");
        TakeErrors();
    }
    EXPECT_EQ(Run("DDERead([price])").Text, "42") << "the conversation goes on";
}

} // namespace
} // namespace kq::links
