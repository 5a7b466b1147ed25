#pragma once
// The options dialog (gFormOptions): a tree of settings pages, checked and applied on "&Ok" to the
// preferences, to everything that is open and to the settings store.

#include <QDialog>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kernel/settings/appearance_schemes.h"
#include "kernel/settings/options_values.h"
#include "kernel/settings/screen_modes.h"

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QStackedWidget;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace kq {

class SettingsServices;
class TDatabaseAliasesPage;
class TScriptEditor;

// The modes of the screens the display has; without a display, the fixed list.
TScreenModes ScreenModesOfDisplay();

// The full-screen lists of one view kind.
struct TFullscreenLists {
    QListWidget* Resolution = nullptr;
    QListWidget* ColorDepth = nullptr;
    QListWidget* Frequency = nullptr;
};

class TformOptions : public QDialog {
public:
    // Prefs and Scheme are the program's (gPreferences, gAppScheme); Settings stores them. Display
    // modes are asked of Modes once, when the dialog first fills its lists.
    TformOptions(TPreferences& prefs, TAppScheme& scheme, SettingsServices& settings,
                 std::function<TScreenModes()> modes);

    // Loads every control from the preferences (also after "Defaults").
    void InitForm();
    // Checks the controls and applies them; false (after the error box) when a field was refused.
    bool ApplyFromControls();
    void WriteSettings();

    void cmdOkClick();
    void cmdCancelClick();
    void cmdDefaultsClick();
    void cmdBrowseWorkDirectoryClick();
    void cmdNewClick();
    void cmdSchemeSaveClick();
    void cbSchemesSelect(int index);
    // The selected appearance item takes Color as its first or second colour.
    void SetItemColor(int which, std::int32_t color);
    void SetItemSize(int which, const QString& text);

    // The controls as values, as ApplyFromControls reads them.
    TOptionsValues ValuesOfControls() const;
    // The page shown for a path of tree captions ("3D Visualization|Usage|Controls"); nullptr when none.
    QWidget* PageOf(const QString& path) const;
    void SelectPage(const QString& path);
    QWidget* CurrentPage() const;
    QTreeWidget* Tree() const { return tvOptions_; }
    TScriptEditor& Preview() const { return *Preview_; }
    QLineEdit* Field(const std::string& name) const;
    QComboBox* KeyBox(bool primary, int action) const;
    const TAppScheme& WorkingScheme() const { return WorkingScheme_; }
    bool SchemeChanged() const { return SchemeChanged_; }
    QComboBox* Schemes() const { return cbSchemes_; }
    QListWidget* AppearanceItems() const { return cbAppSettings_; }
    const TFullscreenLists& Fullscreen(bool threeD) const { return threeD ? Fullscreen3D_ : Fullscreen2D_; }
    // The serial port table (port number, device file) and the infrared tower's device.
    QTableWidget* SerialPorts() const { return SerialPorts_; }
    QLineEdit* TowerDevice() const { return TowerDevice_; }
    TDatabaseAliasesPage& Aliases() const { return *Aliases_; }

private:
    QWidget* AddPage(const QString& path, QWidget* page);
    QWidget* MakeGeneralPage();
    QWidget* MakeTracerPage();
    QWidget* MakeAppearancesPage();
    QWidget* MakeWindow2DPage();
    QWidget* MakeUsage2DPage();
    QWidget* MakePerformance2DPage();
    QWidget* MakeFullscreenPage(TFullscreenLists& lists);
    QWidget* MakeWindow3DPage();
    QWidget* MakeUsage3DPage();
    QWidget* MakeControls3DPage();
    QWidget* MakePerformance3DPage();
    QWidget* MakeInternetPage();
    QWidget* MakeScriptPage();
    QWidget* MakeEditorPage();
    QWidget* MakeSerialPortsPage();
    // The devices as the settings name them, or (Defaults) the default ones.
    void FillSerialPorts(bool defaults);
    void AddSerialPortRow(int port, const std::string& device);
    void WriteSerialPorts();
    void AddWindowFields(QFormLayout* form, const std::string& kind);
    void AddFilterLists(QFormLayout* form, const std::string& kind);
    QLineEdit* NewField(const std::string& name, const QString& hint = {});

    void FillFullscreen(TFullscreenLists& lists, const TFullscreenChoice& stored);
    void FillDepths(TFullscreenLists& lists, int resolution, std::int32_t storedBits,
                    std::optional<std::int32_t> storedFrequency);
    void FillFrequencies(TFullscreenLists& lists, int resolution, int depth, std::optional<std::int32_t> storedFrequency);
    TFullscreenChoice ChoiceOf(const TFullscreenLists& lists, const TFullscreenChoice& stored) const;

    void LoadControls(const TOptionsValues& values);
    void LoadEditorPage(const TEditorSettings& editor);
    TEditorSettings EditorOfControls() const;
    void FillSchemes();
    // tsVisAppearancesShow: the item controls show the selected item.
    void ShowSelectedItem();
    TAppearanceSetting* SelectedSetting();
    void SchemeEdited();
    void UpdatePreview();
    void ChangeFont();

    TPreferences& Prefs_;
    TAppScheme& Scheme_;
    SettingsServices& Settings_;
    std::function<TScreenModes()> ModeSource_;
    bool ModesRead_ = false;
    TScreenModes Modes_;
    TAppScheme WorkingScheme_;
    bool SchemeChanged_ = false;
    int ShownScheme_ = -1; // the scheme list entry the working scheme belongs to
    TEditorSettings WorkingEditor_;
    bool MailPasswordEntered_ = false; // a new mail password was typed and confirmed

    QTreeWidget* tvOptions_;
    QStackedWidget* pcOptions_;
    std::map<QString, QWidget*> Pages_;
    std::map<std::string, QLineEdit*> Fields_;
    std::map<std::string, QCheckBox*> Checks_;
    std::map<std::string, QComboBox*> Lists_;
    QRadioButton* rbWordwrap_ = nullptr;
    QRadioButton* rbOneLine_ = nullptr;
    QSpinBox* PanAndDragSpeed_ = nullptr;
    QSpinBox* TabStops_ = nullptr;
    QSpinBox* UndoLimit_ = nullptr;
    QSpinBox* CharacterMinimum_ = nullptr;
    QSlider* Delay_ = nullptr;
    std::array<QComboBox*, kControls3DCount> Primary_{};
    std::array<QComboBox*, kControls3DCount> Secondary_{};
    TFullscreenLists Fullscreen2D_, Fullscreen3D_;

    QComboBox* cbSchemes_ = nullptr;
    QListWidget* cbAppSettings_ = nullptr;
    std::array<QPushButton*, 2> Colors_{};
    QLineEdit* FontName_ = nullptr;
    QLineEdit* FontSize_ = nullptr;
    QLineEdit* FontStyle_ = nullptr;
    QPushButton* FontChange_ = nullptr;
    std::array<QLineEdit*, 3> Sizes_{};
    std::array<QLabel*, 3> SizeLabels_{};
    std::array<QLabel*, 3> UnitLabels_{};
    TScriptEditor* Preview_ = nullptr;
    QTableWidget* SerialPorts_ = nullptr;
    QLineEdit* TowerDevice_ = nullptr;
    TDatabaseAliasesPage* Aliases_ = nullptr;
};

} // namespace kq
