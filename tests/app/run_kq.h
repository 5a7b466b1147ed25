#pragma once
// kq run in a process of its own without a display, as the tests of the program itself start it.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <fstream>
#include <string>

namespace kq::test {

struct TRun {
    bool Ended = false;
    int Status = -1;
    std::string Output, Errors;
};

// Runs Program with Arguments in Folder, without a display, for at most a minute.
inline TRun RunKq(const QString& program, const QStringList& arguments, const QString& folder,
                  const QString& path = {}) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("XDG_CONFIG_HOME", folder + "/config");
    if (!path.isEmpty()) environment.insert("PATH", path);
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    TRun run;
    run.Ended = process.waitForStarted() && process.waitForFinished(60000);
    if (!run.Ended) {
        process.kill();
        process.waitForFinished();
    }
    run.Status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.Output = process.readAllStandardOutput().toStdString();
    run.Errors = process.readAllStandardError().toStdString();
    return run;
}

inline void WriteText(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file) << text;
}

} // namespace kq::test
