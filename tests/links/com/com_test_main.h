#pragma once
// What the com link tests share: the link services of the program installed over a script
// interpreter, and waits on the private session bus.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QThread>

#include <memory>

#include "kernel/services/service_registry.h"
#include "links/live_link_services.h"
#include "tests/builtins/script_test_fixture.h"

namespace kq::links {

// True once Name has an owner on the bus, within Milliseconds.
inline bool WaitForBusName(const QString& name, int milliseconds = 10000) {
    const QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired()) {
        if (QDBusConnection::sessionBus().interface()->isServiceRegistered(name).value()) return true;
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
    return false;
}

inline bool WaitForBusNameGone(const QString& name, int milliseconds = 10000) {
    const QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired()) {
        if (!QDBusConnection::sessionBus().interface()->isServiceRegistered(name).value()) return true;
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
    return false;
}

// A script interpreter whose built-ins reach the program's links.
class ComScriptTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        auto services = std::make_unique<TLiveLinkServices>();
        live = services.get();
        previous_ = InstallLinkServices(std::move(services));
    }
    void TearDown() override {
        interpreter.CurrentOleObject.reset();
        InstallLinkServices(std::move(previous_));
        ScriptTest::TearDown();
    }

    TLiveLinkServices* live = nullptr;

private:
    std::unique_ptr<LinkServices> previous_;
};

} // namespace kq::links
