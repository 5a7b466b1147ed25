#pragma once
// Input boxes that insist on bounds: they ask again, after a warning, until the answer fits or the
// modeller cancels.

#include <string>

namespace kq {

class EnvironmentServices;

// The language text that captions the number input box.
inline constexpr int kInputNumberCaptionText = 4907;

// A text whose length lies within MinLength .. MaxLength; every new try starts from Default again.
// Cancel gives Default.
std::string InputTextBounded(EnvironmentServices& environment, const std::string& defaultText,
                             const std::string& prompt, long double minLength, long double maxLength);

// A number within Min .. Max, the edit field starting with Default written with Decimals decimals; a
// rejected text stays in the field for the next try. Cancel gives the current value: Default, or the
// last number confirmed (which lay outside the range).
long double InputNumberBounded(EnvironmentServices& environment, const std::string& prompt, int decimals,
                               long double defaultValue, long double min, long double max);

} // namespace kq
