#include <gtest/gtest.h>

#include "kernel/services/headless_settings_services.h"
#include "kernel/settings/form_placement.h"

namespace kq {
namespace {

TEST(FormPlacement, StoredUnderTheFormsNameAndReadBack) {
    HeadlessSettingsServices settings;
    EXPECT_FALSE(ReadFormPlacement(settings, "formRun").has_value());
    TWindowPlacement placement;
    placement.Left = 10;
    placement.Top = 20;
    placement.Width = 300;
    placement.Height = 80;
    placement.State = kWindowMinimized;
    WriteFormPlacement(settings, "formRun", placement);
    EXPECT_EQ(settings.ReadInteger("\\Forms\\formRun", "Width").Value, 300);
    const std::optional<TStoredFormPlacement> read = ReadFormPlacement(settings, "formRun");
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->Bounds.Left, 10);
    EXPECT_EQ(read->Bounds.Top, 20);
    EXPECT_EQ(read->Bounds.Width, 300);
    EXPECT_EQ(read->Bounds.Height, 80);
    EXPECT_EQ(read->State, kWindowMinimized);
    placement.State = kWindowMaximized;
    WriteFormPlacement(settings, "formRun", placement);
    EXPECT_FALSE(ReadFormPlacement(settings, "formRun")->Bounds.Width); // a maximised window has no bounds read
    // Values written by hand: only those that are there.
    settings.WriteInteger("\\Forms\\formHand", "Top", 30);
    // One stored value is enough to give a result, whereas formRun gave none before its first
    // write.
    const std::optional<TStoredFormPlacement> hand = ReadFormPlacement(settings, "formHand");
    ASSERT_TRUE(hand.has_value());
    EXPECT_FALSE(hand->State || hand->Bounds.Left || hand->Bounds.Width || hand->Bounds.Height);
    EXPECT_EQ(hand->Bounds.Top, 30);
}

TEST(FormPlacement, APanelIsStoredUnderItsWindowAndReadOnlyWhereStored) {
    HeadlessSettingsServices settings;
    // The panel's own subkey lets two forms have a panel of the same name.
    settings.WriteInteger("\\Forms\\formClasses\\pnLeft", "Width", 150);
    const TStoredBounds part = ReadPanelPlacement(settings, "formClasses", "pnLeft");
    EXPECT_EQ(part.Width, 150);
    EXPECT_FALSE(part.Left || part.Top || part.Height);
    // Four different numbers, so a mixed-up argument or value name shows.
    WritePanelPlacement(settings, "formClasses", "pnLeft", 1, 2, 3, 4);
    const TStoredBounds whole = ReadPanelPlacement(settings, "formClasses", "pnLeft");
    EXPECT_EQ(whole.Left, 1);
    EXPECT_EQ(whole.Top, 2);
    EXPECT_EQ(whole.Width, 3);
    EXPECT_EQ(whole.Height, 4);
}

} // namespace
} // namespace kq
