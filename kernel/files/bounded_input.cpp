/*
 * Asks for a text or a number through the input box and asks again, after a warning naming both
 * bounds, until the answer lies within them; the bounds themselves are accepted. The two loops
 * differ in what they carry over: the text loop starts each try afresh, while the number loop
 * keeps both the typed text and the last value read.
 */
#include "kernel/files/bounded_input.h"

#include "kernel/base/lang_texts.h"
#include "kernel/base/number_text.h"
#include "kernel/base/text_routines.h"
#include "kernel/services/environment_services.h"

namespace kq {

namespace {

enum : int {
    kTextInputTextCaption = 4903,
    kTextLengthAtLeast = 4904,
    kTextLengthAtMost = 4905,
    kTextLengthEnd = 4906,
    kTextNumberFrom = 4908,
    kTextNumberTo = 4909,
};

constexpr int kWarningBox = 2;

} // namespace

std::string InputTextBounded(EnvironmentServices& environment, const std::string& defaultText,
                             const std::string& prompt, long double minLength, long double maxLength) {
    while (true) {
        std::string text = defaultText;
        if (!environment.InputQuery(GetLangText(kTextInputTextCaption), prompt, text)) return defaultText;
        const auto length = static_cast<long double>(Utf8CharacterCount(text));
        if (minLength <= length && length <= maxLength) return text;
        environment.ShowMessageBox(GetLangText(kTextLengthAtLeast) + " " + FormatShortest(minLength) + " " +
                                       GetLangText(kTextLengthAtMost) + " " + FormatShortest(maxLength) + " " +
                                       GetLangText(kTextLengthEnd),
                                   kWarningBox);
    }
}

long double InputNumberBounded(EnvironmentServices& environment, const std::string& prompt, int decimals,
                               long double defaultValue, long double min, long double max) {
    long double current = defaultValue;
    // Confirming reads this rounded text back, while an immediate Cancel returns the default
    // itself: 2.25 shown with one decimal loses its second decimal only when confirmed.
    std::string text = FormatFixed(defaultValue, decimals);
    while (environment.InputQuery(GetLangText(kInputNumberCaptionText), prompt, text)) {
        long double value = 0;
        ReadValue(text, value);
        // Set before the range test, so with a range of 1 to 10, entering 12 and then cancelling
        // returns 12. Callers that need a value in range must test the result.
        current = value;
        if (min <= value && value <= max) return value;
        environment.ShowMessageBox(GetLangText(kTextNumberFrom) + " " + FormatFixed(min, decimals) + " " +
                                       GetLangText(kTextNumberTo) + " " + FormatFixed(max, decimals),
                                   kWarningBox);
    }
    return current;
}

} // namespace kq
