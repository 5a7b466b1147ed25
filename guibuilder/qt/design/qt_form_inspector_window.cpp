/*
 * Builds and runs the window in which a modeller edits form definitions: a control list, a
 * palette, two pages over one grid, a status bar and the menus that open, save, register and test
 * forms. The selection is the hub: picking a control or switching editors goes through
 * Selection.Select, and its callback SelectionChanged refills the list, resets the status bar,
 * rebuilds the grid's model and settles the pages. Control numbers are shared throughout: 0 is the
 * form itself, n is item n - 1 of its AllControls. Editors_ holds the open definitions with the
 * latest used in front. Grid draws from GridModel, so a change to the model has to be followed by
 * a reload or refresh of the widget.
 */
#include "guibuilder/qt/design/qt_form_inspector_window.h"

#include <QAbstractButton>
#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <exception>

#include "environment/main/window_arranger.h"
#include "environment/main/window_fit.h"
#include "guibuilder/core/design/form_designer.h"
#include "guibuilder/core/kinds/prop_values.h"
#include "guibuilder/qt/design/qt_inspector_grid.h"
#include "guibuilder/qt/instances/qt_instances.h"
#include "guibuilder/qt/design/qt_palette_pictures.h"
#include "guibuilder/qt/editors/qt_builder_dialogs.h"
#include "guibuilder/qt/editors/qt_frame_size.h"
#include "guibuilder/qt/editors/qt_text.h"
#include "kernel/base/lang_texts.h"
#include "kernel/base/text_routines.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"
#include "platform/window_translation.h"

namespace kq::gui {

namespace {

// The size handed to SizeWithFrame at construction; SnapToRows later adjusts the height to whole
// grid rows.
constexpr int kWindowWidth = 268;
constexpr int kWindowHeight = 461;
constexpr int kSelectionPanelWidth = 68;
// Milliseconds between two ticks of the status bar timer, and so the time a text or scroll
// position stands.
constexpr int kStatusInterval = 1000;
constexpr const char* kDefinitionFilter =
    "Korvantile Velastro GUI File (*.gui)|*.gui|Text file (*.txt)|*.TXT|Any file (*.*)|*.*";

// The filter of the open and save dialogs, the built-in one while the catalogue lacks it.
std::string DefinitionFilter() {
    return TranslateText(6804, kDefinitionFilter);
}

// The Attributes and Behaviour tabs, drawn so that the page in use and a page the selection has not
// are told apart at a glance: an available tab's caption in the window-text colour, an unavailable
// one grey with a white shadow one pixel down and right; the selected tab has a two-pixel strip along
// its bottom and its caption indented 8 pixels instead of 4.
class TInspectorTabs : public QTabBar {
public:
    using QTabBar::QTabBar;

protected:
    // Room for the caption at the selected tab's indent, with the plain indent after it.
    QSize tabSizeHint(int index) const override {
        // The style's own width is kept as a minimum. A caption 60 pixels wide asks for at least
        // 60 + 8 + 4 + 2 = 74, and this minimum is the same whether the tab is selected or not, so
        // the larger indent always fits.
        QSize size = QTabBar::tabSizeHint(index);
        const int caption = fontMetrics().horizontalAdvance(tabText(index));
        size.setWidth(std::max(size.width(), caption + kSelectedIndent + kIndent + 2));
        return size;
    }
    // Paints the bar in place of QTabBar: the style draws the shape of a tab, then the caption and
    // the strip go on top by hand.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        for (int tab = 0; tab < count(); ++tab) {
            QStyleOptionTab option;
            initStyleOption(&option, tab);
            option.text.clear();
            style()->drawControl(QStyle::CE_TabBarTabShape, &option, &painter, this);
            const bool selected = tab == currentIndex();
            const QRect area = tabRect(tab);
            // The left edge alone moves, so the caption shifts by the indent while the right edge
            // of its area stays at the tab's edge.
            const QRect text = area.adjusted(selected ? kSelectedIndent : kIndent, 0, 0, 0);
            const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
            if (isTabEnabled(tab)) {
                painter.setPen(palette().color(QPalette::WindowText));
            } else {
                // The shadow has to come first: the grey caption painted afterwards covers it
                // except for the pixel that sticks out to the right and below.
                painter.setPen(Qt::white);
                painter.drawText(text.translated(1, 1), flags, tabText(tab));
                painter.setPen(Qt::gray);
            }
            painter.drawText(text, flags, tabText(tab));
            // QRect::bottom() is the last row inside the tab, so the strip starts one row above
            // it. For a tab with top 0 and height 20, bottom is 19 and the strip fills rows 18 and
            // 19.
            if (selected)
                painter.fillRect(area.left(), area.bottom() - 1, area.width(), 2, palette().color(QPalette::Highlight));
        }
    }

private:
    static constexpr int kIndent = 4, kSelectedIndent = 8;
};

// Marks a definition as open in the designer while no design window of its own says so; the
// release rules then keep it.
char gEditorMark;

// The status bar's first panel is 68 pixels wide, or as wide as the widest of the texts it
// alternates between needs in the window's font (counts of up to two digits): a text cut off there
// would stand there cut off for good.
int SelectionPanelWidth(const QLabel& panel) {
    // The label's margins count as well, because its text is laid out inside them. The constructor
    // measures once and fixes the panel at the result, so it does not change size when the texts
    // alternate.
    const QMargins margins = panel.contentsMargins();
    int width = kSelectionPanelWidth;
    for (const std::string& text : {GetLangText(6766), GetLangText(6767), "99 " + GetLangText(6768),
                                    GetLangText(6769), GetLangText(6751), "99 " + GetLangText(6752)})
        width = std::max(width, panel.fontMetrics().horizontalAdvance(ToQt(text)) + margins.left() +
                                    margins.right());
    return width;
}

