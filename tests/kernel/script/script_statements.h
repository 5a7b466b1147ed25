#pragma once
// Statements of script files as text, for tests that compare what a writer produced with what it
// should have: a binary script file read back, or a text compiled statement by statement.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/script/interpreter.h"
#include "kernel/script/script_prepare.h"
#include "kernel/script/script_reader.h"

namespace kq::testing {

// Tree as NodeToText renders it on one line.
inline std::string RenderTree(const TInterpreter& interpreter, const TScriptNode* tree) {
    std::string text;
    interpreter.NodeToText(tree, 0, 2, false, 0, text);
    return text;
}

// The statements of the binary script file at Path, of all sections or those named Section.
inline std::vector<std::string> BinaryStatements(TInterpreter& interpreter, const std::string& path,
                                                 const std::string& section = "") {
    TKQScriptReader reader(interpreter);
    EXPECT_TRUE(reader.Open(path));
    std::vector<std::string> statements;
    reader.ReadSections(section,
                        [&](TScriptNode* tree) { statements.push_back(RenderTree(interpreter, tree)); });
    return statements;
}

// The statements of Text compiled one by one and rendered by Render; those that do not compile are
// left out.
inline std::vector<std::string> CompiledStatements(TInterpreter& interpreter, const std::string& text,
                                                   const std::function<std::string(TScriptNode*)>& render) {
    std::vector<std::string> statements;
    ScanStatements(
        text, [](std::string_view) {},
        [&](std::string_view statement) {
            std::string prepared(statement);
            PrepareScriptText(prepared);
            if (prepared.empty()) return;
            if (PScriptNode tree = interpreter.CompileText(prepared)) {
                statements.push_back(render(tree));
                FreeExprNode(tree);
            }
        });
    return statements;
}

} // namespace kq::testing
