#pragma once
// "References": the type libraries of this machine, each with a box to tick it as a reference.
// The ticked ones are kept when the window goes.

#include <QDialog>
#include <vector>

#include "links/com/type_libraries.h"

class QLabel;
class QListWidget;

namespace kq::links {

class TReferencesWindow : public QDialog {
public:
    explicit TReferencesWindow(QWidget* parent = nullptr);
    ~TReferencesWindow() override;

    QListWidget& Libraries() { return *lvObjects_; }
    const QLabel& Location() const { return *Location_; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FillList();
    void ShowLocation();

    std::vector<TRegEntry> Entries_;
    QListWidget* lvObjects_;
    QLabel* Location_;
    bool Filled_ = false;
};

} // namespace kq::links
