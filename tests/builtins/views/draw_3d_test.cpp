/*
 * Runs the 3D drawing built-ins from scripts and compares the exact sequence of calls they make on
 * a recording screen. The screen, the models and the text drawer write into one shared log, so the
 * order between matrix, solid, model and text calls can be checked too. Material built-ins work on
 * stored materials, where a locked one has to be detached before a change takes effect. The view
 * counts as drawing while Current3D points at it; clearing that pointer shows what the built-ins
 * do without a drawing view.
 */
#include "builtins/draw_3d.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kernel/base/lang_texts.h"
#include "kernel/services/service_registry.h"
#include "tests/builtins/recording_views.h"
#include "tests/builtins/script_test_fixture.h"

namespace kq {
namespace {

using testing::TViewLog;

// A material that keeps what it is given; shared ones refuse changes like the real ones.
class TKeptMaterial : public IMaterial {
public:
    Vector3f Diffuse_, Emission_, Specular_, Ambient_;
    float Shininess_ = 0, Transparency_ = 0;
    bool Solid_ = true, CullFaces_ = true;

    Vector3f Diffuse() const override { return Diffuse_; }
    Vector3f Emission() const override { return Emission_; }
    Vector3f Specular() const override { return Specular_; }
    Vector3f Ambient() const override { return Ambient_; }
    float Shininess() const override { return Shininess_; }
    float Transparency() const override { return Transparency_; }
    ITexture* Texture() const override { return nullptr; }
    std::uint8_t ShadeModel() const override { return 1; }
    bool Solid() const override { return Solid_; }
    bool CullingEnabled() const override { return true; }
    bool CullFaces() const override { return CullFaces_; }
    void SetShininess(float v) override { Change([&] { Shininess_ = v; }); }
    void SetTransparency(float v) override { Change([&] { Transparency_ = v; }); }
    void SetTexture(ITexture*) override {}
    void SetShadeModel(std::uint8_t) override {}
    void SetSolid(bool b) override { Change([&] { Solid_ = b; }); }
    void SetCullingEnabled(bool) override {}
    void SetCullFaces(bool b) override { Change([&] { CullFaces_ = b; }); }
    void SetDiffuse(const Vector3f& c) override { Change([&] { Diffuse_ = c; }); }
    void SetEmission(const Vector3f& c) override { Change([&] { Emission_ = c; }); }
    void SetSpecular(const Vector3f& c) override { Change([&] { Specular_ = c; }); }
    void SetAmbient(const Vector3f& c) override { Change([&] { Ambient_ = c; }); }
    void SetAmbientAndDiffuse(const Vector3f& c) override { Change([&] { Ambient_ = Diffuse_ = c; }); }

private:
    // A change to a locked material is dropped silently, so a built-in that forgets to detach
    // first shows up as a missing value in the copy.
    template <class F> void Change(F f) {
        if (!Locked) f();
    }
};

// Logs every drawing call with its values.
class TDrawingScreen : public testing::TRecordingScreen3D {
public:
    using TRecordingScreen3D::TRecordingScreen3D;
    TKeptMaterial* Kept = nullptr;
    TKeptMaterial* KeptCopy = nullptr;
    IMaterial* CurrentMaterial() const override { return Kept; }
    // Copies the current material into the spare one and makes that current, so later changes no
    // longer reach the shared original. The call is logged, which lets tests see when a built-in
    // detaches.
    void DetachMaterial() override {
        Write("DetachMaterial");
        *KeptCopy = *Kept;
        // The copy may have taken over the lock from a shared original and would then refuse the
        // very change it was made for.
        KeptCopy->Locked = false;
        Kept = KeptCopy;
    }
    void PushMatrix() override { Write("Push"); }
    void PopMatrix() override { Write("Pop"); }
    void Translate(float x, float y, float z) override { Write("Translate", {x, y, z}); }
    void Rotate(float a, float x, float y, float z) override { Write("Rotate", {a, x, y, z}); }
    void Scale(float x, float y, float z) override { Write("Scale", {x, y, z}); }
    void DrawBox(float x, float y, float z) override { Write("DrawBox", {x, y, z}); }
    // The two byte arguments are converted to float because the log takes one list of floats. The
    // values keep the order of the parameters.
    void DrawCone(std::uint8_t m, std::uint8_t a, float h, float r1, float r2, float r3, float r4, float s) override {
        Write("DrawCone", {float(m), float(a), h, r1, r2, r3, r4, s});
    }
    void DrawCylinder(std::uint8_t m, std::uint8_t a, float h, float rx, float ry, float s) override {
        Write("DrawCylinder", {float(m), float(a), h, rx, ry, s});
    }
    void DrawSphere(float a, float b, float c, float lon, float lat) override {
        Write("DrawSphere", {a, b, c, lon, lat});
    }
    void DrawPlane(const Vector3f& a, const Vector3f& b, const Vector3f*) override {
        Write("DrawPlane", {a.X, a.Y, a.Z, b.X, b.Y, b.Z});
    }
    // One coordinate per corner is enough to tell the corners apart: X of the first, Y of the
    // second and Z of the third.
    void DrawTriangle(const Vector3f& a, const Vector3f& b, const Vector3f& c, const Vector3f*) override {
        Write("DrawTriangle", {a.X, b.Y, c.Z});
    }
};

// A 3D model of the given extent that logs its drawing.
class TLoggedModel : public IModel3D {
public:
    // BoundsSize is the extent from which DrawVRIcon works out its scale.
    TLoggedModel(TViewLog& log, const Vector3f& extent) : Log_(log) { BoundsSize = extent; }
    void Draw() override { Log_.push_back("model Draw"); }

private:
    TViewLog& Log_;
};

class Draw3DTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        auto views = std::make_unique<testing::TRecordingViewServices>();
        services_ = views.get();
        previous_ = InstallViewServices(std::move(views));
        // Drawing starts on Resource, which a test may lock; Copy takes its place once a built-in
        // detaches the material.
        Screen.Kept = &Resource;
        Screen.KeptCopy = &Copy;
        services_->Engines().Current3D = &View;
    }
    void TearDown() override {
        InstallViewServices(std::move(previous_));
        ScriptTest::TearDown();
    }
    // Returns the calls of this one script, since the log is emptied first. It also fails on any
    // reported error, so scripts that should fail use Run.
    TViewLog Logged(const std::string& script) {
        Log.clear();
        Run(script);
        EXPECT_TRUE(TakeErrors().empty()) << script;
        return Log;
    }
    void StopDrawing() { services_->Engines().Current3D = nullptr; }

