#include "guibuilder/qt/design/qt_form_builder.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QEvent>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <vector>

#include "environment/main/window_fit.h"
#include "guibuilder/core/functions/form_inspector.h"
#include "guibuilder/qt/design/qt_inspector_grid.h"
#include "kernel/base/lang_texts.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/simulation/application.h"

namespace kq::gui {

namespace {

// Closing a design window closes its editor, once the window's own event is done. The window
// closes at once when it may (so that a quit of the program, which closes every window, goes on);
// one the modeller keeps open ignores the close.
class TCloseWatcher : public QObject {
public:
    TCloseWatcher(QObject* parent, std::function<bool()> mayClose, std::function<void()> closed)
        : QObject(parent), MayClose_(std::move(mayClose)), Closed_(std::move(closed)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Close) return false;
        if (!MayClose_()) {
            event->ignore();
            return true;
        }
        QTimer::singleShot(0, this, Closed_);
        return false;
    }

private:
    std::function<bool()> MayClose_;
    std::function<void()> Closed_;
};

// The question before a changed class's design window closes: text, the class's name, text.
constexpr int kSaveChangesText = 5324, kFirstText = 6776;

// Window places a little apart from the window they stand beside.
constexpr int kBesideGap = 8;

// Window stands beside Other, at its right where the screen has room for it, else at its left.
void PlaceBeside(QWidget& window, const QWidget& other) {
    const QRect screen = other.screen()->availableGeometry();
    const QRect frame = other.frameGeometry();
    const int width = window.frameGeometry().width();
    int x = frame.right() + 1 + kBesideGap;
    if (x + width > screen.right() + 1) x = std::max(screen.left(), frame.left() - kBesideGap - width);
    window.move(x, frame.top());
}

int ControlIndex(const TFormInfo& form, const TControlInfo* entry) {
    return entry == &form ? 0 : PtrListIndexOf(form.AllControls, entry) + 1;
}

} // namespace

TFormBuilder::TFormBuilder(TFormInspector& registry)
    : Registry_(registry), Window_(std::make_unique<TFormInspectorWindow>(registry)) {
    TFormInspectorWindow& window = *Window_;
    window.ShowDesignWindow = [this](TFormInfo& form) { ShowDesignWindow(form); };
    window.CloseDesignWindow = [this](TFormInfo& form) { CloseDesignWindow(form); };
    auto shown = std::move(window.Selection.SelectionChanged);
    window.Selection.SelectionChanged = [this, shown] {
        shown();
        InspectorSelectionChanged();
    };
    window.Selection.ValuesChanged = [this](const std::vector<int>&) {
        if (TFormInfo* form = Window_->CurrentEditor(); form != nullptr)
            if (TQtFormDesigner* designer = DesignerOf(*form); designer != nullptr) designer->Rebuild();
    };
    // The test window stands beside the design window, which it would otherwise hide.
    window.PlaceTestWindow = [this](QWidget& test) {
        if (TFormInfo* form = Window_->CurrentEditor(); form != nullptr)
            if (TQtFormDesigner* designer = DesignerOf(*form); designer != nullptr) PlaceBeside(test, *designer);
    };
    window.Saved = [this](TFormInfo& form) {
        if (Opened_.count(&form) != 0) Opened_[&form] = Registry_.ContentWherever(form);
    };
    window.Grid->ReturnToDesigner = [this] {
        if (TFormInfo* form = Window_->CurrentEditor(); form != nullptr)
            if (TQtFormDesigner* designer = DesignerOf(*form); designer != nullptr) BringToFront(*designer);
    };
    QObject::connect(window.Palette, &QButtonGroup::idToggled, &window, [this](int, bool checked) {
        if (checked) SyncPalette();
    });
}

TFormBuilder::~TFormBuilder() {
    // The window forgets its editors first: each closes its design window through the hooks.
    Window_.reset();
    Designers_.clear();
}

TQtFormDesigner* TFormBuilder::DesignerOf(const TFormInfo& form) const {
    const auto found = Designers_.find(&form);
    return found != Designers_.end() ? found->second.get() : nullptr;
}

bool TFormBuilder::EditFormClass(TFormInfo& form) {
    if (TQtFormDesigner* designer = DesignerOf(form); designer != nullptr) {
        Window_->SetCurrentEditor(&form);
        ShowDesignWindow(form);
        return true;
    }
    return Window_->EditFormClass(&form) != nullptr;
}

void TFormBuilder::CloseEditor(TFormInfo& form) {
    const std::vector<TFormInfo*>& editors = Window_->Editors();
    if (std::find(editors.begin(), editors.end(), &form) == editors.end()) return;
    Window_->SetCurrentEditor(&form);
    Window_->CloseEditor();
}

void TFormBuilder::CloseEditors() {
    for (TFormInfo* form : std::vector<TFormInfo*>(Window_->Editors()))
        CloseEditor(*form);
}

void TFormBuilder::ShowDesignWindow(TFormInfo& form) {
    TQtFormDesigner* designer = DesignerOf(form);
    if (designer == nullptr) {
        auto made = std::make_unique<TQtFormDesigner>(form);
        designer = made.get();
        Designers_[&form] = std::move(made);
        Wire(form, *designer);
    }
    // The inspector comes with the designer: its palette and grid are how a form is designed.
    if (!Window_->isVisible()) Window_->show();
    designer->show();
    designer->raise();
}

