#pragma once
// The Qt environment with its boxes answered without showing anything: information and message
// boxes and the questions of confirmation boxes are noted, questions get Answer and OK/Cancel
// confirmations Confirmed; the open dialog gives Chosen,
// the save dialog notes the name it was offered and gives ChosenToSave; syntax trees are kept, not shown.

#include <string>
#include <vector>

#include "environment/main/qt_environment_services.h"

namespace kq {

class AnsweringQtEnvironment : public TQtEnvironmentServices {
public:
    void ShowInformation(const std::string& text) override { Shown.push_back(text); }
    void ShowError(const std::string& text) override { Shown.push_back(text); }
    int ShowMessageBox(const std::string& text, int) override {
        Shown.push_back(text);
        return 1;
    }
    TAnswer AskWarning(const std::string& text, TQuestionButtons) override {
        Shown.push_back(text);
        return Answer;
    }
    TAnswer AskConfirmation(const std::string& text, TQuestionButtons) override {
        Confirmations.push_back(text);
        return Answer;
    }
    bool ConfirmOkCancel(const std::string& text) override {
        Shown.push_back(text);
        return Confirmed;
    }
    bool InputQuery(const std::string&, const std::string& prompt, std::string& text) override {
        Shown.push_back(prompt);
        if (Typed.empty()) return false;
        text = Typed;
        return true;
    }

    void ShowSyntaxTrees(const std::vector<TSyntaxTreeItem>& trees) override { Trees = trees; }

    std::string ExecuteOpenDialog(const std::string& fileName, const std::string& filter, bool,
                                  bool picture) override {
        OpenDialogs.push_back({fileName, filter, picture});
        return Chosen;
    }

    std::string ExecuteSaveDialog(const std::string& fileName, const std::string&) override {
        SaveDialogs.push_back(fileName);
        return ChosenToSave;
    }

    struct TOpenDialog {
        std::string FileName, Filter;
        bool Picture;
    };
    std::vector<TOpenDialog> OpenDialogs;
    std::string Chosen;
    std::vector<std::string> SaveDialogs;
    std::string ChosenToSave;
    std::vector<std::string> Shown, Confirmations;
    std::vector<TSyntaxTreeItem> Trees;
    TAnswer Answer = TAnswer::Yes;
    bool Confirmed = true;
    std::string Typed;
};

} // namespace kq
