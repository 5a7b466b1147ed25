/*
 * Shows a tree of atoms beside tab pages that edit the selected atom. LoadAtomPages() copies the
 * atom into Pages_ and ShowPages() fills the controls from it; on the way back ReadPages()
 * collects the controls into Pages_ and ApplyAtomPages() writes them to the atom. PendingRef_
 * names the atom the pages belong to, so a change of selection can still apply the old atom's
 * edits after the tree has moved on. Loading_ is set while controls are filled, so that handlers
 * do not take the filling for typing. Tree commands change the simulation first and then rebuild
 * the whole tree, which selects the remembered atom again.
 */
#include "environment/model/model_tree_window.h"
#include "platform/qt_text.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextCursor>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <tuple>
#include <utility>
#include <vector>

#include "environment/main/window_fit.h"
#include "environment/model/atom_tree_items.h"
#include "environment/model/layers_dialog.h"
#include "environment/resources/resource_manager_window.h"
#include "environment/resources/resource_previews.h"
#include "environment/results/grid_menu.h"
#include "environment/script/interact_window.h"
#include "kernel/base/general_routines.h"
#include "kernel/base/lang_texts.h"
#include "kernel/base/program_folder.h"
#include "kernel/documents/atom_summary.h"
#include "kernel/script/interpreter.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/view_services.h"
#include "kernel/settings/paths.h"
#include "kernel/settings/preferences_routines.h"
#include "kernel/atoms/atom.h"
#include "kernel/atoms/atom_tree.h"
#include "kernel/models/model_writer.h"
#include "kernel/simulation/simulator.h"
#include "platform/window_translation.h"
#include "views/2d/atom_drag.h"

namespace kq {

namespace {

// Several of these are the first of a run that the code walks by adding an index: the attribute
// headers take 1683 to 1685, so the dimension rows can begin only at 1686. The trigger header has
// to stay directly before the first trigger, because TriggerColumnWidth() loops from one into the
// other.
enum : int {
    kTextCodeHeader = 1666,
    kTextTriggerHeader = 1667,
    kTextFirstTrigger = 1668,
    kTextAttributeHeaders = 1683,
    kTextDimensionRows = 1686,
    kTextRotationColumns = 1690,
    kTextRotationRows = 1692,
    kTextChannelHeaders = 1694,
    kTextTakeInherited = 1696,
    kTextNoInherited = 1697,
    kTextAtomId = 1698,
    kTextCaption = 1699,
    kTextFewerAttributes = 1700,
    kTextCannotCutRoot = 1701,
    kTextCannotDeleteRoot = 1702,
    kTextConfirmDelete = 1703,
    kTextAttributeCode = 1704,
    kTextNoMotherAttribute = 1705,
    kTextPictureFilter = 1714,
    kTextNotFound = 1726,
    kTextEndReached = 1727,
    kTextStartAgain = 1728,
    kTextNotDestroyed = 5502,
    kTextDuplicate = 5503,
    kTextNewAtom = 5504,
    kTextDaughter = 5505,
    kTextNoAtom = 5506,
};

constexpr int kWarningBox = 2;
// The trigger column is as designed, or wider where a trigger's name needs more to show whole.
constexpr int kTriggerColumnWidth = 60, kCellTextPadding = 12;

// Measures the header and the trigger names in the grid's own font. A text 70 pixels wide gives 70
// + 12 = 82 and widens the column, while one of 40 gives 52 and leaves the 60 it starts from.
int TriggerColumnWidth(const QTableWidget& grid) {
    int width = kTriggerColumnWidth;
    for (int text = kTextTriggerHeader; text < kTextFirstTrigger + kEditorSlotCount; ++text)
        width = std::max(width, grid.fontMetrics().horizontalAdvance(Lang(text)) + kCellTextPadding);
    return width;
}

// The numbers of the window's own texts: the form's caption, the first menu item, tab page, button
// and draw-flag box, the first label tag.
enum : int {
    // These are starting points from which the code counts up, and the ranges lie close together:
    // the eleven pages take 1530 to 1540 and the buttons 1541 to 1560, so one more of either would
    // run into the next range. The same holds for the label tags, which the pages take as fixed
    // offsets from 1580.
    kHcForm = 1502,
    kHcFirstMenu = 1503,
    kHcFirstPage = 1530,
    kHcFirstButton = 1541,
    kHcFirstFlagBox = 1561,
    kTagFirstLabel = 1580,
};

// Hands the object back with its own type, so that a control can be created, numbered and stored
// or added to a layout in one expression.
template <class T>
T* Numbered(T* object, int helpContext) {
    SetHelpContext(*object, helpContext);
    return object;
}

// The label is created without a parent; the page whose layout it is put into becomes its owner.
QLabel* TaggedLabel(const char* caption, int tag) {
    auto* label = new QLabel(QString::fromUtf8(caption));
    SetTag(*label, tag);
    return label;
}

// The label of Field: its access key (the letter after "&") shows underlined and moves to Field.
QLabel* BuddyLabel(const char* caption, int tag, QWidget& field) {
    QLabel* label = TaggedLabel(caption, tag);
    label->setBuddy(&field);
    return label;
}

// An action of Owner's own, run by Key while Owner has the focus.
QAction* KeyAction(QWidget& owner, const QKeySequence& key, const QString& caption = {}) {
    auto* action = new QAction(caption, &owner);
    action->setShortcut(key);
    // With the widget scope, Delete, Ctrl+C and the like act on atoms only while the tree has the
    // focus. A text field of the editor keeps these keys for its text, and the tree and the 3D
    // list can both use Delete without a clash.
    action->setShortcutContext(Qt::WidgetShortcut);
    owner.addAction(action);
    return action;
}

QPushButton* NumberedButton(const char* caption, int helpContext) {
    return Numbered(new QPushButton(QString::fromUtf8(caption)), helpContext);
}

// "&Add", "&Remove" and "Cha&nge...", numbered from First, down column 1 of Layout from Row.
std::array<QPushButton*, 3> AddRemoveChangeButtons(QGridLayout& layout, int row, int first) {
    std::array<QPushButton*, 3> buttons{};
    const char* captions[] = {"&Add", "&Remove", "Cha&nge..."};
    for (int i = 0; i < 3; ++i) {
        buttons[static_cast<std::size_t>(i)] = NumberedButton(captions[i], first + i);
        layout.addWidget(buttons[static_cast<std::size_t>(i)], row + i, 1);
    }
    return buttons;
}

// The draw-flag check boxes by bit; bit 9 has none.
struct TFlagBox {
    // Bit serves both as the bit number in the atom's draw flags and as the index into
    // DrawFlagBoxes_, so a box is found from its bit without a search.
    int Bit;
    const char* Caption;
    bool On3DPage;
};
// The order here sets the places on the page and the help numbers, which follow the position and
// not the bit. Bit 10 is the tenth entry and so gets 1561 + 9 = 1570. A new entry belongs at the
// end if the existing numbers are to stay.
constexpr TFlagBox kFlagBoxes[] = {
    {0, "&Icon", false},           {1, "2D &Outline", false},       {2, "Na&me", false},
    {3, "3D O&utline", true},      {4, "&3D Draw", true},           {5, "&2D Draw", false},
    {6, "Icon &Contour", false},   {7, "&Fill Outline", false},     {8, "Ove&rrule", false},
    {10, "Content&s", false},      {11, "&Hide Channels", false},   {12, "Hi&de 3D Contents", true},
    {13, "&2D Rotate", false},     {14, "Disable Clipping", false}, {15, "3D &Model", true},
    {16, "Scale icon", false},     {17, "Enable Clipping", true},   {18, "&Scale 3D model", true},
};

constexpr int kGridRowHeight = 17, kGridBorders = 4;
// The rotation grid's column of row names.
constexpr int kRotationNamesWidth = 93;

QTableWidget* NewGrid(int rows, int cols) {
    auto* grid = new QTableWidget(rows, cols);
    grid->verticalHeader()->setVisible(false);
    grid->verticalHeader()->setMinimumSectionSize(0); // else the style's minimum beats 17
    grid->verticalHeader()->setDefaultSectionSize(kGridRowHeight);
    return grid;
}

// A table widget has no item in a cell that was never filled. Such a cell reads as empty text, so
// callers need no null test of their own.
QString CellText(const QTableWidget& grid, int row, int col) {
    const QTableWidgetItem* item = grid.item(row, col);
    return item != nullptr ? item->text() : QString();
}

// The grid owns the new item and deletes the one it replaces. Anything stored in the old item,
// such as a user-role value, goes with it and has to be set again afterwards, and pointers to the
// old item must not be kept.
void SetCellText(QTableWidget& grid, int row, int col, const QString& text, bool editable = true) {
    auto* item = new QTableWidgetItem(text);
    if (!editable) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    grid.setItem(row, col, item);
}

QLineEdit* NewField(bool readOnly = false) {
    auto* field = new QLineEdit;
    field->setReadOnly(readOnly);
    return field;
}

// Needs a simulator to be present. Methods that can run without one, such as NodeAtom(),
// TreeRoot() and DrawAtomSummary(), test gSimulator before they come here.
TSimulator& Simulator() {
    return *gSimulator;
}

// The main, library and model roots, which carry the tree's own image.
bool IsRootAtom(const TAtom* atom) {
    const TAtomHandler& handler = Simulator().Handler;
    return atom == handler.MainRoot || atom == handler.LibraryRoot || atom == handler.ModelAtom;
}

} // namespace

// Builds the dialog without running it. The three object names are the means by which
// ExecuteFindDialog() finds the fields again, so they must be changed in both places together.
std::unique_ptr<QDialog> MakeFindAtomDialog(QWidget* parent, const TFindOptions& options) {
    auto dialog = std::make_unique<QDialog>(parent);
    dialog->setWindowTitle(QStringLiteral("Find"));
    auto* layout = new QGridLayout(dialog.get());
    auto* text = new QLineEdit(options.Text);
    text->setObjectName(QStringLiteral("text"));
    auto* whole = new QCheckBox(QStringLiteral("Match &whole word only"));
    whole->setObjectName(QStringLiteral("whole"));
    auto* matchCase = new QCheckBox(QStringLiteral("Match &case"));
    matchCase->setObjectName(QStringLiteral("matchCase"));
    whole->setChecked(options.WholeWord);
    matchCase->setChecked(options.MatchCase);
    auto* buttons = new QDialogButtonBox;
    QPushButton* next = buttons->addButton(QStringLiteral("&Find Next"), QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog.get(), &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog.get(), &QDialog::reject);
    QLabel* label = LabelWithTag(QStringLiteral("Fi&nd what:"), 11822);
    label->setBuddy(text);
    layout->addWidget(label, 0, 0);
    layout->addWidget(text, 0, 1);
    layout->addWidget(whole, 1, 0, 1, 2);
    layout->addWidget(matchCase, 2, 0, 1, 2);
    layout->addWidget(buttons, 3, 0, 1, 2);
    // Numbering and translation come last, when the controls they go over have been created.
    NumberTexts({{dialog.get(), 11820}, {whole, 11824}, {matchCase, 11826}, {next, 11828}, {cancel, 10010}});
    TranslateForm(dialog.get());
    return dialog;
}

namespace {

// The find dialog: the text, whole word and match case; "&Find Next" accepts.
// Find Next searches with what the dialog holds; the dialog closes on a hit and stays open after a
// miss, for another try.
void ExecuteFindDialog(QWidget* parent, const TFindOptions& options, const TFindSearch& search) {
    const std::unique_ptr<QDialog> dialog = MakeFindAtomDialog(parent, options);
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    // Without this the button would also close the dialog after a miss. From here on the dialog is
    // accepted by the handler below, and only when the search reports a hit.
    QObject::disconnect(buttons, &QDialogButtonBox::accepted, dialog.get(), &QDialog::accept);
    // Capturing by reference is enough here: exec() does not return before the dialog has closed,
    // so both the dialog and the search outlive the connection's use.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog.get(), [&dialog, &search] {
        const TFindOptions typed{dialog->findChild<QLineEdit*>(QStringLiteral("text"))->text(),
                                 dialog->findChild<QCheckBox*>(QStringLiteral("whole"))->isChecked(),
                                 dialog->findChild<QCheckBox*>(QStringLiteral("matchCase"))->isChecked()};
        if (search(typed)) dialog->accept();
    });
    dialog->exec();
}

