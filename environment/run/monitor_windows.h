#pragma once
// The small windows that watch a running model or a long task: the watch list, the application
// variables, the memory monitor and the status window with its progress bar.

#include <QWidget>

#include <array>
#include <string>

class QLabel;
class QLineEdit;
class QProgressBar;
class QTreeWidget;

namespace kq {

// Expressions evaluated after every event, with their text and number results.
class TformWatches : public QWidget {
public:
    TformWatches();
    // An empty expression adds nothing.
    void AddWatch(const std::string& expression);
    // Each expression runs as command code without error reports; a row changes only when one of its
    // results changed.
    void RefreshWatches();
    void AddWithDialog();
    void EditSelected();
    void DeleteSelected();
    QTreeWidget& List() { return *lvWatches_; }

private:
    void OpenWideEnough();
    int WidthForColumns() const;
    void WidenExpressionColumn();

    QTreeWidget* lvWatches_ = nullptr;
};

// The atoms a, c, i and s of the running code.
class TformApplicationVariables : public QWidget {
public:
    TformApplicationVariables();
    void RefreshVariables();
    // Row 0 a, 1 c, 2 i, 3 s: the ID label and the name label.
    QLabel& IdLabel(int row) { return *Ids_[static_cast<std::size_t>(row)]; }
    QLabel& NameLabel(int row) { return *Names_[static_cast<std::size_t>(row)]; }

private:
    std::array<QLabel*, 4> Ids_{};
    std::array<QLabel*, 4> Names_{};
};

// The free and allocated bytes of the program's heap; freed when closed.
class TformMemoryMonitor : public QWidget {
public:
    TformMemoryMonitor();
    ~TformMemoryMonitor() override;
    void UpdateFigures();
    QLineEdit& FreeField() { return *edMemoryFree_; }
    QLineEdit& AllocatedField() { return *edMemoryAllocated_; }

private:
    QLineEdit *edMemoryFree_ = nullptr, *edMemoryAllocated_ = nullptr;
};

// The status window: a line and a progress bar around long tasks.
class TformStatus : public QWidget {
public:
    TformStatus();
    void SetStatusText(const std::string& text);
    void SetMaximum(int maximum);
    void SetPosition(int position);
    int Position() const;
    // The position, maximum, text and visibility kept by SaveState and put back by RestoreState.
    void SaveState();
    void RestoreState();
    QLabel& StatusLabel() { return *lbStatus_; }
    QProgressBar& Bar() { return *pbStatus_; }

protected:
    // The task that showed the window closes it: the close button that a window manager puts on
    // every title bar (openbox's) does nothing.
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* lbStatus_ = nullptr;
    QProgressBar* pbStatus_ = nullptr;
    int SavedPosition_ = 0, SavedMaximum_ = 100;
    QString SavedText_;
    bool SavedVisible_ = false;
};

} // namespace kq
