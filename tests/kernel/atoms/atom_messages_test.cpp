// Messages between atoms (SendAtomMessage) and channel connections from parameters, as the built-ins
// use them.

#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kernel/base/lang_texts.h"
#include "kernel/atoms/atom_channels.h"
#include "kernel/atoms/builtin_routines.h"
#include "kernel/simulation/simulator.h"
#include "tests/kernel/simulation/simulator_fixture.h"

namespace kq {
namespace {

// A mark is the link between a trigger's code, set with SetCode, and the C++ callback registered
// under the same number with OnMark. The two marks must differ, because the chain fixture
// registers kEchoMark while the callback of kSeenMark is still registered.
constexpr int kSeenMark = 1;
constexpr int kEchoMark = 2;
constexpr int kAnyParamsId = 793; // gDraw: a call node with any number of parameters

// What the receiver's OnMessage code saw.
struct TSeen {
    std::string Text;
    // The receiver's own input number, or 0 when the message was sent directly.
    std::int32_t Port = 0;
    // 1 for a message sent from outside any OnMessage code.
    std::int32_t Depth = 0;
    // The name is copied as text, with "-" standing for a null Involved.
    std::string Involved;
};

class AtomMessageTest : public SimulatorTest {
protected:
    // The sender gets two outputs and the receiver three inputs, with output 2 linked to input 3.
    // The two numbers differ, so a port taken from the wrong end of the link shows up in the
    // checks.
    void SetUp() override {
        SimulatorTest::SetUp();
        Sender = Make(Model, "Sender");
        Receiver = Make(Model, "Receiver");
        SetChannelCount(*Sender, 0, 2);
        SetChannelCount(*Receiver, 3, 0);
        ConnectChannels(Sender, 2, Receiver, 3);
        SetCode(Receiver, TAtomTrigger::OnMessage, kSeenMark);
        OnMark(kSeenMark, [this] {
            seen.push_back({Sim->MessageText, Sim->MessagePort, Sim->MessageDepth,
                            Sim->Handler.Involved != nullptr ? Sim->Handler.Involved->Name : "-"});
        });
        // Values of an imagined outer message. A send overwrites them while the receiver's code
        // runs and must put them back, which ExpectStateRestored checks.
        Sim->MessagePort = 7;
        Sim->MessageText = "outer";
    }

    // Runs Function on the compiled Script's call node.
    template <class F> void OnNode(const std::string& script, F function) {
        // The node belongs to this helper and is freed as soon as the function returns, so the
        // function must not keep a pointer to it.
        PScriptNode node = interpreter.CompileText(script);
        ASSERT_NE(node, nullptr) << script;
        function(node);
        FreeExprNode(node);
    }

    // One error line was reported, and it ends with the nesting-limit text (the event prefix of a
    // trigger may stand before it).
    void ExpectLimitReported() {
        // The nesting test calls this once per limit and expects a single line each time, so it
        // relies on TakeErrors handing over only the lines added since the previous call.
        const std::vector<std::string> lines = TakeErrors();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(lines[0].ends_with(GetLangText(3529))) << lines[0];
    }

    void ExpectStateRestored() {
        EXPECT_EQ(Sim->MessageDepth, 0);
        EXPECT_EQ(Sim->MessagePort, 7);
        EXPECT_EQ(Sim->MessageText, "outer");
    }

    TAtom* Sender = nullptr;
    TAtom* Receiver = nullptr;
    std::vector<TSeen> seen;
};

// The fourth argument chooses the way: false goes through the sender's output 2 and arrives at
// port 3, true goes straight to the receiver and arrives at port 0. Without a node the text is
// "notify"; with one it is the value of the second parameter, so 2.5 arrives as "2.5".
TEST_F(AtomMessageTest, ReceiverSeesTextChannelAndSender) {
    SendAtomMessage(Sender, Receiver, 2, false, nullptr);
    SendAtomMessage(Sender, Receiver, 2, true, nullptr);
    OnNode("gDraw(0, [hello])", [&](TScriptNode* node) { SendAtomMessage(Sender, Receiver, 2, true, node); });
    OnNode("gDraw(0, 2.5)", [&](TScriptNode* node) { SendAtomMessage(Sender, Receiver, 2, true, node); });
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].Text, "notify");
    EXPECT_EQ(seen[0].Port, 3) << "the receiver's input at which the sender's output is connected";
    EXPECT_EQ(seen[0].Depth, 1);
    EXPECT_EQ(seen[0].Involved, "Sender");
    EXPECT_EQ(seen[1].Port, 0) << "a direct message comes through no channel";
    EXPECT_EQ(seen[2].Text, "hello");
    EXPECT_EQ(seen[3].Text, "2.5");
    ExpectStateRestored();
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(AtomMessageTest, UnconnectedOutputIsReportedAndStateKept) {
    // The fixture links output 2 and leaves output 1 free, so whatever OutputAtom finds at the
    // free output is passed on as the receiver.
    SendAtomMessage(Sender, OutputAtom(Sender, 1), 1, false, nullptr);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{GetLangText(3528)});
    ExpectStateRestored();
}

