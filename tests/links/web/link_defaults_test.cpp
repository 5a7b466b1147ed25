/*
 * Fills a preferences record, applies it as a change of options and reads the outcome from the
 * link service's own defaults. The record and the defaults name the same things differently, so
 * the test fixes which field feeds which.
 */
#include <gtest/gtest.h>

#include "kernel/services/link_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/settings/appearance_schemes.h"
#include "kernel/settings/preferences.h"
#include "kernel/simulation/preferences_changes.h"

namespace kq {
namespace {

// A change of the options (the internet page among them) reaches the links' defaults in their order.
TEST(LinkDefaults, ChangedOptionsReachTheLinks) {
    TPreferences prefs;
    SetDefaultPreferences(prefs);
    // Every field gets a value of its own, so two fields swapped on the way would fail: 7122 must
    // end in PostPort and 7123 in ListenPort, and equal numbers would hide a mix-up.
    prefs.MailInPort = "110";
    prefs.MailOutPort = "2525";
    prefs.SocketOutPort = "7122";
    prefs.SocketInPort = "7123";
    prefs.MailInHost = "pop.example.invalid";
    prefs.MailOutHost = "smtp.example.invalid";
    prefs.SocketOutHost = "posts.example.invalid";
    prefs.UserID = "modeller";
    prefs.Password = "pa55";
    prefs.Email = "modeller@example.invalid";
    ApplyChangedPreferences(prefs, DefaultAppScheme());
    const TLinkDefaults& d = Links().LinkDefaults();
    EXPECT_EQ(d.Pop3Port, "110");
    EXPECT_EQ(d.SmtpPort, "2525");
    EXPECT_EQ(d.PostPort, "7122");
    EXPECT_EQ(d.ListenPort, "7123");
    EXPECT_EQ(d.Pop3Host, "pop.example.invalid");
    EXPECT_EQ(d.SmtpHost, "smtp.example.invalid");
    EXPECT_EQ(d.PostHost, "posts.example.invalid");
    EXPECT_EQ(d.MailUser, "modeller");
    EXPECT_EQ(d.MailPassword, "pa55");
    EXPECT_EQ(d.SenderAddress, "modeller@example.invalid");
}

} // namespace
} // namespace kq
