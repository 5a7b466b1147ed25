#include "environment/main/floating_bar_view.h"
#include "platform/qt_text.h"

#include <QAction>
#include <QIcon>
#include <QImageReader>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolBar>

#include "environment/main/key_codes.h"

namespace kq {

// Read whole: a file that only begins like a picture shows none.
bool ButtonPictureLoads(const std::string& fileName) {
    if (fileName.empty()) return false;
    QImageReader reader(Q(fileName));
    return !reader.read().isNull();
}

TQtFloatingBar::TQtFloatingBar(QMainWindow& window, TCodeRunner runner)
    : TFloatingBarModel(std::move(runner), ButtonPictureLoads), Window_(window) {
    SetChangeListener([this] { Rebuild(); });
    Rebuild();
}

TQtFloatingBar::~TQtFloatingBar() {
    for (QPointer<QObject>& object : Built_) delete object.data();
    for (auto& [number, bar] : ToolBars_) delete bar.data();
}

void TQtFloatingBar::Rebuild() {
    RebuildMenus();
    RebuildSpeedBars();
}

// The old menus may be the ones whose action is running: they go once the event loop comes back.
void TQtFloatingBar::RebuildMenus() {
    RemoveShortCuts();
    for (QPointer<QObject>& object : Built_)
        if (object) object->deleteLater();
    Built_.clear();
    QMenuBar* menuBar = Window_.menuBar();
    for (QAction* action : menuBar->actions()) menuBar->removeAction(action);
    menuBar->setVisible(HasMenuBar());
    for (const auto& item : Root().Items) {
        AddShortCutAction(*item);
        if (item->Items.empty()) {
            auto* action = new QAction(Q(item->Caption), menuBar);
            action->setEnabled(item->Enabled);
            const TMenuItemNode* node = item.get();
            QObject::connect(action, &QAction::triggered, [this, node] { Click(*node, false); });
            menuBar->addAction(action);
            Built_.emplace_back(action);
            continue;
        }
        auto* menu = new QMenu(Q(item->Caption), menuBar);
        menu->setEnabled(item->Enabled);
        AddItems(*menu, *item);
        menuBar->addMenu(menu);
        Built_.emplace_back(menu);
    }
}

void TQtFloatingBar::AddItems(QMenu& menu, const TMenuItemNode& parent) {
    for (const auto& item : parent.Items) {
        if (item->Caption == "-") {
            menu.addSeparator();
            continue;
        }
        if (!item->Items.empty()) {
            AddShortCutAction(*item);
            QMenu* sub = menu.addMenu(Q(item->Caption));
            sub->setEnabled(item->Enabled);
            AddItems(*sub, *item);
            continue;
        }
        QAction* action = menu.addAction(Q(item->Caption));
        action->setEnabled(item->Enabled);
        action->setCheckable(item->Checked);
        action->setChecked(item->Checked);
        if (item->ShortCut) {
            action->setShortcut(KeySequenceOf(*item->ShortCut));
            ListenForShortCut(*action);
        }
        const TMenuItemNode* node = item.get();
        QObject::connect(action, &QAction::triggered, [this, node] { Click(*node, false); });
    }
}

// The shortcut of a top-level item or of one with sub-items, which no drop-down entry of its own
// carries: an action of the main window alone. A top-level item's click runs as a button's, without
// a current item, while its shortcut runs with the item as the current one.
void TQtFloatingBar::AddShortCutAction(const TMenuItemNode& item) {
    if (!item.ShortCut) return;
    auto* action = new QAction(&Window_);
    action->setShortcut(KeySequenceOf(*item.ShortCut));
    action->setEnabled(item.Enabled);
    const TMenuItemNode* node = &item;
    QObject::connect(action, &QAction::triggered, [this, node] { Click(*node, true); });
    ListenForShortCut(*action);
    Built_.emplace_back(action);
}

// Shortcuts act while the main window has the focus, menus open or not.
void TQtFloatingBar::ListenForShortCut(QAction& action) {
    Window_.addAction(&action);
    ShortCuts_.emplace_back(&action);
}

void TQtFloatingBar::RemoveShortCuts() {
    for (QPointer<QAction>& action : ShortCuts_)
        if (action) Window_.removeAction(action); // no old shortcut may answer meanwhile
    ShortCuts_.clear();
}

// The menus are rebuilt afterwards: the code may have changed the item's check mark.
void TQtFloatingBar::Click(const TMenuItemNode& item, bool shortCut) {
    RunClick([&] {
        if (shortCut)
            PressShortCut(item);
        else
            ClickItem(item);
    });
    if (!Retired_) RebuildMenus();
}

template <class Run> void TQtFloatingBar::RunClick(Run run) {
    struct TCount {
        int& Clicks;
        explicit TCount(int& clicks) : Clicks(clicks) { ++Clicks; }
        ~TCount() { --Clicks; }
    };
    {
        const TCount count(Clicks_);
        run();
    }
    if (Retired_ && Clicks_ == 0 && Released_) Released_();
}

void TQtFloatingBar::Retire(std::function<void()> released) {
    Retired_ = true;
    Released_ = std::move(released);
    RemoveShortCuts();
    for (auto& [number, bar] : ToolBars_)
        if (bar) bar->hide();
}

void TQtFloatingBar::RebuildSpeedBars() {
    std::map<int, QPointer<QToolBar>> kept;
    for (std::size_t index = 0; index < SpeedBars().size(); ++index) {
        const TSpeedBar& model = SpeedBars()[index];
        QPointer<QToolBar> bar = ToolBars_.count(model.Number) ? ToolBars_[model.Number] : nullptr;
        if (!bar) {
            bar = new QToolBar(&Window_);
            bar->setObjectName(Q("Speedbar " + std::to_string(model.Number)));
            bar->setFloatable(true);
            bar->setMovable(true);
            bar->toggleViewAction()->setVisible(false);
            // A new speed bar takes a row of its own below the bars there are, as a band placed at
            // the bottom of the bar area does.
            if (!ToolBars_.empty() || !kept.empty()) Window_.addToolBarBreak(Qt::TopToolBarArea);
            Window_.addToolBar(Qt::TopToolBarArea, bar);
        }
        ToolBars_.erase(model.Number);
        bar->setWindowTitle(Q(model.ShownText));
        for (QAction* action : bar->actions()) action->deleteLater();
        bar->clear();
        for (std::size_t button = 0; button < model.Buttons.size(); ++button) {
            const TSpeedButton& data = model.Buttons[button];
            QAction* action = data.Separator ? bar->addSeparator() : bar->addAction(QIcon(Q(data.ImageFile)), Q(data.Hint));
            action->setToolTip(Q(data.Hint));
            action->setVisible(data.Visible);
            if (data.Separator) continue;
            const int barIndex = static_cast<int>(index);
            const int buttonIndex = static_cast<int>(button);
            QObject::connect(action, &QAction::triggered,
                             [this, barIndex, buttonIndex] { RunClick([&] { ClickButton(barIndex, buttonIndex); }); });
        }
        bar->setVisible(model.Visible);
        kept[model.Number] = bar;
    }
    for (auto& [number, bar] : ToolBars_)
        if (bar) bar->deleteLater();
    ToolBars_ = std::move(kept);
}

QToolBar* TQtFloatingBar::ToolBarOf(int number) const {
    const auto found = ToolBars_.find(number);
    return found != ToolBars_.end() ? found->second.data() : nullptr;
}

// The rows of docked speed bars as the window's layout stacks them (one or more, as the modeller
// arranged them), without the floating ones.
int TQtFloatingBar::Height() const {
    const int menuHeight = Window_.menuBar()->isVisibleTo(&Window_) ? Window_.menuBar()->sizeHint().height() : 0;
    const QLayout* layout = Window_.layout();
    return menuHeight + (layout != nullptr ? layout->minimumSize().height() : 0);
}

QMenu* TQtFloatingBar::NewSpeedBarMenu(QWidget* parent, std::function<void()> toggled) {
    if (SpeedBarMenu().empty()) return nullptr;
    auto* menu = new QMenu(parent);
    for (std::size_t entry = 0; entry < SpeedBarMenu().size(); ++entry) {
        const TSpeedBarMenuEntry& data = SpeedBarMenu()[entry];
        if (data.BarIndex < 0) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(Q(data.Caption));
        action->setCheckable(true);
        action->setChecked(data.Checked);
        action->setEnabled(data.Enabled);
        const int index = static_cast<int>(entry);
        QObject::connect(action, &QAction::triggered, [this, index, toggled] {
            ClickSpeedBarMenuEntry(index);
            if (toggled) toggled();
        });
    }
    return menu;
}

} // namespace kq
