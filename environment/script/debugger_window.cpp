/*
 * Shows the script statement being executed and passes the user's debugging commands to the
 * attached interpreter. ShowStatement and ShowNode put a source text in the statement pane and
 * select the part that the node's display record names; ShowResult and ClearStatement take it away
 * again. StatementText, CurrentRecord and CurrentInfo_ remember what is on show. A second strand
 * adds up simulation and animation ticks and shows them, with the word counts, on the performance
 * page, where a timer can refresh them. Both strands depend on the widgets that the constructor
 * builds first.
 */
#include "environment/script/debugger_window.h"
#include "platform/qt_text.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "environment/results/chart_colors.h"
#include "kernel/base/lang_texts.h"
#include "kernel/base/number_text.h"
#include "kernel/script/interpreter.h"
#include "kernel/authoring/profiler_display.h"
#include "kernel/authoring/statement_text.h"
#include "kernel/services/service_registry.h"
#include "kernel/atoms/atom.h"
#include "kernel/atoms/atom_handles.h"
#include "kernel/simulation/simulator.h"
#include "platform/form_placement.h"
#include "platform/window_translation.h"

namespace kq {

namespace {

constexpr int kMaxAtomNameShown = 244;
constexpr int kMinStatementHeight = 48, kMinPagesHeight = 120;
constexpr const char* kDebuggerFormName = "DebuggerForm";

// Both ends are included: 9066 to 9070 gives five columns.
QStringList LangColumns(int first, int last) {
    QStringList columns;
    for (int id = first; id <= last; ++id)
        columns << Lang(id);
    return columns;
}

// The characters of the rendered text before Offset as the editor holds them: a CR LF is one line
// break there.
int DisplayOffset(const std::string& text, int offset) {
    // In "a\r\nb" the b at offset 3 moves to 2, because the CR is skipped and the LF counted. A CR
    // with no LF after it still counts as a character, and an offset beyond the text gives the
    // length of the whole text as shown.
    int shown = 0;
    for (int i = 0; i < offset && i < static_cast<int>(text.size()); ++i)
        if (!(text[i] == '\r' && i + 1 < static_cast<int>(text.size()) && text[i + 1] == '\n')) ++shown;
    return shown;
}

// Sorts the events list: the time as numbers, the atom name as text ignoring case, the other
// columns as integers with entries that are no number last.
class TEventItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem& other) const override {
        const int column = treeWidget()->sortColumn();
        const QString a = text(column), b = other.text(column);
        // Column 4 is where RefreshEvents puts the atom name; the two must change together. In the
        // other columns 9 sorts before 10, which a comparison as text would turn round, and two
        // entries that are both no number fall back to text order.
        if (column == 4) return a.compare(b, Qt::CaseInsensitive) < 0;
        bool aNumber = false, bNumber = false;
        const double x = a.toDouble(&aNumber), y = b.toDouble(&bNumber);
        if (aNumber != bNumber) return aNumber;
        return aNumber ? x < y : a < b;
    }
};

// Sorts the word list: the caption as text, counts and times by size, largest first.
class TWordItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem& other) const override {
        const int column = treeWidget()->sortColumn();
        if (column == 0) return text(0).compare(other.text(0), Qt::CaseInsensitive) < 0;
        // The comparison is turned round, so an ascending sort puts the largest first. It reads
        // the numbers RefreshWordList stored under UserRole, not the shown text, because the time
        // column shows a share as text while the ticks behind it decide the order.
        return data(column, Qt::UserRole).toDouble() > other.data(column, Qt::UserRole).toDouble();
    }
};

void FillShape(QFrame* shape, std::int32_t brush, std::int32_t pen) {
    shape->setStyleSheet(QString("background-color: %1; border: 1px solid %2;")
                             .arg(ToQColor(brush).name(), ToQColor(pen).name()));
}

} // namespace

