/*
 * Runs light scripts through the interpreter and checks what they leave in the table of script
 * lights and in the four-slot screen of a recording 3D view. The first fixture installs view
 * services whose factory makes lights that remember their settings, so a value set by script can
 * be read back by script and from the light object. Script lights are numbered from 1: light n is
 * Lights[n - 1], and the tests compare that pointer with the slot of the view. A second fixture
 * runs such scripts on the headless services, where no view is open.
 */
#include "builtins/lights_3d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "kernel/base/lang_texts.h"
#include "kernel/services/headless_view_services.h"
#include "kernel/services/service_registry.h"
#include "tests/builtins/recording_views.h"
#include "tests/builtins/script_test_fixture.h"

namespace kq {
namespace {

// Lights that keep what they are given (colours start at (0, 0, 0, 1)).
template <class Base> class TKeptLightOf : public Base {
public:
    Color4f Ambient() const override { return Ambient_; }
    Color4f Diffuse() const override { return Diffuse_; }
    Color4f Specular() const override { return Specular_; }
    bool Enabled() const override { return Enabled_; }
    void SetEnabled(bool on) override { Enabled_ = on; }
    // Copies the three colours only: the enabled flag, and the position or direction of a derived
    // light, stay as they were.
    void Assign(const ILight& other) override {
        Ambient_ = other.Ambient();
        Diffuse_ = other.Diffuse();
        Specular_ = other.Specular();
    }
    void SetAmbient(const Color4f& c) override { Ambient_ = c; }
    void SetDiffuse(const Color4f& c) override { Diffuse_ = c; }
    // The RGB setters keep the alpha already stored: a light that starts at (0, 0, 0, 1) and gets
    // (1, 0, 0) ends at (1, 0, 0, 1).
    void SetAmbientRGB(const Vector3f& c) override { Ambient_ = {c.X, c.Y, c.Z, Ambient_.A}; }
    void SetDiffuseRGB(const Vector3f& c) override { Diffuse_ = {c.X, c.Y, c.Z, Diffuse_.A}; }
    void SetSpecularRGB(const Vector3f& c) override { Specular_ = {c.X, c.Y, c.Z, Specular_.A}; }

private:
    Color4f Ambient_{0, 0, 0, 1}, Diffuse_{0, 0, 0, 1}, Specular_{0, 0, 0, 1};
    // Starts switched on, so a 0 read from a new script light shows that creating it switched the
    // light off.
    bool Enabled_ = true;
};

class TKeptOmni : public TKeptLightOf<IOmniLight> {
public:
    Vector3f Position() const override { return P; }
    float Attenuation() const override { return A; }
    void SetAttenuation(float v) override { A = v; }
    void SetPosition(const Vector3f& p) override { P = p; }
    Vector3f P;
    float A = 0;
};

class TKeptDirectional : public TKeptLightOf<IDirectionalLight> {
public:
    Vector3f Direction() const override { return D; }
    void SetDirection(const Vector3f& d) override { D = d; }
    Vector3f D;
};

class TKeptSpot : public TKeptLightOf<ISpotLight> {
public:
    Vector3f Position() const override { return P; }
    Vector3f Direction() const override { return D; }
    float Attenuation() const override { return 0; }
    float CutOff() const override { return C; }
    float Exponent() const override { return 0; }
    void SetDirection(const Vector3f& d) override { D = d; }
    // Limits the angle from above only: 120 is stored as 90, 45 stays 45.
    void SetCutOff(float c) override { C = std::min(c, 90.0f); }
    void SetExponent(float) override {}
    void SetPosition(const Vector3f& p) override { P = p; }
    void SetAttenuation(float) override {}
    Vector3f P, D;
    float C = 90;
};

class TLightFactory : public THeadlessAnimClassFactory {
public:
    TLightFactory() : THeadlessAnimClassFactory(Reporter) {}
    IDirectionalLight* CreateDirectionalLight() override { return new TKeptDirectional; }
    IOmniLight* CreateOmniLight() override { return new TKeptOmni; }
    ISpotLight* CreateSpotLight() override { return new TKeptSpot; }
    TUnavailableReporter Reporter;
};

// A screen with a table of four light slots, as the real screen keeps them.
class TSlotScreen : public testing::TRecordingScreen3D {
public:
    using TRecordingScreen3D::TRecordingScreen3D;
    ~TSlotScreen() override { ClearLights(); }
    ILight* Slots[4] = {};
    ILight* LightAt(int slot) const override { return Slots[slot]; }
    int LightSlotCount() const override { return 4; }
    ILight* GetLight() const override {
        for (ILight* light : Slots)
            if (light) return light;
        return nullptr;
    }
    int AddLight(ILight* light, int index) override {
        // With -1 the first empty slot is taken; when all four are occupied, find returns the end
        // of the array and index becomes 4.
        if (index == -1) index = static_cast<int>(std::find(Slots, Slots + 4, nullptr) - Slots);
        // Thrown before any reference or slot changes, so a refused light leaves this table as it
        // was.
        if (index == 4) throw std::runtime_error("Current OpenGL cannot handle more than 4 lights.");
        if (Slots[index]) Slots[index]->Release();
        // Each occupied slot holds one reference of its own, which is released when the slot is
        // emptied or gets another light.
        light->AddRef();
        Slots[index] = light;
        return index;
    }
    void RemoveLight(int index) override {
        // The slot must hold a light, as the pointer is used without a test; ClearLights skips the
        // empty slots for that reason.
        Slots[index]->Release();
        Slots[index] = nullptr;
    }
    void RemoveLightObject(ILight* light) override {
        for (int i = 0; i < 4; ++i)
            if (Slots[i] == light) RemoveLight(i);
    }
    void ClearLights() override {
        for (int i = 0; i < 4; ++i)
            if (Slots[i]) RemoveLight(i);
    }
    void ReplaceLight(ILight* old, ILight* fresh) override {
        for (ILight*& slot : Slots)
            if (slot == old) {
                // The new light is referenced before the old one is released, so passing the same
                // light as both cannot destroy it in between.
                fresh->AddRef();
                old->Release();
                slot = fresh;
            }
    }
};

class TLightViewServices : public testing::TRecordingViewServices {
public:
    IAnimClassFactory& AnimClassFactory() override { return Factory; }
    const std::vector<IDrawEngine*>& DrawEngines() const override { return Open; }
    TLightFactory Factory;
};

class LightsTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        auto views = std::make_unique<TLightViewServices>();
        services_ = views.get();
        previous_ = InstallViewServices(std::move(views));
        services_->Open = {&View};
        services_->Engines().Active3D = &View;
    }
    void TearDown() override {
        // Without a number the call destroys all script lights; it runs while these services and
        // their view are still installed, so the screen's slots are emptied through them.
        Run("DestroyLight");
        InstallViewServices(std::move(previous_));
        ScriptTest::TearDown();
    }
    // For scripts that must succeed: a report fails the test and the script is quoted. Scripts
    // expected to report go through Run, followed by TakeErrors.
    long double Value(const std::string& script) {
        const long double value = Run(script).Number;
        EXPECT_TRUE(TakeErrors().empty()) << script;
        return value;
    }

