/*
 * Compares names by folding A-Z to lower case byte by byte, independent of the locale.
 */
#include "kernel/atom_names.h"

#include <algorithm>

namespace kq {

namespace {

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

bool SameAtomName(std::string_view a, std::string_view b) {
    // The size test comes first because std::equal does not check the end of b.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

} // namespace kq