// The three groups of the 3D resource tree, in their order.
struct T3DGroup {
    // List is a pointer to a member of TAtomPages, so the same table entry reaches the right list
    // through Pages_ when showing, adding, changing and removing.
    const char* Caption;
    ResourceKind Kind;
    std::int32_t Page;
    RResourceIDs TAtomPages::*List;
};
// The position in this table is also the position of the group's heading in the tree.
// Preview3DEntry() and Change3DResource() index the table by the heading's place, and
// Remove3DResources() walks exactly three groups, so a fourth entry needs a change there too.
constexpr T3DGroup k3DGroups[] = {
    {"3D Models", ResourceKind::Models3D, kPageModels3D, &TAtomPages::Models3D},
    {"Materials", ResourceKind::Materials, kPageMaterials, &TAtomPages::Materials},
    {"Textures", ResourceKind::Textures, kPageTextures, &TAtomPages::Textures},
};

QPixmap PictureOf(const TBitmap& bitmap) {
    return QPixmap::fromImage(BitmapImage(bitmap));
}

// A resource's stored preview, else its picture file; null when it has neither.
QPixmap ResourcePicture(const TBitmap& preview, const std::string& fileName) {
    // The stored preview wins and the file is read only when there is none. A file that cannot be
    // loaded also ends as a null pixmap, so callers have one test to make.
    const QPixmap stored = PictureOf(preview);
    return stored.isNull() && !fileName.empty() ? QPixmap(Q(ResolvePath(fileName))) : stored;
}

// Renders the preview of a model or material that has none yet, centred over Panel (where the
// creator shows when it cannot render off screen).
void MakeMissingPreview(ResourceKind kind, std::int32_t id, const QWidget& panel) {
    if (gPreviewCreatorForm == nullptr) return;
    // The form is placed by its corner, so its own centre is taken off the panel's. With the
    // panel's centre at (500, 400) and a form of 201 by 101, whose centre is (100, 50), the corner
    // goes to (400, 350).
    const QPoint centre = panel.mapToGlobal(panel.rect().center());
    gPreviewCreatorForm->move(centre - gPreviewCreatorForm->rect().center());
    if (kind == ResourceKind::Models3D)
        gPreviewCreatorForm->CreateModelPreview(id);
    else
        gPreviewCreatorForm->CreateMaterialPreview(id);
}

// The preview of a 3D resource: a texture's picture, a model's or material's stored preview.
QPixmap Preview3DOf(ResourceKind kind, std::int32_t id) {
    if (kind == ResourceKind::Textures) {
        const RTexture* texture = Views().Textures().Get(id);
        return texture != nullptr ? ResourcePicture(texture->Preview, texture->FileName) : QPixmap();
    }
    if (kind == ResourceKind::Models3D) {
        const R3DModel* model = Views().Models3D().Get(id);
        return model != nullptr ? PictureOf(model->Preview) : QPixmap();
    }
    // Whatever is neither a texture nor a model is looked up as a material here, so a further kind
    // would need its own branch above. In each branch an unknown id gives a null pixmap.
    const RMaterial* material = Views().Materials().Get(id);
    return material != nullptr ? PictureOf(material->Preview) : QPixmap();
}

// Frees the entries at Indexes (set to 0) and packs the list.
void RemoveEntries(RResourceIDs& ids, const std::vector<int>& indexes) {
    // Marking first and packing afterwards keeps the indexes valid throughout. From {7, 9, 4} with
    // indexes 0 and 2 the list becomes {0, 9, 0} and then {9}; erasing one by one would have moved
    // the 4 to index 1 before its turn. Indexes outside the list are passed over, and entries that
    // were already below 1 go as well.
    for (int index : indexes)
        if (index >= 0 && index < static_cast<int>(ids.size())) ids[static_cast<std::size_t>(index)] = 0;
    std::erase_if(ids, [](std::int32_t id) { return id < 1; });
}

} // namespace

TformAtomEditor::~TformAtomEditor() {
    ClearAtomItems(*tvAtoms_);
}

// The order of building matters. The menus and the resource chooser reach into controls that the
// page builders create, and the translation at the end goes over the finished window.
TformAtomEditor::TformAtomEditor() : AtomInfo_(std::make_unique<TformAtomInfo>()) {
    QPixmap root(16, 16);
    root.fill(Qt::darkBlue);
    // The position in this list is the image number. 0 and 1 are empty, 2 is the image AddNode()
    // gives to the root atoms, and pictures loaded by AddTreeIcon() follow from 3.
    TreeIcons_ = {QIcon(), QIcon(), QIcon(root)};
    setWindowTitle(QStringLiteral("Treeview"));
    SetHelpContext(*this, kHcForm);
    // The window starts with the tree alone, as wide as that layout.
    resize(WidthWithout_, 563);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QMenuBar;
    layout->setMenuBar(bar);
    auto* splitter = splTree_ = new QSplitter;
    splitter->setHandleWidth(4); // shown only beside the editor
    layout->addWidget(splitter);
    auto* left = new QWidget;
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    tvAtoms_ = new QTreeWidget;
    tvAtoms_->setHeaderHidden(true);
    tvAtoms_->setFont(QFont(QStringLiteral("Arial"), 8));
    tvAtoms_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    leftLayout->addWidget(tvAtoms_);
    sbMain_ = new QStatusBar;
    sbMain_->setSizeGripEnabled(false); // it lies under the tree, not at the window's corner
    leftLayout->addWidget(sbMain_);
    pnSummaryVEG_ = new QFrame;
    pnSummaryVEG_->setFrameShape(QFrame::Panel);
    pnSummaryVEG_->setFrameShadow(QFrame::Sunken);
    pnSummaryVEG_->setFixedHeight(98);
    pnSummaryVEG_->setStyleSheet(QStringLiteral("background: white"));
    imgVEG_ = new QLabel;
    imgVEG_->setMinimumSize(1, 1);
    // The drawing is made at the label's present size and then set as its picture. With the policy
    // Ignored the picture has no say in the layout, so a redraw cannot push the label larger and
    // so cause the next redraw.
    imgVEG_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    imgVEG_->installEventFilter(this);
    (new QVBoxLayout(pnSummaryVEG_))->setContentsMargins(1, 1, 1, 1);
    pnSummaryVEG_->layout()->addWidget(imgVEG_);
    pnSummaryVEG_->hide();
    leftLayout->addWidget(pnSummaryVEG_);
    splitter->addWidget(left);
    pnRight_ = new QWidget;
    auto* right = new QVBoxLayout(pnRight_);
    pcAtomSettings_ = new QTabWidget;
    tsEditor_ = new QWidget;
    // The page gets a layout with nothing in it. The code editor moves in when the page is chosen.
    new QVBoxLayout(tsEditor_);
    infoEditor_ = new TScriptEditor(nullptr, 1, false);
    // A braced list is evaluated from left to right, and this one relies on it: Build2DPage()
    // creates the draw-flag boxes that Build3DPage() then places. Exchanging the two entries would
    // leave the 3D page taking boxes that do not exist yet.
    const std::pair<QWidget*, const char*> pages[] = {
        {BuildAtomPage(), "Atom"},       {BuildEventsPage(), "Events"}, {tsEditor_, "Editor"},
        {BuildAttributesPage(), "Attributes"}, {BuildTablePage(), "Table"}, {Build2DPage(), "2D"},
        {Build3DPage(), "3D"},           {BuildSpatialPage(), "Spatial"}, {BuildSoundsPage(), "Sounds"},
        {BuildChannelsPage(), "Channels"}, {infoEditor_, "Information"}};
    // The count is read before the page is added, so it is the page's own index: the fifth page,
    // Table, gets 1530 + 4 = 1534.
    for (const auto& [page, caption] : pages)
        pcAtomSettings_->addTab(Numbered(page, kHcFirstPage + pcAtomSettings_->count()), QString::fromUtf8(caption));
    // The code editor goes with the page that shows it: under the event grid or alone on a page.
    connect(pcAtomSettings_, &QTabWidget::currentChanged, this, [this] {
        // There is a single code editor for both pages. Adding it to one layout takes it out of
        // the other, so its text and caret go along, and on the event page it is added after the
        // grid and so lies below it.
        QWidget* page = pcAtomSettings_->currentWidget();
        if (page == tsEvents_ || page == tsEditor_) page->layout()->addWidget(codeEditor_);
    });
    right->addWidget(pcAtomSettings_);
    auto* apply = NumberedButton("&Apply", kHcFirstButton);
    connect(apply, &QPushButton::clicked, this, [this] { cmdApplyClick(); });
    right->addWidget(apply, 0, Qt::AlignRight);
    splitter->addWidget(pnRight_);
    pnRight_->hide();
    BuildMenus(*bar);
    connect(tvAtoms_, &QTreeWidget::currentItemChanged, this, [this] { OnSelectionChanged(); });
    connect(tvAtoms_, &QTreeWidget::itemDoubleClicked, this, [this] { RunClickCode(); });
    connect(tvAtoms_, &QTreeWidget::itemClicked, this, [this] { ShowAtomId(); });
    // The open or closed state is kept in the atom, which outlives the tree items. AddNodes()
    // reads it back after a rebuild and opens the same nodes again.
    auto expanded = [this](QTreeWidgetItem* item, bool on) {
        if (TAtom* atom = NodeAtom(item)) atom->TreeExpanded = on;
    };
    connect(tvAtoms_, &QTreeWidget::itemExpanded, this, [expanded](QTreeWidgetItem* item) { expanded(item, true); });
    connect(tvAtoms_, &QTreeWidget::itemCollapsed, this, [expanded](QTreeWidgetItem* item) { expanded(item, false); });
    tvAtoms_->viewport()->installEventFilter(this);
    tvAtoms_->installEventFilter(this); // leaving the tree shows the atom's ID
    // The choosers and the drag are held as callables that can be replaced or left empty.
    // ChangeLayer(), ShowFindDialog() and eventFilter() test them before calling.
    ChooseLayer = [this] { return TLayerForm::SelectLayer(this); };
    RunFindDialog = [this](const TFindOptions& options, const TFindSearch& search) {
        ExecuteFindDialog(this, options, search);
    };
    StartDrag = StartAtomDrag;
    // This has to follow the page builders, since it enables or disables their buttons and the
    // first action of the 3D list.
    SetResourceChooser(ChooseInResourceManager);
    TranslateForm(this);
}

