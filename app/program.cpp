// The body of the program kq: it picks the windows of the environment (Qt windows with a display,
// the headless ones without), builds the system through the application object, runs the frame
// loop from Qt's event loop and frees everything again. Arguments: the script file to run first,
// then the work folder.

#include "app/program.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMessageBox>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "kernel/base/loaded_libraries.h"
#include "builtins/function_table.h"
#include "environment/main/frame_events.h"
#include "environment/main/qt_environment_services.h"
#include "environment/resources/resource_view_services.h"
#include "guibuilder/qt/instances/qt_instances.h"
#include "guibuilder/qt/instances/qt_view_panels.h"
#include "importers/cadimport_window/cad_import_window_services.h"
#include "importers/dxf_gl/gl_dxf_drawing.h"
#include "importers/model_gl/model_classes.h"
#include "importers/model_gl/model_file_checks.h"
#include "kernel/base/cpu_info.h"
#include "kernel/base/lang_texts.h"
#include "kernel/base/program_folder.h"
#include "kernel/documents/resource_lists.h"
#include "kernel/script/break_watch.h"
#include "kernel/services/headless_environment_services.h"
#include "kernel/services/trace.h"
#include "kernel/services/service_registry.h"
#include "kernel/simulation/application.h"
#include "links/com/automation_server.h"
#include "links/live_link_services.h"
#include "platform/break_key.h"
#include "platform/openal_sound.h"
#include "platform/picture_previews.h"
#include "platform/qsettings_store.h"
#include "views/2d/picture_checks.h"
#include "views/services/gl_view_services.h"
#include "views/gl/ogl_globals.h"

namespace {

// The frame loop starts this long after Qt's event loop, as the windows of the start-up settle.
constexpr int kMainLoopDelayMs = 50;

// Off-screen platforms have nobody to look at windows: the headless environment serves there.
bool HasDisplay() {
    const QString platform = QGuiApplication::platformName();
    return platform != QStringLiteral("offscreen") && platform != QStringLiteral("minimal");
}

// Without windows there is still Qt's event loop: the socket links, timers and the automation server
// deliver through it. A script that handles the pending messages (ProcessMessages) gets them there as
// it would with a display, not only once it has ended.
class TWindowlessEnvironmentServices : public kq::HeadlessEnvironmentServices {
public:
    void ProcessMessages() override { QCoreApplication::processEvents(); }
};

// The environment's windows for the life of the run; the headless ones again afterwards, while Qt
// still runs, so that no window outlives the application object of Qt.
class TEnvironmentChoice {
public:
    TEnvironmentChoice() {
        if (HasDisplay())
            kq::InstallEnvironmentServices(std::make_unique<kq::TQtEnvironmentServices>());
        else
            kq::InstallEnvironmentServices(std::make_unique<TWindowlessEnvironmentServices>());
    }
    ~TEnvironmentChoice() { kq::InstallEnvironmentServices(nullptr); }
    TEnvironmentChoice(const TEnvironmentChoice&) = delete;
    TEnvironmentChoice& operator=(const TEnvironmentChoice&) = delete;
};

// With a display the views draw with OpenGL (their drawing objects hold real textures) and the view
// panels of forms open them; they go while Qt still runs, after the application, and OpenGL with them.
class TViewChoice {
public:
    explicit TViewChoice(bool hasDisplay) : Installed_(hasDisplay) {
        if (!hasDisplay) return;
        auto views = std::make_unique<kq::TQtViewServices>();
        kq::dxfgl::RegisterDxfDrawingClasses(views->ClassFactory());
        kq::RegisterModelClasses(views->ClassFactory());
        kq::WireViewPanels(views->Registry());
        kq::InstallViewServices(std::move(views));
    }
    ~TViewChoice() {
        if (!Installed_) return;
        kq::UnwireViewPanels();
        kq::InstallViewServices(nullptr);
        kq::DoneOpenGL();
    }
    TViewChoice(const TViewChoice&) = delete;
    TViewChoice& operator=(const TViewChoice&) = delete;

private:
    bool Installed_;
};

// Notes when Qt itself is asked to quit (by the session, or by the terminate hook).
class TQuitWatch : public QObject {
public:
    bool Quit = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Quit) Quit = true;
        return QObject::eventFilter(watched, event);
    }
};

// Starts the frame loop from Qt's own event loop, which it then stands in for until the program
// ends. A command chosen before it started may hold a nested event loop (a box, the wait of a call):
// the frame loop, started inside that one, would keep it from ever returning, so it is tried again
// later.
void StartFrameLoop(kq::TKQApplication& application, TQuitWatch& quitWatch) {
    QTimer::singleShot(kMainLoopDelayMs, [&application, &quitWatch] {
        if (QThread::currentThread()->loopLevel() > 1) return StartFrameLoop(application, quitWatch);
        application.MainLoop([&quitWatch] {
            kq::ProcessFrameEvents();
            return quitWatch.Quit;
        });
        QCoreApplication::quit();
    });
}

std::string Argument(int argc, char* argv[], int index) {
    return index < argc ? argv[index] : "";
}

bool XServerAnswers() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool answers = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return answers;
}

} // namespace

