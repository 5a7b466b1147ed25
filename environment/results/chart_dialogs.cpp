/*
 * Builds the dialogs that edit a chart's titles, pointer style and view point, the tool window for
 * a Gantt chart's view port, and two one-line prompts. They differ in when an edit reaches the
 * document. The titles dialog is filled by Prepare and writes back only when accepted, and the
 * pointer dialog just holds the choices in its members. The view point dialog writes each change
 * at once and puts the noted 3D switch and view back when it is not accepted. The view port window
 * checks its entries before it stores them and can apply them while staying open.
 */
#include "environment/results/chart_dialogs.h"
#include "platform/qt_text.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <utility>

#include "environment/main/dialog_buttons.h"
#include "environment/results/chart_colors.h"
#include "kernel/base/lang_texts.h"
#include "kernel/base/number_text.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"
#include "platform/window_translation.h"

namespace kq {

namespace {

// The outline of pointer style entry Entry (1 rectangle ... 8 diamond, 9 a small dot) around Centre,
// Size pixels from the centre to the edge.
QPainterPath PointerPath(int entry, QPointF centre, double size) {
    QPainterPath path;
    const double x = centre.x(), y = centre.y(), r = size;
    // addPolygon leaves the outline open, so each polygon is closed here; otherwise the pen would
    // miss its last edge.
    const auto polygon = [&path](std::initializer_list<QPointF> points) {
        path.addPolygon(QPolygonF(points));
        path.closeSubpath();
    };
    switch (entry) {
    case 1: path.addRect(x - r, y - r, 2 * r, 2 * r); break;
    case 2: path.addEllipse(centre, r, r); break;
    case 3: polygon({{x, y - r}, {x + r, y + r}, {x - r, y + r}}); break;
    case 4: polygon({{x - r, y - r}, {x + r, y - r}, {x, y + r}}); break;
    case 5:
        path.addRect(x - r, y - r / 4, 2 * r, r / 2);
        path.addRect(x - r / 4, y - r, r / 2, 2 * r);
        break;
    case 6:
        polygon({{x - r, y - r}, {x - r / 2, y - r}, {x + r, y + r}, {x + r / 2, y + r}});
        polygon({{x + r, y - r}, {x + r / 2, y - r}, {x - r, y + r}, {x - r / 2, y + r}});
        break;
    case 7: {
        QPolygonF star;
        for (int corner = 0; corner < 10; ++corner) {
            // Ten corners, 36 degrees apart, alternate between the full radius and r / 2.5. The
            // first is at -90 degrees, which points straight up because y grows downwards.
            const double angle = corner * std::numbers::pi / 5 - std::numbers::pi / 2, radius = corner % 2 == 0 ? r : r / 2.5;
            star << QPointF(x + radius * std::cos(angle), y + radius * std::sin(angle));
        }
        path.addPolygon(star);
        path.closeSubpath();
        break;
    }
    case 8: polygon({{x, y - r}, {x + r, y}, {x, y + r}, {x - r, y}}); break;
    // The dot is always 4 pixels wide and ignores the size; any other entry without a case ends
    // here too.
    default: path.addRect(x - 2, y - 2, 4, 4); break;
    }
    // The plus of entry 5 is two overlapping rectangles; the default odd-even rule would leave
    // their crossing unfilled.
    path.setFillRule(Qt::WindingFill);
    return path;
}

// The dialog's small sample chart: white, without titles, axes or frame, and one point in the
// middle that shows the colour and the pointer being chosen.
class TPointerSample : public QWidget {
public:
    // Only a reference to the dialog is kept: each paint reads its controls and colour afresh, so
    // a change needs no more than an update().
    explicit TPointerSample(TPointerDialog& dialog) : Dialog_(dialog) { setFixedSize(60, 60); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        const int entry = Dialog_.Styles->currentIndex(); // the modes without a style choose 1
        // The first entry, or no selection (-1), leaves the sample blank.
        if (entry <= 0) return;
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::black);
        painter.setBrush(Dialog_.SampleColor);
        // The spin box value is doubled: size 5 reaches 10 pixels from the centre, and the
        // largest, 10, reaches 20 of the 30 there are.
        painter.drawPath(PointerPath(entry, QRectF(rect()).center(), Dialog_.SizeEdit->value() * 2));
    }

private:
    TPointerDialog& Dialog_;
};

// A font button that gives its control the font chosen.
QPushButton* FontButton(QWidget* control) {
    auto* button = new QPushButton("&Font");
    SetHelpContext(*button, 10530);
    // The control is the connection's context, so the handler ends with it. The chosen font is
    // stored nowhere but in the control itself, where Apply of the titles dialog picks it up.
    QObject::connect(button, &QPushButton::clicked, control, [control] {
        bool ok = false;
        const QFont font = QFontDialog::getFont(&ok, control->font(), control);
        if (ok) control->setFont(font);
        control->setFocus();
    });
    return button;
}

} // namespace