void TformAtomEditor::BuildMenus(QMenuBar& bar) {
    // One counter serves menus and items in the order of their creation: &Edit gets 1503, &Undo
    // 1504, Cu&t 1505. An item put in between moves the number of everything after it, so texts
    // kept under these numbers would have to move as well.
    int number = kHcFirstMenu;
    auto menu = [&bar, &number](const char* caption) {
        QMenu* added = bar.addMenu(QString::fromUtf8(caption));
        SetHelpContext(*added->menuAction(), number++);
        return added;
    };
    auto item = [this, &number](QMenu* in, const char* caption, QKeySequence key, auto action) {
        return Numbered(in->addAction(QString::fromUtf8(caption), key, this, action), number++);
    };
    QMenu* edit = menu("&Edit");
    mmUndo_ = item(edit, "&Undo", QKeySequence(Qt::CTRL | Qt::Key_Z), [this] { Undo(); });
    // Cut, Copy, Paste and Delete pass no key here. Their keys are bound to the tree itself
    // further down, because a menu shortcut would work in the whole window and take Ctrl+C and
    // Delete away from the text fields.
    auto treeItem = [this, edit, &item](const char* caption, TTreeOperation operation, QKeySequence key = {}) {
        item(edit, caption, key, [this, operation] { EditTreeOperation(operation); });
    };
    treeItem("Cu&t", TTreeOperation::Cut);
    treeItem("&Copy", TTreeOperation::Copy);
    treeItem("&Paste", TTreeOperation::Paste);
    item(edit, "&Find Atom...", QKeySequence(Qt::CTRL | Qt::Key_F), [this] { ShowFindDialog(); });
    item(edit, "&Search Again", QKeySequence(Qt::Key_F3), [this] { SearchAgain(); });
    treeItem("&Delete", TTreeOperation::Delete);
    treeItem("Create D&uplicate", TTreeOperation::Duplicate, QKeySequence(Qt::Key_F6));
    treeItem("Create D&aughter", TTreeOperation::Daughter);
    treeItem("&Insert New Atom", TTreeOperation::InsertNew);
    QMenu* view = menu("&View");
    // The handler asks the panel for the present state and not the menu item, whose mark has
    // already changed when it is triggered. SetEditorShown() then sets the mark to match the
    // panel.
    mmAtomEditor_ = item(view, "&Editor", QKeySequence(Qt::Key_F9), [this] { SetEditorShown(!EditorShown()); });
    mmAtomEditor_->setCheckable(true);
    mmAtomInfo_ = item(view, "&Atom Info", QKeySequence(), [this] { ShowAtomInfo(); });
    mmAtomInfo_->setCheckable(true);
    // A checkable item has switched its mark before the handler runs, so isChecked() is already
    // the wanted state.
    mmSummaryVEG_ = item(view, "&VEG", QKeySequence(), [this] { SetSummaryShown(mmSummaryVEG_->isChecked()); });
    mmSummaryVEG_->setCheckable(true);
    item(view, "Atom Help", QKeySequence(), [this] { ShowAtomHelp(); });
    // The keys of the tree itself.
    const std::pair<QKeySequence, TTreeOperation> keys[] = {{QKeySequence(Qt::Key_Delete), TTreeOperation::Delete},
                                                            {QKeySequence(Qt::CTRL | Qt::Key_C), TTreeOperation::Copy},
                                                            {QKeySequence(Qt::CTRL | Qt::Key_V), TTreeOperation::Paste},
                                                            {QKeySequence(Qt::CTRL | Qt::Key_X), TTreeOperation::Cut}};
    for (const auto& [key, operation] : keys)
        connect(KeyAction(*tvAtoms_, key), &QAction::triggered, this,
                [this, operation = operation] { EditTreeOperation(operation); });
    connect(KeyAction(*tvAtoms_, QKeySequence(Qt::Key_F1)), &QAction::triggered, this, [this] { ShowAtomHelp(); });
    QMenu* tree = menu("&Tree");
    // The rebuild loads the pages afresh from the atom. Edits not yet applied therefore survive
    // only if they are applied first, which the preference decides.
    item(tree, "&Refresh", QKeySequence(Qt::Key_F5), [this] {
        if (Environment().SaveAtomBeforeRefresh()) ApplyAtomEditor();
        RefreshTree();
    });
    item(tree, "&Collapse", QKeySequence(Qt::CTRL | Qt::Key_F9), [this] { tvAtoms_->collapseAll(); });
    item(tree, "E&xpand", QKeySequence(Qt::CTRL | Qt::Key_F10), [this] { tvAtoms_->expandAll(); });
    mmVEG_ = menu("VE&G");
    mmVEGAutoscale_ = item(mmVEG_, "&Autoscale", QKeySequence(Qt::CTRL | Qt::Key_A),
                           [this] { SetSummaryAutoscale(mmVEGAutoscale_->isChecked()); });
    mmVEGAutoscale_->setCheckable(true);
    item(mmVEG_, "Zoom &In", QKeySequence(Qt::CTRL | Qt::Key_I), [this] { ZoomSummary(2); });
    item(mmVEG_, "Zoom &Out", QKeySequence(Qt::CTRL | Qt::Key_O), [this] { ZoomSummary(0.5); });
    // The menu stays out of the bar until SetSummaryShown() shows the drawing it belongs to.
    mmVEG_->menuAction()->setVisible(false);
}

QWidget* TformAtomEditor::BuildAtomPage() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    edName_ = NewField();
    edID_ = NewField(true);
    edMother_ = NewField(true);
    edTreeIcon_ = NewField();
    auto* setIcon = NumberedButton("Set", kHcFirstButton + 1);
    connect(setIcon, &QPushButton::clicked, this, [this] { SetTreeIcon(); });
    cmdIconBrowse_ = NumberedButton("&Browse..", kHcFirstButton + 2);
    connect(cmdIconBrowse_, &QPushButton::clicked, this, [this] { BrowseTreeIcon(); });
    rbNoFile_ = Numbered(new QRadioButton(QStringLiteral("&No File Attached")), kHcFirstButton + 3);
    rbFile_ = Numbered(new QRadioButton(QStringLiteral("F&ile Attached")), kHcFirstButton + 4);
    edFileName_ = NewField();
    btnBrowse_ = NumberedButton("&Browse..", kHcFirstButton + 5);
    connect(btnBrowse_, &QPushButton::clicked, this, [this] { BrowseAttachedFile(); });
    edVersion_ = NewField();
    edLayer_ = NewField(true);
    btnLayer_ = NumberedButton("Cha&nge...", kHcFirstButton + 6);
    connect(btnLayer_, &QPushButton::clicked, this, [this] { ChangeLayer(); });
    const std::tuple<const char*, QWidget*, QPushButton*> rows[] = {
        {"Name:", edName_, nullptr},       {"ID:", edID_, nullptr},
        {"Mother:", edMother_, nullptr},   {"Tree icon:", edTreeIcon_, setIcon},
        {"", nullptr, cmdIconBrowse_},     {"", rbNoFile_, nullptr},
        {"", rbFile_, nullptr},            {"File:", edFileName_, btnBrowse_},
        {"Version:", edVersion_, nullptr}, {"Layer:", edLayer_, btnLayer_},
    };
    // The tag advances only on rows that have a caption. The seven captions take 1580 to 1586, and
    // the attributes page goes on at offset 7, so a further captioned row here would use a tag
    // that is already taken.
    int row = 0, tag = kTagFirstLabel;
    for (const auto& [caption, field, button] : rows) {
        if (*caption != 0) grid->addWidget(TaggedLabel(caption, tag++), row, 0);
        if (field != nullptr) grid->addWidget(field, row, 1);
        if (button != nullptr) grid->addWidget(button, row, 2);
        ++row;
    }
    // The empty row below the last one takes the spare height, which keeps the fields together at
    // the top.
    grid->setRowStretch(row, 1);
    return page;
}

QWidget* TformAtomEditor::BuildEventsPage() {
    auto* page = new QWidget;
    tsEvents_ = page;
    auto* layout = new QVBoxLayout(page);
    // Row 0 holds the headings, so a row number is at the same time the slot's number counted from
    // 1, and its data is in Slots[row - 1]. The handlers below pass over row 0 for this reason.
    sgEvents_ = NewGrid(kEditorSlotCount + 1, 3);
    sgEvents_->horizontalHeader()->setVisible(false);
    sgEvents_->setColumnWidth(0, TriggerColumnWidth(*sgEvents_));
    sgEvents_->setColumnWidth(1, 15);
    sgEvents_->setColumnWidth(2, 600);
    sgEvents_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A click scrolls nothing, so that the trigger names stay in sight and the second click of a
    // double-click lands on the row the first one chose: scrolled to the wide code column, the grid
    // would move another cell under the mouse.
    sgEvents_->setAutoScroll(false);
    layout->addWidget(sgEvents_);
    codeEditor_ = new TScriptEditor(nullptr, 1, true);
    layout->addWidget(codeEditor_);
    // A row chosen by a click or with the keys shows its trigger's code.
    connect(sgEvents_, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (row >= 1) SelectSlot(row);
    });
    // A click on the row that is already current changes no cell and sends no change signal.
    // Following the click as well makes sure that the row's code is shown.
    connect(sgEvents_, &QTableWidget::cellClicked, this, [this](int row, int) {
        if (row >= 1) SelectSlot(row);
    });
    connect(sgEvents_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        if (row < 1) return;
        TEditorSlot& slot = Pages_.Slots[static_cast<std::size_t>(row - 1)];
        if (!slot.HasInherited) {
            Environment().ShowInformation(GetLangText(kTextNoInherited));
            return;
        }
        if (!Environment().ConfirmOkCancel(GetLangText(kTextTakeInherited))) return;
        // The inherited code is copied into the atom's own slot. Modified is set by hand, because
        // SelectSlot() fills the editor under Loading_ and the text handler then does nothing.
        slot.Lines = slot.InheritedText;
        slot.Modified = true;
        SelectSlot(row);
    });
    connect(&CodeEditor(), &QPlainTextEdit::textChanged, this, [this] {
        // Filling the editor also changes its text. Without this test, merely looking at a trigger
        // would mark its code as modified.
        if (Loading_) return;
        TEditorSlot& slot = Pages_.Slots[static_cast<std::size_t>(Pages_.CurrentSlot - 1)];
        slot.Lines = CodeEditor().PlainText();
        slot.Modified = true;
        SetCellText(*sgEvents_, Pages_.CurrentSlot, 2, Q(CodePreview(slot.Lines)), false);
    });
    return page;
}

QWidget* TformAtomEditor::BuildAttributesPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* top = new QHBoxLayout;
    edAttributes_ = NewField();
    top->addWidget(BuddyLabel("Attrib&utes:", kTagFirstLabel + 7, *edAttributes_));
    top->addWidget(edAttributes_);
    layout->addLayout(top);
    sgAttributes_ = NewGrid(1, 5);
    sgAttributes_->horizontalHeader()->setVisible(false);
    sgAttributes_->horizontalHeader()->setMinimumSectionSize(0); // the marks' columns are 10 wide
    // Column 0 is the row number, 1 the name, 3 the inherited mark and 4 the shared mark. Column
    // 2, the value, is missing here because eventFilter() sets its width from the page's.
    for (const auto& [column, width] : {std::pair{0, 30}, std::pair{1, 60}, std::pair{3, 10}, std::pair{4, 10}})
        sgAttributes_->setColumnWidth(column, width);
    layout->addWidget(sgAttributes_, 1);
    layout->addStretch(); // below a grid as high as its rows
    page->installEventFilter(this); // the value column follows the page's width
    connect(edAttributes_, &QLineEdit::editingFinished, this, [this] { ApplyAttributeCount(); });
    connect(sgAttributes_, &QTableWidget::cellClicked, this, [this](int row, int col) {
        if (row < 1 || (col != 3 && col != 4)) return;
        const QString mark = CellText(*sgAttributes_, row, col);
        // The shared mark simply goes back and forth between "Y" and empty. The other mark needs
        // more care, as it decides about the value too.
        if (col == 4) return SetCellText(*sgAttributes_, row, 4, mark == "Y" ? "" : "Y", false);
        // An "x" says that the mother has no such attribute, so there is nothing to inherit and
        // the mark cannot be switched.
        if (mark == "x") return Environment().ShowInformation(GetLangText(kTextNoMotherAttribute));
        // Turning the mark on empties the value, and turning it off puts "0" there. A value of 5
        // is thus gone after two clicks: the first leaves "Y" and nothing, the second no mark and
        // 0.
        SetCellText(*sgAttributes_, row, 3, mark == "Y" ? "" : "Y", false);
        SetCellText(*sgAttributes_, row, 2, mark == "Y" ? "0" : "");
    });
    connect(sgAttributes_, &QTableWidget::cellDoubleClicked, this, [this](int row, int col) {
        if (row >= 1 && col == 2) EditAttributeValue(row);
    });
    return page;
}

QWidget* TformAtomEditor::BuildTablePage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* top = new QHBoxLayout;
    edTableColumn_ = NewField();
    edTableRow_ = NewField();
    top->addWidget(BuddyLabel("&Columns:", kTagFirstLabel + 8, *edTableColumn_));
    top->addWidget(edTableColumn_);
    top->addWidget(BuddyLabel("&Rows:", kTagFirstLabel + 9, *edTableRow_));
    top->addWidget(edTableRow_);
    layout->addLayout(top);
    sgTable_ = NewGrid(2, 2);
    sgTable_->verticalHeader()->setDefaultSectionSize(15); // the text grid's rows
    sgTable_->setSelectionMode(QAbstractItemView::ContiguousSelection);
    TableMenu_ = TGridMenu::OnTableWidget(*sgTable_);
    layout->addWidget(sgTable_, 1);
    layout->addStretch(); // keeps the fields at the top while the grid is hidden
    connect(edTableColumn_, &QLineEdit::editingFinished, this, [this] { ApplyTableSize(); });
    connect(edTableRow_, &QLineEdit::editingFinished, this, [this] { ApplyTableSize(); });
    // A cell goes into Pages_ as soon as it is edited, since ReadPages() does not read this grid.
    // Loading_ keeps the cells that ShowPages() fills in from counting as edits.
    connect(sgTable_, &QTableWidget::cellChanged, this, [this](int row, int col) {
        if (!Loading_) Pages_.EditCell(row, col, S(CellText(*sgTable_, row, col)));
    });
    return page;
}

