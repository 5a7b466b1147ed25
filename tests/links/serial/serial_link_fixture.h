#pragma once
// Scripts run against the program's own serial ports and tower link, with the settings kept in memory
// and every trace line (messages and errors) kept for the test.

#include <QCoreApplication>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "kernel/script/callin.h"
#include "kernel/services/headless_settings_services.h"
#include "kernel/services/service_registry.h"
#include "links/live_link_services.h"
#include "tests/builtins/script_test_fixture.h"
#include "tests/links/serial/pty_peer.h"

namespace kq::links {

class SerialLinkTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        previousSettings_ = InstallSettingsServices(std::make_unique<HeadlessSettingsServices>());
        previousLinks_ = InstallLinkServices(std::make_unique<TLiveLinkServices>());
        Links().Serial().InitSerialPorts(EvaluateToTextCallback);
        SetTraceSink([this](const std::string& text, bool isError) {
            (isError ? errors : messages).push_back(text);
        });
    }
    void TearDown() override {
        InstallLinkServices(std::move(previousLinks_));
        InstallSettingsServices(std::move(previousSettings_));
        ScriptTest::TearDown();
    }

    TComm& Ports() { return dynamic_cast<TComm&>(Links().Serial()); }

    // Runs the event loop until Done holds or the peer wait has passed; Done's last answer.
    template <class TDone> bool RunEventsUntil(TDone done) {
        const auto deadline = std::chrono::steady_clock::now() + kPeerWait;
        while (!done() && std::chrono::steady_clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return done();
    }

    std::vector<std::string> messages;

private:
    std::unique_ptr<SettingsServices> previousSettings_;
    std::unique_ptr<LinkServices> previousLinks_;
};

} // namespace kq::links
