#pragma once
// Confirmed preferences reach everything that is open: the appearance scheme goes into the
// preferences, the open views, texture fonts, metafile icons, the frame rate and the defaults of
// the visualisation controls take their new values, and then every observer hears of the change
// (the 2D views for their grid, fonts and frame-rate display, the script editors for their
// settings).

#include <cstddef>
#include <functional>
#include <vector>

#include "kernel/settings/appearance_schemes.h"
#include "kernel/settings/preferences.h"

namespace kq {

using TPreferencesObserver = std::function<void(const TPreferences& prefs)>;

class TPreferencesObservers {
public:
    // The observer's number, for RemoveObserver.
    int AddObserver(TPreferencesObserver observer);
    void RemoveObserver(int number);
    // Every observer in the order added; one may remove itself or others while it runs.
    void Notify(const TPreferences& prefs);
    std::size_t Count() const;

private:
    struct TEntry {
        int Number;
        TPreferencesObserver Observer;
    };
    std::vector<TEntry> Entries_;
    int LastNumber_ = 0;
};

extern TPreferencesObservers gPreferencesObservers;

// Scheme becomes the current scheme (gAppScheme) and goes into Prefs; then Prefs reaches the open
// views (background colours, the arc quality of 2D screens), the texture fonts' memory limit, every
// metafile icon, the application's frame rate and the visualisation controls' defaults, and last
// the observers.
void ApplyChangedPreferences(TPreferences& prefs, const TAppScheme& scheme);

// The internet preferences become the defaults of the links (SetLinkDefaults).
void HandLinkDefaults(const TPreferences& prefs);

} // namespace kq
