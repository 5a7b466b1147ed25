#pragma once
// A small set of characters looked up in a table: for the scanners that test every character of a
// text against a few (a search of the few for each character would cost a library call each).

#include <array>
#include <string_view>

namespace kq {

class TCharacterSet {
public:
    constexpr explicit TCharacterSet(std::string_view characters) {
        for (const char ch : characters)
            fMembers[static_cast<unsigned char>(ch)] = true;
    }
    constexpr bool Contains(char ch) const { return fMembers[static_cast<unsigned char>(ch)]; }
    constexpr bool AnyIn(std::string_view text) const {
        for (const char ch : text)
            if (Contains(ch)) return true;
        return false;
    }
    // The position of the first character of Text from From on that is in the set, or Text's size.
    constexpr std::size_t FindIn(std::string_view text, std::size_t from) const {
        while (from < text.size() && !Contains(text[from]))
            ++from;
        return from;
    }

private:
    std::array<bool, 256> fMembers{};
};

} // namespace kq