TDebuggerForm::TDebuggerForm() : QWidget(nullptr, Qt::Window) {
    setObjectName(kDebuggerFormName);
    setWindowTitle("Debugger - Off");
    SetHelpContext(*this, 9002);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* bar = new QWidget(this);
    BuildToolBar(bar);
    layout->addWidget(bar);
    auto* splitter = new QSplitter(Qt::Vertical, this);
    Statement = new TScriptEditor(splitter, 1, true);
    Statement->Editor().setReadOnly(true);
    Pages = new QTabWidget(splitter);
    splitter->addWidget(Statement);
    splitter->addWidget(Pages);
    splitter->setChildrenCollapsible(false);
    // The page control keeps its height while the window is resized; the statement pane takes the rest.
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    Statement->setMinimumHeight(kMinStatementHeight);
    Pages->setMinimumHeight(kMinPagesHeight);
    layout->addWidget(splitter, 1);
    BuildPages();
    // Needs the tabs from BuildPages, since it looks up each page's index. The Immediate box
    // starts unticked, so that tab starts hidden.
    ApplyViewBoxes();
    Pages->setCurrentWidget(tshOptions);
    const auto addShortcut = [this](const QKeySequence& keys, std::function<void()> action) {
        auto* shortcut = new QAction(this);
        shortcut->setShortcut(keys);
        shortcut->setShortcutContext(Qt::WindowShortcut);
        connect(shortcut, &QAction::triggered, this, [action = std::move(action)] { action(); });
        addAction(shortcut);
    };
    addShortcut(Qt::Key_F5, [this] { F5(); });
    // The shortcut fires whatever the state of the button, so the test is made here; without it F8
    // would send a step command while no statement is shown.
    addShortcut(Qt::Key_F8, [this] { if (btnStepIn->isEnabled()) StepInClick(); });
    addShortcut(Qt::SHIFT | Qt::Key_F8, [this] { if (btnStepOver->isEnabled()) StepOverClick(); });
#if !(defined(__x86_64__) || defined(__i386__))
    TrackTSC = false;
#endif
    // Where TrackTSC is false, as it is set above for processors other than x86, the box cannot be
    // ticked.
    cbProcessorTime->setEnabled(TrackTSC);
    // A change of index here already runs ApplyUpdateFrequency, which reads Pages and the profiler
    // flags, so the pages must be built by now. The window is not visible yet, so the timer stays
    // stopped.
    cbUpdateFrequency->setCurrentIndex(kUpdateFrequencyCount - 1);
    UpdatePerformanceRatio();
    RecolourPerformanceBar();
    UpdateProfilerMode();
    resize(520, 460);
    RestoreFormPlacement(*this, kDebuggerFormName);
    TranslateForm(this);
}

TDebuggerForm::~TDebuggerForm() {
    SaveFormPlacement(*this, kDebuggerFormName);
}

void TDebuggerForm::BuildToolBar(QWidget* bar) {
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    btnSwitch = new QToolButton(bar);
    btnSwitch->setCheckable(true);
    btnSwitch->setText("Debug");
    btnSwitch->setToolTip("Debugmode");
    SetTag(*btnSwitch, 9004);
    // Each button joins the row as it is made, so the order of the calls is the order on the bar.
    // btnSwitch is made without this helper and has to be added before the first call to stand at
    // the left.
    const auto button = [&](const char* caption) {
        auto* b = new QToolButton(bar);
        b->setText(caption);
        row->addWidget(b);
        return b;
    };
    row->addWidget(btnSwitch);
    btnRun = button("Run");
    btnStop = button("Stop");
    btnResetExecution = button("Cancel");
    btnStepIn = button("Step In");
    btnStepOver = button("Step Over");
    btnUpdate = button("Update");
    edtInfo = new QLineEdit(bar);
    edtInfo->setReadOnly(true);
    edtInfo->setToolTip("Script information");
    row->addWidget(edtInfo, 1);
    // Update is left out because it works outside debug mode as well. Run, Stop and Cancel wait
    // for SetDebugMode, the two step buttons for a statement to be shown.
    for (QToolButton* b : {btnRun, btnStop, btnResetExecution, btnStepIn, btnStepOver})
        b->setEnabled(false);
    // clicked is not emitted by setChecked, so SetDebugMode and PressDebugSwitch can move the
    // switch without calling the interpreter. With toggled, SetDebugMode would call back into
    // SetDebugMode of the interpreter each time it moved the switch.
    connect(btnSwitch, &QToolButton::clicked, this, [this](bool on) {
        if (Interpreter_ != nullptr) Interpreter_->SetDebugMode(on);
    });
    connect(btnRun, &QToolButton::clicked, this, [this] { RunClick(); });
    connect(btnStop, &QToolButton::clicked, this, [this] { StopClick(); });
    connect(btnResetExecution, &QToolButton::clicked, this, [this] { CancelClick(); });
    connect(btnStepIn, &QToolButton::clicked, this, [this] { StepInClick(); });
    connect(btnStepOver, &QToolButton::clicked, this, [this] { StepOverClick(); });
    connect(btnUpdate, &QToolButton::clicked, this, [this] { UpdateClick(); });
}

