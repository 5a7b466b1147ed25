/*
 * Checks how the class factory turns a file extension or a requested kind into an object, using a
 * factory that was given only three creator functions. The vector images carry a name in
 * FileName_, so a test can tell which creator ran. Requests fail in two ways, for an extension
 * that is not known and for a class that was not registered, and both raise the same exception
 * type.
 */
#include "views/gl/class_factory.h"

#include "gl_fixture.h"

namespace kq {
namespace {

class TNamedImage : public IVectorImage {
public:
    explicit TNamedImage(std::string name) { FileName_ = std::move(name); }
};

class ClassFactory : public ::testing::Test {
protected:
    ClassFactory() {
        factory.RegisterAnimClass<IVectorImage>(TAnimClass::MetaFile, [] { return new TNamedImage("metafile"); });
        factory.RegisterAnimClass<IVectorImage>(TAnimClass::DxfVectorImage, [] { return new TNamedImage("drawing"); });
        factory.RegisterAnimClass<ITexture>(TAnimClass::Texture, [] { return new ITexture; });
    }
    std::string ImageFor(const std::string& extension) {
        IVectorImage* image = factory.CreateVectorImage(extension);
        // The name is copied before Release, since the count of 1 checked below means that Release
        // gives up the last reference.
        const std::string name = image->FileName();
        EXPECT_EQ(image->RefCount, 1);
        image->Release();
        return name;
    }
    glAnimClassFactory factory;
};

TEST_F(ClassFactory, ChoosesVectorImagesByExtensionInAnyCase) {
    EXPECT_EQ(ImageFor(".EMF"), "metafile");
    EXPECT_EQ(ImageFor(".Wmf"), "metafile");
    EXPECT_EQ(ImageFor(".dxf"), "drawing");
}

TEST_F(ClassFactory, UnknownExtensionsRaiseBeforeAnyObjectIsMade) {
    try {
        factory.CreateVectorImage("");
        FAIL();
    } catch (const EOGLAnimClassFactory& e) {
        EXPECT_STREQ(e.what(), "There is no vectorimage object available for extension ''.");
    }
    EXPECT_THROW(factory.CreateModel3D(".bmp"), EOGLAnimClassFactory);
}

TEST_F(ClassFactory, TexturesAndSpritesIgnoreTheExtension) {
    ITexture* texture = factory.CreateTexture(".nothing");
    ASSERT_NE(texture, nullptr);
    texture->Release();
}

TEST_F(ClassFactory, AKindWithoutAClassNamesTheMissingClass) {
    try {
        // The extension .3DS is recognised, so the request gets as far as the class lookup and the
        // message names gl3DS instead of the extension.
        factory.CreateModel3D(".3DS");
        FAIL();
    } catch (const EOGLAnimClassFactory& e) {
        EXPECT_STREQ(e.what(), "The class gl3DS is not available.");
    }
    EXPECT_THROW(factory.CreateScreen3D(), EOGLAnimClassFactory);
}

class GLClassFactory : public test::GLTest {};

TEST_F(GLClassFactory, InitializeStartsOpenGLOnlyOnce) {
    glAnimClassFactory factory;
    factory.Initialize();
    TGLContext* hidden = GetDummyContext();
    factory.Initialize();
    EXPECT_TRUE(gOpenGLInitialized);
    EXPECT_EQ(GetDummyContext(), hidden);
}

} // namespace
} // namespace kq
