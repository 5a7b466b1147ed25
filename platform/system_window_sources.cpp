/*
 * Maps each system window to a function that is called anew at every lookup.
 */
#include "platform/system_window_sources.h"

#include <map>
#include <utility>

namespace kq {

namespace {

std::map<TSystemWindow, std::function<QWidget*()>>& SystemWindowSources() {
    static std::map<TSystemWindow, std::function<QWidget*()>> sources;
    return sources;
}

} // namespace

void SetSystemWindowSource(TSystemWindow window, std::function<QWidget*()> source) {
    SystemWindowSources()[window] = std::move(source);
}

QWidget* SourcedSystemWindow(TSystemWindow window) {
    const auto source = SystemWindowSources().find(window);
    // A source taken back stays in the map as an empty function, which would throw when called.
    return source != SystemWindowSources().end() && source->second ? source->second() : nullptr;
}

} // namespace kq
