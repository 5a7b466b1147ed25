#pragma once
// Script built-ins against the Qt environment: an interpreter with the full function table, a
// simulator with its atom tree, and the Qt environment services installed for the test.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "builtins/function_table.h"
#include "environment/main/qt_environment_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/simulation/simulator.h"
#include "tests/kernel/script/interpreter_fixture.h"
#include "tests/test_folder.h"

namespace kq {

class WindowScriptTest : public InterpreterTest {
protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        InitFunctionTable(interpreter);
        saved_ = InstallEnvironmentServices(std::make_unique<TQtEnvironmentServices>());
        simulator_ = std::make_unique<TSimulator>(interpreter);
        gSimulator = simulator_.get();
        Folder = TestFolderPath("kq_env_");
        std::filesystem::create_directories(Folder);
    }
    void TearDown() override {
        gSimulator = nullptr;
        simulator_.reset();
        InstallEnvironmentServices(std::move(saved_));
        std::filesystem::remove_all(Folder);
        InterpreterTest::TearDown();
    }

    long double Run(const std::string& script) {
        std::string text;
        return interpreter.ExecuteCommand(script, text);
    }
    TQtEnvironmentServices& Env() { return static_cast<TQtEnvironmentServices&>(Environment()); }

    std::filesystem::path Folder;

private:
    std::unique_ptr<EnvironmentServices> saved_;
    std::unique_ptr<TSimulator> simulator_;
};

} // namespace kq
