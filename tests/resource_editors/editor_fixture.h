#pragma once
// The editors' tests: the view services of a run with OpenGL (with the 3D model classes and the
// silent sound library) and an environment that notes its boxes and answers the open dialog with a
// file chosen by the test. Files live in a temporary folder per test.

#include <gtest/gtest.h>

#include <QImage>

#include <memory>
#include <string>
#include <vector>

#include "importers/model_gl/model_classes.h"
#include "kernel/services/service_registry.h"
#include "tests/environment/answering_qt_environment.h"
#include "tests/importers/dxf_test_support.h"
#include "views/services/gl_view_services.h"
#include "views/gl/ogl_globals.h"

namespace kq::test {

class TEditorEnvironment : public AnsweringQtEnvironment {
public:
    void ShowError(const std::string& text) override { Errors.push_back(text); }
    std::string ExecuteOpenDialog(const std::string&, const std::string& filter, bool, bool) override {
        Filters.push_back(filter);
        return Chosen;
    }
    void ShowStatusForm(bool) override { ++StatusShows; }
    void HideStatusForm(bool) override { ++StatusHides; }
    void SetStatusLine(const std::string& text) override { StatusLine = text; }

    std::vector<std::string> Errors, Filters;
    std::string Chosen, StatusLine;
    int StatusShows = 0, StatusHides = 0;
};

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitOpenGL();
        auto views = std::make_unique<TGLViewServices>();
        RegisterModelClasses(views->ClassFactory());
        views->InitSoundSystem(0);
        Views_ = views.get();
        PreviousViews_ = InstallViewServices(std::move(views));
        auto environment = std::make_unique<TEditorEnvironment>();
        Env = environment.get();
        PreviousEnvironment_ = InstallEnvironmentServices(std::move(environment));
    }
    void TearDown() override {
        InstallEnvironmentServices(std::move(PreviousEnvironment_));
        InstallViewServices(std::move(PreviousViews_));
    }
    // A 2 x 2 x 2 box round the origin.
    std::string WriteBoxModel(const std::string& name = "box.wrl") {
        return Folder.Write(name, "#VRML V2.0 utf8\nShape { appearance Appearance { material Material { } } "
                                  "geometry Box { } }\n");
    }

    TGLViewServices* Views_ = nullptr;
    TEditorEnvironment* Env = nullptr;
    dxf::test::TempFolder Folder;

private:
    std::unique_ptr<ViewServices> PreviousViews_;
    std::unique_ptr<EnvironmentServices> PreviousEnvironment_;
};

// The colour at (X, Y) of a picture, Y from the top, as 0x00BBGGRR.
inline std::int32_t ColorAt(const TBitmap& picture, int x, int y) {
    const std::uint8_t* p = picture.Pixels.data() + (static_cast<std::size_t>(y) * picture.Width + x) * 3;
    return p[0] | p[1] << 8 | p[2] << 16;
}

constexpr std::int32_t kWhite = 0xFFFFFF;

inline int NonWhitePixels(const TBitmap& picture) {
    int count = 0;
    for (int y = 0; y < picture.Height; ++y)
        for (int x = 0; x < picture.Width; ++x) count += ColorAt(picture, x, y) != kWhite ? 1 : 0;
    return count;
}

// A 100 x 100 sphere: its shaded side on the white background, white in the four corners. (A light
// material is lit to white in the middle.)
inline void ExpectSphere(const TBitmap& picture) {
    ASSERT_EQ(picture.Width, 100);
    ASSERT_EQ(picture.Height, 100);
    EXPECT_GT(NonWhitePixels(picture), 300);
    for (const auto& [x, y] : {std::pair{1, 1}, {98, 1}, {1, 98}, {98, 98}}) EXPECT_EQ(ColorAt(picture, x, y), kWhite);
}

} // namespace kq::test
