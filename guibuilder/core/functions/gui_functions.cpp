// The Gui functions of the scripts as operations of the form inspector: instances, the current
// instance and control, form classes, showing and hiding, properties, event code, event
// parameters, the value stack, owners, linked atoms and stored items.

#include <cmath>

#include "guibuilder/core/design/form_designer.h"
#include "guibuilder/core/functions/form_inspector.h"
#include "guibuilder/core/functions/gui_arguments.h"
#include "guibuilder/core/instances/item_records.h"
#include "kernel/base/number_text.h"
#include "kernel/base/restore_on_exit.h"
#include "kernel/script/interpreter.h"
#include "kernel/atoms/atom_handler.h"
#include "kernel/atoms/atom_handles.h"
#include "kernel/atoms/atom_references.h"

namespace kq::gui {

namespace {

// Lets script expressions read and change forms at run time. The functions take the argument count
// and the call's node, evaluate their own arguments through the interpreter, return a number and
// put a text in resultText; failures mostly go through Fail. Evaluating an argument runs script
// code, which may destroy an instance, renumber controls or unregister a class, so pointers and
// numbers taken earlier are checked or looked up again before use. The work is shared over the
// current instance with its current control, the list of instances, the form classes, the topmost
// event frame and the value stack.
TInterpreter& Interp() {
    return *gInterpreter;
}

// Looks only at the node's flags and evaluates nothing, so a caller can tell a constant from an
// atom expression before any script code runs. An absent parameter is not a literal.
bool IsLiteral(TScriptNode* node, int index) {
    const TScriptNode* param = Interp().ParamNode(node, index);
    return param != nullptr && (param->Flags & (kNodeNumber | kNodeText)) != 0;
}

// Control numbers start at 0 for the form itself, so the count is a valid number too: with 3
// controls, 0 to 3 give a name, while -1 and 4 give an empty text.
std::string ControlName(TInstance& instance, int control) {
    return control >= 0 && control <= instance.ControlCount() ? instance.Entry(control).Name : std::string();
}

// The context and control records pushed for one evaluation and popped after it.
class TSelection {
public:
    // A null instance is still pushed as a context, but without a control record; a negative
    // control also pushes no control record. PushedControl_ remembers which case it was, so that
    // the destructor pops exactly what was pushed.
    TSelection(const TFormInspector& inspector, std::vector<TInstance*>& contexts, TInstance* instance,
               int control)
        : Inspector_(inspector), Contexts_(contexts), Instance_(instance),
          PushedControl_(instance != nullptr && control >= 0),
          Handle_(instance != nullptr ? instance->Handle : 0) {
        Contexts_.push_back(instance);
        if (PushedControl_) instance->ControlStack.push_back(control);
    }
    // Runs when the evaluation throws as well, so an error in a script leaves no stale context
    // behind.
    ~TSelection() {
        Contexts_.pop_back();
        // The instance may have gone while the expression ran; its records went with it.
        if (PushedControl_ && Inspector_.InstanceFromHandle(Handle_) == Instance_)
            Instance_->ControlStack.pop_back();
    }
    // A copy would pop the same records a second time.
    TSelection(const TSelection&) = delete;
    TSelection& operator=(const TSelection&) = delete;

private:
    const TFormInspector& Inspector_;
    std::vector<TInstance*>& Contexts_;
    TInstance* Instance_;
    bool PushedControl_;
    // Kept apart from Instance_ because a destroyed instance can no longer be asked for its
    // handle. The pointer is compared with what the handle finds and followed only when they
    // agree.
    std::int32_t Handle_;
};

} // namespace

// --- argument lookups ---

bool TFormInspector::EvalInstanceParam(TScriptNode* node, int index, TInstance*& instance) {
    // There are three outcomes: a non-zero number is looked up as a handle, a text as a name, and
    // zero with an empty text names no instance. The last returns true with a null instance, so
    // callers need to test both the result and the pointer. A handle or name that finds nothing
    // returns false.
    std::string text;
    const std::int32_t value = IntParam(node, index, text);
    instance = nullptr;
    if (value != 0) {
        instance = InstanceFromHandle(value);
        return instance != nullptr;
    }
    if (text.empty()) return true;
    instance = FindInstance(text);
    return instance != nullptr;
}

// Returns 0 for the form, 1 to the count for a control and -1 when nothing matches. With 3
// controls the number 3 gives 3 and the number 4 gives -1, while zero with an empty text selects
// the form.
int TFormInspector::EvalControlParam(TScriptNode* node, int index, const TInstance& instance) {
    std::string text;
    const std::int32_t value = IntParam(node, index, text);
    if (value != 0) return value >= 1 && value <= instance.ControlCount() ? value : -1;
    if (text.empty()) return 0;
    // The form's name is tried before the controls, so a control with the same name can be reached
    // only by its number.
    if (SameTextAscii(instance.Definition->Name, text)) return 0;
    const TControlInfo* entry = FindControl(*instance.Definition, text);
    // AllControls does not hold the form, so the entry at position 0 is control 1.
    return entry != nullptr ? PtrListIndexOf(instance.Definition->AllControls, entry) + 1 : -1;
}

const TPropertyInfo* TFormInspector::EvalPropertyParam(TScriptNode* node, int index, TInstance*& instance,
                                                       int& control) {
    // On success instance and control describe the place the property belongs to, taken after the
    // argument ran. On a null result control may not have been set, so callers must not use it.
    instance = Current();
    if (instance == nullptr || instance->CurrentControl() < 0) return nullptr;
    // A number beyond the last control raises an exception, whereas no instance or a negative
    // number just gives null.
    if (instance->CurrentControl() > instance->ControlCount()) throw EGUI("Error getting property");
    std::string text;
    // Serves only for comparison until the check below has passed, as the argument may have
    // destroyed the instance.
    TInstance* const held = instance;
    const std::int32_t value = IntParam(node, index, text);
    if (Current() != held) return nullptr; // the argument destroyed or changed the instance
    // The current control as the argument left it: removing controls renumbers it, or ends it (-1).
    control = instance->CurrentControl();
    // The range was tested above, but the argument may have removed controls since, and Entry
    // needs a number that is valid now.
    if (control < 0 || control > instance->ControlCount()) return nullptr;
    const TControlClassInfo& kind = *instance->Entry(control).Kind;
    // Property numbers start at 1. With 12 properties, 12 takes the vector's entry 11, while 13 or
    // -1 gives null. Zero falls through to the lookup by name.
    if (value != 0)
        return value >= 1 && value <= static_cast<std::int32_t>(kind.Properties.size())
                   ? kind.Properties[static_cast<std::size_t>(value - 1)]
                   : nullptr;
    const int position = kind.IndexOfPropertyName(text);
    return position >= 0 ? kind.Properties[static_cast<std::size_t>(position)] : nullptr;
}

// Evaluates one argument with the given instance and control selected and drops that selection on
// return. The expression may destroy the instance, so a caller that goes on using it has to find
// it again by its handle, as GuiCreate does.
long double TFormInspector::EvalWithSelection(TInstance* instance, int control, TScriptNode* node, int index,
                                              std::string& text) {
    TSelection selection(*this, Contexts_, instance, control);
    return Interp().EvalParamAsNumber(node, index, text);
}

// --- instances and controls ---

long double TFormInspector::GuiInstance(int paramCount, TScriptNode* node, std::string& resultText) {
    // Without arguments it reports the current instance, with one it selects an instance for the
    // calls that follow, and with two it selects the instance only while the second argument is
    // evaluated.
    resultText.clear();
    if (paramCount == 0) {
        TInstance* current = Current();
        if (current == nullptr) return 0;
        resultText = current->Name;
        return current->Handle;
    }
    TInstance* instance = nullptr;
    // An empty argument passes EvalInstanceParam with a null instance; here that is a failure too,
    // since there is nothing to select.
    if (!EvalInstanceParam(node, 1, instance) || instance == nullptr) return Fail(resultText);
    if (paramCount == 1) {
        SetCurrent(instance);
        resultText = instance->Name;
        return instance->Handle;
    }
    // The control -1 makes the selection push no control record, and the number comes back
    // unrounded, unlike in GuiControl.
    return EvalWithSelection(instance, -1, node, 2, resultText);
}

// Follows the pattern of GuiInstance inside the current instance: report, select, or evaluate an
// expression with a control selected for that time only.
long double TFormInspector::GuiControl(int paramCount, TScriptNode* node, std::string& resultText) {
    resultText.clear();
    TInstance* instance = Current();
    if (instance == nullptr) return Fail(resultText);
    if (paramCount == 0) {
        resultText = ControlName(*instance, instance->CurrentControl());
        return instance->CurrentControl();
    }
    // The argument may destroy the instance, which the lines below still use.
    THold hold(*this, *instance);
    const int control = EvalControlParam(node, 1, *instance);
    // The argument may also have made another instance current; the number found belongs to the
    // old one and must not be applied.
    if (control < 0 || Current() != instance) return Fail(resultText);
    if (paramCount == 1) {
        instance->SetCurrentControl(control);
        resultText = ControlName(*instance, control);
        return control;
    }
    return static_cast<long double>(RoundToInt(EvalWithSelection(instance, control, node, 2, resultText)));
}

// Selects an instance and a control in one step, or evaluates the third argument with both
// selected. The instance is looked up by name only, so a handle is not treated as one here.
long double TFormInspector::GuiSelect(int paramCount, TScriptNode* node, std::string& resultText) {
    resultText.clear();
    TInstance* instance = FindInstance(TextParam(node, 1));
    if (instance == nullptr) return Fail(resultText);
    THold hold(*this, *instance);
    const int control = EvalControlParam(node, 2, *instance);
    if (control < 0) return Fail(resultText);
    if (paramCount == 2) {
        SetCurrent(instance);
        instance->SetCurrentControl(control);
        return 1;
    }
    return static_cast<long double>(RoundToInt(EvalWithSelection(instance, control, node, 3, resultText)));
}

// The state is recorded even when no ShowWindow callback is set, so GuiInspector can report it
// without a window.
void TFormInspector::SetInspectorVisible(bool visible) {
    InspectorVisible = visible;
    if (ShowWindow) ShowWindow(visible);
}

long double TFormInspector::GuiInspector(int paramCount, TScriptNode* node, std::string& resultText) {
    resultText.clear();
    if (paramCount == 0) return InspectorVisible ? 1 : 0;
    std::string text;
    // Any non-zero number shows the inspector. The call then returns 0 and not the new state,
    // which a call without arguments reads.
    SetInspectorVisible(Interp().EvalParamAsNumber(node, 1, text) != 0);
    return 0;
}

// Does not check whether the name is free; GuiCreate and GuiShow look it up first. An empty name
// is allowed and makes an unnamed instance.
TInstance* TFormInspector::NewInstanceOfClass(TFormInfo* formClass, const std::string& name, TInstance* owner,
                                              TAtom* atom) {
    TInstance* instance = CreateInstance(formClass, owner, atom, 0);
    instance->Name = name;
    return instance;
}

long double TFormInspector::GuiCreate(int paramCount, TScriptNode* node, std::string& resultText) {
    resultText.clear();
    const std::string className = paramCount >= 1 ? TextParam(node, 1) : std::string();
    // An unknown class fails before the remaining arguments run, so their side effects do not
    // happen.
    if (paramCount >= 1 && FindFormClass(className) == nullptr) return Fail(resultText);
    const std::string name = paramCount >= 2 ? TextParam(node, 2) : std::string();
    std::string text;
    TInstance* instance = name.empty() ? nullptr : FindInstance(name);
    // The third argument matters only when the name is already in use: non-zero refuses the call
    // and zero takes the existing instance. For a new name it is not evaluated at all.
    if (instance != nullptr && paramCount >= 3 && IntParam(node, 3, text) != 0) return Fail(resultText);
    // The second lookup notices that the third argument destroyed or renamed the instance found
    // before. When the instance is reused, the class, atom and owner arguments do not change it.
    if (instance == nullptr || FindInstance(name) != instance) {
        TAtom* named = nullptr;
        // A literal stands for no atom and is not an error. An atom or owner that cannot be found
        // is counted as an error, yet the instance is still created without it.
        if (paramCount >= 4 && !IsLiteral(node, 4) && !AtomParameter(node, 4, named)) ++ErrorCount_;
        // Follows the atom while the owner's argument runs, since that script code may destroy it.
        const TAtomRef held(named);
        TInstance* owner = nullptr;
        if (paramCount >= 5 && !EvalInstanceParam(node, 5, owner)) ++ErrorCount_;
        // The atom as the owner's argument left it: one it destroyed counts as none given.
        TAtom* atom = held.Get();
        if (named != nullptr && atom == nullptr) ++ErrorCount_;
        // The class is looked up again: the arguments may have unregistered it.
        TFormInfo* formClass = paramCount == 0 ? NewFormClass(false) : FindFormClass(className);
        if (formClass == nullptr) return Fail(resultText);
        instance = NewInstanceOfClass(formClass, name, owner, atom);
    }
    // A reused instance becomes current as well, with the form as its current control.
    SetCurrent(instance);
    instance->Window->Translate();
    instance->SetCurrentControl(0);
    if (paramCount == 6) {
        // Saved before the expression runs, because afterwards the instance may be gone and the
        // pointer must not be followed until the handle has confirmed it.
        const std::int32_t handle = instance->Handle;
        const std::int32_t show =
            static_cast<std::int32_t>(RoundToInt(EvalWithSelection(instance, 0, node, 6, text)));
        if (InstanceFromHandle(handle) != instance) return Fail(resultText);
        // Zero leaves the instance hidden and returns its handle. The value 2 shows it modally and
        // any other non-zero value shows it non-modally; in both cases the result is that of Show,
        // not the handle.
        if (show != 0) {
            instance->Flags |= kInstanceShownByGui;
            // Option 2 keeps the instance from being marked for destruction on hiding. GuiShow
            // decides differently: it sets this mark only for option 0.
            if (InstanceOptionOfFlags(*instance->FormClass()) != 2) instance->Flags |= kInstanceDestroyOnHide;
            // Showing with the other modality counts its own error.
            return instance->Show(show == 2, resultText);
        }
    }
    resultText = instance->Name;
    return instance->Handle;
}

long double TFormInspector::GuiShow(int paramCount, TScriptNode* node, std::string& resultText) {
    resultText.clear();
    TInstance* instance = Current();
    // The place of the modal flag depends on the form of the call: second after an existing
    // instance, fourth after an empty first argument, a class and a name.
    int flagPosition = 2;
    if (paramCount == 0) {
        if (instance == nullptr) return Fail(resultText);
    } else {
        if (!EvalInstanceParam(node, 1, instance)) return Fail(resultText);
        // An empty first argument asks for a new instance. Its class and name are checked before
        // anything is created, and a name already in use is refused, not reused.
        if (instance == nullptr) {
            const std::string className = paramCount >= 2 ? TextParam(node, 2) : std::string();
            if (!className.empty() && FindFormClass(className) == nullptr) return Fail(resultText);
            const std::string name = paramCount >= 3 ? TextParam(node, 3) : std::string();
            if (!name.empty() && FindInstance(name) != nullptr) return Fail(resultText);
            // The class is looked up again: the name's argument may have unregistered it.
            TFormInfo* formClass = className.empty() ? NewFormClass(false) : FindFormClass(className);
            if (formClass == nullptr) return Fail(resultText);
            // An instance created from event code is owned by the instance whose event is running;
            // outside an event it has no owner.
            TInstance* owner = TopFrame_ != nullptr ? TopFrame_->Instance : nullptr;
            instance = NewInstanceOfClass(formClass, name, owner, nullptr);
            instance->Flags |= kInstanceShownByGui;
            if (InstanceOptionOfFlags(*formClass) == 0) instance->Flags |= kInstanceDestroyOnHide;
            flagPosition = 4;
        }
    }
    bool flagGiven = false;
    bool modal = false;
    std::int32_t handle = instance->Handle;
    // A call with more arguments than the flag's position skips this step and stays non-modal:
    // three arguments with an existing instance exceed position 2, so the flag is not evaluated.
    if (paramCount <= flagPosition) {
        std::string text;
        TSelection selection(*this, Contexts_, instance, 0);
        modal = Interp().EvalParamAsNumber(node, flagPosition, text) != 0;
        flagGiven = paramCount == flagPosition;
        // Read while the selection is still in place. If the flag's expression made another
        // instance current, that one is shown instead.
        if (Current() != nullptr) handle = Current()->Handle;
    }
    // The expression may have destroyed the instance, so from here on the pointer comes from the
    // handle alone.
    instance = InstanceFromHandle(handle);
    if (instance == nullptr) return Fail(resultText);
    // A window that is already visible cannot change its modality: if it is shown modally and the
    // flag is 0, the call fails. Without an explicit flag the window's present modality is taken
    // over below.
    if (instance->Window->Visible() && flagGiven && instance->Window->ShowingModally() != modal)
        return Fail(resultText);
    if (instance->Window->Visible()) modal = instance->Window->ShowingModally();
    const int result = instance->Show(modal, resultText);
    // A modal show may return 0 as its result, so zero means failure only for a non-modal one.
    if (result == 0 && !modal) return Fail(resultText);
    return result;
}

long double TFormInspector::GuiHide(int paramCount, TScriptNode* node, std::string& resultText) {
    resultText.clear();
    TInstance* instance = Current();
    // An empty argument sets the instance to null, not to the current one, and so fails at the
    // next check.
    if (paramCount == 1 && !EvalInstanceParam(node, 1, instance)) return Fail(resultText);
    if (instance == nullptr) return Fail(resultText);
    // Name and handle are copied first because hiding can destroy an instance that is marked for
    // it.
    const std::string name = instance->Name;
    const std::int32_t handle = instance->Handle;
    if (HideInstance(instance)) return 0;
    resultText = name;
    return handle;
}

long double TFormInspector::GuiDestroy(int paramCount, TScriptNode* node, std::string& resultText) {
    resultText.clear();
    TInstance* instance = Current();
    // As in GuiHide, only a call without arguments means the current instance; an empty argument
    // fails.
    if (paramCount == 1 && !EvalInstanceParam(node, 1, instance)) return Fail(resultText);
    if (instance == nullptr) return Fail(resultText);
    DestroyInstance(instance);
    return 1;
}

long double TFormInspector::GuiDestroyHidden(int, TScriptNode*, std::string& resultText) {
    resultText.clear();
    return DestroyInstances(true);
}

long double TFormInspector::GuiDestroyAll(int, TScriptNode*, std::string& resultText) {
    resultText.clear();
    return DestroyInstances(false);
}

long double TFormInspector::GuiInstances(int paramCount, TScriptNode* node, std::string& resultText) {
    resultText.clear();
    if (paramCount == 0) return static_cast<long double>(Instances_.size());
    std::string text;
    const std::int32_t index = IntParam(node, 1, text);
    // Tested against the size after the argument ran, since that may have created or destroyed
    // instances. Numbers start at 1: with 3 instances, 3 takes entry 2, while 0 and 4 fail.
    if (index < 1 || index > static_cast<std::int32_t>(Instances_.size())) return Fail(resultText);
    const TInstance* instance = Instances_[static_cast<std::size_t>(index - 1)];
    resultText = instance->Name;
    return instance->Handle;
}

long double TFormInspector::GuiOwner(int paramCount, TScriptNode* node, std::string& resultText) {
    resultText.clear();
    TInstance* instance = Current();
    if (instance == nullptr) return Fail(resultText);
    if (paramCount == 1) {
        THold hold(*this, *instance);
        TInstance* owner = nullptr;
        // The result is not tested: an empty argument and one that finds nothing both leave owner
        // null, and setting null removes the present owner.
        EvalInstanceParam(node, 1, owner);
        instance->SetOwnerInstance(owner);
    }
    // The argument may have changed the current instance, in which case the owner is not reported.
    if (Current() != instance) return Fail(resultText);
    if (instance->OwnerInstance == nullptr) return 0;
    resultText = instance->OwnerInstance->Name;
    return instance->OwnerInstance->Handle;
}

long double TFormInspector::GuiAtom(int paramCount, TScriptNode* node, std::string& resultText) {
    resultText.clear();
    TInstance* instance = Current();
    if (instance == nullptr) return Fail(resultText);
    if (paramCount == 0) {
        // The atom itself is handed over as the interpreter's last atom, and the number only tells
        // whether there is one. A null link is handed over too, so an atom from an earlier call
        // does not linger.
        SetLastAtom(instance->LinkedAtom());
        return instance->LinkedAtom() != nullptr ? 1 : 0;
    }
    // Any constant, a 0 for example, removes the link. It is tested by the node's kind, before an
    // atom lookup could fail on it.
    if (IsLiteral(node, 1)) {
        instance->LinkAtom(nullptr);
        return 0;
    }
    TAtom* atom = nullptr;
    THold hold(*this, *instance);
    if (!AtomParameter(node, 1, atom)) return Fail(resultText);
    instance->LinkAtom(atom);
    return 0;
}

// Returns copies of handles and names, not pointers, so the list stays usable after instances are
// destroyed. A null atom gives an empty list.
std::vector<std::pair<std::int32_t, std::string>> TFormInspector::InstancesOfAtom(const TAtom* atom) {
    std::vector<std::pair<std::int32_t, std::string>> linked;
    if (atom == nullptr) return linked;
    for (const TGuiAtomControl* link : atom->Rare().GuiControls)
        for (const TInstance* instance : Instances_)
            if (instance->LinkedBy(link)) linked.emplace_back(instance->Handle, instance->Name);
    return linked;
}

// --- form classes ---

long double TFormInspector::GuiRegister(int paramCount, TScriptNode* node, std::string& resultText) {
    resultText.clear();
    const std::string fileName = TextParam(node, 1);
    std::string text;
    const std::int32_t mode = paramCount >= 2 ? IntParam(node, 2, text) : 0;
    // Modes run from 0 to 3, with 0 when none is given; anything else fails before the file is
    // loaded.
    if (fileName.empty() || mode < 0 || mode > 3) return Fail(resultText);
    const int position = LoadDefinitionFile(fileName, mode);
    // The position starts at 1, so a zero or negative one means that nothing was loaded. Position
    // 1 is entry 0 of FormClasses.
    if (position <= 0 || position > static_cast<int>(FormClasses.size())) return Fail(resultText);
    resultText = FormClasses[static_cast<std::size_t>(position - 1)]->Name;
    return position;
}

long double TFormInspector::GuiUnregister(int paramCount, TScriptNode* node, std::string& resultText) {
    resultText.clear();
    const std::string className = TextParam(node, 1);
    if (FindFormClass(className) == nullptr) return Fail(resultText);
    const std::int32_t flags = [&] {
        std::string text;
        return paramCount >= 2 ? IntParam(node, 2, text) : 0;
    }();
    TFormInfo* formClass = FindFormClass(className); // again: the flags argument may have changed the list
    if (formClass == nullptr) return Fail(resultText);
    if (paramCount >= 2) {
        // The flags are bits: 1 destroys the hidden instances of the class, 2 the visible ones as
        // well, and 4 closes its designer. So 5 destroys the hidden instances and closes the
        // designer, and 0 leaves both alone.
        if ((flags & 3) != 0) {
            // Handles are gathered first because destroying an instance changes Instances_ during
            // a loop over it. Each handle is then looked up again, as one destruction may have
            // taken other instances with it.
            std::vector<std::int32_t> handles;
            for (const TInstance* instance : Instances_)
                if (instance->FormClass() == formClass) handles.push_back(instance->Handle);
            for (std::int32_t handle : handles) {
                TInstance* instance = InstanceFromHandle(handle);
                if (instance != nullptr && ((flags & 2) != 0 || !instance->Window->Visible()))
                    DestroyInstance(instance);
            }
        }
        // The designer works on the class, so it is closed while the class is still registered.
        if ((flags & 4) != 0 && formClass->Designer != nullptr && CloseDesigner) CloseDesigner(*formClass);
    }
    UnregisterFormClass(formClass);
    return 1;
}

long double TFormInspector::GuiUnregisterAll(int paramCount, TScriptNode* node, std::string& resultText) {
    resultText.clear();
    std::string text;
    const std::int32_t flags = paramCount >= 1 ? IntParam(node, 1, text) : 0;
    // A copy, since UnregisterFormClass changes the list that would otherwise be walked. It is
    // taken after the flags argument ran, so classes registered by that argument are included, and
    // its size is the result.
    const std::vector<TFormInfo*> classes = FormClasses;
    for (TFormInfo* formClass : classes)
        UnregisterFormClass(formClass);
    // Bit 2 takes precedence over bit 1, so flags of 3 destroy all instances and not just the
    // hidden ones.
    if ((flags & 2) != 0)
        DestroyInstances(false);
    else if ((flags & 1) != 0)
        DestroyInstances(true);
    if ((flags & 4) != 0 && CloseAllDesigners) CloseAllDesigners();
    return static_cast<long double>(classes.size());
}

long double TFormInspector::GuiRegistry(int paramCount, TScriptNode* node, std::string& resultText) {
    resultText.clear();
    if (paramCount == 0) return static_cast<long double>(FormClasses.size());
    std::string text;
    const std::int32_t index = IntParam(node, 1, text);
    if (index < 1 || index > static_cast<std::int32_t>(FormClasses.size())) return Fail(resultText);
    resultText = FormClasses[static_cast<std::size_t>(index - 1)]->Name;
    // The name is the real result; the number is 0 on success and does not repeat the index.
    return 0;
}

// Refusals (no designer, a locked class without its password) give 0 and count no error.
long double TFormInspector::GuiEdit(int paramCount, TScriptNode* node, std::string& resultText) {
    resultText.clear();
    TFormInfo* form = nullptr;
    if (paramCount > 0) {
        // A name that finds no class is not refused: form stays null and a new class is made for
        // it below.
        form = FindFormClass(TextParam(node, 1));
    } else if (Current() != nullptr) {
        TFormInfo* own = Current()->FormClass();
        // The current instance's class is taken only if it is registered or already has a
        // designer; otherwise editing starts on a new class.
        if ((own->Flags & kFormRegistered) != 0 || own->Designer != nullptr) form = own;
    }
    if (form == nullptr) form = NewFormClass(true);
    if (!OpenDesigner) return 0;
    // Tried without the password first, so the second argument is evaluated only when this attempt
    // is refused.
    if (OpenDesigner(*form)) return 1;
    if (paramCount != 2) return 0;
    // Copied before the password's argument runs, because that may delete the class. Afterwards
    // form is only compared with what the name finds, until the two agree.
    const std::string name = form->Name;
    const std::string password = TextParam(node, 2);
    // The class as the password's argument left it: one it unregistered or replaced is opened no more.
    if (FindFormClass(name) != form || !UnlockFormClass(*form, password, true)) return 0;
    return OpenDesigner(*form) ? 1 : 0;
}

// --- properties ---

long double TFormInspector::GuiGet(int paramCount, TScriptNode* node, std::string& resultText) {
    resultText.clear();
    TInstance* instance = nullptr;
    int control = 0;
    // Access then decides how the value is read: 2 and above by index, 1 as a list of lines, and
    // the rest as a single value.
    const TPropertyInfo* property = EvalPropertyParam(node, 1, instance, control);
    if (property == nullptr) return Fail(resultText);
    // Arguments evaluated from here on may destroy the instance, while live and property are still
    // in use.
    THold hold(*this, *instance);
    if (property->Access >= 2) {
        long double result = 0;
        if (!GetIndexed(*instance, control, *property, paramCount, node, result, resultText)) return Fail(resultText);
        return result;
    }
    const TPropertyTypeInfo& type = *property->Type;
    const TLiveControl& live = instance->Control(control);
    if (property->Access == 1) {
        std::int32_t item = 0;
        if (paramCount > 1) {
            std::string text;
            item = IntParam(node, 2, text);
            // The list as the argument left it; none when the argument removed the control.
            if (instance->IndexOf(live) < 0) return Fail(resultText);
        }
        // One argument returns the whole text with the number of lines, and two return a single
        // line with its number. With three lines, item 2 gives entry 1 and returns 2, while items
        // 0 and 4 fail.
        const std::string whole = GetProperty(live, *property).Text;
        const std::vector<std::string> lines = Lines(whole);
        if (paramCount == 1) {
            resultText = whole;
            return static_cast<long double>(lines.size());
        }
        if (paramCount != 2 || item < 1 || item > static_cast<std::int32_t>(lines.size()))
            return Fail(resultText);
        resultText = lines[static_cast<std::size_t>(item - 1)];
        return item;
    }
    if (paramCount != 1) return Fail(resultText);
    const TVariant value = GetProperty(live, *property);
    if (type.IsObjectReference()) {
        // A reference is stored as the control number plus one, so that 0 can mean none. A stored
        // 1 is the form and a stored 3 is control 2. Anything outside that range gives -1 with an
        // empty text.
        if (value.Int < 1 || value.Int > instance->ControlCount() + 1) return -1;
        resultText = ControlName(*instance, value.Int - 1);
        return value.Int - 1;
    }
    if (type.IsText()) {
        resultText = value.Text;
        return 0;
    }
    // Sets and enumerations give both forms: the names as text and the stored value as the number.
    if (type.IsSet() || type.IsEnumeration()) {
        resultText = type.IsSet()
                         ? static_cast<const TSetType&>(type).ValueToText(instance->Definition, value)
                         : type.ValueToText(instance->Definition, value);
        return value.Int;
    }
    // Other types have only the number; the text stays empty.
    return value.Int;
}

// Reports a text that does not fit by returning false, so that SetValue can count one failure for
// the call. Exceptions from setting the property are turned into the same result.
bool TFormInspector::SetPropertyFromText(TInstance& instance, int control, const TPropertyInfo& property,
                                         const std::string& text) {
    const TPropertyTypeInfo& type = *property.Type;
    TLiveControl& live = instance.Control(control);
    std::string error;
    TVariant value;
    if (type.IsSet()) {
        // Parsing starts from the bits the property holds now, not from an empty set.
        std::int32_t bits = GetProperty(live, property).Int;
        if (!static_cast<const TSetType&>(type).ParseSetText(text, bits, true)) return false;
        value = TVariant::Of(bits);
    } else if (type.IsObjectReference()) {
        // An empty text names no control (the caller goes on to the number).
        const std::int32_t index = ReferenceIndexOf(*instance.Definition, text);
        // The index is in the stored form, where 0 is none and 1 is the form, hence the minus one
        // to reach the control. The type must also accept that control as a target.
        if (index == 0 ||
            !AcceptsReference(static_cast<const TObjectType&>(type), instance.Control(index - 1)))
            return false;
        value = TVariant::Of(index);
    } else if (!type.TextToValue(instance.Definition, text, error, value)) {
        return false;
    }
    try {
        SetProperty(live, property, value);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

bool TFormInspector::SetPropertyFromIndex(TInstance& instance, int control, const TPropertyInfo& property,
                                          std::int32_t index) {
    // A plain text property has no numbered values, so a number is refused here and SetValue uses
    // the text instead.
    if (property.Type->IsText() && !property.Type->IsObjectReference()) return false;
    TVariant value = TVariant::Of(index);
    if (property.Type->IsObjectReference()) {
        // For a reference the index is a control number from 0, the form, up to the count. It is
        // stored one higher, so control 2 becomes 3, and GuiGet takes the one off again.
        if (index < 0 || index > instance.ControlCount()) return false;
        if (!AcceptsReference(static_cast<const TObjectType&>(*property.Type), instance.Control(index))) return false;
        value = TVariant::Of(index + 1);
    }
    try {
        SetProperty(instance.Control(control), property, value);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// Returns 1 when the property was set and counts a failure otherwise. The caller must hold the
// instance, since the value arguments run here and may remove the control or destroy the instance.
long double TFormInspector::SetValue(TInstance& instance, int control, const TPropertyInfo& property,
                                     int paramCount, TScriptNode* node, std::string& resultText) {
    const TPropertyTypeInfo& type = *property.Type;
    std::string text;
    TLiveControl& live = instance.Control(control);
    if (property.Access == 1) {
        // Two arguments replace the whole list, and three replace only the line whose number comes
        // second. The line must exist already, so this form cannot append.
        if (paramCount == 2) {
            const std::string whole = TextParam(node, 2);
            if (instance.IndexOf(live) < 0) return Fail(resultText); // the argument removed the control
            SetProperty(live, property, TVariant::OfText(whole));
            return 1;
        }
        const std::int32_t item = IntParam(node, 2, text);
        if (paramCount != 3) return Fail(resultText);
        const std::string line = TextParam(node, 3);
        // The list as the arguments left it, so that an item they added stays; none when they
        // removed the control.
        if (instance.IndexOf(live) < 0) return Fail(resultText);
        std::vector<std::string> lines = Lines(live.Value(property.Id).Text);
        if (item < 1 || item > static_cast<std::int32_t>(lines.size())) return Fail(resultText);
        lines[static_cast<std::size_t>(item - 1)] = line;
        SetProperty(live, property, TVariant::OfText(JoinLines(lines)));
        return 1;
    }
    if (paramCount != 2) return Fail(resultText);
    const std::int32_t number = IntParam(node, 2, text);
    // The control under its number after the argument ran; gone when the argument removed it.
    control = instance.IndexOf(live);
    if (control < 0) return Fail(resultText);
    bool done = false;
    if (type.IsObjectReference()) {
        // Index 0 is the form, which is also what zero with an empty text selects. A number is
        // taken as a control number, and a name is converted from the stored form, so an unknown
        // name becomes 0 - 1 = -1 and fails.
        int index = 0;
        if (number != 0)
            index = number >= 1 && number <= instance.ControlCount() ? number : -1;
        else if (!text.empty())
            index = ReferenceIndexOf(*instance.Definition, text) - 1;
        done = index >= 0 && SetPropertyFromIndex(instance, control, property, index);
    } else if (type.IsText() || type.IsSet() || type.IsEnumeration()) {
        // A bare number is tried as the value of a set or enumeration. The text is parsed when
        // there is one, when the type is text, or when the number was refused.
        if (number != 0 && text.empty() && !type.IsText())
            done = SetPropertyFromIndex(instance, control, property, number);
        if (!done) done = SetPropertyFromText(instance, control, property, text);
    } else {
        // The remaining types take the number, and a text given for them is ignored.
        done = SetPropertyFromIndex(instance, control, property, number);
    }
    return done ? 1 : Fail(resultText);
}

long double TFormInspector::GuiSet(int paramCount, TScriptNode* node, std::string& resultText) {
    resultText.clear();
    if (paramCount == 1) {
        // A single argument is a definition text applied to the current control. It is evaluated
        // before Current is asked, so an instance it selects is the one changed.
        const std::string text = TextParam(node, 1);
        TInstance* instance = Current();
        if (instance == nullptr || instance->CurrentControl() < 0 ||
            instance->CurrentControl() > instance->ControlCount())
            return Fail(resultText);
        return ApplyDefinitionText(text, *instance, instance->CurrentControl());
    }
    TInstance* instance = nullptr;
    int control = 0;
    const TPropertyInfo* property = EvalPropertyParam(node, 1, instance, control);
    // A read-only property is refused before the value's argument is evaluated.
    if (property == nullptr || property->ReadOnly()) return Fail(resultText);
    THold hold(*this, *instance);
    if (property->Access >= 2) return SetIndexed(*instance, control, *property, paramCount, node) ? 1 : Fail(resultText);
    const long double result = SetValue(*instance, control, *property, paramCount, node, resultText);
    // SetValue shares its text parameter with Fail, but a script gets only the number from this
    // function.
    resultText.clear();
    return result;
}

// --- events ---

long double TFormInspector::GuiEvent(int paramCount, TScriptNode* node, std::string& resultText) {
    resultText.clear();
    TInstance* instance = Current();
    if (instance == nullptr || instance->CurrentControl() < 0 ||
        instance->CurrentControl() > instance->ControlCount())
        return Fail(resultText);
    const TLiveControl& live = instance->Control(instance->CurrentControl());
    THold hold(*this, *instance);
    // The slot is a position among the events of this control's class. Further down it is
    // exchanged for the event's own index, which is what bindings are kept under.
    const int slot = live.Kind.IndexOfEventName(TextParam(node, 1));
    if (slot < 0 || instance->IndexOf(live) < 0) return Fail(resultText);
    const bool inOwnEvent = TopFrame_ != nullptr && TopFrame_->Instance == instance;
    // The event code of a protected class can be read or changed only while the topmost running
    // event belongs to the same instance.
    if ((instance->FormClass()->Flags & kFormProtected) != 0 && !inOwnEvent) return Fail(resultText);
    const int eventKind = live.Kind.Events[static_cast<std::size_t>(slot)]->Index;
    if (paramCount == 1) {
        // A control without a binding for the event gives an empty text, not an error.
        const TOnEventInfo* binding = instance->FindBinding(instance->IndexOf(live), eventKind);
        if (binding != nullptr) resultText = binding->EffectiveCode();
        return 0;
    }
    const std::string code = TextParam(node, 2);
    // The control under its number after the arguments ran; gone when they removed it.
    if (instance->IndexOf(live) < 0) return Fail(resultText);
    SetInstanceEventCode(*instance, instance->IndexOf(live), code, eventKind);
    return 0;
}

long double TFormInspector::GuiRun(int paramCount, TScriptNode* node, std::string& resultText) {
    resultText.clear();
    const TEventInfo* event = Vocabulary().EventByName(TextParam(node, 1));
    TInstance* instance = Current();
    if (event == nullptr || instance == nullptr) return Fail(resultText);
    // These three events concern the instance as a whole, so they can be raised without a valid
    // current control; the control passed on is then -1.
    const bool everyControl =
        event->Index == kEventApply || event->Index == kEventInit || event->Index == kEventUpdate;
    const int current = instance->CurrentControl();
    const bool hasCurrent = current >= 0 && current <= instance->ControlCount();
    if (!everyControl && !hasCurrent) return Fail(resultText);
    const TLiveControl* live = hasCurrent ? &instance->Control(current) : nullptr;
    std::vector<std::int32_t> params;
    std::string text;
    const std::int32_t handle = instance->Handle;
    // The script's second argument becomes the event's first parameter, so a call with four
    // arguments passes three.
    for (int i = 2; i <= paramCount; ++i)
        params.push_back(IntParam(node, i, text));
    // Must come before live is followed: once the instance is gone, its controls are gone too.
    if (InstanceFromHandle(handle) != instance) return Fail(resultText);
    // The control under its number after the arguments ran; gone when they removed it.
    const int control = live != nullptr ? instance->IndexOf(*live) : -1;
    if (!everyControl && control < 0) return Fail(resultText);
    // A single step the debugger asked for waits until the raised event has run.
    TInterpreter& interpreter = Interp();
    const std::uint8_t state = interpreter.DebugState;
    const bool stepping =
        TInterpreter::IsPositiveDebugState(state) && (state & kDebugModeMask) == kDebugStepIn;
    // Only the mode bits are switched to running, and the other debug bits stay. When no step is
    // pending the same state is written back, so the guard changes nothing.
    TRestoreOnExit<std::uint8_t> debug(
        interpreter.DebugState,
        stepping ? static_cast<std::uint8_t>((state & ~kDebugModeMask) | kDebugRun) : state);
    // An event that could not be raised is counted as an error, but the call still returns 0.
    if (!instance->RaiseEvent(control, event->Index, params)) ++ErrorCount_;
    return 0;
}

long double TFormInspector::GuiParameters(int paramCount, TScriptNode* node, std::string& resultText) {
    resultText.clear();
    TEventFrame* frame = TopFrame_;
    if (frame == nullptr || frame->Kind == nullptr) return Fail(resultText);
    const int count = frame->Kind->ParamCount();
    if (paramCount == 0) {
        // For an event kind named Click this gives "OnClick", together with the number of its
        // parameters.
        resultText = "On" + frame->Kind->Name;
        return count;
    }
    std::string text;
    int n = IntParam(node, 1, text);
    // The argument may have run or ended events, so the frame is used only if it is still the
    // topmost one.
    if (n < 0 || n > count || TopFrame_ != frame) return Fail(resultText);
    if (n == 0) {
        // An empty text or "Control" asks for the sender: its name as text and the handle of its
        // instance as the number. This is tested first, so a parameter called Control can be
        // reached only by its number.
        if (text.empty() || SameTextAscii(text, "Control")) {
            if (frame->Sender < 0 || frame->Sender > frame->Instance->ControlCount()) return Fail(resultText);
            resultText = ControlName(*frame->Instance, frame->Sender);
            return frame->Instance->Handle;
        }
        // The first matching name ends the loop, because n is then no longer 0. It is stored
        // starting at 1, to agree with a number given directly.
        for (int i = 0; i < count && n == 0; ++i)
            if (SameTextAscii(frame->Kind->ParamNames[static_cast<std::size_t>(i)], text)) n = i + 1;
        if (n == 0) return Fail(resultText);
    }
    if (paramCount == 2) {
        const std::int32_t value = IntParam(node, 2, text);
        if (TopFrame_ != frame) return Fail(resultText);
        frame->Params[static_cast<std::size_t>(n - 1)] = value;
        resultText.clear();
        // Writing returns the position counted from 0, so setting parameter 1 gives 0; reading
        // returns the parameter's value.
        return n - 1;
    }
    resultText = frame->Kind->ParamNames[static_cast<std::size_t>(n - 1)];
    return frame->Params[static_cast<std::size_t>(n - 1)];
}

// --- the value stack ---

long double TFormInspector::GuiStack(int paramCount, TScriptNode* node, std::string& resultText) {
    std::string text;
    // Depth counts from the top: with three records, 0 is entry 2, 2 is entry 0, and 3 or -1 finds
    // nothing. The size is read at each call, so the result fits the stack as the arguments left
    // it.
    auto record = [&](std::int32_t depth) -> TStackRecord* {
        if (depth < 0 || depth >= static_cast<std::int32_t>(Stack.size())) return nullptr;
        return Stack[Stack.size() - 1 - static_cast<std::size_t>(depth)];
    };
    if (paramCount <= 1) {
        const std::int32_t depth = paramCount == 1 ? IntParam(node, 1, text) : 0;
        const TStackRecord* found = record(depth);
        if (found == nullptr) return Fail(resultText);
        resultText = found->Text;
        return found->Value;
    }
    if (paramCount == 2) {
        auto* pushed = new TStackRecord;
        // Evaluated before the record is pushed, so depth 0 in this expression still means the
        // previous top.
        pushed->Value = Interp().EvalParamAsNumber(node, 1, pushed->Text);
        Stack.push_back(pushed);
        // Removes the record when the second argument is done or throws. It pops only if the
        // record is still on top, so a different record is not taken off in its place.
        struct TPop {
            std::vector<TStackRecord*>& Stack;
            TStackRecord* Record;
            ~TPop() {
                if (!Stack.empty() && Stack.back() == Record) Stack.pop_back();
                delete Record;
            }
        } pop{Stack, pushed};
        return Interp().EvalParamAsNumber(node, 2, resultText);
    }
    const std::int32_t depth = IntParam(node, 1, text);
    const long double value = Interp().EvalParamAsNumber(node, 2, resultText);
    const std::int32_t mode = IntParam(node, 3, text);
    // Looked up after all three arguments ran, since each of them may have changed the stack. Any
    // mode other than 1 and 2 sets both value and text.
    TStackRecord* found = record(depth);
    if (found == nullptr) return Fail(resultText);
    // Mode 1 sets only the value and mode 2 only the text, in every call, so that a mode means one
    // thing however the record was reached.
    if (mode != 2) found->Value = value;
    if (mode != 1) found->Text = resultText;
    return value;
}

// --- stored items ---

long double TFormInspector::ReadStoredItem(TInstance& instance, TScriptNode* node, std::string& resultText) {
    std::string text;
    const std::int32_t number = IntParam(node, 1, text);
    // Items are numbered from 1, and zero means a lookup by name. An empty store, a negative
    // number or a missing name is a failure, while an item that simply is not there gives 0 and an
    // empty text without an error.
    if (instance.StoredItems.empty() || number < 0) return Fail(resultText);
    int position = number - 1;
    if (number == 0) {
        if (text.empty()) return Fail(resultText);
        position = instance.FindStoredItem(text);
    }
    resultText.clear();
    if (position < 0 || position >= static_cast<int>(instance.StoredItems.size())) return 0;
    TStorageRecord* item = instance.StoredItems[static_cast<std::size_t>(position)].get();
    // A place in the list can be empty, which reads like an item that is not there.
    if (item == nullptr) return 0;
    // Done before the item's code runs, so that code starts with the stored atom as the last atom.
    if ((item->Flags & TStorageRecord::kHasAtom) != 0) SetLastAtom(item->Atom.Get());
    if ((item->Flags & TStorageRecord::kHasCode) == 0) {
        resultText = item->Text;
        return item->Value;
    }
    // The code may store a new item in this very place. The count tells WriteStoredItem to set the
    // record aside instead of deleting code that is still running.
    ++item->Busy;
    struct TRelease {
        TInstance& Instance;
        TStorageRecord* Item;
        ~TRelease() {
            --Item->Busy;
            // The last reader deletes a record that was replaced meanwhile. If the code read its
            // own item again, the count was 2, and the inner release leaves it at 1 without
            // deleting anything.
            if (Item->Busy == 0 && (Item->Flags & TStorageRecord::kReplaced) != 0)
                std::erase_if(Instance.ReplacedItems, [&](const auto& owned) { return owned.get() == Item; });
        }
    } release{instance, item};
    return Interp().Evaluate(item->Code, resultText);
}

long double TFormInspector::WriteStoredItem(TInstance& instance, int paramCount, TScriptNode* node,
                                            std::string& resultText) {
    std::string text;
    const std::int32_t number = IntParam(node, 1, text);
    if (number < 0) return Fail(resultText);
    const std::string selector = text;
    // The new record is completed before the list is touched, so code that does not compile leaves
    // the stored items as they were.
    auto item = std::make_unique<TStorageRecord>();
    item->Flags = TStorageRecord::kNamed;
    item->Value = Interp().EvalParamAsNumber(node, 2, item->Text);
    // The third argument counts only when the second gave neither number nor text. With a value of
    // 5 the code is not even evaluated.
    if (item->Value == 0 && item->Text.empty() && paramCount >= 3) {
        const std::string code = TextParam(node, 3);
        if (!code.empty()) {
            item->Code = Interp().CompileText(code);
            if (item->Code == nullptr) return Fail(resultText); // the compiler has reported why
            item->Flags |= TStorageRecord::kHasCode;
            item->Text = code;
        }
    }
    if (paramCount >= 4) {
        std::string ignored;
        // Evaluated only for the atom it leaves as the last atom; its number and text are dropped.
        Interp().EvalParamAsNumber(node, 4, ignored);
        item->Atom = Interp().Atoms != nullptr ? Interp().Atoms->LastAtom : nullptr;
        item->Flags |= TStorageRecord::kHasAtom;
    }
    // The selected place, found after the arguments ran, as they may have changed the list.
    int position = number > 0 ? number - 1 : instance.FindStoredItem(selector);
    // A number past the end or an empty place turns into an append. With 3 items, number 5 gives
    // position 4, which is out of range, so the item becomes the fourth.
    if (position >= static_cast<int>(instance.StoredItems.size()) ||
        (position >= 0 && instance.StoredItems[static_cast<std::size_t>(position)] == nullptr))
        position = -1;
    // A replaced item keeps its name, even when it was selected by number. A new one takes the
    // selector's text, which may be empty.
    item->Name = position >= 0 ? instance.StoredItems[static_cast<std::size_t>(position)]->Name : selector;
    const bool isCode = (item->Flags & TStorageRecord::kHasCode) != 0;
    // Read out now, because item is moved into the list before the function returns.
    const long double value = item->Value;
    resultText = isCode ? std::string() : item->Text;
    if (position >= 0) {
        std::unique_ptr<TStorageRecord>& place = instance.StoredItems[static_cast<std::size_t>(position)];
        // A record whose code is running moves to ReplacedItems and loses its kNamed flag;
        // ReadStoredItem deletes it when the last evaluation ends. A record that is not busy is
        // deleted by the assignment below.
        if (place->Busy != 0) {
            place->Flags = static_cast<std::uint8_t>((place->Flags | TStorageRecord::kReplaced) &
                                                     ~TStorageRecord::kNamed);
            instance.ReplacedItems.push_back(std::move(place));
        }
        place = std::move(item);
    } else {
        instance.StoredItems.push_back(std::move(item));
    }
    instance.TrimStoredItems();
    // Stored code has not been run yet, so it returns 0 and an empty text; it is evaluated when
    // the item is read.
    return isCode ? 0 : value;
}

long double TFormInspector::GuiStore(int paramCount, TScriptNode* node, std::string& resultText) {
    resultText.clear();
    TInstance* instance = Current();
    if (instance == nullptr) return Fail(resultText);
    // The size of the list, which counts empty places too.
    if (paramCount == 0) return static_cast<long double>(instance->StoredItems.size());
    THold hold(*this, *instance); // the arguments and stored code may destroy it
    if (paramCount == 1) return ReadStoredItem(*instance, node, resultText);
    return WriteStoredItem(*instance, paramCount, node, resultText);
}

} // namespace kq::gui
