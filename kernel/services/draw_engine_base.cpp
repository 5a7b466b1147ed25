/*
 * Splits status-bar layouts into panels, keeps a reusable list of close notifications and carries
 * the closing steps common to view engines. A layout text goes through ParseStatusBarLayout to
 * ParsePanel and ends as literals and code indexes beside the raw text. Closing goes through
 * CloseBase, which runs the notification list at most once per engine.
 */
#include "kernel/services/draw_engine_base.h"

#include <algorithm>
#include <cstring>

namespace kq {

namespace {

// Draw flags of the override: Outline, Fill Outline and Contents for 2D; Outline and Fill Outline
// for 3D.
constexpr std::int32_t kOverrideFlags2D = 1154;
constexpr std::int32_t kOverrideFlags3D = 130;

// With the 2D codes, "X: %mx" gives the literal "X: " and code index 0. An unknown code, or a "%"
// with fewer than two characters after it, stays in the text as a literal.
TStatusPanel ParsePanel(std::span<const char* const> codes, const std::string& panel) {
    TStatusPanel items;
    std::string literal;
    std::size_t i = 0;
    while (i < panel.size()) {
        if (panel[i] != '%') {
            literal += panel[i++];
            continue;
        }
        const std::string code = i + 3 <= panel.size() ? panel.substr(i + 1, 2) : std::string();
        auto found = std::find_if(codes.begin(), codes.end(),
                                  [&](const char* c) { return !code.empty() && code == c; });
        if (found == codes.end()) {
            literal += panel[i++];
            continue;
        }
        // The pending literal must go in before the code to keep the items in reading order.
        if (!literal.empty()) items.push_back({TStatusItem::Literal, literal, 0});
        literal.clear();
        items.push_back({TStatusItem::Code, "", static_cast<int>(found - codes.begin())});
        i += 3;
    }
    if (!literal.empty()) items.push_back({TStatusItem::Literal, literal, 0});
    return items;
}

} // namespace

int ParseStatusBarLayout(std::span<const char* const> codes, const std::string& text,
                         std::vector<TStatusPanel>& layout) {
    layout.clear();
    std::size_t start = 0;
    // "a||b" gives two panels. At the last panel bar equals the text size, so start passes it and
    // the loop ends; an empty text gives 0.
    while (start <= text.size()) {
        std::size_t bar = text.find('|', start);
        if (bar == std::string::npos) bar = text.size();
        if (bar > start) layout.push_back(ParsePanel(codes, text.substr(start, bar - start)));
        start = bar + 1;
    }
    return static_cast<int>(layout.size());
}

// Reusing a freed entry means that list order, and so the order of calls, can differ from the
// order of addition.
void TCloseNotifications::Add(const Entry& entry) {
    auto free = std::find_if(Entries_.begin(), Entries_.end(), [](const Entry& e) { return e.Kind == Free; });
    if (free != Entries_.end())
        *free = entry;
    else
        Entries_.push_back(entry);
}

// The object is not compared, so this drops the code for all objects registered with it.
void TCloseNotifications::RemoveNotify(TCloseProc code) {
    for (Entry& entry : Entries_)
        if (entry.Kind == Method && entry.Code == code) entry = Entry{};
}

void TCloseNotifications::RemoveCallback(TCloseProc procedure) {
    auto found = std::find_if(Entries_.begin(), Entries_.end(),
                              [&](const Entry& e) { return e.Kind == Callback && e.Code == procedure; });
    if (found != Entries_.end()) *found = Entry{};
}

// An entry removed during the run is still called, and one added during it is not.
void TCloseNotifications::Run(std::int32_t windowKey) const {
    // A notification may add or remove entries; walk a copy of the list.
    const std::vector<Entry> entries = Entries_;
    for (const Entry& entry : entries)
        if (entry.Kind != Free) entry.Code(entry.Data, windowKey);
}

int TCloseNotifications::Used() const {
    return static_cast<int>(
        std::count_if(Entries_.begin(), Entries_.end(), [](const Entry& e) { return e.Kind != Free; }));
}

TDrawEngineBase::TDrawEngineBase(TEngineKind kind, std::int32_t windowKey, TAtom* displayAtom)
    : Kind_(kind), WindowKey_(windowKey),
      OverrideDrawFlags_(kind == TEngineKind::ThreeD ? kOverrideFlags3D : kOverrideFlags2D) {
    // During construction this virtual call reaches the base version, not an override in a derived
    // engine.
    SetDisplayAtom(displayAtom);
}

int TDrawEngineBase::StoreStatusBarLayout(std::span<const char* const> codes, const std::string& text) {
    StatusBarLayout_ = text;
    return ParseStatusBarLayout(codes, text, ParsedLayout_);
}

void TDrawEngineBase::CloseBase() {
    Open_ = false;
    if (Closed_) return;
    // Set before the run, so a notification that closes the engine again does not start a second
    // run.
    Closed_ = true;
    CloseNotifications_.Run(WindowKey_);
}

// Gives null for a null engine or one that is not a T2DEngine.
T2DEngine* As2D(IDrawEngine* engine) {
    return dynamic_cast<T2DEngine*>(engine);
}

} // namespace kq
