// The engine registry, the shared engine state, the status-bar layout and the window table.
#include <gtest/gtest.h>

#include "kernel/services/draw_engine_registry.h"
#include "kernel/services/headless_view_services.h"
#include "tests/kernel/services/recording_draw_engine.h"

using namespace kq;

namespace {

// Each test builds its own HeadlessViewServices, so window keys start again at 1 and the tests can
// pass literal keys.
class DrawEngineRegistry : public ::testing::Test {
protected:
    void SetUp() override {
        // The lambda takes kind by value, because it is stored and called after the loop variable
        // is gone.
        for (TEngineKind kind : {TEngineKind::TwoD, TEngineKind::ThreeD})
            Registry().RegisterEngineClass(kind, [kind](std::int32_t key, TAtom* atom) {
                return new TRecordingEngine(kind, key, atom);
            });
        // The fonts have to be in place before a test uses Views.TextureFonts(), as the destroy
        // test does.
        Views.SetTextureFonts(Views.AnimClassFactory().CreateDrawText());
    }
    TDrawEngineRegistry& Registry() { return Views.Registry(); }

    HeadlessViewServices Views;
};

// Global because the close handlers are plain functions. It is not reset between tests, so a test
// clears it before it counts on the contents.
std::vector<std::int32_t> gClosedKeys;
void RecordClose(void*, std::int32_t key) {
    gClosedKeys.push_back(key);
}
// Records the negated key, so one list shows which handler ran: Run(5) leaves 5 from RecordClose
// and -5 from this one.
void OtherClose(void*, std::int32_t key) {
    gClosedKeys.push_back(-key);
}

} // namespace

TEST_F(DrawEngineRegistry, KeysCountUpAndAreNeverReused) {
    const TDrawEngineBase* first = Registry().CreateDrawEngine(TEngineKind::TwoD, nullptr);
    EXPECT_EQ(first->WindowKey(), 1);
    // The engine behind first is gone after this call. The next key is still 2, so a stale key 1
    // cannot come to mean the new window.
    Registry().DestroyDrawEngine(1);
    TDrawEngineBase* second = Registry().CreateDrawEngine(TEngineKind::ThreeD, nullptr);
    EXPECT_EQ(second->WindowKey(), 2);
    EXPECT_EQ(Views.DrawEngines().size(), 1u); // the freed slot was taken again
}

TEST_F(DrawEngineRegistry, FindMatchesTheExactKindOrAny) {
    TDrawEngineBase* view = Registry().CreateDrawEngine(TEngineKind::TwoD, nullptr);
    // Key 1 exists here, but a specific kind must match as well as the key; Any drops that second
    // condition.
    EXPECT_EQ(Registry().FindDrawEngine(1, TEngineKind::ThreeD), nullptr);
    EXPECT_EQ(Registry().FindDrawEngine(1, TEngineKind::TwoD), view);
    EXPECT_EQ(Views.FindDrawEngine(1, TEngineKind::Any), view);
    EXPECT_EQ(Registry().FindDrawEngine(7, TEngineKind::Any), nullptr);
    // The default flags depend on the kind: 1154 for 2D is 130 for 3D plus 1024.
    EXPECT_EQ(view->OverrideDrawFlags(), 1154);
    EXPECT_EQ(Registry().CreateDrawEngine(TEngineKind::ThreeD, nullptr)->OverrideDrawFlags(), 130);
}