    TViewLog Log;
    // Log and both materials come before the screen and the view, which are built from Log and,
    // for the view, from Screen.
    TKeptMaterial Resource, Copy;
    TDrawingScreen Screen{"screen", Log};
    testing::TRecording3DView View{"3D", Log, 2, Screen};

private:
    testing::TRecordingViewServices* services_ = nullptr;
    std::unique_ptr<ViewServices> previous_;
};

TEST_F(Draw3DTest, NewerSolidsMoveToTheirCentreAndTakeDefaults) {
    struct Case {
        const char* Script;
        const char* Solid;
    };
    // Angles are given in degrees and drawn in radians, with a full turn of 6.2831855 as the
    // default. Out-of-range options are brought into range: 15 ends as 7, and both 9 and -1 end as
    // 2, so a negative option is not raised to 0. DrawSphere passes its two angles on in the
    // opposite order: 90, 360 in the script becomes 6.2831855, 1.5707964 on the screen.
    const Case cases[] = {
        {"DrawCone(1, 2, 3, 4, 5, 6)", "screen DrawCone 1 0 4 5 5 6 6 6.2831855"},
        {"DrawEllipseCone(1, 2, 3, 4, 5, 6, 7, 8, 180, 2, 15)", "screen DrawCone 7 2 4 5 6 7 8 3.1415927"},
        {"DrawCylinder(1, 2, 3, 2, 1, 1.5, 360, 1, 7)", "screen DrawCylinder 7 1 2 1 1.5 6.2831855"},
        {"DrawCylinder(1, 2, 3, 2, 1, 1.5, 360, -1)", "screen DrawCylinder 1 2 2 1 1.5 6.2831855"},
        {"DrawCone(1, 2, 3, 4, 5, 6, 360, 9)", "screen DrawCone 1 2 4 5 5 6 6 6.2831855"},
        {"DrawSphere(1, 2, 3, 1, 2, 3)", "screen DrawSphere 1 2 3 6.2831855 3.1415927"},
        {"DrawSphere(1, 2, 3, 1, 1, 1, 90, 360)", "screen DrawSphere 1 1 1 6.2831855 1.5707964"},
        {"DrawCube(1, 2, 3, 4, 5, 6)", "screen DrawBox 4 5 6"},
        {"DrawPlane(1, 2, 3, 4, 0, 0, 0, 5, 6)", "screen DrawPlane 4 0 0 0 5 6"},
    };
    // These solids are drawn around the origin, so the move to their centre is wrapped in a push
    // and a pop that keep it from affecting later drawing.
    for (const Case& c : cases) {
        EXPECT_EQ(Logged(c.Script), (TViewLog{"screen Push", "screen Translate 1 2 3", c.Solid, "screen Pop"}))
            << c.Script;
    }
    // A triangle is given by its absolute corners and needs neither a move nor a saved matrix.
    EXPECT_EQ(Logged("DrawTriangle(1, 0, 0, 0, 2, 0, 0, 0, 3)"), (TViewLog{"screen DrawTriangle 1 2 3"}));
}