// --- Titles -----------------------------------------------------------------------------------

TTitlesForm::TTitlesForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Titles");
    Pages_ = new QTabWidget(this);
    Pages_->setUsesScrollButtons(false); // the dialog is wide enough for every page's tab
    TopText = new QPlainTextEdit;
    TopVisible = new QCheckBox("&Visible");
    LeftText = new QLineEdit;
    LeftVisible = new QCheckBox("&Visible");
    BottomText = new QLineEdit;
    BottomVisible = new QCheckBox("&Visible");
    SeriesList = new QListWidget;
    LegendVisible = new QCheckBox("&Visible");
    EditButton = new QPushButton("&Edit name");
    EditButton->setDefault(true);
    Pages_->addTab(Page(TopText, TopVisible), "&Top text");
    Pages_->addTab(Page(LeftText, LeftVisible), "&Left text");
    Pages_->addTab(Page(BottomText, BottomVisible), "&Bottom text");
    Pages_->addTab(Page(SeriesList, LegendVisible, EditButton), "&Legend");
    // A line edit selects its text when it gets the focus by tab; changing pages clears that, so
    // that typing does not replace a whole title.
    connect(Pages_, &QTabWidget::currentChanged, this, [this] {
        LeftText->deselect();
        BottomText->deselect();
    });
    // A double click and the button both go through EditName.
    connect(SeriesList, &QListWidget::itemDoubleClicked, this, [this] { EditName(); });
    connect(SeriesList, &QListWidget::itemSelectionChanged, this,
            [this] { EditButton->setEnabled(SeriesList->currentRow() >= 0); });
    connect(EditButton, &QPushButton::clicked, this, [this] { EditName(); });
    // Nothing is written to the chart before this signal; Cancel needs no undoing.
    connect(this, &QDialog::accepted, this, [this] { Apply(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Pages_);
    layout->addWidget(StandardOkCancelButtons(*this));
    // The pages are numbered by their index, so this has to follow the addTab calls and match
    // their order.
    NumberTexts({{this, 10502}, {TopVisible, 10504}, {LeftVisible, 10506}, {BottomVisible, 10508},
                 {LegendVisible, 10510}, {EditButton, 10512}, {Pages_->widget(0), 10514}, {Pages_->widget(1), 10516},
                 {Pages_->widget(2), 10518}, {Pages_->widget(3), 10520}});
    TranslateForm(this);
}

// Lays out one tab. An extra widget marks the legend page: it changes the caption to the series
// one and takes the third column beside the font button.
QWidget* TTitlesForm::Page(QWidget* text, QCheckBox* visible, QWidget* extra) {
    auto* page = new QWidget;
    auto* layout = new QGridLayout(page);
    QLabel* caption = extra ? LabelWithTag("&Series:", 10524) : LabelWithTag("T&itle:", 10522);
    // The caption's mnemonic moves the focus to its buddy.
    caption->setBuddy(text);
    layout->addWidget(caption, 0, 0);
    layout->addWidget(text, 1, 0, 1, 3);
    layout->addWidget(visible, 2, 0);
    layout->addWidget(FontButton(text), 2, 1);
    if (extra) layout->addWidget(extra, 2, 2);
    // A memo or a list takes the page's height; a one-line edit stays under its caption.
    layout->setRowStretch(qobject_cast<QLineEdit*>(text) ? 3 : 1, 1);
    return page;
}

void TTitlesForm::Prepare(TChartForm& form) {
    // The pointer is kept until Apply, so the form must live at least until the dialog has closed.
    Form_ = &form;
    TopText->setPlainText(QString::fromStdString(form.Title));
    TopText->setFont(ToQFont(form.TitleFont));
    TopVisible->setChecked(form.TitleVisible);
    LeftVisible->setChecked(form.LeftTitle.Shown);
    // A hidden axis title has its text set aside in a separate field, while Text is empty. The
    // edit shows whichever of the two is in use, so the user still sees the wording of a hidden
    // title.
    LeftText->setText(
        QString::fromStdString(form.LeftTitle.Shown ? form.LeftTitle.Text : form.FLeftTitleAside));
    LeftText->setFont(ToQFont(form.LeftTitle.Font));
    BottomVisible->setChecked(form.BottomTitle.Shown);
    BottomText->setText(
        QString::fromStdString(form.BottomTitle.Shown ? form.BottomTitle.Text : form.FBottomTitleAside));
    BottomText->setFont(ToQFont(form.BottomTitle.Font));
    SeriesList->clear();
    SeriesList->setFont(ToQFont(form.LegendFont));
    // The rows follow the order of the form's series; Apply relies on this to match names by
    // position.
    for (const auto& s : form.Series)
        SeriesList->addItem(QString::fromStdString(s->Title));
    // EditName works on the current item, so a list with entries starts with its first row chosen;
    // with none the edit button is disabled.
    if (SeriesList->count() > 0) SeriesList->setCurrentRow(0);
    EditButton->setEnabled(SeriesList->count() > 0);
    LegendVisible->setChecked(form.LegendVisible);
    // Only the check boxes are locked for a pie. Its axis texts stay editable, and Apply stores
    // them like those of other charts.
    LeftVisible->setEnabled(form.FKind != kChartPie);
    BottomVisible->setEnabled(form.FKind != kChartPie);
    Pages_->setCurrentIndex(kTopPage);
}

void TTitlesForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Arms one repeat of FocusPage for the first activation after this show. Later activations,
    // such as a return from another window, leave the focus where the user put it.
    FocusPending_ = true;
    FocusPage();
}

