#pragma once
// What the tests of the Form Inspector window share: the off-screen application with the
// language texts, an environment that answers the file dialogs, a registry without windows of
// its instances, and a temporary folder for definition files.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QSize>
#include <QTemporaryDir>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "guibuilder/core/functions/form_inspector.h"
#include "environment/script/script_editor.h"
#include "guibuilder/core/instances/windowless_instances.h"
#include "guibuilder/qt/editors/qt_builder_dialogs.h"
#include "kernel/base/lang_texts.h"
#include "kernel/services/service_registry.h"
#include "tests/environment/answering_environment.h"
#include "tests/offscreen_application.h"

namespace kq::gui {

class FileDialogEnvironment : public AnsweringEnvironment {
public:
    std::string ExecuteOpenDialog(const std::string&, const std::string& filter, bool, bool) override {
        Filters.push_back(filter);
        return OpenName;
    }
    std::string ExecuteSaveDialog(const std::string&, const std::string& filter) override {
        Filters.push_back(filter);
        return SaveName;
    }
    void ShowError(const std::string& text) override {
        AnsweringEnvironment::ShowError(text);
        if (OnError) OnError();
    }
    std::string OpenName, SaveName;
    std::vector<std::string> Filters;
    std::function<void()> OnError; // what the box's taking of the activation does
};

// What the event-code editor showed when a test answered it.
struct TShownEventCode {
    std::string Caption, Info, Code;
    QSize Size;
};

// Answers the event-code editor the inspector opens: notes what it shows, types the text Edit
// makes of the code shown (with line feeds between lines) and confirms it as OK does once the code
// passes the script check (these windows run without an interpreter to check it).
inline void AnswerEventCode(TShownEventCode& shown, std::function<std::string(const std::string&)> edit) {
    SetModalRunner([&shown, edit](QDialog& dialog) {
        auto* shownForm = dynamic_cast<TCodeEditorForm*>(&dialog);
        if (shownForm == nullptr) {
            ADD_FAILURE() << "another window than the event-code editor: " << dialog.windowTitle().toStdString();
            return int(QDialog::Rejected);
        }
        TCodeEditorForm& form = *shownForm;
        TQ7ScriptEditor& editor = form.Editor().Editor();
        shown = {form.windowTitle().toStdString(), form.Info->text().toStdString(),
                 editor.toPlainText().toStdString(), form.size()};
        editor.selectAll();
        editor.insertPlainText(QString::fromStdString(edit(shown.Code)));
        form.ResultState = TCodeEditorForm::kConfirmed;
        return int(QDialog::Accepted);
    });
}

class InspectorFixture : public ::testing::Test {
protected:
    void SetUp() override {
        OffscreenApplication();
        ASSERT_TRUE(LoadLanguageModule(kDefaultLanguage));
        ASSERT_TRUE(folder.isValid());
        auto environment = std::make_unique<FileDialogEnvironment>();
        env = environment.get();
        previous_ = InstallEnvironmentServices(std::move(environment));
    }
    void TearDown() override {
        SetModalRunner({});
        InstallEnvironmentServices(std::move(previous_));
    }
    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = folder.path().toStdString() + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    QTemporaryDir folder;
    FileDialogEnvironment* env = nullptr;
    TFormInspector registry{std::make_unique<TWindowlessInstanceFactory>()};

private:
    std::unique_ptr<EnvironmentServices> previous_;
};

} // namespace kq::gui
