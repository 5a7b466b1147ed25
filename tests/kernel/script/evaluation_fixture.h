/*
 * Gives script tests an interpreter whose function table holds a few predictable routines, and a
 * tree of three atoms for code that needs them. SetUp fills the table and builds the tree; a test
 * may then set a probe to act in the middle of an evaluation, and Run compiles, evaluates and
 * frees one statement. The routines are static and reach the test through gInterpreter and a
 * single static probe, which outlives each fixture object and is therefore cleared in both SetUp
 * and TearDown.
 */
#pragma once
// An interpreter with a few test-only routines in its function table, an atom context, and helpers to
// run statements:
//   + (1), * (82): sum and product of their parameters, evaluated in order;
//   p (89): the parameter of the innermost user-function call;
//   := (649): assignment to a variable;
//   Trace (242): calls the test's probe with the call node.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "kernel/script/builtin_support.h"
#include "kernel/atoms/atom.h"
#include "kernel/atoms/atom_handler.h"
#include "tests/kernel/script/interpreter_fixture.h"
#include "tests/kernel/atoms/atom_test_fixture.h"

namespace kq {

inline constexpr int kTestSumId = 1;
inline constexpr int kTestProductId = 82;
inline constexpr int kTestParamId = 89;
inline constexpr int kTestProbeId = 242;
inline constexpr int kTestAssignId = 649;

class EvaluationTest : public InterpreterTest {
protected:
    using Probe = std::function<long double(TScriptNode* node, std::string& text)>;

    void SetUp() override {
        InterpreterTest::SetUp();
        probe() = nullptr;
        Install(kTestSumId, Sum);
        Install(kTestProductId, Product);
        Install(kTestParamId, Param);
        Install(kTestAssignId, Assign);
        Install(kTestProbeId, CallProbe);
        Main = testing::MakeAtom(nullptr, "main");
        Atoms.MainRoot = Main;
        Queue = testing::MakeAtom(Main, "Queue1");
        Other = testing::MakeAtom(Main, "Other");
        Atoms.RenumberTree(Main);
        interpreter.Atoms = &Atoms;
    }
    void TearDown() override {
        // A probe may capture locals of the test body by reference; they are gone by now, so it
        // must not be called any more.
        probe() = nullptr;
        InterpreterTest::TearDown();
    }

    void Install(int id, TBuiltinFunction routine) {
        interpreter.FunctionTable.Set(static_cast<std::size_t>(id), routine);
    }
    // Trace(x) calls Probe with its node and text.
    void SetProbe(Probe function) { probe() = std::move(function); }

    TScriptVariable& AddVariable(const std::string& name, TVariableKind kind) {
        auto variable = std::make_unique<TScriptVariable>();
        variable->Name = name;
        variable->Kind = kind;
        interpreter.Variables.push_back(std::move(variable));
        // The variable lives on the heap, so the reference stays valid when Variables grows.
        return *interpreter.Variables.back();
    }

    // Compiles Text (which must compile), evaluates it into ResultText and frees it.
    long double Run(const std::string& text, std::string& resultText) {
        PScriptNode node = interpreter.CompileText(text);
        EXPECT_NE(node, nullptr) << text;
        // A failed expectation does not leave the function, so null is caught here before
        // Evaluate.
        if (node == nullptr) return -999;
        long double result = 0;
        try {
            result = interpreter.Evaluate(node, resultText);
        } catch (...) {
            // Some tests expect Evaluate to throw, so the node is freed on this path too before
            // the exception goes on.
            FreeExprNode(node);
            throw;
        }
        FreeExprNode(node);
        return result;
    }
    long double Run(const std::string& text) {
        std::string resultText;
        return Run(text, resultText);
    }

    TAtomHandler Atoms;
    TAtom* Main = nullptr;
    TAtom* Queue = nullptr;
    TAtom* Other = nullptr;

private:
    static Probe& probe() {
        static Probe function;
        return function;
    }
    static long double Sum(int paramCount, TScriptNode* node, std::string& text) {
        long double sum = 0;
        for (int i = 1; i <= paramCount; ++i)
            sum += Num(node, i, text);
        return sum;
    }
    static long double Product(int paramCount, TScriptNode* node, std::string& text) {
        long double product = 1;
        for (int i = 1; i <= paramCount; ++i)
            product *= Num(node, i, text);
        return product;
    }
    static long double Param(int, TScriptNode* node, std::string& text) {
        // The index is evaluated first, then the caller's argument at that index: inside f(3),
        // p(1) gives 3.
        return gInterpreter->EvalUserFunctionParam(Int(node, 1, text), text);
    }
    static long double Assign(int, TScriptNode* node, std::string& text) {
        const long double value = Num(node, 2, text);
        // Parameter 1 is passed as a node and not evaluated, since it names the target.
        gInterpreter->SetVariable(text, gInterpreter->ParamNode(node, 1), value);
        return value;
    }
    static long double CallProbe(int, TScriptNode* node, std::string& text) {
        // Without a probe Trace gives 0. Its parameters are evaluated only if the probe does it.
        return probe() ? probe()(node, text) : 0;
    }
};

} // namespace kq
