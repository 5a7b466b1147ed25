#pragma once
// The "Form Inspector" tool window: the list of the controls of the form being designed, the
// control palette, the Attributes and Behaviour pages of the grid, a status bar, and the File and
// Editor menus that create, open, save, register and test form classes.

#include <QMainWindow>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "guibuilder/core/design/design_selection.h"
#include "guibuilder/core/functions/form_inspector.h"
#include "guibuilder/core/design/inspector_grid.h"

class QAction;
class QButtonGroup;
class QComboBox;
class QLabel;
class QMenu;
class QTabBar;
class QTimer;
class QToolBar;

namespace kq::gui {

class TAllEditForms;
class TInspectorGridWidget;

class TFormInspectorWindow : public QMainWindow {
public:
    explicit TFormInspectorWindow(TFormInspector& registry, QWidget* parent = nullptr);
    ~TFormInspectorWindow() override;

    // The designer selects controls here and hears of the values the grid changed.
    TDesignSelection Selection;
    // Set by the designer: shows the design window of a definition (F11, Open editors) and closes it.
    std::function<void(TFormInfo& form)> ShowDesignWindow;
    std::function<void(TFormInfo& form)> CloseDesignWindow;
    // Set by the designer: hears of a class saved, and places the shown test window of the current editor.
    std::function<void(TFormInfo& form)> Saved;
    std::function<void(QWidget& testWindow)> PlaceTestWindow;
    // The dialogs of All EditForms: the chosen entry of the sorted list (nothing when cancelled),
    // and a form class's password (empty when cancelled). Tests put their answers here.
    std::function<std::optional<std::string>(const std::vector<std::string>& names)> ChooseForm;
    std::function<std::string()> AskFormPassword;

    // --- File menu ---
    void NewEditor();
    void OpenEditForm();
    // Loads a definition file and opens an editor on its class when nothing else uses it; the
    // class's 1-based position, 0 when nothing was loaded.
    int LoadFile(const std::string& fileName, int clashMode);
    void SaveEditForm();
    void SaveEditFormAs();
    void CloseEditor();
    // --- Editor menu ---
    void AllEditForms();
    void RegisterEditForm();
    void UnregisterEditForm();
    // A test instance of the current editor's form, shown; raises EGUI when none could be made.
    void TestEditForm();
    // The Test command of the menu, F5 and the design window: a failure shows in an error box.
    void TestEditFormCommand();
    void ValidateMenus();

    // --- editors ---
    // Opens (or shows) an editor on a definition and makes it current; none for a locked class.
    TFormInfo* OpenEditor(TFormInfo* form);
    // Opens Form's editor, or a new registered class's for none; a class with live instances is
    // first replaced by a copy in its registry place, the instances keeping the old definition.
    // None for a locked class.
    TFormInfo* EditFormClass(TFormInfo* form);
    void SetCurrentEditor(TFormInfo* form);
    TFormInfo* CurrentEditor() const { return Selection.Form(); }
    const std::vector<TFormInfo*>& Editors() const { return Editors_; }

    // --- palette, pages, status bar ---
    // The kind whose palette button is down; -1 for the pointer.
    int PaletteKind() const;
    void ResetPalette();
    void UpdateTabs(int page);
    void SwitchPage();
    void ShowGridMenu(int row, QPoint point);
    void ShowHideStatusBar();
    // The designer moved, sized or otherwise changed the selected controls: their rows are re-read.
    void PropertiesChanged(const std::vector<int>& propertyIds);
    // Opens the code editor on an event of the one selected control (the designer's double click).
    void EditEventCode(int eventKind);
    void UpdateStatusBar();
    // The next scroll offset of the status bar's description: it moves on by the free width less
    // 8 pixels while the text's end is not shown, then starts again at 0.
    static int NextStatusOffset(int textWidth, int freeWidth, int offset);

    TInspectorGrid GridModel{Selection};
    TInspectorGridWidget* Grid;
    QComboBox* ControlCombo;
    QToolBar* ControlBar;
    QButtonGroup* Palette;
    QTabBar* Tabs;
    QLabel* SelectionPanel;
    QLabel* DescriptionPanel;
    QTimer* StatusBarTimer;
    QMenu* FileMenu;
    QMenu* EditorMenu;
    QMenu* OpenEditorsMenu;
    QMenu* GridPopup;
    QAction *NewAction, *OpenAction, *SaveAction, *SaveAsAction, *CloseAction;
    QAction *AllFormsAction, *RegisterAction, *UnregisterAction, *TestAction;
    TAllEditForms* AllForms; // the list of all form classes

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void BuildMenus();
    void BuildPalette();
    void BuildGridPopup();
    void SnapToRows();
    void SelectionChanged();
    void FillControlCombo();
    void ControlComboChange(int index);
    void SaveTo(const std::string& fileName);
    bool Unlock(TFormInfo& form);
    void ForgetEditor(TFormInfo* form);
    std::optional<std::string> ChooseInAllEditForms();
    void ValueApplied(int propertyId);
    void ResetStatus();

    TFormInspector& Registry_;
    std::vector<TFormInfo*> Editors_;
    std::string SelectionText_;
    bool ShowingHiddenText_ = false;
    int StatusScrollOffset_ = 0;
    bool FillingCombo_ = false;
};

} // namespace kq::gui
