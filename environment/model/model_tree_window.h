#pragma once
// The model tree window: a sub-tree of atoms beside the editor pages of the selected atom. Edits
// stay in the pages (TAtomPages) until they are applied: when another atom is selected, when the
// window closes and by Apply. The tree offers cut, copy, paste, delete, duplicate, daughter and
// new-atom commands, find and search again.

#include <QIcon>
#include <QDialog>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "environment/script/edit_code_dialog.h"
#include "kernel/documents/atom_editor_pages.h"
#include "kernel/documents/resource_manager.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/view_services.h"
#include "kernel/atoms/atom_handles.h"

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QLineEdit;
class QMenuBar;
class QPushButton;
class QRadioButton;
class QSplitter;
class QStatusBar;
class QTabWidget;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace kq {

class TGridMenu;
class TformAtomInfo;

// The resource manager as the atom editor asks it: the pages offered (kPageIcons2D ...), whether
// several entries may be chosen and the id shown now; the chosen entries, none when cancelled.
using TResourceChooser =
    std::function<std::vector<TResourceSelection>(std::int32_t pages, bool several, std::int32_t current)>;

// The find dialog's text and options.
struct TFindOptions {
    QString Text;
    bool WholeWord = false;
    bool MatchCase = false;
};

// Searches the tree with the options; true on a hit.
using TFindSearch = std::function<bool(const TFindOptions& options)>;

// The model tree's find dialog, in the language loaded, not shown.
std::unique_ptr<QDialog> MakeFindAtomDialog(QWidget* parent, const TFindOptions& options);

// The tree commands of the Edit menu.
enum class TTreeOperation { Cut, Copy, Paste, Delete, Duplicate, Daughter, InsertNew };

// The help keyword of a node text "<position> <name>": the name, trimmed, with a dash, one
// character and a second dash shortened to the second dash.
std::string AtomHelpKeywordOfNode(const std::string& nodeText);

class TformAtomEditor : public QWidget, public AtomEditor {
public:
    TformAtomEditor();
    ~TformAtomEditor() override;

    // AtomEditor.
    std::int32_t SelectedAtom() const override;
    bool SelectAtomNode(TAtom* atom) override;
    int AddTreeIcon(const std::string& fileName) override;
    void ShowTree(const std::string& caption, const std::string& rootText, TAtom* root, bool editorChecked,
                  bool atomInfoChecked, bool vegChecked) override;
    void RebuildTree(const std::string& rootText, TAtom* root) override;
    void SelectFont() override;
    void RefreshTree() override;

    // The explicit apply: the pages go into the atom they belong to, then the tree is rebuilt.
    void ApplyAtomEditor();
    // The Apply button: ApplyAtomEditor, keeping the code editor's caret and selection.
    void cmdApplyClick();
    void EditTreeOperation(TTreeOperation operation);
    // Find from the first node (whole node text or a part of it, case as asked); Search Again from
    // the last hit. False when nothing matched.
    bool FindAtom(const QString& text, bool wholeWord, bool matchCase);
    bool SearchAgain();
    void SetEditorShown(bool shown);
    // Whether the editor pages are part of the layout, shown or not as the window is.
    bool EditorShown() const;
    // The Set button of the tree icon: a file, or script whose text names the file.
    void SetTreeIcon();
    // Help on the selected atom: the keyword is its name; without a selection the help index.
    void ShowAtomHelp();
    // The buttons that choose icons, 3D resources and sounds work only with a chooser.
    void SetResourceChooser(TResourceChooser chooser);
    // The icon of the 2D page: one 2D icon from the resource manager.
    void ChangeIcon();
    // The 3D resources: Add appends the chosen models, materials and textures not yet listed;
    // Change replaces the current entry by one of its kind; Remove drops the selected entries.
    void Add3DResources();
    void Change3DResource();
    void Remove3DResources();
    // The sounds: Add appends the chosen sounds, Change replaces the selected one, Remove drops the
    // selected ones.
    void AddSounds();
    void ChangeSound();
    void RemoveSounds();
    // The Browse buttons of the tree icon (a picture file) and of the attached file.
    void BrowseTreeIcon();
    void BrowseAttachedFile();
    // The find dialog, started with the last text and options.
    void ShowFindDialog();
    // The summary drawing below the tree and its menu.
    void SetSummaryShown(bool shown);
    void ZoomSummary(double factor);
    void SetSummaryAutoscale(bool on);
    double VegScale() const { return VegScale_; }

