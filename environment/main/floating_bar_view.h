#pragma once
// The script-built bar shown in a main window: the menu tree becomes the window's menu bar, each
// speed bar a floatable tool bar, and the speed-bar menu the context menu of the bar area. The
// widgets are rebuilt from the model after each change; clicks go back to the model.

#include <QPointer>

#include <functional>
#include <map>
#include <vector>

#include "kernel/documents/floating_bar.h"

class QAction;
class QMainWindow;
class QMenu;
class QToolBar;
class QObject;
class QWidget;

namespace kq {

class TQtFloatingBar : public TFloatingBarModel {
public:
    TQtFloatingBar(QMainWindow& window, TCodeRunner runner);
    ~TQtFloatingBar() override;
    TQtFloatingBar(const TQtFloatingBar&) = delete;
    TQtFloatingBar& operator=(const TQtFloatingBar&) = delete;

    // The menu bar and the rows of docked speed bars, in pixels.
    int Height() const override;
    // A new context menu listing the speed bars, each checked while its bar is shown; Toggled runs
    // after an entry has shown or hidden its bar.
    QMenu* NewSpeedBarMenu(QWidget* parent, std::function<void()> toggled);
    // The tool bar of speed bar Number; nullptr when it has none.
    QToolBar* ToolBarOf(int number) const;
    // True while the code of one of the bar's items or buttons runs.
    bool Clicking() const { return Clicks_ > 0; }
    // The bar was replaced during a click: it lets go of the window, and Released runs once the
    // click has returned.
    void Retire(std::function<void()> released);

private:
    void Rebuild();
    void RebuildMenus();
    void AddItems(QMenu& menu, const TMenuItemNode& parent);
    void AddShortCutAction(const TMenuItemNode& item);
    void ListenForShortCut(QAction& action);
    void RebuildSpeedBars();
    void Click(const TMenuItemNode& item, bool shortCut);
    template <class Run> void RunClick(Run run);
    void RemoveShortCuts();

    QMainWindow& Window_;
    std::vector<QPointer<QObject>> Built_; // menus and actions of the current build
    std::vector<QPointer<QAction>> ShortCuts_;
    std::map<int, QPointer<QToolBar>> ToolBars_;
    int Clicks_ = 0;
    bool Retired_ = false;
    std::function<void()> Released_;
};

// A picture a speed-bar button can show: ".ICO" files as icons, any other file as an image.
bool ButtonPictureLoads(const std::string& fileName);

} // namespace kq
