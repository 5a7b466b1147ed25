/*
 * Checks where SaveAsBitmap and SaveAsBmp take a window's picture from, in which order the view is
 * drawn for it, and what ends up in the file. Three sources can answer, and each gives a strip of
 * its own width and red value: the view's screen 2 pixels and 200, a window image 3 and 50, the
 * Gantt chart 4 and 120, so the file read back tells its source. The doubles write to one shared
 * log, which gives the order of calls across them. The fixture swaps in view, GUI builder and
 * environment services and puts the previous ones back after each test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kernel/documents/gantt_chart.h"
#include "kernel/files/picture_conversion.h"
#include "kernel/services/headless_environment_services.h"
#include "kernel/services/headless_guibuilder_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/settings/preferences_routines.h"
#include "tests/builtins/file_sandbox.h"
#include "tests/builtins/recording_views.h"
#include "tests/builtins/script_test_fixture.h"

namespace kq {
namespace {

using testing::TViewLog;

// Window handles: the view's inner window 11 sits in the form window 10; form 20 holds no view; in
// full screen the view lies in the full-screen window 12.
constexpr TWindowHandle kViewInner = 11, kViewForm = 10, kOtherForm = 20, kFullScreenWindow = 12;

// A picture of Width x 1 pixels, each of the colour (Red, 0, 0).
std::unique_ptr<TBitmap> Strip(int width, std::uint8_t red) {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->Width = width;
    bitmap->Height = 1;
    // Three bytes per pixel without padding at the end of the row: a width of 3 gives 9 bytes.
    for (int x = 0; x < width; ++x) bitmap->Pixels.insert(bitmap->Pixels.end(), {red, 0, 0});
    return bitmap;
}

class TPictureScreen : public IScreen, public testing::TLogged {
public:
    using TLogged::TLogged;
    void Flush() override { Write("Flush"); }
    std::unique_ptr<TBitmap> GetBitmap() override {
        Write("GetBitmap");
        return Strip(2, 200);
    }
    void SetPixelProjection() override {}
    void SetSceneProjection() override {}
    void SetBackgroundColor(const Vector3f&) override {}
    void PushMatrix() override {}
    void Translate(float, float, float) override {}
    void Rotate(float, float, float, float) override {}
    void Scale(float, float, float) override {}
    void PopMatrix() override {}
    void MakeCurrent() override {}
    void SetCurrent(bool) override {}
};

// Drawing makes the view the current 2D engine, as a real view does while it draws.
class TPictureView : public testing::TRecording2DView {
public:
    // Takes a reference to the fixture's pointer, not the pointer's value: the view is built while
    // that pointer is still null, and SetUp fills it in later.
    TPictureView(TViewLog& log, TPictureScreen& screen, TEngineGlobals*& engines)
        : TRecording2DView("view", log, 3), Screen_(screen), Engines_(engines) {}
    // Full screen changes this handle from 11 to 12, while HostWindowHandle stays 11, the one that
    // leads to the form window 10.
    TWindowHandle WindowHandle() const override { return InFullScreen ? kFullScreenWindow : kViewInner; }
    TWindowHandle HostWindowHandle() const override { return kViewInner; }
    bool FullScreen() const override { return InFullScreen; }
    IScreen* Screen() const override { return &Screen_; }
    bool InFullScreen = false;
    void DrawScene() override {
        Write("DrawScene");
        // Leaves a change the caller has to undo: the picture test expects Current2D to be what it
        // was before the script ran.
        Engines_->SetCurrent2DEngine(this);
    }
    void DrawOverlays() override { Write("DrawOverlays"); }
    // Set: the view stands for a 3D view.
    IScreen3D* Screen3D() const override { return Screen3D_; }
    IScreen3D* Screen3D_ = nullptr;

private:
    TPictureScreen& Screen_;
    TEngineGlobals*& Engines_;
};

class TFormViews : public testing::TRecordingViewServices {
public:
    // Only the inner window 11 has a form above it; the full-screen window 12 comes back as
    // itself, so the form cannot be found from it.
    TWindowHandle GetTopLevelWindow(TWindowHandle window) override { return window == kViewInner ? kViewForm : window; }
};

// Forms 5 and 6 have the windows 10 and 20; every other reference names no form.
class TFormGuiBuilder : public HeadlessGuiBuilderServices {
public:
    TWindowHandle FormWindow(std::int32_t reference) override {
        return reference == 5 ? kViewForm : reference == 6 ? kOtherForm : 0;
    }
};

// The Gantt chart's picture is 4 pixels wide; none while NoPicture is set.
class TPictureGanttHost : public TGanttHost {
public:
    explicit TPictureGanttHost(TViewLog& log) : Log_(log) {}
    void Show() override {}
    bool Visible() const override { return false; }
    void Hide() override {}
    std::optional<std::string> AskFileName(bool) override { return std::nullopt; }
    void Warning(const std::string&) override {}
    TWindowHandle Handle() const override { return 30; }
    void Changed() override {}
    std::unique_ptr<TBitmap> ChartPicture() override {
        Log_.push_back("chart picture");
        return NoPicture ? nullptr : Strip(4, 120);
    }
    bool NoPicture = false;

private:
    TViewLog& Log_;
};

class TImageEnvironment : public HeadlessEnvironmentServices {
public:
    explicit TImageEnvironment(TViewLog& log) : GanttHost(log), Log_(log) {}
    // The handle goes into the log, so a test can tell which window was imaged: form 6 gives
    // "image 20".
    std::unique_ptr<TBitmap> WindowImage(TWindowHandle window) override {
        Log_.push_back("image " + std::to_string(window));
        return Strip(3, 50);
    }
    GanttChart& Gantt() override { return Gantt_; }
    // Must stay above Gantt_, whose initializer takes this host: members are built in the order
    // declared.
    TPictureGanttHost GanttHost;

private:
    TViewLog& Log_;
    TGanttChart Gantt_{GanttHost};
};

class ViewPicturesTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        auto views = std::make_unique<TFormViews>();
        // The raw pointers are taken before the services move to the registry, which holds them
        // until TearDown; the tests change them through these pointers.
        FormViews = views.get();
        Engines = &views->Engines();
        Engines->LastActive = &View;
        PreviousViews_ = InstallViewServices(std::move(views));
        PreviousGui_ = InstallGuiBuilderServices(std::make_unique<TFormGuiBuilder>());
        auto environment = std::make_unique<TImageEnvironment>(Log);
        GanttHost = &environment->GanttHost;
        PreviousEnvironment_ = InstallEnvironmentServices(std::move(environment));
    }
    void TearDown() override {
        SetPrintTarget(0, 0); // GanttWindow made the chart's window the target
        InstallEnvironmentServices(std::move(PreviousEnvironment_));
        InstallGuiBuilderServices(std::move(PreviousGui_));
        InstallViewServices(std::move(PreviousViews_));
        ScriptTest::TearDown();
    }

    TViewLog Log;
    TFormViews* FormViews = nullptr;
    TPictureGanttHost* GanttHost = nullptr;
    TEngineGlobals* Engines = nullptr;
    TPictureScreen Screen{"screen", Log};
    // Refers to the log, the screen and the Engines pointer, so it has to stay below them.
    TPictureView View{Log, Screen, Engines};
    TFileSandbox Files{"kq_view_pictures_"};

private:
    std::unique_ptr<ViewServices> PreviousViews_;
    std::unique_ptr<GuiBuilderServices> PreviousGui_;
    std::unique_ptr<EnvironmentServices> PreviousEnvironment_;
};

// Each row fixes the whole log, so a picture taken from a wrong source or an extra draw fails it.
// The difference between the two members shows in the order: SaveAsBitmap draws the overlays
// before GetBitmap, SaveAsBmp on a 2D view after it.
TEST_F(ViewPicturesTest, PicturesComeFromTheViewOfTheFormOrFromTheFormImage) {
    const std::string file = Files.Q("shot.bmp");
    const struct {
        const char* Name;
        std::string Script;
        bool ViewOpen;
        bool ThreeD;
        TViewLog Calls;
        int Width; // of the file written; 0 when none
        std::uint8_t Red;
    } cases[] = {
        {"the view's form, overlays in the picture", "SaveAsBitmap(5, " + file + ")", true, false,
         {"view DrawScene", "screen Flush", "view DrawOverlays", "screen GetBitmap"}, 2, 200},
        {"SaveAsBmp leaves the overlays out", "SaveAsBmp(" + file + ", 5)", true, false,
         {"view DrawScene", "screen Flush", "screen GetBitmap", "view DrawOverlays"}, 2, 200},
        // The end of a 3D scene draws its transparent faces, so it comes before the picture.
        {"SaveAsBmp on a 3D view ends the scene first", "SaveAsBmp(" + file + ", 5)", true, true,
         {"view DrawScene", "screen Flush", "view DrawOverlays", "screen GetBitmap"}, 2, 200},
        {"a form without the view", "SaveAsBitmap(6, " + file + ")", true, false, {"image 20"}, 3, 50},
        {"the Gantt chart window", "SaveAsBitmap(GanttWindow, " + file + ")", true, false, {"chart picture"}, 4, 120},
        {"SaveAsBmp, the file first, on the Gantt chart window", "SaveAsBmp(" + file + ", GanttWindow)", false, false,
         {"chart picture"}, 4, 120},
        {"the view's form with no active view", "SaveAsBitmap(5, " + file + ")", false, false, {"image 10"}, 3, 50},
        {"window 0", "SaveAsBitmap(0, " + file + ")", true, false, {}, 0, 0},
        {"SaveAsBmp without a window", "SaveAsBmp(" + file + ")", true, false, {}, 0, 0},
    };
    // Serves as a non-null Screen3D, which makes the view count as a 3D one.
    testing::TRecordingScreen3D screen3D{"screen 3D", Log};
    for (const auto& c : cases) {
        // Removes the file of the row before, so that a file found afterwards was written by this
        // row.
        std::filesystem::remove(Files.PathOf("shot.bmp"));
        Log.clear();
        Engines->LastActive = c.ViewOpen ? &View : nullptr;
        View.Screen3D_ = c.ThreeD ? &screen3D : nullptr;
        // DrawScene sets this to the view, so null afterwards shows that it was put back.
        Engines->Current2D = nullptr;
        EXPECT_EQ(Run(c.Script).Number, 0) << c.Name;
        EXPECT_TRUE(TakeErrors().empty()) << c.Name;
        EXPECT_EQ(Log, c.Calls) << c.Name;
        EXPECT_EQ(Engines->Current2D, nullptr) << c.Name << ": the script's current view is restored";
        TRgbPicture picture;
        // Reading must succeed exactly when a width is expected: the rows with width 0 must leave
        // no file, and they report no error either.
        ASSERT_EQ(ReadBitmapFile(Files.PathOf("shot.bmp"), picture), c.Width != 0) << c.Name;
        if (c.Width == 0) continue;
        EXPECT_EQ(picture.Width, c.Width) << c.Name;
        EXPECT_EQ(picture.Height, 1) << c.Name;
        EXPECT_EQ(picture.Pixels[0], c.Red) << c.Name;
    }
}

// A view opened later on another form is the last active one; the form of the first view still
// gives that view's picture, not the form's image (which shows an OpenGL view blank).
TEST_F(ViewPicturesTest, AFormGivesItsOpenViewWhileAViewOfAnotherFormIsActive) {
    testing::TRecording2DView later("later", Log, 4);
    // Both views are open but only the first sits in form 5; the later one, being the last active,
    // is the wrong answer here.
    FormViews->Open = {&View, &later};
    Engines->LastActive = &later;
    const std::string file = Files.Q("shot.bmp");
    EXPECT_EQ(Run("SaveAsBitmap(5, " + file + ")").Number, 0);
    EXPECT_TRUE(TakeErrors().empty());
    // No line from the later view and no "image 10": the picture came from drawing the first view.
    EXPECT_EQ(Log, (TViewLog{"view DrawScene", "screen Flush", "view DrawOverlays", "screen GetBitmap"}));
    TRgbPicture picture;
    ASSERT_TRUE(ReadBitmapFile(Files.PathOf("shot.bmp"), picture));
    EXPECT_EQ(picture.Pixels[0], 200);
    EXPECT_EQ(Engines->LastActive, &later);
    // The later view is a local of this test, so it leaves the list before it goes out of scope.
    FormViews->Open.clear();
}

// In full screen the view lies in a window of its own, yet its form's picture is still the view's:
// the form's image would be an empty window.
TEST_F(ViewPicturesTest, AViewInFullScreenGivesItsFormsPicture) {
    // WindowHandle now answers 12, so the form has to be matched through the host window 11.
    View.InFullScreen = true;
    for (const std::string& script : {"SaveAsBitmap(5, " + Files.Q("shot.bmp") + ")", "SaveAsBmp(" + Files.Q("shot.bmp") + ", 5)"}) {
        Log.clear();
        EXPECT_EQ(Run(script).Number, 0) << script;
        EXPECT_TRUE(TakeErrors().empty()) << script;
        EXPECT_EQ(Log.front(), "view DrawScene") << script;
        TRgbPicture picture;
        ASSERT_TRUE(ReadBitmapFile(Files.PathOf("shot.bmp"), picture)) << script;
        EXPECT_EQ(picture.Pixels[0], 200) << script;
    }
}

// The file takes the format its name asks for: a JPEG for .jpg, a bitmap for .bmp or no extension.
TEST_F(ViewPicturesTest, TheFileNameChoosesTheFormat) {
    // The extension counts without regard to case: shot.JPEG becomes a JPEG just as shot.jpg does.
    const struct {
        const char* Name;
        bool Jpeg;
    } cases[] = {{"shot.jpg", true}, {"shot.JPEG", true}, {"shot.bmp", false}, {"shot", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(Run("SaveAsBitmap(5, " + Files.Q(c.Name) + ")").Number, 0) << c.Name;
        EXPECT_TRUE(TakeErrors().empty()) << c.Name;
        TRgbPicture picture;
        // Exactly one of the two readers must accept the file, which proves the format by content
        // and not by name.
        EXPECT_EQ(ReadJpegFile(Files.PathOf(c.Name), picture), c.Jpeg) << c.Name;
        EXPECT_EQ(ReadBitmapFile(Files.PathOf(c.Name), picture), !c.Jpeg) << c.Name;
        // Both reads share one picture, so the width is that of the reader that accepted the file;
        // the size survives JPEG compression, exact colours need not.
        EXPECT_EQ(picture.Width, 2) << c.Name;
    }
}

TEST_F(ViewPicturesTest, AnUnknownWindowOrAnUnwritableFileIsReported) {
    const struct {
        const char* Name;
        std::string Script;
        const char* Message; // the start of the line reported, which then names the call
        const char* Call;
        bool ChartDrawn = true; // the Gantt host gives a picture of the chart
        const char* Reason = ""; // the system's reason, which the line gives
    } cases[] = {
        {"no form with that number", "SaveAsBitmap(7, " + Files.Q("shot.bmp") + ")",
         "There is no window with the reference number 7.", "SaveAsBitmap(7,"},
        {"a folder that does not exist", "SaveAsBitmap(5, " + Files.Q("missing/shot.bmp") + ")",
         "Could not write the picture to ", "SaveAsBitmap(5,", true, ": No such file or directory."},
        {"a format the name asks for that is not written", "SaveAsBitmap(5, " + Files.Q("shot.png") + ")",
         "The picture cannot be saved as ", "SaveAsBitmap(5,"},
        {"SaveAsBmp into a missing folder", "SaveAsBmp(" + Files.Q("missing/shot.bmp") + ", 6)",
         "Could not write the picture to ", "SaveAsBmp(["},
        {"the Gantt chart into a missing folder", "SaveAsBitmap(GanttWindow, " + Files.Q("missing/shot.bmp") + ")",
         "Could not write the picture to ", "SaveAsBitmap(GanttWindow,"},
        {"a Gantt chart without a window to draw it", "SaveAsBitmap(GanttWindow, " + Files.Q("shot.bmp") + ")",
         "The window -1 gave no picture.", "SaveAsBitmap(GanttWindow,", false},
    };
    for (const auto& c : cases) {
        // Set for each row, because the host is shared by all of them; the last row takes the
        // chart's picture away.
        GanttHost->NoPicture = !c.ChartDrawn;
        // A failed save also returns 0, so the failure has to show in the report.
        EXPECT_EQ(Run(c.Script).Number, 0) << c.Name;
        const std::vector<std::string> errors = TakeErrors();
        ASSERT_EQ(errors.size(), 1u) << c.Name;
        // rfind with position 0 can match only at the start, so this tests that the line begins
        // with the message.
        EXPECT_EQ(errors[0].rfind(c.Message, 0), 0u) << c.Name << ": " << errors[0];
        EXPECT_NE(errors[0].find(c.Call), std::string::npos) << c.Name << ": " << errors[0];
        EXPECT_NE(errors[0].find(c.Reason), std::string::npos) << c.Name << ": " << errors[0];
    }
    // The rows that name shot.bmp failed before writing, so no empty or partial file may be left
    // under that name.
    EXPECT_FALSE(std::filesystem::exists(Files.PathOf("shot.bmp")));
}

} // namespace
} // namespace kq
