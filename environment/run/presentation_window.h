#pragma once
// Presentation windows (gPresentations): a text, a picture and a sound that belong together by base
// name, shown until the modeller clicks the continue panel.

#include <QLabel>
#include <QTextEdit>
#include <QWidget>

#include <functional>
#include <vector>

#include "environment/resources/media_player.h"
#include "kernel/services/environment_services.h"

namespace kq {

class TformDemo : public QWidget {
public:
    // Closing the window stops its sound (when it has one) and calls Closed before it frees itself.
    TformDemo(TformMediaPlayer& player, std::function<void(TformDemo*)> closed);

    // Places the window, loads BaseName's ".rtf" text, plays its ".wav" sound and shows its ".bmp"
    // picture (each only when present), then shows the window; a modal one returns when it closes.
    void ShowPresentation(const TPresentation& presentation);

    bool HasText = false;
    bool HasSound = false;
    std::int32_t TextReserve = 0;
    QWidget* pnTop;
    QTextEdit* reInfo;
    QWidget* pnBottom;
    QLabel* imgDemo;
    QLabel* pnContinue;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LoadText(const std::string& fileName);
    void LoadPicture(const std::string& fileName);

    TformMediaPlayer& Player_;
    std::function<void(TformDemo*)> Closed_;
    QWidget* Filler_ = nullptr; // the white space where the text would be
};

// The open presentation windows.
class TPresentations {
public:
    explicit TPresentations(TformMediaPlayer& player) : Player_(player) {}
    ~TPresentations();
    // A new window showing Presentation, appended to the list.
    TformDemo* Show(const TPresentation& presentation);
    // Frees every window (CloseInfoWindows).
    void CloseAll();
    const std::vector<TformDemo*>& Windows() const { return Windows_; }

private:
    TformMediaPlayer& Player_;
    std::vector<TformDemo*> Windows_;
};

} // namespace kq
