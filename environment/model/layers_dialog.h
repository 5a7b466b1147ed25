#pragma once
// The layers window: one row per layer of the layer table with its id, visibility, lock and name.
// Layers are added, removed, renamed, shown, hidden, locked and made current here at once. Shown
// modally it is the layer chooser, whose result is the layer of the row selected last.

#include <QDialog>

#include <vector>

#include "kernel/services/environment_services.h"

class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace kq {

class TLayerTable;

// One row: a frame with the id, the visibility and lock switches and the name.
struct TLayerFrame {
    std::int32_t LayerId = 0; // 0 marks a free row
    QFrame* Panel = nullptr;
    QLabel* lbID = nullptr;
    QToolButton* Visibility = nullptr;
    QToolButton* Lock = nullptr;
    QLineEdit* edLayerName = nullptr;
};

class TLayerForm : public QDialog, public LayerDialog {
public:
    explicit TLayerForm(QWidget* parent = nullptr);

    std::int32_t ShowModal() override;
    // The atom editor's chooser: an instance of its own, captioned "Select a layer" and shown
    // modally, so that the modeless Layers window may stay open; the chosen layer, 0 on Cancel.
    static std::int32_t SelectLayer(QWidget* parent);
    void SetShown(bool shown) override;
    bool Visible() const override { return isVisible(); }
    void RefreshLayers() override;

    // The commands of the buttons and the context menu.
    void AddLayer();
    void RemoveLayer();
    void SetCurrentLayer();
    // OK of the chooser: refused with a message while no row is selected.
    void Confirm();
    void SelectRow(int row);
    void SetLayerVisible(int row, bool visible);
    void SetLayerLocked(int row, bool locked);

    const std::vector<TLayerFrame>& Rows() const { return Rows_; }
    int SelectedRow() const { return SelectedRow_; }
    std::int32_t ChosenLayer() const { return ChosenLayer_; }
    QWidget& ModalButtons() { return *pnModalButtons_; }
    // The rows' context menu: Remove (Del) and Set as current layer.
    QMenu& PopupMenu() { return *PopupMenu_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    int AddLayerRow(std::int32_t layer);
    void FreeRows();
    void ShowCurrent();
    void FitRows();
    static TLayerTable& Layers();

    std::vector<TLayerFrame> Rows_;
    int SelectedRow_ = -1;
    std::int32_t ChosenLayer_ = 0;
    bool Modal_ = false;
    QScrollArea* Scroll_ = nullptr;
    QVBoxLayout* ScrollBox_ = nullptr;
    QWidget* pnModalButtons_ = nullptr;
    QMenu* PopupMenu_ = nullptr;
};

} // namespace kq
