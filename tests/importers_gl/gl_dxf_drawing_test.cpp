#include "importers/dxf_gl/gl_dxf_drawing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "importers/dxf/dxf_styles.h"
#include "kernel/base/program_folder.h"
#include "kernel/services/trace.h"
#include "tests/importers/dxf_test_support.h"
#include "tests/views/gl_fixture.h"
#include "views/gl/class_factory.h"
#include "views/pictures/font_table.h"
#include "views/pictures/outline_font.h"

namespace kq::dxfgl {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

std::string Write(dxf::test::TempFolder& folder, const Pairs& entities, Pairs header = dxf::test::Extents("100", "100")) {
    return folder.Write("d.dxf", dxf::test::Drawing(entities, header));
}

TEST(DxfGlImage, LoadingSizesTheImageInMetres) {
    dxf::test::TempFolder folder;
    Pairs header = dxf::test::Extents("2000", "1000");
    header.insert(header.end(), {{"9", "$INSUNITS"}, {"70", "4"}});
    glDxfVectorImage image;
    image.LoadFromFile(Write(folder, {}, header));
    EXPECT_FLOAT_EQ(image.GetUnitWidth(), 2);
    EXPECT_EQ(image.PixelWidth, 30);
    EXPECT_EQ(image.PixelHeight, 15);
    EXPECT_FLOAT_EQ(image.StoredScale().x, 1);
    image.SetUnitWidth(4);
    EXPECT_FLOAT_EQ(image.GetUnitWidth(), 4);
    EXPECT_FLOAT_EQ(image.StoredScale().x, 2);
    EXPECT_THROW(image.LoadFromFile((folder.Path / "none.dxf").string()), dxf::EDxfException);
}

// A load error names the file in front of the reader's message; entities left out for a missing
// layer are counted in the error tracer.
TEST(DxfGlImage, LoadErrorsNameTheFileAndDroppedEntitiesAreWarned) {
    dxf::test::TempFolder folder;
    glDxfVectorImage image;
    const std::string broken = folder.Write("broken.dxf", "0\r\nSECTION\r\n2\r\nENTITIES\r\nA\r\nx\r\n");
    try {
        image.LoadFromFile(broken);
        ADD_FAILURE() << "loaded";
    } catch (const dxf::EDxfException& error) {
        EXPECT_EQ(std::string(error.what()), broken + ": Error: 4 (Parse error. Stopped on line 6)");
    }
    std::vector<std::string> errors;
    const TraceSink saved = SetTraceSink([&](const std::string& text, bool isError) {
        if (isError) errors.push_back(text);
    });
    const std::string path = Write(folder, {{"0", "LINE"}, {"8", "WALLS"}, {"10", "0"}, {"20", "0"}, {"11", "1"}, {"21", "1"}});
    image.LoadFromFile(path);
    SetTraceSink(saved);
    EXPECT_EQ(errors, std::vector<std::string>{path + ": 1 entities were left out because the layer they name is not "
                                                      "in the drawing's LAYER table."});
}

// Text styles of the program's drawings take the installed face they name, or the font file of
// that name in "CAD/Fonts" beside the program, which then serves the style's font name to the
// texts until the drawing is gone; a style with neither keeps "Arial".
TEST(DxfGlImage, TextStylesFindTheirFaces) {
    const std::filesystem::path fonts = std::filesystem::path(ProgramFolder()) / "CAD" / "Fonts";
    std::filesystem::create_directories(fonts);
    const std::filesystem::path file = fonts / "kqstyletest.ttf";
    std::filesystem::copy_file("/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf", file,
                               std::filesystem::copy_options::overwrite_existing);
    const struct TRemoved {
        std::filesystem::path File;
        ~TRemoved() {
            std::error_code error;
            std::filesystem::remove(File, error);
        }
    } removed{file};
    std::string bytes = dxf::test::Drawing({}, dxf::test::Extents("100", "100"));
    const Pairs styles = {{"0", "STYLE"}, {"2", "INSTALLED"}, {"70", "0"}, {"40", "0"}, {"41", "1"}, {"50", "0"},
                          {"71", "0"}, {"42", "1"}, {"3", "DejaVu Sans"}, {"0", "STYLE"}, {"2", "FILE"}, {"70", "0"},
                          {"40", "0"}, {"41", "1"}, {"50", "0"}, {"71", "0"}, {"42", "1"}, {"3", "KQStyleTest.shx"}};
    bytes.insert(bytes.find("0\r\nENDTAB\r\n0\r\nENDSEC"), dxf::test::DxfText(styles));
    dxf::test::TempFolder folder;
    const std::string path = folder.Write("styles.dxf", bytes);
    {
        glDxfVectorImage image;
        image.LoadFromFile(path);
        std::vector<std::string> faces;
        for (const auto& style : image.Drawing().TextStyles) faces.push_back(style->FaceName);
        EXPECT_EQ(faces, (std::vector<std::string>{"Arial", "DejaVu Sans", "KQStyleTest.shx"}));
        EXPECT_EQ(MatchFontFile("KQStyleTest.shx", false, false).Path, file.string());
    }
    EXPECT_EQ(AddedFontFile("KQStyleTest.shx"), "");
}

TEST(DxfGlModel, TransformationsAccumulate) {
    glDxfModel3D model;
    Matrix4f translate, scale;
    translate.M[3][0] = 5;
    scale.M[0][0] = 2;
    model.SetTransformation(translate);
    model.SetTransformation(scale);
    EXPECT_FLOAT_EQ(model.Transformation().M[0][0], 2);
    EXPECT_FLOAT_EQ(model.Transformation().M[3][0], 5);
}

TEST(DxfGlFactory, DxfFilesGetTheDxfClasses) {
    glAnimClassFactory factory;
    RegisterDxfDrawingClasses(factory);
    std::unique_ptr<IVectorImage> image(factory.CreateVectorImage(".dxf"));
    EXPECT_NE(dynamic_cast<glDxfVectorImage*>(image.get()), nullptr);
    std::unique_ptr<IModel3D> model(factory.CreateModel3D(".dxf"));
    EXPECT_NE(dynamic_cast<glDxfModel3D*>(model.get()), nullptr);
}

class GLDxfImage : public test::GLTest {
protected:
    // Draws the image into a 100 × 100 picture showing (0, 0) to (100, 100), y upwards.
    std::vector<std::uint8_t> Paint(glDxfVectorImage& image) {
        test::StartPicture(buffer, 100, 100, 100, 100, {0.5f, 0.5f, 0.5f});
        image.DrawSized(0, 0);
        return test::ReadBack(buffer);
    }
    std::array<int, 3> At(const std::vector<std::uint8_t>& pixels, int x, int y) {
        return test::PixelAt(pixels, buffer, x, y);
    }
    dxf::test::TempFolder folder;
    glPBuffer buffer;
};

constexpr std::array<int, 3> kGrey{128, 128, 128}, kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlack{0, 0, 0},
                             kWhite{255, 255, 255};

TEST_F(GLDxfImage, TheTopLeftCornerLandsOnThePositionAndYGrowsDownwards) {
    glDxfVectorImage image;
    image.LoadFromFile(Write(folder, {{"0", "LINE"}, {"8", "L1"}, {"10", "10"}, {"20", "80.5"}, {"11", "90"}, {"21", "80.5"},
                                      {"0", "POINT"}, {"8", "0"}, {"62", "3"}, {"10", "30.5"}, {"20", "50.5"}}));
    const auto pixels = Paint(image);
    // Drawing y 80.5 lies 19.5 below the top of the view: model y 19.5 from the position.
    EXPECT_EQ(At(pixels, 50, 19), kRed);
    EXPECT_EQ(At(pixels, 50, 80), kGrey);
    EXPECT_EQ(At(pixels, 30, 49), kGreen);
}

int CountOf(const std::vector<std::uint8_t>& pixels, glPBuffer& buffer, const std::array<int, 3>& colour) {
    int count = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) count += test::PixelAt(pixels, buffer, x, y) == colour;
    return count;
}

