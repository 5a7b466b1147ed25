/*
 * Fixes the starting values that the abstract drawing classes hand to their implementations, and
 * what happens when an operation is called that no subclass overrides. The bases can be created on
 * their own, because such operations raise EAbstractError at run time instead of being pure
 * virtual.
 */
#include <gtest/gtest.h>

#include "kernel/services/view_services.h"
#include "tests/builtins/recording_views.h"

namespace kq {
namespace {

TEST(DrawingContract, AbstractClassesStartWithTheirInitialValues) {
    testing::TViewLog log;
    testing::TRecordingCamera camera("camera", log);
    EXPECT_EQ(camera.State.YawAxis, 1);
    EXPECT_EQ(camera.State.PitchAxis, 0);
    EXPECT_EQ(camera.State.RollAxis, 2);
    EXPECT_FLOAT_EQ(camera.State.FieldOfView, 67.5f);
    EXPECT_FLOAT_EQ(camera.State.NearPlane, 0.5f);
    EXPECT_FLOAT_EQ(camera.State.FarPlane, 65535);
    EXPECT_EQ(camera.RefCount, 1);

    ISprite sprite;
    EXPECT_EQ(sprite.MagFilter, 1);
    EXPECT_EQ(sprite.MinFilter, 1);
    EXPECT_FLOAT_EQ(sprite.Priority, -1);
    EXPECT_EQ(sprite.LoadMode, 0);

    testing::TRecordingMaterial material("material", log);
    EXPECT_TRUE(material.CullBack);
    EXPECT_FALSE(material.Transparent);

    IMetaFile metafile;
    EXPECT_FALSE(metafile.InvertBlackAndWhite);
    EXPECT_FALSE(metafile.OnProgress);
    EXPECT_EQ(metafile.FileName(), "");
}

TEST(DrawingContract, AnOperationNoImplementationProvidesRaises) {
    ITexture texture;
    try {
        texture.Bind();
        FAIL();
    } catch (const EAbstractError& e) {
        EXPECT_STREQ(e.what(), "Abstract operation ITexture.Bind called.");
    }
    testing::TViewLog log;
    testing::TRecordingCamera camera("camera", log);
    // The recording camera is a subclass, yet GetViewAxis still raises: an implementation may
    // leave operations out, and the error comes only when one is called.
    EXPECT_THROW(camera.GetViewAxis(), EAbstractError);
    IVectorImage image;
    EXPECT_THROW(image.DrawAtPoint({1, 2}), EAbstractError);
}

} // namespace
} // namespace kq
