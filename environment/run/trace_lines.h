#pragma once
// What a trace window holds apart from its widgets: the line numbering, the last error, the flash
// colour of error lines and the bound on the number of lines kept.

#include <cstdint>
#include <deque>
#include <string>

namespace kq {

inline constexpr std::uint32_t kTraceYellow = 0x00FFFF; // 0x00BBGGRR
inline constexpr std::uint32_t kTraceAqua = 0xFFFF00;
inline constexpr std::uint32_t kTraceWindowColour = 0xFFFFFFFF; // the system's window colour

class TTraceLines {
public:
    // Limit: the most lines kept; the oldest go first.
    explicit TTraceLines(int limit) : Limit_(limit < 1 ? 1 : limit) {}

    // The line as written: "<counter> <text>" while numbering is on. Highlighted lines are errors:
    // they become the last error and flash the background.
    const std::string& Add(const std::string& text, bool highlight);
    void Clear() { Lines_.clear(); }
    void SetNumbering(bool on) { Numbering_ = on; }
    bool Numbering() const { return Numbering_; }
    // The next numbered line carries Number.
    void SetNextNumber(std::int32_t number) { Counter_ = number - 1; }
    void SetLimit(int limit);
    void ResetBackground() { Background_ = kTraceWindowColour; }

    const std::deque<std::string>& Lines() const { return Lines_; }
    const std::string& LastError() const { return LastError_; }
    std::uint32_t Background() const { return Background_; }
    // The lines with CR LF after each.
    std::string Text() const;

private:
    int Limit_;
    std::int32_t Counter_ = 0;
    bool Numbering_ = true;
    std::deque<std::string> Lines_;
    std::string LastError_;
    std::uint32_t Background_ = kTraceWindowColour;
};

} // namespace kq