QWidget* TDebuggerForm::BuildOptionsPage() {
    auto* page = new QWidget;
    auto* layout = new QHBoxLayout(page);
    auto* debug = new QGroupBox("Debug", page);
    auto* debugBoxes = new QVBoxLayout(debug);
    cbSimulation = new QCheckBox("&Simulation", debug);
    cbAnimation = new QCheckBox("&Animation", debug);
    cbUserEvents = new QCheckBox("&User events", debug);
    cbSimulation->setChecked(true);
    for (QCheckBox* box : {cbSimulation, cbAnimation, cbUserEvents}) {
        debugBoxes->addWidget(box);
        // toggled also fires when code ticks a box, which is how TickStopKind brings the
        // interpreter's StopMask up to date.
        connect(box, &QCheckBox::toggled, this, [this] { ApplyDebugBoxes(); });
    }
    auto* view = new QGroupBox("View", page);
    auto* viewBoxes = new QVBoxLayout(view);
    cbViewResult = new QCheckBox("Resu&lt", view);
    cbViewEnvironment = new QCheckBox("Enviro&nment", view);
    cbViewImmediate = new QCheckBox("I&mmediate", view);
    cbViewPerformance = new QCheckBox("Per&formance", view);
    cbViewEvents = new QCheckBox("Events (&z)", view);
    for (QCheckBox* box : {cbViewResult, cbViewEnvironment, cbViewImmediate, cbViewPerformance, cbViewEvents}) {
        // Set before the connection is made: a toggled signal at this point would run
        // ApplyViewBoxes while the other pages do not exist yet.
        box->setChecked(box != cbViewImmediate);
        viewBoxes->addWidget(box);
        connect(box, &QCheckBox::toggled, this, [this] { ApplyViewBoxes(); });
    }
    layout->addWidget(debug);
    layout->addWidget(view);
    layout->addStretch();
    NumberTexts({{debug, 9006}, {cbSimulation, 9008}, {cbAnimation, 9010}, {cbUserEvents, 9012}, {view, 9014},
                 {cbViewResult, 9016}, {cbViewEnvironment, 9018}, {cbViewImmediate, 9020}, {cbViewPerformance, 9022},
                 {cbViewEvents, 9024}});
    return page;
}

QWidget* TDebuggerForm::BuildPerformancePage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* labels = new QHBoxLayout;
    lblSimulation = new QLabel("Simulation", page);
    lblAnimation = new QLabel("Animation", page);
    labels->addWidget(lblSimulation);
    labels->addStretch();
    labels->addWidget(lblAnimation);
    layout->addLayout(labels);
    auto* barPanel = new QWidget(page);
    barPanel->setFixedHeight(20);
    // The panel has no layout; DrawPerformanceBar places the three frames by hand. Later children
    // lie above earlier ones, so the simulation frame must be made first: it fills the panel and
    // the other two cover part of it.
    shpSimulation = new QFrame(barPanel);
    shpAnimation = new QFrame(barPanel);
    shpNothing = new QFrame(barPanel);
    layout->addWidget(barPanel);
    auto* switches = new QHBoxLayout;
    cbProcessorTime = new QCheckBox("Processor&time:", page);
    cbCountCommands = new QCheckBox("&Count commands:", page);
    cbUpdateFrequency = new QComboBox(page);
    // The position of a name in the list is the argument of UpdateIntervalMs, so names and
    // intervals must keep the same order.
    for (const char* name : kUpdateFrequencyNames)
        cbUpdateFrequency->addItem(name);
    btnReset = new QPushButton("Re&set", page);
    btnReset->setAutoDefault(false);
    switches->addWidget(cbProcessorTime);
    switches->addWidget(cbCountCommands);
    auto* frequency = new QLabel("Update &frequency:", page);
    frequency->setBuddy(cbUpdateFrequency);
    switches->addWidget(frequency);
    switches->addWidget(cbUpdateFrequency);
    switches->addWidget(btnReset);
    layout->addLayout(switches);
    NumberTexts({{lblSimulation, 9060}, {lblAnimation, 9061}, {cbProcessorTime, 9026}, {cbCountCommands, 9028},
                 {btnReset, 9030}, {frequency, 9032}});
    lvWords = new QTreeWidget(page);
    lvWords->setHeaderLabels({Lang(9077), Lang(9078), Lang(9062)});
    lvWords->setRootIsDecorated(false);
    lvWords->setSortingEnabled(true);
    layout->addWidget(lvWords, 1);
    connect(cbProcessorTime, &QCheckBox::toggled, this, [this] {
        RecolourPerformanceBar();
        UpdateProfilerMode();
    });
    connect(cbCountCommands, &QCheckBox::toggled, this, [this] { UpdateProfilerMode(); });
    connect(cbUpdateFrequency, &QComboBox::currentIndexChanged, this, [this] { ApplyUpdateFrequency(); });
    connect(btnReset, &QPushButton::clicked, this, [this] { ResetProfiler(); });
    connect(&tmrPerformance, &QTimer::timeout, this, [this] { ProfilerTick(); });
    return page;
}

