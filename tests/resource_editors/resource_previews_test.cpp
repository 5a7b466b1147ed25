// The previews: the creator's material spheres and model pictures, the model panel's mouse, and the
// zoom bar of the 2D preview window.

#include "environment/resources/resource_previews.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QSlider>

#include <utility>

#include "tests/resource_editors/editor_fixture.h"

namespace kq::test {
namespace {

// Runs the preview creator, the model panel and the zoom form, then checks the pixels, camera
// positions and widget values they leave behind. The creator tests put entries in the lists behind
// Views(), call the form, and read each picture back from its entry. The panel tests share a
// fixture that loads a box model first, so each begins with a drawn model. Wherever a panel is
// used, CreateScreen comes before SetModel.
class GLPreviews : public EditorTest {
protected:
    std::int32_t AddMaterial(const std::string& name) {
        TMaterialSettings settings;
        // Ambient matches diffuse, so shaded parts of the sphere stay blue as well.
        settings.Diffuse = settings.Ambient = {0, 0, 1};
        return Views().Materials().AddMaterial(name, settings);
    }
};

TEST_F(GLPreviews, MissingMaterialPreviewsAreLitSpheresAndPresentOnesStay) {
    const std::int32_t blue = AddMaterial("Blue"), kept = AddMaterial("Kept"), other = AddMaterial("Other");
    // One pixel is enough to count as a present preview, and its width of 1 shows afterwards
    // whether the creator replaced it.
    Views().Materials().Modify(kept)->Preview = TBitmap{1, 1, {1, 2, 3}};
    TPreviewCreatorForm creator;
    EXPECT_EQ(gPreviewCreatorForm, &creator);
    // 255 is the value before anything is rendered; material previews turn it to 1 and model
    // previews to 2.
    EXPECT_EQ(creator.LastKind(), 255);
    creator.CreateMissingMaterialPreviews();
    EXPECT_TRUE(creator.RendersOffScreen());
    EXPECT_FALSE(creator.isVisible());
    EXPECT_EQ(creator.LastKind(), 1);
    const TBitmap& picture = Views().Materials().Get(blue)->Preview;
    ExpectSphere(picture);
    // ColorAt gives red in the low byte and blue in bits 16..23: pure blue would be 0xFF0000,
    // which reads as 255 for blue and 0 for red.
    const std::int32_t centre = ColorAt(picture, 50, 50);
    EXPECT_GT((centre >> 16) & 0xFF, 100); // lit blue
    EXPECT_LT(centre & 0xFF, 50);
    EXPECT_EQ(Views().Materials().Get(kept)->Preview.Width, 1);
    ExpectSphere(Views().Materials().Get(other)->Preview);
}

TEST_F(GLPreviews, AModelPreviewShowsTheWholeModelAndMaterialsMoveTheCameraBack) {
    const std::int32_t model = Views().Models3D().AddModel(WriteBoxModel(), "Box", TModelTransformation{});
    const std::int32_t material = AddMaterial("Blue");
    TPreviewCreatorForm creator;
    creator.CreateMissingModelPreviews();
    EXPECT_EQ(creator.LastKind(), 2);
    const TBitmap& picture = Views().Models3D().Get(model)->Preview;
    ASSERT_EQ(picture.Width, 100);
    EXPECT_NE(ColorAt(picture, 50, 50), kWhite);
    // The camera backs off along negative Y to fit the box; only a bound is checked, not the exact
    // distance.
    EXPECT_LT(creator.Screen()->CurrentCamera()->Position().Y, -1);

    // The same form is used again, so this shows that the distance fitted for the model does not
    // carry over: a material is always viewed from (0, -2, 0).
    creator.CreateMaterialPreview(material);
    EXPECT_EQ(creator.LastKind(), 1);
    const Vector3f position = creator.Screen()->CurrentCamera()->Position();
    EXPECT_FLOAT_EQ(position.X, 0);
    EXPECT_FLOAT_EQ(position.Y, -2);
    EXPECT_FLOAT_EQ(position.Z, 0);
    ExpectSphere(Views().Materials().Get(material)->Preview);
}

// A model whose own transform moves its box far off the origin and scales it up: both previews fit
// the box where the model draws it, inside the picture with a white margin.
TEST_F(GLPreviews, ModelsMovedByTheirOwnTransformShowInsideThePicture) {
    // A VRML Box is 2 units wide by default, so scaled by 5 and moved by 30 it spans x from 25 to
    // 35. A camera fitted to the untransformed box, -1 to 1, would miss it.
    const std::string file = Folder.Write("moved.wrl", "#VRML V2.0 utf8\nTransform { translation 30 0 0 scale 5 5 5 "
                                                       "children [ Shape { appearance Appearance { material Material { } } "
                                                       "geometry Box { } } ] }\n");
    const std::int32_t model = Views().Models3D().AddModel(file, "Moved", TModelTransformation{});
    TPreviewCreatorForm creator;
    creator.CreateMissingModelPreviews();
    const TBitmap& picture = Views().Models3D().Get(model)->Preview;
    ASSERT_EQ(picture.Width, 100);
    EXPECT_NE(ColorAt(picture, 50, 50), kWhite);
    // Pixels run from 0 to 99, so these are the four corners, one pixel in from each edge.
    for (const auto& [x, y] : {std::pair{1, 1}, {98, 1}, {1, 98}, {98, 98}})
        EXPECT_EQ(ColorAt(picture, x, y), kWhite) << x << ", " << y;

    T3DModelPanel panel;
    panel.resize(100, 100);
    panel.CreateScreen();
    panel.SetModel(Views().Models3D().Get(model)->Model);
    const QImage shown = panel.Picture();
    ASSERT_EQ(shown.size(), QSize(100, 100));
    EXPECT_NE(shown.pixelColor(50, 50), QColor(Qt::white));
    EXPECT_EQ(shown.pixelColor(1, 1), QColor(Qt::white));
    EXPECT_EQ(shown.pixelColor(98, 98), QColor(Qt::white));
}

class GLModelPanel : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        IModel3D* model = Views().AnimClassFactory().CreateModel3D(".wrl");
        model->LoadFromFile(WriteBoxModel(), Matrix4f());
        // The sides differ, so a picture with width and height swapped fails the size check.
        Panel.resize(120, 100);
        Panel.CreateScreen();
        Panel.SetModel(model);
        // This gives up the reference that CreateModel3D returned. The tests draw the model later,
        // so the panel has to keep it alive itself.
        model->Release();
    }
    // Button is the one that changed and is NoButton for a move; buttons are those still held
    // afterwards. sendEvent delivers at once, so the panel has reacted when this returns.
    void Mouse(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons, int x, int y) {
        QMouseEvent event(type, QPointF(x, y), QPointF(x, y), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(&Panel, &event);
    }
    T3DModelPanel Panel;
};

TEST_F(GLModelPanel, ShowsTheModelFittedToTheCamera) {
    ASSERT_NE(Panel.Screen(), nullptr);
    EXPECT_FLOAT_EQ(Panel.ZoomStep(), 0.02f);
    const QImage picture = Panel.Picture();
    ASSERT_EQ(picture.size(), QSize(120, 100));
    EXPECT_NE(picture.pixelColor(60, 50), QColor(Qt::white));
    const TBitmap snapshot = Panel.GetSnapshot();
    EXPECT_EQ(snapshot.Width, 120);
}

TEST_F(GLModelPanel, BothButtonsZoomAndTheRightOneTurns) {
    ICamera* camera = Panel.Screen()->CurrentCamera();
    // A copy, taken before the drag moves the camera.
    const Vector3f start = camera->Position();
    Mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton | Qt::RightButton, 50, 50);
    Mouse(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton | Qt::RightButton, 50, 40);
    Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, 50, 40);
    // A second camera makes the expected move, so the check holds whatever axes MoveBy uses.
    // Assign copies the camera after its drag, hence the return to start. Dragging up from 50 to
    // 40 is 10 pixels, and 10 * 0.02 moves it by 0.2.
    ICamera* expected = Views().AnimClassFactory().CreateCamera();
    expected->Assign(*camera);
    expected->SetPosition(start);
    expected->MoveBy(0, 0, 10 * Panel.ZoomStep());
    EXPECT_FLOAT_EQ(camera->Position().X, expected->Position().X);
    EXPECT_FLOAT_EQ(camera->Position().Y, expected->Position().Y);
    EXPECT_FLOAT_EQ(camera->Position().Z, expected->Position().Z);
    expected->Release();

    Mouse(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, 50, 50);
    Mouse(QEvent::MouseMove, Qt::NoButton, Qt::RightButton, 60, 50);
    Mouse(QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, 60, 50);
    // Ten pixels to the right turn the model by -3, or -0.3 a pixel. The unchanged y leaves AngleX
    // at 0, and the earlier drag with both buttons has added no turn.
    EXPECT_FLOAT_EQ(Panel.AngleY(), -3);
    EXPECT_FLOAT_EQ(Panel.AngleX(), 0);
}

TEST(Preview2DForm, TheZoomBarFollowsTheHighestZoom) {
    TPreview2DForm form(nullptr, 0xFFFFFF, 1, 10);
    EXPECT_EQ(form.windowTitle(), "Preview");
    // With a highest zoom of 10 the bar counts in tenths: zoom 1 stands at 10, and 50 means zoom
    // 5.
    EXPECT_EQ(form.ZoomBar()->value(), 10);
    EXPECT_EQ(form.ZoomFactorLabel()->text(), "1.0x");
    float zoomed = 0;
    form.OnZoom = [&zoomed](float zoom) { zoomed = zoom; };
    form.ZoomBar()->setValue(50);
    EXPECT_FLOAT_EQ(zoomed, 5);
    // The label starts with one decimal, "1.0x", but shows two once the bar has moved.
    EXPECT_EQ(form.ZoomFactorLabel()->text(), "5.00x");
    // The other direction: setting the zoom in code moves the bar.
    form.SetZoom(1);
    EXPECT_EQ(form.ZoomBar()->value(), 10);
    TPreview2DForm none(nullptr, 0, 0, 10);
    EXPECT_EQ(none.ZoomBar()->value(), 0);
}

} // namespace
} // namespace kq::test
