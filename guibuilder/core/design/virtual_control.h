#pragma once
// The design-time side of a form class open in the designer: one virtual control per entry of the
// definition (the form's is the virtual form). The definition's packed values stay authoritative
// while the form is designed, so a virtual control reads and writes its entry directly; it adds
// what only the designer needs: the selected flag, the outline of a running move or size, and the
// place of a placeholder for a component that has no place of its own (timers, menus).

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "guibuilder/core/forms/form_definition.h"

namespace kq::gui {

struct TDesignPoint {
    int X = 0, Y = 0;
    bool operator==(const TDesignPoint&) const = default;
};

struct TDesignRect {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    int Right() const { return Left + Width; }
    int Bottom() const { return Top + Height; }
    // Edges included, as the designer's hit test counts them.
    bool Contains(TDesignPoint p) const { return p.X >= Left && p.X <= Right() && p.Y >= Top && p.Y <= Bottom(); }
    bool operator==(const TDesignRect&) const = default;
};

// The side of the placeholder of a component without a window (timers, menus).
inline constexpr int kPlaceholderSize = 28;

class TVirtualForm;

struct TOutline {
    TDesignRect Rect; // in the parent's client coordinates
    bool Drawn = false;
};

class TVirtualControl {
public:
    TVirtualControl(TVirtualForm& ownerForm, TControlInfo& entry);
    virtual ~TVirtualControl();
    TVirtualControl(const TVirtualControl&) = delete;
    TVirtualControl& operator=(const TVirtualControl&) = delete;

    // Renames the entry, unique among the form's controls; true when the name had to change.
    virtual bool SetUniqueName(const std::string& name);
    const std::string& GetName() const { return Entry.Name; }
    bool IsForm() const;

    bool Has(int propertyId) const { return Entry.Kind->IndexOfProperty(propertyId) >= 0; }
    TVariant Value(int propertyId) const;
    void SetValue(int propertyId, const TVariant& value);
    std::int32_t IntValue(int propertyId) const { return Value(propertyId).Int; }

    // Left, top, width and height in the parent's client coordinates.
    TDesignRect Bounds() const;
    void SetBounds(const TDesignRect& bounds);
    // The virtual control of the parent entry; none for the form.
    TVirtualControl* ParentControl() const;
    // Moves the entry into the children of Parent (appended), or out of every parent.
    void SetParentControl(TVirtualControl* parent);
    // This control and every control below it.
    int CountControls() const;
    bool AcceptsChildren() const;

    TVirtualForm& OwnerForm;
    TControlInfo& Entry;
    bool Selected = false;
    TOutline Outline;
    TDesignPoint Placeholder; // where a component without a window shows on the design surface
};

class TVirtualForm : public TVirtualControl {
public:
    // Opens Form for design: a virtual control for every entry, values completed with defaults.
    explicit TVirtualForm(TFormInfo& form);
    ~TVirtualForm() override;

    // Unique among Classes when the definition is registered, else taken as given (trimmed).
    bool SetUniqueName(const std::string& name) override;
    const std::vector<TFormInfo*>* Classes = nullptr;

    // A new entry of Kind with its defaults and its name as caption, appended to AllControls and
    // to no parent yet; the caller places it.
    TVirtualControl& AddControl(const TControlClassInfo& kind);
    // Removes Control's entry with every entry below it from the definition and frees them.
    void RemoveControl(TVirtualControl& control);
    // Virtual controls for entries that came into the definition (a paste).
    void AdoptNewEntries();

    TVirtualControl& Of(const TControlInfo& entry) const;
    // The deepest control whose bounds contain Point (form coordinates); the form when none does.
    TVirtualControl& ControlAt(TDesignPoint point) const;
    // The form coordinates of a point given in the client coordinates of Control.
    TDesignPoint ToForm(const TVirtualControl& control, TDesignPoint local) const;
    TDesignPoint FromForm(const TVirtualControl& control, TDesignPoint formPoint) const;
    // Control's bounds in form coordinates.
    TDesignRect FormBounds(const TVirtualControl& control) const;

    TFormInfo& Form;
    // Where a page lies in its page control (the design window knows the size of the tabs); false
    // leaves the page below a row of tabs of the usual height.
    std::function<bool(const TControlInfo& page, TDesignRect& area)> PageArea;

private:
    void Adopt(TControlInfo& entry, int& placeholders);
    std::map<const TControlInfo*, std::unique_ptr<TVirtualControl>> Controls_;
};

// The packed values of a new control of Kind: defaults, and zero or empty where a property has none.
std::string NewControlValues(const TFormInfo& form, const TControlClassInfo& kind);
// Values that end early (an entry never stored in full) are completed likewise.
void CompleteValues(const TFormInfo& form, TControlInfo& entry);

// Keeps object references and event links pointing at the same entries while AllControls is
// reordered, and clears those whose target left the definition. Made before a change, applied by
// its destructor.
class TReferenceKeeper {
public:
    explicit TReferenceKeeper(TFormInfo& form);
    ~TReferenceKeeper();
    TReferenceKeeper(const TReferenceKeeper&) = delete;
    TReferenceKeeper& operator=(const TReferenceKeeper&) = delete;

private:
    struct TReference {
        TControlInfo* Holder;
        int Position;
        const TControlInfo* Target;
    };
    TFormInfo& Form_;
    std::vector<TReference> References_;
};

// After the design window of Form closed (its virtual form gone): an unregistered definition that
// no instance holds is freed and Form set to none; true then. A registered class keeps the
// edited definition; one that instances hold is freed by the last of them.
bool ReleaseDesignedForm(TFormInfo*& form);

// The position of the page a page control shows; -1 when it has none. ActivePage and PageIndex
// count from 1, as scripts and the page control's widget count them.
int ActivePageOf(const TControlInfo& pages);
void SetActivePage(TVirtualControl& pages, int index);
// Whether Entry lies on the pages its page controls show: a page shows only its own controls.
bool OnShownPages(const TControlInfo& entry);

// Whether Entry is still part of Form.
bool BelongsTo(const TFormInfo& form, const TControlInfo* entry);

} // namespace kq::gui