void TDebuggerForm::BuildPages() {
    tshOptions = BuildOptionsPage();
    tshResult = new QWidget;
    auto* result = new QVBoxLayout(tshResult);
    edtResultValue = new QLineEdit(tshResult);
    edtResultValue->setReadOnly(true);
    memResultText = new QPlainTextEdit(tshResult);
    memResultText->setReadOnly(true);
    result->addWidget(edtResultValue);
    result->addWidget(memResultText, 1);
    lvEnvironment = new QTreeWidget;
    lvEnvironment->setHeaderLabels(LangColumns(9066, 9070));
    lvEnvironment->setRootIsDecorated(false);
    // Three lasting rows, in the order RefreshAtoms fills them: the last, the current and the
    // involved atom. Refreshing rewrites their cells and never adds or removes a row.
    for (int caption : {9084, 9085, 9086})
        lvEnvironment->addTopLevelItem(new QTreeWidgetItem(QStringList{Lang(caption)}));
    tshEnvironment = lvEnvironment;
    tshImmediate = new QWidget;
    auto* immediate = new QVBoxLayout(tshImmediate);
    btnExecute = new QPushButton("E&xecute", tshImmediate);
    btnExecute->setDefault(true);
    Immediate = new TScriptEditor(tshImmediate, 1, true);
    edtImmediateValue = new QLineEdit(tshImmediate);
    edtImmediateText = new QLineEdit(tshImmediate);
    edtImmediateValue->setReadOnly(true);
    edtImmediateText->setReadOnly(true);
    immediate->setContentsMargins(3, 3, 3, 3);
    immediate->addWidget(btnExecute, 0, Qt::AlignLeft);
    immediate->addSpacing(5);
    immediate->addWidget(Immediate, 1);
    immediate->addWidget(edtImmediateValue);
    immediate->addWidget(edtImmediateText);
    connect(btnExecute, &QPushButton::clicked, this, [this] { ExecuteClick(); });
    lvEvents = new QTreeWidget;
    lvEvents->setHeaderLabels(LangColumns(9071, 9076));
    lvEvents->setRootIsDecorated(false);
    lvEvents->setSortingEnabled(true);
    lvEvents->sortByColumn(0, Qt::AscendingOrder);
    // A click on a column sorts it ascending, also a second click on the same column: the header
    // has turned the order round by then.
    connect(lvEvents->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { lvEvents->sortByColumn(column, Qt::AscendingOrder); });
    tshEvents = lvEvents;
    tshPerformance = BuildPerformancePage();
    Pages->addTab(tshOptions, "&Options");
    Pages->addTab(tshResult, "&Result");
    Pages->addTab(tshEnvironment, "&Environment");
    Pages->addTab(tshImmediate, "&Immediate");
    Pages->addTab(tshEvents, "E&vents");
    Pages->addTab(tshPerformance, "&Performance");
    NumberTexts({{btnExecute, 9034}, {tshOptions, 9036}, {tshResult, 9038}, {tshEnvironment, 9040}, {tshImmediate, 9042},
                 {tshEvents, 9044}, {tshPerformance, 9046}});
    // Connected after the tabs are added, because adding the first one emits currentChanged. A
    // change of page starts or stops the timer, as it is wanted only on the performance page, and
    // the bar is drawn anew because its panel may not have had its real width while the page was
    // hidden.
    connect(Pages, &QTabWidget::currentChanged, this, [this] {
        ApplyUpdateFrequency();
        UpdateProfilerMode();
        DrawPerformanceBar();
    });
}

void TDebuggerForm::ApplyViewBoxes() {
    // The options page is not in this table, so the boxes that bring the other pages back stay
    // within reach.
    const std::pair<QWidget*, QCheckBox*> pages[] = {{tshResult, cbViewResult},
                                                     {tshEnvironment, cbViewEnvironment},
                                                     {tshImmediate, cbViewImmediate},
                                                     {tshPerformance, cbViewPerformance},
                                                     {tshEvents, cbViewEvents}};
    for (const auto& [page, box] : pages)
        Pages->setTabVisible(Pages->indexOf(page), box->isChecked());
}

std::uint8_t TDebuggerForm::StopKinds() const {
    // The ticked kinds are joined by OR into one mask, 0 when no box is ticked. The cast is needed
    // because the OR of small integers is an int.
    return static_cast<std::uint8_t>((cbSimulation->isChecked() ? kCodeSimulation : 0) |
                                     (cbAnimation->isChecked() ? kCodeAnimation : 0) |
                                     (cbUserEvents->isChecked() ? kCodeUserEvents : 0));
}

// The box shows the kind the interpreter added, and a later toggle of any box keeps it in the mask.
void TDebuggerForm::TickStopKind(std::uint8_t kind) {
    const std::pair<std::uint8_t, QCheckBox*> boxes[] = {
        {kCodeSimulation, cbSimulation}, {kCodeAnimation, cbAnimation}, {kCodeUserEvents, cbUserEvents}};
    // The whole value is compared, so kind must be exactly one of the three; a combination of
    // kinds ticks nothing. Boxes are only ever ticked here, not cleared.
    for (const auto& [bit, box] : boxes)
        if (bit == kind) box->setChecked(true);
}

void TDebuggerForm::ApplyDebugBoxes() {
    if (Interpreter_ != nullptr) Interpreter_->StopMask = StopKinds();
}

// Interpreter side -------------------------------------------------------------------------------------

void TDebuggerForm::AttachInterpreter(TInterpreter* interpreter) {
    // The first interpreter is kept, and a null or a second one is ignored. The boxes are applied
    // at once, because toggles made before an interpreter was attached had nowhere to go.
    if (Interpreter_ != nullptr || interpreter == nullptr) return;
    Interpreter_ = interpreter;
    ApplyDebugBoxes();
}

