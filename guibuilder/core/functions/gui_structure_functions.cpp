// The Gui functions that add, remove and move the controls of the current instance.

#include "guibuilder/core/functions/form_inspector.h"
#include "guibuilder/core/functions/gui_arguments.h"

namespace kq::gui {

namespace {

std::string NameOf(const TInstance& instance, int index) {
    return instance.Entry(index).Name;
}

// The index of Entry in Instance; -1 when it is none of its controls.
int IndexOfEntry(const TInstance& instance, const TControlInfo* entry) {
    if (entry == instance.Definition) return 0;
    const int position = PtrListIndexOf(instance.Definition->AllControls, entry);
    return position >= 0 ? position + 1 : -1;
}

} // namespace

bool TFormInspector::KindsFit(const TInstance& instance, int parent, const TControlClassInfo& kind) const {
    const TControlClassInfo& parentKind = *instance.Entry(parent).Kind;
    return parentKind.AcceptsChild(kind.Kind) && kind.PlaceableIn(parentKind.Kind);
}

int TFormInspector::AddControlTo(TInstance& instance, int parent, const std::string& kindName,
                                 const std::string& name, bool followCells) {
    const TControlClassInfo* kind = Vocabulary().KindByName(kindName);
    if (kind == nullptr || !KindsFit(instance, parent, *kind)) return -1;
    return instance.AddControl(*kind, parent, name, followCells);
}

int TFormInspector::MoveControlTo(TInstance& instance, int control, int parent, bool followCells) {
    if (control <= 0 || parent < 0 || parent == control ||
        (parent > control && parent <= control + instance.Descendants(control)) ||
        !KindsFit(instance, parent, *instance.Entry(control).Kind))
        return -1;
    if (instance.Entry(control).Parent == &instance.Entry(parent)) return control;
    return instance.MoveControl(control, parent, followCells);
}

long double TFormInspector::GuiAdd(int paramCount, TScriptNode* node, std::string& resultText) {
    resultText.clear();
    TInstance* instance = Current();
    if (instance == nullptr) return Fail(resultText);
    THold hold(*this, *instance);
    const std::string kindName = TextParam(node, 1);
    const std::string name = TextParam(node, 2);
    const int parent = instance->CurrentControl();
    if (Current() != instance || instance->Destroying || parent < 0 || parent > instance->ControlCount())
        return Fail(resultText);
    const int index = AddControlTo(*instance, parent, kindName, name, true);
    if (index < 0) return Fail(resultText);
    TLiveControl& control = instance->Control(index);
    const int visible = control.Kind.IndexOfProperty(kPropVisible);
    const std::string added = NameOf(*instance, index);
    if (paramCount >= 3) {
        std::string text;
        const bool shown = EvalWithSelection(instance, index, node, 3, text) != 0;
        // The new control under its number after the expression ran; gone when it removed it.
        if (instance->Destroying || instance->IndexOf(control) < 0) return Fail(resultText);
        if (visible >= 0)
            SetProperty(control, *Vocabulary().Property(kPropVisible), TVariant::Of(shown ? 1 : 0));
    } else if (visible >= 0 && control.Kind.DefaultOf(visible).Assigned()) {
        SetProperty(control, *Vocabulary().Property(kPropVisible), control.Kind.DefaultOf(visible));
    }
    resultText = added;
    return instance->IndexOf(control);
}

long double TFormInspector::GuiDelete(int paramCount, TScriptNode* node, std::string& resultText) {
    resultText.clear();
    TInstance* instance = Current();
    if (instance == nullptr) return Fail(resultText);
    THold hold(*this, *instance);
    int control = instance->CurrentControl();
    bool itself = true;
    if (paramCount >= 1) control = EvalControlParam(node, 1, *instance);
    if (control < 0 || control > instance->ControlCount()) return Fail(resultText);
    if (paramCount >= 2) {
        // The instance takes its private copy of a shared definition before the entry is remembered:
        // the deletion takes it anyway, and an entry of the shared one is none of the instance's.
        instance->UnshareDefinition();
        const TControlInfo* entry = &instance->Entry(control);
        std::string text;
        itself = EvalWithSelection(instance, control, node, 2, text) != 0;
        // The control is looked up again in the instance now current: the code may have changed it.
        instance = Current();
        if (instance == nullptr || instance->Destroying) return Fail(resultText);
        control = IndexOfEntry(*instance, entry);
        if (control < 0) return Fail(resultText);
    }
    if (itself && control == 0) return Fail(resultText);
    THold held(*this, *instance);
    if (!itself) return instance->DeleteControls(control, false, true);
    // The parent comes before the control, so the deletion leaves its index as it is; its entry may not
    // stay, as a shared definition is copied first.
    const int parentIndex = IndexOfEntry(*instance, instance->Entry(control).Parent);
    instance->DeleteControls(control, true, true);
    resultText = NameOf(*instance, parentIndex);
    return parentIndex;
}

long double TFormInspector::GuiMove(int, TScriptNode* node, std::string& resultText) {
    resultText.clear();
    TInstance* instance = Current();
    if (instance == nullptr) return Fail(resultText);
    THold hold(*this, *instance);
    const int parent = EvalControlParam(node, 1, *instance);
    const int control = instance->CurrentControl();
    if (Current() != instance || instance->Destroying || control > instance->ControlCount())
        return Fail(resultText);
    const std::string name = control > 0 ? NameOf(*instance, control) : std::string();
    const int moved = MoveControlTo(*instance, control, parent, true);
    if (moved < 0) return Fail(resultText);
    resultText = name;
    return moved;
}

} // namespace kq::gui
