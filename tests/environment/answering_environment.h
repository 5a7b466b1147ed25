/*
 * Lets a test play the user: code under test asks through the installed environment services, and
 * the replies come from queues instead of windows. The fixture loads the language texts, installs
 * the environment and puts the former one back afterwards. A test fills the queues through Env
 * before it runs the code, then reads the kept texts.
 */
#pragma once
// Windows that ask the modeller in a test: the questions, errors and information boxes are kept,
// and the answers come from a list the test fills, in order (No when the list runs out).

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kernel/base/lang_texts.h"
#include "kernel/services/headless_environment_services.h"
#include "kernel/services/service_registry.h"

namespace kq {

class AnsweringEnvironment : public HeadlessEnvironmentServices {
public:
    // Warnings and confirmations take from the same queue, so answers must be listed in the order
    // asked across both kinds. The offered buttons are not checked against the answer.
    TAnswer AskWarning(const std::string& text, TQuestionButtons) override {
        Questions.push_back(text);
        return NextAnswer();
    }
    TAnswer AskConfirmation(const std::string& text, TQuestionButtons) override {
        Confirmations.push_back(text);
        return NextAnswer();
    }
    void ShowError(const std::string& text) override { Errors.push_back(text); }
    void ShowInformation(const std::string& text) override { Informations.push_back(text); }
    int ShowMessageBox(const std::string& text, int type) override {
        MessageBoxes.push_back({text, type});
        return 1;
    }
    // The prompt is kept even when no input is left; that case returns false and leaves text
    // unchanged.
    bool InputQuery(const std::string&, const std::string& prompt, std::string& text) override {
        Questions.push_back(prompt);
        if (Inputs.empty()) return false;
        text = Inputs.front();
        Inputs.pop_front();
        return true;
    }
    std::string BrowseForFolder(const std::string&) override { return Folder; }

    std::deque<TAnswer> Answers;
    std::deque<std::string> Inputs;
    std::string Folder;
    std::vector<std::string> Questions, Confirmations, Errors, Informations; // Questions: warnings and inputs
    std::vector<std::pair<std::string, int>> MessageBoxes;                   // text and box type

private:
    TAnswer NextAnswer() {
        // Taking the front of an empty deque is undefined, so this test must come first.
        if (Answers.empty()) return TAnswer::No;
        const TAnswer answer = Answers.front();
        Answers.pop_front();
        return answer;
    }
};

class AnsweringEnvironmentTest : public ::testing::Test {
protected:
    // A derived fixture with its own SetUp must call this one, or Env stays null.
    void SetUp() override {
        ASSERT_TRUE(LoadLanguageModule(kDefaultLanguage));
        ASSERT_TRUE(Folder.isValid());
        auto environment = std::make_unique<AnsweringEnvironment>();
        // The plain pointer is taken before the move, which empties the unique_ptr. Env does not
        // own the object and must not be used after TearDown.
        Env = environment.get();
        Previous_ = InstallEnvironmentServices(std::move(environment));
    }
    void TearDown() override { InstallEnvironmentServices(std::move(Previous_)); }
    std::string Path(const std::string& name) const {
        return QDir(Folder.path()).filePath(QString::fromStdString(name)).toStdString();
    }

    QTemporaryDir Folder;
    AnsweringEnvironment* Env = nullptr;

private:
    std::unique_ptr<EnvironmentServices> Previous_;
};

} // namespace kq
