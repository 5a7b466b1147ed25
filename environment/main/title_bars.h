#pragma once
// The title bars of the program's windows read the captions the windows give, and nothing else: an
// empty caption leaves its title bar empty, where Qt would name the window after the application.
// The application title names the program where a desktop names it apart from the windows' titles:
// the main window's entry in task bars and window lists (its icon name), and the splash and about
// box of the splash library, which read it from the application object's property
// kApplicationTitleProperty. The program's message boxes carry it as their caption, also those shown
// without a caption of their own.

#include <QObject>
#include <QString>

#include <string>

class QWidget;

namespace kq {

// The property of the application object that holds the application title for the splash library.
inline constexpr const char* kApplicationTitleProperty = "kqApplicationTitle";

class TTitleBars : public QObject {
public:
    // Watches the windows of the application from now on, until destroyed.
    explicit TTitleBars(const QWidget& mainWindow);
    ~TTitleBars() override;
    TTitleBars(const TTitleBars&) = delete;
    TTitleBars& operator=(const TTitleBars&) = delete;

    void SetApplicationTitle(const std::string& title);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const QWidget& Main_;
    QString ApplicationTitle_;
};

} // namespace kq
