#pragma once
// The state both view engines share: window key, display atom, open/full-screen/freeze flags, the
// draw-flag override, the close notifications and the parsed status-bar layout. The 2D and 3D
// engines derive from TDrawEngineBase and add their drawing; the registry creates them.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "kernel/services/view_services.h"

namespace kq {

// The field codes of the status-bar layout, in the order of their index.
inline constexpr const char* k2DStatusCodes[] = {"mx", "my", "an", "ax", "ay", "az", "wx", "wy",
                                                 "sc", "ai", "aw", "ah", "ad", "ar", "al"};
inline constexpr const char* k3DStatusCodes[] = {"cx", "cy", "cz", "ca", "cb", "cc", "cs"};

// One item of a status-bar panel: a literal text or the index of a field code.
struct TStatusItem {
    enum TKind : std::uint8_t { Literal = 0, Code = 1 } Kind = Literal;
    std::string Text;
    int CodeIndex = 0;
    bool operator==(const TStatusItem&) const = default;
};
using TStatusPanel = std::vector<TStatusItem>;

// Splits Text at "|" into panels (empty ones skipped) and each panel into literals and "%xx" codes
// of the table; replaces Layout and returns the number of panels.
int ParseStatusBarLayout(std::span<const char* const> codes, const std::string& text,
                         std::vector<TStatusPanel>& layout);

// A close notification gets the user data (a method's object or a callback's data) and the key.
using TCloseProc = void (*)(void* data, std::int32_t windowKey);

// The close notifications of an engine; a freed entry is reused by the next addition.
class TCloseNotifications {
public:
    void AddNotify(TCloseProc code, void* object) { Add({Method, code, object}); }
    void AddCallback(TCloseProc procedure, void* userData) { Add({Callback, procedure, userData}); }
    // Frees every method entry with that code.
    void RemoveNotify(TCloseProc code);
    // Frees the first callback entry with that procedure.
    void RemoveCallback(TCloseProc procedure);
    // Calls every entry in list order.
    void Run(std::int32_t windowKey) const;
    int Used() const;

private:
    enum TKind : std::uint8_t { Free = 0, Method = 3, Callback = 4 };
    struct Entry {
        TKind Kind = Free;
        TCloseProc Code = nullptr;
        void* Data = nullptr;
    };
    void Add(const Entry& entry);
    std::vector<Entry> Entries_;
};

class TDrawEngineBase : public virtual IDrawEngine {
public:
    TDrawEngineBase(TEngineKind kind, std::int32_t windowKey, TAtom* displayAtom);

    TEngineKind Kind() const { return Kind_; }
    bool IsOpen() const { return Open_; }

    std::int32_t WindowKey() const override { return WindowKey_; }
    int& OpenPushCount() override { return PushedMatrices_; }
    bool& OverrideFlag() override { return OverrideDisplay_; }
    std::int32_t& OverrideDrawFlags() override { return OverrideDrawFlags_; }
    bool FullScreen() const override { return FullScreen_; }
    TAtom* DisplayAtom() const override { return DisplayAtom_; }
    void SetDisplayAtom(TAtom* atom) override { DisplayAtom_ = atom; }
    void SetBackgroundColor(const Vector3f& c) override { BackgroundColor_ = c; }
    const Vector3f& BackgroundColor() const { return BackgroundColor_; }

    void AddCloseNotify(TCloseProc code, void* object) { CloseNotifications_.AddNotify(code, object); }
    void AddCloseCallback(TCloseProc procedure, void* userData) {
        CloseNotifications_.AddCallback(procedure, userData);
    }
    void RemoveCloseNotify(TCloseProc code) { CloseNotifications_.RemoveNotify(code); }
    void RemoveCloseCallback(TCloseProc procedure) { CloseNotifications_.RemoveCallback(procedure); }

    bool StatusBarShown() const { return StatusBarShown_; }
    const std::string& StatusBarLayoutText() const { return StatusBarLayout_; }
    const std::vector<TStatusPanel>& StatusBarPanels() const { return ParsedLayout_; }

protected:
    // Keeps the text and parses it with the engine's code table; returns the panel count.
    int StoreStatusBarLayout(std::span<const char* const> codes, const std::string& text);
    void MarkOpen() { Open_ = true; }
    // The shared steps of closing: clears the open flag and calls the close notifications once.
    void CloseBase();

    bool FullScreen_ = false;
    bool HasFocus_ = false;
    bool FocusFrame_ = false;
    bool Frozen_ = false;
    bool StatusBarShown_ = false;

private:
    TEngineKind Kind_;
    std::int32_t WindowKey_;
    TAtom* DisplayAtom_ = nullptr;
    bool Open_ = false;
    Vector3f BackgroundColor_{1, 1, 1};
    bool OverrideDisplay_ = false;
    std::int32_t OverrideDrawFlags_ = 0;
    int PushedMatrices_ = 0;
    std::string StatusBarLayout_;
    std::vector<TStatusPanel> ParsedLayout_;
    TCloseNotifications CloseNotifications_;
    bool Closed_ = false;
};

} // namespace kq