QWidget* TformAtomEditor::Build2DPage() {
    auto* page = new QWidget;
    auto* layout = new QGridLayout(page);
    lbIcon_ = new QLabel;
    lbIcon_->setFixedSize(64, 64);
    lbIcon_->setFrameShape(QFrame::Panel);
    lbIcon_->setFrameShadow(QFrame::Sunken);
    lbIcon_->setAlignment(Qt::AlignCenter);
    // A plain label does nothing with a drop. Accepting drops lets the drag events arrive, and the
    // filter passes them to DropIcon(); a double-click on the label comes the same way.
    lbIcon_->installEventFilter(this);
    lbIcon_->setAcceptDrops(true);
    layout->addWidget(lbIcon_, 0, 0);
    cmdIconChange_ = NumberedButton("Cha&nge...", kHcFirstButton + 7);
    connect(cmdIconChange_, &QPushButton::clicked, this, [this] { ChangeIcon(); });
    layout->addWidget(cmdIconChange_, 1, 0);
    btnColor_ = NumberedButton("Layout Color:", kHcFirstButton + 8);
    connect(btnColor_, &QPushButton::clicked, this, [this] {
        const QColor chosen = QColorDialog::getColor(
            QColor::fromRgbF(Pages_.Color.R, Pages_.Color.G, Pages_.Color.B), this);
        // A cancelled dialog returns an invalid colour. A chosen one is stored in Pages_ at once,
        // because there is no control from which ReadPages() could take it later, and it reaches
        // the atom with the next apply.
        if (!chosen.isValid()) return;
        Pages_.Color = {static_cast<float>(chosen.redF()), static_cast<float>(chosen.greenF()),
                        static_cast<float>(chosen.blueF())};
        ShowColor();
    });
    layout->addWidget(btnColor_, 0, 1);
    // Row counts cells of a two-column layout and starts at 2, below the icon and its button: 2
    // and 3 fall on grid row 2, 4 and 5 on grid row 3. Boxes meant for the 3D page are created and
    // numbered here too, but they take no cell.
    int row = 2, number = kHcFirstFlagBox;
    for (const TFlagBox& box : kFlagBoxes) {
        auto* check = Numbered(new QCheckBox(QString::fromUtf8(box.Caption)), number++);
        DrawFlagBoxes_[static_cast<std::size_t>(box.Bit)] = check;
        if (box.On3DPage) continue;
        layout->addWidget(check, row / 2 + 1, row % 2);
        ++row;
    }
    // Twelve boxes stay on this page and leave the count at 14, so the last of them lies in grid
    // row 7 and this one in row 14 / 2 + 2 = 9.
    chkDontRotateIcon_ = Numbered(new QCheckBox(QStringLiteral("Disable Icon &Rotation")), kHcFirstButton + 19);
    layout->addWidget(chkDontRotateIcon_, row / 2 + 2, 0);
    return page;
}

QWidget* TformAtomEditor::Build3DPage() {
    auto* page = new QWidget;
    auto* layout = new QGridLayout(page);
    int row = 0;
    // The boxes come from DrawFlagBoxes_, so Build2DPage() must have run before.
    for (const TFlagBox& box : kFlagBoxes)
        if (box.On3DPage) layout->addWidget(DrawFlagBoxes_[static_cast<std::size_t>(box.Bit)], row++, 0, 1, 2);
    tv3DResources_ = new QTreeWidget;
    tv3DResources_->setHeaderHidden(true);
    tv3DResources_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tv3DResources_->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(tv3DResources_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { Preview3DEntry(item); });
    // The list spans four rows. The three buttons stand beside the first three of them and the
    // preview beside the fourth, which is why the row moves on by 3 after the buttons.
    layout->addWidget(tv3DResources_, row, 0, 4, 1);
    // A tie can be assigned from a tuple but not from an array, and tuple_cat makes the one from
    // the other. The order is Add, Remove, Change.
    std::tie(cmdAdd3DResource_, cmdRemove3DResource_, cmd3DChange_) =
        std::tuple_cat(AddRemoveChangeButtons(*layout, row, kHcFirstButton + 9));
    row += 3;
    connect(cmdAdd3DResource_, &QPushButton::clicked, this, [this] { Add3DResources(); });
    connect(cmdRemove3DResource_, &QPushButton::clicked, this, [this] { Remove3DResources(); });
    connect(cmd3DChange_, &QPushButton::clicked, this, [this] { Change3DResource(); });
    // The popup menu of the list: its items are the list's own key actions.
    QAction* add = Numbered(KeyAction(*tv3DResources_, QKeySequence(Qt::Key_Insert), QStringLiteral("A&dd")),
                            kHcFirstButton + 12);
    // Add has to remain the first action of the list, as SetResourceChooser() finds it with
    // actions().front().
    connect(add, &QAction::triggered, this, [this] { Add3DResources(); });
    QAction* remove = Numbered(KeyAction(*tv3DResources_, QKeySequence(Qt::Key_Delete), QStringLiteral("R&emove")),
                               kHcFirstButton + 13);
    connect(remove, &QAction::triggered, this, [this] { Remove3DResources(); });
    imgPreview3D_ = new QLabel;
    imgPreview3D_->setFixedSize(100, 100);
    imgPreview3D_->setFrameShape(QFrame::Panel);
    imgPreview3D_->setFrameShadow(QFrame::Sunken);
    imgPreview3D_->setAlignment(Qt::AlignCenter);
    imgPreview3D_->installEventFilter(this);
    imgPreview3D_->setAcceptDrops(true);
    layout->addWidget(imgPreview3D_, row, 1);
    return page;
}

QWidget* TformAtomEditor::BuildSpatialPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    // ShowPages() and ReadPages() go over these two grids with fixed bounds, four rows by three
    // columns and two by two. A change of shape has to be made in all three places.
    sgDimensions_ = NewGrid(4, 3);
    sgDimensions_->setHorizontalHeaderLabels({"X", "Y", "Z"});
    sgDimensions_->verticalHeader()->setVisible(true);
    sgDimensions_->setVerticalHeaderLabels(
        {Lang(kTextDimensionRows), Lang(kTextDimensionRows + 1), Lang(kTextDimensionRows + 2), Lang(kTextDimensionRows + 3)});
    layout->addWidget(sgDimensions_);
    sgRotations_ = NewGrid(2, 2);
    sgRotations_->setHorizontalHeaderLabels({Lang(kTextRotationColumns), Lang(kTextRotationColumns + 1)});
    sgRotations_->verticalHeader()->setVisible(true);
    sgRotations_->setVerticalHeaderLabels({Lang(kTextRotationRows), Lang(kTextRotationRows + 1)});
    sgRotations_->verticalHeader()->setFixedWidth(kRotationNamesWidth);
    layout->addWidget(sgRotations_);
    chkLockPosition_ = Numbered(new QCheckBox(QStringLiteral("&Lock Position")), kHcFirstButton + 14);
    chkLockSize_ = Numbered(new QCheckBox(QStringLiteral("Lock &Size")), kHcFirstButton + 15);
    layout->addWidget(chkLockPosition_);
    layout->addWidget(chkLockSize_);
    return page;
}

QWidget* TformAtomEditor::BuildSoundsPage() {
    auto* page = new QWidget;
    auto* layout = new QGridLayout(page);
    SoundList_ = NewGrid(0, 2);
    SoundList_->setHorizontalHeaderLabels({"ID", "Sound Name"});
    SoundList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SoundList_->setSelectionBehavior(QAbstractItemView::SelectRows);
    SoundList_->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(SoundList_, 0, 0, 4, 1);
    std::tie(cmdAddSound_, cmdRemoveSound_, cmdChangeSound_) =
        std::tuple_cat(AddRemoveChangeButtons(*layout, 0, kHcFirstButton + 16));
    connect(cmdAddSound_, &QPushButton::clicked, this, [this] { AddSounds(); });
    connect(cmdRemoveSound_, &QPushButton::clicked, this, [this] { RemoveSounds(); });
    connect(cmdChangeSound_, &QPushButton::clicked, this, [this] { ChangeSound(); });
    connect(SoundList_, &QTableWidget::itemSelectionChanged, this, [this] {
        // The Change button needs a resource chooser as well as a selected row, whereas removing
        // works without one.
        const bool selected = !SoundList_->selectedItems().isEmpty();
        cmdRemoveSound_->setEnabled(selected);
        cmdChangeSound_->setEnabled(selected && Chooser_ != nullptr);
    });
    return page;
}

QWidget* TformAtomEditor::BuildChannelsPage() {
    auto* page = new QWidget;
    auto* layout = new QGridLayout(page);
    edChannelsIn_ = NewField();
    edChannelsOut_ = NewField();
    edInMin_ = NewField();
    edInMax_ = NewField();
    edOutMin_ = NewField();
    edOutMax_ = NewField();
    const std::tuple<const char*, int, QLineEdit*> fields[] = {
        {"&In:", 10, edChannelsIn_},   {"Min", 11, edInMin_},  {"Max", 12, edInMax_},
        {"&Out:", 13, edChannelsOut_}, {"Min", 11, edOutMin_}, {"Max", 12, edOutMax_}};
    for (int i = 0; i < 6; ++i) {
        const auto& [caption, tag, field] = fields[i];
        // Each group of three has a row of labels with a row of fields below it. The fifth entry,
        // i = 4, gets its label at row 2, column 1 and its field at row 3, column 1.
        layout->addWidget(BuddyLabel(caption, kTagFirstLabel + tag, *field), i / 3 * 2, i % 3);
        layout->addWidget(field, i / 3 * 2 + 1, i % 3);
    }
    // What the modeller types is kept to 0 .. 255; a larger count shown as the atom holds it (a
    // script's) stays.
    for (auto [count, shown] : {std::pair{edChannelsIn_, &Pages_.ChannelsIn}, std::pair{edChannelsOut_, &Pages_.ChannelsOut}})
        connect(count, &QLineEdit::editingFinished, this, [count, shown] {
            // The text is compared with what the pages hold, so merely passing through the field
            // does not cut a larger count down. An atom shown with 300 keeps its 300, while a
            // newly typed 400 goes through ChannelCountText(). ReadPages() makes the same
            // comparison.
            if (const std::string text = S(count->text()); text != *shown)
                count->setText(Q(TAtomPages::ChannelCountText(text)));
        });
    sgChannelsIn_ = NewGrid(0, 3);
    sgChannelsOut_ = NewGrid(0, 3);
    // Row 0 names the columns, as in the editor's other grids (ShowPages).
    for (QTableWidget* grid : {sgChannelsIn_, sgChannelsOut_}) {
        grid->horizontalHeader()->setVisible(false);
        grid->horizontalHeader()->setStretchLastSection(true);
    }
    layout->addWidget(TaggedLabel("Input Channels", kTagFirstLabel + 14), 4, 0);
    layout->addWidget(sgChannelsIn_, 5, 0, 1, 3);
    layout->addWidget(TaggedLabel("Output Channels", kTagFirstLabel + 15), 7, 0);
    layout->addWidget(sgChannelsOut_, 8, 0, 1, 3);
    // The category lists: selecting a cell shows its row's category; a choice goes into every
    // selected row.
    cbChannelsIn_ = new QComboBox;
    cbChannelsOut_ = new QComboBox;
    const std::tuple<QTableWidget*, QComboBox*, int> grids[] = {{sgChannelsIn_, cbChannelsIn_, 6},
                                                                {sgChannelsOut_, cbChannelsOut_, 9}};
    for (const auto& [grid, categories, row] : grids) {
        for (const std::string& name : ChannelCategoryNames())
            categories->addItem(Q(name));
        layout->addWidget(categories, row, 0);
        connect(grid, &QTableWidget::cellClicked, categories, [categories = categories, grid = grid](int r, int) {
            categories->setCurrentIndex(AtomCategoryIndex(S(CellText(*grid, r, 1))));
        });
        // This signal comes only when the user picks an entry. A signal that also followed
        // setCurrentIndex() would send the category shown for a clicked cell straight back into
        // the selected rows.
        connect(categories, &QComboBox::activated, grid, [categories = categories, grid = grid] {
            for (const QTableWidgetItem* item : grid->selectedItems())
                if (item->row() >= 1) SetCellText(*grid, item->row(), 1, categories->currentText());
        });
    }
    return page;
}

// --- Tree ---

std::int32_t TformAtomEditor::SelectedAtom() const {
    const QTreeWidgetItem* item = tvAtoms_->currentItem();
    return item != nullptr ? item->data(0, Qt::UserRole).toInt() : kTreeAtomWhenNothingSelected;
}

// Tree items carry the atom's ID and no pointer, so an atom that has been destroyed leaves a
// number that is no longer found and not a dangling address. Callers must expect null for a
// missing item, a missing simulator or an atom that is gone.
TAtom* TformAtomEditor::NodeAtom(const QTreeWidgetItem* item) const {
    if (item == nullptr || gSimulator == nullptr) return nullptr;
    return FindAtomByID(Simulator().Handler.MainRoot, item->data(0, Qt::UserRole).toInt());
}

// This is the atom whose data the pages hold, which need not be the tree's current one: when the
// selection changes, the tree is already on the new node while the pages still belong to the old
// atom.
TAtom* TformAtomEditor::ShownAtom() const {
    return ResolveAtomRef(PendingRef_);
}

