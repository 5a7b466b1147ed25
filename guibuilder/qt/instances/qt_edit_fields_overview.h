#pragma once
// The "Edit Fields Overview" window: the registered edit fields by name, and the caption, codes,
// bounds, type, decimals and hint of the one selected.

#include <QWidget>

#include <vector>

#include "kernel/services/guibuilder_services.h"

class QLineEdit;
class QPlainTextEdit;
class QTreeWidget;

namespace kq::gui {

class TQtEditFieldsOverview : public QWidget {
public:
    TQtEditFieldsOverview();
    // Lists the definitions, shows the window in front and selects the top item.
    void ShowFields(const EditFields& fields);
    QTreeWidget* List() const { return List_; }
    QString Shown(int edit) const; // the text of detail edit 0..6

protected:
    // The window keeps its placement in the settings: restored when made, saved when it goes.
    void hideEvent(QHideEvent* event) override;

private:
    void ShowDetails();
    std::vector<TEfi> Definitions_;
    std::vector<QLineEdit*> Edits_;
    QTreeWidget* List_ = nullptr;
    QPlainTextEdit* Info_ = nullptr;
};

// Makes the services show this window where a display exists.
TQtEditFieldsOverview& EditFieldsOverviewWindow(); // the one window, made on first use

} // namespace kq::gui
