/*
 * Shows a presentation, made of a text, a picture and a sound that share one base name, in a
 * window that closes on a click on its bottom bar. ShowPresentation checks which files exist,
 * starts the sound, fills the text and picture areas, and either returns at once or, for a modal
 * one, waits until the window is destroyed. Closing stops the window's own sound and reports to
 * the callback, then Qt deletes the window. TPresentations keeps the list of open windows through
 * that callback and deletes those left at its end.
 */
#include "environment/run/presentation_window.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

#include "environment/resources/picture_window.h"
#include "environment/results/rich_text_view.h"
#include "environment/script/text_page_editor.h"
#include "kernel/base/lang_texts.h"
#include "platform/window_translation.h"

namespace kq {

namespace {

constexpr int kDefaultLeft = 0, kDefaultTop = 100, kDefaultWidth = 200, kDefaultHeight = 500;
constexpr int kTextReserve = 200, kPictureMargin = 40, kStripHeight = 8, kContinueHeight = 28;
constexpr int kModalText = 2504, kModelessText = 2506;
constexpr char kContinueColor[] = "rgb(248, 205, 2)";

bool FileExists(const std::string& fileName) {
    // The overload with an error code reports an unreachable path as false instead of throwing; a
    // folder of that name does not count either.
    std::error_code error;
    return std::filesystem::is_regular_file(fileName, error);
}

QWidget* WhiteStrip(QWidget* parent, int height) {
    auto* strip = new QWidget(parent);
    strip->setFixedHeight(height);
    strip->setStyleSheet("background: white;");
    return strip;
}

int OrDefault(int value, int fallback) {
    // Zero stands for not given, so a Top of 0 becomes 100 and a Width of 0 becomes 200.
    return value == 0 ? fallback : value;
}

} // namespace

TformDemo::TformDemo(TformMediaPlayer& player, std::function<void(TformDemo*)> closed)
    : pnTop(WhiteStrip(this, kStripHeight)), reInfo(new QTextEdit(this)), pnBottom(new QWidget(this)),
      imgDemo(new QLabel(pnBottom)), pnContinue(new QLabel(this)), Player_(player), Closed_(std::move(closed)) {
    setWindowTitle(QString::fromStdString(TranslateText(100, "Korvantile Velastro")));
    SetHelpContext(*this, 100);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setAttribute(Qt::WA_DeleteOnClose);
    reInfo->setReadOnly(true);
    reInfo->setFrameShape(QFrame::NoFrame);
    reInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    reInfo->setFocusPolicy(Qt::NoFocus);
    pnBottom->setStyleSheet("background: white;");
    auto* bottom = new QVBoxLayout(pnBottom);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(0);
    bottom->addWidget(WhiteStrip(pnBottom, kStripHeight));
    bottom->addWidget(imgDemo, 1, Qt::AlignCenter);
    pnContinue->setAlignment(Qt::AlignCenter);
    pnContinue->setFixedHeight(kContinueHeight);
    pnContinue->setFrameStyle(QFrame::Panel | QFrame::Raised);
    pnContinue->setStyleSheet(QString("background: %1;").arg(kContinueColor));
    pnContinue->setText("Click To Continue");
    // A label has no click signal, so the window watches its mouse events in eventFilter.
    pnContinue->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pnTop);
    layout->addWidget(reInfo, 1);
    // Without a text the white space above the picture takes its place: no bands of the window's
    // own colour between the strips.
    layout->addWidget(Filler_ = WhiteStrip(this, 0), 1);
    // WhiteStrip fixed the height at 0; lifting the maximum lets the layout stretch the filler.
    Filler_->setMaximumHeight(QWIDGETSIZE_MAX);
    layout->addWidget(pnBottom);
    layout->addWidget(pnContinue);
    // The window takes the size it is given: a wider picture is cut at the window's sides, centred,
    // and the strips' own least widths do not widen it.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    imgDemo->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
}

void TformDemo::ShowPresentation(const TPresentation& presentation) {
    // The size has to be set before the picture is loaded, as LoadPicture measures against the
    // window's height.
    setGeometry(OrDefault(presentation.Left, kDefaultLeft), OrDefault(presentation.Top, kDefaultTop),
                OrDefault(presentation.Width, kDefaultWidth), OrDefault(presentation.Height, kDefaultHeight));
    const std::string& base = presentation.BaseName;
    HasText = FileExists(base + ".rtf");
    HasSound = FileExists(base + ".wav");
    if (HasSound) Player_.PlayFile(base + ".wav");
    if (HasText) LoadText(base + ".rtf");
    // Read only after LoadText, which clears HasText on failure; the picture may then use the
    // space of the text too.
    TextReserve = HasText ? kTextReserve : 0;
    reInfo->setVisible(HasText);
    Filler_->setVisible(!HasText);
    // Without a readable picture the lower area keeps this height.
    pnBottom->setFixedHeight(kPictureMargin);
    if (FileExists(base + ".bmp")) LoadPicture(base + ".bmp");
    pnContinue->setText(QString::fromStdString(GetLangText(presentation.Modal ? kModalText : kModelessText)));
    if (!presentation.Modal) {
        show();
        repaint();
        return;
    }
    setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    // A click closes the window, the delete-on-close attribute then destroys it, and that ends the
    // loop. No member may be used after exec returns.
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    show();
    loop.exec();
}

void TformDemo::LoadText(const std::string& fileName) {
    try {
        ShowRichDocument(ReadRichText(ReadPageFile(fileName)), *reInfo->document());
    } catch (const ETextPageFile&) {
        HasText = false; // an unreadable text is left out like a missing one
    }
}

void TformDemo::LoadPicture(const std::string& fileName) {
    const QPixmap picture = ReadWindowPicture(fileName);
    if (picture.isNull()) return;
    imgDemo->setPixmap(picture);
    // In a window 500 high with a text, a picture of 400 gets min(440, 300) = 300, leaving 200 for
    // the text; one of 150 gets 190.
    pnBottom->setFixedHeight(std::min(picture.height() + kPictureMargin, height() - TextReserve));
}

bool TformDemo::eventFilter(QObject* watched, QEvent* event) {
    if (watched == pnContinue && event->type() == QEvent::MouseButtonRelease) {
        close();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TformDemo::closeEvent(QCloseEvent* event) {
    // The player is shared, so a window without a sound of its own leaves it playing.
    if (HasSound) Player_.Stop();
    if (Closed_) Closed_(this);
    event->accept();
}

TPresentations::~TPresentations() {
    // The windows' callbacks refer to this object, so none of them may outlive it.
    CloseAll();
}

TformDemo* TPresentations::Show(const TPresentation& presentation) {
    auto* window = new TformDemo(Player_, [this](TformDemo* closing) { std::erase(Windows_, closing); });
    // Listed before it is shown: a modal showing returns only after the window has closed and its
    // callback has removed it, so adding it later would keep a pointer to a deleted window.
    Windows_.push_back(window);
    window->ShowPresentation(presentation);
    return window;
}

void TPresentations::CloseAll() {
    // Deleting a window does not pass through closeEvent, so no callback removes it from the list.
    // The list is therefore emptied here first, and the loop works on its own copy.
    const std::vector<TformDemo*> windows = std::move(Windows_);
    Windows_.clear();
    for (TformDemo* window : windows)
        delete window;
}

} // namespace kq