// The window's activation gives the focus once more and selects an edit's text: the page's
// control takes it back as the show left it.
bool TTitlesForm::event(QEvent* event) {
    // The base class handles the activation first; setting the focus before it could be undone by
    // it.
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::WindowActivate && FocusPending_) {
        FocusPending_ = false;
        FocusPage();
    }
    return handled;
}

void TTitlesForm::FocusPage() {
    switch (Pages_->currentIndex()) {
    case kTopPage:
        TopText->setFocus();
        break;
    case kLeftPage:
        LeftText->setFocus();
        // The selection is cleared after setFocus, which may have made one.
        LeftText->deselect();
        break;
    case kBottomPage:
        BottomText->setFocus();
        BottomText->deselect();
        break;
    default:
        SeriesList->setFocus();
        break;
    }
}

void TTitlesForm::Apply() {
    // Accepting the dialog before any Prepare has no form to write to.
    if (!Form_) return;
    TChartForm& form = *Form_;
    form.Title = TopText->toPlainText().toStdString();
    FromQFont(TopText->font(), form.TitleFont);
    form.TitleVisible = TopVisible->isChecked();
    // Writes one axis so that the text ends up in just one of the two places. With "Time" in the
    // edit and the box unticked, Text becomes empty and the aside "Time"; ticked, it is the other
    // way round. Prepare reads them back by the same rule.
    auto applyAxis = [](TChartForm::TAxisTitle& axis, std::string& aside, QLineEdit* text,
                        QCheckBox* visible) {
        axis.Shown = visible->isChecked();
        axis.Text = axis.Shown ? text->text().toStdString() : std::string();
        aside = axis.Shown ? std::string() : text->text().toStdString();
        FromQFont(text->font(), axis.Font);
    };
    applyAxis(form.LeftTitle, form.FLeftTitleAside, LeftText, LeftVisible);
    applyAxis(form.BottomTitle, form.FBottomTitleAside, BottomText, BottomVisible);
    FromQFont(SeriesList->font(), form.LegendFont);
    // Both bounds are checked, so a form whose number of series changed since Prepare is never
    // indexed past its end.
    for (int i = 0; i < SeriesList->count() && i < form.SeriesCount(); ++i)
        form.Series[static_cast<std::size_t>(i)]->Title = SeriesList->item(i)->text().toStdString();
    form.LegendVisible = LegendVisible->isChecked();
    form.FModified = true;
    // Comes last, when every field and the modified flag hold their new values.
    form.Changed();
}

