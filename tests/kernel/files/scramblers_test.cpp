/*
 * Checks two text encodings and the numbers they work with. ScrambleText and UnscrambleText must
 * undo each other for the same key and offset, and a wrong key must give a fixed message. For
 * UnprotectCode the helper Protect builds the encoded input. The last test stores numbers through
 * the settings service and sees them replace the built-in ones.
 */
#include "kernel/files/scramblers.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/settings_services.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace kq {
namespace {

TEST(ScramblersTest, ScrambleAppendsTheKeyAndRaisesEveryByte) {
    // The key goes behind the text before each byte is raised by the offset: Abc becomes Bcd.
    EXPECT_EQ(ScrambleText("Ab", "c", 1), "Bcd");
    // Sums wrap at 256: FF + 2 gives 01.
    EXPECT_EQ(ScrambleText(std::string("\xFF\x00", 2), "", 2), std::string("\x01\x02", 2));
    const std::string hidden = ScrambleText("text", "key");
    ASSERT_EQ(hidden.size(), 7u);
    EXPECT_EQ(static_cast<unsigned char>(hidden[0]), static_cast<unsigned char>('t' + kScrambleCharOffset));
}

TEST(ScramblersTest, UnscrambleWithTheRightKeyGivesTheTextBack) {
    struct Case {
        std::string Text;
        std::string Key;
    };
    // In keykey the text itself ends with the key, and only the appended one may be removed.
    const std::vector<Case> cases = {
        {"", ""},          {"plain text", ""},
        {"", "key"},       {"secret", "key"},
        {"keykey", "key"}, {std::string("\x00\xB3\xFF bytes", 9), std::string("\xFE\x01", 2)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UnscrambleText(ScrambleText(c.Text, c.Key), c.Key), c.Text) << c.Text;
        EXPECT_EQ(UnscrambleText(ScrambleText(c.Text, c.Key, 200), c.Key, 200), c.Text) << c.Text;
    }
}

TEST(ScramblersTest, UnscrambleWithAWrongKeyIsAnInvalidPassword) {
    const std::string hidden = ScrambleText("secret", "key");
    EXPECT_EQ(UnscrambleText(hidden, "kex"), "Invalid Password");
    EXPECT_EQ(UnscrambleText(hidden, "Key"), "Invalid Password");
    EXPECT_EQ(UnscrambleText(ScrambleText("", "ab"), "abc"), "Invalid Password"); // shorter than the key
    // Lowering by one too much turns the tail key into jdx, which no longer matches.
    EXPECT_EQ(UnscrambleText(hidden, "key", kScrambleCharOffset + 1), "Invalid Password");
    EXPECT_EQ(UnscrambleText(hidden, ""), ScrambleText("secretkey", "", 0)); // no key to check
}

// The digit-group form of Text: one group per character, the last character first.
std::string Protect(const std::string& text, int addend = kProtectAddend, int offset = kProtectOffset) {
    std::string digits;
    for (auto it = text.rbegin(); it != text.rend(); ++it) {
        long half = static_cast<unsigned char>(*it) + offset;
        char group[16];
        // The reverse of the decoding. For a with the default numbers: half = 97 + 7 = 104, and 4
        // * 104 * 104 - 12345 = 30919, padded to 030919.
        std::snprintf(group, sizeof group, "%06ld", 4 * half * half - addend);
        digits += group;
    }
    return digits;
}

TEST(ScramblersTest, UnprotectCodeReadsTheGroupsInReverseOrder) {
    EXPECT_EQ(Protect("ab"), "031755030919"); // "b" = round(sqrt(31755 + 12345)) div 2 - 7
    EXPECT_EQ(UnprotectCode(Protect("ab")), "ab");
    const std::string code = "If(a=1,Msg([one]),0)";
    EXPECT_EQ(UnprotectCode(Protect(code)), code);
    EXPECT_EQ(UnprotectCode(Protect(code) + "12345"), code); // a short rest is ignored
    EXPECT_EQ(UnprotectCode(Protect(code, 500, 40), 500, 40), code);
    // A low character gives a negative group that still fills six places: 4 * 8 * 8 - 12345 =
    // -12089.
    EXPECT_EQ(UnprotectCode(Protect("\x01\xFF")), "\x01\xFF");
}

TEST(ScramblersTest, UnprotectCodeOfShortOrMalformedTextNeverFails) {
    EXPECT_EQ(UnprotectCode(""), "");
    EXPECT_EQ(UnprotectCode("12345"), "");
    // Round(Sqrt(12345)) div 2 - 7 = 48; a group that is no integer reads as 0.
    EXPECT_EQ(UnprotectCode("000000"), "0");
    EXPECT_EQ(UnprotectCode("abcdef"), "0");
    EXPECT_EQ(UnprotectCode("+-1234"), "0");
    EXPECT_EQ(UnprotectCode("+00000"), "0");
    // A sum below 0 counts as 0: 0 - 7 wraps to 249.
    EXPECT_EQ(UnprotectCode("-99999"), "\xF9");
}

} // namespace
} // namespace kq

namespace kq {
namespace {

TEST(ScrambleKeysTest, KeysAreSettingsWhoseDefaultIsTheBuiltInValue) {
    // Holds only while none of the three settings has been stored.
    const TScrambleKeys defaults = ScrambleKeys();
    EXPECT_EQ(defaults.CharOffset, kScrambleCharOffset);
    EXPECT_EQ(defaults.ProtectAddend, kProtectAddend);
    EXPECT_EQ(defaults.ProtectOffset, kProtectOffset);

    Settings().WriteInteger("\\Q7 Script", "Scramble Offset", 3);
    Settings().WriteInteger("\\Q7 Script", "Protect Addend", 99);
    Settings().WriteText("\\Q7 Script", "Protect Offset", "not a number");
    const TScrambleKeys keys = ScrambleKeys();
    EXPECT_EQ(keys.CharOffset, 3);
    EXPECT_EQ(keys.ProtectAddend, 99);
    EXPECT_EQ(keys.ProtectOffset, kProtectOffset); // a damaged setting keeps the built-in value
    // Removes the stored values so that later callers of ScrambleKeys get the built-in ones; the
    // checks above are EXPECT, so a mismatch does not skip this.
    for (const char* name : {"Scramble Offset", "Protect Addend", "Protect Offset"})
        Settings().DeleteValue("\\Q7 Script", name);
}

} // namespace
} // namespace kq