void TDebuggerForm::PressDebugSwitch() {
    btnSwitch->setChecked(true);
}

std::uint64_t TDebuggerForm::AddSimulationTicks(std::uint64_t startTicks) {
    // startTicks must be an earlier value of ReadProfilerTicks: with a start of 500 and a reading
    // of 800, 300 is added and returned. The subtraction is unsigned, so a start later than the
    // reading would add a huge number.
    const std::uint64_t elapsed = ReadProfilerTicks() - startTicks;
    SimulationTicks_ += elapsed;
    return elapsed;
}

std::uint64_t TDebuggerForm::AddAnimationTicks(std::uint64_t startTicks) {
    const std::uint64_t elapsed = ReadProfilerTicks() - startTicks;
    AnimationTicks_ += elapsed;
    return elapsed;
}

void TDebuggerForm::SetDebugMode(bool on) {
    // The enabled state of the Run button doubles as the record of the mode. A call that does not
    // change the mode ends here and leaves text and title alone.
    if (on == btnRun->isEnabled()) return;
    btnSwitch->setChecked(on);
    for (QToolButton* b : {btnRun, btnStop, btnResetExecution})
        b->setEnabled(on);
    if (on) {
        if (StatementText) ShowText(*StatementText);
        setWindowTitle(Lang(9088));
    } else {
        // Only the editor is emptied. StatementText is kept, so that switching debug mode on again
        // can bring the same statement back.
        Statement->Editor().SetScriptText("");
        setWindowTitle(Lang(9089));
    }
}

TDebugNodeInfo* TDebuggerForm::InfoOf(TScriptNode* node) const {
    return Environment().GetDebugNodeInfo(node);
}

void TDebuggerForm::ShowText(const std::string& text) {
    Statement->Editor().SetScriptText(text);
}

void TDebuggerForm::SelectSpan(int start, int length, const std::string& text) {
    // start and length count positions in the rendered text. Both ends are converted separately,
    // because a CR LF inside the span shortens it in the editor just as one before it shifts it.
    const int from = DisplayOffset(text, start);
    const int to = DisplayOffset(text, start + length);
    QTextCursor cursor = Statement->Editor().textCursor();
    // characterCount includes the closing paragraph mark, so the last valid cursor position is one
    // less. Both ends are held to it, as setPosition does not accept a position out of range.
    cursor.setPosition(std::min(from, Statement->Editor().document()->characterCount() - 1));
    cursor.setPosition(std::min(to, Statement->Editor().document()->characterCount() - 1), QTextCursor::KeepAnchor);
    Statement->Editor().setTextCursor(cursor);
}

std::string TDebuggerForm::SelectedStatementPart() const {
    // Qt returns line breaks in a selection as paragraph separators, not as LF, so they are turned
    // back here.
    return Statement->Editor().textCursor().selectedText().replace(QChar::ParagraphSeparator, '\n').toStdString();
}

void TDebuggerForm::ShowStatement(const std::string& sourceText, TScriptNode* node) {
    // The text is set only when it differs, because setting it again would lose the selection and
    // the scroll position.
    if (!StatementText || *StatementText != sourceText) {
        StatementText = sourceText;
        ShowText(sourceText);
    }
    btnStepIn->setEnabled(StatementText.has_value());
    btnStepOver->setEnabled(StatementText.has_value());
    const TDebugNodeInfo* info = InfoOf(node);
    const TDisplayRecord* record = info != nullptr ? FindDisplayRecord(*info, node) : nullptr;
    if (record == nullptr) return;
    UpdateContextLine();
    // The same record is already selected; only the context line could have changed, and that was
    // updated just above.
    if (record == CurrentRecord) return;
    CurrentRecord = record;
    CurrentInfo_ = info;
    // Only the first NameLength characters of the record are selected here; ShowNode selects its
    // full TextLength.
    SelectSpan(record->Start, record->NameLength, sourceText);
}

void TDebuggerForm::ShowNode(TScriptNode* node) {
    const TDebugNodeInfo* info = InfoOf(node);
    const TDisplayRecord* record = info != nullptr ? FindDisplayRecord(*info, node) : nullptr;
    // A node without a display record leaves the pane, the selection and the buttons as they are.
    if (record == nullptr) return;
    // The text is replaced only when nothing is selected yet or the node belongs to another
    // statement's info. Within one statement just the selection moves.
    if (CurrentRecord == nullptr || CurrentInfo_ != info) {
        StatementText = info->SourceText;
        ShowText(info->SourceText);
        btnStepIn->setEnabled(true);
        btnStepOver->setEnabled(true);
        UpdateContextLine();
    }
    CurrentRecord = record;
    CurrentInfo_ = info;
    SelectSpan(record->Start, record->TextLength, info->SourceText);
}