// The status bar's description, scrolled left by Offset pixels but never further than its end.
class TScrollingLabel : public QLabel {
public:
    using QLabel::QLabel;
    // A plain field without a setter: whoever changes it must call update() for the new position
    // to be painted.
    int Offset = 0;

protected:
    // Draws the text itself, since a plain QLabel has no scroll position.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const int textWidth = fontMetrics().horizontalAdvance(text());
        // Limits the scroll to where the text's end stands one pixel inside the right edge. With a
        // text of 300 and a width of 200 the limit is 102, so an Offset of 192 draws from x = 1 -
        // 102 = -101 to 199. A text that fits has limit 0 and stays put whatever Offset says.
        const int shift = std::min(Offset, std::max(0, textWidth - width() + 2));
        painter.drawText(rect().adjusted(1 - shift, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
    }
};

} // namespace

// Creates the widgets first, then the menus and palette, then connects the signals, and fills the
// window last. Signals come after the widgets because adding the first tab already makes QTabBar
// emit currentChanged, and UpdateTabs needs the grid.
TFormInspectorWindow::TFormInspectorWindow(TFormInspector& registry, QWidget* parent)
    : QMainWindow(parent, Qt::Tool), Registry_(registry) {
    // The default chooser ignores the names it is given: its dialog builds its own entries from
    // the registry and the open editors.
    ChooseForm = [this](const std::vector<std::string>&) { return ChooseInAllEditForms(); };
    AskFormPassword = [this] { return AskPassword(this); };
    setObjectName("FormInspector");
    setWindowTitle("Form Inspector");
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ControlCombo = new QComboBox(central);
    ControlCombo->setObjectName("ControlCombo");
    // Long control names show in the open list; they do not widen the window.
    ControlCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ControlBar = new QToolBar(central);
    ControlBar->setObjectName("ControlBar");
    Tabs = new TInspectorTabs(central);
    Tabs->setObjectName("Tabs");
    Tabs->addTab("Attributes");
    Tabs->addTab("Behaviour");
    // The widget works on the window's own GridModel, which the selection and page code here
    // changes directly.
    Grid = new TInspectorGridWidget(GridModel, central);
    layout->addWidget(ControlCombo);
    layout->addWidget(ControlBar);
    layout->addWidget(Tabs);
    // The stretch of 1 gives the grid the height left over by the combo box, the palette and the
    // tabs.
    layout->addWidget(Grid, 1);
    setCentralWidget(central);
    SelectionPanel = new QLabel(this);
    SelectionPanel->setFixedWidth(SelectionPanelWidth(*SelectionPanel));
    DescriptionPanel = new TScrollingLabel(this);
    LetTextClip(*DescriptionPanel); // a long description scrolls instead
    statusBar()->addWidget(SelectionPanel);
    statusBar()->addWidget(DescriptionPanel, 1);
    // A move over the bar, its panels included, starts its timer again once the pointer has left it
    // and stopped it: the panels leave the pointer to the bar.
    for (QLabel* panel : {SelectionPanel, DescriptionPanel})
        panel->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Without tracking, Qt reports moves only while a button is held, and eventFilter would not
    // see the pointer arrive over the bar.
    statusBar()->setMouseTracking(true);
    statusBar()->installEventFilter(this);
    StatusBarTimer = new QTimer(this);
    StatusBarTimer->setInterval(kStatusInterval);
    connect(StatusBarTimer, &QTimer::timeout, this, &TFormInspectorWindow::UpdateStatusBar);
    BuildMenus();
    BuildPalette();
    BuildGridPopup();
    // Made once, so that a later showing keeps the place and size the modeller left it in.
    AllForms = new TAllEditForms(
        Registry_, [this](const TFormInfo& form) { return Registry_.ListInstancesOf(&form); }, this);
    connect(ControlCombo, &QComboBox::currentIndexChanged, this, &TFormInspectorWindow::ControlComboChange);
    connect(Tabs, &QTabBar::currentChanged, this, [this](int page) { UpdateTabs(page); });
    // Pressing the tab that is already current emits no currentChanged, so the press itself is
    // watched to bring the focus back to the grid's edit.
    Tabs->installEventFilter(this);
    Grid->RowChanged = [this] { DescriptionPanel->setText(ToQt(GridModel.CurrentDescription())); };
    Grid->GridMenu = [this](int row, QPoint point) { ShowGridMenu(row, point); };
    // Set before the closing call below; from here on a change of the selection refreshes the
    // whole window.
    Selection.SelectionChanged = [this] { SelectionChanged(); };
    GridModel.Applied = [this](int propertyId) { ValueApplied(propertyId); };
    SetHelpContext(*this, 11202);
    SetHelpContext(*Tabs, 11226);
    TranslateForm(this);
    SizeWithFrame(*this, {kWindowWidth, kWindowHeight}, [this] { SnapToRows(); });
    // The design windows and the test instances open beside the palette and the grid.
    TWindowArranger::StandAtTheSide(*this);
    // No selection change has been reported yet, so this first call brings the list, status text,
    // grid and pages in line with the selection as it stands.
    SelectionChanged();
}

// The callback is dropped first so that closing design windows cannot refresh a window that is
// going away. The loop runs over a copy because ForgetEditor erases from Editors_.
TFormInspectorWindow::~TFormInspectorWindow() {
    Selection.SelectionChanged = nullptr;
    for (TFormInfo* form : std::vector<TFormInfo*>(Editors_))
        ForgetEditor(form);
}

// --- building ---

