#pragma once
// The resource windows over the view services of a run with a display (real sprites and textures
// made on the hidden OpenGL context), a model atom for the atoms that use resources, and the Qt
// environment with its message boxes answered and noted. Pictures are written to a temporary
// folder of the test.

#include <QImage>
#include <QTemporaryDir>

#include <memory>
#include <string>

#include "kernel/documents/resource_lists.h"
#include "kernel/services/service_registry.h"
#include "platform/picture_previews.h"
#include "tests/environment/answering_qt_environment.h"
#include "tests/kernel/simulation/simulator_fixture.h"
#include "views/services/gl_view_services.h"
#include "views/gl/ogl_globals.h"

namespace kq::test {

// Error boxes are noted as well.
class AnsweringResourceEnvironment : public AnsweringQtEnvironment {
public:
    void ShowError(const std::string& text) override { Shown.push_back(text); }
};

class ResourceWindowsTest : public SimulatorTest {
protected:
    void SetUp() override {
        SimulatorTest::SetUp();
        InitOpenGL();
        MakeDummyContextCurrent();
        InstallPreviewReader(ReadPreviewPicture);
        auto views = std::make_unique<TGLViewServices>();
        ViewsUnderTest = views.get();
        PreviousViews_ = InstallViewServices(std::move(views));
        auto environment = std::make_unique<AnsweringResourceEnvironment>();
        Env = environment.get();
        PreviousEnvironment_ = InstallEnvironmentServices(std::move(environment));
        ASSERT_TRUE(Folder_.isValid());
    }
    void TearDown() override {
        InstallEnvironmentServices(std::move(PreviousEnvironment_));
        InstallViewServices(std::move(PreviousViews_));
        InstallPreviewReader(nullptr);
        SimulatorTest::TearDown();
    }

    // A bitmap file of Width x Height pixels filled with Colour.
    std::string Picture(const std::string& name, int width, int height, Qt::GlobalColor colour = Qt::red) {
        QImage picture(width, height, QImage::Format_RGB888);
        picture.fill(colour);
        const std::string file = Folder_.filePath(QString::fromStdString(name)).toStdString();
        EXPECT_TRUE(picture.save(QString::fromStdString(file)));
        return file;
    }

    TGLViewServices* ViewsUnderTest = nullptr;
    AnsweringResourceEnvironment* Env = nullptr;

private:
    QTemporaryDir Folder_;
    std::unique_ptr<ViewServices> PreviousViews_;
    std::unique_ptr<EnvironmentServices> PreviousEnvironment_;
};

} // namespace kq::test