// Goes through the whole tree, collapsed branches included, and returns the first item with that
// ID, or null.
QTreeWidgetItem* TformAtomEditor::NodeOf(std::int32_t id) const {
    for (QTreeWidgetItemIterator it(tvAtoms_); *it != nullptr; ++it)
        if ((*it)->data(0, Qt::UserRole).toInt() == id) return *it;
    return nullptr;
}

// Making the item current starts the usual change of selection, so the edits of the atom shown so
// far are handled before the new atom is loaded. False means that the atom is null or has no node
// in this tree.
bool TformAtomEditor::SelectAtomNode(TAtom* atom) {
    QTreeWidgetItem* item = atom != nullptr ? NodeOf(atom->ID) : nullptr;
    if (item == nullptr) return false;
    tvAtoms_->setCurrentItem(item);
    tvAtoms_->scrollToItem(item);
    return true;
}

// A ".ICO" file is an icon, any other a bitmap; shown 16 by 16.
int TformAtomEditor::AddTreeIcon(const std::string& fileName) {
    // Returns the new image's number, or -1 if the picture cannot be loaded. The constructor
    // leaves three images, so the first one loaded here is number 3. Loading the same file again
    // adds another image.
    const QPixmap picture(Q(fileName));
    if (picture.isNull()) return -1;
    TreeIcons_.emplace_back(picture.scaled(16, 16));
    return static_cast<int>(TreeIcons_.size()) - 1;
}

// Root atoms keep their own image and are left alone. Empty text takes the atom's icon away, with
// image 0 standing for none. A file that cannot be loaded changes nothing, so the former icon
// stays.
void TformAtomEditor::SetTreeIcon() {
    TAtom* atom = ShownAtom();
    if (atom == nullptr || IsRootAtom(atom)) return;
    const std::string text = S(edTreeIcon_->text());
    if (text.empty()) {
        atom->TreeIcon = 0;
        return ShowNodeIcon(*atom);
    }
    std::string fileName = text;
    // An expression is run and its result becomes the file name; other text is used as the file
    // name directly.
    if (TreeIconIsExpression(text)) {
        const TAtomRunGuard keep(atom); // the expression may destroy the atom
        gInterpreter->ExecuteCommand(text, fileName);
        if (!atom->Alive) return;
    }
    const int index = AddTreeIcon(ResolvePath(fileName));
    if (index < 0) return;
    atom->TreeIcon = index;
    // What is stored is the text as typed and not the file name it led to, so an expression
    // remains one.
    SetTreeIconSource(*atom, text, false);
    ShowNodeIcon(*atom);
}

// Only the node's image changes: a rebuilt tree would drop the edits not yet applied to the atom.
void TformAtomEditor::ShowNodeIcon(const TAtom& atom) {
    if (QTreeWidgetItem* item = NodeOf(atom.ID)) item->setIcon(0, TreeImage(atom.TreeIcon));
}

// Image 0 and numbers beyond the list give an empty icon. An atom that carries number 7 while only
// four images are loaded is therefore shown without a picture and nothing is read past the end.
QIcon TformAtomEditor::TreeImage(int image) const {
    return image > 0 && image < static_cast<int>(TreeIcons_.size()) ? TreeIcons_[static_cast<std::size_t>(image)] : QIcon();
}

void TformAtomEditor::ShowTree(const std::string& caption, const std::string& rootText, TAtom* root,
                               bool editorChecked, bool atomInfoChecked, bool vegChecked) {
    // The root reference and the model mark must be set before RebuildTree(), which finds its
    // starting atom through them by way of TreeRoot().
    MakeAtomRef(root, RootRef_);
    RootIsModel_ = root != nullptr && gSimulator != nullptr && root == Simulator().Handler.ModelAtom;
    setWindowTitle(caption.empty() ? Lang(kTextCaption) : Q(caption));
    mmAtomInfo_->setChecked(atomInfoChecked);
    SetSummaryShown(vegChecked);
    SetEditorShown(editorChecked);
    RebuildTree(rootText, root);
    // Asked for again while open, the window comes to the front.
    if (isVisible()) BringToFront(*this);
}

bool TformAtomEditor::EditorShown() const {
    // Asks whether the panel itself was hidden. A test for visibility would also say no while the
    // window as a whole is not yet on the screen, and the editor's state is needed then too.
    return !pnRight_->isHidden();
}

// Remembers the present width for the layout being left and then takes the width kept for the
// other one. A window of 300 without the editor stores 300, grows to the width kept for the
// editor, and returns to 300 when the editor is hidden again. The old state has to be read before
// the panel is switched, or the width would be stored for the wrong layout.
void TformAtomEditor::SetEditorShown(bool shown) {
    (EditorShown() ? WidthWith_ : WidthWithout_) = width();
    mmAtomEditor_->setChecked(shown);
    pnRight_->setVisible(shown);
    mmUndo_->setEnabled(shown);
    // The splitter and the window learn the new minimum width now, not when the event loop next
    // runs: else the editor's minimum width would still hold the window wide.
    splTree_->refresh();
    layout()->activate();
    resize(shown ? WidthWith_ : WidthWithout_, height());
    if (shown) pcAtomSettings_->setCurrentIndex(0);
    ShowAtomInfo();
}

// Takes the part after the first blank, as node texts are a position, a blank and a name. From "7
// pump-a-1" this leaves "pump-a-1"; the first pair of hyphens with one character between them is
// at index 4, and erasing two characters there gives "pump-1". Text without a blank gives an empty
// keyword, for which ShowAtomHelp() opens the index.
std::string AtomHelpKeywordOfNode(const std::string& nodeText) {
    const std::size_t blank = nodeText.find(' ');
    std::string name = blank == std::string::npos ? std::string() : nodeText.substr(blank + 1);
    name = S(Q(name).trimmed());
    if (name.size() >= 3) {
        for (std::size_t i = 0; i + 2 < name.size(); ++i)
            if (name[i] == '-' && name[i + 2] == '-') {
                name.erase(i, 2);
                break;
            }
    }
    return name;
}

void TformAtomEditor::ShowAtomHelp() {
    const QTreeWidgetItem* item = tvAtoms_->currentItem();
    const std::string topic = item != nullptr ? AtomHelpKeywordOfNode(S(item->text(0))) : std::string();
    Environment().ShowHelp(ProgramFolder() + "Help/KQ HELP.HLP", topic.empty() ? "INDEX" : topic);
}

void TformAtomEditor::ShowAtomInfo() {
    // The information window shows only in place of the editor and never without the tree window.
    // It has to be asked again after any of the three conditions changes, so RebuildTree() calls
    // this after show().
    AtomInfo_->setVisible(isVisible() && mmAtomInfo_->isChecked() && !EditorShown());
}

QTreeWidgetItem* TformAtomEditor::AddNode(QTreeWidgetItem* parentItem, TAtom* atom, int position) {
    auto* item = new QTreeWidgetItem;
    // This layout of the text, with the position first and then a blank, is relied on by
    // AtomHelpKeywordOfNode(), and the search compares against the same text.
    item->setText(0, QString::number(position) + " " + Q(ShortenText(atom->Name)));
    item->setData(0, Qt::UserRole, atom->ID);
    item->setIcon(0, TreeImage(IsRootAtom(atom) ? 2 : atom->TreeIcon));
    if (parentItem != nullptr)
        parentItem->addChild(item);
    else
        tvAtoms_->addTopLevelItem(item);
    return item;
}

void TformAtomEditor::AddNodes(TAtom* root) {
    // Expanded once the contents are in, as the modeller left them.
    std::vector<QTreeWidgetItem*> expanded;
    AddAtomItems(root, [this, &expanded](QTreeWidgetItem* parentItem, TAtom* atom, int position) {
        QTreeWidgetItem* item = AddNode(parentItem, atom, position);
        if (atom->TreeExpanded) expanded.push_back(item);
        return item;
    });
    for (QTreeWidgetItem* item : expanded) item->setExpanded(true);
}

void TformAtomEditor::ShowAtomId() {
    if (TAtom* atom = ShownAtom()) sbMain_->showMessage(Lang(kTextAtomId) + " " + QString::number(atom->ID));
}

// The atom the tree starts at; a tree of a model that is gone starts at the model in its place.
TAtom* TformAtomEditor::TreeRoot() {
    if (gSimulator == nullptr) return nullptr;
    const TAtomHandler& handler = Simulator().Handler;
    TAtom* root = FindAtomByID(handler.MainRoot, RootRef_.ID);
    // The main root is also recognised by its own ID. Null remains when the starting atom is gone
    // and no model takes its place, and RebuildTree() then closes the window.
    if (root == nullptr && RootRef_.ID == handler.MainRoot->ID) root = handler.MainRoot;
    if (RootIsModel_ && root != handler.ModelAtom && handler.ModelAtom != nullptr) {
        root = handler.ModelAtom;
        MakeAtomRef(root, RootRef_);
    }
    return root;
}

void TformAtomEditor::RebuildTree(const std::string& rootText, TAtom*) {
    TAtom* root = TreeRoot();
    if (root == nullptr) {
        if (isVisible()) close(); // the atom information window goes with it
        return;
    }
    // The selection is remembered by ID, since the items are about to be deleted. An atom that no
    // longer exists counts as nothing remembered, and the top node is selected instead.
    const std::int32_t remembered = ResolveAtomRef(CurrentRef_) != nullptr ? CurrentRef_.ID : 0;
    // Clearing and filling the tree changes the current item. While this is false
    // OnSelectionChanged() does nothing, so no page is applied or loaded from a half-built tree.
    TreeReady_ = false;
    VegScale_ = 10.0;
    ClearAtomItems(*tvAtoms_);
    ClickCode_ = rootText;
    // With both references emptied, the selection made below finds no atom to write the old pages
    // into and only loads the new one.
    PendingRef_ = CurrentRef_ = TAtomIDRef{};
    AddNodes(root);
    tvAtoms_->topLevelItem(0)->setExpanded(true);
    TreeReady_ = true;
    QTreeWidgetItem* item = remembered != 0 ? NodeOf(remembered) : nullptr;
    tvAtoms_->setCurrentItem(item != nullptr ? item : tvAtoms_->topLevelItem(0));
    // Called directly as well, because selecting an item that is already current sends no signal
    // and the pages would stay as they were.
    OnSelectionChanged();
    ShowAtomId();
    show();
    ShowAtomInfo();
    DrawAtomSummary();
}

// TreeRefresh, and the Edit dialog after its OK or Apply: a rebuild without applying the pages first.
// The Edit dialog's rebuild skips the apply also when SaveAtomBeforeRefresh is set (which the Refresh
// menu item follows): the pages still hold the atom as it was before the dialog, and applying them
// would write back over what its OK wrote.
void TformAtomEditor::RefreshTree() {
    RebuildTree(ClickCode_, ResolveAtomRef(RootRef_));
}

void TformAtomEditor::SelectFont() {
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, tvAtoms_->font(), this);
    if (ok) tvAtoms_->setFont(font);
}

void TformAtomEditor::OnSelectionChanged() {
    if (!TreeReady_) return;
    ApplyAndShow(tvAtoms_->currentItem(), PendingRef_);
}

// --- Apply and show ---

void TformAtomEditor::ApplyAndShow(QTreeWidgetItem* node, const TAtomIDRef& target) {
    // Does two things in a fixed order: it writes the pages into the target, if they are to be
    // saved, and then loads the node's atom into them. Loading first would overwrite the edits.
    // With a null node, as on closing, only the first part is done.
    TAtom* atom = ResolveAtomRef(target);
    // The pages hold the shown atom's edits whether the editor panel is shown or hidden (F9): they
    // are applied either way while the editor is enabled.
    if (mmAtomEditor_->isEnabled() && atom != nullptr && (!Environment().DontSaveAtomOnChange() || ApplyRequested_)) {
        // A refusal returns before anything is loaded. The pages keep their edits and PendingRef_
        // still names their atom, even if the tree already stands on another node.
        if (RefuseWhileDebugging()) return;
        ReadPages();
        ApplyAtomPages(Simulator(), *gInterpreter, *atom, Pages_);
    }
    if (node == nullptr) return;
    // The atom is looked up only after the pages have been applied. If it is not found, the tree
    // no longer matches the simulation and is rebuilt, which selects and shows an atom by itself.
    TAtom* shown = NodeAtom(node);
    if (shown == nullptr) return RefreshTree();
    MakeAtomRef(shown, CurrentRef_);
    PendingRef_ = CurrentRef_;
    ShowAtom(*shown);
}