// Renames only the row in the list. The series itself gets the name in Apply, so Cancel drops it.
void TTitlesForm::EditName() {
    QListWidgetItem* item = SeriesList->currentItem();
    if (!item) return;
    if (const auto name = AskSeriesName(this, item->text().toStdString()))
        item->setText(QString::fromStdString(*name));
}

// Returns nullopt for a cancelled prompt, while an accepted empty text comes back as an empty
// string; callers can tell the two apart.
std::optional<std::string> AskSeriesName(QWidget* parent, const std::string& name) {
    bool ok = false;
    const QString caption = Lang(6122) + " '" + QString::fromStdString(name) + "'";
    const QString text =
        QInputDialog::getText(parent, caption, caption, QLineEdit::Normal, QString::fromStdString(name), &ok);
    if (!ok) return std::nullopt;
    return text.toStdString();
}

// As with AskSeriesName, nullopt means cancelled and an empty string is a real answer. The text is
// returned unchecked.
std::optional<std::string> AskCustomFormat(QWidget* parent, const std::string& format) {
    bool ok = false;
    const QString text = QInputDialog::getText(
        parent, "Custom Format...", "&Enter format:", QLineEdit::Normal, QString::fromStdString(format), &ok);
    if (!ok) return std::nullopt;
    return text.toStdString();
}

namespace {

// A spin box that refuses no typed text: the text's leading integer, or the lower limit where it has
// none, held within the range, is the value (typing 12 where the range ends at 10 gives 10).
class TClampingSpinBox : public QSpinBox {
public:
    TClampingSpinBox(int minimum, int maximum) { setRange(minimum, maximum); }

protected:
    // The stock validator would block keys that lead out of the range; accepting everything leaves
    // the correction to valueFromText.
    QValidator::State validate(QString&, int&) const override { return QValidator::Acceptable; }

    int valueFromText(const QString& text) const override {
        static const QRegularExpression leading(QStringLiteral("^\\s*[-+]?\\d+"));
        bool number = false;
        // "12abc" matches as 12. "abc" matches nothing, so toInt fails on the empty capture and
        // the lower limit is returned.
        const int value = leading.match(text).captured().trimmed().toInt(&number);
        return number ? std::clamp(value, minimum(), maximum()) : minimum();
    }
};

} // namespace

// --- Series style -----------------------------------------------------------------------------

TPointerDialog::TPointerDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Style");
    Styles = new QComboBox;
    // Adds ten entries, so the indexes run from 0 to 9. PointerPath takes the same index as its
    // entry, which ties the order of these texts to its cases.
    for (int id = 6008; id <= 6017; ++id)
        Styles->addItem(Lang(id));
    SizeEdit = new TClampingSpinBox(1, 10);
    ExplodeEdit = new QSpinBox;
    ExplodeEdit->setRange(0, 25);
    SizeLabel = new QLabel("&Size:");
    SizeLabel->setBuddy(SizeEdit);
    ExplodeLabel = new QLabel("&Out:");
    ExplodeLabel->setBuddy(ExplodeEdit);
    ColorButton = new QPushButton("&Color");
    connect(ColorButton, &QPushButton::clicked, this, [this] {
        const QColor chosen = QColorDialog::getColor(SampleColor, this);
        // A cancelled colour dialog returns an invalid colour, and the old one stays.
        if (chosen.isValid()) SampleColor = chosen;
        Sample->update();
    });
    // Has to exist before the two connections below, which use it as their context.
    Sample = new TPointerSample(*this);
    connect(Styles, &QComboBox::currentIndexChanged, Sample, [this] { Sample->update(); });
    connect(SizeEdit, &QSpinBox::valueChanged, Sample, [this] { Sample->update(); });
    auto* layout = new QGridLayout(this);
    layout->addWidget(Styles, 0, 0, 1, 2);
    layout->addWidget(SizeLabel, 1, 0);
    layout->addWidget(SizeEdit, 1, 1);
    layout->addWidget(ExplodeLabel, 2, 0);
    layout->addWidget(ExplodeEdit, 2, 1);
    layout->addWidget(ColorButton, 3, 0);
    layout->addWidget(Sample, 0, 2, 4, 1);
    layout->addWidget(StandardOkCancelButtons(*this), 4, 0, 1, 3);
    NumberTexts({{this, 10540}, {SizeLabel, 10542}, {ExplodeLabel, 10544}, {ColorButton, 10546}});
    TranslateForm(this);
    // Starts in the mode with style and size, so the controls are consistent even if the caller
    // sets no mode.
    SetMode(1);
}

