// A 2D view hosted in a plain widget window on a real display (the run under Xvfb): a small
// production line with icons, names and channel lines is drawn, and its picture is read back.

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QList>
#include <QProcess>
#include <QStandardPaths>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>

#include "kernel/atoms/atom_channels.h"
#include "tests/views/view_2d_fixture.h"
#include "views/gl/desktop.h"
#include "views/gl/view_status_bar.h"
#include "views/2d/view_2d_window.h"

namespace kq::test {
namespace {

class GL2DWindowTest : public View2DTest {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "needs a display";
        View2DTest::SetUp();
    }

    // A square icon of one colour, Side pixels wide.
    std::int32_t Icon(const std::string& name, Qt::GlobalColor colour, int side) {
        QImage picture(side, side, QImage::Format_RGB888);
        picture.fill(colour);
        const QString file = Folder.filePath(QString::fromStdString(name + ".bmp"));
        picture.save(file);
        return Services->Icons2D().AddIcon(file.toStdString(), name, {});
    }
    TAtom* Station(const std::string& name, double x, std::int32_t icon) {
        TAtom* atom = Box(name, x, 4, 2, 2, {0, 0, 0});
        atom->DrawFlags = kDrawIcon | kDrawName;
        atom->Icon = icon;
        SetChannelRanges(*atom, 0, 1, 0, 1);
        SetChannelCount(*atom, 1, 1);
        return atom;
    }

