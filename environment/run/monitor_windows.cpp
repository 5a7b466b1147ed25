/*
 * Shows the state of a run or task in four independent windows. The watch list runs its
 * expressions through the global interpreter and writes their results into its rows, and the
 * variables window reads four atom pointers from the same interpreter. Both refresh only when
 * called and cope with there being no interpreter. The memory window takes its figures from the C
 * library when it opens and at its button. The status window is driven by the task itself, which
 * handles no events meanwhile, so its setters paint at once; SaveState and RestoreState let
 * another task borrow it.
 */
#include "environment/run/monitor_windows.h"
#include "platform/qt_text.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "environment/main/window_fit.h"
#include "kernel/base/lang_texts.h"
#include "kernel/base/number_text.h"
#include "kernel/script/interpreter.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/atoms/atom.h"
#include "kernel/atoms/atom_handler.h"
#include "platform/form_placement.h"
#include "platform/window_frame.h"
#include "platform/window_translation.h"

namespace kq {

namespace {

// Some of these numbers start a run of texts: the watch headers use 5604 to 5606, and the four
// rows of the variables window use 1300 to 1303.
enum : int {
    kTextNoActual = 1300,
    kTextWatchHeaders = 5604,
    kTextWatchCaption = 5607,
    kTextWatchPrompt = 5608,
    kTextDeleteWatch = 5609,
};
constexpr int kSilentNoReports = 2;
// The columns of a watch as it opens: the expression, then its text and its number.
constexpr int kWatchExpressionWidth = 180, kWatchResultWidth = 110;
// The characters of an atom's name that the application variables show.
constexpr int kNameChars = 24;

QLineEdit* ReadOnlyField() {
    auto* field = new QLineEdit;
    field->setReadOnly(true);
    return field;
}

} // namespace

// --- Watches ---

TformWatches::TformWatches() {
    setWindowTitle(QStringLiteral("Watches"));
    CloseOnEscape(*this);
    auto* layout = new QVBoxLayout(this);
    lvWatches_ = new QTreeWidget;
    lvWatches_->setRootIsDecorated(false);
    lvWatches_->setHeaderLabels({Lang(kTextWatchHeaders), Lang(kTextWatchHeaders + 1), Lang(kTextWatchHeaders + 2)});
    layout->addWidget(lvWatches_);
    auto* buttons = new QHBoxLayout;
    auto* add = new QPushButton(QStringLiteral("&Add"));
    add->setDefault(true);
    auto* edit = new QPushButton(QStringLiteral("&Edit"));
    auto* remove = new QPushButton(QStringLiteral("&Delete"));
    for (QPushButton* button : {add, edit, remove})
        buttons->addWidget(button);
    layout->addLayout(buttons);
    NumberTexts({{this, 5602}, {add, 5610}, {edit, 5612}, {remove, 5614}});
    TranslateForm(this);
    connect(add, &QPushButton::clicked, this, [this] { AddWithDialog(); });
    connect(edit, &QPushButton::clicked, this, [this] { EditSelected(); });
    connect(remove, &QPushButton::clicked, this, [this] { DeleteSelected(); });
    // Comes last because the width is computed from the size hints and margins of the finished
    // layout.
    OpenWideEnough();
}

// The window opens showing all three columns, the results in view.
void TformWatches::OpenWideEnough() {
    lvWatches_->setColumnWidth(0, kWatchExpressionWidth);
    lvWatches_->setColumnWidth(1, kWatchResultWidth);
    lvWatches_->setColumnWidth(2, kWatchResultWidth);
    // The three columns alone take 180 + 110 + 110 = 400 pixels; the frame, scroll bar and margins
    // come on top, and a wider size hint wins.
    resize(std::max(sizeHint().width(), WidthForColumns()), sizeHint().height());
}

// The window's width that shows every column whole, the results at their opening width.
int TformWatches::WidthForColumns() const {
    // The last column counts with its constant because a tree view stretches it to fill the
    // window: its actual width would grow with the window and feed back into this sum. Room for
    // the scroll bar is included even while it is hidden.
    const QMargins margins = layout()->contentsMargins();
    return lvWatches_->columnWidth(0) + lvWatches_->columnWidth(1) + kWatchResultWidth +
           2 * lvWatches_->frameWidth() + lvWatches_->verticalScrollBar()->sizeHint().width() + margins.left() +
           margins.right();
}

void TformWatches::AddWatch(const std::string& expression) {
    if (expression.empty()) return;
    // The tree given as parent takes ownership of the row. The results are placeholders until the
    // next RefreshWatches.
    new QTreeWidgetItem(lvWatches_, {Q(expression), QString(), QStringLiteral("0")});
    WidenExpressionColumn();
}

// The expressions show whole; the column never gets narrower than it opened, and the window grows,
// within the screen, so that the results stay in view beside a longer expression.
void TformWatches::WidenExpressionColumn() {
    lvWatches_->resizeColumnToContents(0);
    // Fitting to the contents may shrink the column, so the opening width is put back as the lower
    // bound.
    lvWatches_->setColumnWidth(0, std::max(lvWatches_->columnWidth(0), kWatchExpressionWidth));
    const QScreen* screen = this->screen();
    // The frame's width is taken off because resize sets the inner size, while the screen has to
    // hold the whole window.
    const int frame = frameGeometry().width() - width();
    const int room = screen != nullptr ? screen->availableGeometry().width() - frame : width();
    // The window only ever grows here. At width 420 with 700 needed and room for 1000 it becomes
    // 700; with 1200 needed it stops at 1000. A window already wider than the room keeps its
    // width.
    if (width() < WidthForColumns()) resize(std::min(WidthForColumns(), std::max(room, width())), height());
}

void TformWatches::RefreshWatches() {
    // Without an interpreter the rows keep their last results.
    if (gInterpreter == nullptr) return;
    for (int i = 0; i < lvWatches_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = lvWatches_->topLevelItem(i);
        const int savedMode = gSilentMode;
        // The silent mode is global and also governs the running code, so it is switched just
        // around the command and put back before the row is updated.
        gSilentMode = kSilentNoReports;
        std::string text;
        // One run yields both results, the text through the reference and the number as return
        // value. The expression really executes, so any side effect it has recurs at each refresh.
        const long double value = gInterpreter->ExecuteCommand(row->text(0).toStdString(), text);
        gSilentMode = savedMode;
        const QString number = Q(FormatShortest(value));
        // Compares what is displayed, not the raw number, and so spares the tree a repaint after
        // events that leave the row alike.
        if (row->text(1) == Q(text) && row->text(2) == number) continue;
        row->setText(1, Q(text));
        row->setText(2, number);
    }
}

void TformWatches::AddWithDialog() {
    std::string text;
    // Cancelling adds nothing, and neither does confirming an empty text, which AddWatch turns
    // away.
    if (Environment().InputQuery(GetLangText(kTextWatchCaption), GetLangText(kTextWatchPrompt), text)) AddWatch(text);
}

void TformWatches::EditSelected() {
    QTreeWidgetItem* row = lvWatches_->currentItem();
    if (row == nullptr) return;
    std::string text = row->text(0).toStdString();
    if (!Environment().InputQuery(GetLangText(kTextWatchCaption), GetLangText(kTextWatchPrompt), text)) return;
    // The results beside it still belong to the old expression until the next refresh.
    row->setText(0, Q(text));
    WidenExpressionColumn();
}

void TformWatches::DeleteSelected() {
    QTreeWidgetItem* row = lvWatches_->currentItem();
    if (row == nullptr) return;
    // Deleting the item also takes it out of the tree, so no separate removal is needed.
    if (Environment().AskWarning(GetLangText(kTextDeleteWatch), TQuestionButtons::YesNo) == TAnswer::Yes) delete row;
}

// --- Application variables ---

TformApplicationVariables::TformApplicationVariables() {
    setWindowTitle(QStringLiteral("Application Variables"));
    CloseOnEscape(*this);
    auto* layout = new QGridLayout(this);
    auto* values = new QLabel(QStringLiteral("Current Values"));
    layout->addWidget(values, 0, 0, 1, 3);
    NumberTexts({{this, 1202}, {values, 1204}});
    const char* captions[] = {"Actual Atom:", "Current Atom:", "Involved Atom:", "Stored Atom:"};
    for (int row = 0; row < 4; ++row) {
        auto* caption = new QLabel(QString::fromUtf8(captions[row]));
        // The captions carry the text numbers 1206, 1208, 1210 and 1212, set before TranslateForm
        // runs at the end.
        SetTag(*caption, 1206 + 2 * row);
        // Grid row 0 holds the heading, so each atom sits one row lower than its index.
        layout->addWidget(caption, row + 1, 0);
        Ids_[static_cast<std::size_t>(row)] = new QLabel;
        Names_[static_cast<std::size_t>(row)] = new QLabel;
        // Room for a name of usual length; a longer one is cut rather than widening the window.
        LetTextClip(*Names_[static_cast<std::size_t>(row)]);
        Names_[static_cast<std::size_t>(row)]->setMinimumWidth(kNameChars * fontMetrics().averageCharWidth());
        layout->addWidget(Ids_[static_cast<std::size_t>(row)], row + 1, 1);
        layout->addWidget(Names_[static_cast<std::size_t>(row)], row + 1, 2);
    }
    TranslateForm(this);
}

void TformApplicationVariables::RefreshVariables() {
    const TAtomHandler* handler = gInterpreter != nullptr ? gInterpreter->Atoms : nullptr;
    // The order must match the captions and the row numbers that IdLabel and NameLabel take. A
    // missing interpreter or handler leaves all four null.
    const TAtom* atoms[] = {handler ? handler->LastAtom : nullptr, handler ? handler->CurrentAtom : nullptr,
                            handler ? handler->Involved : nullptr, handler ? handler->GlobalKeptAtom : nullptr};
    for (int row = 0; row < 4; ++row) {
        const TAtom* atom = atoms[row];
        // Each row has its own text for a missing atom: row 2, the involved one, shows text 1302.
        Ids_[static_cast<std::size_t>(row)]->setText(atom != nullptr ? QString::number(atom->ID) : Lang(kTextNoActual + row));
        Names_[static_cast<std::size_t>(row)]->setText(atom != nullptr ? Q(atom->Name) : QString());
    }
}

// --- Memory monitor ---

TformMemoryMonitor::TformMemoryMonitor() {
    setWindowTitle(QStringLiteral("Memory"));
    setWindowFlags(Qt::Tool);
    CloseOnEscape(*this);
    // The window deletes itself when closed, so it has to be created with new and a kept pointer
    // ends with the closing.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QFormLayout(this);
    edMemoryFree_ = ReadOnlyField();
    edMemoryAllocated_ = ReadOnlyField();
    auto* freeLabel = new QLabel(QStringLiteral("Memory free"));
    auto* allocatedLabel = new QLabel(QStringLiteral("Memory allocated"));
    layout->addRow(freeLabel, edMemoryFree_);
    layout->addRow(allocatedLabel, edMemoryAllocated_);
    auto* update = new QPushButton(QStringLiteral("&Update"));
    NumberTexts({{this, 3602}, {freeLabel, 3604}, {allocatedLabel, 3606}, {update, 3608}});
    update->setDefault(true);
    layout->addRow(update);
    connect(update, &QPushButton::clicked, this, [this] { UpdateFigures(); });
    RestoreFormPlacement(*this, "formMemoryMonitor");
    UpdateFigures();
    TranslateForm(this);
}

TformMemoryMonitor::~TformMemoryMonitor() {
    // Saving in the destructor covers closing as well as direct deletion; the name must stay the
    // one the constructor restores from.
    SaveFormPlacement(*this, "formMemoryMonitor");
}

// The heap of the C library: free bytes kept for reuse, bytes in use. Where another allocator
// serves the program (the C library then knows of no heap), the data segment that /proc reports
// stands for the bytes in use.
void TformMemoryMonitor::UpdateFigures() {
    const struct mallinfo2 heap = mallinfo2();
    // Large blocks that the C library maps separately are not part of uordblks, so hblkhd is added
    // to it.
    std::size_t allocated = heap.uordblks + heap.hblkhd;
    if (allocated == 0) {
        std::ifstream statm("/proc/self/statm");
        // Starts at zero, so an unreadable file gives 0 bytes rather than a random figure.
        std::size_t pages[6] = {};
        for (std::size_t& value : pages)
            statm >> value;
        // The sixth field is the data size in pages: 2500 pages of 4096 bytes give 10240000 bytes.
        allocated = pages[5] * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    }
    edMemoryFree_->setText(QString::number(static_cast<qulonglong>(heap.fordblks)));
    edMemoryAllocated_->setText(QString::number(static_cast<qulonglong>(allocated)));
}

// --- Status window ---

TformStatus::TformStatus() {
    setWindowTitle(QStringLiteral("Status"));
    SetHelpContext(*this, 5002);
    TranslateForm(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setMinimumHeight(60);
    auto* layout = new QVBoxLayout(this);
    lbStatus_ = new QLabel(QStringLiteral("Executing task..."));
    LetTextClip(*lbStatus_);
    pbStatus_ = new QProgressBar;
    layout->addWidget(lbStatus_);
    layout->addWidget(pbStatus_);
    adjustSize();
    // The size is settled once, wide enough for the title, and then fixed, so later status texts
    // do not make the window jump.
    setFixedSize(std::max(width(), TitleWidth(*this)), height());
    // A title bar ("Status") without system buttons, which the task could not answer anyway.
    AskForTitleOnlyFrame(*this);
    CentreOnScreen(*this);
}

void TformStatus::closeEvent(QCloseEvent* event) {
    // Spontaneous events come from outside the program. A close() call by the task is not
    // spontaneous and passes.
    if (event->spontaneous()) event->ignore(); // the window manager's close; the program's own goes on
}

void TformStatus::SetStatusText(const std::string& text) {
    lbStatus_->setText(Q(text));
    // Painted immediately, since an ordinary update would wait for an event loop that the busy
    // task does not run.
    repaint();
}

void TformStatus::SetMaximum(int maximum) {
    pbStatus_->setMaximum(maximum);
    repaint();
}

// The task that sets the position lets no event in: the bar paints itself when what it shows
// changes.
void TformStatus::SetPosition(int position) {
    // A long task may report the same position many times; those calls cost no painting.
    if (position == pbStatus_->value()) return;
    pbStatus_->setValue(position);
    pbStatus_->repaint();
}

int TformStatus::Position() const {
    return pbStatus_->value();
}

// There is one set of saved values, so a second call before RestoreState replaces the first.
void TformStatus::SaveState() {
    SavedPosition_ = pbStatus_->value();
    SavedMaximum_ = pbStatus_->maximum();
    SavedText_ = lbStatus_->text();
    SavedVisible_ = isVisible();
}

void TformStatus::RestoreState() {
    // The maximum goes first because the bar ignores a value outside its range: 150 of 200 would
    // be lost while the maximum still stood at 100.
    pbStatus_->setMaximum(SavedMaximum_);
    pbStatus_->setValue(SavedPosition_);
    lbStatus_->setText(SavedText_);
    setVisible(SavedVisible_);
}

} // namespace kq
