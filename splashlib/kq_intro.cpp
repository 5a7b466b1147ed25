// The splash library's four entries. The host has its QApplication running; the library shows its
// windows in it and takes the title and version that the host declared: the title in the
// application object's property "kqApplicationTitle", the version as the application's version.
// Every widget made here is gone before an entry returns or at DoCloseSplash, since the host unloads
// the library afterwards.

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QSplashScreen>
#include <QString>
#include <QVariant>

#define KQ_INTRO_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr int kSplashWidth = 400, kSplashHeight = 200, kSplashTitlePoints = 18;
// The application's own splash picture lies beside the program.
constexpr const char* kApplicationSplashFile = "/kqIntro.spl";

QString ApplicationTitle() {
    return qApp->property("kqApplicationTitle").toString();
}

QSplashScreen* gSplash = nullptr;

// The program's title on a plain picture.
QPixmap StandardPicture() {
    QPixmap picture(kSplashWidth, kSplashHeight);
    picture.fill(QColor(0, 64, 128));
    QPainter painter(&picture);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPointSize(kSplashTitlePoints);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(picture.rect(), Qt::AlignCenter, ApplicationTitle());
    return picture;
}

void CloseSplash() {
    delete gSplash;
    gSplash = nullptr;
}

void ShowSplash(const QPixmap& picture) {
    CloseSplash();
    gSplash = new QSplashScreen(picture);
    gSplash->show();
    QApplication::processEvents();
}

} // namespace

KQ_INTRO_EXPORT void DoShowStandardSplash() {
    ShowSplash(StandardPicture());
}

// A picture that does not load gives the standard splash.
KQ_INTRO_EXPORT void DoShowApplicationSplash() {
    QPixmap picture;
    if (!picture.load(QApplication::applicationDirPath() + kApplicationSplashFile)) picture = StandardPicture();
    ShowSplash(picture);
}

KQ_INTRO_EXPORT void DoCloseSplash() {
    CloseSplash();
}

KQ_INTRO_EXPORT void DoShowAbout() {
    const QString title = ApplicationTitle();
    QMessageBox::about(QApplication::activeWindow(), title, title + "\n" + QApplication::applicationVersion());
}
