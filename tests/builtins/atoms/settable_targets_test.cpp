// Every target Set can write, written and read back through its reader: a model atom with
// attributes, channels, labels and a table, and views that keep what is written to them.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "kernel/services/service_registry.h"
#include "kernel/simulation/assignment.h"
#include "kernel/stochastics/random_streams.h"
#include "kernel/simulation/simulator.h"
#include "tests/builtins/atom_script_fixture.h"
#include "tests/builtins/recording_views.h"

namespace kq {
namespace {

using testing::TViewLog;

// A 2D view that keeps its scale, viewpoint, grid size and selection mode.
class TKeeping2DView : public testing::TRecording2DView {
public:
    using TRecording2DView::TRecording2DView;
    // The getters and setters here share plain fields, so a reader script gets back exactly what
    // Set stored, with no rounding or limits on the way.
    float GetScale() const override { return Scale_; }
    void SetScale(float scale) override { Scale_ = scale; }
    float GetViewX() const override { return X_; }
    float GetViewY() const override { return Y_; }
    void SetViewX(float x) override { X_ = x; }
    void SetViewY(float y) override { Y_ = y; }
    float GridSize() const override { return Grid_; }
    void SetGridSize(float size) override { Grid_ = size; }
    bool AnyDepthSelection() const override { return AnyDepth_; }
    // Only mode 1 turns the flag on; 0, 2 or a negative mode turns it off. After
    // Set(SelectionMode, 1) the reader therefore gives 1 through AnyDepthSelection.
    void SetSelectionMode(int mode) override { AnyDepth_ = mode == 1; }

private:
    // The start values differ from what the table writes, so a lost write shows up: scale and grid
    // size start at 1 and the rows expect 2.5, the viewpoint starts at 0, 0 and the rows expect 3
    // and 4.
    float Scale_ = 1, X_ = 0, Y_ = 0, Grid_ = 1;
    bool AnyDepth_ = false;
};

// A target camera 10 away from its target that keeps its angles, planes and target; MoveBy along its
// own first axis moves it towards the target.
class TKeepingTargetCamera : public testing::TRecordingTargetCamera {
public:
    using TRecordingTargetCamera::TRecordingTargetCamera;
    float Pitch() const override { return Pitch_; }
    float Yaw() const override { return Yaw_; }
    float FieldOfView() const override { return Fov_; }
    float NearPlane() const override { return Near_; }
    float FarPlane() const override { return Far_; }
    Vector3f Target() const override { return Target_; }
    // Distance has no setter of its own in this class; it changes only through MoveBy.
    float Distance() const override { return Distance_; }
    void SetPitch(float degrees) override { Pitch_ = degrees; }
    void SetYaw(float degrees) override { Yaw_ = degrees; }
    void SetFieldOfView(float degrees) override { Fov_ = degrees; }
    void SetNearPlane(float distance) override { Near_ = distance; }
    void SetFarPlane(float distance) override { Far_ = distance; }
    // The whole point is replaced, so a caller that changes one coordinate has to pass the other
    // two along.
    void SetTarget(const Vector3f& p) override { Target_ = p; }
    // Only the first component counts and the other two are dropped. A positive dx shortens the
    // distance: from 10, MoveBy(3, 0, 0) leaves 7. There is no lower bound, so a dx above the
    // distance makes it negative.
    void MoveBy(float dx, float, float) override { Distance_ -= dx; }

private:
    // Chosen to differ from the table's values: the field of view goes from 60 to 45, the near
    // plane from 1 to 0.5, the far plane from 100 to 900, and the angles leave 0 for 30 and -10.
    float Pitch_ = 0, Yaw_ = 0, Fov_ = 60, Near_ = 1, Far_ = 100, Distance_ = 10;
    // The third coordinate starts at 6 while the Viewz row writes and expects 5, so an ignored
    // write would be noticed.
    Vector3f Target_{4, 5, 6};
};

// An omni light that keeps its position. The constructor is inherited under the name
// TRecordingPlacedLight because TRecordingOmniLight is another name for that base, and a
// constructor goes by the name of the class itself.
class TKeepingOmniLight : public testing::TRecordingOmniLight {
public:
    using testing::TRecordingOmniLight::TRecordingPlacedLight;
    Vector3f Position() const override { return At_; }
    // Replaces all three coordinates at once. The rows LightX, LightY and LightZ each change one
    // of them, so the others must be read from Position first and passed back unchanged.
    void SetPosition(const Vector3f& p) override { At_ = p; }

private:
    // None of the start coordinates equals the 1, 2 and 3 that the light rows write.
    Vector3f At_{7, 8, 9};
};

// A material that keeps its shade model and three separate flags. They must stay separate because
// some targets write a different property than their name says, and the table checks each of those
// through the reader of the property that really changed.
class TKeepingMaterial : public testing::TRecordingMaterial {
public:
    using TRecordingMaterial::TRecordingMaterial;
    std::uint8_t ShadeModel() const override { return ShadeModel_; }
    bool Solid() const override { return Solid_; }
    // Whether culling is on and whether faces are culled are two independent values; setting one
    // leaves the other alone, so a writer that reaches the wrong one is not hidden.
    bool CullingEnabled() const override { return Culling_; }
    bool CullFaces() const override { return CullFaces_; }
    void SetShadeModel(std::uint8_t model) override { ShadeModel_ = model; }
    void SetSolid(bool filled) override { Solid_ = filled; }
    void SetCullingEnabled(bool on) override { Culling_ = on; }
    void SetCullFaces(bool on) override { CullFaces_ = on; }

private:
    // Everything starts at zero or off, and the material rows write 1.
    std::uint8_t ShadeModel_ = 0;
    bool Solid_ = false, Culling_ = false, CullFaces_ = false;
};

// The atom "Box" inside the model is the current atom c and the last reference a; it has two
// attributes, one input and one output channel and a table. One 2D view (key 1) is active, last
// active and drawn on; one 3D view (key 2) with a target camera, an omni light and a material is
// active and drawn on.
class SettableTargetsTest : public AtomScriptTest {
protected:
    // The base set-up comes first because the simulator, the model and the work folder used below
    // belong to it. The view services must be installed before the engine pointers are set, and
    // the atoms must exist before the script runs on them.
    void SetUp() override {
        AtomScriptTest::SetUp();
        // A global that outlives a single test unless it is cleared, which TearDown does. The
        // Generator rows of the table address stream 3.
        gRandomGenerators = std::make_unique<TRandomGeneratorList>(kRandomStreamCount);
        // The folder has to exist before the reset below can open a file in it. An existing folder
        // is no error for this call.
        std::filesystem::create_directories(WorkFolder);
        Sim->Reset(true); // opens the history file
        auto views = std::make_unique<testing::TRecordingViewServices>();
        // These are plain addresses of fixture members, so the services must be gone before the
        // fixture is destroyed. They are filled in here because the pointer is given away two
        // lines further on.
        views->Open = {&View2D, &View3D};
        views->Sound = &Sound;
        // The services in place until now are kept, so that TearDown can put them back for the
        // next test.
        previous_ = InstallViewServices(std::move(views));
        // The screen only points to its camera, light and material. The 3D view was built with
        // this screen and reaches them through it.
        Screen.Camera = &Camera;
        Screen.Light = &Light;
        Screen.Material = &Material;
        // Views() is asked after the install, so that the pointers are set while this fixture's
        // services are in place.
        TEngineGlobals& engines = Views().Engines();
        // Targets written without a key, such as Scale, depend on these pointers, while Viewz(2)
        // names the 3D view by its key. LastActive is the 2D view, not the 3D one.
        engines.Active2D = engines.LastActive = engines.Current2D = &View2D;
        engines.Active3D = engines.Current3D = &View3D;
        Box = Make(Model, "Box");
        // Gives Next(c) an atom to return, and gives the Rank row a second place to move the box
        // to.
        Make(Model, "Second");
        SetCurrent(Box);
        Sim->Handler.LastAtom = Box;
        // The sizes are the smallest the table needs: Att(1) and TextAtt(2) need two attributes,
        // ICStyle(1, c) and OCStyle(1, c) one channel each way, and Cell(2, 1, c) a table of two
        // by two.
        Run("Do(CreateAttributes(2, c), SetChannels(1, 1, c), SetTable(2, 2, c))");
        // Taking the errors here keeps a failed preparation from being blamed on the first row of
        // the table.
        EXPECT_TRUE(TakeErrors().empty());
    }
    // The old services go back first. The ones returned by the call are destroyed at the end of
    // that statement, while the views they point to still exist, since the fixture's members live
    // until after TearDown.
    void TearDown() override {
        InstallViewServices(std::move(previous_));
        AtomScriptTest::TearDown();
        // Cleared after the base, so the generators still exist while the base tears down.
        gRandomGenerators.reset();
    }