// Fits the dialog to what is being styled. Mode 0 offers just the colour and shows the size
// greyed, mode 1 offers style and size, and mode 2 replaces the size by the "Out" value.
void TPointerDialog::SetMode(int mode) {
    FMode = mode;
    Styles->setEnabled(mode == 1);
    SizeLabel->setEnabled(mode != 0);
    SizeEdit->setEnabled(mode != 0);
    ExplodeLabel->setVisible(mode == 2);
    ExplodeEdit->setVisible(mode == 2);
    SizeLabel->setVisible(mode != 2);
    SizeEdit->setVisible(mode != 2);
    // The style box is disabled in these modes, so entry 1 is chosen here to give the sample a
    // plain rectangle to show the colour on.
    if (mode != 1) Styles->setCurrentIndex(1);
}

void TPointerDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Ordered by mode: 0 colour, 1 style, 2 "Out". The clamp keeps any other mode inside the
    // array.
    QWidget* const controls[] = {ColorButton, Styles, ExplodeEdit};
    controls[std::clamp(FMode, 0, 2)]->setFocus();
}

// --- View point -------------------------------------------------------------------------------

TViewPointForm::TViewPointForm(TChartForm& form, QWidget* parent)
    : QDialog(parent), Form_(form), NotedThreeD_(form.ThreeD), Noted_(form.View3D) {
    setWindowTitle("Viewpoint");
    ThreeDCheck = new QCheckBox("&3 Dimensions");
    OrthogonalCheck = new QCheckBox("&Orthogonal");
    PercEdit = new TClampingSpinBox(1, 100);
    PercEdit->setSingleStep(5);
    RotationScroll = new QScrollBar(Qt::Horizontal);
    ElevationScroll = new QScrollBar(Qt::Horizontal);
    RotationScroll->setRange(0, 360);
    ElevationScroll->setRange(0, 360);
    auto* rotation = new QLabel;
    auto* elevation = new QLabel;
    auto* layout = new QFormLayout(this);
    layout->addRow(ThreeDCheck);
    layout->addRow(OrthogonalCheck);
    layout->addRow(LabelWithTag("3D %:", 10566), PercEdit);
    layout->addRow(LabelWithTag("&Rotation:", 10568), RotationScroll);
    layout->addRow("", rotation);
    layout->addRow(LabelWithTag("&Elevation", 10570), ElevationScroll);
    layout->addRow("", elevation);
    layout->addRow(StandardOkCancelButtons(*this));
    NumberTexts({{this, 10560}, {ThreeDCheck, 10562}, {OrthogonalCheck, 10564}});
    SetRowBuddies(*this);
    TranslateForm(this);
    // The controls start as the window is; the values noted below then go through the handlers,
    // so that a pie's view takes orthogonal off and elevation 315 when the dialog opens.
    ThreeDCheck->setChecked(form.ThreeD);
    // The values are set before the handlers are connected, so filling the controls does not write
    // to the form.
    PercEdit->setValue(form.View3D.Percent);
    OrthogonalCheck->setChecked(form.View3D.Orthogonal);
    RotationScroll->setValue(form.View3D.Rotation);
    ElevationScroll->setValue(form.View3D.Elevation);
    rotation->setNum(form.View3D.Rotation);
    elevation->setNum(form.View3D.Elevation);
    connect(ThreeDCheck, &QCheckBox::toggled, this, [this](bool on) {
        // Each handler follows the same pattern: store the value, adjust the other controls if
        // they depend on it, then report the change, so the chart follows while the dialog is
        // still open.
        Form_.ThreeD = on;
        EnableControls();
        Form_.Changed();
    });
    connect(OrthogonalCheck, &QCheckBox::toggled, this, [this](bool on) {
        Form_.View3D.Orthogonal = on;
        EnableControls();
        Form_.Changed();
    });
    connect(PercEdit, &QSpinBox::valueChanged, this, [this](int value) {
        Form_.View3D.Percent = value;
        Form_.Changed();
    });
    connect(RotationScroll, &QScrollBar::valueChanged, this, [this, rotation](int value) {
        rotation->setNum(value);
        // For a pie the bar turns the first series and leaves the view's rotation alone. A pie
        // without series falls through to the view.
        if (IsPie() && !Form_.Series.empty())
            Form_.Series.front()->RotationAngle = value;
        else
            Form_.View3D.Rotation = value;
        Form_.Changed();
    });
    connect(ElevationScroll, &QScrollBar::valueChanged, this, [this, elevation](int value) {
        elevation->setNum(value);
        Form_.View3D.Elevation = value;
        Form_.Changed();
    });
    if (IsPie()) {
        NotedPieAngle_ = form.Series.empty() ? 0 : form.Series.front()->RotationAngle;
        Noted_.Orthogonal = false;
        Noted_.Elevation = 315;
        // The bar is about to show the pie's own angle. With an angle of 30 it moves to 30, and
        // the handler writes the same 30 back to the series.
        Noted_.Rotation = NotedPieAngle_;
    }
    // For other charts these three calls repeat what the controls already show, and Qt emits no
    // change signal for an equal value.
    OrthogonalCheck->setChecked(Noted_.Orthogonal);
    RotationScroll->setValue(Noted_.Rotation);
    ElevationScroll->setValue(Noted_.Elevation);
    // Needed even so, because the handlers that call it may not have run.
    EnableControls();
}

