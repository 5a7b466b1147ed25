/*
 * Checks the value types behind the views and the view services as they work without a display:
 * colours, layers, engine globals, exception classes, file extensions and resource lists. Headless
 * views keep cameras, lights and resource records as plain data, while requests for drawing
 * objects give null. One group fills the views with objects that log their own destruction, to
 * prove that whatever uses a resource is freed before it. The fakes there share one log, which has
 * to outlive the views.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include <new>
#include <stdexcept>

#include "kernel/base/text_routines.h"
#include "kernel/services/headless_view_services.h"
#include "tests/kernel/services/recording_factory.h"

namespace kq {
namespace {

TEST(ServicesViewTypes, ColourConversions) {
    // Red sits in the lowest byte, then green, then blue: 51 in the third byte becomes 51 / 255 =
    // 0.2.
    Vector3f v = ColorToVector3f(255 + 256 * 0 + 65536 * 51);
    EXPECT_FLOAT_EQ(v.X, 1.0f);
    EXPECT_FLOAT_EQ(v.Y, 0.0f);
    EXPECT_FLOAT_EQ(v.Z, 0.2f);
    EXPECT_EQ(Vector3fToColor(v), 255 + 65536 * 51);
    // 0.5 * 255 is 127.5 and gives 127; 0.999 * 255 is about 254.7 and gives 254.
    EXPECT_EQ(Vector3fToColor(MakeVector3f(0.5f, 0.999f, 0)), 127 + 256 * 254); // truncated
    Color4f c = MakeColor4f(1, 0, 0, 1);
    // In this form alpha is the top byte and red comes next, so red and blue stand the other way
    // round than in the plain colour above.
    EXPECT_EQ(static_cast<std::uint32_t>(Color4fToARGB(c)), 0xFFFF0000u);
    // The top byte 0x80 is read as alpha, 128 of 255.
    EXPECT_FLOAT_EQ(ColorToColor4f(static_cast<std::int32_t>(0x80000000u)).A, 128 / 255.0f);
    EXPECT_TRUE(SameVector3f(MakeVector3f(1, 2, 3), MakeVector3f(1, 2, 3)));
    // A point is 1/72 inch, so 12 points at 96 dots per inch are 12 * 96 / 72 = 16 pixels.
    EXPECT_EQ(PointsToPixels(12, 96), 16);
}

TEST(ServicesViewTypes, ColourComponentsOutsideTheUnitRangeClamp) {
    // 1.5 and 2 clamp to 255 and -0.2 to 0. Without the clamp an oversized component would spill
    // into its neighbour's byte.
    EXPECT_EQ(Vector3fToColor(MakeVector3f(1.5f, -0.2f, 2)), 0xFF00FF);
    EXPECT_EQ(Vector3fToColor(MakeVector3f(1, 0.5f, 0)), 0x00007FFF);
    EXPECT_EQ(static_cast<std::uint32_t>(Color4fToARGB(MakeColor4f(-1, 1.01f, 0, 3))), 0xFF00FF00u);
}

TEST(ServicesViewTypes, EveryColourSurvivesTheRoundTrip) {
    for (std::int32_t byte = 0; byte < 256; ++byte) {
        // The three bytes differ from one another, so swapped channels would show: byte 0 gives
        // 0x5AFF00. Because the way back truncates, a component landing just under its whole
        // number would come out one too small.
        const std::int32_t color = byte | (255 - byte) << 8 | (byte ^ 0x5A) << 16;
        ASSERT_EQ(Vector3fToColor(ColorToVector3f(color)), color) << byte;
    }
}

TEST(ServicesViewTypes, ResourceRefsFillTheFirstFreeSlot) {
    // Both 0 and -1 mark a free slot. They are filled in order, and once none is left the list
    // grows; the result is the index used, counted from 0.
    RResourceIDs list{3, 0, -1};
    EXPECT_EQ(AddResourceRef(list, 7), 1);
    EXPECT_EQ(AddResourceRef(list, 8), 2);
    EXPECT_EQ(AddResourceRef(list, 9), 3);
    EXPECT_EQ(list, (RResourceIDs{3, 7, 8, 9}));
}

TEST(ServicesViewTypes, LayerTable) {
    TLayerTable layers;
    // The last argument is the id wanted, and 0 leaves the choice to the table.
    EXPECT_EQ(layers.RegisterLayer("Main", 5, 1), 1);
    // A name already held gives its id again and adds no layer.
    EXPECT_EQ(layers.RegisterLayer("Main", 0, 0), 1);
    EXPECT_EQ(layers.RegisterLayer("A", 1, 0), 2);
    EXPECT_EQ(layers.RegisterLayer("B", 0, 10), 10);
    // The next id follows the highest one handed out, here 10, and does not fill the gap from 3 to
    // 9.
    EXPECT_EQ(layers.RegisterLayer("C", 0, 0), 11);
    EXPECT_EQ(layers.RegisterLayer("Twin", 0, 10), 12); // an id in use is not handed out twice
    // Layer 1 cannot be deleted, as the next line shows.
    layers.DeleteLayer(1);
    EXPECT_NE(layers.FindLayer(1), nullptr);
    layers.DeleteLayer(2);
    layers.DeleteLayer(10);
    EXPECT_EQ(layers.FindLayer(2), nullptr);
    EXPECT_EQ(layers.FindLayerByName("A"), nullptr); // a freed slot is no layer, whatever its name
    // The freed ids 2 and 10 are not given out again: after 12 comes 13.
    EXPECT_EQ(layers.RegisterLayer("D", 0, 0), 13);
    EXPECT_EQ(layers.Layers()[2].Name, "D"); // the later free slot is reused
    EXPECT_TRUE(layers.IsLayerVisible(1));
    EXPECT_FALSE(layers.IsLayerVisible(99));
    // Only the two lowest bits are options, so the third bit of 7 is dropped and 3 remains, in
    // both directions.
    EXPECT_EQ(IntToLayerOptions(7), kLayerVisible | kLayerLocked);
    EXPECT_EQ(LayerOptionsToInt(7), 3);
}

// A layer deleted and registered again lands in a later free slot: its name finds the new one, not
// the freed slot before it. Deleting the current layer sends new atoms to Main.
TEST(ServicesViewTypes, LayersThatComeBackAndTheCurrentLayer) {
    TLayerTable layers;
    layers.RegisterLayer("Main", 5, 1);
    layers.RegisterLayer("A", 1, 0);
    layers.RegisterLayer("B", 1, 0);
    layers.CurrentLayer = 3;
    layers.DeleteLayer(2);
    layers.DeleteLayer(3);
    EXPECT_EQ(layers.CurrentLayer, 1);
    // Slots 1 and 2 are both free and the later one is taken, so the freed slot that once held A
    // lies before the new A. The id moves on to 4.
    EXPECT_EQ(layers.RegisterLayer("A", 1, 0), 4);
    ASSERT_NE(layers.FindLayerByName("A"), nullptr);
    EXPECT_EQ(layers.FindLayerByName("A")->Id, 4);
}

TEST(ServicesViewTypes, EngineGlobalsPushPopAndForget) {
    TEngineGlobals g;
    // These addresses serve only to tell two engines apart; no engine lives there, so the globals
    // must compare them and never follow them.
    auto* a = reinterpret_cast<IDrawEngine*>(0x10);
    auto* b = reinterpret_cast<IDrawEngine*>(0x20);
    g.SetCurrent2DEngine(a);
    g.PushCurrentEngines();
    g.SetCurrent3DEngine(b);
    // Current follows whichever engine was set last, 2D or 3D.
    EXPECT_EQ(g.Current, b);
    // The pop restores the whole saved level, so Current3D goes back to null because it was null
    // at the push.
    g.PopCurrentEngines();
    EXPECT_EQ(g.Current, a);
    EXPECT_EQ(g.Current3D, nullptr);
    g.SetActive2DEngine(a);
    // Forgetting clears every place that holds the engine, not just the active one; a pointer left
    // over would dangle once the engine is gone.
    g.Forget(a);
    EXPECT_EQ(g.Active2D, nullptr);
    EXPECT_EQ(g.LastActive, nullptr);
    EXPECT_EQ(g.Current2D, nullptr);
    // An engine that leaves while a saved level holds it is not restored by the pop.
    g.SetCurrent2DEngine(b);
    g.PushCurrentEngines();
    g.SetCurrent2DEngine(a);
    g.Forget(b);
    // The saved level held b, now forgotten, so the pop yields null. It does not keep a, which was
    // set after the push.
    g.PopCurrentEngines();
    EXPECT_EQ(g.Current2D, nullptr);
    EXPECT_EQ(g.Current, nullptr);
}

// A fault of the program's own raised from an arithmetic fault's class still counts as that fault.
class EOwnOverflow : public std::overflow_error {
public:
    using std::overflow_error::overflow_error;
};

TEST(ServicesViewTypes, RuntimeExceptions) {
    // What counts is the exact family, not the broad standard base: overflow_error and
    // domain_error are run-time faults, while their bases runtime_error and logic_error are not.
    // Classes derived from a listed one count as well, as EOwnOverflow shows.
    const struct {
        const char* Name;
        std::exception_ptr Error;
        bool Runtime;
    } cases[] = {
        {"allocation", std::make_exception_ptr(std::bad_alloc()), true},
        {"conversion", std::make_exception_ptr(EConvertError("\"x\" is not a valid number")), true},
        {"overflow", std::make_exception_ptr(std::overflow_error("Floating point overflow")), true},
        {"underflow", std::make_exception_ptr(std::underflow_error("Floating point underflow")), true},
        {"range", std::make_exception_ptr(std::range_error("Range check error")), true},
        {"division by zero", std::make_exception_ptr(std::domain_error("Division by zero")), true},
        {"derived from overflow", std::make_exception_ptr(EOwnOverflow("x")), true},
        {"abstract call", std::make_exception_ptr(EAbstractError("Abstract operation ITexture.Bind called.")), true},
        {"other logic error", std::make_exception_ptr(std::logic_error("x")), false},
        {"drawing layer's own", std::make_exception_ptr(E2DException("x")), false},
        {"plain run-time error", std::make_exception_ptr(std::runtime_error("x")), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsRuntimeException(c.Error), c.Runtime) << c.Name;
}

TEST(HeadlessViews, NoViewsExist) {
    HeadlessViewServices views;
    EXPECT_TRUE(views.DrawEngines().empty());
    // Asking for any kind of engine gives null rather than an exception, so callers must check the
    // result.
    EXPECT_EQ(views.FindDrawEngine(1, TEngineKind::Any), nullptr);
    EXPECT_EQ(views.Engines().Active2D, nullptr);
    EXPECT_EQ(views.GetIconTexture(1), 0);
    EXPECT_EQ(views.ShowAddIconForm(false), 0); // the dialog is cancelled
    EXPECT_NO_THROW(views.AnimClassFactory().Initialize());
}

// Cameras and lights exist without a display, as data that scripts set and read.
TEST(HeadlessViews, CamerasAndLightsAreData) {
    HeadlessViewServices views;
    IAnimClassFactory& factory = views.AnimClassFactory();
    // A braced list is evaluated from left to right, so the indexes below match the order of
    // creation.
    const std::vector<TAnimObject*> made{factory.CreateCamera(), factory.CreateTargetCamera(),
                                         factory.CreateDirectionalLight(), factory.CreateOmniLight(),
                                         factory.CreateSpotLight()};
    EXPECT_NE(dynamic_cast<TCamera*>(made[0]), nullptr);
    EXPECT_NE(dynamic_cast<TTargetCamera*>(made[1]), nullptr);
    EXPECT_NE(dynamic_cast<TDirectionalLight*>(made[2]), nullptr);
    EXPECT_NE(dynamic_cast<TOmniLight*>(made[3]), nullptr);
    EXPECT_NE(dynamic_cast<TSpotLight*>(made[4]), nullptr);
    // The factory hands over raw pointers, and the caller has to release each one.
    for (TAnimObject* object : made) object->Release();
}

// Every object of the views notes its kind in Freed as it goes.
template <class Logged>
class TNoted : public Logged {
public:
    TNoted(const std::string& kind, testing::TFactoryLog& log) : Logged(kind, log), Kind_(kind), Log_(log) {}
    // Runs before the base class destructor, so the note is made as soon as the object begins to
    // go. The log is held by reference and must still be alive then.
    ~TNoted() override { Log_.Lines.push_back(Kind_); }

private:
    std::string Kind_;
    testing::TFactoryLog& Log_;
};

// Has its own class because THeadlessDrawText is not built from a kind and a log, as TNoted
// expects of its base.
class TNotedFonts : public THeadlessDrawText {
public:
    explicit TNotedFonts(testing::TFactoryLog& log) : Log_(log) {}
    ~TNotedFonts() override { Log_.Lines.push_back("fonts"); }

private:
    testing::TFactoryLog& Log_;
};

class TNotedCamera : public TCamera {
public:
    explicit TNotedCamera(testing::TFactoryLog& log) : Log_(log) {}
    ~TNotedCamera() override { Log_.Lines.push_back("camera"); }

private:
    testing::TFactoryLog& Log_;
};

// Replaces only the four creators whose products are checked for their order; each returns a new
// object that the views then own.
class TNotingFactory : public testing::TLoggingFactory {
public:
    TNotingFactory(TUnavailableReporter& reporter, testing::TFactoryLog& log)
        : TLoggingFactory(reporter, log), Log_(log) {}
    IVectorImage* CreateVectorImage(const std::string&) override {
        return new TNoted<testing::TLoggingVectorImage>("icon", Log_);
    }
    ITexture* CreateTexture(const std::string&) override { return new TNoted<testing::TLoggingTexture>("texture", Log_); }
    IMaterial* CreateMaterial() override { return new TNoted<testing::TLoggingMaterial>("material", Log_); }
    IModel3D* CreateModel3D(const std::string&) override { return new TNoted<testing::TLoggingModel>("model", Log_); }

private:
    testing::TFactoryLog& Log_;
};

class TNotingViews : public HeadlessViewServices {
public:
    TNotingViews(TUnavailableReporter& reporter, testing::TFactoryLog& log)
        : HeadlessViewServices(std::make_unique<TNotingFactory>(reporter, log)) {
        SetTextureFonts(new TNotedFonts(log));
        Icons2D().AddIcon("plan.dxf", "Plan", {});
        // The texture comes before the material, because the material stores the texture's id.
        const std::int32_t wood = Textures().AddTexture("wood.jpg", "Wood", 0, 0, 255, 255);
        TMaterialSettings settings;
        settings.TextureId = wood;
        Materials().AddMaterial("Oak", settings);
        Models3D().AddModel("hall.3ds", "Hall", std::nullopt);
        // The views own the cameras in this list and free them, as the test below expects of both
        // ways out.
        Globals().Cameras.push_back(new TNotedCamera(log));
    }
};

// Drawings and 3D models write with the texture fonts, models and materials hold textures, and the
// views hold the script cameras: at shutdown, and when the services go without one, whatever uses
// a resource goes before it.
TEST(HeadlessViews, WhatUsesAResourceIsFreedBeforeIt) {
    // Each pair names the user first and the thing it uses second.
    const std::pair<std::string, std::string> uses[] = {
        {"icon", "fonts"}, {"model", "fonts"}, {"model", "texture"}, {"material", "texture"}, {"camera", "fonts"},
    };
    for (const bool byShutdown : {true, false}) {
        SCOPED_TRACE(byShutdown ? "shutdown" : "services freed");
        // The reporter and the log are declared before the views so that they are destroyed after
        // them. In the shutdown round the views object itself lives on to the end of the loop
        // body.
        TUnavailableReporter reporter;
        testing::TFactoryLog log;
        auto views = std::make_unique<TNotingViews>(reporter, log);
        // Filling the views has already written lines; they are dropped so that only the freeing
        // is searched.
        log.Lines.clear();
        if (byShutdown)
            views->ReleaseViews();
        else
            views.reset();
        const std::vector<std::string>& freed = log.Lines;
        const auto at = [&freed](const std::string& kind) { return std::find(freed.begin(), freed.end(), kind); };
        for (const auto& [user, used] : uses) {
            // Both kinds must be found first: a missing one gives end(), and a missing resource
            // would then pass the order check below without having been freed at all.
            ASSERT_NE(at(user), freed.end()) << user;
            ASSERT_NE(at(used), freed.end()) << used;
            EXPECT_LT(at(user), at(used)) << user << " uses " << used;
        }
        // Order alone does not show a leak; this count must be back at zero on both ways out.
        EXPECT_EQ(log.Living, 0);
    }
}

TEST(ServicesViewTypes, ClassesByExtensionIgnoreLetterCase) {
    EXPECT_EQ(VectorImageClassOf(".EMF"), TVectorImageClass::MetaFile);
    EXPECT_EQ(VectorImageClassOf(".Wmf"), TVectorImageClass::MetaFile);
    EXPECT_EQ(VectorImageClassOf(".dxf"), TVectorImageClass::DxfDrawing);
    // The same extension names a drawing above and a model here, so the class depends on which
    // function is asked.
    EXPECT_EQ(Model3DClassOf(".DXF"), TModel3DClass::DxfModel);
    EXPECT_EQ(Model3DClassOf(".wrl"), TModel3DClass::Vrml);
    EXPECT_EQ(Model3DClassOf(".3Ds"), TModel3DClass::ThreeDS);
    struct Case {
        std::function<void()> Ask;
        std::string Message;
    };
    for (const Case& c :
         {Case{[] { VectorImageClassOf(""); }, "There is no vectorimage object available for extension ''."},
          Case{[] { VectorImageClassOf("wmf"); }, "There is no vectorimage object available for extension 'wmf'."},
          Case{[] { Model3DClassOf(".obj"); }, "There is no Model3D object available for extension '.obj'."}}) {
        try {
            c.Ask();
            // Reached only when no exception was thrown.
            ADD_FAILURE() << c.Message;
        } catch (const EOGLAnimClassFactory& e) {
            EXPECT_EQ(e.what(), c.Message);
        }
    }
}

TEST(HeadlessViews, FactoryMakesNoDrawingObjectsButChecksExtensions) {
    HeadlessViewServices views;
    IAnimClassFactory& factory = views.AnimClassFactory();
    EXPECT_EQ(factory.CreateScreen3D(), nullptr);
    EXPECT_EQ(factory.CreateVectorImage(".emf"), nullptr);
    // Sprites are not checked by extension: the unknown .xyz gives null, where the vector image
    // and model calls below throw.
    EXPECT_EQ(factory.CreateSprite(".xyz"), nullptr);
    EXPECT_THROW(factory.CreateVectorImage(".bmp"), EOGLAnimClassFactory);
    EXPECT_THROW(factory.CreateModel3D(""), EOGLAnimClassFactory);
}

TEST(HeadlessViews, ResourceListsKeepRecords) {
    HeadlessViewServices views;
    T2DIcons& icons = views.Icons2D();
    // Ids count from 1, which leaves 0 free to mean no icon.
    std::int32_t id = icons.AddIcon("pics/Box.BMP", "Box", NewResourceExtraInfo(1));
    EXPECT_EQ(id, 1);
    EXPECT_EQ(icons.AddIcon("pics/Box.BMP", "Box", {}), 1);
    EXPECT_EQ(icons.AddIcon("other.bmp", "Box", {}), 1); // a held name gives its id
    EXPECT_EQ(icons.AddIcon("plan.wmf", "Plan", {}), 2);
    EXPECT_EQ(icons.Get(2)->VectorFlag, 1);
    EXPECT_EQ(icons.GetFileName(1), "pics/Box.BMP");
    // The two repeated calls passed empty extra info, yet the first record keeps its own: a held
    // name changes nothing.
    EXPECT_EQ(ResourceExtraInfoKind(icons.Get(1)->ExtraInfo), 1);
    // An id beyond the list gives an empty name instead of an exception.
    EXPECT_EQ(icons.GetName(3), "");
    EXPECT_FALSE(icons.Exists(0));
    EXPECT_EQ(icons.IndexOfName("Plan"), 2);
    EXPECT_THROW(icons.AddIcon("a.txt", "T", {}), MMException);

    EXPECT_THROW(views.Textures().AddTexture("a.wmf", "W", 0, 0, 255, 255), MMException);
    // The refused texture before this took no id, so the first accepted one still gets 1. Models
    // behave the same way below.
    EXPECT_EQ(views.Textures().AddTexture("a.jpg", "J", 64, 64, 255, 255), 1);
    EXPECT_THROW(views.Models3D().AddModel("a.obj", "O", std::nullopt), MMException);
    EXPECT_EQ(views.Models3D().AddModel("a.3ds", "M", std::nullopt), 1);
    EXPECT_EQ(views.Materials().AddMaterial("Steel", {}), views.Materials().AddMaterial("Steel", {}));
    EXPECT_THROW(views.Sounds().AddSound("a.wav", "S", false), MMException);
    // Starts the lists afresh, so the two icons are gone and ids from before mean nothing any
    // more.
    views.CreateResourceLists();
    EXPECT_EQ(views.Icons2D().Count(), 0);
}

TEST(HeadlessViews, TextureFontTable) {
    THeadlessDrawText fonts;
    EXPECT_THROW(fonts.AddFont("", 10, false), EAnimEngine);
    EXPECT_THROW(fonts.AddFont("Arial", 0, false), EAnimEngine);
    int id = fonts.AddFont("Arial", 10, true);
    EXPECT_EQ(fonts.FindFont("Arial", 10, true), id);
    // The flag is part of the match: the same name and size without it is another font, and 0
    // means none was found.
    EXPECT_EQ(fonts.FindFont("Arial", 10, false), 0);
}

} // namespace
} // namespace kq