void TformAtomEditor::ApplyAtomEditor() {
    // Set for this one call. It makes an explicit Apply write the pages even when the preference
    // says that a mere change of selection does not save.
    ApplyRequested_ = true;
    ApplyAndShow(tvAtoms_->currentItem(), PendingRef_);
    ApplyRequested_ = false;
    Environment().DoubleClicked() = false;
    // The mouse position the scripts read is left at the window's corner.
    const QPoint corner = window()->frameGeometry().topLeft();
    Views().Globals().MouseX = corner.x();
    Views().Globals().MouseY = corner.y();
    // The rebuild brings a changed name or icon into the node and loads the pages again from the
    // atom.
    RefreshTree();
}

// Applying reloads the code editor; the caret and selection stay where the modeller had them.
void TformAtomEditor::cmdApplyClick() {
    const QTextCursor kept = CodeEditor().textCursor();
    const int anchor = kept.anchor(), position = kept.position();
    ApplyAtomEditor();
    QWidget* page = pcAtomSettings_->currentWidget();
    if (page != tsEvents_ && page != tsEditor_) return;
    // The character count includes the closing paragraph mark, so the last valid position is one
    // less. If the reloaded text has 10 characters the count is 11, and a caret that stood at 25
    // goes to 10.
    const int last = CodeEditor().document()->characterCount() - 1;
    QTextCursor restored(CodeEditor().document());
    // The first call puts the anchor and the caret at one place, and the second moves the caret
    // alone. In this order a selection made backwards keeps its direction.
    restored.setPosition(std::min(anchor, last));
    restored.setPosition(std::min(position, last), QTextCursor::KeepAnchor);
    CodeEditor().setTextCursor(restored);
    CodeEditor().setFocus();
}

void TformAtomEditor::Undo() {
    // Loads the atom again, which drops the unapplied edits of every page at once. It is not a
    // step-by-step undo and does not take back what was already applied.
    if (TAtom* atom = ShownAtom()) ShowAtom(*atom);
}

void TformAtomEditor::ShowAtom(TAtom& atom) {
    // Pages_ is filled before the controls, because ShowPages() reads nothing but Pages_ for the
    // atom's own data. The information window and the drawing follow from the same atom.
    LoadAtomPages(atom, Simulator().Time, Pages_);
    ShowPages();
    AtomInfo_->ShowAtom(atom);
    DrawAtomSummary();
}

bool TformAtomEditor::RefuseWhileDebugging() const {
    // The refusal holds only while debug mode is on and the run is held. Debug mode alone, or
    // having no interpreter, does not stop an apply.
    if (gInterpreter == nullptr || !gInterpreter->DebugModeOn() || !gInterpreter->RunHeld()) return false;
    Environment().ShowMessageBox("Can not apply while debugging. Stop debugging first!", kWarningBox);
    return true;
}

void TformAtomEditor::closeEvent(QCloseEvent* event) {
    AtomInfo_->close();
    // The null node applies the last edits without loading another atom into a window that is
    // going away.
    ApplyAndShow(nullptr, PendingRef_);
    QWidget::closeEvent(event);
}

// The value as code without its leading "="; OK stores it back as an expression.
void TformAtomEditor::EditAttributeValue(int row) {
    // A value "=a+1" is edited as "a+1" and comes back as "=a+1". A plain 5 comes back as "=5", so
    // it is an expression from then on. If the dialog is not confirmed the cell keeps its text.
    QString value = CellText(*sgAttributes_, row, 2);
    if (value.startsWith('=')) value.remove(0, 1);
    std::string code;
    if (EditScriptCode(GetLangText(kTextAttributeCode), S(value), code, RunCodeDialog))
        SetCellText(*sgAttributes_, row, 2, "=" + Q(code));
}

// Slot counts from 1 and must not be 0, as the data is taken from Slots[slot - 1]. CurrentSlot is
// set first, since that is where the text handler stores whatever is typed next.
void TformAtomEditor::SelectSlot(int slot) {
    Pages_.CurrentSlot = slot;
    Loading_ = true;
    CodeEditor().SetScriptText(Pages_.Slots[static_cast<std::size_t>(slot - 1)].Lines);
    Loading_ = false;
}

void TformAtomEditor::ShowLayerText() {
    const TLayer* layer = Views().Layers().FindLayer(Pages_.Layer);
    edLayer_->setText("ID: " + QString::number(Pages_.Layer) + " " + (layer != nullptr ? Q(layer->Name) : QString()));
}

void TformAtomEditor::ChangeLayer() {
    const std::int32_t layer = ChooseLayer ? ChooseLayer() : 0;
    // 0 means that no layer was chosen, and the present one stays. A chosen layer waits in Pages_
    // for the next apply, because the field only displays it.
    if (layer == 0) return;
    Pages_.Layer = layer;
    ShowLayerText();
}

void TformAtomEditor::ApplyAttributeCount() {
    bool ok = false;
    // The number is rounded, so 2.6 counts as 3. Text that is no number leaves ok false and is
    // refused below.
    const int count = qRound(edAttributes_->text().toDouble(&ok));
    // Collects the names and values typed so far. Each way out of this method refills the controls
    // from Pages_, which would otherwise lose them and which also puts the old number back into
    // the field after a refusal.
    ReadPages();
    const int present = static_cast<int>(Pages_.Attributes.size());
    // A negative count is no count: refused like a text, not taken as 0 attributes.
    if (!ok || count < 0 || count == present) return ShowPages();
    if (count < present &&
        Environment().AskWarning(GetLangText(kTextFewerAttributes), TQuestionButtons::YesNo) != TAnswer::Yes)
        return ShowPages();
    Pages_.SetAttributeCount(count);
    ShowPages();
}

// A size takes effect once both fields are non-zero: until then the table is none, and the number
// typed into one field stays there while the modeller goes on to the other.
void TformAtomEditor::ApplyTableSize() {
    // Both texts are copied first, because ShowPages() writes the table's own size over them. With
    // 3 rows typed and 0 columns there is no table yet, the fields would both return to 0, and the
    // 3 is then put back from the copy.
    const QString rows = edTableRow_->text(), cols = edTableColumn_->text();
    ReadPages();
    const bool taken = Pages_.SetTableSize(S(rows), S(cols));
    ShowPages();
    if (!taken || Pages_.TableRows > 0) return;
    edTableRow_->setText(rows);
    edTableColumn_->setText(cols);
}

void TformAtomEditor::RunClickCode() {
    // Raised before the code runs, so that the code can see that a double-click started it.
    // ApplyAtomEditor() lowers it again.
    Environment().DoubleClicked() = true;
    std::string result;
    gInterpreter->ExecuteUserEvent(ClickCode_, result);
}

QCheckBox& TformAtomEditor::DrawFlagBox(int bit) {
    // The bit has to be one of those listed in kFlagBoxes. For other bits no box was created, and
    // there is nothing to return.
    return *DrawFlagBoxes_[static_cast<std::size_t>(bit)];
}

// --- Pages and controls ---

void TformAtomEditor::ReadPages() {
    TAtomPages& p = Pages_;
    p.Name = S(edName_->text());
    p.TreeIconSource = S(edTreeIcon_->text());
    p.HasAttachedFile = rbFile_->isChecked();
    p.AttachedFileName = S(edFileName_->text());
    p.Version = S(edVersion_->text());
    // The list is built again from the grid. Row 0 is the heading, so the attributes begin at row
    // 1 and their number is one less than the number of rows.
    p.Attributes.clear();
    for (int row = 1; row < sgAttributes_->rowCount(); ++row)
        p.Attributes.push_back({S(CellText(*sgAttributes_, row, 1)), S(CellText(*sgAttributes_, row, 2)),
                                S(CellText(*sgAttributes_, row, 3)), S(CellText(*sgAttributes_, row, 4))});
    // The flags are put together from the boxes: with Icon (bit 0) and Name (bit 2) checked the
    // result is 1 + 4 = 5. ShowPages() takes the same bits apart again.
    p.DrawFlags = 0;
    for (const TFlagBox& box : kFlagBoxes)
        if (DrawFlagBox(box.Bit).isChecked()) p.DrawFlags |= 1u << box.Bit;
    p.NoIconRotation = chkDontRotateIcon_->isChecked();
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 3; ++col)
            p.Dimensions[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] = S(CellText(*sgDimensions_, row, col));
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 2; ++col)
            p.Rotations[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] = S(CellText(*sgRotations_, row, col));
    p.LockPosition = chkLockPosition_->isChecked();
    p.LockSize = chkLockSize_->isChecked();
    for (auto [field, count] : {std::pair{edChannelsIn_, &p.ChannelsIn}, std::pair{edChannelsOut_, &p.ChannelsOut}})
        if (const std::string text = S(field->text()); text != *count) *count = TAtomPages::ChannelCountText(text);
    p.InMin = S(edInMin_->text());
    p.InMax = S(edInMax_->text());
    p.OutMin = S(edOutMin_->text());
    p.OutMax = S(edOutMax_->text());
    // Bounded by the list and by the grid, because ShowPages() gives the grid at least two rows
    // even when there are no channels. The list keeps its length here; a newly typed count is
    // passed on through the count fields above.
    for (auto [grid, rows] : {std::pair{sgChannelsIn_, &p.Inputs}, std::pair{sgChannelsOut_, &p.Outputs}})
        for (int row = 0; row < static_cast<int>(rows->size()) && row + 1 < grid->rowCount(); ++row)
            (*rows)[static_cast<std::size_t>(row)] = {S(CellText(*grid, row + 1, 1)), S(CellText(*grid, row + 1, 2))};
    p.Info = InfoEditor().PlainText();
}

void TformAtomEditor::ShowPages() {
    // From here to the end the text and cell handlers are held off. Otherwise filling the controls
    // would mark event code as modified and send table cells back as edits.
    Loading_ = true;
    const TAtomPages& p = Pages_;
    edName_->setText(Q(p.Name));
    edID_->setText(QString::number(p.ID));
    edMother_->setText(Q(p.MotherName));
    edTreeIcon_->setText(Q(p.TreeIconSource));
    (p.HasAttachedFile ? rbFile_ : rbNoFile_)->setChecked(true);
    edFileName_->setText(Q(p.AttachedFileName));
    edVersion_->setText(Q(p.Version));
    ShowLayerText();
    SetCellText(*sgEvents_, 0, 0, Lang(kTextTriggerHeader), false);
    SetCellText(*sgEvents_, 0, 2, Lang(kTextCodeHeader), false);
    for (int slot = 1; slot <= kEditorSlotCount; ++slot) {
        const TEditorSlot& edited = p.Slots[static_cast<std::size_t>(slot - 1)];
        SetCellText(*sgEvents_, slot, 0, Lang(kTextFirstTrigger + slot - 1), false);
        SetCellText(*sgEvents_, slot, 1, edited.HasInherited ? "o" : "", false);
        SetCellText(*sgEvents_, slot, 2, Q(CodePreview(edited.Lines)), false);
    }
    // The slot chosen earlier stays chosen, so a reload does not throw the modeller back to the
    // first trigger.
    CodeEditor().SetScriptText(p.Slots[static_cast<std::size_t>(p.CurrentSlot - 1)].Lines);
    edAttributes_->setText(QString::number(p.Attributes.size()));
    sgAttributes_->setRowCount(static_cast<int>(p.Attributes.size()) + 1);
    for (int col = 0; col < 3; ++col)
        SetCellText(*sgAttributes_, 0, col, Lang(kTextAttributeHeaders + col), false);
    SetCellText(*sgAttributes_, 0, 3, "<", false);
    SetCellText(*sgAttributes_, 0, 4, ">", false);
    for (int row = 1; row <= static_cast<int>(p.Attributes.size()); ++row) {
        const TEditorAttributeRow& attribute = p.Attributes[static_cast<std::size_t>(row - 1)];
        SetCellText(*sgAttributes_, row, 0, QString::number(row), false);
        SetCellText(*sgAttributes_, row, 1, Q(attribute.Name));
        SetCellText(*sgAttributes_, row, 2, Q(attribute.Value));
        SetCellText(*sgAttributes_, row, 3, Q(attribute.InheritedMark), false);
        SetCellText(*sgAttributes_, row, 4, Q(attribute.SharedMark), false);
    }
    sgAttributes_->setVisible(!p.Attributes.empty());
    // As high as its rows, but no higher than the page: the rows beyond it scroll into sight.
    sgAttributes_->setMaximumHeight(sgAttributes_->rowCount() * kGridRowHeight + kGridBorders);
    edTableRow_->setText(QString::number(p.TableRows));
    edTableColumn_->setText(QString::number(p.TableCols));
    sgTable_->setVisible(p.TableRows > 0 && p.TableCols > 0);
    sgTable_->setRowCount(static_cast<int>(p.Cells.size()));
    sgTable_->setColumnCount(p.Cells.empty() ? 0 : static_cast<int>(p.Cells[0].size()));
    for (int row = 0; row < static_cast<int>(p.Cells.size()); ++row)
        for (int col = 0; col < static_cast<int>(p.Cells[static_cast<std::size_t>(row)].size()); ++col)
            SetCellText(*sgTable_, row, col, Q(p.Cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)]));
    ShowIcon();
    ShowColor();
    for (const TFlagBox& box : kFlagBoxes)
        DrawFlagBox(box.Bit).setChecked((p.DrawFlags >> box.Bit) & 1u);
    chkDontRotateIcon_->setChecked(p.NoIconRotation);
    Show3DResources();
    ShowSounds();
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 3; ++col)
            SetCellText(*sgDimensions_, row, col, Q(p.Dimensions[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)]));
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 2; ++col)
            SetCellText(*sgRotations_, row, col, Q(p.Rotations[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)]));
    chkLockPosition_->setChecked(p.LockPosition);
    chkLockSize_->setChecked(p.LockSize);
    edChannelsIn_->setText(Q(p.ChannelsIn));
    edChannelsOut_->setText(Q(p.ChannelsOut));
    edInMin_->setText(Q(p.InMin));
    edInMax_->setText(Q(p.InMax));
    edOutMin_->setText(Q(p.OutMin));
    edOutMax_->setText(Q(p.OutMax));
    // The category lists show a category again once a channel of this atom is selected.
    cbChannelsIn_->setCurrentIndex(-1);
    cbChannelsOut_->setCurrentIndex(-1);
    for (auto [grid, rows] : {std::pair{sgChannelsIn_, &p.Inputs}, std::pair{sgChannelsOut_, &p.Outputs}}) {
        grid->setVisible(!rows->empty());
        // Row 0 is the heading, and at least one more row is kept even without channels. The grid
        // is hidden in that case.
        grid->setRowCount(std::max(2, static_cast<int>(rows->size()) + 1));
        SetCellText(*grid, 0, 1, Lang(kTextChannelHeaders), false);
        SetCellText(*grid, 0, 2, Lang(kTextChannelHeaders + 1), false);
        for (int row = 1; row <= static_cast<int>(rows->size()); ++row) {
            const TEditorChannelRow& channel = (*rows)[static_cast<std::size_t>(row - 1)];
            SetCellText(*grid, row, 0, QString::number(row), false);
            SetCellText(*grid, row, 1, Q(channel.Category));
            SetCellText(*grid, row, 2, Q(channel.Name));
        }
    }
    InfoEditor().setPlainText(Q(p.Info));
    Loading_ = false;
}