void TFormInspectorWindow::BuildMenus() {
    // The actions are kept in members so that ValidateMenus can enable them and change their texts
    // later.
    FileMenu = menuBar()->addMenu("&File");
    NewAction = FileMenu->addAction("New", this, &TFormInspectorWindow::NewEditor);
    OpenAction = FileMenu->addAction("Open...", this, &TFormInspectorWindow::OpenEditForm);
    SaveAction = FileMenu->addAction("Save", this, &TFormInspectorWindow::SaveEditForm);
    SaveAsAction = FileMenu->addAction("Save as...", this, &TFormInspectorWindow::SaveEditFormAs);
    CloseAction = FileMenu->addAction("Close editor", this, &TFormInspectorWindow::CloseEditor);
    EditorMenu = menuBar()->addMenu("&Editor");
    OpenEditorsMenu = EditorMenu->addMenu("&Open editors");
    AllFormsAction = EditorMenu->addAction("All EditForms...", this, &TFormInspectorWindow::AllEditForms);
    RegisterAction = EditorMenu->addAction("Register", this, &TFormInspectorWindow::RegisterEditForm);
    UnregisterAction = EditorMenu->addAction("Unregister", this, &TFormInspectorWindow::UnregisterEditForm);
    TestAction = EditorMenu->addAction(ToQt(GetLangText(6772)), this, &TFormInspectorWindow::TestEditFormCommand);
    // The test item keeps the text it has always had; the others are numbered in their order.
    SetHelpContext(*TestAction, 6772);
    NumberActionTexts(*menuBar(), 11204);
    // Either menu brings the state of both up to date just before it opens, so commands that
    // change the editors need not touch the menus.
    connect(FileMenu, &QMenu::aboutToShow, this, &TFormInspectorWindow::ValidateMenus);
    connect(EditorMenu, &QMenu::aboutToShow, this, &TFormInspectorWindow::ValidateMenus);
}

// Makes one checkable button for the pointer and one for each kind that has a picture. The
// button's id in the group is the kind's number, which PaletteKind reads back.
void TFormInspectorWindow::BuildPalette() {
    Palette = new QButtonGroup(this);
    Palette->setExclusive(true);
    ControlBar->setIconSize(QSize(24, 24));
    // Adds a button to the group as well as to the bar: the group gives it its id and unchecks the
    // others when it is checked.
    auto addButton = [this](const QString& text, const QString& hint, int tag) {
        auto* button = new QToolButton(ControlBar);
        button->setText(text);
        button->setToolTip(hint);
        button->setCheckable(true);
        button->setFixedSize(31, 30);
        Palette->addButton(button, tag);
        ControlBar->addWidget(button);
        return button;
    };
    // The pointer has id 0: the form kind has no button of its own.
    QToolButton* pointer = addButton(QStringLiteral("\u2196"), "Pointer", 0);
    pointer->setChecked(true);
    SetTag(*pointer, 11230);
    // Slots without a kind, and kinds with a negative ImageIndex, get no button.
    std::vector<const TControlClassInfo*> kinds;
    for (int number = 1; number < kControlKindSlots; ++number)
        if (const TControlClassInfo* kind = Vocabulary().Kind(number); kind != nullptr && kind->ImageIndex >= 0)
            kinds.push_back(kind);
    // Sorting affects the place on the bar alone; the id travels with the kind, so the order has
    // no bearing on which kind a button stands for.
    std::stable_sort(kinds.begin(), kinds.end(), [](const TControlClassInfo* a, const TControlClassInfo* b) {
        return LessTextAscii(a->Name, b->Name);
    });
    for (const TControlClassInfo* kind : kinds)
        addButton({}, ToQt(kind->Name), kind->Kind)->setIcon(PalettePicture(*kind));
}

void TFormInspectorWindow::BuildGridPopup() {
    // Left empty here; ShowGridMenu fills it for the row and page in question at each opening.
    GridPopup = new QMenu(this);
}

// The grid shows whole rows, at least three: the window's height snaps to them, and the window
// manager resizes it a row at a time (its base size is what the window holds besides the grid).
void TFormInspectorWindow::SnapToRows() {
    // A window not yet shown has no final layout, so the sizes of its parts would mislead;
    // showEvent calls again once they hold.
    if (!isVisible()) return;
    // What the window needs around the grid. With a window height of 461 and a grid height of 300
    // this is 161; if SnapSize turns the 300 into 288, the window is resized to 161 + 288 = 449.
    const int besideWidth = width() - Grid->width();
    const int besideHeight = height() - Grid->height();
    int gridWidth = Grid->width();
    int gridHeight = Grid->height();
    GridModel.SnapSize(gridWidth, gridHeight);
    Grid->setMinimumSize(GridModel.MinimumWidth(), GridModel.MinimumHeight());
    // Base size and increment work together: the heights offered while resizing are the base plus
    // a multiple of the row height, which keeps the grid at whole rows.
    setBaseSize(besideWidth, besideHeight);
    setSizeIncrement(1, GridModel.RowHeight);
    // The frame stays where it stands: a resize alone would have the window system place the
    // client area there instead.
    const QPoint frame = frameGeometry().topLeft();
    // The frame position must be read before this resize and put back after it. The handle is null
    // as long as no native window exists.
    resize(besideWidth + gridWidth, besideHeight + gridHeight);
    if (windowHandle() != nullptr) windowHandle()->setFramePosition(frame);
}

// --- palette, pages, status ---

int TFormInspectorWindow::PaletteKind() const {
    // Both "nothing checked" (id -1) and the pointer (id 0) give -1; a kind's button gives the
    // kind's number, so a result above 0 means a control is to be placed.
    return Palette->checkedId() > 0 ? Palette->checkedId() : -1;
}

