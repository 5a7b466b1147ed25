/*
 * Pushes changed preferences into the running program and keeps the callbacks that hear of it.
 * ApplyChangedPreferences merges the scheme into the preferences, hands the values to the
 * controls, views, fonts, icons, application and links, and ends with Notify. Observers are known
 * by number because std::function objects cannot be compared with each other.
 */
#include "kernel/simulation/preferences_changes.h"

#include <algorithm>

#include "kernel/services/guibuilder_services.h"
#include "kernel/services/link_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/view_services.h"
#include "kernel/simulation/application.h"

namespace kq {

TPreferencesObservers gPreferencesObservers;

int TPreferencesObservers::AddObserver(TPreferencesObserver observer) {
    // Numbers only count up, so the number of a removed observer is not given to a later one.
    Entries_.push_back({++LastNumber_, std::move(observer)});
    return LastNumber_;
}

void TPreferencesObservers::RemoveObserver(int number) {
    std::erase_if(Entries_, [number](const TEntry& entry) { return entry.Number == number; });
}

void TPreferencesObservers::Notify(const TPreferences& prefs) {
    // Walks a copy of the numbers and looks each one up again, since a callback may change
    // Entries_. With 1, 2 and 3 listed, if 1 removes 2, then 3 still runs; one added meanwhile
    // waits for the next Notify.
    std::vector<int> numbers;
    for (const TEntry& entry : Entries_)
        numbers.push_back(entry.Number);
    for (const int number : numbers) {
        const auto entry = std::find_if(Entries_.begin(), Entries_.end(),
                                        [number](const TEntry& e) { return e.Number == number; });
        // A copy, so that the observer may remove itself while it runs.
        if (entry != Entries_.end()) TPreferencesObserver(entry->Observer)(prefs);
    }
}

std::size_t TPreferencesObservers::Count() const {
    return Entries_.size();
}

namespace {

constexpr std::int64_t kKilobyte = 1024;

void ApplyToViews(const TPreferences& prefs) {
    for (IDrawEngine* engine : Views().DrawEngines()) {
        if (engine == nullptr) continue;
        const bool twoD = dynamic_cast<T2DEngine*>(engine) != nullptr;
        engine->SetBackgroundColor(twoD ? prefs.BackgroundColor2D : prefs.BackgroundColor3D);
        if (IScreen2D* screen = engine->Screen2D(); twoD && screen != nullptr)
            screen->SetArcQuality(prefs.ArcQuality / 100.0f);
    }
}

void ApplyToResources(const TPreferences& prefs) {
    if (IDrawText* fonts = Views().TextureFonts()) fonts->SetMemoryBudget(prefs.MaxMemUsagePerFont * kKilobyte);
    T2DIcons& icons = Views().Icons2D();
    for (std::int32_t id = icons.First(); id != 0; id = icons.Next()) {
        const R2DIcon* icon = icons.Get(id);
        if (icon == nullptr) continue;
        if (auto* metafile = dynamic_cast<IMetaFile*>(icon->VectorImage))
            metafile->SetMaxPixels(MetafileMaxPixels(prefs));
    }
}

} // namespace

void ApplyChangedPreferences(TPreferences& prefs, const TAppScheme& scheme) {
    gAppScheme = scheme;
    // Must come before the calls below: they read prefs and would otherwise pass on the values
    // from before the scheme.
    ApplyAppearanceScheme(scheme, prefs);
    GuiBuilder().SetVisualization2DDefaults(prefs);
    GuiBuilder().SetVisualization3DDefaults(prefs);
    ApplyToViews(prefs);
    ApplyToResources(prefs);
    if (gKQApplication != nullptr) gKQApplication->SetFramesPerSecond(prefs.MaxFPS);
    HandLinkDefaults(prefs);
    gPreferencesObservers.Notify(prefs);
}

void HandLinkDefaults(const TPreferences& p) {
    // Matched by position: the mail ports go in before out, the socket ports out before in.
    Links().SetLinkDefaults({p.MailInPort, p.MailOutPort, p.SocketOutPort, p.SocketInPort, p.MailInHost,
                             p.MailOutHost, p.SocketOutHost, p.UserID, p.Password, p.Email});
}

} // namespace kq