// Each form of unusable header extents: the icon and the 3D model take the window of what is
// drawn (the red frame from (10, 20) to (90, 60)) and show it, its top-left corner on the position.
TEST_F(GLDxfImage, BadHeaderExtentsShowWhatIsDrawn) {
    for (const dxf::test::TBadExtents& bad : dxf::test::BadExtents()) {
        const std::string file = Write(folder, dxf::test::FrameFrom10x20To90x60(), bad.Header);
        glDxfVectorImage image;
        image.LoadFromFile(file);
        EXPECT_FLOAT_EQ(image.GetUnitWidth(), 80) << bad.Form;
        EXPECT_EQ(image.PixelWidth, 1200) << bad.Form;
        const auto pixels = Paint(image);
        EXPECT_GT(CountOf(pixels, buffer, kRed), 100) << bad.Form; // of the frame's 240 pixels, edges on pixel borders

        glDxfModel3D model;
        model.LoadFromFile(file, Matrix4f());
        EXPECT_FLOAT_EQ(model.BoundsSize.X, 80) << bad.Form;
        EXPECT_FLOAT_EQ(model.BoundsSize.Y, 40) << bad.Form;
        test::StartPicture(buffer, 100, 100, 100, 100, {0.5f, 0.5f, 0.5f});
        model.Draw();
        EXPECT_GT(CountOf(test::ReadBack(buffer), buffer, kRed), 100) << bad.Form;
    }
}

