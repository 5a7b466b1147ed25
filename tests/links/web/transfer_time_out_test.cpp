// An HTTP download from a peer that sends 2 bytes a second, with the link time-out at 2 s: the call
// ends within the time-out plus a second with the link's error, and while it waits the program's
// windows go on painting.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kernel/base/lang_texts.h"
#include "kernel/services/headless_settings_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/trace.h"
#include "links/web/web_links.h"
#include "tests/links/web/loopback_peer.h"
#include "tests/test_folder.h"

namespace kq::links {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// Answers one HTTP request with a page that comes a byte every half second, for at most 20 s.
class TTricklePeer {
public:
    TTricklePeer() : Thread_([this] { Serve(); }) {}
    // Stop_ ends the sending loop at its next turn, and the shutdown wakes an Accept that no
    // client ever answered. The join must come before the listener is destroyed, as the thread
    // uses it.
    ~TTricklePeer() {
        Stop_ = true;
        shutdown(Listener_.Handle(), SHUT_RDWR);
        Thread_.join();
    }
    int Port() const { return Listener_.Port(); }

private:
    void Serve() {
        const int client = Listener_.Accept();
        if (client < 0) return;
        std::string request;
        char buffer[512];
        // The request may come in pieces, so it is gathered up to the blank line that ends its
        // headers.
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t got = recv(client, buffer, sizeof buffer, 0);
            if (got <= 0) break;
            request.append(buffer, static_cast<std::size_t>(got));
        }
        // No length is announced, so only the closing of the connection would tell the client that
        // the page is complete.
        const std::string head = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n";
        bool open = send(client, head.data(), head.size(), MSG_NOSIGNAL) > 0;
        const auto end = steady_clock::now() + std::chrono::seconds(20);
        while (open && !Stop_ && steady_clock::now() < end) {
            std::this_thread::sleep_for(milliseconds(500));
            // The client hangs up at its time-out. Without MSG_NOSIGNAL a send after that would
            // raise SIGPIPE and end the test program; so it just ends the loop.
            open = send(client, "t", 1, MSG_NOSIGNAL) == 1;
        }
        close(client);
    }

    // Members are built in this order, so the thread has to stay last: Serve uses the listener and
    // the flag from its first moment.
    TPeer Listener_{SOCK_STREAM};
    std::atomic<bool> Stop_{false};
    std::thread Thread_;
};

class TPaintCounter : public QWidget {
public:
    int Paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++Paints; }
};

// QApplication keeps references to argc and argv, so they are static like the object itself, which
// is made at the first call and never deleted.
QApplication& Application() {
    static int argc = 1;
    static char name[] = "kq_links_web_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* application = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *application;
}

class TransferTimeOutTest : public ::testing::Test {
protected:
    void SetUp() override {
        Application();
        ASSERT_TRUE(LoadLanguageModule(kDefaultLanguage));
        auto settings = std::make_unique<HeadlessSettingsServices>();
        settings->WriteValue("\\Internet", "Link Timeout", "2");
        PreviousSettings_ = InstallSettingsServices(std::move(settings));
        // The sink holds this fixture's address, so TearDown must put the previous one back before
        // the fixture goes.
        PreviousSink_ = SetTraceSink([this](const std::string& text, bool) { Traced.push_back(text); });
    }
    void TearDown() override {
        SetTraceSink(std::move(PreviousSink_));
        InstallSettingsServices(std::move(PreviousSettings_));
        std::filesystem::remove(File);
    }

    std::vector<std::string> Traced;
    const std::string File = TestFilePath("kq_trickled_page.txt");

private:
    std::unique_ptr<SettingsServices> PreviousSettings_;
    TraceSink PreviousSink_;
};

TEST_F(TransferTimeOutTest, ASlowPageEndsAtTheTimeOutWhileTheWindowsPaint) {
    TTricklePeer peer;
    TPaintCounter window;
    window.show();
    QTimer repaint;
    // The timer fires only while events are processed. LinkHttpGet blocks this thread, so paints
    // during the call show that its wait serves the event loop.
    QObject::connect(&repaint, &QTimer::timeout, &window, [&window] { window.update(); });
    repaint.start(100);
    // Lets the first paint of the new window happen before the count is taken.
    QApplication::processEvents();
    const int paintsBefore = window.Paints;

    TWebLinks web(Links());
    const auto start = steady_clock::now();
    // A byte comes every 500 ms, so a limit of 2 s on the silence between bytes would not run out;
    // only a limit on the whole exchange ends the call in time.
    web.LinkHttpGet("127.0.0.1:" + std::to_string(peer.Port()) + "/page.txt", File, "", "", nullptr);
    const auto took = std::chrono::duration_cast<milliseconds>(steady_clock::now() - start);

    EXPECT_LE(took.count(), 3000);
    // About 20 timer ticks fit into 2 s; five paints are enough, which leaves room for a busy
    // machine.
    EXPECT_GE(window.Paints - paintsBefore, 5) << "the window did not paint while the page came";
    EXPECT_EQ(std::filesystem::file_size(File), 0u) << "part of the page was kept";
    ASSERT_EQ(Traced.size(), 2u);
    EXPECT_EQ(Traced[0], "The exchange with 127.0.0.1 was ended by the link time-out of 2 s before it was complete.");
    const std::string failed = GetLangText(2705) + " http://127.0.0.1:" + std::to_string(peer.Port()) + "/page.txt (";
    EXPECT_EQ(Traced[1].substr(0, failed.size()), failed);
}

} // namespace
} // namespace kq::links