namespace kq {

// A DISPLAY that names an X server that does not answer would have Qt abort the program: the program
// runs without windows then, and says so.
void UseOffscreenWithoutDisplay() {
    if (std::getenv("QT_QPA_PLATFORM") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr) return;
    const char* display = std::getenv("DISPLAY");
    if (display != nullptr && XServerAnswers()) return;
    if (display != nullptr)
        std::fprintf(stderr, "kq: the display \"%s\" cannot be opened; the program runs without windows.\n", display);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

// Qt keeps its runtime files in the folder a login session names in XDG_RUNTIME_DIR. A run outside
// such a session (a service, a container, a CI job) gets the private folder Qt would make itself in
// the temporary folder, without Qt's warning that the variable is missing. A folder of that name that
// is not the user's own, or open to others, is left to Qt to refuse.
void ProvideRuntimeFolder() {
    if (std::getenv("XDG_RUNTIME_DIR") != nullptr) return;
    const passwd* user = getpwuid(geteuid());
    if (user == nullptr) return;
    const char* temporary = std::getenv("TMPDIR");
    const std::string folder = std::string(temporary != nullptr && *temporary ? temporary : "/tmp") + "/runtime-" +
                               user->pw_name;
    mkdir(folder.c_str(), 0700);
    struct stat status {};
    if (lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != geteuid() ||
        (status.st_mode & 077) != 0)
        return;
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
}

int RefuseProcessor() {
    kq::LoadLanguageModule(kq::kDefaultLanguage);
    const std::string text = kq::GetLangText(kq::kProcessorNotSupportedText);
    if (HasDisplay())
        QMessageBox::critical(nullptr, QString::fromUtf8(kq::kApplicationTitle), QString::fromStdString(text));
    else
        std::fprintf(stderr, "kq: %s\n", text.c_str());
    return EXIT_FAILURE;
}

int RunProgram(QApplication& host, int argc, char* argv[], const std::function<void()>& started) {
    TQuitWatch quitWatch;
    host.installEventFilter(&quitWatch);
    // The program ends by Exit or when its main window is closed (its close event asks for the end),
    // never because the last window that happens to be open was closed: a form's design window, the
    // Form Inspector or a form of the model may be the only one in a run started with a script.
    QApplication::setQuitOnLastWindowClosed(false);
    kq::InstallSettingsServices(std::make_unique<kq::TQSettingsStore>());
    const bool hasDisplay = HasDisplay();
    // The wizard is a modal window: only with a display to show it on.
    if (hasDisplay)
        kq::InstallImportServices(std::make_unique<kq::cadimport::TCadImportWindowServices>());
    else
        kq::InstallImportServices(std::make_unique<kq::cadimport::TCadImportServices>());
    kq::InstallSoundLibrary(kq::DeviceSoundLibrary());
    kq::InstallPreviewReader(kq::ReadPreviewPicture);
    // Without a display the resource lists make no drawing objects, yet read their files as these would.
    kq::InstallPictureFileChecks(kq::ViewPictureFileChecks());
    kq::InstallModelFileCheck(kq::CheckModelFile);
    // The links serve with or without a display; they go while Qt still runs.
    kq::InstallLinkServices(std::make_unique<kq::links::TLiveLinkServices>());
    struct TLinksReset {
        ~TLinksReset() { kq::InstallLinkServices(nullptr); }
    } linksReset;
    if (hasDisplay)
        kq::gui::InstallQtGuiBuilder();
    else
        kq::gui::InstallWindowlessQtGuiBuilder();
    // Live instances hold Qt windows: they go while Qt still runs, after the application.
    struct TGuiBuilderReset {
        ~TGuiBuilderReset() { kq::InstallGuiBuilderServices(nullptr); }
    } guiBuilderReset;
    TViewChoice views(hasDisplay);
    TEnvironmentChoice environment;
    // Control+Break stops a running script while the main thread is busy with it.
    std::unique_ptr<kq::TBreakKeyThread> breakKey;
    if (QGuiApplication::platformName() == QStringLiteral("xcb"))
        breakKey = std::make_unique<kq::TBreakKeyThread>(kq::RaiseRunningScriptBreak);
    kq::TKQApplication application;
    const kq::TStartupArguments arguments{Argument(argc, argv, 1), Argument(argc, argv, 2), kq::ProgramFolder()};
    // Clients may call from before start-up on: their calls wait until the program has started. The
    // server goes before the application does.
    const auto automation = kq::links::StartAutomationServer(
        arguments.FirstArgument.find(kq::kEmbeddingArgument) != std::string::npos);
    kq::SetTerminateHook([] { QCoreApplication::quit(); });
    const bool startedUp = application.Startup(arguments, kq::InitFunctionTable);
    // Without a screen, a break (Ctrl+C) ends the script and with it the program.
    const bool broken = !hasDisplay && kq::gScriptEndedByBreak;
    if (!startedUp || kq::TerminateRequested() || broken) {
        if (automation) automation->EndServing();
        return startedUp ? RunExitStatus(!hasDisplay) : EXIT_FAILURE;
    }
    if (automation) automation->StartServing();
    if (started) started();
    StartFrameLoop(application, quitWatch);
    QApplication::exec();
    kq::KeepLoadedLibrariesUntilExit();
    kq::SetTerminateHook(nullptr);
    return RunExitStatus(!hasDisplay);
}

// With windows the user has seen the errors and the breaks, and ended the program as he chose.
int RunExitStatus(bool windowless) {
    if (!windowless) return EXIT_SUCCESS;
    if (kq::gScriptEndedByBreak) return kq::kBreakExitStatus;
    return kq::RunErrorCount() > 0 ? EXIT_FAILURE : EXIT_SUCCESS;
}

} // namespace kq

