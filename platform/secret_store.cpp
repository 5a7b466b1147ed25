#include "platform/secret_store.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

#include <cstdio>
#include <map>
#include <mutex>

namespace kq {

namespace {

// The service name under which the program's secrets stand in the secret store.
const char* const kService = "Korvantile Velastro 6";
// A secret store that does not answer within this time counts as absent.
constexpr int kJobTimeoutMs = 5000;

struct TFallback {
    std::mutex Lock;
    std::map<std::string, std::string> Secrets;
    bool InUse = false;    // no secret store answered: memory for the rest of the run
    bool Announced = false; // the user was told that a secret is kept in memory only
    QString Reason;
};

TFallback& Fallback() {
    static TFallback fallback;
    return fallback;
}

// Switches to memory for the rest of the run; a store that did not answer is not asked again.
void UseMemory(const QString& reason) {
    std::lock_guard<std::mutex> guard(Fallback().Lock);
    if (Fallback().InUse) return;
    Fallback().InUse = true;
    Fallback().Reason = reason;
}

// Keeps Secret in memory. The first one kept there tells the user, on standard error (standard output
// carries the traces of a run without a display), that passwords typed in the program last for this
// run only, and that one written into the settings file stays there; reading where no store runs
// says nothing, so a run that keeps no secret stays quiet.
void KeepInMemory(const std::string& key, const std::string& secret) {
    bool announce = false;
    QString reason;
    {
        std::lock_guard<std::mutex> guard(Fallback().Lock);
        Fallback().Secrets[key] = secret;
        announce = !Fallback().Announced;
        Fallback().Announced = true;
        reason = Fallback().Reason;
    }
    if (announce)
        std::fprintf(stderr,
                     "No secret store runs (%s): passwords typed in the program are kept in memory for this run "
                     "only; a password written into the settings file stays there, readable by whoever can read "
                     "that file.\n",
                     reason.toStdString().c_str());
}

// The Secret Service runs on the session bus or is started by it on demand. Asked before a job, so
// that a bus without one (a server, a test's private bus) costs no wait for an answer.
bool SecretServiceOnBus() {
    const QString name = QStringLiteral("org.freedesktop.secrets");
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    if (bus == nullptr) return false;
    if (bus->isServiceRegistered(name)) return true;
    const QDBusReply<QStringList> activatable = bus->call(QStringLiteral("ListActivatableNames"));
    return activatable.isValid() && activatable.value().contains(name);
}

// Runs Job to its end on a local event loop, bounded in time; true when it succeeded.
bool RunJob(QKeychain::Job& job) {
    if (!QCoreApplication::instance()) {
        UseMemory(QStringLiteral("no application object"));
        return false;
    }
    if (!SecretServiceOnBus()) {
        UseMemory(QStringLiteral("no Secret Service on the session bus"));
        return false;
    }
    job.setAutoDelete(false);
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    timeout.start(kJobTimeoutMs);
    job.start();
    if (!finished) loop.exec();
    if (!finished) {
        UseMemory(QStringLiteral("no answer"));
        return false;
    }
    if (job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound) return true;
    UseMemory(job.errorString());
    return false;
}

bool InMemory() {
    std::lock_guard<std::mutex> guard(Fallback().Lock);
    return Fallback().InUse;
}

} // namespace

bool StoreSecret(const std::string& key, const std::string& secret) {
    if (!InMemory()) {
        QKeychain::WritePasswordJob job(QString::fromUtf8(kService));
        job.setKey(QString::fromStdString(key));
        job.setBinaryData(QByteArray::fromStdString(secret));
        if (RunJob(job)) return true;
    }
    KeepInMemory(key, secret);
    return false;
}

std::optional<std::string> ReadSecret(const std::string& key) {
    if (!InMemory()) {
        QKeychain::ReadPasswordJob job(QString::fromUtf8(kService));
        job.setKey(QString::fromStdString(key));
        if (RunJob(job)) {
            if (job.error() == QKeychain::EntryNotFound) return std::nullopt;
            return job.binaryData().toStdString();
        }
    }
    std::lock_guard<std::mutex> guard(Fallback().Lock);
    auto found = Fallback().Secrets.find(key);
    if (found == Fallback().Secrets.end()) return std::nullopt;
    return found->second;
}

void DeleteSecret(const std::string& key) {
    if (!InMemory()) {
        QKeychain::DeletePasswordJob job(QString::fromUtf8(kService));
        job.setKey(QString::fromStdString(key));
        RunJob(job);
    }
    std::lock_guard<std::mutex> guard(Fallback().Lock);
    Fallback().Secrets.erase(key);
}

} // namespace kq
