#pragma once
// The script word overview: every visible function and named constant by category, with the call
// form, description and example of the chosen word, and help on it.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QWidget>

#include <string>

namespace kq {

class TformQ7ScriptOverview : public QWidget {
public:
    static constexpr int kMinWidth = 150;
    static constexpr int kMinHeight = 400;

    explicit TformQ7ScriptOverview(QWidget* owner = nullptr);
    ~TformQ7ScriptOverview() override;

    // Fills the combo boxes, shows the window and lists every word.
    void LoadWordList();
    void ShowAndRaise();
    void FilterWords(const std::string& prefix);
    void StepWord(int direction);
    std::string ExampleText() const;
    std::string SelectedWord() const;
    void SelectCategory(int index);
    int CurrentIndex = -1;
    bool CurrentIsConstant = false;

    QComboBox* Categories;
    QComboBox* Creators;
    QListWidget* Words;
    QLineEdit *Word, *Syntax, *Example, *Category, *Creator;
    QCheckBox* Update;
    QPlainTextEdit* Description;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ShowWord();
    void ClearFields();
    std::string Prefix_;
    bool Loaded_ = false;
};

// The one overview window of the program, made on first use.
TformQ7ScriptOverview& ScriptOverview();

// Asks the help system for the topic of Word (operators have topics of their own).
void ShowHelpTopic(const std::string& word);

} // namespace kq