// --- Tree commands ---

void TformAtomEditor::EditTreeOperation(TTreeOperation operation) {
    TAtom* atom = NodeAtom(tvAtoms_->currentItem());
    EnvironmentServices& environment = Environment();
    // Cut, Delete, Copy, Duplicate and Daughter need an atom that lies in another one. Paste and
    // Insert put something into the selected atom, so an atom without a parent will do.
    const bool needsContainer = operation != TTreeOperation::Paste && operation != TTreeOperation::InsertNew;
    if (atom == nullptr || (needsContainer && atom->Parent == nullptr))
        return (void)environment.ShowMessageBox(GetLangText(kTextNoAtom), kWarningBox);
    // The tree can start at an atom that has a parent in the simulation. Such a root passes the
    // test above but still must not be removed from under the tree that shows it.
    const bool isRoot = atom->ID == RootRef_.ID;
    if (isRoot && operation == TTreeOperation::Cut)
        return (void)environment.ShowMessageBox(GetLangText(kTextCannotCutRoot), kWarningBox);
    if (isRoot && operation == TTreeOperation::Delete)
        return (void)environment.ShowMessageBox(GetLangText(kTextCannotDeleteRoot), kWarningBox);
    if (operation == TTreeOperation::Delete && !environment.ConfirmOkCancel(GetLangText(kTextConfirmDelete))) return;
    TSimulator& simulator = Simulator();
    // Chosen before the atom is removed, while its links to the previous sibling and the parent
    // can still be followed. For the other commands it stays null and the selection is left as it
    // was.
    TAtom* above = nullptr;
    switch (operation) {
    case TTreeOperation::Cut:
    case TTreeOperation::Delete:
        // Delete goes on at the atom above; after Cut the tree starts again at its top node.
        if (operation == TTreeOperation::Delete) above = atom->PrevSibling != nullptr ? atom->PrevSibling : atom->Parent;
        // Getting the same atom back is taken as a sign that it was not destroyed, and the
        // modeller is told.
        if (simulator.CutAtom(atom, operation == TTreeOperation::Cut) == atom)
            environment.ShowMessageBox(GetLangText(kTextNotDestroyed), kWarningBox);
        // Both references are emptied before the rebuild, so that neither the remembered selection
        // nor the waiting pages still point at the removed atom.
        CurrentRef_ = TAtomIDRef{};
        PendingRef_ = TAtomIDRef{};
        break;
    case TTreeOperation::Copy:
        simulator.CopyToClipboard(atom);
        // Copying leaves the tree unchanged, so the rebuild is skipped and unapplied edits stay in
        // the pages.
        return;
    case TTreeOperation::Paste:
        simulator.PasteFromClipboard(atom);
        break;
    case TTreeOperation::Duplicate: {
        Vector3d location = atom->Location;
        // The duplicate is moved by the atom's own width so that it does not lie on top of it: an
        // atom at X 10 with a width of 4 gives a copy at X 14.
        location.X += atom->Size.X;
        simulator.CreateAtom(atom, atom->Parent, GetLangText(kTextDuplicate) + " " + atom->Name, true, location, true,
                             nullptr, true);
        break;
    }
    case TTreeOperation::Daughter:
        simulator.CreateAtom(atom, atom->Parent, GetLangText(kTextDaughter) + " " + atom->Name, false, {}, true,
                             nullptr, true);
        break;
    case TTreeOperation::InsertNew:
        // Duplicate and Daughter pass the selected atom together with its parent. Here there is no
        // atom to start from, and the selected one is passed in the parent's place.
        simulator.CreateAtom(nullptr, atom, GetLangText(kTextNewAtom), false, {}, true, nullptr, true);
        break;
    }
    if (above != nullptr) MakeAtomRef(above, CurrentRef_);
    RefreshTree();
}

bool TformAtomEditor::FindAtom(const QString& text, bool wholeWord, bool matchCase) {
    FindText_ = text;
    FindWhole_ = wholeWord;
    FindCase_ = matchCase;
    // With -1 a search that finds nothing leaves SearchAgain() to start at index 0. A hit replaces
    // it with the index of the node found.
    FoundIndex_ = -1;
    if (FindFrom(0)) return true;
    Environment().ShowMessageBox(GetLangText(kTextNotFound), kWarningBox);
    return false;
}

// At the end of the tree, also after a Find that found nothing, the modeller may start again after
// the first node.
bool TformAtomEditor::SearchAgain() {
    // Without an earlier search text there is nothing to repeat. Otherwise the search goes on
    // after the last hit, and the loop ends with a hit or when the modeller declines to start
    // again.
    if (FindText_.isEmpty()) return false;
    while (!FindFrom(FoundIndex_ + 1)) {
        const TAnswer again = Environment().AskWarning(GetLangText(kTextEndReached) + "\n" + GetLangText(kTextStartAgain),
                                                       TQuestionButtons::YesNo);
        if (again != TAnswer::Yes) return false;
        // The next round looks from FoundIndex_ + 1, which is 1, and so leaves out the top node.
        FoundIndex_ = 0;
    }
    return true;
}

bool TformAtomEditor::FindFrom(int first) {
    const Qt::CaseSensitivity sensitivity = FindCase_ ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // The nodes are collected anew for each search, because the tree may have been rebuilt since
    // the last one. The index counts them from the top with an atom's contents directly after it,
    // including those in collapsed branches.
    std::vector<QTreeWidgetItem*> nodes;
    for (QTreeWidgetItemIterator it(tvAtoms_); *it != nullptr; ++it)
        nodes.push_back(*it);
    for (int index = first; index < static_cast<int>(nodes.size()); ++index) {
        QTreeWidgetItem* node = nodes[static_cast<std::size_t>(index)];
        const bool hit = FindWhole_ ? node->text(0).compare(FindText_, sensitivity) == 0
                                    : node->text(0).contains(FindText_, sensitivity);
        if (!hit) continue;
        // Stored before the selection changes, so that the next SearchAgain() goes on behind this
        // node.
        FoundIndex_ = index;
        tvAtoms_->setCurrentItem(node);
        tvAtoms_->scrollToItem(node);
        return true;
    }
    return false;
}

// --- Resources ---

void TformAtomEditor::SetResourceChooser(TResourceChooser chooser) {
    Chooser_ = std::move(chooser);
    // Without a chooser the buttons that need one are disabled, and so is the Add action of the 3D
    // list. Removing stays possible, as nothing has to be chosen for it.
    const bool on = Chooser_ != nullptr;
    for (QPushButton* button : {cmdIconChange_, cmdAdd3DResource_, cmd3DChange_, cmdAddSound_})
        button->setEnabled(on);
    tv3DResources_->actions().front()->setEnabled(on);
    cmdChangeSound_->setEnabled(on && !SoundList_->selectedItems().isEmpty());
}

std::vector<TResourceSelection> TformAtomEditor::Choose(std::int32_t pages, bool several, std::int32_t current) const {
    // An empty result stands both for a missing chooser and for nothing chosen. The callers loop
    // over it and so do nothing in either case. Pages takes several page constants joined with
    // "|".
    return Chooser_ ? Chooser_(pages, several, current) : std::vector<TResourceSelection>{};
}

void TformAtomEditor::ChangeIcon() {
    // Takes the first 2D icon among the choices and leaves the icon as it is when there is none.
    for (const TResourceSelection& choice : Choose(kPageIcons2D, false, Pages_.Icon))
        if (choice.Kind == ResourceKind::Icons2D) {
            Pages_.Icon = choice.Id;
            return ShowIcon();
        }
}

// A 2D icon dragged from the resource manager onto the icon pictures becomes the atom's icon.
bool TformAtomEditor::DropIcon(QEvent& event) {
    // Entering and moving have to be accepted as well as the drop itself, since Qt delivers no
    // drop to a target that refused the drag before it.
    const bool enter = event.type() == QEvent::DragEnter || event.type() == QEvent::DragMove;
    if (!enter && event.type() != QEvent::Drop) return false;
    // Qt's drag-enter and drag-move events derive from the drop event, so this one cast covers the
    // three types let through above.
    auto& drop = static_cast<QDropEvent&>(event);
    const std::optional<TResourceSelection> entry = DraggedResource(*drop.mimeData());
    // Anything but a 2D icon that the icon list knows is turned down. The false result lets the
    // event go on its normal way.
    if (!entry || entry->Kind != ResourceKind::Icons2D || Views().Icons2D().Get(entry->Id) == nullptr) return false;
    drop.acceptProposedAction();
    if (event.type() == QEvent::Drop) {
        Pages_.Icon = entry->Id;
        ShowIcon();
    }
    return true;
}

void TformAtomEditor::ShowIcon() {
    const R2DIcon* icon = Views().Icons2D().Get(Pages_.Icon);
    // A picture is fitted into the label less 4 pixels each way, 60 by 60, with its proportions
    // kept. If there is no picture the icon's name stands in the box, and for an unknown icon the
    // box is empty.
    const QPixmap picture = icon != nullptr ? ResourcePicture(icon->Preview, icon->FileName) : QPixmap();
    if (!picture.isNull())
        lbIcon_->setPixmap(picture.scaled(lbIcon_->size() - QSize(4, 4), Qt::KeepAspectRatio));
    else
        lbIcon_->setText(icon != nullptr ? Q(icon->Name) : QString());
    lbIcon_->setToolTip(icon != nullptr ? Q(icon->Name) : QString());
}

// The colour box: a swatch of the colour as edited beside its caption.
void TformAtomEditor::ShowColor() {
    QPixmap swatch(btnColor_->iconSize());
    swatch.fill(QColor::fromRgbF(Pages_.Color.R, Pages_.Color.G, Pages_.Color.B));
    // A rectangle's outline reaches one pixel beyond its width and height. Taking one off keeps
    // the right and bottom edges inside the swatch.
    QPainter(&swatch).drawRect(swatch.rect().adjusted(0, 0, -1, -1));
    btnColor_->setIcon(swatch);
}

