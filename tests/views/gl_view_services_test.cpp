// The view services of a run with a display: real drawing objects in the resource lists, the 2D
// engine in the registry, and the windowless answers where no window has taken over yet.

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tests/views/gl_fixture.h"
#include "views/services/gl_view_services.h"
#include "views/2d/view_2d.h"

namespace kq::test {
namespace {

class GLViewServicesTest : public GLTest {
protected:
    TGLViewServices Services;
};

TEST_F(GLViewServicesTest, RegisteredIconHoldsASpriteOfItsPicture) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QImage picture(12, 7, QImage::Format_RGB888);
    picture.fill(Qt::red);
    const std::string file = folder.filePath(QStringLiteral("icon.bmp")).toStdString();
    ASSERT_TRUE(picture.save(QString::fromStdString(file)));
    Services.AnimClassFactory().Initialize();
    const std::int32_t id = Services.Icons2D().AddIcon(file, "icon", {});
    const R2DIcon* icon = Services.Icons2D().Get(id);
    ASSERT_NE(icon, nullptr);
    ASSERT_NE(icon->Sprite, nullptr);
    EXPECT_EQ(icon->Sprite->Width, 12);
    EXPECT_EQ(icon->Sprite->Height, 7);
}

TEST_F(GLViewServicesTest, FactoryMakesTheScreensAndSceneObjects) {
    IAnimClassFactory& factory = Services.AnimClassFactory();
    IMaterial* material = factory.CreateMaterial();
    ASSERT_NE(material, nullptr);
    material->Release();
    ICamera* camera = factory.CreateCamera();
    ASSERT_NE(camera, nullptr);
    camera->Release();
    IScreen2D* screen = factory.CreateScreen2D();
    ASSERT_NE(screen, nullptr);
    screen->Release();
}

TEST_F(GLViewServicesTest, RegistryMakesTwoDimensionalViewsAndDialogsAnswerAsWithoutDisplay) {
    TDrawEngineBase* engine = Services.Registry().CreateDrawEngine(TEngineKind::TwoD, nullptr);
    EXPECT_NE(T2DViewEngine::Of(engine), nullptr);
    EXPECT_EQ(Services.ShowMaterialEditor(), 0);
    EXPECT_EQ(Services.DisplayIconBrowser(200, 100), 0);
}

// Start-up warns of a screen of few colours and the full-screen depth defaults to the screen's:
// both ask the services, which read the desktop (the run under Xvfb at 16 bits shows it).
TEST_F(GLViewServicesTest, ScreenDepthIsTheDesktops) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(Services.GetScreenBitsPerPixel(), screen->depth());
}

} // namespace
} // namespace kq::test
