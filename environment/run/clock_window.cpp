/*
 * Keeps a small tool window that shows simulated time: the elapsed time and, by choice, the date,
 * digital time and analog face of a base moment plus that time. ShowClock sets the check boxes and
 * calls Collapse, which reads them to pick the visible fields and the height. UpdateClock then
 * passes later times to Draw, which reads the same controls to fill the fields. Expand and
 * Collapse swap the settings panel with the clock values, so the two are not shown together. A
 * change of the refresh box goes through OnChangeProc into the stored interval.
 */
#include "environment/run/clock_window.h"
#include "platform/qt_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

#include "environment/main/window_fit.h"
#include "kernel/base/lang_texts.h"
#include "kernel/documents/clock_display.h"
#include "platform/window_translation.h"

namespace kq {

namespace {

constexpr int kFaceSize = 120;
constexpr int kExpandedWidth = 350, kExpandedHeight = 260;
constexpr int kMargin = 8; // the 120-pixel face fits the compact width of 142 with it on each side
constexpr double kSecondsPerDay = 86400.0;

QLineEdit* ReadOnlyField() {
    auto* field = new QLineEdit;
    field->setReadOnly(true);
    return field;
}

// The clock face: a white disc with twelve marks.
QPixmap ClockFace() {
    QPixmap face(kFaceSize, kFaceSize);
    face.fill(Qt::lightGray);
    QPainter painter(&face);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::white);
    // The disc has radius 58 around the centre at 60, so the marks, which run from 54 to 48 pixels
    // from the centre, stay inside its edge.
    painter.drawEllipse(2, 2, kFaceSize - 4, kFaceSize - 4);
    painter.translate(kFaceSize / 2, kFaceSize / 2);
    // The painter turns, not the line: the same upright stroke lands 30 degrees further each time,
    // and twelve turns close the circle.
    for (int mark = 0; mark < 12; ++mark) {
        painter.drawLine(0, -54, 0, -48);
        painter.rotate(30);
    }
    return face;
}

// A push button as wide as its text needs and no wider, at least kNarrowest: the clock's two
// buttons are small beside the elapsed time, and a translation may give them a longer text.
class TTextWideButton : public QPushButton {
public:
    using QPushButton::QPushButton;
    QSize sizeHint() const override {
        // An ampersand only marks the shortcut key and takes no room, so "&>" is measured as ">".
        // A text 6 pixels wide gives 6 + 14 = 20, raised to 24; one of 40 gives 54.
        const QString shown = QString(text()).remove(QLatin1Char('&'));
        return {std::max(kNarrowest, fontMetrics().horizontalAdvance(shown) + kPadding), QPushButton::sizeHint().height()};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    static constexpr int kNarrowest = 24, kPadding = 14;
};

} // namespace

TformClock::TformClock() {
    setWindowTitle(QStringLiteral("Clock"));
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    CloseOnEscape(*this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    auto* top = new QHBoxLayout;
    edElapsedTime_ = ReadOnlyField();
    edElapsedTime_->setToolTip(QStringLiteral("Shows time elapsed since start of simulation"));
    cmdExpand_ = new TTextWideButton(QStringLiteral("&>"));
    cmdExpand_->setToolTip(QStringLiteral("Click this button to edit clock display settings"));
    cmdCollapse_ = new TTextWideButton(QStringLiteral("&<"));
    cmdCollapse_->setToolTip(QStringLiteral("Close edit mode"));
    cmdCollapse_->hide();
    // A fixed policy holds the buttons at their size hint and leaves the spare width of the row to
    // the elapsed time.
    for (QPushButton* button : {cmdExpand_, cmdCollapse_})
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    top->addWidget(edElapsedTime_);
    top->addWidget(cmdExpand_);
    top->addWidget(cmdCollapse_);
    layout->addLayout(top);
    pnClockValues_ = new QWidget;
    auto* values = new QVBoxLayout(pnClockValues_);
    values->setContentsMargins(0, 0, 0, 0);
    imgClock_ = new QLabel;
    imgClock_->setFixedSize(kFaceSize, kFaceSize);
    edDigitalClock_ = ReadOnlyField();
    edDate_ = ReadOnlyField();
    values->addWidget(edDigitalClock_);
    values->addWidget(edDate_);
    values->addWidget(imgClock_);
    values->addStretch(); // the fields stand right under the elapsed time, the room left below them
    layout->addWidget(pnClockValues_);
    pnSettings_ = new QWidget;
    auto* settings = new QFormLayout(pnSettings_);
    cbShowTimeFormat_ = new QComboBox;
    cbShowTimeFormat_->addItems({Q(GetLangText(2220)), "H/M/S", "H/M/S.x", "H/M/S.xx", "H/M/S.xxx"});
    // Adding items to an empty box selects the first one. Going back to -1 marks the format as not
    // chosen yet, which ShowClock tests before it sets its default.
    cbShowTimeFormat_->setCurrentIndex(-1);
    chkDate_ = new QCheckBox(QStringLiteral("Show &Date"));
    chkDigitalClock_ = new QCheckBox(QStringLiteral("Sho&w Digital Clock"));
    chkAnalogClock_ = new QCheckBox(QStringLiteral("Show &Analog Clock"));
    cbRefreshRate_ = new QComboBox;
    cbRefreshRate_->addItems({Q(GetLangText(2222)), Q(GetLangText(2224)), Q(GetLangText(2226))});
    cbRefreshRate_->setCurrentIndex(-1);
    auto* timeLabel = new QLabel(QStringLiteral("&Show Time As:"));
    auto* refreshLabel = new QLabel(QStringLiteral("&Refresh:"));
    timeLabel->setBuddy(cbShowTimeFormat_);
    refreshLabel->setBuddy(cbRefreshRate_);
    settings->addRow(timeLabel, cbShowTimeFormat_);
    settings->addRow(chkDate_);
    settings->addRow(chkDigitalClock_);
    settings->addRow(chkAnalogClock_);
    settings->addRow(refreshLabel, cbRefreshRate_);
    pnSettings_->hide();
    NumberTexts({{this, 2202}, {cmdExpand_, 2204}, {cmdCollapse_, 2206}, {chkDate_, 2208}, {chkDigitalClock_, 2210},
                 {chkAnalogClock_, 2212}, {timeLabel, 2214}, {refreshLabel, 2216}});
    layout->addWidget(pnSettings_);
    connect(cmdExpand_, &QPushButton::clicked, this, [this] { Expand(); });
    connect(cmdCollapse_, &QPushButton::clicked, this, [this] { Collapse(); });
    // Connected after the box is filled, so building the window does not touch the interval, which
    // keeps its initial 1.
    connect(cbRefreshRate_, &QComboBox::currentIndexChanged, this, [this] { OnChangeProc(); });
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu;
        QAction* onTop = menu.addAction(QStringLiteral("&Stay On Top"));
        onTop->setCheckable(true);
        onTop->setChecked(windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        // A dismissed menu returns null and ends here. When the entry is picked, Qt has already
        // toggled its check mark, so isChecked below gives the wanted new state.
        if (menu.exec(mapToGlobal(at)) != onTop) return;
        setWindowFlag(Qt::WindowStaysOnTopHint, onTop->isChecked());
        // Changing a window flag hides the window in Qt, so it has to be shown again.
        show();
    });
    TranslateForm(this);
}

int TformClock::RefreshRateIndex() const {
    return cbRefreshRate_->currentIndex();
}

// A new index reaches OnChangeProc through the box's signal; setting the index it already has
// emits nothing and leaves the interval alone.
void TformClock::SetRefreshRateIndex(int index) {
    cbRefreshRate_->setCurrentIndex(index);
}

void TformClock::OnChangeProc() {
    // With no rate selected the index is -1, which counts as the first rate.
    RefreshInterval_ = ClockRefreshInterval(std::max(0, cbRefreshRate_->currentIndex()));
}

// The window counts simulated time from the base time it is given, so it first shows that moment
// with no time elapsed yet; the frame loop then draws the simulated time from the same base. Drawn
// from a start of 0 with the base time as the time elapsed, the window would show the base time's
// day count as hours elapsed and a date in 1899 until the frame loop next draws it.
void TformClock::ShowClock(bool digital, bool date, int refreshRate, bool analog, double baseTimeDays) {
    // Only the first showing picks "H/M/S"; later ones keep the format the user chose.
    if (cbShowTimeFormat_->currentIndex() < 0) cbShowTimeFormat_->setCurrentIndex(1);
    chkDigitalClock_->setChecked(digital);
    chkDate_->setChecked(date);
    chkAnalogClock_->setChecked(analog);
    cbRefreshRate_->setCurrentIndex(ClockRateShown(cbRefreshRate_->currentIndex(), refreshRate));
    // Must follow the check boxes, since the visible fields and the window's height are worked out
    // from them.
    Collapse();
    show();
    // Days become seconds here: a base time of 1.5 is drawn as the moment 129600.
    Draw(baseTimeDays * kSecondsPerDay, 0);
    // Called directly because the box sends no signal when its index stays the same.
    OnChangeProc();
}

void TformClock::Expand() {
    pnSettings_->show();
    pnClockValues_->hide();
    cmdExpand_->hide();
    cmdCollapse_->show();
    setFixedSize(kExpandedWidth, kExpandedHeight);
    // The window grows to the right and downwards from its compact size, so near a screen edge it
    // may no longer fit where it stands.
    KeepOnScreen(*this);
}

// Ticking a box in the settings changes which fields are visible only when this runs, while Draw
// looks at the boxes on each call.
void TformClock::Collapse() {
    pnSettings_->hide();
    cmdCollapse_->hide();
    cmdExpand_->show();
    const bool date = chkDate_->isChecked(), digital = chkDigitalClock_->isChecked();
    const bool analog = chkAnalogClock_->isChecked();
    pnClockValues_->setVisible(date || digital || analog);
    edDate_->setVisible(date);
    edDigitalClock_->setVisible(digital);
    imgClock_->setVisible(analog);
    setFixedSize(kClockWidth, ClockWindowHeight(date, digital, analog));
}

// The arguments are in the opposite order to those of Draw, which takes the start first.
void TformClock::UpdateClock(double time, double wallClockStart) {
    if (!isVisible()) return;
    try {
        Draw(wallClockStart, time);
    } catch (const std::exception&) {
        // Once closed the window is no longer visible, so later calls return at the top instead of
        // failing again on each update.
        close();
    }
}

void TformClock::Draw(double start, double now) {
    // Past the limit only the elapsed field changes, to a fixed text; the date and the clocks keep
    // what they last showed.
    if (now > kClockTimeLimit) {
        edElapsedTime_->setText(Q(GetLangText(2218)));
        return;
    }
    edElapsedTime_->setText(Q(ClockElapsedText(now, std::max(0, cbShowTimeFormat_->currentIndex()))));
    // Both parts are in seconds. The elapsed text above uses the simulated time alone, the date
    // and clocks use this sum.
    const double moment = start + now;
    edDate_->setText(chkDate_->isChecked() ? Q(ClockDateText(moment)) : QString());
    edDigitalClock_->setText(chkDigitalClock_->isChecked() ? Q(ClockTimeText(moment)) : QString());
    if (chkAnalogClock_->isChecked()) DrawAnalog(moment);
}

void TformClock::DrawAnalog(double seconds) {
    // Starting from a fresh face each time removes the hands of the previous moment. The painter
    // is not shifted here, so the hand ends are pixel positions on the face, counted from its top
    // left corner.
    QPixmap face = ClockFace();
    QPainter painter(&face);
    for (const TClockHand& hand : ClockHands(seconds)) {
        painter.setPen(QPen(Qt::black, hand.Width));
        painter.drawLine(kFaceSize / 2, kFaceSize / 2, hand.EndX, hand.EndY);
    }
    // Painting has to end before the pixmap is handed on, as the painter is still active on it
    // until then.
    painter.end();
    imgClock_->setPixmap(face);
}

} // namespace kq