    // The pages and controls, for the windows and tests that work with them.
    TAtomPages& Pages() { return Pages_; }
    QTreeWidget& Tree() { return *tvAtoms_; }
    QTabWidget& PageControl() { return *pcAtomSettings_; }
    QLineEdit& NameField() { return *edName_; }
    TQ7ScriptEditor& CodeEditor() { return codeEditor_->Editor(); }
    // The tree's images by tree-icon number.
    const std::vector<QIcon>& TreeIcons() const { return TreeIcons_; }
    TQ7ScriptEditor& InfoEditor() { return infoEditor_->Editor(); }
    QTableWidget& EventGrid() { return *sgEvents_; }
    QLineEdit& AttributeCountField() { return *edAttributes_; }
    QTableWidget& AttributeGrid() { return *sgAttributes_; }
    QTableWidget& RotationGrid() { return *sgRotations_; }
    QLineEdit& TableColumnField() { return *edTableColumn_; }
    QLineEdit& TableRowField() { return *edTableRow_; }
    QTableWidget& TableGrid() { return *sgTable_; }
    TGridMenu& TableMenu() { return *TableMenu_; }
    QLineEdit& ChannelsInField() { return *edChannelsIn_; }
    QLineEdit& ChannelsOutField() { return *edChannelsOut_; }
    QTableWidget& InputChannelGrid() { return *sgChannelsIn_; }
    QComboBox& InputCategories() { return *cbChannelsIn_; }
    QComboBox& OutputCategories() { return *cbChannelsOut_; }
    QLineEdit& LayerField() { return *edLayer_; }
    QLineEdit& TreeIconField() { return *edTreeIcon_; }
    QPushButton& LayerButton() { return *btnLayer_; }
    QCheckBox& DrawFlagBox(int bit);
    QLineEdit& FileNameField() { return *edFileName_; }
    QLabel& IconImage() { return *lbIcon_; }
    QPushButton& IconChangeButton() { return *cmdIconChange_; }
    QPushButton& ColorBox() { return *btnColor_; }
    QTreeWidget& Resources3D() { return *tv3DResources_; }
    QLabel& Preview3D() { return *imgPreview3D_; }
    QPushButton& Add3DButton() { return *cmdAdd3DResource_; }
    QPushButton& Change3DButton() { return *cmd3DChange_; }
    QTableWidget& SoundList() { return *SoundList_; }
    QPushButton& AddSoundButton() { return *cmdAddSound_; }
    QPushButton& ChangeSoundButton() { return *cmdChangeSound_; }
    QPushButton& RemoveSoundButton() { return *cmdRemoveSound_; }
    QFrame& SummaryPanel() { return *pnSummaryVEG_; }
    QLabel& SummaryImage() { return *imgVEG_; }
    QStatusBar& StatusBar() { return *sbMain_; }
    TformAtomInfo& AtomInfo() { return *AtomInfo_; }
    // Chooses the layer for the Layer field; by default the modal layers dialog.
    std::function<std::int32_t()> ChooseLayer;
    // Runs the edit-code dialog of an attribute value; by default modally.
    TDialogRunner RunCodeDialog;
    // Shows the find dialog with Options, running Search with the options of each Find Next (true on a
    // hit, which closes the dialog). By default modally.
    std::function<void(const TFindOptions& options, const TFindSearch& search)> RunFindDialog;
    // Starts dragging the atom with Handle from the tree; by default Qt's drag loop.
    std::function<bool(QObject* source, std::uint32_t handle)> StartDrag;

protected:
    void closeEvent(QCloseEvent* event) override;
    // Moving the pressed mouse on the tree drags the shown atom.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildMenus(QMenuBar& bar);
    QWidget* BuildAtomPage();
    QWidget* BuildEventsPage();
    QWidget* BuildAttributesPage();
    QWidget* BuildTablePage();
    QWidget* Build2DPage();
    QWidget* Build3DPage();
    QWidget* BuildSpatialPage();
    QWidget* BuildSoundsPage();
    QWidget* BuildChannelsPage();
    QTreeWidgetItem* AddNode(QTreeWidgetItem* parentItem, TAtom* atom, int position);
    void AddNodes(TAtom* root);
    QTreeWidgetItem* NodeOf(std::int32_t id) const;
    TAtom* NodeAtom(const QTreeWidgetItem* item) const;
    TAtom* ShownAtom() const;
    void OnSelectionChanged();
    void ApplyAndShow(QTreeWidgetItem* node, const TAtomIDRef& target);
    void ShowAtom(TAtom& atom);
    void ReadPages();
    void ShowPages();
    void SelectSlot(int slot);
    void EditAttributeValue(int row);
    void ApplyAttributeCount();
    void ApplyTableSize();
    void ChangeLayer();
    void Undo();
    void RunClickCode();
    void ShowLayerText();
    // The atom information window shows while the editor is hidden and "Atom Info" is checked.
    void ShowAtomInfo();
    void ShowAtomId();
    TAtom* TreeRoot();
    void ShowNodeIcon(const TAtom& atom);
    // The first node from index First on that matches the find text; false when none does.
    bool FindFrom(int first);
    // The tree's image by number; none for 0 and numbers it does not hold.
    QIcon TreeImage(int image) const;
    void ShowIcon();
    void ShowColor();
    bool DropIcon(QEvent& event);
    void Show3DResources();
    void ShowSounds();
    void Preview3DEntry(QTreeWidgetItem* item);
    void DrawAtomSummary();
    std::vector<TResourceSelection> Choose(std::int32_t pages, bool several, std::int32_t current) const;
    // The debugger holds a run: applying would change atoms under the held code.
    bool RefuseWhileDebugging() const;

