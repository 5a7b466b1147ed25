/*
 * Gives each test a new simulator and a small atom tree, and lets scripts reach the atoms by
 * handle. The interpreter from the base fixture is handed to the simulator, so the base is set up
 * first and torn down last. The atom pointers are plain references into the tree and are valid
 * only between SetUp and TearDown.
 */
#pragma once
// Scripts run against a small model built with the simulator (gSimulator):
//
//   main
//     Model
//       Source
//       Queue: P1, P2, P3
//       Sink
//   library
//
// Scripts name an atom by its handle with Ref(atom): "vtp(<handle>)".

#include <memory>
#include <string>

#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/view_services.h"
#include "kernel/atoms/atom.h"
#include "kernel/simulation/simulator.h"
#include "tests/builtins/script_test_fixture.h"

namespace kq {

class ModelTreeScriptTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        // A null argument replaces what an earlier test may have installed, before the simulator
        // is built.
        InstallViewServices(nullptr);
        InstallEnvironmentServices(nullptr);
        Sim = std::make_unique<TSimulator>(interpreter);
        gSimulator = Sim.get();
        Model = Make(Sim->Handler.MainRoot, "Model");
        Sim->Handler.ModelAtom = Model;
        Library = Make(nullptr, "library");
        Sim->Handler.LibraryRoot = Library;
        Source = Make(Model, "Source");
        Queue = Make(Model, "Queue");
        Sink = Make(Model, "Sink");
        P1 = Make(Queue, "P1");
        P2 = Make(Queue, "P2");
        P3 = Make(Queue, "P3");
    }
    void TearDown() override {
        // The library has no container, so it is disposed of by itself, while the handler still
        // exists.
        Sim->Handler.DisposeTree(Library);
        // Cleared first, so that the global does not point to a destroyed simulator.
        gSimulator = nullptr;
        Sim.reset();
        ScriptTest::TearDown();
    }

    // With a null container the atom becomes a root of its own, as the library does.
    TAtom* Make(TAtom* container, const std::string& name) {
        return Sim->CreateAtom(nullptr, container, name, false, {}, false, nullptr, false);
    }
    // Script numbers are long double, so a handle in this type compares directly with a script
    // result.
    static long double Handle(const TAtom* atom) { return AtomHandle(atom); }
    static std::string Ref(const TAtom* atom) { return "vtp(" + std::to_string(AtomHandle(atom)) + ")"; }
    TAtomHandler& Handler() { return Sim->Handler; }

    std::unique_ptr<TSimulator> Sim;
    TAtom* Model = nullptr;
    TAtom* Library = nullptr;
    TAtom* Source = nullptr;
    TAtom* Queue = nullptr;
    TAtom* Sink = nullptr;
    TAtom* P1 = nullptr;
    TAtom* P2 = nullptr;
    TAtom* P3 = nullptr;
};

} // namespace kq
