#pragma once
// The smart edit: a template pick list over a text whose parameter parts (in their own colour)
// are the only editable ones; its value is the chosen template's comment and the code made from
// it. The GUI builder's SmartEdit control and the Edit dialog's smart-list rows both use it.

#include <QComboBox>
#include <QFrame>
#include <QTextEdit>

#include <functional>
#include <string>
#include <vector>

#include "guibuilder/core/smart_template.h"

namespace kq::gui {

class TSmartEdit : public QFrame {
public:
    explicit TSmartEdit(QWidget* parent = nullptr);
    // The entries: the value's own first (when there is one), then the lines.
    void SetEntries(const std::string& value, const QStringList& lines);
    void Load(int index);
    // The value text of the template shown now; empty before any template is loaded.
    std::string ValueText() const;
    // The runs of the text as its colours show them.
    std::vector<TTemplateRun> Runs() const;
    static QColor ParameterColour();

    QComboBox* Picks;
    QTextEdit* Text;
    std::vector<TSmartEntry> Entries;
    int Selected = -1;
    // Told the value text whenever the text or the chosen template changes.
    std::function<void(const std::string&)> ValueChanged;

protected:
    bool eventFilter(QObject*, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void StoreValue();
};

} // namespace kq::gui
