/*
 * Checks that applying changed preferences reaches the open views before the observers, and that
 * the observer list copes with an entry removed during a notification. The fixture installs a
 * views service whose engines write into one shared log, so a test can compare view calls with
 * what observers hear. The observer list is global, so each test takes out what it adds.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kernel/services/service_registry.h"
#include "kernel/simulation/preferences_changes.h"
#include "tests/builtins/recording_views.h"

namespace kq {
namespace {

using testing::TRecording2DView;
using testing::TRecording3DView;
using testing::TRecordingScreen3D;
using testing::TRecordingViewServices;
using testing::TViewLog;

// The open views of the views service are the recording ones.
class TOpenViews : public TRecordingViewServices {
public:
    const std::vector<IDrawEngine*>& DrawEngines() const override { return Open; }
};

class PreferencesChangesTest : public ::testing::Test {
protected:
    PreferencesChangesTest() {
        auto views = std::make_unique<TOpenViews>();
        views->CreateResourceLists();
        // The null between the two views must be passed over: the colour test expects exactly two
        // log lines, one from each real view.
        views->Open = {&View2D_, nullptr, &View3D_};
        Previous_ = InstallViewServices(std::move(views));
        SetDefaultPreferences(Prefs);
    }
    // Putting the former service back here retires the one holding pointers to View2D_ and View3D_
    // while both members still exist.
    ~PreferencesChangesTest() override { InstallViewServices(std::move(Previous_)); }

    TPreferences Prefs;
    TViewLog Log;

private:
    TRecordingScreen3D Screen_{"screen", Log};
    TRecording2DView View2D_{"2D", Log, 1};
    TRecording3DView View3D_{"3D", Log, 2, Screen_};
    std::unique_ptr<ViewServices> Previous_;
};

TEST_F(PreferencesChangesTest, OpenViewsTakeTheSchemeColoursAndObserversHearLast) {
    TAppScheme scheme = DefaultAppScheme();
    std::vector<std::string> heard;
    const int first = gPreferencesObservers.AddObserver([&](const TPreferences& prefs) {
        heard.push_back("2D view: grid " + std::to_string(prefs.ShowGrid) + ", " + std::to_string(Log.size()) + " calls before");
    });
    const int second = gPreferencesObservers.AddObserver([&](const TPreferences& prefs) {
        heard.push_back("editor: tab " + std::to_string(prefs.Editor.Tabsize));
    });
    Prefs.ShowGrid = true;
    Prefs.Editor.Tabsize = 7;
    ApplyChangedPreferences(Prefs, scheme);
    gPreferencesObservers.RemoveObserver(first);
    gPreferencesObservers.RemoveObserver(second);

    ASSERT_EQ(Log.size(), 2u);
    EXPECT_TRUE(Log[0].starts_with("2D SetBackgroundColor")) << Log[0];
    EXPECT_TRUE(Log[1].starts_with("3D SetBackgroundColor")) << Log[1];
    EXPECT_EQ(heard, (std::vector<std::string>{"2D view: grid 1, 2 calls before", "editor: tab 7"}));
    EXPECT_EQ(gPreferencesObservers.Count(), 0u);
}

TEST_F(PreferencesChangesTest, AnObserverMayRemoveItselfWhileTheOthersStillHear) {
    int calls = 0;
    int self = 0;
    // The lambda captures self by reference because its number is known only once AddObserver has
    // returned.
    self = gPreferencesObservers.AddObserver([&](const TPreferences&) {
        ++calls;
        gPreferencesObservers.RemoveObserver(self);
    });
    const int other = gPreferencesObservers.AddObserver([&](const TPreferences&) { ++calls; });
    gPreferencesObservers.Notify(Prefs);
    gPreferencesObservers.Notify(Prefs);
    gPreferencesObservers.RemoveObserver(other);
    // The first round calls both observers, the second only the one left: 2 + 1.
    EXPECT_EQ(calls, 3);
}

} // namespace
} // namespace kq