// Checking the pointer is enough: the group is exclusive and releases the kind's button by itself.
void TFormInspectorWindow::ResetPalette() {
    Palette->button(0)->setChecked(true);
}

// Enables the pages the selection has, then shows the wanted one; a negative page keeps the
// current one. Attributes needs some selection, Behaviour exactly one entry whose kind has events.
void TFormInspectorWindow::UpdateTabs(int page) {
    const std::vector<int>& controls = Selection.Controls();
    const bool attributes = !controls.empty();
    bool behaviour = false;
    if (controls.size() == 1) {
        // Number 0 stands for the form, which is not in its own AllControls; number 3 is item 2
        // there.
        const TControlInfo& entry =
            controls.front() == 0
                ? *Selection.Form()
                : *static_cast<TControlInfo*>(Selection.Form()->AllControls.Items.at(
                      static_cast<std::size_t>(controls.front() - 1)));
        behaviour = !entry.Kind->Events.empty();
    }
    // Changing the tabs below can emit currentChanged, which is connected to this very method; the
    // blocker keeps it from running again inside itself.
    const QSignalBlocker block(Tabs);
    Tabs->setTabEnabled(0, attributes);
    Tabs->setTabEnabled(1, behaviour);
    if (page < 0) page = Tabs->currentIndex();
    // Moving from a control with events to one without, or to several controls, falls back from
    // Behaviour to Attributes.
    if (page == 1 && !behaviour) page = 0;
    Tabs->setCurrentIndex(page);
    // The model changes page before the widget reloads, so that the reload shows the rows of the
    // new page.
    GridModel.SetPage(page == 0);
    Grid->Reload();
}

// With two pages, 1 - index names the other one: 0 gives 1 and 1 gives 0. A disabled page leaves
// everything as it is.
void TFormInspectorWindow::SwitchPage() {
    const int other = 1 - Tabs->currentIndex();
    if (Tabs->isTabEnabled(other)) UpdateTabs(other);
}

// Gives the scroll position after the current one, or 0 once the end has been in view. A step is 8
// pixels short of the free width, so a little of the previous view stays readable. With a text of
// 500 and 200 free, the offsets run 0, 192, 384 and back to 0, since 500 is not above 200 + 384.
int TFormInspectorWindow::NextStatusOffset(int textWidth, int freeWidth, int offset) {
    return textWidth > freeWidth + offset ? offset + freeWidth - 8 : 0;
}

// Puts the status bar at rest: description unscrolled, selection text in the first panel. The
// offset is kept twice, in the window for the next step and in the label for painting, and both
// must change together. The cast relies on the constructor having made the panel a
// TScrollingLabel.
void TFormInspectorWindow::ResetStatus() {
    StatusScrollOffset_ = 0;
    static_cast<TScrollingLabel*>(DescriptionPanel)->Offset = 0;
    DescriptionPanel->update();
    ShowingHiddenText_ = false;
    SelectionPanel->setText(ToQt(SelectionText_));
}

// Runs at each tick of the timer: scrolls a long description one step on and swaps the text of the
// first panel.
void TFormInspectorWindow::UpdateStatusBar() {
    const QRect area(statusBar()->mapToGlobal(QPoint(0, 0)), size());
    // The timer ends itself here, which is why the places that start it need not check where the
    // pointer is.
    if (!isActiveWindow() || !area.contains(QCursor::pos())) {
        StatusBarTimer->stop();
        return ResetStatus();
    }
    const int freeWidth = statusBar()->width() - SelectionPanel->width() - statusBar()->height() - 4;
    const int textWidth = DescriptionPanel->fontMetrics().horizontalAdvance(DescriptionPanel->text());
    const int offset = NextStatusOffset(textWidth, freeWidth, StatusScrollOffset_);
    // A description that fits keeps offset 0 and is not repainted at every tick.
    if (offset != StatusScrollOffset_) {
        StatusScrollOffset_ = offset;
        static_cast<TScrollingLabel*>(DescriptionPanel)->Offset = offset;
        DescriptionPanel->update();
    }
    // Alternates tick by tick between the text about hidden rows and the selection text;
    // ResetStatus clears the flag, so the first tick after a rest shows the hidden rows.
    ShowingHiddenText_ = !ShowingHiddenText_;
    SelectionPanel->setText(ToQt(ShowingHiddenText_ ? GridModel.HiddenRowsText() : SelectionText_));
}

void TFormInspectorWindow::ShowHideStatusBar() {
    const bool show = !statusBar()->isVisible();
    const int height = statusBar()->sizeHint().height();
    statusBar()->setVisible(show);
    // The window grows or shrinks by the bar's height so that the grid keeps its own. The height
    // comes from the size hint, as a hidden bar has no current layout to measure; SnapToRows then
    // evens out what is left.
    resize(width(), this->height() + (show ? height : -height));
    SnapToRows();
    // Stopped in both directions: a hidden bar needs no ticks, and a shown one starts a full
    // interval from its resting state.
    StatusBarTimer->stop();
    if (!show) return;
    // The bar comes back with the selection text and the description unscrolled.
    ResetStatus();
    if (isActiveWindow()) StatusBarTimer->start();
}