    TAtom* Box = nullptr;
    // Members are built in the order they are declared. Log has to stand before the views, camera,
    // light, material, screen and sound system that receive it, and Screen before View3D.
    TViewLog Log;
    TKeeping2DView View2D{"2D", Log, 1};
    TKeepingTargetCamera Camera{"camera", Log};
    TKeepingOmniLight Light{"light", Log};
    TKeepingMaterial Material{"material", Log};
    testing::TRecordingScreen3D Screen{"screen", Log};
    testing::TRecording3DView View3D{"3D", Log, 2, Screen};
    testing::TRecordingSoundSystem Sound{"sound", Log};

private:
    // Holds the earlier services between SetUp and TearDown and is empty outside that span.
    std::unique_ptr<ViewServices> previous_;
};

// Set, then the reader: the number it gives, and its text where Text is not empty.
struct TRoundTrip {
    // Serves the coverage check at the end of the test and is not run. A wrong name here makes
    // that check fail for the target that was meant.
    std::string Target; // the name of the reader Set writes through
    // A whole script, so a row can prepare what its target needs: the StatusTime row switches the
    // monitor on before it writes.
    std::string Set;
    // Need not be the reader of the same target. The Rank row sets rank 2 and then asks for the
    // name of the second atom in the parent.
    std::string Read;
    // Compared in every row, also in those that are about text, which expect 0 here.
    long double Number;
    // Being empty means no comparison, so a row cannot check that a text came back empty.
    std::string Text;
};

// The rows run in this order on one fixture, and what a row writes stays for the rows after it.
// The Name row renames Box to Crate, so the Rank row expects Crate, while the rows s and DispAtom
// expect Box and must stand above it. Keep this in mind when moving or adding a row. Where the
// expected value differs from the written one, the difference is the behaviour under test, as with
// ICStyle, where 9 comes back as 6.
const TRoundTrip kRoundTrips[] = {
    // global data and texts
    {"gData", "Set(gData(7), 2.5)", "gData(7)", 2.5L, ""},
    {"gString", "Set(gString(7), [seven])", "gString(7)", 0, "seven"},
    {"ModelChanged", "Set(ModelChanged, 0)", "ModelChanged", 0, ""},
    {"t", "Set(t, [tee])", "t", 0, "tee"},
    {"v", "Set(v, 4.25)", "v", 4.25L, ""},
    // atom references
    {"a", "Set(a, Next(c))", "Name(a)", 0, "Second"},
    {"s", "Set(s, c)", "Name(s)", 0, "Box"},
    {"cs", "Do(Set(a, Next(c)), Set(cs, 0))", "Name(cs)", 0, "Second"},
    {"TreeAtom", "Set(TreeAtom, Next(c))", "Name(a)", 0, "Second"},
    {"AnimAtom", "Set(AnimAtom, Next(c))", "Name(a)", 0, "Second"},
    {"DispAtom", "Do(Set(a, c), Set(DispAtom, 0))", "Name(a)", 0, "Box"},
    // attributes, labels, names
    {"Att", "Set(Att(1), 3.5)", "Att(1, c)", 3.5L, ""},
    {"TextAtt", "Set(TextAtt(2), [word])", "TextAtt(2, c)", 0, "word"},
    {"NamedAtt", "Do(SetAttributeName(1, [speed], c), Set(NamedAtt([speed], c), 9))", "NamedAtt([speed], c)",
     9, ""},
    {"Label", "Set(Label([colour], c), [red])", "Label([colour], c)", 0, "red"},
    {"DdbRec", "Set(DdbRec(c), [>Size:3.])", "Label([size], c)", 3, ""},
    {"Name", "Set(Name(c), [Crate])", "Name(c)", 0, "Crate"},
    {"Info", "Set(Info(c), [about])", "Info(c)", 0, "about"},
    {"Rank", "Set(Rank(c), 2)", "Name(Rank(2, Up(c)))", 0, "Crate"},
    {"Color", "Set(Color(c), 255)", "Color(c)", 255, ""},
    // position, size and motion
    {"xLoc", "Set(xLoc(c), 3)", "xLoc(c)", 3, ""},
    {"yLoc", "Set(yLoc(c), -4)", "yLoc(c)", -4, ""},
    {"zLoc", "Set(zLoc(c), 5)", "zLoc(c)", 5, ""},
    {"xSize", "Set(xSize(c), -2)", "xSize(c)", -2, ""},
    {"ySize", "Set(ySize(c), 6)", "ySize(c)", 6, ""},
    {"zSize", "Set(zSize(c), 7)", "zSize(c)", 7, ""},
    {"xSpeed", "Set(xSpeed(c), 1.5)", "xSpeed(c)", 1.5L, ""},
    {"ySpeed", "Set(ySpeed(c), 2.5)", "ySpeed(c)", 2.5L, ""},
    {"zSpeed", "Set(zSpeed(c), 3.5)", "zSpeed(c)", 3.5L, ""},
    {"xSpeedChange", "Set(xSpeedChange(c), 0.5)", "xSpeedChange(c)", 0.5L, ""},
    {"ySpeedChange", "Set(ySpeedChange(c), 0.25)", "ySpeedChange(c)", 0.25L, ""},
    {"zSpeedChange", "Set(zSpeedChange(c), 0.125)", "zSpeedChange(c)", 0.125L, ""},
    {"xTrans", "Set(xTrans(c), 8)", "xTrans(c)", 8, ""},
    {"yTrans", "Set(yTrans(c), 9)", "yTrans(c)", 9, ""},
    {"zTrans", "Set(zTrans(c), 10)", "zTrans(c)", 10, ""},
    {"RotationAc", "Set(RotationAc(c), 90)", "RotationAc(c)", 90, ""},
    {"RotationAs", "Set(RotationAs(c), 45)", "RotationAs(c)", 45, ""},
    {"RotationSpeedAc", "Set(RotationSpeedAc(c), 30)", "RotationSpeedAc(c)", 30, ""},
    {"RotationSpeedAs", "Set(RotationSpeedAs(c), 15)", "RotationSpeedAs(c)", 15, ""},
    // trigger code
    {"OnEvent", "Set(OnEvent(c), [1+1])", "OnEvent(c)", 0, "1+1"},
    {"OnEntry", "Set(OnEntry(c), [1+2])", "OnEntry(c)", 0, "1+2"},
    {"OnEntering", "Set(OnEntering(c), [1+3])", "OnEntering(c)", 0, "1+3"},
    {"OnEntered", "Set(OnEntered(c), [1+4])", "OnEntered(c)", 0, "1+4"},
    {"OnExit", "Set(OnExit(c), [1+5])", "OnExit(c)", 0, "1+5"},
    {"OnExiting", "Set(OnExiting(c), [1+6])", "OnExiting(c)", 0, "1+6"},
    {"OnExited", "Set(OnExited(c), [1+7])", "OnExited(c)", 0, "1+7"},
    {"OnCreation", "Set(OnCreation(c), [1+8])", "OnCreation(c)", 0, "1+8"},
    {"OnDestruction", "Set(OnDestruction(c), [1+9])", "OnDestruction(c)", 0, "1+9"},
    {"OnReset", "Set(OnReset(c), [2+1])", "OnReset(c)", 0, "2+1"},
    {"OnUser", "Set(OnUser(c), [2+2])", "OnUser(c)", 0, "2+2"},
    {"OnOCReady", "Set(OnOCReady(c), [2+3])", "OnOCReady(c)", 0, "2+3"},
    {"OnICReady", "Set(OnICReady(c), [2+4])", "OnICReady(c)", 0, "2+4"},
    {"On2DDraw", "Set(On2DDraw(c), [2+5])", "On2DDraw(c)", 0, "2+5"},
    {"On3DDraw", "Set(On3DDraw(c), [2+6])", "On3DDraw(c)", 0, "2+6"},
    {"OnMessage", "Set(OnMessage(c), [2+7])", "OnMessage(c)", 0, "2+7"},
    {"OnInit", "Set(OnInit(c), [2+8])", "OnInit(c)", 0, "2+8"},
    // channels and statistics
    {"Input", "Set(Input(c), 4)", "Input(c)", 4, ""},
    {"Output", "Set(Output(c), 6)", "Output(c)", 6, ""},
    {"ICStyle", "Set(ICStyle(1, c), 9)", "ICStyle(1, c)", 6, ""}, // clamped to 6
    {"OCStyle", "Set(OCStyle(1, c), 2)", "OCStyle(1, c)", 2, ""},
    {"IcName", "Set(IcName(1, c), [in])", "IcName(1, c)", 0, "in"},
    {"OcName", "Set(OcName(1, c), [out])", "OcName(1, c)", 0, "out"},
    {"AvgContent", "Set(AvgContent(c), 0)", "AvgContent(c)", 0, ""},
    {"AvgStay", "Set(AvgStay(c), 0)", "AvgStay(c)", 0, ""},
    {"MaximumContent", "Set(MaximumContent(c), 12)", "MaximumContent(c)", 12, ""},
    {"MaxStay", "Set(MaxStay(c), 7.5)", "MaxStay(c)", 7.5L, ""},
    {"Setting", "Set(Setting(c), 5)", "Setting(c)", 5, ""},
    {"Status", "Set(Status(c), 3.7)", "Status(c)", 3, ""},            // truncated
    {"SetStatus", "Set(SetStatus(4.6, c), 4.6)", "Status(c)", 5, ""}, // rounded
    {"StatusTime", "Do(EnableStatusMonitor(c, 1), Set(StatusTime(c, 2), 11))", "StatusTime(c, 2)", 11, ""},
    {"AtomHistory", "Set(AtomHistory(c), 1)", "AtomHistory(c)", 1, ""},
    {"Version", "Set(Version(c), 3.25)", "Version(c)", 3.25L, ""},
    // tables
    {"Cell", "Set(Cell(2, 1, c), 42)", "Cell(2, 1, c)", 42, ""},
    {"nCols", "Set(nCols(c), 5)", "nCols(c)", 5, ""},
    {"nRows", "Set(nRows(c), 6)", "nRows(c)", 6, ""},
    // the run
    {"Time", "Set(Time, 12)", "Time", 12, ""},
    {"BaseTime", "Set(BaseTime, 100)", "BaseTime", 100, ""},
    {"StopTime", "Set(StopTime, 500)", "StopTime", 500, ""},
    {"Synchro", "Set(Synchro, 1)", "Synchro", 1, ""},
    {"GeneralHistory", "Set(GeneralHistory, 1)", "GeneralHistory", 1, ""},
    {"GeneratorSeed", "Set(GeneratorSeed(3), 77)", "GeneratorSeed(3)", 77, ""},
    {"GeneratorRepetitive", "Set(GeneratorRepetitive(3), 1)", "GeneratorRepetitive(3)", 1, ""},
    {"GeneratorAntithetic", "Set(GeneratorAntithetic(3), 1)", "GeneratorAntithetic(3)", 1, ""},
    // the program
    {"Title", "Set(Title, [Main window])", "Title", 0, "Main window"},
    {"ApplicationTitle", "Set(ApplicationTitle, [Task])", "ApplicationTitle", 0, "Task"},
    {"Maintenance", "Set(Maintenance, 1)", "Maintenance", 1, ""},
    {"TimerEvent", "Set(TimerEvent, [1])", "TimerEvent", 0, "1"},
    {"FramesPerSecond", "Set(FramesPerSecond, 20)", "FramesPerSecond", 0, ""}, // no application object
    {"SaveAtomBeforeRefresh", "Set(SaveAtomBeforeRefresh, 1)", "SaveAtomBeforeRefresh", 1, ""},
    {"DontSaveAtomOnChange", "Set(DontSaveAtomOnChange, 1)", "DontSaveAtomOnChange", 1, ""},
    {"GuiHelpInstanceName", "Set(GuiHelpInstanceName, [form])", "GuiHelpInstanceName", 0, "form"},
    {"GuiHelpControlName", "Set(GuiHelpControlName, [button])", "GuiHelpControlName", 0, "button"},
    {"GuiHelpControlType", "Set(GuiHelpControlType, [type])", "GuiHelpControlType", 0, "type"},
    // views
    {"Scale", "Set(Scale, 2.5)", "Scale", 2.5L, ""},
    {"Viewx", "Set(Viewx, 3)", "Viewx", 3, ""},
    {"Viewy", "Set(Viewy, 4)", "Viewy", 4, ""},
    {"Viewz", "Set(Viewz(2), 5)", "Viewz(2)", 5, ""}, // the 3D camera's target
    {"LightX", "Set(LightX, 1)", "LightX", 1, ""},
    {"LightY", "Set(LightY, 2)", "LightY", 2, ""},
    {"LightZ", "Set(LightZ, 3)", "LightZ", 3, ""},
    {"AngleXY", "Set(AngleXY, 30)", "AngleXY", 30, ""},
    {"AngleZ", "Set(AngleZ, -10)", "AngleZ", -10, ""},
    {"Fov", "Set(Fov, 45)", "Fov", 45, ""},
    {"vrFar", "Set(vrFar, 900)", "vrFar", 900, ""},
    {"vrNear", "Set(vrNear, 0.5)", "vrNear", 0.5L, ""},
    {"3DBackgroundColor", "Set(3DBackgroundColor, 255)", "3DBackgroundColor", 0, ""}, // the reader resets it
    {"Shading", "Set(Shading, 1)", "Shading", 1, ""},
    {"vrShading", "Set(vrShading, 1)", "vrShading", 1, ""},
    {"vrTexture", "Set(vrTexture, 1)", "vrBackFaceCulling", 1, ""},       // writes the culling
    {"vrBackFaceCulling", "Set(vrBackFaceCulling, 1)", "vrSolid", 1, ""}, // writes the filling
    {"vrSolid", "Set(vrSolid, 1)", "vrSolid", 1, ""},
    {"vrUseSound", "Set(vrUseSound, 1)", "vrUseSound", 1, ""},
    {"ChannelsVisible", "Set(ChannelsVisible, 1)", "ChannelsVisible", 1, ""},
    {"SelectionMode", "Set(SelectionMode, 1)", "SelectionMode", 1, ""},
    {"GridVisible", "Set(GridVisible, 1)", "GridVisible", 1, ""},
    {"GridSize", "Set(GridSize, 2.5)", "GridSize", 2.5L, ""},
    {"SnapToGrid", "Set(SnapToGrid, 1)", "SnapToGrid", 1, ""},
    // Set writes the active view's flag, the reader gives the flag of all views
    {"Background2DVisible", "Set(Background2DVisible, 1)", "Background2DVisible", 0, ""},
    // accepted and ignored: the reader gives what it gave before
    {"vrSound", "Set(vrSound, 5)", "vrSound", -1, ""},
    {"Int023", "Set(Int023(1, 2, 3), 5)", "0", 0, ""},
    {"vrAntialiasLines", "Set(vrAntialiasLines, 5)", "vrAntialiasLines", 0, ""},
    {"vrAntialiasPolygons", "Set(vrAntialiasPolygons, 5)", "vrAntialiasPolygons", 0, ""},
    {"vrTwoSideLighting", "Set(vrTwoSideLighting, 5)", "vrTwoSideLighting", 0, ""},
    {"vrClickCode", "Set(vrClickCode, 5)", "vrClickCode", 0, ""},
    {"Online", "Set(Online, 5)", "Online", 0, ""},
};

// Targets whose reader depends on the machine or on resources the table does not make: written and
// read back in their own tests.
const std::set<std::string> kElsewhere = {"WorkDir", "CurDir", "Icon", "vrIcon", "RunSpeed", "Ddb"};

// Targets whose built-in of the same name sets rather than reads: the atom shows what Set wrote.
const struct {
    std::string Target;
    // A pointer to a member of TAtom, so one loop can check a different flag of the box for each
    // target.
    bool TAtom::*Flag;
} kWriteOnly[] = {{"LockPosition", &TAtom::LockPosition}, {"LockSize", &TAtom::LockSize}};

// Runs the table, then the targets that can only be written, and collects the names of both. The
// last loop compares this collection with the interpreter's function table, so a new target
// without a row fails the test.
TEST_F(SettableTargetsTest, EveryTargetReadsBackWhatSetWrote) {
    // Starts with the names tested elsewhere, which lets them pass the coverage check without a
    // row.
    std::set<std::string> covered = kElsewhere;
    for (const TRoundTrip& c : kRoundTrips) {
        covered.insert(c.Target);
        // The result of Set itself is not looked at; what counts is the value read next and the
        // errors.
        Run(c.Set);
        const TScriptResult read = Run(c.Read);
        // The check works on double, hence the casts from long double. The tolerance is far below
        // the smallest step in the table, 0.125.
        EXPECT_NEAR(static_cast<double>(read.Number), static_cast<double>(c.Number), 1e-9)
            << c.Set << " then " << c.Read;
        if (!c.Text.empty()) {
            EXPECT_EQ(read.Text, c.Text) << c.Set << " then " << c.Read;
        }
        // Taken once for both scripts, so an error of the reader is reported under the Set text
        // too. Taking them in each round keeps the rows apart.
        const std::vector<std::string> errors = TakeErrors();
        // The message is built only when the check fails, and then the list has an entry, so
        // front() is not called on an empty list.
        EXPECT_TRUE(errors.empty()) << c.Set << ": " << errors.front();
    }
    for (const auto& w : kWriteOnly) {
        covered.insert(w.Target);
        // 3 rather than 1 shows that the number is taken as a truth value.
        Run("Set(" + w.Target + "(c), 3)");
        EXPECT_TRUE(Box->*w.Flag) << w.Target;
        // Writing 0 shows that the flag follows the value and is not merely switched on by the
        // call.
        Run("Set(" + w.Target + "(c), 0)");
        EXPECT_FALSE(Box->*w.Flag) << w.Target;
    }
    // Ids start at 1 and the table size is not itself an id. Only functions with a writer have to
    // be covered.
    for (int id = 1; id < kFunctionTableSize; ++id)
        if (HasTargetWriter(id)) {
            // A set holds a name once at most, so the count is 1 for a covered target and 0 for a
            // forgotten one, whose name is then printed.
            EXPECT_EQ(covered.count(interpreter.FunctionName(id)), 1u) << interpreter.FunctionName(id);
        }
}

} // namespace
} // namespace kq
