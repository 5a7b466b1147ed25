// DDE conversations with server peers on the private session bus, which each test starts itself.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QProcess>
#include <QTimer>

#include "builtins/ole_dde.h"
#include "tests/links/com/com_test_main.h"

namespace kq::links {
namespace {

// A DDE server peer on bus name Name, ended with the test.
class TDdeServer {
public:
    explicit TDdeServer(const QString& name) : Name(name) {
        Process_.start(QStringLiteral(KQ_BUS_PEER), {QStringLiteral("dde"), name});
        Running = WaitForBusName(name);
    }
    ~TDdeServer() {
        Process_.kill();
        Process_.waitForFinished(5000);
    }
    void Kill() {
        Process_.kill();
        Process_.waitForFinished(5000);
    }

    const QString Name;
    bool Running = false;

private:
    QProcess Process_;
};

class DdeTest : public ComScriptTest {
protected:
    void SetUp() override {
        ComScriptTest::SetUp();
        gDdeConversation = 0;
        ASSERT_TRUE(prices.Running);
        dde().RetryPauseMs = 1;
    }
    void TearDown() override {
        gDdeConversation = 0;
        ComScriptTest::TearDown();
    }
    TDdeConversations& dde() { return static_cast<TDdeConversations&>(live->Dde()); }

