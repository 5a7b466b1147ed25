#pragma once
// The syntax window (TformSyntax): the parse trees of script statements in a read-only tree, one
// tree a statement, each node with the image of its kind; a statement that does not compile shows
// language text 5108. Shown modally; the popup menu collapses (F9) and expands (F10) the whole tree.

#include <QDialog>

#include <functional>
#include <vector>

#include "kernel/services/environment_services.h"

class QAction;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace kq {

class TformSyntax : public QDialog {
public:
    TformSyntax();
    ~TformSyntax() override;
    TformSyntax(const TformSyntax&) = delete;
    TformSyntax& operator=(const TformSyntax&) = delete;

    // Adds Trees under the selected node, at the top level when none is selected.
    void AddParseTrees(const std::vector<TSyntaxTreeItem>& trees);

    QTreeWidget& Tree() const { return *tvScript_; }
    QMenu& PopupMenu() const { return *pmMain_; }

private:
    void AddParseTree(const TSyntaxTreeItem& item, QTreeWidgetItem* parent);
    void Clear();

    QTreeWidget* tvScript_;
    QPushButton* cmdOk_;
    QMenu* pmMain_;
    QAction* pmCollapse_;
    QAction* pmExpand_;
};

// Runs a modal window; exec() unless a test answers it.
using TSyntaxWindowRunner = std::function<void(TformSyntax&)>;

// A new syntax window with Trees, shown modally and freed when it closes.
void ShowSyntaxWindow(const std::vector<TSyntaxTreeItem>& trees, const TSyntaxWindowRunner& run = {});

} // namespace kq
