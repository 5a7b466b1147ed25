/*
 * Lets the modeller edit the preferences, the appearance schemes, the serial ports and the
 * database aliases on a tree of pages. While the pages are built, their controls are registered by
 * name, and tables pair many of those names with members of TOptionsValues. InitForm loads the
 * controls from the preferences; Ok reads them back, applies them and, if none was refused, writes
 * the settings. Scheme edits go to a working copy, which becomes the scheme in use only once the
 * values were accepted. The pages must exist before their texts are numbered and before the first
 * load.
 */
#include "environment/main/options_dialog.h"
#include "platform/qt_text.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QTableWidget>
#include <QTreeWidget>

#include <algorithm>
#include <stdexcept>

#include "environment/main/database_aliases_page.h"
#include "environment/results/chart_colors.h"
#include "environment/script/script_editor.h"
#include "kernel/base/lang_texts.h"
#include "kernel/base/number_text.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/settings/control_key_list.h"
#include "kernel/settings/preferences_store.h"
#include "kernel/simulation/preferences_changes.h"
#include "links/serial/port_devices.h"
#include "platform/window_translation.h"
#include "views/gl/desktop.h"

namespace kq {

namespace {

// Numbers of language texts, for GetLangText.
constexpr int kDefaultsQuestion = 3771, kBrowseTitle = 3772;
// Greatest values of the spin boxes and the slider. Qt brings a loaded value into the range of its
// control: a stored tab size of 20 would show as 12 and be read back as 12.
constexpr int kMaxTabStops = 12, kMaxUndoLimit = 99999, kMaxCompletionMinimum = 32;
constexpr int kMaxCompletionDelay = 1500, kCompletionTick = 500, kMaxPanSpeed = 99999;
constexpr int kListedSerialPorts = 8; // always listed; ports with a device of their own come after

// The order is part of the stored value: the index of the chosen entry is read back as the
// filter's number.
const char* const kFilters[] = {"Linear", "Bilinear"};
// Indexed by the style bits, so the order is fixed: bold 1 plus italic 2 gives entry 3,
// "Bold/Italic". StyleToInt goes the other way.
const char* const kFontStyles[] = {"Regular", "Bold", "Italic", "Bold/Italic"};
const char* const kSizeCaptions[] = {"Width", "Height", "Depth"};
const char* const kPreviewLines[] = {"Do(", "   di3DBox(0, 0, 0, xSize, 0.1, zSize - 0.05, Color),",
                                     "   Msg([Hello world])", "   { This is a comment }", ")"};

// A label whose caption is the language text numbered as its tag.
QLabel* Label(int id) {
    auto* label = new QLabel(Q(GetLangText(id)));
    SetTag(*label, id);
    return label;
}

// The position of the text in kFontStyles is the number. A text outside the table throws, as no
// style bits belong to it.
std::int32_t StyleToInt(const QString& style) {
    for (std::int32_t i = 0; i < 4; ++i)
        if (style == kFontStyles[i]) return i; // the bits: 1 bold, 2 italic
    throw std::runtime_error("StyleToInt error?");
}

// Any category other than the editor and 2D is taken for 3D.
QString PrefixOf(std::int32_t category) {
    return category == kAppearanceEditor ? "Editor -> " : category == kAppearance2D ? "2D -> " : "3D -> ";
}

// Returns a reference into gAppearanceItems. An unknown id throws instead of giving a substitute,
// which lets SelectedSetting use the call as a check.
const TAppearanceItem& ItemOf(std::uint32_t id) {
    for (const TAppearanceItem& item : gAppearanceItems)
        if (static_cast<std::uint32_t>(item.Id) == id) return item;
    throw std::runtime_error("Appearance item not found??");
}

// The button's own background is the swatch. A disabled one loses its style sheet, so that the
// colour of the item selected before does not stay visible.
void SetSwatch(QPushButton* box, bool enabled, std::int32_t color) {
    box->setEnabled(enabled);
    box->setStyleSheet(enabled ? QString("background: %1;").arg(ToQColor(color).name()) : QString());
}

// Wraps a layout in a widget that can be put into the page stack; the widget owns the layout from
// then on.
QWidget* Column(QLayout* layout) {
    auto* page = new QWidget;
    page->setLayout(layout);
    return page;
}

// The text fields and check boxes by name, and the values they show.
struct TTextField {
    // The key in Fields_. A page has to create a field of exactly this name, since loading and
    // reading look it up with at(), which throws for a missing one.
    const char* Name;
    // A pointer to member, so that one table serves both directions: LoadControls reads v.*Value
    // and ValuesOfControls assigns to it.
    std::string TOptionsValues::*Value;
};

// A new text option needs a line here and a NewField of the same name on a page. The password is
// not listed, as it is loaded and read under rules of its own; the camera's position and rotation
// are arrays with a loop of their own.
const TTextField kTextFields[] = {
    {"Work folder", &TOptionsValues::WorkFolder},
    {"Column reference", &TOptionsValues::ColumnReference},
    {"Row reference", &TOptionsValues::RowReference},
    {"Mail out host", &TOptionsValues::MailOutHost},
    {"Mail out port", &TOptionsValues::MailOutPort},
    {"Mail in host", &TOptionsValues::MailInHost},
    {"Mail in port", &TOptionsValues::MailInPort},
    {"Socket out host", &TOptionsValues::SocketOutHost},
    {"Socket out port", &TOptionsValues::SocketOutPort},
    {"Socket in port", &TOptionsValues::SocketInPort},
    {"User", &TOptionsValues::UserID},
    {"E-mail address", &TOptionsValues::Email},
    {"Message nesting", &TOptionsValues::MessageNesting},
    {"2D Window width", &TOptionsValues::WindowWidth},
    {"2D Window height", &TOptionsValues::WindowHeight},
    {"2D Window X offset", &TOptionsValues::WindowX},
    {"2D Window Y offset", &TOptionsValues::WindowY},
    {"2D View X", &TOptionsValues::StartX},
    {"2D View Y", &TOptionsValues::StartY},
    {"2D Scale", &TOptionsValues::StartScale},
    {"Font video memory usage", &TOptionsValues::FontMemory},
    {"Metafile video memory usage", &TOptionsValues::MetafileMemory},
    {"2D Arc Quality", &TOptionsValues::ArcQuality},
    {"2D Max FPS", &TOptionsValues::MaxFPS},
    {"2D Zoomspeed", &TOptionsValues::Zoomspeed},
    {"2D Mousewheel speed", &TOptionsValues::MousewheelSpeed},
    {"Selection rectangle transparency", &TOptionsValues::SelectionTransparency},
    {"3D Window width", &TOptionsValues::WindowWidth3D},
    {"3D Window height", &TOptionsValues::WindowHeight3D},
    {"3D Window X offset", &TOptionsValues::WindowX3D},
    {"3D Window Y offset", &TOptionsValues::WindowY3D},
    {"Camera Field Of View", &TOptionsValues::CameraFOV},
    {"Camera near plane", &TOptionsValues::CameraNearPlane},
    {"Camera far plane", &TOptionsValues::CameraFarPlane},
    {"Fog distance", &TOptionsValues::FogDistance},
    {"3D Fly start speed", &TOptionsValues::FlyStartSpeed},
    {"3D Fly acceleration", &TOptionsValues::FlyAcceleration},
    {"3D Rotate speed", &TOptionsValues::RotateSpeed},
    {"3D Move speed", &TOptionsValues::MoveSpeed},
    {"3D Keyboard speed", &TOptionsValues::KeyboardSpeed},
};

// The counterpart of TTextField for check boxes; the name is the key in Checks_.
struct TCheckField {
    const char* Name;
    bool TOptionsValues::*Value;
};

// The ampersands belong to the keys. A leading "2D" or "3D" stands in the key but not in the
// caption, because both views have boxes with the same caption. The boxes of the editor page are
// missing here: they belong to TEditorSettings and go through LoadEditorPage and EditorOfControls.
const TCheckField kCheckFields[] = {
    {"2D &Show Statusbar", &TOptionsValues::ShowStatusBar},
    {"2D Start &Fullscreen", &TOptionsValues::StartFullscreen},
    {"2D Snap to G&rid", &TOptionsValues::SnapToGrid},
    {"2D Show &Grid", &TOptionsValues::ShowGrid},
    {"Sho&w Frame Rate", &TOptionsValues::ShowFPS},
    {"Anti-aliassing", &TOptionsValues::AntiAlias},
    {"&Enable Pan And Drag", &TOptionsValues::PanAndDrag},
    {"3D &Show Statusbar", &TOptionsValues::ShowStatusBar3D},
    {"3D Start &Fullscreen", &TOptionsValues::StartFullscreen3D},
    {"Target camera", &TOptionsValues::TargetCamera},
    {"Enable fog", &TOptionsValues::Fog},
    {"Invert mouse", &TOptionsValues::InvertMouse},
};

// Parts of the camera fields' names, in the order of the arrays: index 0 of CameraPosition belongs
// to "Camera x position".
const char* const kAxes[] = {"x", "y", "z"};

// The numbers of the check boxes' texts.
const std::pair<const char*, int> kCheckTexts[] = {
    {"A&uto Indent", 10430}, {"Convert Spaces To &Tabs", 10432}, {"Auto &Brackets", 10434},
    {"Backspace On ')' Selects Block", 10436}, {"&Enable In Strings/Comments", 10438}, {"2D &Show Statusbar", 10440},
    {"2D Start &Fullscreen", 10442}, {"2D Snap to G&rid", 10444}, {"2D Show &Grid", 10446},
    {"Sho&w Frame Rate", 10448}, {"Anti-aliassing", 10450}, {"&Enable Pan And Drag", 10452},
    {"3D &Show Statusbar", 10454}, {"3D Start &Fullscreen", 10456}, {"Target camera", 10458},
    {"Enable fog", 10460}, {"Invert mouse", 10462},
};

const char* const kPasswordField = "Password";
const char* const kSessionOnlyNotice =
    "No secret store runs on this desktop: the password is kept for this session only and has to be entered "
    "again after the next start. It was not written to the settings file.";

} // namespace

// The modes the desktop offers for full screen: every mode of the X server (RandR), elsewhere the
// one the screen runs in.
TScreenModes ScreenModesOfDisplay() {
    TScreenModes modes;
    if (QGuiApplication::platformName() != "offscreen")
        for (const TDisplayMode& mode : DesktopDisplayModes())
            modes.Add(mode.Width, mode.Height, mode.BitsPerPixel, mode.Frequency);
    // The fixed modes step in when nothing was added: on the offscreen platform, which is not
    // asked, and where the desktop reports no mode.
    return modes.Resolutions.empty() ? FixedScreenModes() : modes;
}

// Builds the pages and buttons, then numbers and translates their texts, and loads the values
// last. The source of the screen modes is only stored here; InitForm calls it.
TformOptions::TformOptions(TPreferences& prefs, TAppScheme& scheme, SettingsServices& settings,
                           std::function<TScreenModes()> modes)
    : Prefs_(prefs), Scheme_(scheme), Settings_(settings), ModeSource_(std::move(modes)), WorkingScheme_(scheme),
      tvOptions_(new QTreeWidget), pcOptions_(new QStackedWidget) {
    setWindowTitle(Q(GetLangText(3702)));
    SetHelpContext(*this, 3702);
    tvOptions_->setHeaderHidden(true);
    tvOptions_->setFixedWidth(170);
    // The bar in a path separates the levels of the tree. A page has to be added before the pages
    // below it, because AddPage looks for the parent among the entries already there.
    AddPage("General", MakeGeneralPage());
    AddPage("Errors/Tracer", MakeTracerPage());
    AddPage("Appearances", MakeAppearancesPage());
    AddPage("2D Visualization", MakeWindow2DPage());
    AddPage("2D Visualization|Usage", MakeUsage2DPage());
    AddPage("2D Visualization|Performance", MakePerformance2DPage());
    AddPage("2D Visualization|Fullscreen mode", MakeFullscreenPage(Fullscreen2D_));
    AddPage("3D Visualization", MakeWindow3DPage());
    AddPage("3D Visualization|Usage", MakeUsage3DPage());
    AddPage("3D Visualization|Usage|Controls", MakeControls3DPage());
    AddPage("3D Visualization|Performance", MakePerformance3DPage());
    AddPage("3D Visualization|Fullscreen mode", MakeFullscreenPage(Fullscreen3D_));
    AddPage("Internet", MakeInternetPage());
    AddPage("Q7 Script", MakeScriptPage());
    AddPage("Editor", MakeEditorPage());
    AddPage("Serial ports", MakeSerialPortsPage());
    // Kept in a member besides the page map, because InitForm and WriteSettings call its Fill and
    // Write.
    Aliases_ = new TDatabaseAliasesPage;
    AddPage("Database aliases", Aliases_);
    tvOptions_->expandAll();
    connect(tvOptions_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // Each entry carries its full path, which is the key of its page.
        if (item != nullptr) pcOptions_->setCurrentWidget(Pages_.at(item->data(0, Qt::UserRole).toString()));
        // The appearance controls are filled again on entering their page, so that they show the
        // working scheme as it is now.
        if (CurrentPage() == PageOf("Appearances")) ShowSelectedItem();
    });