// Fills the popup anew for the given row and opens it at the point. Ticks and enabled states are
// therefore those of the moment of opening.
void TFormInspectorWindow::ShowGridMenu(int row, QPoint point) {
    GridPopup->clear();
    const bool attributes = GridModel.AttributesPage();
    const TValueItem* item = attributes ? GridModel.PropertyRow(row) : nullptr;
    // Finds the row that Expand and Collapse act on: for an element the row of the property it
    // belongs to, for a property with elements the row itself, and -1 for a plain property or on
    // the Behaviour page.
    const int setRow = item == nullptr ? -1 : item->IsElement() ? GridModel.IndexOfProperty(item->Property->Id)
                                                                : (item->Elements.empty() ? -1 : row);
    QMenu* view = GridPopup->addMenu("View");
    const TCategoryGroup group = attributes ? TCategoryGroup::Attributes : TCategoryGroup::Behaviour;
    // Bit masks with one bit per category, separate for properties and events.
    const unsigned shown = attributes ? GridModel.PropertyCategories : GridModel.EventCategories;
    const unsigned all = attributes ? TInspectorGrid::kAllPropertyCategories : TInspectorGrid::kAllEventCategories;
    // "All" and "None" are disabled when the view is already in that state. The comma in the
    // handlers orders the steps: first the model, then the reload that shows it.
    view->addAction("All", this, [this] { GridModel.ViewAll(), Grid->Reload(); })->setEnabled(shown != all);
    view->addAction("Toggle", this, [this] { GridModel.ToggleView(), Grid->Reload(); });
    view->addAction("None", this, [this] { GridModel.ViewNone(), Grid->Reload(); })->setEnabled(shown != 0);
    view->addSeparator();
    for (const TCategory& each : kCategories) {
        // Categories of the other page are left out, since their bits belong to the other mask.
        if (each.Group != group) continue;
        const int bit = each.Bit;
        QAction* category = view->addAction(ToQt(GetLangText(each.LangText)), this,
                                            [this, bit] { GridModel.SwapCategory(bit), Grid->Reload(); });
        category->setCheckable(true);
        // A mask of 10 (binary 1010) ticks the categories with bits 1 and 3.
        category->setChecked((shown & (1u << bit)) != 0);
    }
    QAction* attributesItem = GridPopup->addAction("Attributes", this, [this] { UpdateTabs(0); });
    attributesItem->setCheckable(true);
    attributesItem->setChecked(attributes);
    attributesItem->setEnabled(Tabs->isTabEnabled(0));
    QAction* behaviourItem = GridPopup->addAction("Behaviour", this, [this] { UpdateTabs(1); });
    behaviourItem->setCheckable(true);
    behaviourItem->setChecked(!attributes);
    behaviourItem->setEnabled(Tabs->isTabEnabled(1));
    GridPopup->addSeparator();
    // Null for a setRow of -1, which is what disables and unticks both items below.
    const TValueItem* set = GridModel.PropertyRow(setRow);
    auto toggle = [this, setRow] { GridModel.ToggleExpanded(setRow), Grid->Reload(); };
    // ToggleExpanded swaps the state, so each item first checks that the row is not already as it
    // asks; otherwise choosing Expand on an expanded row would collapse it.
    QAction* expand = GridPopup->addAction("Expand", this, [set, toggle] { if (!set->Expanded) toggle(); });
    QAction* collapse = GridPopup->addAction("Collapse", this, [set, toggle] { if (set->Expanded) toggle(); });
    for (QAction* action : {expand, collapse}) {
        action->setEnabled(set != nullptr);
        action->setCheckable(true);
    }
    expand->setChecked(set != nullptr && set->Expanded);
    collapse->setChecked(set != nullptr && !set->Expanded);
    GridPopup->addSeparator();
    QAction* onTop = GridPopup->addAction("Stay On Top", this, [this] {
        // Qt hides a window whose flags change, so it has to be shown again.
        setWindowFlag(Qt::WindowStaysOnTopHint, !windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        show();
    });
    onTop->setCheckable(true);
    onTop->setChecked(windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QAction* bar = GridPopup->addAction("Statusbar", this, &TFormInspectorWindow::ShowHideStatusBar);
    bar->setCheckable(true);
    bar->setChecked(statusBar()->isVisible());
    GridPopup->addAction("Hide", this, &QWidget::hide);
    // Returns at once while the menu stays open, so the actions' handlers run after this method
    // has ended.
    GridPopup->popup(point);
}

// Refreshes the given properties in place, without the rebuild and page choice of
// SelectionChanged. The model goes first, as the open edit and the repaint take their values from
// it.
void TFormInspectorWindow::PropertiesChanged(const std::vector<int>& propertyIds) {
    GridModel.RefreshProperties(propertyIds);
    Grid->RefreshEdit();
    Grid->update();
}

// Opens the code of an event as if the modeller had pressed the button in its row. It does nothing
// unless the selection has a Behaviour page; an event kind without a row leaves that page shown
// and stops there.
void TFormInspectorWindow::EditEventCode(int eventKind) {
    if (!Tabs->isTabEnabled(1)) return;
    UpdateTabs(1);
    const int row = GridModel.IndexOfEventKind(eventKind);
    if (row < 0) return;
    // The row has to be current before the button is pressed, because PressButton takes no row.
    Grid->SelectRow(row);
    Grid->PressButton();
}

// --- selection ---

void TFormInspectorWindow::ValueApplied(int propertyId) {
    // Names are the one property shown outside the grid, in the control list; other properties
    // need nothing more here.
    if (propertyId != kPropName) return;
    // A registered form keeps a name unique among the registered classes.
    TFormInfo* form = CurrentEditor();
    // Applies to the form's own name (control 0) and not to the names of its controls.
    if ((form->Flags & kFormRegistered) != 0 && Selection.Controls().front() == 0) {
        TPtrListRec others;
        for (TFormInfo* other : Registry_.FormClasses)
            PtrListAdd(others, other);
        MakeUniqueName(*form, form->Name, &others);
        // MakeUniqueName may have changed what was just typed, so the row and the open edit read
        // the name again.
        GridModel.RefreshProperties({kPropName});
        Grid->RefreshEdit();
    }
    FillControlCombo();
}

// Brings the whole window in line with the selection. The text is composed first because
// ResetStatus displays it, and the model is rebuilt before UpdateTabs, which picks the page and
// reloads the grid. Three selected controls give "3 " followed by the catalogue's text.
void TFormInspectorWindow::SelectionChanged() {
    const std::vector<int>& controls = Selection.Controls();
    if (controls.empty()) SelectionText_ = GetLangText(6769);
    else if (controls.size() > 1) SelectionText_ = std::to_string(controls.size()) + " " + GetLangText(6768);
    else SelectionText_ = GetLangText(controls.front() == 0 ? 6766 : 6767);
    FillControlCombo();
    ResetStatus();
    GridModel.Rebuild();
    UpdateTabs(-1);
}

// Clearing, filling and setting the index make the combo box report changes; the flag keeps
// ControlComboChange from taking them for a choice of the modeller and changing the selection.
void TFormInspectorWindow::FillControlCombo() {
    FillingCombo_ = true;
    ControlCombo->clear();
    if (TFormInfo* form = Selection.Form(); form != nullptr) {
        // In the order of the controls' names: "A" before "A1", which its text alone ("A: ") would not give.
        std::vector<std::pair<const TControlInfo*, int>> entries{{form, 0}};
        // The number stored with an entry is the control number of the selection, so item 0
        // becomes 1. It is kept as item data because sorting moves the entries.
        for (std::size_t i = 0; i < form->AllControls.Items.size(); ++i)
            entries.emplace_back(static_cast<const TControlInfo*>(form->AllControls.Items[i]), static_cast<int>(i) + 1);
        std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
            return LessTextAscii(a.first->Name, b.first->Name);
        });
        for (const auto& [entry, index] : entries)
            ControlCombo->addItem(ToQt(entry->Name + ": " + entry->Kind->Name), index);
    }
    const std::vector<int>& controls = Selection.Controls();
    // An index of -1 leaves the box blank when nothing or more than one control is selected.
    ControlCombo->setCurrentIndex(controls.size() == 1 ? ControlCombo->findData(controls.front()) : -1);
    FillingCombo_ = false;
}

