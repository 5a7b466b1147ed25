/*
 * Checks that each kind of service can be replaced at run time and that the display-free versions
 * report where they should. Installing a service hands ownership to the registry and returns the
 * one it held, so a test can put that one back. Trace lines go through one process-wide sink,
 * which TraceCapture borrows for the length of a test; without it they reach the standard streams.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "kernel/services/headless_environment_services.h"
#include "kernel/services/headless_import_services.h"
#include "kernel/services/headless_link_services.h"
#include "kernel/services/headless_view_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/trace.h"

namespace kq {
namespace {

// Holds the trace sink from construction to destruction and keeps each line with its error flag.
// The earlier sink returns even when a failed ASSERT leaves the test early.
class TraceCapture {
public:
    TraceCapture() {
        Previous_ = SetTraceSink([this](const std::string& text, bool isError) { Lines.emplace_back(text, isError); });
    }
    ~TraceCapture() { SetTraceSink(std::move(Previous_)); }
    std::vector<std::pair<std::string, bool>> Lines;

private:
    TraceSink Previous_;
};

// Changes a single answer, so that a true from RunCadImport shows the call went through the
// installed object.
class FakeImport : public HeadlessImportServices {
public:
    bool RunCadImport(const std::string&, const std::string&, bool, const TCadImportSettings&) override {
        return true;
    }
};

TEST(ServiceRegistry, InstalledFakeServesAndCanBeTakenBack) {
    auto fake = std::make_unique<FakeImport>();
    // The address is taken before the move, because fake is empty afterwards.
    ImportServices* fakeAddress = fake.get();
    std::unique_ptr<ImportServices> previous = InstallImportServices(std::move(fake));
    EXPECT_EQ(&Importers(), fakeAddress);
    EXPECT_TRUE(Importers().RunCadImport("a.dxf", "s", false, {}));

    std::unique_ptr<ImportServices> back = InstallImportServices(std::move(previous));
    EXPECT_EQ(back.get(), fakeAddress);
    EXPECT_NE(&Importers(), fakeAddress);
}

TEST(ServiceRegistry, EmptyInstallRestoresAFreshHeadlessService) {
    Environment().Main().SetTitle("Model A");
    // Installing null does not leave the registry empty: a new headless service takes the place,
    // with an empty title, while the old one comes back with its state intact.
    std::unique_ptr<EnvironmentServices> old = InstallEnvironmentServices(nullptr);
    EXPECT_EQ(old->Main().Title(), "Model A");
    EXPECT_EQ(Environment().Main().Title(), "");
    EXPECT_NE(dynamic_cast<HeadlessEnvironmentServices*>(&Environment()), nullptr);
}

TEST(ServiceRegistry, EnvironmentTraceLinesReachTheTraceSink) {
    TraceCapture capture;
    HeadlessEnvironmentServices env;
    env.Trace().AddTraceLine("message", false);
    env.Trace().AddTraceLine("failure", true);
    HeadlessLinkServices links;
    links.Web().WebTrace("Mail: connecting");
    ASSERT_EQ(capture.Lines.size(), 3u);
    EXPECT_EQ(capture.Lines[0], std::make_pair(std::string("message"), false));
    EXPECT_EQ(capture.Lines[1], std::make_pair(std::string("failure"), true));
    EXPECT_EQ(capture.Lines[2], std::make_pair(std::string("Mail: connecting"), false));
}

TEST(ServiceRegistry, TraceLinesGoToStandardOutputAndErrorLinesToStandardErrorByDefault) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // No TraceCapture here, since the default sink is what is being tested. The "Error: " prefix
    // is added to error lines only.
    HeadlessEnvironmentServices env;
    env.Trace().AddTraceLine("to stdout", false);
    env.Trace().AddTraceLine("bad", true);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Error: bad\n");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "to stdout\n");
}

TEST(ServiceRegistry, WithoutADeviceSoundsGoToTheSilentLibrary) {
    TraceCapture capture;
    HeadlessViewServices views;
    EXPECT_EQ(views.SoundSystem(), nullptr);
    // Starting succeeds even without a device; the sound system then exists until DoneSoundSystem,
    // and the pointer is null before and after.
    EXPECT_TRUE(views.InitSoundSystem(0));
    ASSERT_NE(views.SoundSystem(), nullptr);
    EXPECT_TRUE(views.SoundSystem()->IsAvailable());
    views.DoneSoundSystem();
    EXPECT_EQ(views.SoundSystem(), nullptr);
    EXPECT_TRUE(capture.Lines.empty());
}

TEST(ServiceRegistry, InternetLinksSayOnceOnStandardErrorWhenFirstUsed) {
    TraceCapture capture;
    HeadlessLinkServices links;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(links.Web().CreateWebLinks());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "start-up says nothing";
    ::testing::internal::CaptureStderr();
    // Two calls follow, but the message is expected once, so the second call must stay silent.
    EXPECT_FALSE(links.Web().LinkStopListen(nullptr));
    EXPECT_EQ(links.Web().LinkGetLocalIP(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Internet links are not available: this program was built without its internet module.\n");
    EXPECT_TRUE(capture.Lines.empty()) << "nothing on the trace output";
}

} // namespace
} // namespace kq
