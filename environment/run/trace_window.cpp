#include "environment/run/trace_window.h"
#include "platform/qt_text.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <fstream>

#include "environment/main/window_fit.h"
#include "kernel/base/lang_texts.h"
#include "kernel/files/binary_filer.h"
#include "kernel/script/interpreter.h"
#include "kernel/settings/preferences.h"
#include "platform/window_translation.h"

namespace kq {

namespace {

constexpr int kStatusLabelWidth = 56;
constexpr int kFontPoints = 8;
constexpr int kInitialWidth = 500, kInitialHeight = 300;

QColor ColourOf(std::uint32_t colour) {
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

// "Text (*.txt)|*.txt|All (*.*)|*.*" as Qt's filter: the descriptions, one per line.
QString QtFilter(const std::string& filter) {
    const QStringList parts = QString::fromStdString(filter).split('|');
    QStringList descriptions;
    for (int i = 0; i < parts.size(); i += 2) descriptions << parts[i];
    return descriptions.join(QStringLiteral(";;"));
}

} // namespace

TformTrace::TformTrace(const std::string& caption, bool errors)
    : Lines_(gPreferences.TraceLineLimit), memTrace_(new QPlainTextEdit(this)), sbTrace_(new QWidget(this)), lastError_(new QLabel(sbTrace_)) {
    setWindowTitle(QString::fromStdString(caption));
    CloseOnEscape(*this);
    resize(kInitialWidth, kInitialHeight);
    QFont font(QStringLiteral("Courier New"), kFontPoints);
    font.setStyleHint(QFont::Monospace);
    memTrace_->setFont(font);
    memTrace_->setReadOnly(errors);
    memTrace_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(memTrace_, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) { ShowContextMenu(p); });
    auto* label = new QLabel(QStringLiteral("Last Error:"), sbTrace_);
    SetTag(*label, 5404);
    // At least the designed width, wider where its text (in another language) needs more.
    label->setMinimumWidth(kStatusLabelWidth);
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    label->setContentsMargins(2, 0, 2, 0);
    label->setAlignment(Qt::AlignCenter);
    auto* statusLayout = new QHBoxLayout(sbTrace_);
    statusLayout->setContentsMargins(2, 0, 2, 0);
    statusLayout->addWidget(label);
    // The last error can be longer than the screen is wide; the text area shows it whole.
    LetTextClip(*lastError_);
    statusLayout->addWidget(lastError_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(memTrace_, 1);
    layout->addWidget(sbTrace_);
    sbTrace_->setVisible(false);
    ApplyFitPreference();
    // The error tracer comes forward with an error without taking the keyboard from the window
    // being typed in, where the next statement and its F5 belong.
    setAttribute(Qt::WA_ShowWithoutActivating, errors);
    SetHelpContext(*this, errors ? 5406 : 5402);
    TranslateForm(this);
}

bool TformTrace::StatusBarShown() const {
    return sbTrace_->isVisibleTo(this);
}

void TformTrace::AddLine(const std::string& text, bool highlight) {
    sbTrace_->setVisible(highlight);
    memTrace_->appendPlainText(QString::fromStdString(Lines_.Add(text, highlight)));
    if (highlight) {
        // One line: a multi-line error would make the status bar, and the window, as high as the error.
        lastError_->setText(QString::fromStdString(text.substr(0, text.find_first_of("\r\n"))));
        if (gSilentMode == 0) {
            show();
            raise();
        }
        ApplyBackground();
        setWindowState(windowState() & ~Qt::WindowMinimized);
    }
    QTextCursor cursor = memTrace_->textCursor();
    cursor.movePosition(QTextCursor::End);
    memTrace_->setTextCursor(cursor);
    // The last line comes into view from its start: a line longer than the window scrolls.
    memTrace_->horizontalScrollBar()->setValue(0);
}

void TformTrace::ClearLines() {
    Lines_.Clear();
    memTrace_->clear();
}

bool TformTrace::SaveLines(const std::string& fileName) const {
    std::string text;
    for (const QString& line : memTrace_->toPlainText().split('\n')) text += line.toStdString() + "\r\n";
    return ReplaceFileWith(fileName, text);
}

// Activating the window puts the normal background back and applies the fit preference again. The
// window manager does not activate the error tracer it shows, so every activation is the modeller's.
void TformTrace::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        Lines_.ResetBackground();
        ApplyBackground();
        ApplyFitPreference();
    }
    QWidget::changeEvent(event);
}

