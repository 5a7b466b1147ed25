/*
 * Tests how a tree of script nodes is written back as source text. The fixture builds the trees by
 * hand, linking parents and parameters, and Render returns only the text. Other tests also read
 * the records that tie a node to its span in that text. The last test covers attaching the
 * finished block to the top node of a statement.
 */
#include "kernel/authoring/statement_text.h"

#include <gtest/gtest.h>

#include <deque>

#include "tests/kernel/script/interpreter_fixture.h"

namespace kq {
namespace {

// Builds statements by hand from user functions of any name, numbers, texts and variables.
class StatementText : public InterpreterTest {
protected:
    TScriptNode* Call(const std::string& name, std::vector<TScriptNode*> params) {
        // FunctionId gives 0 for an unknown name, so a function is registered on first use. The
        // range of 0 to 255 parameters lets a test pass as many as it likes.
        if (interpreter.FunctionId(name) == 0)
            interpreter.RegisterFunction(name, interpreter.Categories().front(), "", "", "1", 0, 255, false, false, true, "User");
        TScriptNode& node = NewNode(0);
        node.FunctionId = static_cast<std::uint16_t>(interpreter.FunctionId(name));
        node.Params = std::move(params);
        // The parent link is what lets AttachDebugNodeInfo get from a parameter up to the top of
        // the statement.
        for (TScriptNode* param : node.Params)
            param->Parent = &node;
        return &node;
    }
    TScriptNode* Number(long double value) {
        TScriptNode& node = NewNode(kNodeNumber);
        node.Value = value;
        return &node;
    }
    TScriptNode* Text(const std::string& text) {
        TScriptNode& node = NewNode(kNodeText);
        node.Text = text;
        return &node;
    }
    TScriptNode* Variable(const std::string& name) {
        auto variable = std::make_unique<TScriptVariable>();
        variable->Name = name;
        TScriptNode& node = NewNode(kNodeVariable);
        // The raw pointer stays valid after the move below, because moving a unique_ptr does not
        // move the variable it owns.
        node.Variable = variable.get();
        interpreter.Variables.push_back(std::move(variable));
        return &node;
    }
    std::string Render(const TScriptNode* top) { return RenderStatement(&interpreter, top).SourceText; }

private:
    TScriptNode& NewNode(std::uint8_t flags) {
        TScriptNode& node = nodes_.emplace_back();
        // Nodes made here count as linked; a node without this flag gets no debug block, as the
        // last test shows.
        node.Flags = static_cast<std::uint8_t>(flags | kNodeLinked);
        return node;
    }
    // Owns the nodes. A deque keeps references valid when it grows at the end, which the raw
    // pointers in Params and Parent rely on; a vector could move its elements and leave them
    // dangling.
    std::deque<TScriptNode> nodes_;
};

TEST_F(StatementText, LeavesAreWrittenAsScriptText) {
    // Numbers keep 15 significant digits. A lone carriage return, a lone line feed and the pair
    // all come out as the pair. The leading blank of a variable name is dropped, and a call
    // without parameters has no parentheses.
    const std::pair<TScriptNode*, std::string> cases[] = {
        {Number(3.5), "3.5"},
        {Number(1.0L / 3), "0.333333333333333"},
        {Text(""), "[]"},
        {Text("a\rb\nc\r\nd"), "[a\r\nb\r\nc\r\nd]"},
        {Variable(" hidden"), "hidden"},
        {Call("NoParams", {}), "NoParams"},
    };
    for (const auto& [node, text] : cases)
        EXPECT_EQ(Render(node), text);
}

TEST_F(StatementText, CallsStayOnOneLineWhileTheyFit) {
    const TScriptNode* fits = Call("Fn", {Variable("x"), Call("Gn", {Number(1), Number(2)})});
    EXPECT_EQ(Render(fits), "Fn(x,Gn(1,2))");
    // On one line this would take 3 + 70 + 1 + 7 + 1 = 82 characters, over the limit of 80. Only
    // the outer call is broken; Gn(1,2) still fits on its own line.
    const std::string longName(70, 'v');
    const TScriptNode* tooLong = Call("Fn", {Variable(longName), Call("Gn", {Number(1), Number(2)})});
    EXPECT_EQ(Render(tooLong), "Fn(\n " + longName + ",\n Gn(1,2)\n)");
}

// A call whose one-line length is 76 fits at depth 4 (76 + 4 = 80) but not at depth 5; a call
// written over several lines makes every call that holds it do the same.
TEST_F(StatementText, LineWidthCountsTheDepth) {
    const std::string name(72, 'W'); // name + "(" + "12" + ")" = 76
    for (const auto& [depth, multiLine] : {std::pair{4, false}, std::pair{5, true}}) {
        TScriptNode* inner = Call(name, {Number(12)});
        TScriptNode* top = inner;
        // Adds depth - 1 calls around the inner one, which puts it at the wanted depth, with the
        // top call at depth 1.
        for (int level = 1; level < depth; ++level)
            top = Call("G", {top});
        const TDebugNodeInfo info = RenderStatement(&interpreter, top);
        const TDisplayRecord* record = FindDisplayRecord(info, inner);
        ASSERT_NE(record, nullptr);
        const std::string innerText = info.SourceText.substr(record->Start, record->TextLength);
        EXPECT_EQ(innerText.find('\n') != std::string::npos, multiLine) << "depth " << depth;
        if (multiLine) {
            // The record starts at the name, after the indentation, so the first line shows no
            // blanks, while the parameter has 5 and the closing parenthesis 4.
            EXPECT_EQ(innerText, name + "(\n     12\n    )");
            EXPECT_EQ(info.SourceText.substr(0, 3), "G(\n");
        } else {
            EXPECT_EQ(innerText, name + "(12)");
        }
    }
}

TEST_F(StatementText, TextWithALineBreakBreaksTheCallsAroundIt) {
    // The statement is far shorter than the line limit, so only the line break in the text can
    // force this layout.
    const TScriptNode* top = Call("Fn", {Call("Gn", {Text("a\rb")})});
    EXPECT_EQ(Render(top), "Fn(\n Gn(\n  [a\r\nb]\n )\n)");
}

TEST_F(StatementText, RecordsGiveTheSpanOfEveryNode) {
    TScriptNode* x = Variable("x");
    TScriptNode* one = Number(1);
    TScriptNode* inner = Call("Gn", {one});
    TScriptNode* top = Call("Fn", {x, inner});
    const TDebugNodeInfo info = RenderStatement(&interpreter, top); // Fn(x,Gn(1))
    struct Expected {
        const TScriptNode* node;
        int start, name, text;
    };
    // Records come in writing order, a call before its parameters. The name length covers the word
    // alone and the text length the whole call: Gn(1) starts at 5, with 2 and 5.
    const Expected expected[] = {{top, 0, 2, 11}, {x, 3, 1, 1}, {inner, 5, 2, 5}, {one, 8, 1, 1}};
    ASSERT_EQ(info.Records.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(info.Records[i].Node, expected[i].node) << i;
        EXPECT_EQ(info.Records[i].Start, expected[i].start) << i;
        EXPECT_EQ(info.Records[i].NameLength, expected[i].name) << i;
        EXPECT_EQ(info.Records[i].TextLength, expected[i].text) << i;
    }
}

TEST_F(StatementText, BlockIsAttachedOnceToTheTopmostNode) {
    TScriptNode* one = Number(1);
    TScriptNode* top = Call("Fn", {one});
    // Starting from the parameter, the block still lands on top, which owns it. A later call from
    // top must return the same block instead of building a new one.
    TDebugNodeInfo* info = AttachDebugNodeInfo(one, &interpreter);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info, top->DebugInfo.get());
    EXPECT_EQ(info->SourceText, "Fn(1)");
    EXPECT_EQ(AttachDebugNodeInfo(top, &interpreter), info);
    // Made without NewNode, so kNodeLinked is not set on it here.
    TScriptNode unlinked;
    EXPECT_EQ(AttachDebugNodeInfo(&unlinked, &interpreter), nullptr);
    EXPECT_EQ(AttachDebugNodeInfo(nullptr, &interpreter), nullptr);
}

} // namespace
} // namespace kq