void TViewPointForm::EnableControls() {
    const bool on = ThreeDCheck->isChecked();
    PercEdit->setEnabled(on);
    OrthogonalCheck->setEnabled(on && !IsPie());
    // A pie can be turned with 3D off as well. Other charts need 3D on and orthogonal off, since
    // ChartDepth reads neither rotation nor elevation in the orthogonal view.
    RotationScroll->setEnabled(IsPie() || (on && !OrthogonalCheck->isChecked()));
    ElevationScroll->setEnabled(!IsPie() && on && !OrthogonalCheck->isChecked());
}

// OK, Cancel, Escape and closing the window all end up here, so this one place covers each way of
// leaving without accepting.
void TViewPointForm::done(int result) {
    if (result != QDialog::Accepted) {
        Form_.ThreeD = NotedThreeD_;
        Form_.View3D = Noted_;
        Form_.Changed();
    }
    QDialog::done(result);
}

// --- View port --------------------------------------------------------------------------------

TUpDown::TUpDown(QLineEdit& buddy, int minimum, int maximum)
    : Buddy_(buddy), Minimum_(minimum), Maximum_(maximum) {
    // The buddy is held by reference and is the only store of the number; it has to live as long
    // as the arrows can be clicked.
    auto* arrows = new QVBoxLayout(this);
    arrows->setContentsMargins(0, 0, 0, 0);
    arrows->setSpacing(0);
    for (const auto& [arrow, steps] : {std::pair{Qt::UpArrow, 1}, std::pair{Qt::DownArrow, -1}}) {
        auto* button = new QToolButton(this);
        button->setArrowType(arrow);
        button->setAutoRepeat(true);
        // Two arrows of half the height together match the edit beside them.
        button->setFixedHeight(buddy.sizeHint().height() / 2);
        // The init-capture makes a copy of the structured binding, which C++17 does not let a
        // lambda capture by name.
        connect(button, &QToolButton::clicked, this, [this, steps = steps] { Step(steps); });
        arrows->addWidget(button);
    }
}

void TUpDown::SetPosition(int position) {
    Buddy_.setText(QString::number(std::clamp(position, Minimum_, Maximum_)));
}