    // Handles the window system's events after the view's window was shown or moved between
    // windows, until the display has mapped it again (which happens asynchronously), for at most
    // two seconds: a frame drawn into a window not yet mapped reads back black.
    void Settle() {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        QElapsedTimer waited;
        waited.start();
        while (!Engine->InnerWindow()->isExposed() && waited.elapsed() < 2000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
    }

    // The screen's picture of the last frame: its rows are top down, red, green, blue.
    QImage Picture() {
        Engine->DrawScene();
        const std::unique_ptr<TBitmap> bitmap = Engine->GLScreen()->GetBitmap();
        return QImage(bitmap->Pixels.data(), bitmap->Width, bitmap->Height, bitmap->Width * 3, QImage::Format_RGB888)
            .copy();
    }

    static const QWindow* TopWindow(const QWindow* window) {
        while (window->parent() != nullptr)
            window = window->parent();
        return window;
    }
    // The title the window system shows for a top-level window.
    static std::string WindowSystemTitle(const QWindow& window) {
        QProcess xprop;
        xprop.start(QStringLiteral("xprop"), {"-id", QString::number(window.winId()), "_NET_WM_NAME"});
        if (!xprop.waitForFinished(5000)) return "xprop did not answer";
        const QString answer = QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
        const qsizetype quote = answer.indexOf('"');
        return quote < 0 ? answer.toStdString() : answer.mid(quote + 1).chopped(1).toStdString();
    }

    QTemporaryDir Folder;
};

TEST_F(GL2DWindowTest, ProductionLineIsShownWithIconsNamesAndChannels) {
    Services->AnimClassFactory().Initialize();
    const std::int32_t red = Icon("red", Qt::red, 40), blue = Icon("blue", Qt::blue, 40);
    TAtom* source = Station("Source", 2, red);
    TAtom* queue = Station("Queue", 8, blue);
    TAtom* server = Station("Server", 14, red);
    TAtom* sink = Station("Sink", 20, blue);
    ConnectChannels(source, 1, queue, 1);
    ConnectChannels(queue, 1, server, 1);
    ConnectChannels(server, 1, sink, 1);
    QWidget host;
    host.resize(300, 200);
    host.show();
    Info.Host = &host;
    Info.ShowChannels = true;
    Info.ShowStatusBar = true;
    Info.StatusBarLayout = "Scale %sc|%an";
    OpenView();
    EXPECT_EQ(Engine->GLScreen()->Width, 300) << "the screen takes the host's width as the view opens";
    Engine->SetChannelLineType(kLineStraight);
    Settle();
    Engine->Paint();
    QImage picture = Picture();
    if (const QByteArray keep = qgetenv("KQ_VIEW_PICTURE"); !keep.isEmpty()) picture.save(QString::fromLocal8Bit(keep));
    ASSERT_EQ(picture.width(), 300);
    EXPECT_LT(picture.height(), 200) << "the status bar takes the bottom of the host";
    EXPECT_EQ(Engine->StatusTexts().front(), "Scale 10.00");
    auto at = [&](int x, int y) { return picture.pixelColor(x, y); };
    // The icons are drawn 1:1 from the atoms' places; the channel boxes cover their tops.
    EXPECT_EQ(at(30, 75), QColor(Qt::red)) << "the source's icon";
    EXPECT_EQ(at(90, 75), QColor(Qt::blue)) << "the queue's icon";
    EXPECT_EQ(at(30, 85), QColor(Qt::white)) << "below the icon";
    // The channel line from the queue's output to the server's input runs above the icons.
    const TChannelGeometry g = ChannelGeometry(0.1f, 0.1f);
    const int lineY = int((4 + g.FirstRow) * 10);
    const int lineX = int(((8 + g.OutputColumn) + (14 + g.InputColumn)) / 2 * 10);
    bool line = false;
    for (int dy = -1; dy <= 1; ++dy)
        line = line || at(lineX, lineY + dy) != QColor(Qt::white);
    EXPECT_TRUE(line);
    Engine->ChannelsVisible() = false;
    Engine->Paint();
    picture = Picture();
    int dark = 0;
    for (int y = 40; y < 60; ++y)
        for (int x = 140; x < 200; ++x)
            dark += at(x, y).lightness() < 100 && at(x, y) != QColor(Qt::red);
    EXPECT_GT(dark, 10) << "the server's name";
    // A mode the desktop does not have, deeper or of another size, is refused and the view stays
    // in its host.
    const TDisplayMode desktop = DesktopDisplayModes().front();
    for (const auto& [width, height, bits] : {std::tuple(desktop.Width, desktop.Height, 64), std::tuple(1234, 567, 24)}) {
        try {
            Engine->EnterFullScreen(width, height, bits, 0);
            ADD_FAILURE() << "no mode of " << width << " x " << height << " x " << bits;
        } catch (const E2DException& error) {
            EXPECT_STREQ(error.what(), "The graphics mode is not supported.");
        }
        EXPECT_FALSE(Engine->FullScreen());
        EXPECT_NE(Engine->InnerWindow()->parent(), nullptr);
    }
    // Full screen takes the inner window out of the host, which goes to the task bar, into a window
    // of its own over the screen, and gives it back.
    Engine->EnterFullScreen(desktop.Width, desktop.Height, desktop.BitsPerPixel, 0);
    EXPECT_TRUE(Engine->FullScreen());
    Settle();
    const QWindow* full = TopWindow(Engine->InnerWindow());
    EXPECT_EQ(WindowSystemTitle(*full), "KQ Fullscreen 2D engine");
    EXPECT_EQ(full->geometry(), QRect(0, 0, desktop.Width, desktop.Height));
    EXPECT_TRUE(host.isMinimized());
    Engine->KeyDown(0x1B, 1, 0); // Escape
    EXPECT_FALSE(Engine->FullScreen());
    EXPECT_EQ(TopWindow(Engine->InnerWindow()), host.windowHandle());
    EXPECT_FALSE(host.isMinimized());
    Settle();
    Engine->Paint();
    EXPECT_EQ(Picture().pixelColor(90, 75), QColor(Qt::blue));
    Services->Registry().DestroyDrawEngine(Engine->WindowKey());
    Engine = nullptr;
}

// Where the display offers other modes, full screen switches it to the mode asked and shows the
// inner window over all of it; leaving full screen puts the display back into its own mode.
// A panel is widened to hold its whole number: the 27 pixels that the layout gives a code cut off
// the last digits of a scale of six figures.
TEST_F(GL2DWindowTest, StatusBarPanelsHoldTheirWholeNumbers) {
    QWidget host;
    host.resize(400, 200);
    host.show();
    Info.Host = &host;
    Info.Scale = 123456.78f;
    Info.ShowStatusBar = true;
    Info.StatusBarLayout = "Scale %sc|%an";
    OpenView();
    QApplication::processEvents();
    const QList<QLabel*> panels = host.findChild<TViewStatusBar*>()->findChildren<QLabel*>();
    ASSERT_EQ(panels.size(), 2);
    EXPECT_EQ(panels[0]->text().toStdString(), Engine->StatusTexts().front());
    EXPECT_GE(panels[0]->contentsRect().width(), panels[0]->fontMetrics().horizontalAdvance(panels[0]->text()))
        << panels[0]->text().toStdString();
    EXPECT_LT(panels[0]->geometry().right(), panels[1]->geometry().left());
}

TEST_F(GL2DWindowTest, FullScreenSwitchesTheDisplayModeAndLeavingRestoresIt) {
    QScreen* screen = QGuiApplication::primaryScreen();
    const QSize desktop = screen->size();
    const TDisplayMode asked = FindDisplayMode(DesktopDisplayModes(), 800, 600, screen->depth(), 0);
    if (asked.Size == 0 || desktop == QSize(800, 600)) GTEST_SKIP() << "the display offers no 800 x 600 mode of its own";
    QWidget host;
    host.resize(300, 200);
    host.show();
    Info.Host = &host;
    OpenView();
    Settle();
    Engine->EnterFullScreen(800, 600, screen->depth(), 0);
    ASSERT_TRUE(Engine->FullScreen());
    EXPECT_EQ(screen->size(), QSize(800, 600));
    QElapsedTimer waited;
    waited.start();
    while (Engine->InnerWindow()->size() != QSize(800, 600) && waited.elapsed() < 2000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(Engine->InnerWindow()->size(), QSize(800, 600));
    Engine->LeaveFullScreen();
    EXPECT_EQ(screen->size(), desktop);
    EXPECT_NE(Engine->InnerWindow()->parent(), nullptr);
}

// Counts the mouse button releases of the window it watches.
class TReleaseCount : public QObject {
public:
    int Count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease) ++Count;
        return QObject::eventFilter(watched, event);
    }
};

// Each click into the view gives it the keyboard, not only every second one: after every click
// of a row the number pad's plus, sent through the X server as a user's key, zooms the view in.
// Under a window manager too (the run with openbox).
TEST_F(GL2DWindowTest, EveryClickGivesTheViewTheKeyboard) {
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) GTEST_SKIP() << "needs xdotool";
    QWidget host;
    host.setGeometry(100, 100, 300, 200);
    host.show();
    Info.Host = &host;
    OpenView();
    Settle();
    const QPoint middle = host.mapToGlobal(QPoint(150, 80));
    TReleaseCount releases;
    Engine->InnerWindow()->installEventFilter(&releases);
    const auto xdotool = [](const QStringList& arguments) {
        return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
    };
    const auto waitFor = [](const std::function<bool()>& done) {
        QElapsedTimer waited;
        waited.start();
        while (!done() && waited.elapsed() < 3000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    };
    for (int click = 1; click <= 6; ++click) {
        SCOPED_TRACE(click);
        ASSERT_TRUE(xdotool({"mousemove", QString::number(middle.x()), QString::number(middle.y()), "click", "1"}));
        ASSERT_TRUE(waitFor([&] { return releases.Count == click; })) << "the view has had the click";
        const float before = Engine->GetScale();
        ASSERT_TRUE(xdotool({"key", "KP_Add"}));
        EXPECT_TRUE(waitFor([&] { return Engine->GetScale() > before; }));
    }
    Services->Registry().DestroyDrawEngine(Engine->WindowKey());
    Engine = nullptr;
}

// A host that outlives its view: resizing it afterwards reaches no view.
TEST_F(GL2DWindowTest, HostThatOutlivesItsViewResizesNothing) {
    TAtom* shown = Box("shown", 0, 0, 5, 5, {});
    QWidget host;
    host.resize(300, 200);
    host.show();
    Info.Host = &host;
    Engine = static_cast<T2DViewEngine*>(Services->Registry().CreateDrawEngine(TEngineKind::TwoD, shown));
    Engine->Open(Info);
    Settle();
    const std::int32_t key = Engine->WindowKey();
    Sim->DestroyAtom(shown, false);
    Engine = nullptr;
    EXPECT_EQ(Services->FindDrawEngine(key, TEngineKind::TwoD), nullptr);
    host.resize(320, 220);
    QApplication::processEvents();
    EXPECT_EQ(host.width(), 320);
}

} // namespace
} // namespace kq::test