TEST_F(Draw3DTest, OlderSolidsColourTheMaterialAndTurnInTheirOwnOrder) {
    // Locking the shared material makes the colour parameter of Box detach it first.
    Resource.Locked = true;
    // The last angle, 45, turns before the move to the point; the other three turn after it, about
    // Z, Y and X, with the Y and X angles negated. The second move is half the size, 4 6 8 giving
    // 2 3 4, because the point is a corner of the box while DrawBox draws around the centre.
    EXPECT_EQ(Logged("Box(1, 2, 3, 4, 6, 8, 90, 10, 20, 255, 45)"),
              (TViewLog{"screen DetachMaterial", "screen Push", "screen Rotate 45 0 0 1", "screen Translate 1 2 3",
                        "screen Rotate 90 0 0 1", "screen Rotate -10 0 1 0", "screen Rotate -20 1 0 0",
                        "screen Translate 2 3 4", "screen DrawBox 4 6 8", "screen Pop"}));
    EXPECT_EQ(Copy.Diffuse_.X, 1);  // the colour went to the private copy
    EXPECT_EQ(Resource.Diffuse_.X, 0);
    // Plane turns about X by +Rx; Cone turns about Z by the negated Rz0; zero angles are skipped.
    EXPECT_EQ(Logged("Plane(0, 0, 0, 2, 3, 4, 0, 0, 30, 0, 0)"),
              (TViewLog{"screen Push", "screen Translate 0 0 0", "screen Rotate 30 1 0 0",
                        "screen DrawPlane 2 0 0 0 3 4", "screen Pop"}));
    // The cone lies along X and is moved by half its length, 4 giving 2. The radii 1 and 2 reach
    // the screen in the opposite order, as 2 2 1 1.
    EXPECT_EQ(Logged("Cone(0, 0, 0, 4, 1, 2, 0, 0, 0, 0, 15)"),
              (TViewLog{"screen Push", "screen Rotate -15 0 0 1", "screen Translate 0 0 0", "screen Translate 2 0 0",
                        "screen DrawCone 1 0 4 2 2 1 1 6.2831855", "screen Pop"}));
}

TEST_F(Draw3DTest, MaterialMembersChangeOnlyAPrivateCopy) {
    Resource.Locked = true;
    // Member 6 leaves the diffuse colour alone, yet the material is detached before that is found
    // out.
    EXPECT_EQ(Logged("SetMaterialColor(255, 6)"), (TViewLog{"screen DetachMaterial"}));
    EXPECT_EQ(Copy.Diffuse_.X, 0);
    // 65280 is 255 * 256, full green, which is stored as 1 in Y. Without a member number, both the
    // ambient and the diffuse colour are set.
    Logged("SetMaterialColor(65280)");
    EXPECT_EQ(Copy.Ambient_.Y, 1);
    EXPECT_EQ(Copy.Diffuse_.Y, 1);
    EXPECT_EQ(Resource.Ambient_.Y, 0);
    Copy.Emission_ = {0.5f, 0.5f, 0.5f};
    // Member 4 reads the emission colour. Each part is cut, not rounded: 0.5 * 255 = 127.5 gives
    // 127. Red is the lowest byte, then green, then blue.
    EXPECT_EQ(Run("MaterialColor(4)").Number, 127 + 127 * 256 + 127 * 65536);
    // An unknown member gives -1, which no packed colour can be.
    EXPECT_EQ(Run("MaterialColor(9)").Number, -1);
    Run("Glass");
    EXPECT_EQ(Copy.Transparency_, 1);
    // The argument is taken away from 1, so 0.25 leaves a transparency of 0.75; without an
    // argument the material becomes fully transparent.
    Run("Glass(0.25)");
    EXPECT_EQ(Copy.Transparency_, 0.75f);
    Run("SetMaterialWireFrame(1)");
    EXPECT_EQ(Run("MaterialWireFrame").Number, 1);
    // Two-sided drawing and back-face culling exclude each other, so setting the first makes the
    // second read 0.
    Run("SetMaterialTwoSided(1)");
    EXPECT_EQ(Run("MaterialTwoSided").Number, 1);
    EXPECT_EQ(Run("vrBackFaceCulling").Number, 0);
}

