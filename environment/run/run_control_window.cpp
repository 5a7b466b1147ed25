/*
 * Drives a run controller from a small fixed-size tool window and mirrors its state. Clicks go one
 * way, as numbered commands or direct calls to the controller. State comes back through one change
 * listener, ShowController, which rereads everything from the controller and writes it into the
 * widgets. The Showing_ flag keeps that write-back from being taken for a slider movement. The
 * listener captures the window, so the destructor takes it away again, and the controller must
 * outlive the window.
 */
#include "environment/run/run_control_window.h"
#include "environment/main/window_fit.h"
#include "platform/qt_text.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QIcon>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScrollBar>
#include <QToolButton>

#include "kernel/base/lang_texts.h"
#include "kernel/simulation/table_window.h"
#include "platform/form_placement.h"
#include "platform/window_translation.h"

namespace kq {

namespace {

// The client area and the top row of buttons, which starts one pixel in from the left edge.
constexpr int kClientWidth = 237, kClientHeight = 47;
constexpr int kRowLeft = 1, kRowTop = 1;
constexpr int kButtonSize = 25;
constexpr int kGlyphSize = 21;
constexpr int kResetCommand = 1, kRunCommand = 2, kStopCommand = 3, kStepCommand = 5;
constexpr int kRecordOnCommand = 7, kRecordOffCommand = 8;
constexpr int kFirstRunTypeText = 9838;
constexpr const char* kRunFormName = "formRun";

// A glyph drawn by Paint on a transparent square.
template <class Paint>
QIcon Glyph(Paint paint) {
    QPixmap pixmap(kGlyphSize, kGlyphSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    paint(painter);
    return QIcon(pixmap);
}

// With the glyph size of 21 the corners of the base lie at y 4 and y 17 and the tip at y 10.5,
// halfway between them. Left and right give the x range in either direction; pointingRight only
// decides which end holds the tip.
QPainterPath Triangle(bool pointingRight, int left, int right) {
    QPainterPath path;
    const int tip = pointingRight ? right : left;
    const int base = pointingRight ? left : right;
    path.moveTo(base, 4);
    path.lineTo(tip, kGlyphSize / 2.0);
    path.lineTo(base, kGlyphSize - 4);
    path.closeSubpath();
    return path;
}

QIcon ResetGlyph() {
    return Glyph([](QPainter& p) {
        p.setBrush(Qt::black);
        // The bar is 13 high (21 - 8) from y 4, the same span as the triangle beside it.
        p.drawRect(4, 4, 2, kGlyphSize - 8);
        p.drawPath(Triangle(false, 6, 16));
    });
}

QIcon StopGlyph() {
    return Glyph([](QPainter& p) { p.fillRect(5, 5, 11, 11, QColor(0, 64, 64)); });
}

QIcon StepGlyph() {
    return Glyph([](QPainter& p) {
        // Two steps with a common bottom edge at y 17: the left one 6 high, the right one 12.
        p.fillRect(3, 11, 7, 6, QColor(0, 0, 128));
        p.fillRect(10, 5, 7, 12, QColor(0, 0, 128));
    });
}

// Green when up, dark green when down.
QIcon RunGlyph() {
    QIcon icon;
    const auto triangle = [](const QColor& colour) {
        return Glyph([colour](QPainter& p) {
            p.setBrush(colour);
            p.drawPath(Triangle(true, 5, 17));
        });
    };
    // A checkable button shows the On pixmap while it is checked, so ShowController changes the
    // colour just by calling setChecked.
    icon.addPixmap(triangle(QColor(0, 160, 0)).pixmap(kGlyphSize), QIcon::Normal, QIcon::Off);
    icon.addPixmap(triangle(QColor(0, 128, 0)).pixmap(kGlyphSize), QIcon::Normal, QIcon::On);
    return icon;
}

// Dark red when up, red when down.
QIcon RecordGlyph() {
    QIcon icon;
    const auto dot = [](const QColor& colour) {
        return Glyph([colour](QPainter& p) {
            p.setBrush(colour);
            p.drawEllipse(5, 5, 11, 11);
        });
    };
    icon.addPixmap(dot(QColor(160, 0, 0)).pixmap(kGlyphSize), QIcon::Normal, QIcon::Off);
    icon.addPixmap(dot(Qt::red).pixmap(kGlyphSize), QIcon::Normal, QIcon::On);
    return icon;
}

} // namespace

// NewButton runs in the initializer list, while later members are not yet set. That works because
// it uses only its arguments and the QWidget base, which is built first.
TformRun::TformRun(TRunController& controller)
    : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                           Qt::WindowStaysOnTopHint),
      Controller_(controller), bbReset_(NewButton(ResetGlyph(), QStringLiteral("Reset"), false)),
      sbRun_(NewButton(RunGlyph(), QStringLiteral("Run"), true)),
      bbStop_(NewButton(StopGlyph(), QStringLiteral("Stop"), false)),
      bbStep_(NewButton(StepGlyph(), QStringLiteral("Step"), false)),
      sbRecord_(NewButton(RecordGlyph(), QStringLiteral("Record history"), true)),
      cbRunType_(new QComboBox(this)), edRunControl_(new QLineEdit(this)),
      sbSpeed_(new QScrollBar(Qt::Horizontal, this)) {
    CloseOnEscape(*this);
    setWindowTitle(QStringLiteral("Run Control"));
    NumberTexts({{this, 4102}, {bbReset_, 4120}, {sbRun_, 4114}, {bbStop_, 4121}, {bbStep_, 4122}, {sbRecord_, 4115}});
    // Entries are added in the order of the run types, so a list index is a run type: type 0 shows
    // text 9838, type 1 text 9839. The index goes to and from the controller unchanged.
    for (int type = 0; type < TRunController::kRunTypeCount; ++type) cbRunType_->addItem(Lang(kFirstRunTypeText + type));
    edRunControl_->setEnabled(false);
    edRunControl_->setFrame(false);
    sbSpeed_->setRange(0, TRunController::kSliderMax);
    PlaceControls();
    connect(bbReset_, &QToolButton::clicked, this,
            [this] { ResetUnderTableWindow([this] { Controller_.RunCommand(kResetCommand); }); });
    connect(bbStop_, &QToolButton::clicked, this, [this] { Controller_.RunCommand(kStopCommand); });
    connect(bbStep_, &QToolButton::clicked, this, [this] { Controller_.RunCommand(kStepCommand); });
    // A click never releases the run button: Stop, Reset or Step do.
    connect(sbRun_, &QToolButton::clicked, this, [this] { Controller_.RunCommand(kRunCommand); });
    // clicked carries the state after the click, so pressing the button sends 7 and releasing it
    // sends 8.
    connect(sbRecord_, &QToolButton::clicked, this,
            [this](bool down) { Controller_.RunCommand(down ? kRecordOnCommand : kRecordOffCommand); });
    // activated reports only a choice by the user; the setCurrentIndex in ShowController does not
    // come back through here.
    connect(cbRunType_, &QComboBox::activated, this, [this](int index) { Controller_.doRunChangeTo(index); });
    // valueChanged fires for changes made by code too, hence the two tests before the controller
    // is told.
    connect(sbSpeed_, &QScrollBar::valueChanged, this, [this](int position) {
        if (!Showing_ && position != Controller_.SliderPosition()) Controller_.MoveSlider(position);
    });
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        QMenu menu(this);
        QAction* onTop = menu.addAction(Lang(4117), this, [this] { ToggleStayOnTop(); });
        onTop->setCheckable(true);
        onTop->setChecked(windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        menu.exec(mapToGlobal(position));
    });
    Controller_.SetChangeListener([this] { ShowController(); });
    ShowController();
    RestoreFormPlacement(*this, kRunFormName);
    TranslateForm(this);
}