    // Members are built in the order declared: the screen and the view take the log, and the view
    // takes the screen, so this order must stay.
    testing::TViewLog Log;
    TSlotScreen Screen{"screen", Log};
    testing::TRecording3DView View{"3D", Log, 2, Screen};
    TLightViewServices* services_ = nullptr;

private:
    std::unique_ptr<ViewServices> previous_;
};

TEST_F(LightsTest, ScriptLightsReachEveryViewAndReuseEntries) {
    EXPECT_EQ(Value("CreateLight(5)"), 1);
    EXPECT_EQ(Value("LightMode(1)"), 2); // above 2 is omni
    EXPECT_EQ(Value("CreateLight(1)"), 2);
    EXPECT_EQ(Screen.Slots[1], services_->Globals().Lights[1]);
    // Frees entry 1 and slot 0 but leaves light 2 in place, so the next light gets number 1 again
    // instead of 3.
    Value("DestroyLight(1)");
    EXPECT_EQ(Screen.Slots[0], nullptr);
    EXPECT_EQ(Value("CreateLight(0)"), 1);
    // The flag is the light's own, the one the views read when they switch their lights on.
    const ILight& light = *services_->Globals().Lights[0];
    EXPECT_EQ(Value("LightEnabled(1)"), 0);
    EXPECT_FALSE(light.Enabled());
    Value("SetLightEnabled(1, 1)");
    EXPECT_EQ(Value("LightEnabled(1)"), 1);
    EXPECT_TRUE(light.Enabled());
    EXPECT_EQ(Value("LightEnabled(7)"), -1);
    Run("CreateLight(-1)");
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{GetLangText(3023) +
                                                     " \"CreateLight\":CreateLight, programmer error"});
}

