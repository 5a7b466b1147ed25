#include "main_form.h"

#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <exception>

#include "client_dialogs.h"

namespace {

constexpr int kClientWidth = 233;
constexpr int kClientHeight = 329;
constexpr int kControlLeft = 8;
constexpr int kControlWidth = 217;
constexpr int kButtonHeight = 25;
constexpr int kDesktopMargin = 32;

const QString kModelFilter = QStringLiteral("Korvantile Velastro Models (*.mod)");
const QString kAtomFilter = QStringLiteral("Korvantile Velastro Atoms (*.atm)");

// Value as a number: an empty Value (or one that is no number) gives 0.
double ValueNumber(const QDBusVariant& value) {
    const QVariant inner = value.variant();
    return inner.canConvert<double>() && inner.typeId() != QMetaType::QVariantList ? inner.toDouble() : 0;
}

// The result fields take the width of the window beside their labels, so that a number of 15
// digits shows whole. The labels stand at the tops of their fields; they are wider than the form's 30
// pixels, which would cut the colon of "String:" (32 pixels in the face below).
constexpr int kLabelWidth = 38;
constexpr int kFieldLeft = kControlLeft + kLabelWidth + 2;

QLineEdit* ResultField(QWidget* parent, const char* name, int top) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(QLatin1String(name));
    field->setGeometry(kFieldLeft, top, kControlLeft + kControlWidth - kFieldLeft, 21);
    field->setReadOnly(true);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    field->setPalette(palette);
    return field;
}

void AddLabel(QWidget* parent, const char* name, const QString& caption, int top) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(kControlLeft, top, kLabelWidth, 13);
}

} // namespace

TformMain::TformMain(TClientDialogs& dialogs) : Dialogs_(dialogs) {
    setObjectName(QStringLiteral("formMain"));
    setWindowTitle(QStringLiteral("Tavroclient"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(kClientWidth, kClientHeight);
    // The captions fit the places of the form in the small dialog face it was laid out with.
    QFont face(QStringLiteral("Arial"));
    face.setPixelSize(11);
    setFont(face);
    AddButton("cmdCreate", QStringLiteral("Create &Korvantile Velastro Instance..."), 16, &TformMain::cmdCreateClick);
    AddButton("cmdRun", QStringLiteral("&Run Q7Script Code"), 48, &TformMain::cmdRunClick);
    edRunCode_ = new QLineEdit(QStringLiteral("Msg([Hello World])"), this);
    edRunCode_->setObjectName(QStringLiteral("edRunCode"));
    edRunCode_->setGeometry(kControlLeft, 80, kControlWidth, 21);
    AddLabel(this, "lbValue", QStringLiteral("Value:"), 112);
    edDValue_ = ResultField(this, "edDValue", 112);
    AddLabel(this, "lbSValue", QStringLiteral("String:"), 144);
    edSValue_ = ResultField(this, "edSValue", 144);
    AddButton("cmdNewModel", QStringLiteral("&New Model"), 184, &TformMain::cmdNewModelClick);
    AddButton("cmdOpenModel", QStringLiteral("&Open Model..."), 216, &TformMain::cmdOpenModelClick);
    AddButton("cmdAddLibrary", QStringLiteral("&Add Atom To Library..."), 248, &TformMain::cmdAddLibraryClick);
    AddButton("cmdSaveModel", QStringLiteral("&Save Model"), 280, &TformMain::cmdSaveModelClick);
    PlaceAtTheRightEdge();
}

TformMain::~TformMain() = default;

// The frame stands 32 pixels below the desktop's top with its right edge 32 pixels from the desktop's
// right edge. The window system keeps a place given before the window is first shown as its frame's
// (a place given later, as its client area's until the window is framed). Until the window manager
// has framed the window the frame's width is the client area's: the window takes its place again
// once framed.
void TformMain::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    PlaceAtTheRightEdge();
    PlaceWhenFramed_ = frameGeometry() == geometry();
}

void TformMain::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (!PlaceWhenFramed_ || frameGeometry() == geometry()) return;
    PlaceWhenFramed_ = false;
    PlaceAtTheRightEdge();
}

void TformMain::PlaceAtTheRightEdge() {
    const QScreen* desktop = screen();
    if (desktop == nullptr) return;
    move(desktop->geometry().width() - frameGeometry().width() - kDesktopMargin, kDesktopMargin);
}

QPushButton* TformMain::AddButton(const char* name, const QString& caption, int top, void (TformMain::*click)()) {
    auto* button = new QPushButton(caption, this);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(kControlLeft, top, kControlWidth, kButtonHeight);
    connect(button, &QPushButton::clicked, this, click);
    return button;
}

void TformMain::Guarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        Dialogs_.ShowError(this, QString::fromStdString(error.what()));
    }
}

void TformMain::WithObject(const std::function<void(KQ_TLB::IKQApp&)>& call) {
    if (App_ == nullptr) return;
    Guarded([&] { call(*App_); });
}

// An empty machine name, also of a cancelled box, creates the object here. The new reference replaces
// the one held; a failed creation keeps it.
void TformMain::cmdCreateClick() {
    const QString machine = Dialogs_.AskMachineName(this);
    Guarded([&] {
        App_ = machine.isEmpty() ? KQ_TLB::CoKQApp::Create() : KQ_TLB::CoKQApp::CreateRemote(machine.toStdString());
    });
}

void TformMain::cmdRunClick() {
    WithObject([this](KQ_TLB::IKQApp& app) {
        QDBusPendingReply<QString, QDBusVariant> reply = app.RunQ7Script(edRunCode_->text());
        reply.waitForFinished();
        KQ_TLB::CheckReply(reply);
        edDValue_->setText(QString::number(ValueNumber(reply.argumentAt<1>()), 'g', 15));
        edSValue_->setText(reply.argumentAt<0>());
        // A text longer than its field shows from its start.
        edDValue_->setCursorPosition(0);
        edSValue_->setCursorPosition(0);
    });
}

void TformMain::cmdNewModelClick() {
    WithObject([](KQ_TLB::IKQApp& app) { KQ_TLB::CheckReply(QDBusReply<void>(app.NewModel())); });
}

void TformMain::RunFileOperation(const QString& filter,
                                 QDBusPendingReply<QDBusVariant> (KQ_TLB::IKQApp::*operation)(const QString&)) {
    if (App_ == nullptr) return;
    const QString fileName = Dialogs_.ChooseFile(this, filter);
    if (fileName.isEmpty()) return;
    WithObject([&](KQ_TLB::IKQApp& app) { KQ_TLB::CheckReply(QDBusReply<QDBusVariant>((app.*operation)(fileName))); });
}

void TformMain::cmdOpenModelClick() {
    RunFileOperation(kModelFilter, &KQ_TLB::IKQApp::OpenModel);
}

void TformMain::cmdAddLibraryClick() {
    RunFileOperation(kAtomFilter, &KQ_TLB::IKQApp::AddAtomToLibrary);
}

void TformMain::cmdSaveModelClick() {
    WithObject([](KQ_TLB::IKQApp& app) { KQ_TLB::CheckReply(QDBusReply<void>(app.SaveModel())); });
}