void TDebuggerForm::ShowResult(long double value, const std::string& text) {
    edtResultValue->setText(Q(FormatShortest(value)));
    memResultText->setPlainText(Q(text));
    // The statement leaves the pane when its first record delivers the result, or when no record
    // is current. A result of a later record leaves it in place, so stepping can go on within it.
    // Records cannot be empty here, as CurrentRecord was found in it.
    if (CurrentRecord == nullptr || (CurrentInfo_ != nullptr && CurrentRecord == &CurrentInfo_->Records.front()))
        ClearStatement();
}

void TDebuggerForm::ClearStatement() {
    if (!StatementText) return;
    Statement->Editor().SetScriptText("");
    StatementText.reset();
    CurrentRecord = nullptr;
    CurrentInfo_ = nullptr;
    btnStepIn->setEnabled(false);
    btnStepOver->setEnabled(false);
    // Without this the next UpdateContextLine could find the same trigger, kind and atom as before
    // and leave the line empty.
    LastTrigger_ = LastKind_ = -1;
    LastAtomNumber_ = -1;
    edtInfo->clear();
}

void TDebuggerForm::UpdateContextLine() {
    if (Interpreter_ == nullptr || !StatementText) {
        edtInfo->clear();
        return;
    }
    const int trigger = Interpreter_->CurrentTrigger;
    const int kind = Interpreter_->CodeKind;
    TAtom* atom = gSimulator != nullptr ? gSimulator->Handler.CurrentAtom : nullptr;
    // -1 stands for no atom, so that its absence can be compared like an ID.
    const std::int32_t atomNumber = atom != nullptr ? atom->ID : -1;
    if (trigger == LastTrigger_ && kind == LastKind_ && atomNumber == LastAtomNumber_) return;
    LastTrigger_ = trigger;
    LastKind_ = kind;
    LastAtomNumber_ = atomNumber;
    std::string line;
    // For trigger 1 with event code 5 and an atom Box with ID 12, the line is the trigger's name
    // followed by "(5), Atom=Box (ID=12)". Other triggers leave out the code, and without a
    // current atom the second part is missing. Outside the range of triggers, a user function is
    // tested before the code kinds.
    if (trigger >= 1 && trigger <= kTriggerCount) {
        line = TriggerName(trigger);
        const TEventRec* event = gSimulator != nullptr ? gSimulator->EventList.Executing() : nullptr;
        if (trigger == 1 && event != nullptr) line += "(" + std::to_string(event->EventCode) + ")";
        if (atom != nullptr) line += ", Atom=" + atom->Name + " (ID=" + std::to_string(atom->ID) + ")";
    } else if (trigger == kTriggerUserFunction) {
        line = Interpreter_->RunningFunction.empty() ? GetLangText(9083) : Interpreter_->RunningFunction + "()";
    } else if (kind == kCodeSimulation) {
        line = GetLangText(9081);
    } else if (kind == kCodeAnimation) {
        line = GetLangText(9082);
    } else if (kind == kCodeUserEvents || kind == 0) {
        // A kind of 0 gets the same text as user events; a kind that matches no branch leaves the
        // line empty.
        line = GetLangText(9080);
    }
    edtInfo->setText(Q(line));
    // From its start: the trigger and the atom lead the line, and a long one is cut at its end.
    edtInfo->home(false);
}

void TDebuggerForm::RefreshAtoms() {
    TAtom* atoms[3] = {};
    if (gSimulator != nullptr)
        atoms[0] = gSimulator->Handler.LastAtom, atoms[1] = gSimulator->Handler.CurrentAtom,
        atoms[2] = gSimulator->Handler.Involved;
    for (int row = 0; row < 3; ++row) {
        QTreeWidgetItem* item = lvEnvironment->topLevelItem(row);
        // Column 0 holds the row's caption and is left alone. The rest is blanked before the null
        // test, so a row whose atom is gone does not keep old values.
        for (int column = 1; column < 5; ++column)
            item->setText(column, QString());
        const TAtom* atom = atoms[row];
        if (atom == nullptr) continue;
        try {
            item->setText(1, QString::number(AtomHandle(atom)));
            const std::string& name = atom->Name;
            // A name with a NUL character in it leaves the cell empty; a longer name than the
            // limit is cut at 244.
            if (name.find('\0') == std::string::npos) item->setText(2, Q(name.substr(0, kMaxAtomNameShown)));
            item->setText(3, QString::number(atom->ID));
            if (atom->FirstChild != nullptr)
                item->setText(4, Q(std::to_string(atom->FirstChild->ID) + ": " + atom->FirstChild->Name));
        } catch (const std::exception&) {
            // The try block lies inside the loop: a failure keeps the cells already filled, adds
            // text 9079 to the last column and lets the remaining rows go on.
            item->setText(4, item->text(4) + Lang(9079));
        }
    }
}