void TUpDown::Step(int steps) {
    bool number = false;
    const int shown = Buddy_.text().trimmed().toInt(&number);
    // The typed number is brought into the range before the step, and SetPosition clamps the
    // result again. With 1 to 32767, a typed 40000 steps down to 32766 and stays at 32767 going
    // up; text that is no number becomes 1.
    SetPosition(number ? std::clamp(shown, Minimum_, Maximum_) + steps : Minimum_);
}

namespace {

// An edit with its up-down, side by side.
QHBoxLayout* EditWithUpDown(QLineEdit* edit, TUpDown* upDown) {
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    row->addWidget(edit, 1);
    row->addWidget(upDown);
    return row;
}

} // namespace

TViewPortForm::TViewPortForm(QWidget* parent) : QDialog(parent, Qt::Tool) {
    setWindowTitle("View Port...");
    HorizontalCheck = new QCheckBox("&Horizontal");
    WidthEdit = new QLineEdit;
    SmallerCheck = new QCheckBox("Allow &smaller");
    VerticalCheck = new QCheckBox("&Vertical:");
    FirstEdit = new QLineEdit("1");
    LastEdit = new QLineEdit("0");
    FirstUpDown = new TUpDown(*FirstEdit, 1, 32767);
    LastUpDown = new TUpDown(*LastEdit, 0, 32767);
    MarginCheck = new QCheckBox("&Create margin for values");
    WidthLabel = LabelWithTag("Horizon-&width:", 10590);
    SecondsLabel = LabelWithTag("seconds", 10592);
    FirstLabel = LabelWithTag("&First Activity:", 10594);
    LastLabel = LabelWithTag("&Last Activity:", 10596);
    FirstLabel->setBuddy(FirstEdit);
    LastLabel->setBuddy(LastEdit);
    auto* layout = new QFormLayout(this);
    layout->addRow(HorizontalCheck);
    layout->addRow(WidthLabel, WidthEdit);
    layout->addRow("", SecondsLabel);
    layout->addRow(SmallerCheck);
    layout->addRow(VerticalCheck);
    layout->addRow(FirstLabel, EditWithUpDown(FirstEdit, FirstUpDown));
    layout->addRow(LastLabel, EditWithUpDown(LastEdit, LastUpDown));
    layout->addRow(MarginCheck);
    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply);
    layout->addRow(buttons);
    NumberTexts({{this, 10580}, {HorizontalCheck, 10582}, {SmallerCheck, 10584}, {VerticalCheck, 10586},
                 {MarginCheck, 10588}, {buttons->button(QDialogButtonBox::Ok), 10598},
                 {buttons->button(QDialogButtonBox::Cancel), 10600}, {buttons->button(QDialogButtonBox::Apply), 10602}});
    SetRowBuddies(*this);
    TranslateForm(this);
    // OK hides the window only when the settings were taken; after a refusal it stays open with
    // the focus on the wrong entry. Apply runs the same check without hiding.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (ApplySettings()) hide();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::hide);
    connect(buttons->button(QDialogButtonBox::Apply), &QPushButton::clicked, this,
            [this] { ApplySettings(); });
    connect(HorizontalCheck, &QCheckBox::toggled, this, [this] { HorizontalChanged(); });
    connect(VerticalCheck, &QCheckBox::toggled, this, [this] { VerticalChanged(); });
    // Listens to clicked, not toggled: only the user's own click changes the noted tick, while the
    // setChecked calls in VerticalChanged and Open do not.
    connect(MarginCheck, &QCheckBox::clicked, this, [this](bool on) {
        if (MarginCheck->isEnabled()) FMarginTick = on;
    });
    // The boxes start unticked and have emitted nothing yet, so both handlers are called by hand
    // to grey the dependent controls.
    HorizontalChanged();
    VerticalChanged();
}

void TViewPortForm::HorizontalChanged() {
    for (QWidget* control : std::initializer_list<QWidget*>{WidthLabel, WidthEdit, SecondsLabel, SmallerCheck})
        control->setEnabled(HorizontalCheck->isChecked());
}