// A drawing as a 3D model stands a little above the plane z = 0 of its atom's outline: every point
// it draws lies in front of that plane (z 0.01 for a drawing 1 unit wide), so the two do not flicker.
TEST_F(GLDxfImage, ADrawingAsA3DModelStandsAboveTheOutlinesPlane) {
    glDxfModel3D model;
    model.LoadFromFile(Write(folder, {{"0", "LINE"}, {"8", "L1"}, {"10", "0.1"}, {"20", "0.5"}, {"11", "0.9"}, {"21", "0.5"}},
                             dxf::test::Extents("1", "1")),
                       Matrix4f());
    test::StartPicture(buffer, 100, 100, 100, 100, {0.5f, 0.5f, 0.5f});
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    std::vector<GLfloat> feedback(4096);
    glFeedbackBuffer(static_cast<GLsizei>(feedback.size()), GL_3D, feedback.data());
    glRenderMode(GL_FEEDBACK);
    model.Draw();
    const GLint count = glRenderMode(GL_RENDER);
    std::vector<float> depths; // window depth: 0.5 is z = 0
    for (GLint i = 0; i < count;) {
        const auto token = static_cast<GLint>(feedback[static_cast<std::size_t>(i)]);
        if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
            depths.push_back(feedback[static_cast<std::size_t>(i) + 3]);
            depths.push_back(feedback[static_cast<std::size_t>(i) + 6]);
            i += 7;
        } else {
            i += token == GL_POINT_TOKEN ? 4 : 1;
        }
    }
    ASSERT_FALSE(depths.empty());
    for (float depth : depths) EXPECT_NEAR(depth, (1 + 0.01f) / 2, 1e-4);
}

TEST_F(GLDxfImage, InversionTurnsWhiteBlackAndKeepsOtherColours) {
    glDxfVectorImage image;
    image.LoadFromFile(Write(folder, {{"0", "LINE"}, {"8", "0"}, {"10", "10"}, {"20", "80.5"}, {"11", "90"}, {"21", "80.5"},
                                      {"0", "LINE"}, {"8", "L1"}, {"10", "10"}, {"20", "60.5"}, {"11", "90"}, {"21", "60.5"}}));
    image.SetInvertBlackAndWhite(true);
    const auto pixels = Paint(image);
    EXPECT_EQ(At(pixels, 50, 19), kBlack);
    EXPECT_EQ(At(pixels, 50, 39), kRed);
}

// A BYBLOCK line outside a block is drawn in the foreground colour: white, and black where the
// image swaps black and white (as the 2D view does on its light background).
TEST_F(GLDxfImage, ByBlockLinesOutsideABlockAreDrawnInTheForeground) {
    const std::string file = Write(folder, {{"0", "LINE"}, {"8", "L1"}, {"62", "0"}, {"10", "10"}, {"20", "80.5"},
                                            {"11", "90"}, {"21", "80.5"}});
    for (const bool invert : {false, true}) {
        glDxfVectorImage image;
        image.LoadFromFile(file);
        image.SetInvertBlackAndWhite(invert);
        EXPECT_EQ(At(Paint(image), 50, 19), invert ? kBlack : kWhite) << invert;
    }
}

TEST_F(GLDxfImage, AWideSegmentNarrowingToNothingIsAWedge) {
    glDxfVectorImage image;
    image.LoadFromFile(Write(folder, {{"0", "LWPOLYLINE"}, {"8", "L1"}, {"90", "2"}, {"70", "0"}, {"10", "10"}, {"20", "50"},
                                      {"40", "20"}, {"41", "0"}, {"10", "90"}, {"20", "50"}}));
    const auto pixels = Paint(image);
    EXPECT_EQ(At(pixels, 15, 50 + 8), kRed);
    EXPECT_EQ(At(pixels, 15, 50 - 8), kRed);
    EXPECT_EQ(At(pixels, 85, 50 + 8), kGrey);
}

} // namespace
} // namespace kq::dxfgl