void TFormBuilder::CloseDesignWindow(TFormInfo& form) {
    const auto found = Designers_.find(&form);
    if (found == Designers_.end()) return;
    std::unique_ptr<TQtFormDesigner> closing = std::move(found->second);
    Designers_.erase(found);
    Opened_.erase(&form);
    if (Window_ != nullptr && Window_->Selection.Form() == &form) Window_->Selection.WriteValues = nullptr;
}

void TFormBuilder::Wire(TFormInfo& form, TQtFormDesigner& designer) {
    TDesignerObserver& observer = designer.Observer;
    observer.SelectionChanged = [this, &form](const std::vector<TControlInfo*>& selection) {
        DesignerSelectionChanged(form, selection);
    };
    observer.PropertiesChanged = [this, &form](const std::vector<int>& ids) {
        if (Window_->CurrentEditor() == &form) Window_->PropertiesChanged(ids);
    };
    observer.DefinitionChanged = [this, &designer] {
        // A palette click placed its control: the pointer is down again.
        if (designer.Editor().PaletteKind < 0 && Window_->PaletteKind() >= 0) Window_->ResetPalette();
    };
    observer.EditEventCode = [this, &form](TControlInfo& entry, int eventKind) {
        DesignerSelectionChanged(form, {&entry});
        Window_->EditEventCode(eventKind);
        if (TQtFormDesigner* shown = DesignerOf(form); shown != nullptr) shown->Rebuild();
    };
    observer.StartEditing = [this](int character) {
        ShowInspector();
        Window_->Grid->TypeFromDesigner(character);
    };
    observer.TestForm = [this, &form] {
        Window_->SetCurrentEditor(&form);
        Window_->TestEditFormCommand();
    };
    observer.ShowInspector = [this] { ShowInspector(); };
    observer.MadeCurrent = [this, &form, &designer] {
        if (Window_->CurrentEditor() != &form) DesignerSelectionChanged(form, designer.Editor().SelectedEntries());
    };
    designer.Editor().PaletteKind = Window_->PaletteKind();
    designer.ShownCategories = [this] { return Window_->GridModel.PropertyCategories; };
    Opened_[&form] = Registry_.ContentWherever(form);
    designer.installEventFilter(new TCloseWatcher(
        &designer, [this, &form] { return MayCloseDesignWindow(form); }, [this, &form] { CloseEditor(form); }));
}

// Changed since it was opened or saved here (wherever its window stands), and not as its file holds
// it (a script may have saved it).
bool TFormBuilder::ChangedSinceSaved(TFormInfo& form) {
    return Registry_.ContentWherever(form) != Opened_[&form] && Registry_.DiffersFromFile(form);
}

// Once the program is ending, its question was asked already.
bool TFormBuilder::MayCloseDesignWindow(TFormInfo& form) {
    if (TerminateRequested() || !ChangedSinceSaved(form)) return true;
    const std::string question = GetLangText(kSaveChangesText) + " " + form.Name + " " + GetLangText(kFirstText);
    switch (Environment().AskConfirmation(question, TQuestionButtons::YesNoCancel)) {
    case TAnswer::Cancel:
        return false;
    case TAnswer::Yes:
        Window_->SetCurrentEditor(&form);
        Window_->SaveEditForm();
        return !ChangedSinceSaved(form); // a save cancelled or failed keeps it open
    default:
        return true;
    }
}

bool TFormBuilder::MayQuit() {
    std::vector<TFormInfo*> designed;
    for (const auto& [form, designer] : Designers_) designed.push_back(const_cast<TFormInfo*>(form));
    return std::ranges::all_of(designed, [this](TFormInfo* form) { return MayCloseDesignWindow(*form); });
}

void TFormBuilder::InspectorSelectionChanged() {
    TFormInfo* form = Window_->Selection.Form();
    TQtFormDesigner* designer = form != nullptr ? DesignerOf(*form) : nullptr;
    Window_->Selection.WriteValues = nullptr;
    if (designer == nullptr) return;
    TFormEditor& editor = designer->Editor();
    Window_->Selection.WriteValues = [&editor](int propertyId, const TVariant& value) {
        editor.SetSelectionValue(propertyId, value);
    };
    if (Syncing_) return;
    std::vector<TVirtualControl*> controls;
    for (int index : Window_->Selection.Controls())
        controls.push_back(index == 0
                               ? &editor.Form()
                               : &editor.Form().Of(*static_cast<TControlInfo*>(
                                     form->AllControls.Items.at(static_cast<std::size_t>(index - 1)))));
    Syncing_ = true;
    editor.SelectControls(controls);
    Syncing_ = false;
    designer->Surface()->update();
}

// A value the modeller left invalid in the grid keeps the inspector where it was.
void TFormBuilder::DesignerSelectionChanged(TFormInfo& form, const std::vector<TControlInfo*>& selection) {
    if (Syncing_ || !Window_->Grid->LeaveEdit()) return;
    std::vector<int> indexes;
    for (const TControlInfo* entry : selection)
        indexes.push_back(ControlIndex(form, entry));
    Syncing_ = true;
    Window_->SetCurrentEditor(&form);
    Window_->Selection.Select(&form, std::move(indexes));
    Syncing_ = false;
}

void TFormBuilder::SyncPalette() {
    for (auto& [form, designer] : Designers_)
        designer->Editor().PaletteKind = Window_->PaletteKind();
}

void TFormBuilder::ShowInspector() {
    BringToFront(*Window_);
}

} // namespace kq::gui
