#include "links/com/office_pages.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QMimeType>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "links/events_during_call.h"
#include "links/link_timeout.h"

namespace kq::links {

namespace {

// The types that an office suite reads and Qt cannot show, by their names in the MIME database.
const char* const kOfficeTypes[] = {
    "application/vnd.oasis.opendocument.text",
    "application/vnd.oasis.opendocument.spreadsheet",
    "application/vnd.oasis.opendocument.graphics",
    "application/vnd.oasis.opendocument.presentation",
    "application/msword",
    "application/vnd.ms-excel",
    "application/vnd.ms-powerpoint",
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
    "application/vnd.openxmlformats-officedocument.presentationml.presentation",
    "application/rtf",
    "application/vnd.visio",
};

// The programs of an office suite that convert without a window, in the order they are looked for.
const char* const kConverters[] = {"soffice", "libreoffice"};

enum class TEnd { Finished, NotStarted, TimedOut };

// The office suite's settings for this run's conversions, made by the first one. A conversion that
// had to be stopped takes them away: the suite may have left them locked.
std::unique_ptr<QTemporaryDir>& Profile() {
    static std::unique_ptr<QTemporaryDir> profile;
    return profile;
}

QString FindConverter() {
    for (const char* name : kConverters)
        if (QString path = QStandardPaths::findExecutable(QString::fromLatin1(name)); !path.isEmpty()) return path;
    return {};
}

// How long a stopped conversion is given to be gone: SIGKILL cannot be caught, but each process of
// the group still has to be scheduled to end, which on a busy machine takes a while.
constexpr std::chrono::seconds kStopWait{10};

// True while a process of Group lives; one that has ended and waits to be reaped (a zombie) does not.
bool GroupLives(pid_t group) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        std::ifstream stat(entry.path() / "stat");
        std::string text;
        if (!std::getline(stat, text)) continue;
        // After the name in parentheses: state, parent, group.
        const std::string::size_type close = text.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        long parent = 0, processGroup = 0;
        if (std::sscanf(text.c_str() + close + 1, " %c %ld %ld", &state, &parent, &processGroup) == 3 &&
            processGroup == group && state != 'Z' && state != 'X')
            return true;
    }
    return false;
}

// Stops every process of Group and waits, bounded, until none lives any more, so that nothing of a
// stopped conversion still runs (or writes into its folders) once the stop is reported.
void StopGroup(pid_t group) {
    kill(-group, SIGKILL);
    const auto end = std::chrono::steady_clock::now() + kStopWait;
    while (GroupLives(group) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// Runs Program with Arguments, in a process group of its own so that a stop reaches everything it
// started; at most Seconds.
TEnd RunBounded(const QString& program, const QStringList& arguments, int seconds, int& exitCode) {
    TEnd end = TEnd::Finished;
    CallWhileEventsRun([&] {
        const QDeadlineTimer deadline{std::chrono::seconds(seconds)};
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        process.setChildProcessModifier([] { setsid(); });
        process.start(program, arguments);
        if (!process.waitForStarted(static_cast<int>(deadline.remainingTime()))) {
            end = TEnd::NotStarted;
        } else if (!process.waitForFinished(static_cast<int>(deadline.remainingTime()))) {
            StopGroup(static_cast<pid_t>(process.processId()));
            process.waitForFinished();
            end = TEnd::TimedOut;
        } else {
            exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        }
    });
    return end;
}

} // namespace

TOfficePdf::TOfficePdf() = default;
TOfficePdf::TOfficePdf(TOfficePdf&&) noexcept = default;
TOfficePdf::~TOfficePdf() = default;

bool IsOfficeDocument(const QMimeType& type) {
    for (const char* name : kOfficeTypes)
        if (type.inherits(QString::fromLatin1(name))) return true;
    return false;
}

TOfficePdf ConvertToPdf(const QString& path) {
    TOfficePdf result;
    const QString converter = FindConverter();
    if (converter.isEmpty()) {
        result.Problem = QStringLiteral("No office suite is installed to show this document: with LibreOffice "
                                        "(its program soffice) its pages would show here.");
        return result;
    }
    result.Folder = std::make_unique<QTemporaryDir>();
    if (!Profile()) Profile() = std::make_unique<QTemporaryDir>();
    // A copy under a name of our own: nothing lands beside the original, and no name reads as an option.
    const QString suffix = QFileInfo(path).suffix();
    const QString copy = result.Folder->filePath(suffix.isEmpty() ? "document" : "document." + suffix);
    if (!result.Folder->isValid() || !Profile()->isValid() || !QFile::copy(path, copy)) {
        result.Problem = QStringLiteral("The document could not be copied into a private folder to be converted.");
        return result;
    }
    const QString name = QFileInfo(converter).fileName();
    const int seconds = LinkTimeoutSeconds();
    const QStringList arguments = {
        "--headless", "--norestore", "-env:UserInstallation=" + QUrl::fromLocalFile(Profile()->path()).toString(),
        "--convert-to", "pdf", "--outdir", result.Folder->path(), copy};
    int exitCode = 0;
    const QString pdf = result.Folder->filePath(QStringLiteral("document.pdf"));
    switch (RunBounded(converter, arguments, seconds, exitCode)) {
    case TEnd::NotStarted: result.Problem = name + " could not be started."; break;
    case TEnd::TimedOut:
        result.Problem = QString("%1 did not finish within the link time-out of %2 s and was stopped.").arg(name).arg(seconds);
        Profile().reset();
        break;
    case TEnd::Finished:
        if (exitCode != 0)
            result.Problem = QString("%1 ended with code %2.").arg(name).arg(exitCode);
        else if (!QFileInfo::exists(pdf))
            result.Problem = name + " made no PDF of this document.";
        else
            result.Pdf = pdf;
        break;
    }
    return result;
}

} // namespace kq::links