// A light that an open view has no slot for is refused, and nothing of it stays: no entry, no count,
// no slot of another view; the next light takes the entry it would have had.
TEST_F(LightsTest, ALightAViewRefusesLeavesNothingBehind) {
    TSlotScreen full{"full", Log};
    testing::TRecording3DView other{"other 3D", Log, 3, full};
    ILight* own = services_->Factory.CreateOmniLight();
    full.AddLight(own, 0); // the other view holds a light of its own
    own->Release();
    services_->Open = {&View, &other};
    // Slot 0 of the other view is taken, so these three fill its slots 1 to 3, while the first
    // view uses 0 to 2 and keeps slot 3 free.
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(Value("CreateLight(2)"), i);
    Run("CreateLight(2)"); // the view takes it in its last slot, the other view has none left
    const std::vector<std::string> errors = TakeErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Current OpenGL cannot handle more than 4 lights."), std::string::npos) << errors[0];
    EXPECT_EQ(Screen.Slots[3], nullptr) << "the view that took it gave it back";
    EXPECT_EQ(services_->Globals().LightCount, 3);
    EXPECT_EQ(services_->Globals().Lights.size(), 3u);
    full.RemoveLight(0);
    EXPECT_EQ(Value("CreateLight(2)"), 4);
    EXPECT_EQ(full.Slots[0], services_->Globals().Lights[3]);
    // The extra view and its screen are locals, so the lights are destroyed and the list is cut
    // back to the fixture's view before they go out of scope; TearDown runs another script after
    // that.
    Run("DestroyLight");
    services_->Open = {&View};
}

TEST_F(LightsTest, ColoursReadBackWithAlphaOnTop) {
    Value("CreateLight(2)");
    // -16777216 is 0xFF000000 as a signed 32-bit number: full alpha in the top byte over the black
    // a new light starts with.
    EXPECT_EQ(Value("LightColor(1, 1)"), -16777216);
    // Colours go in with red in the lowest byte but come back with red just below alpha: 255 is
    // 0x000000FF, and -65536 is 0xFFFF0000.
    Value("SetLightColor(255, 1, 1)");
    EXPECT_EQ(Value("LightColor(1, 1)"), -65536);
    EXPECT_EQ(Value("LightColor(4, 1)"), 0);
}

TEST_F(LightsTest, KindDecidesWhatALightTakes) {
    Value("CreateLight(0)");
    // Run and not Value, because both position calls must report an error; the count of 2 covers
    // the setter and the reader.
    Run("SetLightPosition(1, 2, 3, 1)");
    Run("LightPosition(0, 1)");
    EXPECT_EQ(TakeErrors().size(), 2u); // a directional light has no position
    Value("SetLightDirection(0, 0, -1, 1)");
    EXPECT_EQ(Value("LightDirection(2, 1)"), -1);
    Value("CreateLight(2)");
    Value("SetLightPosition(1, 2, 3, 2)");
    EXPECT_EQ(Value("LightPosition(1, 2)"), 2);
    EXPECT_EQ(Value("LightPosition(5, 2)"), 0);
    Value("SetLightColor(255, 1, 2)");
    // Mode first, light number second. The number and the colour must outlive the change, and the
    // table and the slot must still point to one and the same light.
    Value("SetLightMode(1, 2)"); // the omni light becomes a spot light in the view too
    EXPECT_EQ(Value("LightMode(2)"), 1);
    EXPECT_EQ(Value("LightColor(1, 2)"), -65536);
    EXPECT_EQ(Screen.Slots[1], services_->Globals().Lights[1]);
    Value("SetLightCutoff(30, 2)");
    EXPECT_EQ(Value("LightCutoff(2)"), 30);
    EXPECT_EQ(Value("LightX"), 0); // the first light of the view is directional
}

