#pragma once
// An interpreter with every built-in and the GUI builder's core services with windowless
// instances, a sandbox folder, and a form class file written into it.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "builtins/function_table.h"
#include "guibuilder/core/functions/guibuilder_core_services.h"
#include "guibuilder/core/instances/windowless_instances.h"
#include "kernel/services/service_registry.h"
#include "tests/builtins/file_sandbox.h"
#include "tests/kernel/script/interpreter_fixture.h"

namespace kq::gui {

// A form with a button whose click writes the sender's name into the edit, a timer whose Timer
// event is linked to the button's click, and an Init that stores a value.
inline const std::string kOrderForm =
    "KQControl(EditForm:\r\n"
    "  Name = str('Orders'), Caption = str(''), ShowHint = False, Visible = False,\r\n"
    "  Controls(\r\n"
    "    KQControl(Button:\r\n"
    "      Name = str('Ok'), Caption = str(''), Left = 0, Top = 0,\r\n"
    "      Events(\r\n"
    "        Click = str('GuiControl([Amount], GuiSet([Text], GuiParameters([Control])))'))),\r\n"
    "    KQControl(Edit:\r\n"
    "      Name = str('Amount'), Left = 0, Top = 0,\r\n"
    "      Text = str('12')),\r\n"
    "    KQControl(Timer:\r\n"
    "      Name = str('Tick'),\r\n"
    "      Events(\r\n"
    "        Timer = Ok_Click))),\r\n"
    "  Events(\r\n"
    "    Init = str('GuiStore([started], 1)')))";

class GuiScriptTest : public InterpreterTest {
protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        InitFunctionTable(interpreter);
        auto windows = std::make_unique<TWindowlessInstanceFactory>();
        windows_ = windows.get();
        auto services = std::make_unique<TGuiBuilderCoreServices>(std::move(windows));
        inspector = &services->Inspector();
        previous_ = InstallGuiBuilderServices(std::move(services));
        sandbox = std::make_unique<TFileSandbox>("kq_gui_");
        std::ofstream(sandbox->PathOf("orders.gui"), std::ios::binary) << kOrderForm;
    }
    void TearDown() override {
        InstallGuiBuilderServices(std::move(previous_));
        sandbox.reset();
        InterpreterTest::TearDown();
    }

    struct TResult {
        long double Number = 0;
        std::string Text;
    };
    // One statement, as a message of the event loop: what it posted runs once it is done.
    TResult Run(const std::string& script) {
        TResult result;
        result.Number = interpreter.ExecuteCommand(script, result.Text);
        windows_->RunPosted();
        return result;
    }
    // Registers the order form and makes an instance of it current; its handle.
    std::int32_t CreateOrders(const std::string& name = "main") {
        EXPECT_EQ(Run("GuiRegister(" + sandbox->Q("orders.gui") + ")").Number, 1);
        return static_cast<std::int32_t>(Run("GuiCreate([Orders], [" + name + "])").Number);
    }

    TFormInspector* inspector = nullptr;
    std::unique_ptr<TFileSandbox> sandbox;

private:
    std::unique_ptr<GuiBuilderServices> previous_;
    TWindowlessInstanceFactory* windows_ = nullptr;
};

} // namespace kq::gui