TEST_F(DrawEngineRegistry, DestroyingClearsGlobalsAndFontsOfTheWindow) {
    auto* view = static_cast<TRecordingEngine*>(Registry().CreateDrawEngine(TEngineKind::TwoD, nullptr));
    // Without Open() the engine's destructor would skip CloseBase() and RecordClose would not run.
    view->Open();
    Registry().SelectActive2DEngine(1);
    Registry().SelectActive3DEngine(1); // a 2D view is no 3D view
    Views.Engines().SetCurrent2DEngine(view);
    const int font = Views.TextureFonts()->AddFont("Sans", 12, false);
    // Both entries name the same font id but different windows. The font itself is deleted with
    // window 1, while entry 1 is kept because the clean-up goes by window key.
    Views.Globals().WindowFonts[0] = {font, 1, "Arial", 0, false};
    Views.Globals().WindowFonts[1] = {font, 2, "Arial", 0, false}; // another window's font stays
    gClosedKeys.clear();
    view->AddCloseCallback(&RecordClose, nullptr);

    // Destroying by key also closes the opened engine, which is what puts key 1 into gClosedKeys.
    Registry().DestroyDrawEngine(1);

    EXPECT_EQ(gClosedKeys, std::vector<std::int32_t>{1});
    const TEngineGlobals& g = Views.Engines();
    // Six separate globals can point at one engine; one left set would dangle after the delete.
    for (IDrawEngine* global : {g.Active2D, g.Active3D, g.LastActive, g.Current, g.Current2D, g.Current3D})
        EXPECT_EQ(global, nullptr);
    EXPECT_FALSE(Views.TextureFonts()->FontExists(font));
    EXPECT_EQ(Views.Globals().WindowFonts[0].FontId, 0);
    EXPECT_EQ(Views.Globals().WindowFonts[0].WindowKey, 0);
    EXPECT_EQ(Views.Globals().WindowFonts[1].WindowKey, 2);
    EXPECT_EQ(Registry().FindDrawEngine(1, TEngineKind::Any), nullptr);
    Registry().DestroyDrawEngine(1); // an unknown key does nothing
}

TEST_F(DrawEngineRegistry, AnEngineThatClosesItselfLeavesTheRegistry) {
    auto* view = static_cast<TRecordingEngine*>(Registry().CreateDrawEngine(TEngineKind::ThreeD, nullptr));
    view->Open();
    Views.Engines().SetActive3DEngine(view);
    // The engine is deleted directly instead of through DestroyDrawEngine, so closing itself has
    // to clear the globals and the registry slot.
    delete view; // as when its display atom is deleted
    EXPECT_EQ(Views.Engines().Active3D, nullptr);
    // The slot is set to null, not erased, so code walking DrawEngines() must expect null entries.
    EXPECT_EQ(Views.DrawEngines()[0], nullptr);
}

TEST_F(DrawEngineRegistry, AnEngineThatNeverOpenedRunsNoNotifications) {
    TDrawEngineBase* view = Registry().CreateDrawEngine(TEngineKind::TwoD, nullptr);
    gClosedKeys.clear();
    view->AddCloseCallback(&RecordClose, nullptr);
    // Destruction still frees the slot although the engine was never opened and its close callback
    // stays silent.
    Registry().DestroyDrawEngine(1);
    EXPECT_TRUE(gClosedKeys.empty());
    EXPECT_EQ(Views.DrawEngines()[0], nullptr);
}

TEST(HeadlessViewsRegistry, CreatingAViewWithoutADisplayRaises) {
    HeadlessViewServices views;
    // No engine class was registered on these services, so creation throws instead of returning
    // null.
    EXPECT_THROW(views.Registry().CreateDrawEngine(TEngineKind::TwoD, nullptr), EAnimEngine);
}

TEST(CloseNotifications, RemovedEntriesAreSkippedAndReused) {
    TCloseNotifications list;
    gClosedKeys.clear();
    list.AddNotify(&RecordClose, nullptr);
    list.AddNotify(&RecordClose, nullptr);
    list.AddCallback(&OtherClose, nullptr);
    list.AddCallback(&OtherClose, nullptr);
    // Both RecordClose entries go here, and the next line drops one of the two OtherClose entries,
    // so Run(5) yields a single -5.
    list.RemoveNotify(&RecordClose);  // every method entry with that code
    list.RemoveCallback(&OtherClose); // only the first callback
    list.Run(5);
    EXPECT_EQ(gClosedKeys, std::vector<std::int32_t>{-5});
    list.AddNotify(&RecordClose, nullptr);
    // Two entries are live: the OtherClose that survived and the RecordClose just added.
    EXPECT_EQ(list.Used(), 2);
    gClosedKeys.clear();
    list.Run(5);
    EXPECT_EQ(gClosedKeys, (std::vector<std::int32_t>{5, -5})); // the reused first entry runs first
}