TEST_F(LightsTest, SlotLightsOfTheActiveView) {
    Value("vrLight(2, 255, 1, 2, 3, 1, 0, 0, 0, 45)");
    auto* spot = dynamic_cast<TKeptSpot*>(Screen.Slots[2]);
    ASSERT_NE(spot, nullptr);
    EXPECT_EQ(spot->C, 45);
    EXPECT_EQ(Value("LightZ"), 3);
    Value("vrLight(2, 65280, 4, 5, 6, 1)"); // the same kind is changed in place
    EXPECT_EQ(Screen.Slots[2], spot);
    // 65280 is 0x00FF00, a full green in the second byte.
    EXPECT_EQ(spot->Diffuse().G, 1);
    EXPECT_EQ(Value("LightY"), 5);
    // Both levels are percentages: 30 gives an ambient of 0.3 and 80 a diffuse of 0.8.
    Value("SetLightLevel(30, 80)");
    EXPECT_FLOAT_EQ(spot->Ambient().R, 0.3f);
    EXPECT_FLOAT_EQ(spot->Diffuse().B, 0.8f);
    // Colour 0 empties the slot; the spot pointer must not be used after this.
    Value("vrLight(2, 0)");
    EXPECT_EQ(Screen.Slots[2], nullptr);
    Value("CreateLight(2)");
    Value("DestroyLight");
    EXPECT_EQ(Screen.GetLight(), nullptr);
    EXPECT_EQ(services_->Globals().LightCount, 0);
}

// A closed view leaves an empty slot in the list of open views: the script lights pass it by.
TEST_F(LightsTest, ClosedViewsLeaveSlotsTheLightsPassBy) {
    // Empty entries stand before and after the view, so stopping at the first one would miss it.
    services_->Open = {nullptr, &View, nullptr};
    EXPECT_EQ(Value("CreateLight(2)"), 1);
    EXPECT_EQ(Screen.Slots[0], services_->Globals().Lights[0]);
    Value("SetLightMode(1, 1)");
    EXPECT_EQ(Screen.Slots[0], services_->Globals().Lights[0]);
    Value("DestroyLight(1)");
    EXPECT_EQ(Screen.Slots[0], nullptr);
    Value("CreateLight(0)");
    Value("DestroyLight");
    EXPECT_EQ(Screen.GetLight(), nullptr);
}

// Without a display the windowless services make the script lights as data: they are set and read
// as with a view, nothing is lit, and shutdown frees them.
class WindowlessLightsTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        previous_ = InstallViewServices(std::make_unique<HeadlessViewServices>());
    }
    void TearDown() override {
        // Frees the lights the test left behind; the table is checked while these services are
        // still installed, since it belongs to them.
        Views().ReleaseViews();
        EXPECT_TRUE(Views().Globals().Lights.empty());
        EXPECT_EQ(Views().Globals().LightCount, 0);
        InstallViewServices(std::move(previous_));
        ScriptTest::TearDown();
    }

private:
    std::unique_ptr<ViewServices> previous_;
};

TEST_F(WindowlessLightsTest, ScriptLightsAreSetAndReadBack) {
    // The rows form one session and depend on their order: once light 1 is destroyed its flag
    // reads -1, and the next CreateLight returns 1 although light 2 is still there.
    const std::pair<const char*, long double> cases[] = {
        {"CreateLight(5)", 1},
        {"LightMode(1)", 2},
        {"LightEnabled(1)", 0},
        {"LightColor(1, 1)", -16777216},
        {"SetLightColor(255, 1, 1)", 0},
        {"LightColor(1, 1)", -65536},
        {"SetLightPosition(7, 8, 9, 1)", 0},
        {"LightPosition(2, 1)", 9},
        {"SetLightEnabled(1, 1)", 0},
        {"LightEnabled(1)", 1},
        {"SetLightMode(1, 1)", 0},
        {"LightMode(1)", 1},
        {"LightColor(1, 1)", -65536},
        {"SetLightCutoff(30, 1)", 0},
        {"LightCutoff(1)", 30},
        {"CreateLight(0)", 2},
        {"SetLightDirection(0, 0, -1, 2)", 0},
        {"LightDirection(2, 2)", -1},
        {"DestroyLight(1)", 0},
        {"LightEnabled(1)", -1},
        {"CreateLight(2)", 1},
        {"LightX", 0}, // no view: no light of a view
    };
    for (const auto& [script, value] : cases) {
        EXPECT_NEAR(Run(script).Number, value, 1e-4) << script;
        EXPECT_TRUE(TakeErrors().empty()) << script;
    }
}

} // namespace
} // namespace kq
