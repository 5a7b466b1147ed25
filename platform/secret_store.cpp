#include "platform/secret_store.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

#include <map>
#include <mutex>

#include "kernel/services/trace.h"

namespace kq {

namespace {

// The service name under which the program's secrets stand in the secret store.
const char* const kService = "Korvantile Velastro 6";
// A secret store that does not answer within this time counts as absent.
constexpr int kJobTimeoutMs = 5000;

struct TFallback {
    std::mutex Lock;
    std::map<std::string, std::string> Secrets;
    bool InUse = false;
};

TFallback& Fallback() {
    static TFallback fallback;
    return fallback;
}

// Switches to memory for the rest of the run, with one line in the message tracer.
void UseMemory(const QString& reason) {
    TFallback& fallback = Fallback();
    {
        std::lock_guard<std::mutex> guard(fallback.Lock);
        if (fallback.InUse) return;
        fallback.InUse = true;
    }
    AddTraceLine("No secret store runs (" + reason.toStdString() +
                     "): passwords are kept in memory for this run only",
                 false);
}

// Runs Job to its end on a local event loop, bounded in time; true when it succeeded.
bool RunJob(QKeychain::Job& job) {
    if (!QCoreApplication::instance()) {
        UseMemory(QStringLiteral("no application object"));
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
    std::lock_guard<std::mutex> guard(Fallback().Lock);
    Fallback().Secrets[key] = secret;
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