    TAtomIDRef RootRef_, CurrentRef_, PendingRef_;
    bool RootIsModel_ = false; // a tree of the model follows the model that takes its place
    std::string ClickCode_;
    bool TreeReady_ = false;
    bool ApplyRequested_ = false;
    bool Loading_ = false;
    TAtomPages Pages_;
    QString FindText_;
    bool FindWhole_ = false, FindCase_ = false;
    int FoundIndex_ = -1;
    int WidthWithout_ = 190, WidthWith_ = 745;
    double VegScale_ = 10.0;
    bool VegAutoscale_ = false;
    QPoint DragStart_;
    TResourceChooser Chooser_;

    QTreeWidget* tvAtoms_ = nullptr;
    QStatusBar* sbMain_ = nullptr;
    QSplitter* splTree_ = nullptr;
    QWidget* pnRight_ = nullptr;
    QTabWidget* pcAtomSettings_ = nullptr;
    QAction* mmAtomEditor_ = nullptr;
    QAction* mmAtomInfo_ = nullptr;
    QAction* mmSummaryVEG_ = nullptr;
    QAction* mmUndo_ = nullptr;
    QLineEdit *edName_ = nullptr, *edID_ = nullptr, *edMother_ = nullptr, *edTreeIcon_ = nullptr;
    QRadioButton *rbNoFile_ = nullptr, *rbFile_ = nullptr;
    QLineEdit *edFileName_ = nullptr, *edVersion_ = nullptr, *edLayer_ = nullptr;
    QPushButton* btnLayer_ = nullptr;
    QTableWidget* sgEvents_ = nullptr;
    TScriptEditor* codeEditor_ = nullptr;
    QWidget *tsEvents_ = nullptr, *tsEditor_ = nullptr;
    QLineEdit* edAttributes_ = nullptr;
    QTableWidget* sgAttributes_ = nullptr;
    QLineEdit *edTableColumn_ = nullptr, *edTableRow_ = nullptr;
    QTableWidget* sgTable_ = nullptr;
    TGridMenu* TableMenu_ = nullptr;
    QLabel* lbIcon_ = nullptr;
    QPushButton* cmdIconChange_ = nullptr;
    QLabel* imgPreview3D_ = nullptr;
    QPushButton *cmdAdd3DResource_ = nullptr, *cmdRemove3DResource_ = nullptr, *cmd3DChange_ = nullptr;
    QPushButton *cmdAddSound_ = nullptr, *cmdRemoveSound_ = nullptr, *cmdChangeSound_ = nullptr;
    QPushButton *cmdIconBrowse_ = nullptr, *btnBrowse_ = nullptr;
    QFrame* pnSummaryVEG_ = nullptr;
    QLabel* imgVEG_ = nullptr;
    QMenu* mmVEG_ = nullptr;
    QAction* mmVEGAutoscale_ = nullptr;
    QPushButton* btnColor_ = nullptr;
    std::array<QCheckBox*, 19> DrawFlagBoxes_{};
    QCheckBox* chkDontRotateIcon_ = nullptr;
    QTreeWidget* tv3DResources_ = nullptr;
    QTableWidget *sgDimensions_ = nullptr, *sgRotations_ = nullptr;
    QCheckBox *chkLockPosition_ = nullptr, *chkLockSize_ = nullptr;
    QTableWidget* SoundList_ = nullptr;
    QLineEdit *edChannelsIn_ = nullptr, *edChannelsOut_ = nullptr;
    QLineEdit *edInMin_ = nullptr, *edInMax_ = nullptr, *edOutMin_ = nullptr, *edOutMax_ = nullptr;
    QTableWidget *sgChannelsIn_ = nullptr, *sgChannelsOut_ = nullptr;
    QComboBox *cbChannelsIn_ = nullptr, *cbChannelsOut_ = nullptr;
    TScriptEditor* infoEditor_ = nullptr;
    std::unique_ptr<TformAtomInfo> AtomInfo_;
    // The tree's images: 0 and 1 blank, 2 the roots, then the loaded tree icons.
    std::vector<QIcon> TreeIcons_;
};

} // namespace kq