void TDebuggerForm::RefreshEvents() {
    // With sorting on, the tree would put each new row in its sorted place as it is added.
    // Switching it on again at the end sorts once, by the column and direction in use before.
    lvEvents->setSortingEnabled(false);
    lvEvents->clear();
    if (gSimulator != nullptr) {
        for (const TEventRec* event : gSimulator->EventList.PendingEvents()) {
            // Events with a time below zero are left out of the list.
            if (event->Time < 0) continue;
            // The cells follow the header texts 9071 to 9076: time, event code, priority, atom ID,
            // atom name and involved atom. An event without an atom still fills its cells, so the
            // columns stay aligned.
            QStringList columns{Q(FormatShortest(event->Time)), QString::number(event->EventCode),
                                QString::number(event->Priority)};
            columns << (event->Atom != nullptr ? QString::number(event->Atom->ID) : QString("-"));
            columns << (event->Atom != nullptr ? Q(event->Atom->Name) : Lang(2608));
            const TAtom* involved = event->Involved.Get();
            columns << (involved != nullptr ? QString::number(involved->ID) : Lang(2609));
            lvEvents->addTopLevelItem(new TEventItem(columns));
        }
    }
    lvEvents->setSortingEnabled(true);
}

void TDebuggerForm::ShowAndFocus() {
    show();
    raise();
    activateWindow();
}

void TDebuggerForm::WaitForCommand() {
    Waiting_ = true;
    // Sleeps until an event arrives and handles what is pending, so button handlers of this window
    // run inside this call. It returns after any event, not just a command; a caller that needs a
    // command has to check and call again.
    QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    Waiting_ = false;
}

// Commands -------------------------------------------------------------------------------------------

void TDebuggerForm::RunClick() {
    if (Interpreter_ == nullptr) return;
    // Cleared before the command goes out, so the pane does not show a finished stop while the
    // script runs on.
    ClearStatement();
    Interpreter_->ApplyDebuggerCommand(TDebuggerCommand::Run);
}

void TDebuggerForm::StepInClick() {
    if (Interpreter_ != nullptr) Interpreter_->ApplyDebuggerCommand(TDebuggerCommand::StepIn);
}

void TDebuggerForm::StepOverClick() {
    if (Interpreter_ != nullptr) Interpreter_->ApplyDebuggerCommand(TDebuggerCommand::StepOver);
}

void TDebuggerForm::StopClick() {
    if (Interpreter_ != nullptr) Interpreter_->ApplyDebuggerCommand(TDebuggerCommand::Stop);
}

void TDebuggerForm::CancelClick() {
    if (Interpreter_ == nullptr) return;
    // The question is asked only while a statement is on show, and the answer No leaves everything
    // as it was.
    if (StatementText && Environment().AskWarning(GetLangText(9087), TQuestionButtons::YesNo) == TAnswer::No) return;
    Interpreter_->ApplyDebuggerCommand(TDebuggerCommand::Reset);
    ClearStatement();
}

void TDebuggerForm::UpdateClick() {
    RefreshAtoms();
    if (tmrPerformance.isActive()) {
        ProfilerTick();
        // Starting a running timer begins its interval afresh, so the next automatic refresh comes
        // a full interval after this one.
        tmrPerformance.start();
    }
    RefreshEvents();
}

void TDebuggerForm::ExecuteClick() {
    if (Interpreter_ == nullptr && gInterpreter == nullptr) return;
    // The attached interpreter goes before the global one; the test above makes sure that one of
    // them exists.
    TInterpreter& interpreter = Interpreter_ != nullptr ? *Interpreter_ : *gInterpreter;
    TQ7ScriptEditor& editor = Immediate->Editor();
    // A selection is executed alone; without one the whole text is. Line breaks become CR in both
    // cases, from paragraph separators in a selection and from LF in the plain text.
    QString code = editor.textCursor().selectedText().replace(QChar::ParagraphSeparator, '\r');
    if (code.isEmpty()) code = editor.toPlainText().replace('\n', '\r');
    std::string text;
    const long double value = interpreter.ExecuteImmediate(code.toStdString(), text);
    edtImmediateValue->setText(Q(FormatShortest(value)));
    edtImmediateText->setText(Q(text));
}

void TDebuggerForm::F5() {
    // What F5 does depends on the page in front: it executes on the immediate page and refreshes
    // on the environment, events and performance pages. On the options and result pages it
    // continues the script, if Run is enabled.
    QWidget* page = Pages->currentWidget();
    if (page == tshImmediate)
        ExecuteClick();
    else if (page == tshEnvironment || page == tshEvents || page == tshPerformance)
        UpdateClick();
    else if (btnRun->isEnabled())
        RunClick();
}

// Profiler ---------------------------------------------------------------------------------------------

void TDebuggerForm::UpdateProfilerMode() {
    // True while no word has been counted and no ticks are stored; ProfilerModeFlags takes it into
    // account together with the old flags. The new flags must be stored before
    // ApplyUpdateFrequency, which reads them to decide on the timer.
    const bool nothing = TotalCount(Words_) == 0 && SimulationTicks_ == 0 && AnimationTicks_ == 0;
    ProfilerFlags = ProfilerModeFlags(TrackTSC, cbProcessorTime->isChecked(), cbCountCommands->isChecked(),
                                      ProfilerFlags, nothing);
    const bool runs = (ProfilerFlags & (kProfileTime | kProfileCount)) != 0;
    if (!runs) tmrPerformance.stop();
    ApplyUpdateFrequency();
}

