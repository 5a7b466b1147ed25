#pragma once
// The core as start-up makes it (InitializeCore, with a fresh temporary work folder), freed after the
// test together with the folder; the preferences are put back as they were. Runs script texts as
// commands and keeps the error lines reported, those of the start-up included.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "builtins/function_table.h"
#include "kernel/script/interpreter.h"
#include "kernel/services/trace.h"
#include "kernel/settings/preferences.h"
#include "kernel/simulation/core_startup.h"
#include "tests/builtins/script_test_fixture.h"
#include "tests/test_folder.h"

namespace kq {

class StartedCoreTest : public ::testing::Test {
protected:
    // Compiles, runs and frees Script as a command; its number and text.
    TScriptResult Run(const std::string& script) {
        TScriptResult result;
        result.Number = interpreter.ExecuteCommand(script, result.Text);
        return result;
    }
    // The error lines reported since the last call.
    std::vector<std::string> TakeErrors() { return std::exchange(errors, {}); }

    std::vector<std::string> errors;

private:
    struct TCore {
        explicit TCore(std::vector<std::string>& errors)
            : Folder(TestFolderPath("kq_core_")),
              SavedPreferences(gPreferences) {
            std::filesystem::remove_all(Folder);
            PreviousSink = SetTraceSink([&errors](const std::string& text, bool isError) {
                if (isError) errors.push_back(text);
            });
            InitializeCore(InitFunctionTable, Folder.string());
        }
        ~TCore() {
            FinalizeCore();
            SetTraceSink(PreviousSink);
            gPreferences = SavedPreferences;
            std::filesystem::remove_all(Folder);
        }
        std::filesystem::path Folder;
        TPreferences SavedPreferences;
        TraceSink PreviousSink;
    };
    TCore core_{errors};

protected:
    const std::filesystem::path& WorkFolder = core_.Folder;
    TInterpreter& interpreter = *gInterpreter;
};

} // namespace kq