    TDdeServer prices{QStringLiteral("net.korvantile.test.Prices")};
};

TEST_F(DdeTest, BuiltinsHoldOneConversation) {
    EXPECT_EQ(Run("DDEReady").Number, 0);
    EXPECT_EQ(Run("DDEOpen([net.korvantile.test.Prices],[Prices])").Number, 1);
    EXPECT_EQ(Run("DDEOpen([net.korvantile.test.Prices],[Prices])").Number, 0) << "not reopened while open";
    EXPECT_EQ(Run("DDEReady").Number, 1);
    EXPECT_EQ(Run("DDERead([price])").Text, "42") << "trailing CR LF removed";
    Run("DDEWrite([volume],[1500])");
    EXPECT_EQ(Run("DDERead([volume])").Text, "1500");
    EXPECT_EQ(Run("DDEExecute([[Recalculate]])").Number, 1);
    EXPECT_EQ(Run("DDERead([last macro])").Text, "[Recalculate]");
    EXPECT_EQ(Run("DDEExecute([[Fail]])").Number, 0);
    EXPECT_THAT(TakeErrors(), ::testing::IsEmpty());
    EXPECT_EQ(Run("DDEClose").Number, 1);
    EXPECT_EQ(Run("DDEClose").Number, 0);
    EXPECT_EQ(Run("DDEReady").Number, 0);
}

// Each row: a built-in call that fails and the message it reports.
TEST_F(DdeTest, BuiltinsReportFailures) {
    const std::pair<const char*, const char*> unopened[] = {
        {"DDERead([price])", "DDE not open"},
        {"DDEWrite([price],[1])", "DDE not open"},
        {"DDEExecute([[Run]])", "DDE not open"},
    };
    for (const auto& [call, message] : unopened) {
        EXPECT_EQ(Run(call).Number, 0) << call;
        EXPECT_THAT(TakeErrors(), ::testing::ElementsAre(::testing::HasSubstr(message))) << call;
    }
    ASSERT_EQ(Run("DDEOpen([net.korvantile.test.Prices],[Prices])").Number, 1);
    const std::pair<const char*, const char*> refused[] = {
        {"DDERead([empty])", "DDE read not succesfull"},
        {"DDEWrite([locked],[1])", "DDE write not succesfull"},
    };
    for (const auto& [call, message] : refused) {
        EXPECT_EQ(Run(call).Text, "") << call;
        EXPECT_THAT(TakeErrors(), ::testing::ElementsAre(::testing::HasSubstr(message))) << call;
    }
}

// Each row: a step that the server never answers and the member named. The break key (its count
// raised as its watch raises it) ends the wait with the message of every call over the bus, in place
// of the step's own failure text; the script's break is then answered as any break is (without
// windows: the script stops, which the error trace names), so the call after the step gives nothing.
TEST_F(DdeTest, TheBreakKeyEndsTheWaitForAStep) {
    ASSERT_EQ(Run("DDEOpen([net.korvantile.test.Prices],[Prices])").Number, 1);
    const std::pair<const char*, const char*> steps[] = {
        {"DDERead([slow])", "Request"},
        {"DDEWrite([slow],[1])", "Poke"},
        {"DDEExecute([[Slow]])", "Execute"},
    };
    for (const auto& [step, member] : steps) {
        QTimer::singleShot(200, [this] { ++interpreter.BreakCounter; });
        EXPECT_EQ(Run(std::string("Do(") + step + ", Sqrt(49))").Number, 0) << step;
        EXPECT_THAT(TakeErrors(), ::testing::ElementsAre(
                                      ::testing::HasSubstr(std::string("The break key ended the wait for "
                                                                       "net.korvantile.test.Prices to answer ") +
                                                           member),
                                      "The running script was interrupted."))
            << step;
        interpreter.BreakCounter = 0;
    }
    EXPECT_EQ(Run("DDERead([price])").Text, "42") << "the conversation goes on";
}

// The break key ends the wait of an open too, with the same message, and the open is not tried again.
TEST_F(DdeTest, TheBreakKeyEndsTheWaitOfAnOpen) {
    QObject context;
    QTimer::singleShot(200, &context, [this] { ++interpreter.BreakCounter; });
    // Should the break not end the open, the server's end does.
    QTimer::singleShot(5000, &context, [this] { prices.Kill(); });
    EXPECT_EQ(Run("DDEOpen([net.korvantile.test.Prices],[Silent])").Number, 0);
    EXPECT_THAT(TakeErrors(), ::testing::ElementsAre(::testing::HasSubstr(
                                  "The break key ended the wait for net.korvantile.test.Prices to answer Introspect")));
    EXPECT_EQ(dde().LastLinkAttempts(), 1);
    EXPECT_EQ(Run("DDEReady").Number, 0);
    interpreter.BreakCounter = 0;
}

TEST_F(DdeTest, SlotsFollowTheOpens) {
    const int first = dde().DdeOpenConversation("net.korvantile.test.Prices", "Prices");
    EXPECT_EQ(first, 1);
    EXPECT_EQ(dde().DdeOpenConversation("net.korvantile.test.Prices", "Prices"), first) << "the same conversation";
    EXPECT_EQ(dde().LastLinkAttempts(), 0);
    TDdeServer quotes(QStringLiteral("net.korvantile.test.Quotes"));
    ASSERT_TRUE(quotes.Running);
    EXPECT_EQ(dde().DdeOpenConversation("net.korvantile.test.Quotes", "Prices"), 1) << "the first one freed";
    std::string text;
    EXPECT_TRUE(dde().DdeReadItem(1, "price", text));
    EXPECT_EQ(text, "42\r\n");
    EXPECT_FALSE(dde().DdeReadItem(1, "empty", text));
    EXPECT_EQ(text, "");
    text = "kept";
    EXPECT_FALSE(dde().DdeReadItem(2, "price", text));
    EXPECT_EQ(text, "kept") << "an empty slot leaves the text alone";
    EXPECT_FALSE(dde().DdeWriteItem(2, "price", "1"));
    EXPECT_FALSE(dde().DdeExecuteMacro(2, "[Run]"));
    dde().DdeCloseConversation(0);
    dde().DdeCloseConversation(21);
    EXPECT_TRUE(dde().Occupied(1));
    dde().DdeCloseConversation(1);
    EXPECT_FALSE(dde().Occupied(1));
}

TEST_F(DdeTest, AServerThatIsNotRunningIsTriedElevenTimes) {
    ASSERT_EQ(dde().DdeOpenConversation("net.korvantile.test.Prices", "Prices"), 1);
    EXPECT_EQ(dde().DdeOpenConversation("net.korvantile.test.Nobody", "Prices"), 0);
    EXPECT_EQ(dde().LastLinkAttempts(), 11);
    for (int slot = 1; slot <= 20; ++slot) EXPECT_FALSE(dde().Occupied(slot)) << slot;
    EXPECT_EQ(dde().DdeOpenConversation("net.korvantile.test.Prices", "No such topic"), 0);
}

TEST_F(DdeTest, TheServerEndsTheConversation) {
    ASSERT_EQ(Run("DDEOpen([net.korvantile.test.Prices],[Prices])").Number, 1);
    EXPECT_EQ(Run("DDEExecute([[Quit]])").Number, 1);
    ASSERT_TRUE(WaitForBusNameGone(prices.Name));
    std::string text;
    EXPECT_FALSE(dde().DdeReadItem(1, "price", text));
    EXPECT_EQ(text, "");
    EXPECT_TRUE(dde().Occupied(1)) << "the slot stays until closed or passed over";
    EXPECT_EQ(dde().DdeOpenConversation("net.korvantile.test.Prices", "Prices"), 0);
    EXPECT_FALSE(dde().Occupied(1));
}

TEST_F(DdeTest, TopicsBecomeObjectPaths) {
    EXPECT_EQ(DdeTopicPath("Prices"), "/Prices");
    EXPECT_EQ(DdeTopicPath("Sheet 1/a.b"), "/Sheet_201_2fa_2eb");
    EXPECT_EQ(DdeTopicPath(""), "/");
}

} // namespace
} // namespace kq::links
