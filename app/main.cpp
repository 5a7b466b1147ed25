// The program's main body: it starts Qt (on its off-screen platform when there is no display) and
// runs the program (app/program.h).

#include <QApplication>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "app/program.h"
#include "kernel/base/cpu_info.h"
#include "kernel/base/program_version.h"

int main(int argc, char* argv[]) {
    kq::UseOffscreenWithoutDisplay();
    kq::ProvideRuntimeFolder();
    QApplication host(argc, argv);
    // The splash library shows the version in its about box.
    QApplication::setApplicationVersion(QString::fromStdString(kq::GetProgramFileVersion()));
    // Qt takes the user's locale; numbers of scripts and files always use a point.
    std::setlocale(LC_NUMERIC, "C");
    if (!kq::ProcessorSupported()) return kq::RefuseProcessor();
    try {
        return kq::RunProgram(host, argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "kq: %s\n", error.what());
        return EXIT_FAILURE;
    }
}