// Vertical limits force the margin on. The user's tick is noted, the box shown ticked and locked,
// and the noted tick put back when the limits go off: an unticked box turns ticked and grey, then
// unticked again.
void TViewPortForm::VerticalChanged() {
    const bool on = VerticalCheck->isChecked();
    for (QWidget* control : std::initializer_list<QWidget*>{FirstLabel, FirstEdit, FirstUpDown, LastLabel, LastEdit, LastUpDown})
        control->setEnabled(on);
    // An already locked box shows the forced tick; noting that one would lose the user's choice.
    if (on && MarginCheck->isEnabled()) {
        FMarginTick = MarginCheck->isChecked();
        MarginCheck->setChecked(true);
    } else if (!on) {
        MarginCheck->setChecked(FMarginTick);
    }
    MarginCheck->setEnabled(!on);
}

void TViewPortForm::Open(TGanttChart& chart) {
    // The window stays open beside the chart after show() returns, so the chart must outlive its
    // use here.
    Chart_ = &chart;
    const TGanttViewPort& v = chart.FViewPort;
    HorizontalCheck->setChecked(v.Horizontal);
    SmallerCheck->setChecked(v.AllowSmaller);
    WidthEdit->setText(QString::fromStdString(FormatShortest(v.Width)));
    // Called directly because toggled is not emitted when the box already had this state.
    HorizontalChanged();
    FirstUpDown->SetPosition(v.First);
    LastUpDown->SetPosition(v.Last);
    VerticalCheck->setChecked(v.Vertical);
    VerticalChanged();
    // After the vertical handler, which notes the box's tick of the last showing as the margin flag.
    FMarginTick = v.Margin;
    // Vertical limits show the box ticked whatever the stored margin is; the stored value lives on
    // in FMarginTick.
    MarginCheck->setChecked(v.Vertical || v.Margin);
    show();
}

// Always returns false, so that ApplySettings can refuse an entry in a single return statement.
// The first "%s" of the message, if there is one, is replaced by the text as typed.
bool TViewPortForm::Refuse(QLineEdit* edit, int textId) {
    edit->setFocus();
    std::string message = GetLangText(textId);
    const std::size_t at = message.find("%s");
    if (at != std::string::npos) message.replace(at, 2, edit->text().toStdString());
    Environment().ShowError(message);
    return false;
}

bool TViewPortForm::ApplySettings() {
    if (!Chart_) return false;
    // The numbers are read into locals and checked first; a refusal halfway leaves the chart's
    // view port as it was.
    long double width = 0, first = 0, last = 0;
    const bool horizontal = HorizontalCheck->isChecked(), vertical = VerticalCheck->isChecked();
    if (horizontal) {
        if (!ReadNumber(WidthEdit->text().toStdString(), width)) return Refuse(WidthEdit, 6521);
        if (width <= 0) return Refuse(WidthEdit, 6520);
    }
    if (vertical) {
        if (!ReadNumber(FirstEdit->text().toStdString(), first)) return Refuse(FirstEdit, 6521);
        // The cast drops the fraction, so 2.5 compares as 2 and is refused, while 2.0 passes.
        if (first < 1 || first != static_cast<long long>(first)) return Refuse(FirstEdit, 6522);
        if (!ReadNumber(LastEdit->text().toStdString(), last)) return Refuse(LastEdit, 6521);
        if (last < 0 || last != static_cast<long long>(last)) return Refuse(LastEdit, 6522);
        // A last activity of 0 is exempt from the order check: first 5 with last 3 is refused,
        // first 5 with last 0 is accepted.
        if (last >= 1 && last < first) return Refuse(LastEdit, 6523);
    }
    TGanttViewPort& v = Chart_->FViewPort;
    v.Horizontal = horizontal;
    // Limits that are switched off are neither checked nor stored; the chart keeps the former
    // numbers, and Open shows them again.
    if (horizontal) {
        v.Width = static_cast<double>(width);
        v.AllowSmaller = SmallerCheck->isChecked();
    }
    v.Vertical = vertical;
    if (vertical) {
        v.First = static_cast<std::int32_t>(first);
        v.Last = static_cast<std::int32_t>(last);
    }
    // Taken from the noted tick and not from the box, which is ticked by force while the vertical
    // limits are on.
    v.Margin = FMarginTick;
    Chart_->UndoZoom();
    return true;
}

} // namespace kq
