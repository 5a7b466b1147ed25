/*
 * Opens presentation windows, the media player and the picture window on small files written for
 * each test, and checks their sizes, contents and closing. A presentation is given a path without
 * extension, and the files found beside that base name decide whether it has a picture, a text or
 * a sound. Sounds go through the shared player to a backend that only logs its calls, so the order
 * of playing and stopping can be compared as a list of words.
 */
#include <QCoreApplication>
#include <QImage>

#include <fstream>

#include "environment/resources/picture_window.h"
#include "environment/run/presentation_window.h"
#include "tests/environment/answering_environment.h"

namespace kq {
namespace {

// What the media player asked of its backend, one word each.
class TRecordingBackend : public MediaBackend {
public:
    // The log is kept by reference and must outlive the backend.
    explicit TRecordingBackend(std::vector<std::string>& log) : Log_(log) {}
    // Opening succeeds whatever the file holds, so the sound files of these tests need no playable
    // content.
    bool Open(const std::string& fileName, const MediaErrorLine&) override {
        Log_.push_back("open " + fileName);
        return true;
    }
    void Close() override { Log_.push_back("close"); }
    void Play() override { Log_.push_back("play"); }
    void Stop() override { Log_.push_back("stop"); }

private:
    std::vector<std::string>& Log_;
};

class PresentationWindowTest : public AnsweringEnvironmentTest {
protected:
    // A failed assertion here leaves only this helper; the calling test runs on with its failure
    // recorded.
    void WritePicture(const std::string& name, int width, int height) {
        QImage picture(width, height, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        ASSERT_TRUE(picture.save(QString::fromStdString(Path(name)), "BMP"));
    }
    void WriteFile(const std::string& name, const std::string& bytes) {
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before a window looks for it.
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }

    // The order of these three members matters: the player's backend writes to Log and the
    // presentations use Player, and members are destroyed in reverse order.
    std::vector<std::string> Log;
    TformMediaPlayer Player{std::make_unique<TRecordingBackend>(Log)};
    TPresentations Presentations{Player};
};

TEST_F(PresentationWindowTest, ZeroSizesTakeTheDefaultPlace) {
    // The four numbers are left, top, width and height. No file has this base name, so the window
    // has neither text nor sound, and its picture strip keeps a height of 40.
    Presentations.Show({Path("nothing"), false, 0, 0, 0, 0});
    ASSERT_EQ(Presentations.Windows().size(), 1u);
    const TformDemo& window = *Presentations.Windows()[0];
    EXPECT_EQ(window.geometry(), QRect(0, 100, 200, 500));
    EXPECT_FALSE(window.HasText);
    EXPECT_FALSE(window.HasSound);
    EXPECT_EQ(window.TextReserve, 0);
    EXPECT_EQ(window.pnBottom->height(), 40);
    EXPECT_EQ(window.pnContinue->text(), "Click To Close");
    EXPECT_TRUE(Log.empty());
}

// Without a text the picture strip and "Click To Close" stand on white, with no band of the window's
// own colour between them.
TEST_F(PresentationWindowTest, WithoutATextTheWindowIsWhiteDownToTheCloseBar) {
    WritePicture("plain.bmp", 30, 60);
    Presentations.Show({Path("plain"), false, 10, 20, 200, 400});
    TformDemo& window = *Presentations.Windows()[0];
    const QImage picture = window.grab().toImage();
    const int closeBar = window.pnContinue->geometry().top();
    // QRect::bottom() is the last row inside the rectangle, so one more gives the first row below
    // it, where the close bar must begin.
    EXPECT_EQ(window.pnBottom->geometry().bottom() + 1, closeBar);
    for (int y = 0; y < closeBar; ++y)
        ASSERT_EQ(picture.pixelColor(5, y), QColor(Qt::white)) << "row " << y;
}

TEST_F(PresentationWindowTest, ThePictureAreaFitsThePictureWithinTheWindow) {
    WritePicture("small.bmp", 30, 60);
    WritePicture("tall.bmp", 30, 460);
    WriteFile("tall.rtf", "{\\rtf1 Welcome\\par}");
    Presentations.Show({Path("small"), false, 10, 20, 300, 400});
    Presentations.Show({Path("tall"), false, 10, 20, 300, 400});
    const TformDemo& small = *Presentations.Windows()[0];
    const TformDemo& tall = *Presentations.Windows()[1];
    // The strip is 40 higher than the picture: 60 + 40 = 100, which fits in the window's 400.
    EXPECT_EQ(small.pnBottom->height(), 100);
    EXPECT_TRUE(tall.HasText);
    EXPECT_EQ(tall.TextReserve, 200);
    // The tall picture would want 460 + 40 = 500, but the text keeps 200 of the 400, so the strip
    // is held to 200.
    EXPECT_EQ(tall.pnBottom->height(), 200) << "window height minus the text's reserve";
    EXPECT_EQ(tall.reInfo->toPlainText(), "Welcome");
}

// The width given holds also for a picture wider than it, and for the default width with a text.
TEST_F(PresentationWindowTest, TheWindowTakesTheWidthGivenWhateverItShows) {
    WritePicture("wide.bmp", 640, 100);
    WriteFile("wide.rtf", "{\\rtf1 Welcome\\par}");
    Presentations.Show({Path("wide"), false, 0, 0, 0, 0});
    Presentations.Show({Path("wide"), false, 10, 20, 250, 450});
    // Pending layout events run first, so that a late resize by the 640 wide picture would show in
    // the sizes.
    QCoreApplication::processEvents();
    EXPECT_EQ(Presentations.Windows()[0]->size(), QSize(200, 500));
    EXPECT_EQ(Presentations.Windows()[1]->size(), QSize(250, 450));
}

TEST_F(PresentationWindowTest, ClosingOneWindowStopsItsSoundAndLeavesTheOther) {
    WriteFile("tune.wav", "RIFF");
    Presentations.Show({Path("tune"), false, 0, 0, 0, 0});
    Presentations.Show({Path("quiet"), false, 0, 0, 0, 0});
    TformDemo* first = Presentations.Windows()[0];
    TformDemo* second = Presentations.Windows()[1];
    EXPECT_TRUE(first->HasSound);
    first->close();
    // No event loop runs in the test, so the deferred delete of the closed window is delivered by
    // hand; first must not be used after this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(Presentations.Windows().size(), 1u);
    EXPECT_EQ(Presentations.Windows()[0], second);
    // The sound is stopped but its file is not closed, and the window without a sound adds nothing
    // to the log.
    EXPECT_EQ(Log, (std::vector<std::string>{"open " + Path("tune.wav"), "play", "stop"}));
    Presentations.CloseAll();
    EXPECT_TRUE(Presentations.Windows().empty());
}

TEST_F(PresentationWindowTest, TheMediaPlayerReopensOnlyForAnotherFile) {
    WriteFile("one.wav", "RIFF");
    WriteFile("two.wav", "RIFF");
    Player.PlayFile(Path("one.wav"));
    Player.PlayFile(Path("one.wav"));
    // A file that does not exist brings neither an open nor a play into the log.
    Player.PlayFile(Path("missing.wav"));
    Player.PlayFile(Path("two.wav"));
    // The repeated file is played again without a new open; the first file is closed before the
    // other one is opened.
    EXPECT_EQ(Log, (std::vector<std::string>{"open " + Path("one.wav"), "play", "play", "close",
                                             "open " + Path("two.wav"), "play"}));
    EXPECT_EQ(Player.LastFile, Path("two.wav"));
    EXPECT_TRUE(Player.FileOpen);
}

TEST_F(PresentationWindowTest, ThePictureWindowTakesThePictureSizeForItsFormats) {
    WritePicture("photo.bmp", 64, 48);
    TPictureWindow pictures;
    pictures.ShowPictureWindow(Path("photo.bmp"));
    ASSERT_NE(pictures.Window(), nullptr);
    EXPECT_EQ(pictures.Window()->size(), QSize(64, 48));
    EXPECT_TRUE(pictures.Window()->windowTitle().isEmpty());
    pictures.ShowPictureWindow(Path("missing.bmp"));
    // A missing picture does not take away the window that is already open.
    EXPECT_TRUE(pictures.Window()->isVisible());
    pictures.ClosePictureWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(pictures.Window(), nullptr);
    // Closing again when there is no window has to be allowed.
    pictures.ClosePictureWindow();
}

} // namespace
} // namespace kq
