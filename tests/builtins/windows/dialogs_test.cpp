/*
 * Checks what the dialog built-ins return and which boxes they show. One test runs with the
 * headless default; the others install an environment that takes input from a queue and records
 * each message and input box in order, so that repeated questions can be followed. A rejected
 * input is asked for again, and an empty queue then acts as Cancel.
 */
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kernel/base/lang_texts.h"
#include "kernel/services/headless_environment_services.h"
#include "kernel/services/service_registry.h"
#include "tests/builtins/script_test_fixture.h"

namespace kq {
namespace {

// Answers the input boxes from a list (an empty list cancels) and keeps every box shown.
class AnsweringEnvironment : public HeadlessEnvironmentServices {
public:
    int ShowMessageBox(const std::string& text, int type) override {
        Shown.push_back(std::to_string(type) + ":" + text);
        return 1;
    }
    bool InputQuery(const std::string& caption, const std::string& prompt, std::string& text) override {
        Shown.push_back(caption + "|" + prompt + "|" + text);
        // Returning before text is assigned leaves the caller's text as it was, as a cancelled box
        // does.
        if (Answers.empty()) return false;
        text = Answers.front();
        Answers.pop_front();
        return true;
    }
    TAnswer AskWarning(const std::string&, TQuestionButtons) override { return Answer; }

    std::deque<std::string> Answers;
    std::vector<std::string> Shown;
    TAnswer Answer = TAnswer::NotShown;
};

class DialogsTest : public ScriptTest {};

TEST_F(DialogsTest, WithoutADisplayEveryBoxGivesTheAnswerOfABoxClosedAtOnce) {
    // Msg gives 1 without a type and with type 3, but 0 with type 4. Confirmync gives 2, its
    // number for Cancel, and the two inputs give back their initial value.
    const struct {
        const char* Script;
        long double Number;
        const char* Text;
    } cases[] = {
        {"Msg([hello])", 1, ""},
        {"Msg([hello], 3)", 1, ""},
        {"Msg([hello], 4)", 0, ""},
        {"Confirm([sure?])", 0, ""},
        {"Confirmync([sure?])", 2, ""},
        {"InputText([start], [name], 1, 10)", 0, "start"},
        {"InputNum(2.5, [count], 0, 10, 1)", 2.5, ""},
    };
    for (const auto& c : cases) {
        const TScriptResult result = Run(c.Script);
        EXPECT_EQ(result.Number, c.Number) << c.Script;
        EXPECT_EQ(result.Text, c.Text) << c.Script;
    }
    EXPECT_TRUE(TakeErrors().empty());
}

class AnsweredDialogsTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        auto environment = std::make_unique<AnsweringEnvironment>();
        // Taken before the move, since the installed services own the object; it may be used until
        // TearDown.
        Answering = environment.get();
        previous_ = InstallEnvironmentServices(std::move(environment));
    }
    void TearDown() override {
        InstallEnvironmentServices(std::move(previous_));
        ScriptTest::TearDown();
    }
    AnsweringEnvironment* Answering = nullptr;

private:
    std::unique_ptr<EnvironmentServices> previous_;
};

TEST_F(AnsweredDialogsTest, InputTextAsksAgainFromTheInitialTextUntilTheLengthFits) {
    Answering->Answers = {"x", "long enough"};
    EXPECT_EQ(Run("InputText([start], [name], 2, 20)").Text, "long enough");
    // "x" is shorter than 2, so a warning with the bounds follows, and the second box starts from
    // "start" again, not from "x".
    EXPECT_EQ(Answering->Shown,
              (std::vector<std::string>{GetLangText(4903) + "|name|start",
                                        "2:" + GetLangText(4904) + " 2 " + GetLangText(4905) + " 20 " +
                                            GetLangText(4906),
                                        GetLangText(4903) + "|name|start"}));
}

// The bounds count characters, not the bytes of their UTF-8.
TEST_F(AnsweredDialogsTest, InputTextBoundsCountCharacters) {
    // "é" takes two bytes, so a byte count would accept it at once, and "àéîõ" takes eight, which
    // would exceed 5.
    Answering->Answers = {"é", "éè"};
    EXPECT_EQ(Run("InputText([start], [name], 2, 5)").Text, "éè");
    EXPECT_EQ(Answering->Shown.size(), 3u); // "é" alone is one character: asked again
    Answering->Shown.clear();
    Answering->Answers = {"àéîõ"};
    EXPECT_EQ(Run("InputText([start], [name], 2, 5)").Text, "àéîõ");
    EXPECT_EQ(Answering->Shown.size(), 1u);
}

TEST_F(AnsweredDialogsTest, InputNumKeepsTheRejectedTextAndCancelGivesTheLastNumberConfirmed) {
    // 50 is above 10, so the warning comes up and the second box starts with the rejected 50. The
    // queue is then empty, which cancels, and the result is 50: the last number confirmed, even
    // though it is out of range.
    Answering->Answers = {"50"};
    EXPECT_EQ(Run("InputNum(2, [count], 0, 10, 1)").Number, 50);
    EXPECT_EQ(Answering->Shown, (std::vector<std::string>{GetLangText(4907) + "|count|2.0",
                                                          "2:" + GetLangText(4908) + " 0.0 " +
                                                              GetLangText(4909) + " 10.0",
                                                          GetLangText(4907) + "|count|50"}));
    Answering->Answers = {"7"};
    EXPECT_EQ(Run("InputNum(2, [count], 0, 10, 0)").Number, 7);
}

TEST_F(AnsweredDialogsTest, ConfirmyncGivesOneForYesZeroForNoTwoForCancel) {
    // A box that could not be shown counts as cancelled, not as No.
    const std::pair<TAnswer, long double> cases[] = {
        {TAnswer::Yes, 1}, {TAnswer::No, 0}, {TAnswer::Cancel, 2}, {TAnswer::NotShown, 2}};
    for (const auto& [answer, expected] : cases) {
        Answering->Answer = answer;
        EXPECT_EQ(Run("Confirmync([go on?])").Number, expected);
    }
}

} // namespace
} // namespace kq