TEST_F(Draw3DTest, WithoutADrawing3DViewNothingHappens) {
    StopDrawing();
    struct Case {
        const char* Script;
        long double Result;
    };
    // Each built-in has its own answer for a missing view: MaterialColor gives -2, apart from the
    // -1 it gives for an unknown member, and BoxVisible gives 1, so a script goes on as if the box
    // could be seen.
    for (const Case& c : {Case{"DrawCube(1, 2, 3, 4, 5, 6)", 0}, Case{"MaterialColor(1)", -2},
                          Case{"MaterialTransparency", -1}, Case{"SetMaterialTexture(1)", 2},
                          Case{"MaterialWireFrame", -1}, Case{"BoxVisible(1, 2, 3, 4, 5, 6)", 1}}) {
        Log.clear();
        EXPECT_EQ(Run(c.Script).Number, c.Result) << c.Script;
        EXPECT_TRUE(Log.empty()) << c.Script;
    }
}

// DrawModel3D evaluates its model id before it looks for a drawing view, so the id's side effects
// happen with or without one.
TEST_F(Draw3DTest, DrawModel3DEvaluatesItsModelIdFirst) {
    Run("Dim([v],0,0)");
    StopDrawing();
    // Do(Inc(v),1) raises v and yields 1 as the model id. Afterwards v must be exactly 1, which
    // shows that the id was evaluated once and not again.
    EXPECT_EQ(Run("DrawModel3D(Do(Inc(v),1), 1, 2, 3)").Number, 0);
    EXPECT_EQ(Run("v").Number, 1);
    EXPECT_TRUE(Log.empty());
    EXPECT_TRUE(TakeErrors().empty());
}

// A VR icon is fitted into its box by the model's extent; a model flat along an axis cannot be
// fitted: the division by zero is reported naming the built-in, and nothing is drawn or moved.
TEST_F(Draw3DTest, VRIconsFitTheirModelIntoTheBox) {
    const struct {
        const char* Name;
        Vector3f Extent;
    } models[] = {{"box", {2, 4, 8}}, {"flat", {2, 0, 8}}};
    for (const auto& m : models) {
        auto* model = new TLoggedModel(Log, m.Extent);
        // Models are numbered in the order they are added, so the scripts below know box as 1 and
        // flat as 2, and 3 does not exist.
        Views().Models3D().AddModel(std::string(m.Name) + ".3ds", m.Name, std::nullopt, model);
        model->Release(); // the list holds it now
    }
    // The scale on each axis is the box size divided by the extent: 4/2 = 2, 4/4 = 1 and 4/8 =
    // 0.5. The optional last parameter turns the model about Z after scaling.
    EXPECT_EQ(Logged("DrawVRIcon(1, 1, 2, 3, 4, 4, 4, 90)"),
              (TViewLog{"screen Push", "screen Translate 1 2 3", "screen Scale 2 1 0.5", "screen Rotate 90 0 0 1",
                        "model Draw", "screen Pop"}));
    Log.clear();
    // The error is expected here, so Run is used and the log is emptied by hand. The log must stay
    // empty, without even a push, so the scale has to be worked out before the matrix is touched.
    Run("DrawVRIcon(2, 1, 2, 3, 4, 4, 4)");
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{GetLangText(3023) + " \"DrawVRIcon\":" + GetLangText(23142)});
    EXPECT_EQ(Log, TViewLog{});
    EXPECT_EQ(Logged("DrawVRIcon(3, 1, 2, 3, 4, 4, 4)"), TViewLog{}) << "no such model";
}

TEST_F(Draw3DTest, ScriptVectorAddsLengthAlongAzimuthAndElevation) {
    StopDrawing(); // works without a view
    // The parameters are a start point, a length, an azimuth and an elevation in degrees. Y
    // becomes 2 + 10 * sin(90) = 12, while X and Z stay at 1 and 3. The length is returned, and it
    // is 0 when left out, which makes the vector the start point itself.
    EXPECT_EQ(Run("SetVector(1, 2, 3, 10, 90, 0)").Number, 10);
    // The cosine of 90 degrees does not come out as an exact zero in floating point, hence the
    // tolerance.
    EXPECT_NEAR(static_cast<double>(Run("vx").Number), 1, 1e-9);
    EXPECT_NEAR(static_cast<double>(Run("vy").Number), 12, 1e-9);
    EXPECT_NEAR(static_cast<double>(Run("vz").Number), 3, 1e-9);
    EXPECT_EQ(Run("SetVector(4, 5, 6)").Number, 0);
    EXPECT_EQ(Run("vz").Number, 6);
}