namespace {

// Lit and Code build the expected items. A literal carries index 0 and a code carries empty text,
// since whole items are compared.
TStatusItem Lit(const std::string& text) {
    return {TStatusItem::Literal, text, 0};
}
TStatusItem Code(int index) {
    return {TStatusItem::Code, "", index};
}

struct LayoutCase {
    const char* Text;
    std::vector<TStatusPanel> Panels;
};

} // namespace

TEST(StatusBarLayout, PanelsLiteralsAndCodes) {
    // Bars split panels and empty panels are dropped, so "a||b|c" gives three and "|" none. A
    // percent sign that starts no known code stays as text: "%zz", the short "%a", a trailing "%",
    // and "%MX", because case counts. Adjacent text and codes share a panel, as in "%zz%an".
    const LayoutCase cases[] = {
        {"X: %mx|Y: %my", {{Lit("X: "), Code(0)}, {Lit("Y: "), Code(1)}}},
        {"%zz%an", {{Lit("%zz"), Code(2)}}},
        {"a||b|c", {{Lit("a")}, {Lit("b")}, {Lit("c")}}},
        {"end %", {{Lit("end %")}}},
        {"%a", {{Lit("%a")}}},
        {"%al%MX", {{Code(14), Lit("%MX")}}},
        {"", {}},
        {"|", {}},
    };
    for (const LayoutCase& c : cases) {
        // Starts with an old panel to show that parsing replaces the layout, even when the new
        // text gives no panels.
        std::vector<TStatusPanel> layout{{Lit("old")}};
        EXPECT_EQ(ParseStatusBarLayout(k2DStatusCodes, c.Text, layout), static_cast<int>(c.Panels.size()))
            << c.Text;
        EXPECT_EQ(layout, c.Panels) << c.Text;
    }
}

TEST(StatusBarLayout, EachEngineUsesItsOwnCodes) {
    std::vector<TStatusPanel> layout;
    // "%mx" is a code in the 2D table but not in the 3D one, so here it stays literal, while "%cs"
    // becomes index 6.
    ParseStatusBarLayout(k3DStatusCodes, "%cs%mx", layout);
    EXPECT_EQ(layout, (std::vector<TStatusPanel>{{Code(6), Lit("%mx")}}));
}

TEST(WindowObjects, PairsMatchOnEngineAndWindow) {
    TWindowObjects table;
    // Made-up addresses that serve as identities and must not be dereferenced.
    auto* a = reinterpret_cast<IDrawEngine*>(0x10);
    auto* b = reinterpret_cast<IDrawEngine*>(0x20);
    table.Add(a, 100);
    table.Add(b, 200);
    table.Remove(b, 100); // right window, other engine: stays
    EXPECT_EQ(table.FindEngine(100), a);
    table.Remove(a, 100);
    EXPECT_EQ(table.FindEngine(100), nullptr);
    table.Add(b, 300); // into the freed pair
    EXPECT_EQ(table.FindEngine(300), b);
    EXPECT_EQ(table.FindEngine(200), b);
}

TEST(WindowObjects, TopLevelWindowFollowsParents) {
    const std::map<TWindowHandle, TWindowHandle> parents{{3, 2}, {2, 1}};
    // Zero means no parent and ends the climb: 3 leads to 2, then to 1, which has none and is the
    // answer. A zero handle gives zero.
    auto parent = [&](TWindowHandle w) {
        auto found = parents.find(w);
        return found == parents.end() ? TWindowHandle{0} : found->second;
    };
    EXPECT_EQ(GetTopLevelWindow(3, parent), 1u);
    EXPECT_EQ(GetTopLevelWindow(1, parent), 1u);
    EXPECT_EQ(GetTopLevelWindow(0, parent), 0u);
}