// The fit and the line limit of the preferences, which the options may have changed.
void TformTrace::ApplyFitPreference() {
    Lines_.SetLimit(gPreferences.TraceLineLimit);
    memTrace_->setMaximumBlockCount(std::max(gPreferences.TraceLineLimit, 1));
    const bool wrap = gPreferences.FitMethod;
    memTrace_->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    memTrace_->setHorizontalScrollBarPolicy(wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
}

void TformTrace::ApplyBackground() {
    QPalette palette = memTrace_->palette();
    palette.setColor(QPalette::Base, Lines_.Background() == kTraceWindowColour
                                         ? QApplication::palette().color(QPalette::Base)
                                         : ColourOf(Lines_.Background()));
    memTrace_->setPalette(palette);
    memTrace_->viewport()->repaint();
}

void TformTrace::ShowContextMenu(const QPoint& position) {
    QMenu menu(this);
    menu.addAction(Lang(5408), this, [this] { ClearLines(); })->setStatusTip(Lang(5409));
    menu.addAction(Lang(5410), this, [this] { SaveWithDialog(); })->setStatusTip(Lang(5411));
    menu.addSeparator();
    menu.addAction(Lang(5412), QKeySequence::Copy, memTrace_, &QPlainTextEdit::copy)->setStatusTip(Lang(5413));
    menu.addAction(Lang(5414), QKeySequence::SelectAll, memTrace_, &QPlainTextEdit::selectAll)
        ->setStatusTip(Lang(5415));
    menu.exec(memTrace_->mapToGlobal(position));
}

// A trace that could not be saved says so: swallowed, the failure would leave the modeller believing
// the lines were kept.
void TformTrace::SaveWithDialog() {
    const QString fileName =
        QFileDialog::getSaveFileName(this, QString(), QString(), QtFilter(GetLangText(5407)));
    if (fileName.isEmpty()) return;
    QString chosen = fileName;
    if (QFileInfo(chosen).suffix().isEmpty()) chosen += QStringLiteral(".txt");
    if (!SaveLines(chosen.toStdString()))
        QMessageBox::warning(this, windowTitle(), Lang(5416) + ' ' + chosen);
}

// --- The two tracers --------------------------------------------------------------------------

TQtTraceWindows::TQtTraceWindows() = default;
TQtTraceWindows::~TQtTraceWindows() = default;

void TQtTraceWindows::AddTraceLine(const std::string& text, bool isError) {
    if (isError) {
        ++ErrorLines_;
        CreateErrorTracer();
        Errors_->AddLine(text, true);
    } else {
        CreateTracer();
        Messages_->AddLine(text, false);
    }
}

void TQtTraceWindows::CreateTracer() {
    if (!Messages_) Messages_ = std::make_unique<TformTrace>("Tracer", false);
}

void TQtTraceWindows::CreateErrorTracer() {
    if (!Errors_) Errors_ = std::make_unique<TformTrace>("Error Tracer", true);
}

void TQtTraceWindows::ShowTracer() {
    CreateTracer();
    Messages_->show();
}

void TQtTraceWindows::ShowErrorTracer() {
    CreateErrorTracer();
    Errors_->show();
}

void TQtTraceWindows::ClearTracer() {
    if (Messages_) Messages_->ClearLines();
}

void TQtTraceWindows::TraceNumbers(bool on) {
    CreateTracer();
    Messages_->Lines().SetNumbering(on);
}

void TQtTraceWindows::SetNextLineNumber(int number) {
    CreateTracer();
    Messages_->Lines().SetNextNumber(number);
}

} // namespace kq