void TformAtomEditor::Show3DResources() {
    // The tree is built anew after each change, so that the index stored in an entry matches the
    // list in Pages_. The number shown counts from 1 and the stored index from 0: "3. ..." carries
    // 2.
    tv3DResources_->clear();
    for (const T3DGroup& group : k3DGroups) {
        auto* node = new QTreeWidgetItem(tv3DResources_, {QString::fromUtf8(group.Caption)});
        const RResourceIDs& ids = Pages_.*group.List;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            auto* entry = new QTreeWidgetItem(node, {QString::number(i + 1) + ". " + Q(ResourceName(group.Kind, ids[i]))});
            entry->setData(0, Qt::UserRole, static_cast<int>(i));
        }
        node->setExpanded(true);
    }
    imgPreview3D_->clear();
}

void TformAtomEditor::Preview3DEntry(QTreeWidgetItem* item) {
    // The group headings have no parent and stand for no resource, so a click on one does nothing.
    if (item == nullptr || item->parent() == nullptr) return;
    const T3DGroup& group = k3DGroups[tv3DResources_->indexOfTopLevelItem(item->parent())];
    const RResourceIDs& ids = Pages_.*group.List;
    const int index = item->data(0, Qt::UserRole).toInt();
    if (index >= static_cast<int>(ids.size())) return;
    const std::int32_t id = ids[static_cast<std::size_t>(index)];
    // Models and materials may need their preview rendered first. Textures are left out, as their
    // picture can be read from the file.
    if (group.Kind != ResourceKind::Textures) MakeMissingPreview(group.Kind, id, *imgPreview3D_);
    const QPixmap picture = Preview3DOf(group.Kind, id);
    if (picture.isNull()) return imgPreview3D_->clear();
    imgPreview3D_->setPixmap(picture.scaled(imgPreview3D_->size() - QSize(4, 4), Qt::KeepAspectRatio));
}

void TformAtomEditor::Add3DResources() {
    for (const TResourceSelection& choice :
         Choose(kPageMaterials | kPageModels3D | kPageTextures, true, 0))
        for (const T3DGroup& group : k3DGroups) {
            RResourceIDs& ids = Pages_.*group.List;
            // A resource goes into the list of its own kind, and one that is already there is not
            // added again.
            if (group.Kind == choice.Kind && std::find(ids.begin(), ids.end(), choice.Id) == ids.end())
                ids.push_back(choice.Id);
        }
    Show3DResources();
}

void TformAtomEditor::Change3DResource() {
    QTreeWidgetItem* item = tv3DResources_->currentItem();
    if (item == nullptr || item->parent() == nullptr) return;
    const T3DGroup& group = k3DGroups[tv3DResources_->indexOfTopLevelItem(item->parent())];
    RResourceIDs& ids = Pages_.*group.List;
    const auto index = static_cast<std::size_t>(item->data(0, Qt::UserRole).toInt());
    if (index >= ids.size()) return;
    // The first choice of the right kind that is not in the list yet takes the entry's place,
    // which keeps its position. Picking the resource that is already there changes nothing.
    for (const TResourceSelection& choice : Choose(group.Page, false, ids[index]))
        if (choice.Kind == group.Kind && std::find(ids.begin(), ids.end(), choice.Id) == ids.end()) {
            ids[index] = choice.Id;
            break;
        }
    Show3DResources();
}

void TformAtomEditor::Remove3DResources() {
    for (int group = 0; group < 3; ++group) {
        const QTreeWidgetItem* node = tv3DResources_->topLevelItem(group);
        std::vector<int> selected;
        // The indexes are collected for a whole group before its list is touched, since the
        // removal moves the entries. An entry may be selected in more than one group, so all three
        // are gone through.
        for (int i = 0; i < node->childCount(); ++i)
            if (node->child(i)->isSelected()) selected.push_back(node->child(i)->data(0, Qt::UserRole).toInt());
        RemoveEntries(Pages_.*k3DGroups[group].List, selected);
    }
    Show3DResources();
}

// Sounds the sound list does not know are not shown; each row keeps its entry's index.
void TformAtomEditor::ShowSounds() {
    SoundList_->setRowCount(0);
    for (std::size_t i = 0; i < Pages_.Sounds.size(); ++i) {
        const std::int32_t id = Pages_.Sounds[i];
        if (!Views().Sounds().Exists(id)) continue;
        const int row = SoundList_->rowCount();
        SoundList_->insertRow(row);
        SetCellText(*SoundList_, row, 0, QString::number(id), false);
        SetCellText(*SoundList_, row, 1, Q(ResourceName(ResourceKind::Sounds, id)), false);
        // The row's place in Pages_.Sounds is stored here because it can differ from the row
        // number. With {5, 8, 9} and 8 unknown, rows 0 and 1 carry the indexes 0 and 2. It has to
        // follow SetCellText(), which creates the item.
        SoundList_->item(row, 0)->setData(Qt::UserRole, static_cast<int>(i));
    }
    SoundList_->clearSelection();
    cmdRemoveSound_->setEnabled(false);
    cmdChangeSound_->setEnabled(false);
}

void TformAtomEditor::AddSounds() {
    // Unlike the 3D resources, a sound is added without a look at the list, so the same one can
    // stand there more than once.
    for (const TResourceSelection& choice : Choose(kPageSounds, true, 0))
        if (choice.Kind == ResourceKind::Sounds) Pages_.Sounds.push_back(choice.Id);
    ShowSounds();
}

void TformAtomEditor::ChangeSound() {
    const int row = SoundList_->currentRow();
    if (row < 0) return;
    // The entry is found through the stored index and not the row, as unknown sounds leave gaps
    // between the two.
    const auto index = static_cast<std::size_t>(SoundList_->item(row, 0)->data(Qt::UserRole).toInt());
    for (const TResourceSelection& choice : Choose(kPageSounds, false, Pages_.Sounds[index]))
        if (choice.Kind == ResourceKind::Sounds) {
            Pages_.Sounds[index] = choice.Id;
            break;
        }
    ShowSounds();
}

void TformAtomEditor::RemoveSounds() {
    std::vector<int> selected;
    // A selected row yields an item for both of its cells, but only the one in column 0 carries
    // the index. Taking the other as well would read a missing value as index 0.
    for (const QTableWidgetItem* item : SoundList_->selectedItems())
        if (item->column() == 0) selected.push_back(item->data(Qt::UserRole).toInt());
    RemoveEntries(Pages_.Sounds, selected);
    ShowSounds();
}

// --- Browse, find, drag and the summary drawing ---

void TformAtomEditor::BrowseTreeIcon() {
    const std::string chosen =
        Environment().ExecuteOpenDialog(S(edTreeIcon_->text()), GetLangText(kTextPictureFilter), false, true);
    // An empty result leaves the field as it was. The file chosen is only written into the field
    // here; SetTreeIcon() makes it the atom's image.
    if (!chosen.empty()) edTreeIcon_->setText(Q(chosen));
}

void TformAtomEditor::BrowseAttachedFile() {
    const std::string chosen = Environment().ExecuteOpenDialog(S(edFileName_->text()), "", false, false);
    if (!chosen.empty()) edFileName_->setText(Q(chosen));
}

void TformAtomEditor::ShowFindDialog() {
    if (!RunFindDialog) return;
    // The result tells the dialog whether to close. Empty text counts as a miss without any
    // message, so the dialog just stays open.
    RunFindDialog({FindText_, FindWhole_, FindCase_}, [this](const TFindOptions& options) {
        return !options.Text.isEmpty() && FindAtom(options.Text, options.WholeWord, options.MatchCase);
    });
}

// Receives the events of the widgets on which a filter was installed. True keeps an event from the
// widget, and the rest falls through to the base class. Filters are set while the constructor is
// still building the pages, hence the test of sgAttributes_ for null.
bool TformAtomEditor::eventFilter(QObject* watched, QEvent* event) {
    const bool mouse = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove;
    if (watched == tvAtoms_->viewport() && mouse) {
        const auto& press = static_cast<const QMouseEvent&>(*event);
        if (event->type() == QEvent::MouseButtonPress && press.button() == Qt::LeftButton) {
            // The place of the press is kept as the starting point of a possible drag. The event
            // goes on to the tree, which still has to select the node.
            DragStart_ = press.position().toPoint();
        } else if (event->type() == QEvent::MouseMove && (press.buttons() & Qt::LeftButton) &&
                   (press.position().toPoint() - DragStart_).manhattanLength() >= QApplication::startDragDistance()) {
            // A drag starts only after the mouse has moved the system's drag distance with the
            // left button held, so a slightly unsteady click remains a click. Returning true keeps
            // the tree from treating the same movement as its own.
            if (TAtom* atom = ShownAtom(); atom != nullptr && StartDrag) {
                StartDrag(tvAtoms_, AtomHandle(atom));
                return true;
            }
        }
    } else if (sgAttributes_ != nullptr && watched == sgAttributes_->parentWidget() && event->type() == QEvent::Resize) {
        // The value column takes what the fixed columns and the borders leave. A page 500 wide
        // gives 350, and one 180 wide gives 50 and not 30, so the column never closes up.
        sgAttributes_->setColumnWidth(2, std::max(50, static_cast<QWidget*>(watched)->width() - 150));
    } else if ((watched == lbIcon_ || watched == imgPreview3D_) && event->type() == QEvent::MouseButtonDblClick) {
        ChangeIcon();
        return true;
    } else if (watched == lbIcon_ || watched == imgPreview3D_) {
        if (DropIcon(*event)) return true;
    } else if (watched == tvAtoms_ && event->type() == QEvent::FocusOut) {
        ShowAtomId();
    } else if (watched == imgVEG_ && event->type() == QEvent::Resize) {
        DrawAtomSummary();
    }
    return QWidget::eventFilter(watched, event);
}

void TformAtomEditor::SetSummaryShown(bool shown) {
    // The mark is set here too, because ShowTree() comes this way without the menu, and
    // DrawAtomSummary() goes by the mark to decide whether to draw.
    mmSummaryVEG_->setChecked(shown);
    pnSummaryVEG_->setVisible(shown);
    mmVEG_->menuAction()->setVisible(shown);
    DrawAtomSummary();
}

// Zooming only redraws: the pages keep the edits not yet applied. A change of the drawing's scale is
// no reason to write them into the atom, nor to reload the pages and lose what was typed.
void TformAtomEditor::ZoomSummary(double factor) {
    // The scale starts at 10 after each rebuild of the tree. Two steps in make it 40, and two
    // steps out bring it back to 10.
    VegScale_ *= factor;
    DrawAtomSummary();
}

void TformAtomEditor::SetSummaryAutoscale(bool on) {
    VegAutoscale_ = on;
    mmVEGAutoscale_->setChecked(on);
    DrawAtomSummary();
}

// The atom red with a black outline, its contents over it in a pale green (drawn the other way round
// the atom would hide the contents that lie on it), on white, the centre of the picture as origin.
void TformAtomEditor::DrawAtomSummary() {
    if (!mmSummaryVEG_->isChecked() || gSimulator == nullptr) return;
    // At least one pixel each way, because a label without any size would give a null pixmap, on
    // which nothing can be painted.
    QPixmap picture(imgVEG_->size().expandedTo(QSize(1, 1)));
    picture.fill(Qt::white);
    if (const TAtom* atom = ShownAtom()) {
        const TAtomSummary summary =
            AtomSummaryLayout(*atom, Simulator().Time, AtomSummaryScale(*atom, VegScale_, VegAutoscale_));
        QPainter painter(&picture);
        // The rectangles are given relative to the centre. In a picture of 200 by 96 the origin is
        // (100, 48), so a rectangle with Left -20 and Top -10 is drawn from (80, 38).
        const QPoint origin(picture.width() / 2, picture.height() / 2);
        auto draw = [&painter, origin](const TSummaryRect& r) {
            painter.drawRoundedRect(QRect(origin.x() + r.Left, origin.y() + r.Top, r.Width, r.Height), 3, 3);
        };
        painter.setPen(Qt::black);
        painter.setBrush(Qt::red);
        draw(summary.Atom);
        const QColor content(199, 210, 193);
        painter.setPen(content);
        painter.setBrush(content);
        for (const TSummaryRect& rect : summary.Contents) draw(rect);
    }
    // Also done when there is no atom to show, so that a white picture replaces the drawing of the
    // one before.
    imgVEG_->setPixmap(picture);
}

} // namespace kq