// Texture fonts that log where and what they draw; fonts are kept by the headless table.
class TRecordingText : public THeadlessDrawText {
public:
    explicit TRecordingText(TViewLog& log) : Log_(log) {}
    void SetPosition3f(float x, float y, float z) override { Log_.push_back("text At" + testing::Values({x, y, z})); }
    void DrawText(int id, const std::string& text, const Vector3f& color, float scaleX, float scaleY, float rotation,
                  float slant, const std::optional<TSize>&, const std::optional<Vector3f>& background, float,
                  bool) override {
        // Of the colours, just the red part of the text and the blue part of the background are
        // logged. A missing background is written as -1, which lies outside the 0 to 1 range of a
        // colour part.
        Log_.push_back("text Draw " + text +
                       testing::Values({float(id), color.X, scaleX, scaleY, rotation, slant,
                                        background ? background->Z : -1}));
    }

private:
    TViewLog& Log_;
};

// Sizes are divided by 50 to get the scale: 10 gives 0.2 and 20 gives 0.4. The colour 255 is full
// red and 16711680 is 255 * 65536, full blue.
TEST_F(Draw3DTest, VRTextScalesTheFiftyPixelFontAndTurnsWhenAsked) {
    Views().SetTextureFonts(new TRecordingText(Log));
    Views().Engines().Current = &View;
    // Red text on blue, sizes 10 and 20, rotation 45, slant 15.
    EXPECT_EQ(Logged("DrawVRText(1, 2, 3, [Hi], 10, 20, [], 45, 255, 16711680, 15)"),
              (TViewLog{"text At 1 2 3", "text Draw Hi 1 1 0.2 0.4 45 15 1"}));
    // The font entry is made by the first text; its empty face name [] is replaced by Arial.
    const TWindowFont& font = Views().Globals().WindowFonts.front();
    EXPECT_EQ(font.FontId, 1);
    EXPECT_EQ(font.WindowKey, View.WindowKey());
    EXPECT_EQ(font.FaceName, "Arial");
    EXPECT_EQ(font.Size, 20);
    // Fewer than ten parameters: no background. Twelve or more: turned about Z, Y and X, each
    // turn applied even when 0.
    EXPECT_EQ(Logged("DrawVRText(0, 0, 0, [Yo], 50, 50, [Arial], 0, 0, 0, 0, 30)"),
              (TViewLog{"screen Push", "screen Rotate 30 0 0 1", "screen Rotate 0 0 1 0", "screen Rotate 0 1 0 0",
                        "text At 0 0 0", "text Draw Yo 1 0 1 1 0 0 0", "screen Pop"}));
    // With nine parameters the background is absent, while the text colour 0 is still passed on as
    // black.
    EXPECT_EQ(Logged("DrawVRText(0, 0, 0, [No], 1, 1, [], 0, 0)"),
              (TViewLog{"text At 0 0 0", "text Draw No 1 0 0.02 0.02 0 0 -1"}));
    StopDrawing();
    // Without a drawing view the text is skipped and no error is reported.
    EXPECT_EQ(Logged("DrawVRText(0, 0, 0, [Gone], 1, 1, [], 0)"), TViewLog{});
}

// DrawText in a 3D draw starts at its own point in the atom's plane, not where the text drawn before
// it ended; its 50-pixel font is scaled to the height.
TEST_F(Draw3DTest, TextStartsAtItsOwnPoint) {
    Views().SetTextureFonts(new TRecordingText(Log));
    // The height is the last parameter: 2/50 gives a scale of 0.04, and 1/50 in the next script
    // gives 0.02. Z is 0 because the text lies in the atom's plane.
    EXPECT_EQ(Logged("DrawText(1, 2, 0, 0, [One], 255, 2)"),
              (TViewLog{"text At 1 2 0", "text Draw One 1 1 0.04 0.04 0 0 -1"}));
    EXPECT_EQ(Logged("DrawText(-3, 4, 0, 0, [Two], 255, 1)"),
              (TViewLog{"text At -3 4 0", "text Draw Two 1 1 0.02 0.02 0 0 -1"}));
}

} // namespace
} // namespace kq
