/*
 * Checks the settings store: how subkey paths are split, how typed values become text and back,
 * and how values and secrets are kept. Typed reads go through the stored text and answer with a
 * status, so a caller can tell a missing value from one that is there but cannot be read. Most
 * tests use a store of their own; the last one works on the shared store behind Settings() and has
 * to leave it as it was.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kernel/services/headless_settings_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/settings_services.h"

namespace kq {
namespace {

using Levels = std::vector<std::string>;

// Only the backslash separates levels, so "Errors/Tracer" stays one name, and leading, trailing or
// doubled backslashes add no empty level.
TEST(SettingsServices, SubkeyLevelsIgnoreEmptyLevels) {
    EXPECT_EQ(SubkeyLevels("\\3D\\Controls"), (Levels{"3D", "Controls"}));
    EXPECT_EQ(SubkeyLevels("General\\"), (Levels{"General"}));
    EXPECT_EQ(SubkeyLevels("\\\\Errors/Tracer"), (Levels{"Errors/Tracer"}));
    EXPECT_EQ(SubkeyLevels(""), Levels{});
}

// Value counts only when Status is Found; for a damaged text the stored text itself is compared
// instead.
struct IntegerCase {
    const char* Stored;
    TSettingStatus Status;
    std::int32_t Value;
};

// The whole text must be a number in range: 2147483647 is the largest that fits, and 2147483648 is
// damaged rather than wrapped or cut. Blanks, a second sign and trailing letters are refused too.
TEST(SettingsServices, IntegerReadsOnlyWholeDecimalInt32Texts) {
    const IntegerCase cases[] = {
        {"28", TSettingStatus::Found, 28},          {"-7", TSettingStatus::Found, -7},
        {"+5", TSettingStatus::Found, 5},           {"2147483647", TSettingStatus::Found, 2147483647},
        {"2147483648", TSettingStatus::Damaged, 0}, {"abc", TSettingStatus::Damaged, 0},
        {"12x", TSettingStatus::Damaged, 0},        {"", TSettingStatus::Damaged, 0},
        {" 3", TSettingStatus::Damaged, 0},         {"+-3", TSettingStatus::Damaged, 0},
        {"1.5", TSettingStatus::Damaged, 0},
    };
    HeadlessSettingsServices store;
    for (const IntegerCase& c : cases) {
        store.WriteValue("\\General", "Updates", c.Stored);
        TSettingValue<std::int32_t> read = store.ReadInteger("\\General", "Updates");
        EXPECT_EQ(read.Status, c.Status) << c.Stored;
        if (c.Status == TSettingStatus::Found) {
            EXPECT_EQ(read.Value, c.Value) << c.Stored;
        } else {
            // A damaged read hands back the text as it was stored, so the caller can show what was
            // found.
            EXPECT_EQ(read.Stored, c.Stored);
        }
    }
}

TEST(SettingsServices, NumberAndBooleanTexts) {
    HeadlessSettingsServices store;
    // The decimal sign is a point whatever the locale, and inf and nan are refused although common
    // parsers accept them.
    const std::pair<const char*, bool> numbers[] = {{"0.5", true},  {"-2", true},   {"1e3", true},
                                                    {"0,5", false}, {"inf", false}, {"nan", false}};
    for (auto [text, valid] : numbers) {
        store.WriteValue("\\3D", "CameraFOV", text);
        EXPECT_EQ(store.ReadNumber("\\3D", "CameraFOV").Status == TSettingStatus::Found, valid) << text;
    }
    const std::pair<const char*, TSettingStatus> booleans[] = {{"true", TSettingStatus::Found},
                                                               {"1", TSettingStatus::Found},
                                                               {"false", TSettingStatus::Found},
                                                               {"yes", TSettingStatus::Damaged}};
    for (auto [text, status] : booleans) {
        store.WriteValue("\\2D", "ShowFPS", text);
        EXPECT_EQ(store.ReadBoolean("\\2D", "ShowFPS").Status, status) << text;
    }
    // A value that was never written is Missing, not Damaged as "yes" is above.
    EXPECT_EQ(store.ReadBoolean("\\2D", "Missing").Status, TSettingStatus::Missing);
}

TEST(SettingsServices, TypedWritesRoundTrip) {
    HeadlessSettingsServices store;
    // The smallest 32-bit integer is written as a difference because 2147483648 by itself does not
    // fit an int.
    store.WriteInteger("\\a", "i", -2147483647 - 1);
    store.WriteNumber("\\a", "n", 0.1);
    store.WriteBoolean("\\a", "b", false);
    store.WriteText("\\a", "t", "text with \\ and /");
    EXPECT_EQ(store.ReadInteger("\\a", "i").Value, -2147483647 - 1);
    EXPECT_EQ(store.ReadValue("\\a", "n"), "0.1");
    // Compared exactly: 0.1 has no exact binary form, so the short text "0.1" must still read back
    // to the very same double.
    EXPECT_EQ(store.ReadNumber("\\a", "n").Value, 0.1);
    EXPECT_EQ(store.ReadValue("\\a", "b"), "false");
    EXPECT_EQ(store.ReadText("\\a", "t").Value, "text with \\ and /");
}

TEST(HeadlessSettings, SubkeyFormsNameTheSameKeyAndNamesAreExact) {
    HeadlessSettingsServices store;
    store.WriteValue("\\General", "Updates", "1");
    EXPECT_EQ(store.ReadValue("General\\", "Updates"), "1");
    // Value names are matched with their letter case, so "updates" is not "Updates".
    EXPECT_EQ(store.ReadValue("\\General", "updates"), std::nullopt);
    // The last level of a path is never taken for a value name, so this asks for a different key.
    EXPECT_EQ(store.ReadValue("\\General\\Updates", ""), std::nullopt);
}

TEST(HeadlessSettings, ListsAndDeletesValuesOfOneSubkeyOnly) {
    HeadlessSettingsServices store;
    store.WriteValue("\\2D", "b", "1");
    // A slash is allowed inside a value name and does not open a level.
    store.WriteValue("\\2D", "a/x", "2");
    store.WriteValue("\\2D\\Inner", "c", "3");
    // The names come back sorted, not in the order written, and the value in the Inner subkey is
    // not listed.
    EXPECT_EQ(store.ValueNames("\\2D"), (Levels{"a/x", "b"}));
    store.DeleteValue("\\2D", "b");
    // Deleting from a subkey that does not exist does nothing.
    store.DeleteValue("\\Nowhere", "b");
    EXPECT_EQ(store.ValueNames("\\2D"), (Levels{"a/x"}));
    EXPECT_EQ(store.ValueNames("\\Nowhere"), Levels{});
}

// The same subkey and name can be asked for as a secret and as a value, and the two never mix: a
// secret shows up neither in ReadValue nor in ValueNames.
TEST(HeadlessSettings, SecretsAreKeptApartFromValues) {
    HeadlessSettingsServices store;
    store.WriteSecret("\\Internet", "Password", "s3cret");
    EXPECT_EQ(store.ReadSecret("\\Internet", "Password"), "s3cret");
    EXPECT_EQ(store.ReadValue("\\Internet", "Password"), std::nullopt);
    EXPECT_TRUE(store.ValueNames("\\Internet").empty());
    EXPECT_EQ(store.ReadSecret("\\Internet", "Other"), std::nullopt);
}

TEST(HeadlessSettings, RegistryServesAndReplacesTheSettingsStore) {
    Settings().WriteValue("\\t", "v", "1");
    auto fake = std::make_unique<HeadlessSettingsServices>();
    SettingsServices* fakeAddress = fake.get();
    std::unique_ptr<SettingsServices> previous = InstallSettingsServices(std::move(fake));
    EXPECT_EQ(&Settings(), fakeAddress);
    EXPECT_EQ(Settings().ReadValue("\\t", "v"), std::nullopt);
    // The first store returns with its value still in it. The fake handed back is dropped at once,
    // so fakeAddress must not be followed after this.
    InstallSettingsServices(std::move(previous));
    EXPECT_EQ(Settings().ReadValue("\\t", "v"), "1");
    // The shared store outlives this test, so the value is removed again.
    Settings().DeleteValue("\\t", "v");
}

} // namespace
} // namespace kq