    auto* ok = new QPushButton("&Ok");
    auto* cancel = new QPushButton("&Cancel");
    auto* defaults = new QPushButton("Defaults");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { cmdOkClick(); });
    connect(cancel, &QPushButton::clicked, this, [this] { cmdCancelClick(); });
    connect(defaults, &QPushButton::clicked, this, [this] { cmdDefaultsClick(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(defaults);
    auto* panes = new QHBoxLayout;
    panes->addWidget(tvOptions_);
    panes->addWidget(pcOptions_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(panes, 1);
    layout->addLayout(buttons);
    setFixedSize(640, 470);
    NumberTexts({{ok, 10404}, {cancel, 10406}, {defaults, 10408}});
    // Each box named in kCheckTexts has to exist by now, as at() throws for a missing one; this is
    // why the numbering follows the building of the pages.
    for (const auto& [check, number] : kCheckTexts) SetHelpContext(*Checks_.at(check), number);
    SetRowBuddies(*this);
    TranslateForm(this);
    // Selected after the handler was connected, so that the page stack follows the tree.
    SelectPage("General");
    InitForm();
}

// Goes down one tree level for each part of the path but the last. For "3D
// Visualization|Usage|Controls" it finds "3D Visualization", then "3D Visualization|Usage" among
// its children, and hangs "Controls" below that. An ancestor that is not there is passed over, and
// the entry lands under the last one found, or at the top.
QWidget* TformOptions::AddPage(const QString& path, QWidget* page) {
    const QStringList levels = path.split('|');
    QTreeWidgetItem* parent = nullptr;
    for (int level = 0; level + 1 < levels.size(); ++level) {
        const QString parentPath = levels.mid(0, level + 1).join('|');
        for (int i = 0; i < (parent ? parent->childCount() : tvOptions_->topLevelItemCount()); ++i) {
            QTreeWidgetItem* item = parent ? parent->child(i) : tvOptions_->topLevelItem(i);
            if (item->data(0, Qt::UserRole).toString() == parentPath) {
                parent = item;
                // The loop's condition and body read the parent again, so the search has to stop
                // as soon as the parent has moved down a level.
                break;
            }
        }
    }
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tvOptions_);
    item->setIcon(0, style()->standardIcon(QStyle::SP_FileIcon)); // one picture for every page
    item->setText(0, levels.back());
    // The whole path identifies the entry, since the text alone does not: two entries are called
    // "Usage".
    item->setData(0, Qt::UserRole, path);
    Pages_[path] = page;
    pcOptions_->addWidget(page);
    return page;
}

// Gives nullptr for an unknown path, where the tree's handler, using at(), would throw.
QWidget* TformOptions::PageOf(const QString& path) const {
    const auto page = Pages_.find(path);
    return page == Pages_.end() ? nullptr : page->second;
}

// Goes through the tree rather than the page stack, so that the tree's handler brings up the page
// and both agree. An unknown path changes nothing.
void TformOptions::SelectPage(const QString& path) {
    QTreeWidgetItemIterator it(tvOptions_);
    for (; *it != nullptr; ++it)
        if ((*it)->data(0, Qt::UserRole).toString() == path) tvOptions_->setCurrentItem(*it);
}

QWidget* TformOptions::CurrentPage() const {
    return pcOptions_->currentWidget();
}

// Gives nullptr for a name that no page has registered.
QLineEdit* TformOptions::Field(const std::string& name) const {
    const auto field = Fields_.find(name);
    return field == Fields_.end() ? nullptr : field->second;
}

// The action counts from 0 in the order of gControl3DNames, up to kControls3DCount - 1; at()
// throws beyond that.
QComboBox* TformOptions::KeyBox(bool primary, int action) const {
    return primary ? Primary_.at(action) : Secondary_.at(action);
}

// Creates the field and registers it under the name that the tables use. Names must be unique
// across all pages: a second field of the same name would take the first one's place in the map,
// and the first would be neither loaded nor read.
QLineEdit* TformOptions::NewField(const std::string& name, const QString& hint) {
    auto* field = new QLineEdit;
    field->setObjectName(Q(name));
    field->setToolTip(hint);
    Fields_[name] = field;
    return field;
}

// --- pages ---

QWidget* TformOptions::MakeGeneralPage() {
    auto* form = new QFormLayout;
    QLineEdit* folder = NewField("Work folder");
    // The modeller can change the folder only with the browse button, whose handler adds the
    // closing slash that joining file names relies on.
    folder->setReadOnly(true);
    auto* browse = new QPushButton("B&rowse...");
    SetHelpContext(*browse, 10410);
    connect(browse, &QPushButton::clicked, this, [this] { cmdBrowseWorkDirectoryClick(); });
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(folder, 1);
    folderRow->addWidget(browse);
    form->addRow(Label(3706), folderRow);
    form->addRow(Label(3707),
                 NewField("Column reference", "Depending on the language of Excel (example: English: C, German: S, Dutch: K)"));
    form->addRow(Label(3708),
                 NewField("Row reference", "Depending on the language of Excel (example: English: R, German: Z, Dutch: R)"));
    return Column(form);
}

QWidget* TformOptions::MakeTracerPage() {
    auto* group = new QGroupBox("Method");
    auto* column = new QVBoxLayout(group);
    // Both buttons have the group box as parent, which makes them exclusive. Checking one
    // therefore unchecks the other, and ValuesOfControls needs to ask only this one.
    rbWordwrap_ = new QRadioButton("Use &Wordwrap");
    rbOneLine_ = new QRadioButton("One &Line for each error or trace");
    column->addWidget(rbWordwrap_);
    column->addWidget(rbOneLine_);
    NumberTexts({{group, 10412}, {rbWordwrap_, 10414}, {rbOneLine_, 10416}});
    auto* layout = new QVBoxLayout;
    layout->addWidget(group);
    layout->addStretch();
    return Column(layout);
}

QWidget* TformOptions::MakeInternetPage() {
    auto* form = new QFormLayout;
    form->addRow(Label(3750), NewField("Mail out host", "Example: smtp.example.com"));
    form->addRow(Label(3751), NewField("Mail out port", "default port value is normally 25"));
    form->addRow(Label(3752), NewField("Mail in host", "Example: pop.example.com"));
    form->addRow(Label(3753), NewField("Mail in port", "default port value is normally 110"));
    form->addRow(Label(3754), NewField("Socket out host", "Example: host.example.com"));
    const QString socketHint = "default sending port value is 7122 (listening socket in KQ always uses 7122)";
    form->addRow(Label(3755), NewField("Socket out port", socketHint));
    form->addRow(Label(3756), NewField("Socket in port", socketHint));
    form->addRow(Label(3757), NewField("User"));
    // The stored password is never shown: the field stays empty until a new one is typed.
    QLineEdit* password = NewField(kPasswordField, "Kept in the desktop's secret store, never in the settings file");
    password->setEchoMode(QLineEdit::Password);
    password->setPlaceholderText("(unchanged)");
    form->addRow(Label(3758), password);
    form->addRow(Label(3759), NewField("E-mail address"));
    return Column(form);
}

QWidget* TformOptions::MakeScriptPage() {
    auto* form = new QFormLayout;
    form->addRow(Label(3760),
                 NewField("Message nesting", "Limits the number of nested messages to avoid endless loops"));
    return Column(form);
}

QWidget* TformOptions::MakeEditorPage() {
    auto* form = new QFormLayout;
    TabStops_ = new QSpinBox;
    TabStops_->setRange(1, kMaxTabStops);
    form->addRow(Label(3761), TabStops_);
    UndoLimit_ = new QSpinBox;
    UndoLimit_->setRange(0, kMaxUndoLimit);
    UndoLimit_->setSuffix(" Steps");
    form->addRow(Label(3762), UndoLimit_);
    // The caption serves as the key too. LoadEditorPage and EditorOfControls spell the same texts,
    // ampersands included, so a changed caption has to be changed there and in kCheckTexts as
    // well.
    for (const char* check : {"A&uto Indent", "Convert Spaces To &Tabs", "Auto &Brackets", "Backspace On ')' Selects Block"})
        form->addRow(Checks_[check] = new QCheckBox(check));
    auto* completion = new QGroupBox(" Code Completion ");
    SetHelpContext(*completion, 10418);
    auto* inner = new QFormLayout(completion);
    CharacterMinimum_ = new QSpinBox;
    CharacterMinimum_->setRange(1, kMaxCompletionMinimum);
    inner->addRow(Label(3763), CharacterMinimum_);
    Delay_ = new QSlider(Qt::Horizontal);
    Delay_->setRange(0, kMaxCompletionDelay);
    Delay_->setTickInterval(kCompletionTick);
    Delay_->setTickPosition(QSlider::TicksBelow);
    auto* delayRow = new QHBoxLayout;
    delayRow->addWidget(Label(3765));
    delayRow->addWidget(Delay_, 1);
    delayRow->addWidget(Label(3766));
    auto* delayLabel = Label(3764);
    // The field of this row is a layout, for which a form layout sets no buddy, so the slider is
    // named as the label's partner here.
    delayLabel->setBuddy(Delay_);
    inner->addRow(delayLabel, delayRow);
    inner->addRow(Checks_["&Enable In Strings/Comments"] = new QCheckBox("&Enable In Strings/Comments"));
    form->addRow(completion);
    return Column(form);
}

// The placement of a view's window: "2D Window width" and the like.
void TformOptions::AddWindowFields(QFormLayout* form, const std::string& kind) {
    // Both views use the same label numbers; only the prefix in the key tells their fields apart.
    form->addRow(Label(3716), NewField(kind + " Window width"));
    form->addRow(Label(3717), NewField(kind + " Window height"));
    form->addRow(Label(3718), NewField(kind + " Window X offset"));
    form->addRow(Label(3719), NewField(kind + " Window Y offset"));
}

// The texture filters of a view kind: the lists "2D Mag" and "2D Min" and the like.
void TformOptions::AddFilterLists(QFormLayout* form, const std::string& kind) {
    for (const std::string& name : {kind + " Mag", kind + " Min"}) {
        auto* box = new QComboBox;
        for (const char* filter : kFilters)
            box->addItem(filter);
        Lists_[name] = box;
    }
    form->addRow(Label(3731), Lists_[kind + " Mag"]);
    form->addRow(Label(3732), Lists_[kind + " Min"]);
}

QWidget* TformOptions::MakeWindow2DPage() {
    auto* form = new QFormLayout;
    AddWindowFields(form, "2D");
    form->addRow(Label(3720), NewField("2D View X"));
    form->addRow(Label(3721), NewField("2D View Y"));
    form->addRow(Label(3722), NewField("2D Scale"));
    for (const char* check : {"&Show Statusbar", "Start &Fullscreen", "Snap to G&rid", "Show &Grid"})
        form->addRow(Checks_[std::string("2D ") + check] = new QCheckBox(check));
    return Column(form);
}

QWidget* TformOptions::MakePerformance2DPage() {
    auto* form = new QFormLayout;
    form->addRow(Label(3728), NewField("Font video memory usage"));
    form->addRow(Label(3729), NewField("Metafile video memory usage"));
    form->addRow(Label(3730), NewField("2D Arc Quality"));
    AddFilterLists(form, "2D");
    form->addRow(Label(3733), NewField("2D Max FPS"));
    form->addRow(Checks_["Sho&w Frame Rate"] = new QCheckBox("Sho&w Frame Rate"));
    form->addRow(Checks_["Anti-aliassing"] = new QCheckBox("Anti-aliassing"));
    return Column(form);
}

QWidget* TformOptions::MakeUsage2DPage() {
    auto* form = new QFormLayout;
    form->addRow(Label(3723), NewField("2D Zoomspeed"));
    form->addRow(Label(3724), NewField("2D Mousewheel speed"));
    form->addRow(Checks_["&Enable Pan And Drag"] = new QCheckBox("&Enable Pan And Drag"));
    PanAndDragSpeed_ = new QSpinBox;
    PanAndDragSpeed_->setRange(0, kMaxPanSpeed);
    PanAndDragSpeed_->setSuffix(" ms");
    form->addRow(Label(3725), PanAndDragSpeed_);
    form->addRow(Label(3726), NewField("Selection rectangle transparency"));
    form->addRow(Label(3727));
    return Column(form);
}

// The two handlers below keep a reference to the lists, so the structure passed in has to live as
// long as the dialog; the constructor passes members.
QWidget* TformOptions::MakeFullscreenPage(TFullscreenLists& lists) {
    auto* row = new QHBoxLayout;
    const std::pair<int, QListWidget**> columns[] = {
        {3734, &lists.Resolution}, {3735, &lists.ColorDepth}, {3736, &lists.Frequency}};
    for (const auto& [caption, list] : columns) {
        auto* column = new QVBoxLayout;
        column->addWidget(Label(caption));
        // The table above holds the addresses of the three list pointers, so this assignment
        // stores the new widget in the structure.
        column->addWidget(*list = new QListWidget);
        row->addLayout(column);
    }
    // A list chosen by hand selects the first entry of the lists after it.
    connect(lists.Resolution, &QListWidget::currentRowChanged, this, [this, &lists](int row) {
        // The row is -1 when the list has no current entry, as after it was cleared; there is then
        // nothing to fill the later lists from.
        if (row >= 0) FillDepths(lists, row, 0, std::nullopt);
    });
    // A depth means something only together with its resolution, so the row of the first list is
    // read as well.
    connect(lists.ColorDepth, &QListWidget::currentRowChanged, this, [this, &lists](int depth) {
        if (depth >= 0) FillFrequencies(lists, lists.Resolution->currentRow(), depth, std::nullopt);
    });
    return Column(row);
}

QWidget* TformOptions::MakeWindow3DPage() {
    auto* form = new QFormLayout;
    AddWindowFields(form, "3D");
    form->addRow(Checks_["3D &Show Statusbar"] = new QCheckBox("&Show Statusbar"));
    form->addRow(Checks_["3D Start &Fullscreen"] = new QCheckBox("Start &Fullscreen"));
    auto* position = new QHBoxLayout;
    auto* rotation = new QHBoxLayout;
    for (const char* axis : kAxes) {
        position->addWidget(NewField(std::string("Camera ") + axis + " position"));
        rotation->addWidget(NewField(std::string("Camera ") + axis + " rotation"));
    }
    form->addRow(Label(3737), position);
    form->addRow(Label(3738), rotation);
    form->addRow(Label(3739), NewField("Camera Field Of View"));
    form->addRow(Label(3740), NewField("Camera near plane"));
    form->addRow(Label(3741), NewField("Camera far plane"));
    form->addRow(Checks_["Target camera"] = new QCheckBox("Target camera"));
    return Column(form);
}

QWidget* TformOptions::MakePerformance3DPage() {
    auto* form = new QFormLayout;
    AddFilterLists(form, "3D");
    form->addRow(Checks_["Enable fog"] = new QCheckBox("Enable fog"));
    form->addRow(Label(3749), NewField("Fog distance"));
    return Column(form);
}

QWidget* TformOptions::MakeUsage3DPage() {
    auto* form = new QFormLayout;
    form->addRow(Label(3742), NewField("3D Fly start speed"));
    form->addRow(Label(3743), NewField("3D Fly acceleration"));
    form->addRow(Label(3744), NewField("3D Rotate speed"));
    form->addRow(Label(3745), NewField("3D Move speed"));
    form->addRow(Label(3746), NewField("3D Keyboard speed"));
    form->addRow(Checks_["Invert mouse"] = new QCheckBox("Invert mouse"));
    return Column(form);
}

QWidget* TformOptions::MakeControls3DPage() {
    auto* group = new QGroupBox("Keyboard controls");
    SetHelpContext(*group, 10420);
    auto* grid = new QGridLayout(group);
    grid->addWidget(Label(3747), 0, 1);
    grid->addWidget(Label(3748), 0, 2);
    // Row 0 of the grid holds the headings, so action n stands in row n + 1.
    for (int action = 0; action < kControls3DCount; ++action) {
        grid->addWidget(new QLabel(gControl3DNames[action]), action + 1, 0);
        for (const bool primary : {true, false}) {
            auto* box = new QComboBox;
            box->setObjectName(QString(primary ? "cbPrimaryControl%1" : "cbSecondaryControl%1").arg(action));
            // Each entry carries its key code as data. LoadControls selects by position in the key
            // list and ValuesOfControls reads the code, so the entries have to keep the order of
            // ControlKeyList.
            for (const TControlKeyEntry& key : ControlKeyList())
                box->addItem(Q(key.Text), key.Code);
            (primary ? Primary_ : Secondary_)[action] = box;
            grid->addWidget(box, action + 1, primary ? 1 : 2);
        }
    }
    auto* layout = new QVBoxLayout;
    layout->addWidget(group);
    layout->addStretch();
    return Column(layout);
}

QWidget* TformOptions::MakeAppearancesPage() {
    auto* layout = new QVBoxLayout;
    layout->addWidget(Label(3709));
    auto* schemeRow = new QHBoxLayout;
    cbSchemes_ = new QComboBox;
    auto* newScheme = new QPushButton("&New");
    auto* saveScheme = new QPushButton("&Save");
    NumberTexts({{newScheme, 10422}, {saveScheme, 10424}});
    auto* schemeLabel = Label(3710);
    schemeLabel->setBuddy(cbSchemes_);
    schemeRow->addWidget(schemeLabel);
    schemeRow->addWidget(cbSchemes_, 1);
    schemeRow->addWidget(newScheme);
    schemeRow->addWidget(saveScheme);
    layout->addLayout(schemeRow);
    // This signal comes only from a choice by the modeller, not from setCurrentIndex, so filling
    // the list does not load a scheme or ask about pending changes.
    connect(cbSchemes_, &QComboBox::activated, this, [this](int index) { cbSchemesSelect(index); });
    connect(newScheme, &QPushButton::clicked, this, [this] { cmdNewClick(); });
    connect(saveScheme, &QPushButton::clicked, this, [this] { cmdSchemeSaveClick(); });

    auto* body = new QHBoxLayout;
    cbAppSettings_ = new QListWidget;
    for (const TAppearanceItem& item : gAppearanceItems) {
        auto* entry = new QListWidgetItem(PrefixOf(item.Category) + item.Name, cbAppSettings_);
        // The setting is found by this id, not by the row.
        entry->setData(Qt::UserRole, item.Id);
    }
    // Selected before the handler is connected: ShowSelectedItem uses the colour, font and size
    // controls and the preview, which are made further down.
    cbAppSettings_->setCurrentRow(0);
    connect(cbAppSettings_, &QListWidget::currentRowChanged, this, [this] { ShowSelectedItem(); });
    body->addWidget(cbAppSettings_, 1);

    auto* form = new QFormLayout;
    for (int which = 0; which < 2; ++which) {
        Colors_[which] = new QPushButton;
        connect(Colors_[which], &QPushButton::clicked, this, [this, which] {
            const TAppearanceSetting* setting = SelectedSetting();
            const QColor chosen = QColorDialog::getColor(ToQColor(which == 0 ? setting->Color1 : setting->Color2), this);
            // An invalid colour means that the colour dialog was cancelled.
            if (chosen.isValid()) SetItemColor(which, FromQColor(chosen));
        });
        form->addRow(Label(which == 0 ? 3711 : 3712), Colors_[which]);
    }
    FontName_ = new QLineEdit;
    FontSize_ = new QLineEdit;
    FontStyle_ = new QLineEdit;
    // The font changes only through the font dialog, which gives name, size and style together.
    for (QLineEdit* field : {FontName_, FontSize_, FontStyle_})
        field->setReadOnly(true);
    FontChange_ = new QPushButton("Change");
    SetHelpContext(*FontChange_, 10426);
    connect(FontChange_, &QPushButton::clicked, this, [this] { ChangeFont(); });
    form->addRow(Label(3713), FontName_);
    form->addRow(Label(3714), FontSize_);
    form->addRow(Label(3715), FontStyle_);
    form->addRow(FontChange_);
    for (int which = 0; which < 3; ++which) {
        Sizes_[which] = new QLineEdit;
        // Caption and unit depend on the selected item, so ShowSelectedItem writes both labels.
        SizeLabels_[which] = new QLabel;
        UnitLabels_[which] = new QLabel;
        auto* row = new QHBoxLayout;
        row->addWidget(Sizes_[which], 1);
        row->addWidget(UnitLabels_[which]);
        form->addRow(SizeLabels_[which], row);
        // This signal comes on Enter and when the field loses the focus, not at each key, so a
        // number typed halfway is not refused.
        connect(Sizes_[which], &QLineEdit::editingFinished, this,
                [this, which] { SetItemSize(which, Sizes_[which]->text()); });
    }
    body->addLayout(form, 1);
    layout->addLayout(body);
    Preview_ = new TScriptEditor(nullptr, 1, true);
    Preview_->Editor().setContextMenuPolicy(Qt::NoContextMenu);
    std::string sample;
    // The lines are joined by carriage returns, with none before the first.
    for (const char* line : kPreviewLines)
        sample += std::string(sample.empty() ? "" : "\r") + line;
    Preview_->Editor().SetScriptText(sample);
    layout->addWidget(Preview_, 1);
    return Column(layout);
}

QWidget* TformOptions::MakeSerialPortsPage() {
    SerialPorts_ = new QTableWidget(0, 2);
    SerialPorts_->setHorizontalHeaderLabels({"Port", "Device"});
    SerialPorts_->verticalHeader()->hide();
    SerialPorts_->horizontalHeader()->setStretchLastSection(true);
    SerialPorts_->setToolTip("Port n is /dev/ttyS(n-1) unless another device is given here");
    auto* add = new QPushButton("&Add port");
    SetHelpContext(*add, 10428);
    connect(add, &QPushButton::clicked, this, [this] {
        // The new port follows the one in the last row, which is the highest because
        // FillSerialPorts sorts them: after ports 1 to 8 and 12 comes 13. The last row exists, as
        // the table is filled with at least the ports 1 to 8 before the button can be used.
        const int port = SerialPorts_->item(SerialPorts_->rowCount() - 1, 0)->text().toInt() + 1;
        AddSerialPortRow(port, *links::DefaultPortDevice(port));
    });
    TowerDevice_ = new QLineEdit;
    TowerDevice_->setObjectName("Tower device");
    auto* tower = new QFormLayout;
    tower->addRow("Infrared tower", TowerDevice_);
    auto* layout = new QVBoxLayout;
    layout->addWidget(SerialPorts_, 1);
    layout->addWidget(add, 0, Qt::AlignLeft);
    layout->addLayout(tower);
    return Column(layout);
}

// With defaults, the table shows the default devices in place of the stored ones; nothing is
// stored until WriteSerialPorts. Ports above 8 that have a device of their own are listed in both
// cases, so that Ok also hands on the default device for them.
void TformOptions::FillSerialPorts(bool defaults) {
    SerialPorts_->setRowCount(0);
    std::vector<int> ports;
    for (int port = 1; port <= kListedSerialPorts; ++port) ports.push_back(port);
    for (int port : links::PortsWithOwnDevice(Settings_))
        if (port > kListedSerialPorts) ports.push_back(port);
    // The order matters to the add button, which counts on from the last row. A port named twice
    // gets a single row.
    std::sort(ports.begin(), ports.end());
    ports.erase(std::unique(ports.begin(), ports.end()), ports.end());
    for (int port : ports)
        AddSerialPortRow(port, *(defaults ? links::DefaultPortDevice(port) : links::PortDevice(Settings_, port)));
    TowerDevice_->setText(Q(defaults ? links::kDefaultTowerDevice : links::TowerDevice(Settings_)));
}

void TformOptions::AddSerialPortRow(int port, const std::string& device) {
    const int row = SerialPorts_->rowCount();
    SerialPorts_->insertRow(row);
    auto* number = new QTableWidgetItem(QString::number(port));
    // The number must not be edited: WriteSerialPorts reads it back to know which port the device
    // belongs to.
    number->setFlags(number->flags() & ~Qt::ItemIsEditable);
    SerialPorts_->setItem(row, 0, number);
    SerialPorts_->setItem(row, 1, new QTableWidgetItem(Q(device)));
}

// Hands on every row, changed or not, without the blanks around the device. An emptied cell goes
// on as an empty text.
void TformOptions::WriteSerialPorts() {
    for (int row = 0; row < SerialPorts_->rowCount(); ++row)
        links::SetPortDevice(Settings_, SerialPorts_->item(row, 0)->text().toInt(),
                             S(SerialPorts_->item(row, 1)->text().trimmed()));
    links::SetTowerDevice(Settings_, S(TowerDevice_->text().trimmed()));
}

// --- loading and reading the controls ---

void TformOptions::InitForm() {
    const TOptionsValues values = OptionsValuesOf(Prefs_);
    // The modes are asked for on the first load and kept, so a later load, such as the one after
    // Defaults, works with the same list.
    if (!ModesRead_) {
        Modes_ = ModeSource_();
        ModesRead_ = true;
    }
    // The full-screen lists are filled apart from LoadControls, because their entries come from
    // the screen's modes and not from the values alone.
    FillFullscreen(Fullscreen2D_, values.Fullscreen);
    FillFullscreen(Fullscreen3D_, values.Fullscreen3D);
    LoadControls(values);
    // Starts again from the scheme in use and drops edits that were not taken over. This has to
    // come before ShowSelectedItem, which shows the working copy.
    WorkingScheme_ = Scheme_;
    SchemeChanged_ = false;
    FillSchemes();
    ShowSelectedItem();
    FillSerialPorts(false);
    Aliases_->Fill(Settings_);
}

// Writes the values into the controls. The lookups use at(), so a table entry without a control on
// some page throws here, on the first load.
void TformOptions::LoadControls(const TOptionsValues& v) {
    for (const TTextField& field : kTextFields)
        Fields_.at(field.Name)->setText(Q(v.*field.Value));
    Fields_.at(kPasswordField)->setText(QString()); // clear() would count as typed
    for (int axis = 0; axis < 3; ++axis) {
        Fields_.at(std::string("Camera ") + kAxes[axis] + " position")->setText(Q(v.CameraPosition[axis]));
        Fields_.at(std::string("Camera ") + kAxes[axis] + " rotation")->setText(Q(v.CameraRotation[axis]));
    }
    for (const TCheckField& check : kCheckFields)
        Checks_.at(check.Name)->setChecked(v.*check.Value);
    (v.FitMethod ? rbWordwrap_ : rbOneLine_)->setChecked(true);
    Lists_.at("2D Mag")->setCurrentIndex(v.MagFilter);
    Lists_.at("2D Min")->setCurrentIndex(v.MinFilter);
    Lists_.at("3D Mag")->setCurrentIndex(v.MagFilter3D);
    Lists_.at("3D Min")->setCurrentIndex(v.MinFilter3D);
    PanAndDragSpeed_->setValue(v.PanAndDragSpeed);
    for (int action = 0; action < kControls3DCount; ++action) {
        // The stored key code is turned into its position in the key list, in whose order the
        // boxes were filled.
        Primary_[action]->setCurrentIndex(ControlKeyIndex(v.Controls3D[action].Primary));
        Secondary_[action]->setCurrentIndex(ControlKeyIndex(v.Controls3D[action].Secondary));
    }
    LoadEditorPage(v.Editor);
}

void TformOptions::LoadEditorPage(const TEditorSettings& editor) {
    // The whole settings are kept, not only what the page shows, as EditorOfControls builds on
    // them.
    WorkingEditor_ = editor;
    TabStops_->setValue(editor.Tabsize);
    UndoLimit_->setValue(editor.UndoLimit);
    CharacterMinimum_->setValue(editor.CodecompletionMinimum);
    Delay_->setValue(editor.CodecompletionDelay);
    Checks_.at("A&uto Indent")->setChecked(editor.AutoIndent);
    Checks_.at("Convert Spaces To &Tabs")->setChecked(editor.ConvertSpacesToTabs);
    Checks_.at("Auto &Brackets")->setChecked(editor.AutoBrackets);
    Checks_.at("Backspace On ')' Selects Block")->setChecked(editor.BackspaceSelectsBlock);
    Checks_.at("&Enable In Strings/Comments")->setChecked(editor.ForceCodeCompletion);
}

TEditorSettings TformOptions::EditorOfControls() const {
    // Starts from the settings last loaded or applied, so that whatever has no control on this
    // page keeps its value instead of falling back to a default.
    TEditorSettings editor = WorkingEditor_;
    editor.Tabsize = TabStops_->value();
    editor.UndoLimit = UndoLimit_->value();
    editor.CodecompletionMinimum = CharacterMinimum_->value();
    editor.CodecompletionDelay = Delay_->value();
    editor.AutoIndent = Checks_.at("A&uto Indent")->isChecked();
    editor.ConvertSpacesToTabs = Checks_.at("Convert Spaces To &Tabs")->isChecked();
    editor.AutoBrackets = Checks_.at("Auto &Brackets")->isChecked();
    editor.BackspaceSelectsBlock = Checks_.at("Backspace On ')' Selects Block")->isChecked();
    editor.ForceCodeCompletion = Checks_.at("&Enable In Strings/Comments")->isChecked();
    return editor;
}

// Only reads the controls; texts go on as typed. Whether a value is acceptable is decided by
// ApplyOptionsValues, which ApplyFromControls calls with the result.
TOptionsValues TformOptions::ValuesOfControls() const {
    TOptionsValues v;
    for (const TTextField& field : kTextFields)
        v.*field.Value = S(Fields_.at(field.Name)->text());
    // Setting the text from code resets the modified mark, so an untouched field leaves the
    // password unset, which differs from an empty one. Typing something and deleting it again does
    // hand on an empty password.
    if (const QLineEdit* password = Fields_.at(kPasswordField); password->isModified()) v.Password = S(password->text());
    for (int axis = 0; axis < 3; ++axis) {
        v.CameraPosition[axis] = S(Fields_.at(std::string("Camera ") + kAxes[axis] + " position")->text());
        v.CameraRotation[axis] = S(Fields_.at(std::string("Camera ") + kAxes[axis] + " rotation")->text());
    }
    for (const TCheckField& check : kCheckFields)
        v.*check.Value = Checks_.at(check.Name)->isChecked();
    v.FitMethod = rbWordwrap_->isChecked();
    v.Editor = EditorOfControls();
    v.CurrentScheme = S(cbSchemes_->currentText());
    v.MagFilter = Lists_.at("2D Mag")->currentIndex();
    v.MinFilter = Lists_.at("2D Min")->currentIndex();
    v.MagFilter3D = Lists_.at("3D Mag")->currentIndex();
    v.MinFilter3D = Lists_.at("3D Min")->currentIndex();
    v.PanAndDragSpeed = PanAndDragSpeed_->value();
    const TOptionsValues stored = OptionsValuesOf(Prefs_);
    v.Fullscreen = ChoiceOf(Fullscreen2D_, stored.Fullscreen);
    v.Fullscreen3D = ChoiceOf(Fullscreen3D_, stored.Fullscreen3D);
    for (int action = 0; action < kControls3DCount; ++action)
        v.Controls3D[action] = {Primary_[action]->currentData().toInt(), Secondary_[action]->currentData().toInt()};
    return v;
}

// --- full-screen lists ---

void TformOptions::FillFullscreen(TFullscreenLists& lists, const TFullscreenChoice& stored) {
    // Without the blocker, selecting the row would run the handler meant for a choice by hand,
    // which takes the first depth and frequency. FillDepths is called below with the stored ones
    // instead.
    const QSignalBlocker blockResolution(lists.Resolution);
    lists.Resolution->clear();
    for (const TScreenResolution& resolution : Modes_.Resolutions)
        lists.Resolution->addItem(QString("%1x%2").arg(resolution.Width).arg(resolution.Height));
    // Negative when the display does not offer the stored size. No resolution is selected then,
    // and FillDepths leaves the other two lists empty.
    const int selected = Modes_.IndexOf(stored.Width, stored.Height);
    lists.Resolution->setCurrentRow(selected);
    if (selected < 0) lists.Resolution->setCurrentItem(nullptr);
    FillDepths(lists, selected, stored.ColorDepth, stored.Frequency);
}

void TformOptions::FillDepths(TFullscreenLists& lists, int resolution, std::int32_t storedBits,
                              std::optional<std::int32_t> storedFrequency) {
    // The handler of this list would fill the frequencies without knowing the stored one; the call
    // at the end does it with that value.
    const QSignalBlocker blockDepth(lists.ColorDepth);
    lists.ColorDepth->clear();
    // Both lists are emptied before the range check, so that a missing resolution does not leave
    // the entries of the one before.
    lists.Frequency->clear();
    if (resolution < 0 || resolution >= static_cast<int>(Modes_.Resolutions.size())) return;
    // The first depth stands in when the stored one is not offered: with 16 and 32 bits in the
    // list and 24 stored, 16 is selected.
    int selected = 0;
    const std::vector<TColorEntry>& depths = Modes_.Resolutions[resolution].Depths;
    for (std::size_t i = 0; i < depths.size(); ++i) {
        lists.ColorDepth->addItem(QString::number(depths[i].Bits));
        if (depths[i].Bits == storedBits) selected = static_cast<int>(i);
    }
    lists.ColorDepth->setCurrentRow(selected);
    FillFrequencies(lists, resolution, selected, storedFrequency);
}

// The stored frequency is selected, the last one when the stored frequency is 0, and the first one
// when none is stored (the depth was chosen by hand).
void TformOptions::FillFrequencies(TFullscreenLists& lists, int resolution, int depth,
                                   std::optional<std::int32_t> storedFrequency) {
    lists.Frequency->clear();
    if (resolution < 0 || depth < 0) return;
    const std::vector<std::int32_t>& frequencies = Modes_.Resolutions[resolution].Depths[depth].Frequencies;
    // An absent value does not equal 0, so it starts at the first entry. With 60, 75 and 85
    // offered, a stored 0 selects 85, a stored 75 selects 75, and a stored 70, which is not
    // offered, stays at 60. With no frequencies at all nothing is selected.
    int selected = storedFrequency == 0 ? static_cast<int>(frequencies.size()) - 1 : 0;
    for (std::size_t i = 0; i < frequencies.size(); ++i) {
        lists.Frequency->addItem(QString::number(frequencies[i]));
        if (storedFrequency.value_or(0) != 0 && frequencies[i] == *storedFrequency) selected = static_cast<int>(i);
    }
    lists.Frequency->setCurrentRow(selected);
}

// With no resolution selected (the stored mode is not one the display offers) the stored mode stays:
// read from the empty lists, width, height, depth and frequency would be written as 0, and every Ok on
// another page would lose the modeller's full-screen mode.
TFullscreenChoice TformOptions::ChoiceOf(const TFullscreenLists& lists, const TFullscreenChoice& stored) const {
    TFullscreenChoice choice = stored;
    const int resolution = lists.Resolution->currentRow();
    if (resolution < 0 || resolution >= static_cast<int>(Modes_.Resolutions.size())) return choice;
    choice.Width = Modes_.Resolutions[resolution].Width;
    choice.Height = Modes_.Resolutions[resolution].Height;
    // A list without a selection leaves that part of the stored choice as it is.
    if (lists.ColorDepth->currentItem() != nullptr) choice.ColorDepth = lists.ColorDepth->currentItem()->text().toInt();
    if (lists.Frequency->currentItem() != nullptr) choice.Frequency = lists.Frequency->currentItem()->text().toInt();
    return choice;
}

// --- buttons ---

bool TformOptions::ApplyFromControls() {
    // All controls are read before anything is applied.
    const TOptionsValues values = ValuesOfControls();
    try {
        ApplyOptionsValues(values, Prefs_);
    } catch (const EOptionValue& refused) {
        Environment().ShowError(refused.what());
        return false;
    }
    // The values are accepted from here on. The working settings follow them, so that the next
    // reading builds on what was applied.
    WorkingEditor_ = values.Editor;
    // Remembered for WriteSettings, which has to know whether a password was typed this time. An
    // emptied field does not count, as there is no password to announce.
    MailPasswordEntered_ = values.Password && !values.Password->empty();
    ApplyChangedPreferences(Prefs_, WorkingScheme_);
    // Here the edits of the working copy reach the scheme in use; a refused value returns before
    // this point.
    Scheme_ = WorkingScheme_;
    return true;
}

// A password typed here that only this session keeps (no secret store runs) is announced.
void TformOptions::WriteSettings() {
    WriteSerialPorts();
    const bool aliasPasswordsLast = Aliases_->Write(Settings_);
    const TSavedPreferences saved = SavePreferences(Settings_, Prefs_, Scheme_);
    if (!saved.Written) Environment().ShowError("The settings could not be written.");
    // One notice serves both the alias passwords and the mail password. The mail password counts
    // only if it was typed for this Ok.
    if (!aliasPasswordsLast || (MailPasswordEntered_ && !saved.SecretsLast))
        Environment().ShowInformation(kSessionOnlyNotice);
    // Reset so that a later Ok without a new password does not bring the notice again.
    MailPasswordEntered_ = false;
    Fields_.at(kPasswordField)->setText(QString()); // clear() would count as typed
}

// A refused field keeps the dialog open with everything as typed: shown again, the dialog starts
// from the preferences (so that Cancel cancels), and closing would lose every entry.
void TformOptions::cmdOkClick() {
    if (!ApplyFromControls()) return;
    WriteSettings();
    hide();
}

// Only hides the dialog: what was typed stays in the controls until InitForm loads them again.
// Schemes stored with Save or New remain stored.
void TformOptions::cmdCancelClick() {
    hide();
}

void TformOptions::cmdDefaultsClick() {
    // Any answer other than Yes leaves the preferences and the controls alone.
    if (Environment().AskConfirmation(GetLangText(kDefaultsQuestion), TQuestionButtons::YesNo) != TAnswer::Yes) return;
    // The preferences are reset first, because InitForm loads the controls from them.
    SetDefaultPreferences(Prefs_);
    InitForm();
    // The scheme list shows the default scheme now, and the working scheme is that one as stored: Ok
    // writes the working scheme under the name shown, which must not receive the colours of the
    // scheme in use before.
    WorkingScheme_ = LoadAppearanceScheme(Settings_, Prefs_.CurrentScheme);
    // InitForm has shown the item out of the scheme in use; it is shown again from the one just
    // loaded.
    ShowSelectedItem();
    // InitForm has listed the stored devices. The defaults replace them in the table and reach the
    // settings only with Ok.
    FillSerialPorts(true);
}

void TformOptions::cmdBrowseWorkDirectoryClick() {
    std::string folder = Environment().BrowseForFolder(GetLangText(kBrowseTitle));
    if (folder.empty()) return;
    // File names are joined to the work folder as they stand. Every folder gets its closing slash, a
    // short one ("/ab") too: the only folder that has one already is the root, as a drive root has.
    if (!folder.ends_with('/')) folder += '/';
    // Only the field changes here; the preference follows with Ok.
    Fields_.at("Work folder")->setText(Q(folder));
}

// --- appearance schemes ---

void TformOptions::FillSchemes() {
    const QSignalBlocker block(cbSchemes_);
    cbSchemes_->clear();
    for (const std::string& name : ListSchemes(Settings_))
        cbSchemes_->addItem(Q(name));
    // This is -1 when the current scheme is not among the stored ones. The box then shows no name,
    // and cbSchemesSelect knows that there is no scheme to save pending changes under.
    ShownScheme_ = cbSchemes_->findText(Q(Prefs_.CurrentScheme));
    cbSchemes_->setCurrentIndex(ShownScheme_);
}

// Points into the working scheme, so a change made through it is an edit of that scheme. It gives
// nullptr when no entry is selected and throws when the scheme has no setting for the selected id.
TAppearanceSetting* TformOptions::SelectedSetting() {
    const QListWidgetItem* entry = cbAppSettings_->currentItem();
    if (entry == nullptr) return nullptr;
    const auto id = entry->data(Qt::UserRole).toUInt();
    // Called for its check alone: an id that is not in the item table throws.
    ItemOf(id);
    for (TAppearanceSetting& setting : WorkingScheme_)
        if (setting.Id == id) return &setting;
    throw std::runtime_error("Appearance item not found??");
}

// Fills the controls beside the list from the working scheme and disables or hides those that the
// item does not use. It also serves to undo a refused entry, since it writes the stored values
// over what was typed. With no item selected it only clears the font fields.
void TformOptions::ShowSelectedItem() {
    for (QLineEdit* field : {FontName_, FontSize_, FontStyle_})
        field->clear();
    const TAppearanceSetting* setting = SelectedSetting();
    if (setting == nullptr) return;
    const TAppearanceItem& item = ItemOf(setting->Id);
    SetSwatch(Colors_[0], item.ColorCount >= 1, setting->Color1);
    SetSwatch(Colors_[1], item.ColorCount >= 2, setting->Color2);
    for (QWidget* font : std::initializer_list<QWidget*>{FontName_, FontSize_, FontStyle_, FontChange_})
        font->setEnabled(item.HasFont);
    if (item.HasFont) {
        FontName_->setText(Q(setting->Font.Name));
        FontSize_->setText(QString::number(setting->Font.Size));
        // The mask keeps the index within the four texts, whatever other bits are set.
        FontStyle_->setText(kFontStyles[setting->Font.Style & (kFontBold | kFontItalic)]);
    }
    // An item without a size hides all three rows, whatever its count says.
    const int sizes = item.HasSize ? item.SizeCount : 0;
    const float values[] = {setting->Width, setting->Height, setting->Depth};
    for (int which = 0; which < 3; ++which) {
        const bool shown = which < sizes;
        Sizes_[which]->setVisible(shown);
        SizeLabels_[which]->setVisible(shown);
        UnitLabels_[which]->setVisible(shown);
        // An item's own label is used only when it has a single size; with two or three, the
        // captions Width, Height and Depth tell the rows apart.
        const bool labelled = sizes == 1 && item.SizeLabel[0] != '\0';
        SizeLabels_[which]->setText(labelled ? item.SizeLabel : kSizeCaptions[which]);
        UnitLabels_[which]->setText(item.IntegerSize == 1 ? "px" : "m");
        Sizes_[which]->setText(item.IntegerSize == 1 ? QString::number(RoundToInt(values[which]))
                                                     : Q(FormatFixed(values[which], 3)));
    }
    UpdatePreview();
}

// Has to be called after each change to the working scheme: the mark makes Save work and a change
// of scheme ask, and showing the item again brings the preview up to date.
void TformOptions::SchemeEdited() {
    SchemeChanged_ = true;
    ShowSelectedItem();
}

void TformOptions::SetItemColor(int which, std::int32_t color) {
    TAppearanceSetting* setting = SelectedSetting();
    if (setting == nullptr) return;
    std::int32_t& target = which == 0 ? setting->Color1 : setting->Color2;
    // Choosing the colour that is already set is no edit, so no question about unsaved changes
    // follows from it.
    if (target == color) return;
    target = color;
    SchemeEdited();
}

void TformOptions::SetItemSize(int which, const QString& text) {
    TAppearanceSetting* setting = SelectedSetting();
    if (setting == nullptr) return;
    long double value = 0;
    if (!ReadNumber(S(text.trimmed()), value)) {
        Environment().ShowError("Size value must be a numeric value");
        // Puts the stored size back in place of the text that is not a number.
        ShowSelectedItem();
        return;
    }
    float& target = which == 0 ? setting->Width : which == 1 ? setting->Height : setting->Depth;
    // Compared as float, the type it is stored in. A typed 0.1 read as long double differs from
    // the stored float 0.1, so without the conversion merely leaving the field would count as an
    // edit.
    if (target == static_cast<float>(value)) return;
    target = static_cast<float>(value);
    SchemeEdited();
}

void TformOptions::ChangeFont() {
    TAppearanceSetting* setting = SelectedSetting();
    if (setting == nullptr) return;
    QFont font(Q(setting->Font.Name), setting->Font.Size);
    font.setBold(setting->Font.Style & kFontBold);
    font.setItalic(setting->Font.Style & kFontItalic);
    bool chosen = false;
    font = QFontDialog::getFont(&chosen, font, this);
    // The font dialog was cancelled: the item keeps its font, and the scheme does not count as
    // changed.
    if (!chosen) return;
    // The style takes its way through the text: bold and italic give index 3, "Bold/Italic", which
    // StyleToInt turns back into 3 on the next line.
    FontStyle_->setText(kFontStyles[(font.bold() ? kFontBold : 0) | (font.italic() ? kFontItalic : 0)]);
    setting->Font = {S(font.family()), font.pointSize(), StyleToInt(FontStyle_->text())};
    SchemeEdited();
}

// The preview shows the script editor settings that the working scheme makes.
void TformOptions::UpdatePreview() {
    // The scheme is applied to a copy, so that trying out colours does not touch the preferences
    // in use.
    TPreferences preview = Prefs_;
    ApplyAppearanceScheme(WorkingScheme_, preview);
    Preview_->Editor().ApplySettings(preview.Editor);
}

void TformOptions::cmdSchemeSaveClick() {
    if (!SchemeChanged_) return;
    if (Environment().AskWarning("Do you want to save changes to scheme?", TQuestionButtons::YesNo) != TAnswer::Yes)
        return;
    // Goes to the settings at once, so Cancel does not take it back. The scheme in use still
    // changes only with Ok.
    SaveAppearanceScheme(Settings_, S(cbSchemes_->currentText()), WorkingScheme_);
    SchemeChanged_ = false;
}

void TformOptions::cmdNewClick() {
    std::string name;
    // A cancelled question and an empty name both end here without a new scheme.
    if (!Environment().InputQuery("New Scheme", "Enter the name of the new scheme:", name) || name.empty()) return;
    // The comparison is exact and minds upper and lower case, so "Dark" and "dark" count as two
    // names here.
    if (cbSchemes_->findText(Q(name)) >= 0) {
        Environment().ShowError("This scheme name already exists!");
        return;
    }
    // The new scheme is a copy of the working one, pending edits included.
    SaveAppearanceScheme(Settings_, name, WorkingScheme_);
    const QSignalBlocker block(cbSchemes_);
    cbSchemes_->addItem(Q(name));
    // The name was appended at the end, so its index is the last one.
    ShownScheme_ = cbSchemes_->count() - 1;
    cbSchemes_->setCurrentIndex(ShownScheme_);
    // The pending edits are stored under the new name now. The scheme they were made in keeps what
    // was last saved for it.
    SchemeChanged_ = false;
}

// Pending changes are kept only under the scheme they were made in; the selected scheme then
// becomes the working one.
void TformOptions::cbSchemesSelect(int index) {
    // Choosing the shown scheme again must not load it, or its unsaved edits would be lost without
    // a question.
    if (index == ShownScheme_) return;
    if (SchemeChanged_ && ShownScheme_ >= 0 &&
        Environment().AskWarning("Do you want to save current changes to scheme?", TQuestionButtons::YesNo) ==
            TAnswer::Yes)
        SaveAppearanceScheme(Settings_, S(cbSchemes_->itemText(ShownScheme_)), WorkingScheme_);
    // Loaded only after the question, because saving needs the working scheme with its edits. The
    // old name is taken from ShownScheme_, as the box already shows the new choice.
    WorkingScheme_ = LoadAppearanceScheme(Settings_, S(cbSchemes_->itemText(index)));
    ShownScheme_ = index;
    SchemeChanged_ = false;
    ShowSelectedItem();
}

} // namespace kq
