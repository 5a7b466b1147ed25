#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "guibuilder/core/instances/instance.h"
#include "guibuilder/core/instances/view_panel.h"
#include "kernel/atoms/atom.h"
#include "kernel/atoms/atom_handles.h"
#include "kernel/services/headless_view_services.h"
#include "tests/builtins/null_views.h"
#include "tests/guibuilder/every_kind_form.h"
#include "tests/guibuilder/gui_script_fixture.h"
#include "tests/guibuilder/record_text.h"
#include "tests/kernel/services/recording_draw_engine.h"

namespace kq::gui {
namespace {

using TFakeEngine = TRecordingEngine;

// A recording engine that is a 2D view too: its selection mode as a view keeps it.
class TFake2DEngine : public TRecordingEngine, public testing::TNull2DOf<T2DEngine> {
public:
    using TRecordingEngine::TRecordingEngine;
    bool AnyDepthSelection() const override { return AnyDepth; }
    void SetSelectionMode(int mode) override { AnyDepth = mode != 0; }
    bool AnyDepth = false;
};

// An atom with a handle, as scripts name it.
struct THandledAtom {
    THandledAtom() { AcquireAtomHandle(Atom); }
    ~THandledAtom() { ReleaseAtomHandle(Atom); }
    std::int32_t Handle() const { return static_cast<std::int32_t>(AtomHandle(&Atom)); }
    TAtom Atom;
};

class ViewPanelTest : public EveryKindTest<GuiScriptTest> {
protected:
    void SetUp() override {
        EveryKindTest::SetUp();
        views.Registry().RegisterEngineClass(TEngineKind::TwoD, [](std::int32_t key, TAtom* atom) {
            return new TFake2DEngine(TEngineKind::TwoD, key, atom);
        });
        views.Registry().RegisterEngineClass(TEngineKind::ThreeD, [](std::int32_t key, TAtom* atom) {
            return new TFakeEngine(TEngineKind::ThreeD, key, atom);
        });
        TViewPanelEngines& engines = ViewPanelEngines();
        engines.Registry = &views.Registry();
        engines.Open2D = [this](TDrawEngineBase& engine, const TView2DOpenRecord& record) {
            if (failOpen) throw std::runtime_error("no display");
            if (duringOpen) duringOpen();
            opened2D = record;
            static_cast<TFakeEngine&>(engine).Open();
        };
        engines.Open3D = [this](TDrawEngineBase& engine, const TView3DOpenRecord& record) {
            if (duringOpen) duringOpen();
            opened3D = record;
            static_cast<TFakeEngine&>(engine).Open();
        };
        engines.Forward2D = [this](TDrawEngineBase&, const TView2DOpenRecord& record, int change) {
            forwarded.push_back(change);
            opened2D = record;
        };
        engines.Forward3D = [this](TDrawEngineBase&, const TView3DOpenRecord& record, int change) {
            forwarded.push_back(change);
            opened3D = record;
        };
        engines.Channels2D = [this](TDrawEngineBase&) { return channels; };
        engines.ModelAtom = [this] { return &openModel.Atom; }; // the panels show the open model
    }
    void TearDown() override {
        Run("GuiDestroyAll");
        ViewPanelEngines() = {};
        GuiScriptTest::TearDown();
    }
    TLiveControl& Panel(const std::string& name) { return *Control(name); }
    TFakeEngine& EngineOf(const std::string& name) {
        return static_cast<TFakeEngine&>(*Panel(name).Items().View->Engine());
    }