TformRun::~TformRun() {
    SaveFormPlacement(*this, kRunFormName);
    // The listener holds this; left in place, it would run on a destroyed window at the next
    // change.
    Controller_.SetChangeListener(nullptr);
}

// The top row from the left: the five buttons side by side, then the run-type list to the right
// edge; below them the status line, with the speed slider in its place. The list's entries are
// wider than the list: its drop-down shows them whole.
void TformRun::PlaceControls() {
    setFixedSize(kClientWidth, kClientHeight);
    int left = kRowLeft;
    for (QToolButton* button : {bbReset_, sbRun_, bbStop_, bbStep_, sbRecord_}) {
        button->move(left, kRowTop);
        left += kButtonSize;
    }
    // Five buttons of 25 from x 1 put the list at x 126, with 237 - 126 - 1 = 110 pixels left for
    // it.
    cbRunType_->setGeometry(left, kRowTop, kClientWidth - left - kRowLeft, kButtonSize);
    cbRunType_->view()->setMinimumWidth(cbRunType_->view()->sizeHintForColumn(0) + kButtonSize);
    // The status line and the slider share one rectangle, 21 high from y 26; ShowController shows
    // one and hides the other.
    const QRect status(0, kRowTop + kButtonSize, kClientWidth, kClientHeight - kRowTop - kButtonSize);
    edRunControl_->setGeometry(status);
    sbSpeed_->setGeometry(status);
}

QToolButton* TformRun::NewButton(const QIcon& icon, const QString& hint, bool checkable) {
    auto* button = new QToolButton(this);
    button->setIcon(icon);
    button->setIconSize(QSize(kGlyphSize - 5, kGlyphSize - 5));
    button->setFixedSize(kButtonSize, kButtonSize);
    button->setToolTip(hint);
    button->setCheckable(checkable);
    return button;
}

void TformRun::ShowController() {
    // setChecked does not emit clicked, so only the slider needs the flag. setValue emits
    // valueChanged before it returns, so the flag may fall only after that call.
    Showing_ = true;
    sbRun_->setChecked(Controller_.RunButtonDown());
    sbRecord_->setChecked(Controller_.RecordButtonDown());
    cbRunType_->setCurrentIndex(Controller_.RunType());
    edRunControl_->setText(QString::fromStdString(Controller_.StatusLine()));
    sbSpeed_->setVisible(Controller_.SliderVisible());
    edRunControl_->setVisible(!Controller_.SliderVisible());
    sbSpeed_->setValue(Controller_.SliderPosition());
    Showing_ = false;
}

void TformRun::ToggleStayOnTop() {
    const bool wasShown = isVisible();
    // Changing a window flag hides the window, so one that was visible has to be shown again.
    setWindowFlag(Qt::WindowStaysOnTopHint, !windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    if (wasShown) show();
}

} // namespace kq
