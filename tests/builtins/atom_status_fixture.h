#pragma once
// Atom scripts (tests/builtins/atom_script_fixture.h) that name atoms through c, i and a, which the
// test sets.

#include <string>
#include <vector>

#include "tests/builtins/atom_script_fixture.h"

namespace kq {

class AtomStatusScriptTest : public AtomScriptTest {
protected:
    // Runs Script as a command with c, i and a set to the given atoms; its number.
    long double Run(const std::string& script, TAtom* c = nullptr, TAtom* i = nullptr, TAtom* a = nullptr) {
        Sim->Handler.CurrentAtom = c;
        Sim->Handler.Involved = i;
        Sim->Handler.LastAtom = a;
        std::string text;
        const long double result = interpreter.ExecuteCommand(script, text);
        Sim->Handler.CurrentAtom = nullptr;
        Sim->Handler.Involved = nullptr;
        return result;
    }
    std::string RunText(const std::string& script, TAtom* c = nullptr) {
        Sim->Handler.CurrentAtom = c;
        std::string text;
        interpreter.ExecuteCommand(script, text);
        Sim->Handler.CurrentAtom = nullptr;
        return text;
    }

    // The names of Atom's contents in content order.
    static std::vector<std::string> ContentNames(const TAtom* atom) {
        std::vector<std::string> names;
        for (const TAtom* part = atom->FirstChild; part != nullptr; part = part->NextSibling)
            names.push_back(part->Name);
        return names;
    }

};

} // namespace kq
