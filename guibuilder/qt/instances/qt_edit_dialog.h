#pragma once
// The Edit dialog's window: one row of widgets per Ef row, placed as the Qt-free layout says,
// OK / Cancel / Apply, or Back / Next / Finish for a wizard. It shows without blocking the script
// and hands the values as entered to the dialog's model, which checks and applies them.

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QWidget>

#include <vector>

#include "kernel/services/edit_dialog_layout.h"
#include "kernel/services/headless_guibuilder_services.h"

namespace kq::gui {

class TQtEditWindow : public QWidget {
public:
    explicit TQtEditWindow(HeadlessEditDialog& dialog);
    // The rows as the widgets hold them now.
    std::vector<TEditFieldEntry> EnteredRows() const;
    // OK or Finish: applies and closes when the values pass; Apply: applies and stays.
    void Accept(bool close);
    void ShowPage(int page);
    QWidget* RowControl(int row) const { return Controls_[static_cast<std::size_t>(row)]; }
    QString PageTitle() const;
    // The scroll box that holds the rows.
    QScrollArea* RowBox() const { return RowBox_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void AddRow(std::size_t index, const TEditRowPlace& place);
    HeadlessEditDialog& Dialog_;
    std::vector<int> Types_;
    std::vector<QWidget*> Captions_;
    std::vector<QWidget*> Controls_;
    std::vector<int> FirstFields_;
    QScrollArea* RowBox_ = nullptr;
    QWidget* NormalButtons_ = nullptr;
    QWidget* WizardButtons_ = nullptr;
    QLineEdit* WizardTitle_ = nullptr; // the side panel of a wizard: page caption, text and picture
    QPlainTextEdit* WizardText_ = nullptr;
    QLabel* WizardPicture_ = nullptr;
    int CurrentPage_ = 0;
    bool FinishEnabled_ = false;
};

// Makes the dialog show this window where a display exists.
void AttachQtEditWindow(HeadlessEditDialog& dialog);
// The Edit window shown now; nullptr when it is closed.
TQtEditWindow* OpenEditWindow();

} // namespace kq::gui