// Reads the control number from the item's data, not from its position, which follows the names.
void TFormInspectorWindow::ControlComboChange(int index) {
    if (FillingCombo_ || index < 0 || CurrentEditor() == nullptr) return;
    Selection.Select(CurrentEditor(), {ControlCombo->itemData(index).toInt()});
}

// --- editors ---

TFormInfo* TFormInspectorWindow::OpenEditor(TFormInfo* form) {
    // Makes the definition the current editor and gives null if there is none or it is protected
    // and not yet unlocked; callers that want to ask for the password run Unlock first.
    if (form == nullptr) return nullptr;
    if ((form->Flags & kFormProtected) != 0 && (form->Flags & kFormUnlocked) == 0) return nullptr;
    // Opening a form twice keeps one entry in Editors_. The mark is set only where no designer is
    // noted yet, so a design window's own value survives.
    if (std::find(Editors_.begin(), Editors_.end(), form) == Editors_.end()) {
        Editors_.push_back(form);
        if (form->Designer == nullptr) form->Designer = &gEditorMark;
    }
    if (ShowDesignWindow) ShowDesignWindow(*form);
    SetCurrentEditor(form);
    return form;
}

// Moves the form to the front and selects the form itself. With editors A, B, C, choosing C gives
// C, A, B. Choosing the editor that is already current leaves its selection untouched.
void TFormInspectorWindow::SetCurrentEditor(TFormInfo* form) {
    if (form == CurrentEditor()) return;
    std::erase(Editors_, form);
    if (form != nullptr) Editors_.insert(Editors_.begin(), form);
    Selection.Select(form, {0});
}

// Ends the editing of a form and frees the definition if nothing else holds it. After this call
// the pointer may be dangling, so callers must not use it again.
void TFormInspectorWindow::ForgetEditor(TFormInfo* form) {
    std::erase(Editors_, form);
    // Closed before Designer is examined below, so that the window's hold on the definition can
    // end first.
    if (CloseDesignWindow) CloseDesignWindow(*form);
    // Removes the inspector's own mark alone; a different value means that someone else still has
    // the form open, and the definition then stays.
    if (form->Designer == &gEditorMark) form->Designer = nullptr;
    // Three things keep a definition alive: running instances, registration and a designer. When
    // none is left, it is unlinked from the registry before its memory goes.
    if (form->RefCount == 0 && (form->Flags & kFormRegistered) == 0 && form->Designer == nullptr) {
        Registry_.UnlinkDefinition(form);
        FreeFormInfo(form);
    }
}

void TFormInspectorWindow::NewEditor() {
    OpenEditor(Registry_.NewFormClass(true));
}

void TFormInspectorWindow::OpenEditForm() {
    const std::string fileName = Environment().ExecuteOpenDialog("", DefinitionFilter(), false, false);
    if (!fileName.empty()) LoadFile(fileName, kClashAsk);
}

// Returns the 1-based position of the loaded class in FormClasses, or 0 when nothing was loaded.
int TFormInspectorWindow::LoadFile(const std::string& fileName, int clashMode) {
    const int position = Registry_.LoadDefinitionFile(fileName, clashMode, true);
    if (position <= 0) return 0;
    // Position 1 is the first item, hence the subtraction.
    TFormInfo* form = Registry_.FormClasses.at(static_cast<std::size_t>(position - 1));
    // A definition with running instances or with a designer is not opened here, yet its position
    // is still returned.
    if (form->RefCount == 0 && form->Designer == nullptr) OpenEditor(form);
    return position;
}