    HeadlessViewServices views;
    THandledAtom openModel;
    TView2DOpenRecord opened2D;
    TView3DOpenRecord opened3D;
    bool failOpen = false;
    std::function<void()> duringOpen; // what runs while an engine opens (its first frame)
    std::vector<int> forwarded; // the changes handed to the views
    int channels = 0;           // the channel drawing mode the 2D views have
};

TEST_F(ViewPanelTest, OpeningRecordsCarryThePanelsProperties) {
    Run("GuiControl([Visualization2D1], GuiSet([Scale], [2.5]))");
    Run("GuiControl([Visualization2D1], GuiEvent([AtomClick], [x := 1]))");
    Panel("Visualization2D1").Items().View->Open(77);
    EXPECT_EQ(opened2D.Window, 77u);
    EXPECT_EQ(opened2D.Scale, 2.5f);
    EXPECT_EQ(opened2D.GridSize, 1.0f);
    EXPECT_EQ(opened2D.GridColor, 12632256);
    EXPECT_TRUE(opened2D.ShowGrid);
    EXPECT_EQ(opened2D.EventCodes[1], "x := 1");
    EXPECT_EQ(opened2D.EventCodes[2], "x := 1");
    EXPECT_EQ(opened2D.EventCodes[0], "");
    Panel("Visualization3D1").Items().View->Open(78);
    EXPECT_EQ(opened3D.FieldOfView, 67.5f);
    EXPECT_EQ(opened3D.CameraPosition.Y, -5.0f);
    EXPECT_EQ(opened3D.CameraRotation.Y, 270.0f);
    EXPECT_EQ(opened3D.FarPlane, 65535.0f);
    EXPECT_EQ(Run("GuiControl([Visualization3D1], GuiGet([EngineID]))").Number,
              EngineOf("Visualization3D1").WindowKey());
}

TEST_F(ViewPanelTest, OpenEnginesGetLaterChangesAndGiveLiveValues) {
    Panel("Visualization2D1").Items().View->Open(1);
    Run("GuiControl([Visualization2D1], GuiSet([WorldX], [4.5]))");
    EXPECT_EQ(EngineOf("Visualization2D1").ViewX, 4.5f);
    EngineOf("Visualization2D1").ViewX = 8;
    EXPECT_EQ(Run("GuiControl([Visualization2D1], GuiGet([WorldX]))").Text, "8");
    Run("GuiControl([Visualization2D1], GuiSet([BackgroundColor], 255))");
    EXPECT_EQ(EngineOf("Visualization2D1").BackgroundColor().X, 1.0f);
    EXPECT_EQ(EngineOf("Visualization2D1").BackgroundColor().Z, 0.0f);
}

// An open engine's display atom, selection mode and channel mode are what the panel reads, whoever changed
// them; a display atom given to an open engine is the one the engine takes.
TEST_F(ViewPanelTest, APanelReadsTheDisplayAtomSelectionAndChannelModesOfItsOpenEngine) {
    THandledAtom model, shown;
    ViewPanelEngines().ModelAtom = [&model] { return &model.Atom; };
    EXPECT_EQ(Run("GuiControl([Visualization2D1], GuiGet([SelectionMode]))").Number, 1);
    Panel("Visualization2D1").Items().View->Open(1);
    auto& engine = static_cast<TFake2DEngine&>(EngineOf("Visualization2D1"));
    EXPECT_EQ(Run("GuiControl([Visualization2D1], GuiGet([DisplayAtom]))").Number, model.Handle())
        << "the model";
    engine.SetSelectionMode(0); // as the built-in SelectionMode does
    EXPECT_EQ(Run("GuiControl([Visualization2D1], GuiGet([SelectionMode]))").Number, 0);
    channels = 1;
    EXPECT_EQ(Run("GuiControl([Visualization2D1], GuiGet([Channels]))").Number, 1);
    Run("GuiControl([Visualization2D1], GuiSet([DisplayAtom], " + std::to_string(shown.Handle()) + "))");
    EXPECT_EQ(engine.DisplayAtom(), &shown.Atom);
    engine.SetDisplayAtom(&model.Atom);
    EXPECT_EQ(Run("GuiControl([Visualization2D1], GuiGet([DisplayAtom]))").Number, model.Handle());
    // The 3D panel too reads its engine's display atom.
    Panel("Visualization3D1").Items().View->Open(2);
    EXPECT_EQ(Run("GuiControl([Visualization3D1], GuiGet([DisplayAtom]))").Number, model.Handle());
}

// Without an engine a camera vertex reads back as it was given ("|" stands for the separator); one
// with a component outside the single range is refused.
TEST_F(ViewPanelTest, ACameraVertexWithoutAnEngineReadsBackAsGiven) {
    const struct {
        const char* Given;
        const char* Read;
    } cases[] = {
        {"5", "5"},
        {"1|x|3", "1|x|3"},
        {"1|1e39|0", "1|x|3"},
    };
    for (const std::string property : {"CameraPosition", "CameraRotation"})
        for (const auto& c : cases) {
            Run("GuiControl([Visualization3D1], GuiSet([" + property + "], " + SepScript(c.Given) + "))");
            EXPECT_EQ(Run("GuiControl([Visualization3D1], GuiGet([" + property + "]))").Text, Sep(c.Read))
                << property << " " << c.Given;
        }
}

TEST_F(ViewPanelTest, TheViewsGetStatusBarGridChannelsAndEventCodeChanges) {
    // Nothing goes to a view before it opens: the opening record carries the values.
    Run("GuiControl([Visualization2D1], GuiSet([GridColor], 255))");
    EXPECT_TRUE(forwarded.empty());
    Panel("Visualization2D1").Items().View->Open(1);
    Run("GuiControl([Visualization2D1], GuiSet([ShowStatusbar], [False]))");
    EXPECT_FALSE(opened2D.ShowStatusbar);
    Run("GuiControl([Visualization2D1], GuiSet([GridColor], 65280))");
    EXPECT_EQ(opened2D.GridColor, 65280);
    Run("GuiControl([Visualization2D1], GuiSet([Channels], [Direct]))");
    EXPECT_EQ(opened2D.Channels, 2);
    Run("GuiControl([Visualization2D1], GuiSet([StatusbarFormat], [%x]))");
    EXPECT_EQ(opened2D.StatusbarFormat, "%x");
    Run("GuiControl([Visualization2D1], GuiEvent([AtomDrop], [y := 2]))");
    EXPECT_EQ(opened2D.EventCodes[0], "y := 2");
    EXPECT_EQ(forwarded, (std::vector<int>{kViewShowStatusbar, kViewGridColor, kViewChannels,
                                           kViewStatusbarFormat, kViewEventCodes}));
    forwarded.clear();
    Panel("Visualization3D1").Items().View->Open(2);
    Run("GuiControl([Visualization3D1], GuiSet([Channels], [Direct]))"); // not forwarded
    Run("GuiControl([Visualization3D1], GuiSet([ShowStatusbar], [False]))");
    EXPECT_FALSE(opened3D.ShowStatusbar);
    EXPECT_EQ(forwarded, std::vector<int>{kViewShowStatusbar});
}

TEST_F(ViewPanelTest, AClosingEngineIsFreedLaterAndThePanelShowsIt) {
    std::vector<std::function<void()>> posted;
    TViewPanel& panel = *Panel("Visualization2D1").Items().View;
    panel.Post = [&posted](std::function<void()> task) { posted.push_back(std::move(task)); };
    bool closed = false;
    panel.Closed = [&closed] { closed = true; };
    panel.Open(1);
    const std::int32_t key = panel.Engine()->WindowKey();
    // The registry lets go of an engine that closes by itself; the engine frees itself after.
    std::unique_ptr<TFakeEngine> engine(&EngineOf("Visualization2D1"));
    engine->Close(); // the engine is still running its own code here
    EXPECT_EQ(panel.Engine(), nullptr);
    EXPECT_FALSE(closed);
    ASSERT_EQ(posted.size(), 1u);
    posted[0]();
    EXPECT_TRUE(closed);
    EXPECT_EQ(views.Registry().FindDrawEngine(key, TEngineKind::Any), nullptr);
    EXPECT_EQ(Run("GuiControl([Visualization2D1], GuiGet([EngineID]))").Number, 0);
}

// A panel whose engine closed (the atom it showed went) opens a new one when it is given a display
// atom, and the close that finishes later leaves it showing the new engine; an open engine only
// changes its display atom.
TEST_F(ViewPanelTest, ADisplayAtomGivenAfterTheEngineClosedOpensANewOne) {
    std::vector<std::function<void()>> posted;
    TViewPanel& panel = *Panel("Visualization2D1").Items().View;
    panel.Post = [&posted](std::function<void()> task) { posted.push_back(std::move(task)); };
    bool closed = false;
    panel.Closed = [&closed] { closed = true; };
    int reopened = 0;
    panel.Reopen = [&panel, &reopened] {
        ++reopened;
        panel.Open(1);
    };
    panel.Open(1);
    Run("GuiControl([Visualization2D1], GuiSet([DisplayAtom], 0))");
    EXPECT_EQ(reopened, 0);
    std::unique_ptr<TFakeEngine> engine(&EngineOf("Visualization2D1"));
    engine->Close();
    ASSERT_EQ(panel.Engine(), nullptr);
    Run("GuiControl([Visualization2D1], GuiSet([DisplayAtom], 0))");
    EXPECT_EQ(reopened, 1);
    ASSERT_NE(panel.Engine(), nullptr);
    ASSERT_EQ(posted.size(), 1u);
    posted[0]();
    EXPECT_FALSE(closed) << "the panel shows its new engine";
    EXPECT_NE(panel.Engine(), nullptr);
}

// Whatever asks a panel to open while its engine is opening (the engine's first frame runs draw code,
// which may show the form or let the events in) finds it opening: the panel gets one engine.
TEST_F(ViewPanelTest, APanelAskedToOpenWhileItsEngineOpensGetsOneEngine) {
    const struct {
        const char* Name;
        long Engines; // open in the registry after it, the earlier panel's included
    } cases[] = {{"Visualization2D1", 1}, {"Visualization3D1", 2}};
    for (const auto& c : cases) {
        const char* name = c.Name;
        TViewPanel& panel = *Panel(name).Items().View;
        int opens = 0;
        duringOpen = [&panel, &opens] {
            if (++opens == 1) panel.Open(1);
        };
        panel.Open(1);
        EXPECT_EQ(opens, 1) << name;
        ASSERT_NE(panel.Engine(), nullptr) << name;
        const auto engines = std::count_if(views.DrawEngines().begin(), views.DrawEngines().end(),
                                           [](const IDrawEngine* engine) { return engine != nullptr; });
        EXPECT_EQ(engines, c.Engines) << name;
    }
}

// With no model open and no display atom given, a panel stays empty without an error, and opens its
// view once it is given an atom.
TEST_F(ViewPanelTest, APanelWithoutADisplayAtomStaysEmptyUntilItHasOne) {
    ViewPanelEngines().ModelAtom = [] { return nullptr; };
    EXPECT_NE(Run("GuiCreate([All], [second])").Number, 0);
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
    THandledAtom shown;
    for (const char* name : {"Visualization2D1", "Visualization3D1"}) {
        TViewPanel& panel = *Panel(name).Items().View;
        int reopened = 0;
        panel.Reopen = [&panel, &reopened] {
            ++reopened;
            panel.Open(1);
        };
        EXPECT_NO_THROW(panel.Open(1)) << name;
        EXPECT_EQ(panel.Engine(), nullptr) << name;
        Run(std::string("GuiControl([") + name + "], GuiSet([DisplayAtom], " + std::to_string(shown.Handle()) + "))");
        EXPECT_EQ(reopened, 1) << name;
        ASSERT_NE(panel.Engine(), nullptr) << name;
        EXPECT_EQ(panel.Engine()->DisplayAtom(), &shown.Atom) << name;
    }
    Run("GuiDestroyAll");
}

TEST_F(ViewPanelTest, AFailingOpenLeavesNoEngine) {
    failOpen = true;
    TViewPanel& panel = *Panel("Visualization2D1").Items().View;
    EXPECT_THROW(panel.Open(1), std::runtime_error);
    EXPECT_EQ(panel.Engine(), nullptr);
    EXPECT_TRUE(std::all_of(views.DrawEngines().begin(), views.DrawEngines().end(),
                            [](const IDrawEngine* engine) { return engine == nullptr; }));
}

TEST_F(ViewPanelTest, DestroyingTheInstanceDestroysItsEngines) {
    Panel("Visualization2D1").Items().View->Open(1);
    Panel("Visualization3D1").Items().View->Open(2);
    Run("GuiDestroyAll");
    EXPECT_TRUE(std::all_of(views.DrawEngines().begin(), views.DrawEngines().end(),
                            [](const IDrawEngine* engine) { return engine == nullptr; }));
}

} // namespace
} // namespace kq::gui