void TDebuggerForm::ApplyUpdateFrequency() {
    const int interval = UpdateIntervalMs(cbUpdateFrequency->currentIndex());
    if (interval != tmrPerformance.interval()) {
        tmrPerformance.stop();
        tmrPerformance.setInterval(interval);
    }
    const bool visible = Pages->currentWidget() == tshPerformance && isVisible();
    const bool runs = (ProfilerFlags & (kProfileTime | kProfileCount)) != 0;
    // An interval of 0 means no automatic refresh. It must not reach start, because a Qt timer
    // with interval 0 fires on every pass of the event loop.
    if (visible && runs && interval > 0)
        tmrPerformance.start();
    else
        tmrPerformance.stop();
}

void TDebuggerForm::ProfilerTick() {
    if (ProfilerFlags & kProfileTime) UpdatePerformanceRatio();
    if (ProfilerFlags & kProfileCount) RefreshWordList();
    // With neither flag set a tick has nothing to refresh, and the timer stops itself.
    if (!(ProfilerFlags & (kProfileTime | kProfileCount))) tmrPerformance.stop();
}

void TDebuggerForm::UpdatePerformanceRatio() {
    // The namespace is needed: within the class the bare name means the member, not the function.
    PerformanceRatio = kq::PerformanceRatio(SimulationTicks_, AnimationTicks_);
    DrawPerformanceBar();
}

void TDebuggerForm::DrawPerformanceBar() {
    QWidget* panel = shpSimulation->parentWidget();
    // The simulation frame fills the whole panel as the ground. The divider and the animation part
    // are laid over it, one pixel in at top and bottom so that its border stays visible, and a
    // part of no width is hidden.
    shpSimulation->setGeometry(0, 0, panel->width(), panel->height());
    const int width = shpSimulation->width();
    const TPerformanceBar bar = LayoutPerformanceBar(0, width, PerformanceRatio);
    shpNothing->setGeometry(bar.DividerLeft, 1, bar.DividerWidth, panel->height() - 2);
    shpAnimation->setGeometry(bar.AnimationLeft, 1, bar.AnimationWidth, panel->height() - 2);
    shpNothing->setVisible(bar.DividerWidth > 0);
    shpAnimation->setVisible(bar.AnimationWidth > 0);
}

void TDebuggerForm::RecolourPerformanceBar() {
    const TPerformanceColours colours = PerformanceColours(cbProcessorTime->isChecked());
    FillShape(shpSimulation, colours.SimulationBrush, colours.SimulationPen);
    FillShape(shpAnimation, colours.Animation, colours.Animation);
    FillShape(shpNothing, colours.Divider, colours.Divider);
    lblSimulation->setStyleSheet("color: " + ToQColor(colours.SimulationLabel).name());
    lblAnimation->setStyleSheet("color: " + ToQColor(colours.AnimationLabel).name());
}

void TDebuggerForm::RefreshWordList() {
    // Without counts the list is left as it stands, which is why ResetProfiler has to empty it
    // itself.
    if (TotalCount(Words_) == 0) return;
    const bool timing = (ProfilerFlags & kProfileWordTime) != 0;
    lvWords->setSortingEnabled(false);
    lvWords->clear();
    for (const TWordRow& row : WordRows(Words_, Interpreter_ != nullptr ? Interpreter_ : gInterpreter, timing)) {
        auto* item = new TWordItem(QStringList{Q(row.Caption), QString::number(row.Count), Q(row.TimeShare)});
        // These are the numbers TWordItem sorts by; the texts of the columns are only for show.
        item->setData(1, Qt::UserRole, static_cast<double>(row.Count));
        item->setData(2, Qt::UserRole, static_cast<double>(row.Ticks));
        lvWords->addTopLevelItem(item);
    }
    lvWords->setSortingEnabled(true);
}

void TDebuggerForm::ResetProfiler() {
    tmrPerformance.stop();
    // Ticks go back to zero before the ratio is worked out, so the bar is redrawn for the empty
    // state.
    SimulationTicks_ = AnimationTicks_ = 0;
    UpdatePerformanceRatio();
    ApplyUpdateFrequency();
    Words_.ClearCounts();
    ProfilerTick();
    // ProfilerTick does not empty the list once the counts are gone, so the old rows are removed
    // here.
    lvWords->clear();
    // The word-time flag is dropped before UpdateProfilerMode, which passes the current flags on.
    // It comes last so that it sees the cleared counts and ticks.
    ProfilerFlags &= ~kProfileWordTime;
    UpdateProfilerMode();
}

void TDebuggerForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // No layout moves the frames of the bar, so they are placed again after each change of size.
    DrawPerformanceBar();
}

} // namespace kq
