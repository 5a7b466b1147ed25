#pragma once
// The window of the database form ("Database"): a grid of the current data set below a top panel
// whose navigator, at the right, moves through the rows and inserts, deletes, edits, posts, cancels
// and refreshes them. Showing the window binds the grid; hiding it unbinds it again.

#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QWidget>

#include <array>

class QToolButton;

namespace kq::links {

class TformDatabase;
class TDataSetModel;

// The grid: the one open cell editor can be posted or cancelled from the navigator.
class TDbGrid : public QTableView {
public:
    explicit TDbGrid(QWidget* parent);
    bool Editing() const { return !Editor_.isNull(); }
    QWidget* Editor() const { return Editor_; }
    void PostEditor();
    void CancelEditor();
    void NoteEditor(QWidget* editor) { Editor_ = editor; }

private:
    QPointer<QWidget> Editor_;
};

// The navigator's buttons, in their order on the bar.
enum class TNavigateButton { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh };
inline constexpr int kNavigateButtonCount = 10;

class TDatabaseGridWindow : public QWidget {
public:
    explicit TDatabaseGridWindow(TformDatabase& form);
    ~TDatabaseGridWindow() override;

    void DataSetReset(bool enabled);
    void CellsChanged();
    void ShowRow(int row);
    // What a navigator button does; a refusal of the database is shown in a message box.
    void Navigate(TNavigateButton button);
    QToolButton* Button(TNavigateButton button) const { return Buttons_[static_cast<std::size_t>(button)]; }
    TDbGrid* Grid() const { return Grid_; }
    TDataSetModel* Model() const { return Model_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* MakeNavigator();
    void NavigateOrThrow(TNavigateButton button);
    void UpdateButtons();

    TformDatabase& Form_;
    TDataSetModel* Model_;
    TDbGrid* Grid_;
    std::array<QToolButton*, kNavigateButtonCount> Buttons_{};
};

} // namespace kq::links
