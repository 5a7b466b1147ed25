#pragma once
// The designer verbs: the 33 commands of the designer's right-button menu (pages, toggles of
// common boolean properties, property dialogs, align to grid, stacking and page order, the order
// dialogs), each shown, enabled and checked by a rule on the current selection; and the stacking
// operation they share.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "guibuilder/core/design/form_designer.h"

namespace kq::gui {

// Rule kinds; kRuleInverted added to a kind inverts it.
inline constexpr std::uint8_t kRuleAlways = 0;
inline constexpr std::uint8_t kRuleProperties = 1;
inline constexpr std::uint8_t kRuleEvents = 2;
inline constexpr std::uint8_t kRuleKinds = 3;
inline constexpr std::uint8_t kRuleRoutine = 4;
inline constexpr std::uint8_t kRuleToggle = 5;
inline constexpr std::uint8_t kRuleProperty = 6;
inline constexpr std::uint8_t kRuleInverted = 16;

inline constexpr int kVerbCount = 33;

using TVerbRoutine = bool (*)(const std::vector<TVirtualControl*>& selection, int what);

struct TVerbRule {
    std::uint8_t Kind = kRuleAlways;
    std::vector<int> Items; // property ids, event kinds or control kinds
    TVerbRoutine Routine = nullptr;
};

class TDesignerVerbs;
struct TDesignerVerb;
using TVerbAction = void (*)(TDesignerVerbs& verbs, TFormEditor& editor, const TDesignerVerb& verb);
using TVerbTest = bool (*)(const TFormEditor& editor);

struct TDesignerVerb {
    int Id = 0;
    int CaptionText = 0;        // language text; 0 for a literal caption
    const char* Caption = "";   // the literal caption ("-" a separator)
    bool HasRule = false;
    TVerbRule Rule;
    TVerbAction Action = nullptr;
    TVerbTest Test = nullptr;
    bool IsSeparator() const { return CaptionText == 0 && std::string(Caption) == "-"; }
};

// A verb as its menu item shows it.
struct TVerbItem {
    int Id = 0;
    std::string Caption;
    bool Separator = false;
    bool Visible = true;
    bool Enabled = true;
    bool Checked = false;
    int Property = -1; // the property of a toggle or dialog verb that applies
};

// The dialogs verbs open, answered by the window around the designer.
struct TVerbDialogs {
    // The dialog of a list-, picture- or colour-valued property for the selection; when empty,
    // the property editors of the GUI builder run on the definition.
    std::function<void(TFormEditor& editor, int propertyId)> EditProperty;
    // The order dialog on a container: 0 child order, 1 tab order, 2 page order.
    std::function<void(TFormEditor& editor, TControlInfo& container, int mode)> EditOrder;
};

class TDesignerVerbs {
public:
    TDesignerVerbs();

    // Shows, enables and checks every item for the editor's selection; a verb whose property's
    // categories are not among ShownCategories (the grid's attribute filter) is hidden.
    const std::vector<TVerbItem>& PrepareMenu(const TFormEditor& editor, std::uint16_t shownCategories);
    // The items in menu order.
    const std::vector<TVerbItem>& Menu() const { return Items_; }
    // Runs verb Id as its menu item was last prepared.
    void Run(int id, TFormEditor& editor);
    const TDesignerVerb& Verb(int id) const { return Verbs_[static_cast<std::size_t>(id)]; }
    const TVerbItem& Item(int id) const;

    TVerbDialogs Dialogs;

private:
    void Register(TDesignerVerb verb);
    std::vector<TDesignerVerb> Verbs_; // by id
    std::vector<TVerbItem> Items_;     // in menu order
};

// Moves Entry to Position among its siblings, kept inside its band (components without a window,
// then windowless controls, then windowed ones), its subtree following it in AllControls. The
// position it ends at; -1 when it has no parent.
int MoveInSiblings(TVirtualForm& form, TControlInfo& entry, int position);
// Applies the child order to the container: a page control's pages take their positions (from 1)
// as page indexes; other containers show their children stacked in child order (the views rebuild).
void RestackChildren(TVirtualForm& form, TControlInfo& container);
// A page's PageIndex written while designing: a page of a page control moves to that place among
// its pages (from 1; 0 or less the first, beyond the count the last); the page shown stays shown.
// Other controls are left alone.
void MovePageTo(TVirtualForm& form, TControlInfo& page, int pageIndex);
// The order an order dialog chose: Order lists Container's children (mode 0 and 2) or its
// tab-stop children (mode 1) in their new order.
void ApplyChildOrder(TVirtualForm& form, TControlInfo& container, const std::vector<TControlInfo*>& order,
                     int mode);

} // namespace kq::gui