// Needs a current editor; both callers check that before. Saved is told only after a successful
// save, and only if it has been set.
void TFormInspectorWindow::SaveTo(const std::string& fileName) {
    // A failed save has shown its own error box.
    if (Registry_.SaveFormClass(*CurrentEditor(), fileName, true) && Saved) Saved(*CurrentEditor());
}

void TFormInspectorWindow::SaveEditForm() {
    if (CurrentEditor() == nullptr) return Environment().ShowError("There is no form active.");
    // A definition that has no file yet takes the path of "Save as", which asks for one.
    if (CurrentEditor()->FileName.empty()) return SaveEditFormAs();
    SaveTo(CurrentEditor()->FileName);
}

void TFormInspectorWindow::SaveEditFormAs() {
    if (CurrentEditor() == nullptr) return Environment().ShowError("There is no form active.");
    const std::string fileName = Environment().ExecuteSaveDialog(CurrentEditor()->FileName, DefinitionFilter());
    if (!fileName.empty()) SaveTo(fileName);
}

void TFormInspectorWindow::CloseEditor() {
    TFormInfo* form = CurrentEditor();
    if (form == nullptr) return;
    // The selection must let go of the form first, since ForgetEditor may free it.
    Selection.Clear();
    ForgetEditor(form);
    if (Editors_.empty()) return;
    // The editor next in the Open editors menu takes over, its design window shown.
    TFormInfo* next = Editors_.front();
    if (ShowDesignWindow) ShowDesignWindow(*next);
    SetCurrentEditor(next);
}

void TFormInspectorWindow::RegisterEditForm() {
    if (CurrentEditor() == nullptr) return;
    Registry_.RegisterFormClass(CurrentEditor());
    // Shows the definition as the registration has left it, its name in the control list included.
    SelectionChanged();
}

void TFormInspectorWindow::UnregisterEditForm() {
    if (CurrentEditor() != nullptr) Registry_.UnregisterFormClass(CurrentEditor());
}

// Makes and shows a running instance of the current form. It throws EGUI when none could be made,
// so a caller in the user interface goes through TestEditFormCommand.
void TFormInspectorWindow::TestEditForm() {
    if (CurrentEditor() == nullptr) return;
    // A value still being typed in the grid is written to the definition first; otherwise the test
    // would run without it.
    Grid->Commit();
    TInstance* instance = nullptr;
    try {
        // An exception and a null result end the same way, in the one error thrown below.
        instance = Registry_.TestInstance(CurrentEditor());
    } catch (const std::exception&) { // the making failed: reported as no instance
    }
    if (instance == nullptr) throw EGUI("Could not create instance of active edit form.");
    instance->Window->Translate();
    instance->Window->ShowNonModal();
    // Placed after it is shown, and only when the instance has a widget and a placing function has
    // been set.
    if (QWidget* shown = InstanceWidget(*instance); shown != nullptr && PlaceTestWindow) PlaceTestWindow(*shown);
}

// The entry for the menu and F5: turns the exception into an error box, so that it does not escape
// into Qt's event handling.
void TFormInspectorWindow::TestEditFormCommand() {
    try {
        TestEditForm();
    } catch (const EGUI& error) {
        Environment().ShowError(error.what());
    }
}

// Tells whether the form may be edited. An empty password counts as giving up and shows no error;
// a wrong one does show it.
bool TFormInspectorWindow::Unlock(TFormInfo& form) {
    if ((form.Flags & kFormProtected) == 0 || (form.Flags & kFormUnlocked) != 0) return true;
    const std::string password = AskFormPassword();
    if (password.empty()) return false;
    if (TFormInspector::UnlockFormClass(form, password, false)) return true;
    Environment().ShowError(GetLangText(6770));
    return false;
}

void TFormInspectorWindow::AllEditForms() {
    std::vector<std::string> names;
    for (const TFormInfo* form : Registry_.FormClasses)
        names.push_back(form->Name);
    for (const TFormInfo* form : Editors_)
        if ((form->Flags & kFormRegistered) == 0) names.push_back(form->Name + "*");
    std::stable_sort(names.begin(), names.end(), LessTextAscii);
    const std::optional<std::string> chosen = ChooseForm(names);
    if (!chosen || chosen->empty()) return;
    TFormInfo* form = nullptr;
    // "Form1*" is searched among the open editors, "Form1" among the registered classes.
    if (chosen->back() == '*') {
        for (TFormInfo* editor : Editors_)
            if (editor->Name + "*" == *chosen) form = editor;
    } else {
        form = Registry_.FindFormClass(*chosen);
    }
    // Unlocking has to come first, as OpenEditor turns a locked form down.
    if (form != nullptr && Unlock(*form)) EditFormClass(form);
}

// Opens a form for editing, a new one for null. A form with running instances that is not yet open
// is replaced by a copy, so the returned pointer can differ from the one passed in.
TFormInfo* TFormInspectorWindow::EditFormClass(TFormInfo* form) {
    if (form == nullptr) form = Registry_.NewFormClass(true);
    // A locked form is not copied: OpenEditor refuses it, and the registry must not change for an
    // editor that does not open.
    const bool locked = (form->Flags & kFormProtected) != 0 && (form->Flags & kFormUnlocked) == 0;
    if (!locked && std::find(Editors_.begin(), Editors_.end(), form) == Editors_.end() && form->RefCount > 0) {
        // The running instances keep the definition they were made from; the copy takes its place in the registry.
        TFormInfo* copy = CopyFormInfo(*form);
        copy->Source = nullptr;
        const auto place = std::find(Registry_.FormClasses.begin(), Registry_.FormClasses.end(), form);
        // The copy takes over the same position in the registry and the registered flag moves with
        // it, so one of the two counts as registered. An unregistered form is copied without
        // touching the registry.
        if (place != Registry_.FormClasses.end()) {
            *place = copy;
            copy->Flags |= kFormRegistered;
            form->Flags &= static_cast<std::uint16_t>(~kFormRegistered);
        }
        form = copy;
    }
    return OpenEditor(form);
}

