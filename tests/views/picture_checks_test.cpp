// The files of icons and textures are read and refused alike with a display and without one: the
// windowless resource lists make no drawing objects, yet read each file through the views' checks.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "kernel/documents/resource_lists.h"
#include "kernel/files/picture_conversion.h"
#include "tests/builtins/resource_fixture.h"
#include "tests/views/gl_fixture.h"
#include "tests/views/metafile_bytes.h"
#include "views/2d/picture_checks.h"
#include "views/services/gl_view_services.h"

namespace kq {
namespace {

class PictureFileChecksTest : public ResourceTest {
protected:
    void SetUp() override {
        ResourceTest::SetUp();
        InstallPictureFileChecks(ViewPictureFileChecks());
        ASSERT_TRUE(WriteBitmapFile(PathOf("pic.bmp"), TRgbPicture{4, 4, std::vector<std::uint8_t>(48, 90)}));
        std::ofstream(PathOf("notes.bmp")) << "not a picture";
        std::ofstream(PathOf("damaged.wmf"), std::ios::binary) << "\xD7\xCD\xC6\x9A damaged";
        const QByteArray plan = test::PlaceableWmf({});
        std::ofstream(PathOf("plan.wmf"), std::ios::binary).write(plan.constData(), plan.size());
    }
    void TearDown() override {
        InstallPictureFileChecks({});
        ResourceTest::TearDown();
    }

    // Each registration gives its id, or 0 with the error of the drawing object that refused the file.
    void ExpectRegistrations() {
        const std::string pic = Q("pic.bmp"), notes = Q("notes.bmp");
        const auto couldNotLoad = [&](const std::string& name) { return "Could not load filename '" + PathOf(name) + "'."; };
        struct TCase {
            std::string Script;
            long double Id;
            std::string Error; // a part of the one error reported, none when empty
        };
        const TCase cases[] = {
            {"RegisterIcon(" + pic + ", [Pic])", 1, ""},
            {"RegisterIcon(" + notes + ", [Notes])", 0, couldNotLoad("notes.bmp")},
            {"RegisterIcon(" + pic + ", [Masked], 1, 2, " + Q("mask.bmp") + ")", 0, couldNotLoad("mask.bmp")},
            {"RegisterIcon(" + pic + ", [Filtered], 1, 1, 0, 7)", 0, "Unsupported minification filter type selected."},
            {"RegisterIcon(" + Q("damaged.wmf") + ", [Damaged])", 0, "Incorrect MetaFile " + PathOf("damaged.wmf")},
            {"RegisterIcon(" + Q("plan.wmf") + ", [Plan])", 2, ""},
            {"RegisterTexture(" + Q("missing.bmp") + ", [Gone])", 0, couldNotLoad("missing.bmp")},
            {"RegisterTexture(" + notes + ", [Notes])", 0, couldNotLoad("notes.bmp")},
            {"RegisterTexture(" + pic + ", [Odd], 100, 64)", 0,
             "Cannot create a texture with width and height (100, 64) that are not a power of 2"},
            {"RegisterTexture(" + pic + ", [Blurred], 0, 0, 7)", 0, "Unsupported minification filter type selected."},
            {"RegisterTexture(" + pic + ", [Wood], 64, 32)", 1, ""},
        };
        for (const TCase& c : cases) {
            SCOPED_TRACE(c.Script);
            EXPECT_EQ(Value(c.Script), c.Id);
            const std::vector<std::string> reported = TakeErrors();
            if (c.Error.empty()) {
                EXPECT_TRUE(reported.empty()) << reported.front();
                continue;
            }
            ASSERT_EQ(reported.size(), 1u);
            EXPECT_NE(reported[0].find(c.Error), std::string::npos) << reported[0];
        }
        EXPECT_EQ(Views().Icons2D().Count(), 2);
        EXPECT_EQ(Views().Textures().Count(), 1);
    }
};

TEST_F(PictureFileChecksTest, WithoutADisplayFilesAreRefusedAsTheViewsRefuseThem) {
    ExpectRegistrations();
    EXPECT_EQ(Views().Icons2D().Get(1)->Sprite, nullptr) << "no drawing object without a display";
}

// The same registrations with the views of a display, whose drawing objects read the files.
class GLPictureFileChecksTest : public PictureFileChecksTest {
protected:
    void SetUp() override {
        PictureFileChecksTest::SetUp();
        InitOpenGL();
        MakeDummyContextCurrent();
        InstallViewServices(std::make_unique<TGLViewServices>());
    }
};

TEST_F(GLPictureFileChecksTest, WithADisplayTheDrawingObjectsRefuseTheSameFiles) {
    ExpectRegistrations();
    EXPECT_NE(Views().Icons2D().Get(1)->Sprite, nullptr);
}

} // namespace
} // namespace kq