// A receiver whose OnMessage code sends a message to itself: the chain nests until the limit.
class MessageChainTest : public AtomMessageTest {
protected:
    // The base SetUp must run first, since it creates the receiver and gives it the code that is
    // replaced here. With the echo code in place, seen stays empty.
    void SetUp() override {
        AtomMessageTest::SetUp();
        SetCode(Receiver, TAtomTrigger::OnMessage, kEchoMark);
        OnMark(kEchoMark, [this] {
            char local = 0;
            // The address is stored before the nested send, so entry 0 belongs to depth 1 and the
            // entries follow the depth. The recursion has no end of its own: it stops when
            // SendAtomMessage refuses to go deeper.
            stackAt.push_back(reinterpret_cast<std::uintptr_t>(&local));
            SendAtomMessage(Receiver, Receiver, 0, true, nullptr);
        });
    }
    std::vector<std::uintptr_t> stackAt; // a local's address at each depth
};

TEST_F(MessageChainTest, NestingStopsBelowTheLimitAndStopsTheRun) {
    // A message is delivered while its depth is below the limit. With limit 5, depths 1 to 4 run
    // and the fifth send is refused; with limit 1 even the first send is refused.
    const std::pair<std::int32_t, std::size_t> cases[] = {{1000, 999}, {5, 4}, {1, 0}};
    for (const auto& [limit, delivered] : cases) {
        gPreferences.MessageNesting = limit;
        stackAt.clear();
        // Set again in each round, because the refused message ends the run: Running becomes false
        // and RunUntil drops from 100 to the present time, 12.
        Sim->Running = true;
        Sim->Time = 12;
        Sim->RunUntil = 100;
        SendAtomMessage(Sender, Receiver, 2, false, nullptr);
        EXPECT_EQ(stackAt.size(), delivered) << limit;
        ExpectLimitReported();
        EXPECT_FALSE(Sim->Running);
        EXPECT_EQ(Sim->RunUntil, 12);
        ExpectStateRestored();
    }
}

// The stack that one nesting level takes, measured between depth 1 and depth 100: 1000 levels must
// take less than half of the main thread's 8 MiB, also in the sanitizer build.
TEST_F(MessageChainTest, ThousandNestedMessagesFitTheMainThreadStack) {
    SendAtomMessage(Sender, Receiver, 0, true, nullptr);
    ASSERT_EQ(stackAt.size(), 999u);
    TakeErrors();
    // Entries 0 and 100 are 100 levels apart. The subtraction is unsigned and counts on a stack
    // that grows towards lower addresses.
    const std::uintptr_t perLevel = (stackAt[0] - stackAt[100]) / 100;
    RecordProperty("StackBytesPerMessageLevel", std::to_string(perLevel));
    constexpr std::uintptr_t kMainThreadStack = 8u << 20;
    // Half of 8 MiB is 4194304 bytes, so a level may take at most 4194 bytes.
    EXPECT_LT(perLevel * 1000, kMainThreadStack / 2) << perLevel << " bytes per level";
}

// The whole chain on a thread whose stack is the main thread's default size.
TEST_F(MessageChainTest, ThousandNestedMessagesRunOnAnEightMebibyteStack) {
    // A pthread is used because std::thread offers no way to choose the stack size.
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, 8u << 20), 0);
    pthread_t thread;
    // The thread gets only the address of this local, so the join must come before the end of the
    // test body. The join also makes the entries in stackAt visible to this thread.
    std::function<void()> chain = [this] { SendAtomMessage(Sender, Receiver, 0, true, nullptr); };
    auto run = [](void* body) -> void* {
        (*static_cast<std::function<void()>*>(body))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, run, &chain), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    EXPECT_EQ(stackAt.size(), 999u);
    ExpectLimitReported();
}

TEST_F(AtomMessageTest, ConnectTakesTheReceiverFromParameterFour) {
    SetChannelCount(*Receiver, 3, 1);
    Sim->Handler.CurrentAtom = Receiver;
    // Parameter 1 is the sender's output, parameter 3 the receiver's input and parameter 4 the
    // receiver, where c stands for Handler.CurrentAtom. The receiver also becomes
    // Handler.LastAtom.
    OnNode("gDraw(1, 0, 2, c)", [&](TScriptNode* node) { ConnectChannelsFromParams(Sender, node); });
    EXPECT_EQ(OutputAtom(Sender, 1), Receiver);
    EXPECT_EQ(InputAtom(Receiver, 2), Sender);
    EXPECT_EQ(Sim->Handler.LastAtom, Receiver);

    // With Involved null, i names no atom. The error line shows the call without the spaces of the
    // script, and output 2 keeps its old link although the failed call named it.
    Sim->Handler.Involved = nullptr;
    OnNode("gDraw(2, 0, 1, i)", [&](TScriptNode* node) { ConnectChannelsFromParams(Sender, node); });
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{GetLangText(3531) + " gDraw(2,0,1,i)"});
    EXPECT_EQ(InputAtom(Receiver, 1), nullptr);
    EXPECT_EQ(OutputAtom(Sender, 2), Receiver) << "the link made in the fixture stays";
}

TEST_F(AtomMessageTest, RestoredConnectionMayListen) {
    SetChannelCount(*Receiver, 3, 0);
    // The third argument is the receiver's input, and the flag after it is stored as Listening on
    // that input's channel pair.
    RestoreChannelConnection(1, Sender, 1, true, Receiver);
    EXPECT_EQ(InputAtom(Receiver, 1), Sender);
    EXPECT_TRUE(ChannelPair(Receiver, 1)->Listening);
    RestoreChannelConnection(1, Sender, 2, false, nullptr); // a missing atom: nothing
    EXPECT_EQ(InputAtom(Receiver, 2), nullptr);
    RestoreChannelConnection(1, Sender, 2, false, Receiver);
    EXPECT_EQ(InputAtom(Receiver, 2), Sender);
    EXPECT_FALSE(ChannelPair(Receiver, 2)->Listening);
}

} // namespace
} // namespace kq