// Returns the name in the notation AllEditForms reads, with a star for an unregistered form; no
// value when the dialog ends without a choice.
std::optional<std::string> TFormInspectorWindow::ChooseInAllEditForms() {
    const TFormInfo* chosen =
        ShowAllEditForms(*AllForms, AllFormClassEntries(Registry_.FormClasses, Editors_));
    if (chosen == nullptr) return std::nullopt;
    return chosen->Name + ((chosen->Flags & kFormRegistered) != 0 ? "" : "*");
}

void TFormInspectorWindow::ValidateMenus() {
    TFormInfo* form = CurrentEditor();
    for (QAction* action : {SaveAction, SaveAsAction, CloseAction, TestAction})
        action->setEnabled(form != nullptr);
    // The test item names the form it would run, and falls back to its general text when no editor
    // is open.
    TestAction->setText(ToQt(form != nullptr ? GetLangText(6771) + " " + form->Name : GetLangText(6772)));
    const bool registered = form != nullptr && (form->Flags & kFormRegistered) != 0;
    // Register and Unregister exclude each other, and with no editor both are off.
    RegisterAction->setEnabled(form != nullptr && !registered);
    UnregisterAction->setEnabled(registered);
    // Refilled before each opening, because the entries hold pointers to definitions that
    // ForgetEditor may free. The order is that of Editors_, the latest used first.
    OpenEditorsMenu->clear();
    // An action group is exclusive by default, so one editor at a time is ticked.
    auto* group = new QActionGroup(OpenEditorsMenu);
    for (TFormInfo* editor : Editors_) {
        QAction* item = OpenEditorsMenu->addAction(ToQt(editor->Name), this, [this, editor] {
            if (ShowDesignWindow) ShowDesignWindow(*editor);
            SetCurrentEditor(editor);
        });
        item->setCheckable(true);
        item->setChecked(editor == form);
        group->addAction(item);
    }
    OpenEditorsMenu->setEnabled(!Editors_.empty());
}

// --- keys and activation ---

void TFormInspectorWindow::keyPressEvent(QKeyEvent* event) {
    // F5 and F11 count only without modifiers and with an editor open; otherwise they go on to
    // QMainWindow like other keys. The grid's drop-down is hidden first so that it does not stay
    // open over the window that appears.
    if (event->modifiers() == Qt::NoModifier && CurrentEditor() != nullptr) {
        if (event->key() == Qt::Key_F5) {
            Grid->DropDown->hide();
            return TestEditFormCommand();
        }
        if (event->key() == Qt::Key_F11) {
            Grid->DropDown->hide();
            if (ShowDesignWindow) ShowDesignWindow(*CurrentEditor());
            return;
        }
    }
    QMainWindow::keyPressEvent(event);
}

bool TFormInspectorWindow::event(QEvent* event) {
    // Ctrl+Tab switches to the other page when it is available.
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::ControlModifier) {
            // Qt first asks with ShortcutOverride, and accepting that makes the key arrive as a
            // KeyPress. Switching on both would change the page twice and end where it began.
            if (event->type() == QEvent::KeyPress) SwitchPage();
            event->accept();
            return true;
        }
    }
    return QMainWindow::event(event);
}

// A press on the tabs takes the modeller back to the grid's edit; a move over the status bar
// starts its timer.
bool TFormInspectorWindow::eventFilter(QObject* watched, QEvent* event) {
    // The isActive check matters: start() on a running timer begins the interval anew, so steady
    // mouse movement would keep it from ever firing. The filter only watches; the events go on to
    // their widgets.
    if (watched == statusBar() && event->type() == QEvent::MouseMove && isActiveWindow() &&
        !StatusBarTimer->isActive())
        StatusBarTimer->start();
    if (watched == Tabs && event->type() == QEvent::MouseButtonPress && Grid->Edit->isVisible() &&
        !Grid->Edit->hasFocus())
        Grid->SelectRow(GridModel.CurrentRow());
    return QMainWindow::eventFilter(watched, event);
}

void TFormInspectorWindow::showEvent(QShowEvent* event) {
    // Kept in step with hideEvent, so the registry can tell whether the inspector is on screen.
    Registry_.InspectorVisible = true;
    QMainWindow::showEvent(event);
    // Once the window is laid out and placed: its parts have their sizes then.
    QTimer::singleShot(0, this, &TFormInspectorWindow::SnapToRows);
}

void TFormInspectorWindow::hideEvent(QHideEvent* event) {
    Registry_.InspectorVisible = false;
    QMainWindow::hideEvent(event);
}

void TFormInspectorWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange) {
        // Starts without looking at the pointer: if it is elsewhere, the first tick stops the
        // timer again.
        if (isActiveWindow() && statusBar()->isVisible()) {
            StatusBarTimer->start();
        } else {
            StatusBarTimer->stop();
            ResetStatus();
        }
        // At a change of activation the window activated instead is already the active one;
        // none is a window of another program.
        Grid->ActivationChanged(isActiveWindow(), QApplication::activeWindow() != nullptr);
    }
    QMainWindow::changeEvent(event);
}

} // namespace kq::gui
