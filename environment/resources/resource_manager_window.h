#pragma once
// The Resource Manager: the five resource lists of the model on tab pages, with their thumbnails and
// descriptions, where the modeller adds, edits and removes entries and plays sounds. Shown modally it
// is also the chooser of one or more entries. What it shows and removes comes from
// kernel/documents/resource_manager.h; the editors it opens come through a table of callbacks.

#include <QDialog>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kernel/documents/resource_manager.h"

class QListWidget;
class QMimeData;
class QPushButton;
class QTabWidget;
class QWidget;

namespace kq {

// The editors the manager opens. Each is modal, takes the id of the entry to edit (0 adds a new
// one) and returns true on OK; an editor left empty makes its buttons do nothing.
struct TResourceEditors {
    // The icon editor; AddedTexture tells that it added a texture with the icon.
    std::function<bool(QWidget* parent, std::int32_t id, bool& addedTexture)> EditIcon;
    std::function<bool(QWidget* parent, std::int32_t id)> EditTexture;
    std::function<bool(QWidget* parent, std::int32_t id)> EditMaterial;
    std::function<bool(QWidget* parent, std::int32_t id)> EditModel3D;
    std::function<bool(QWidget* parent, std::int32_t id)> EditSound;
    // Makes the missing previews of all materials or all 3D models, shown at the bottom-right
    // corner of ListView while it renders.
    std::function<void(ResourceKind kind, QWidget* listView)> MakeMissingPreviews;
};
// The drag format of the manager's lists: "<kind> <id>" of the dragged entry, so that a drop knows
// which list the id belongs to.
inline constexpr const char* kResourceMimeType = "application/x-kq-resource";
QMimeData* NewResourceMimeData(TResourceSelection entry);
// The entry a drag carries; none when it carries no entry of ours.
std::optional<TResourceSelection> DraggedResource(const QMimeData& data);

// The program-wide editors every new manager starts with: the icon and texture editors from the
// start, the others as their windows are wired in.
TResourceEditors& ResourceEditors();

class TMMResourcesForm : public QDialog {
public:
    enum class TButton { Add, Edit, Remove, Play, Stop };

    // Pages: a mask of kPageIcons2D ... kPageSounds. MultiSelect lets a modal form choose several
    // entries per page; a modeless form always allows several.
    TMMResourcesForm(QWidget* owner, bool multiSelect, std::int32_t pages);

    TResourceEditors Editors;
    std::int32_t Pages;
    bool MultiSelect;
    // The id of the entry described last, on any page; -1 from the start of every show.
    std::int32_t SelectedId = -1;
    // Filled by OK: the selected entries of every shown page.
    std::vector<TResourceSelection> Selections;

    // What every show does: the shown pages filled, the selection reset. Raises std::runtime_error
    // "There is no point in showing this form without tabs." when Pages shows none.
    void PrepareShow(bool modal);
    // The window gets the size a script asks for, even below what its pages need.
    void SetWindowSize(int width, int height);
    // OK: false, with the message "You must select an item first.", while no entry was selected since
    // the show; else Selections holds what is selected now (none after a deselection).
    bool Confirm();
    // Selects the item of Id on the page of Kind (only that item); false when the page lists none.
    bool SelectItem(ResourceKind kind, std::int32_t id);

    // The page buttons' actions, on the page's current selection.
    void Add(ResourceKind kind);
    void Edit(ResourceKind kind);
    void Remove(ResourceKind kind);
    void PlaySound();
    void StopSound();

    QTabWidget& Tabs() const { return *Tabs_; }
    QListWidget& List(ResourceKind kind) const { return *PageOf(kind).List; }
    QListWidget* Description(ResourceKind kind) const { return PageOf(kind).Description; }
    QPushButton* Button(ResourceKind kind, TButton button) const;
    QWidget& BottomPanel() const { return *BottomPanel_; }

    // OK: closes only when Confirm accepts.
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct TPage {
        const TResourcePage* Info = nullptr;
        QWidget* Sheet = nullptr;
        QListWidget* List = nullptr;
        QListWidget* Description = nullptr; // none on the materials page
        QPushButton *AddButton = nullptr, *EditButton = nullptr, *RemoveButton = nullptr;
        QPushButton *PlayButton = nullptr, *StopButton = nullptr; // sounds only
    };
    TPage& PageOf(ResourceKind kind);
    const TPage& PageOf(ResourceKind kind) const;
    void BuildPage(TPage& page);
    void FillList(TPage& page);
    void SelectionChanged(TPage& page);
    void EnablePageButtons(TPage& page, bool enabled);
    std::vector<std::int32_t> SelectedIds(const TPage& page) const;
    std::int32_t CurrentId(const TPage& page) const;

    QTabWidget* Tabs_ = nullptr;
    QWidget* BottomPanel_ = nullptr;
    std::array<TPage, 5> PageTable_;
    bool Prepared_ = false; // PrepareShow ran for the coming or current showing
};

// The modal choice of one entry: a manager on Pages with CurrentId selected when its page lists
// it; the id chosen with OK, none when cancelled. Run shows the form (exec() when empty).
using TResourcesFormRunner = std::function<int(TMMResourcesForm&)>;
std::optional<std::int32_t> ChooseResource(QWidget* parent, std::int32_t pages, std::int32_t currentId,
                                           const TResourcesFormRunner& run = {});
// The modal choice of several entries on Pages: the selections after OK, none when cancelled.
std::optional<std::vector<TResourceSelection>> ChooseResources(QWidget* parent, std::int32_t pages,
                                                               const TResourcesFormRunner& run = {});
// The choice as the atom editor asks for it: one entry (starting at Current) or several; none when
// cancelled.
std::vector<TResourceSelection> ChooseInResourceManager(std::int32_t pages, bool several, std::int32_t current);

} // namespace kq
