// The all-in-one GUI command: argument 1 names one of 30 subcommands, which name their instance
// and control in their own arguments instead of using the current ones.

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "guibuilder/core/functions/form_inspector.h"
#include "guibuilder/core/functions/grid_access.h"
#include "guibuilder/core/functions/gui_arguments.h"
#include "guibuilder/core/instances/item_records.h"
#include "kernel/base/lang_texts.h"
#include "kernel/base/text_routines.h"
#include "kernel/atoms/atom_references.h"
#include "kernel/atoms/matrix.h"

namespace kq::gui {

// One call of the GUI command: its arguments, its answer, and the subcommands as its members.
struct TGuiCommand {
    // GuiCommand fills these members by position in its braces, so their order here must match
    // that list. Result and Text refer to the caller's own answer variables: what a subcommand
    // writes is visible outside at once, and GuiCommand clears it again when the subcommand
    // returns false.
    TFormInspector& Inspector;
    TScriptNode* Node;
    // Argument 1 is the subcommand itself, so its own arguments start at 2, and a test such as N >
    // 2 asks whether argument 3 was given.
    int N; // arguments of the whole call
    long double& Result;
    std::string& Text;
    // The instance the command names, kept while its later arguments run: an argument that destroys
    // it leaves it to be freed once the command is done, never under the command's hands.
    std::optional<TFormInspector::THold> Held;

    // The text of the argument is dropped here. Where a 0 must be told apart from a name, the
    // subcommands call IntParam themselves and keep both.
    std::int32_t Int(int k) const {
        std::string text;
        return IntParam(Node, k, text);
    }
    std::string Str(int k) const { return TextParam(Node, k); }

    // --- the shared argument rules ---

    // A live handle, an instance name, or (0 and empty) the instance of the running event.
    TInstance* InstanceOf(std::int32_t value, const std::string& text) const {
        // A nonzero number is taken as a handle and nothing else; the text counts only when the
        // number is 0.
        if (value != 0) return Inspector.InstanceFromHandle(value);
        if (!text.empty()) return Inspector.FindInstance(text);
        return Inspector.TopFrame() != nullptr ? Inspector.TopFrame()->Instance : nullptr;
    }
    // The instance argument K names, held for the rest of the command unless Hold is false.
    TInstance* InstanceArg(int k, bool hold = true) {
        std::string text;
        const std::int32_t value = IntParam(Node, k, text);
        TInstance* instance = InstanceOf(value, text);
        // The hold lasts as long as the TGuiCommand, which GuiCommand keeps until it returns.
        // Destroy and Hide pass false because they evaluate no further argument after this one. A
        // second emplace would drop the first hold, so a subcommand can keep one instance this
        // way.
        if (instance != nullptr && hold) Held.emplace(Inspector, *instance);
        return instance;
    }
    int ControlArg(int k, const TInstance& instance) const {
        std::string text;
        const std::int32_t value = IntParam(Node, k, text);
        return ControlOf(value, text, instance);
    }
    // 1..n a control, a negative number the control that raised the running event of Instance,
    // 0 and empty the form, a text a control name (the form's own name: 0); -1 when none.
    int ControlOf(std::int32_t value, const std::string& text, const TInstance& instance) const {
        if (value > 0) return value <= instance.ControlCount() ? value : -1;
        if (value < 0) {
            const TEventFrame* frame = Inspector.TopFrame();
            // Sender is a control number within the frame's own instance. For another instance the
            // same number would pick an unrelated control, hence the comparison.
            return frame != nullptr && frame->Instance == &instance ? frame->Sender : -1;
        }
        // The form's name is compared before the control names, so a control that shares the
        // form's name can be reached by number but not by name.
        if (text.empty() || SameTextAscii(text, instance.Definition->Name)) return 0;
        const TControlInfo* entry = FindControl(*instance.Definition, text);
        // List positions start at 0 while control 0 is the form, so one is added: the third entry
        // of AllControls, at position 2, is control 3.
        return entry != nullptr ? PtrListIndexOf(instance.Definition->AllControls, entry) + 1 : -1;
    }
    // An event of the control's kind: by position (1-based) or by name; its kind index, -1 when none.
    int EventArg(int k, const TLiveControl& control) const {
        std::string text;
        const std::int32_t value = IntParam(Node, k, text);
        const TControlClassInfo& kind = control.Kind;
        // Argument 2 as an example gives slot 1. Zero and negative numbers go to the name lookup,
        // and the range test below also catches a name that was not found. What is returned is the
        // Index of the event, not the slot, because FindBinding and SetInstanceEventCode are
        // called with it.
        const int slot = value > 0 ? value - 1 : kind.IndexOfEventName(text);
        if (slot < 0 || slot >= static_cast<int>(kind.Events.size())) return -1;
        return kind.Events[static_cast<std::size_t>(slot)]->Index;
    }
    TFormInfo* ClassArg(int k) const {
        std::string text;
        const std::int32_t value = IntParam(Node, k, text);
        return ClassOf(value, text);
    }
    // A registered class: a positive integer by position, a text by name.
    TFormInfo* ClassOf(std::int32_t value, const std::string& text) const {
        if (value > 0)
            return value <= static_cast<std::int32_t>(Inspector.FormClasses.size())
                       ? Inspector.FormClasses[static_cast<std::size_t>(value - 1)]
                       : nullptr;
        return text.empty() ? nullptr : Inspector.FindFormClass(text);
    }
    // The control argument K names; null when none. The subcommands follow it through their later
    // arguments, which may renumber or remove it (TInstance::IndexOf).
    TLiveControl* LiveControlArg(int k, TInstance& instance) const {
        const int control = ControlArg(k, instance);
        return control >= 0 ? &instance.Control(control) : nullptr;
    }
    // Instance, control and a property of access kind Access named by argument 4.
    const TPropertyInfo* PropertyArgs(TInstance*& instance, TLiveControl*& control, int access) {
        instance = InstanceArg(2);
        if (instance == nullptr) return nullptr;
        control = LiveControlArg(3, *instance);
        if (control == nullptr) return nullptr;
        const std::string name = Str(4);
        // Evaluating the name in argument 4 may have removed the control, so it is looked for
        // again before its kind is read.
        if (instance->IndexOf(*control) < 0) return nullptr;
        const TControlClassInfo& kind = control->Kind;
        const int position = kind.IndexOfPropertyName(name);
        if (position < 0) return nullptr;
        const TPropertyInfo* property = kind.Properties[static_cast<std::size_t>(position)];
        return access < 0 || property->Access == access ? property : nullptr;
    }
    void Answer(long double number, std::string text) {
        Result = number;
        Text = std::move(text);
    }
    static std::string NameOrClass(const TInstance& instance) {
        return !instance.Name.empty() ? instance.Name : instance.FormClass()->Name;
    }
    int InstancesOf(const TFormInfo* formClass) const {
        return static_cast<int>(std::count_if(Inspector.Instances().begin(), Inspector.Instances().end(),
                                              [formClass](const TInstance* i) { return i->FormClass() == formClass; }));
    }

    // --- the subcommands ---

    bool ShowInspector() {
        // Without argument 2 this is a plain query. Result is read back from the inspector after
        // the change, so it reports the state reached rather than the one asked for.
        if (N > 1) Inspector.SetInspectorVisible(Int(2) != 0);
        Result = Inspector.InspectorVisible ? 1 : 0;
        return true;
    }
    bool Register() {
        // The mode is evaluated and checked before the file name, so a mode outside 0 to 3 fails
        // without argument 2 being evaluated.
        const std::int32_t mode = N > 2 ? Int(3) : 0;
        if (mode < 0 || mode > 3) return false;
        const std::string fileName = Str(2);
        if (fileName.empty()) return false;
        const int position = Inspector.LoadDefinitionFile(fileName, mode);
        // Positions are 1-based, so position 3 is FormClasses[2], and a value below 1 counts as a
        // failed load.
        if (position < 1) return false;
        Answer(position, Inspector.FormClasses[static_cast<std::size_t>(position - 1)]->Name);
        return true;
    }
    bool Unregister() {
        TFormInfo* formClass = ClassArg(2);
        return formClass != nullptr && Inspector.UnregisterFormClass(formClass) >= 0;
    }
    bool Create() {
        std::string text;
        const std::int32_t value = IntParam(Node, 2, text);
        const std::string name = N > 2 ? Str(3) : std::string();
        // A name already in use is refused before a class is looked up or made, so the refusal
        // leaves no new class behind. Instances without a name skip the test, and several of them
        // may exist together.
        if (!name.empty() && Inspector.FindInstance(name) != nullptr) return false;
        // Neither a number nor a text in argument 2 means a new class for this instance. A number
        // or name that matches no class fails instead.
        TFormInfo* formClass = value == 0 && text.empty() ? Inspector.NewFormClass(false) : ClassOf(value, text);
        if (formClass == nullptr) return false;
        TInstance* instance = Inspector.CreateInstance(formClass, nullptr, nullptr, 0);
        instance->Name = name;
        Answer(instance->Handle, formClass->Name);
        return true;
    }
    bool Destroy() {
        TInstance* instance = InstanceArg(2, false);
        if (instance == nullptr) return false;
        // The name is copied first because the instance must not be read after DestroyInstance.
        const std::string name = NameOrClass(*instance);
        Inspector.DestroyInstance(instance);
        Answer(1, name);
        return true;
    }
    bool Show() {
        std::string text;
        const std::int32_t value = IntParam(Node, 2, text);
        TInstance* instance = InstanceOf(value, text);
        // Argument 2 is tried as an instance first. A number that is no handle fails here, while a
        // text that is no instance name is tried as a class name next. When there is no number, no
        // text and no running event, a new class is made further down.
        if (value != 0 && instance == nullptr) return false;
        const bool ofClass = instance == nullptr && !text.empty();
        if (ofClass && Inspector.FindFormClass(text) == nullptr) return false;
        if (instance != nullptr) Held.emplace(Inspector, *instance);
        std::int32_t flag = 0;
        if (instance == nullptr && N > 2) {
            std::string third;
            flag = IntParam(Node, 3, third);
            if (flag == 0 && !third.empty()) {
                if (Inspector.FindInstance(third) != nullptr) return false;
                flag = N > 3 ? Int(4) : 0;
            }
        } else if (N > 2) {
            flag = Int(3);
        }
        if (instance == nullptr) {
            // The class is looked up again: the flag's arguments may have unregistered it.
            TFormInfo* formClass = ofClass ? Inspector.FindFormClass(text) : Inspector.NewFormClass(false);
            if (formClass == nullptr) return false;
            instance = Inspector.CreateInstance(formClass, nullptr, nullptr, 0);
        }
        // Handle and name are copied before the show, so the answer does not have to touch the
        // instance once Show has run.
        const std::int32_t handle = instance->Handle;
        const std::string name = NameOrClass(*instance);
        std::string shown;
        instance->Show(flag != 0, shown); // a show of the other modality counts its own error
        Answer(handle, name);
        return true;
    }
    bool Hide() {
        TInstance* instance = InstanceArg(2, false);
        if (instance == nullptr) return false;
        // A modal form without a result is given the cancel result, which ends its modal show,
        // instead of being hidden directly. A form that already has a result, or is not modal,
        // goes to HideInstance.
        if (instance->Window->ShowingModally() && instance->Window->ModalResult() == 0)
            instance->Window->SetModalResult(kModalCancel);
        else
            Inspector.HideInstance(instance);
        Result = 1;
        return true;
    }
    bool Find() {
        std::string text;
        const std::int32_t i = IntParam(Node, 2, text);
        const std::int32_t k = N > 2 ? Int(3) : 0;
        const std::vector<TInstance*>& instances = Inspector.Instances();
        const TInstance* found = nullptr;
        // Walks the instances in the inspector's order and stops at match number k. The counter is
        // raised before it is compared, so the first match is 1 and a k of 0 or less finds
        // nothing.
        auto kth = [&](auto matches) -> const TInstance* {
            std::int32_t seen = 0;
            for (const TInstance* instance : instances)
                if (matches(*instance) && ++seen == k) return instance;
            return nullptr;
        };
        // The arguments have four readings. Numbers 2 and 3 ask for the third instance of the
        // second class; 2 alone asks for the second of all instances; a text alone is an instance
        // name; a text with a number k is a class name and asks for its instance k. A negative
        // first number fits none of them and fails.
        if (i > 0 && k > 0) {
            if (i > static_cast<std::int32_t>(Inspector.FormClasses.size())) return false;
            const TFormInfo* formClass = Inspector.FormClasses[static_cast<std::size_t>(i - 1)];
            found = kth([formClass](const TInstance& instance) { return instance.FormClass() == formClass; });
        } else if (i > 0) {
            if (k < 0 || i > static_cast<std::int32_t>(instances.size())) return false;
            found = instances[static_cast<std::size_t>(i - 1)];
        } else if (i == 0 && text.empty()) {
            return false; // neither a number nor a name: an unnamed instance is not found by its empty name
        } else if (i == 0 && N == 2) {
            found = Inspector.FindInstance(text);
        } else if (i == 0 && k >= 1) {
            found = kth([&text](const TInstance& instance) {
                return SameTextAscii(instance.FormClass()->Name, text);
            });
        }
        if (found == nullptr) return false;
        Answer(found->Handle, found->Name);
        return true;
    }
    bool GetPropertyValue() {
        TInstance* instance = nullptr;
        TLiveControl* control = nullptr;
        const TPropertyInfo* property = PropertyArgs(instance, control, 0);
        if (property == nullptr) return false;
        const TPropertyTypeInfo& type = *property->Type;
        TVariant value;
        // A property read that throws becomes an ordinary failure of the command, so the exception
        // does not travel on into the calling script.
        try {
            value = GetProperty(*control, *property);
        } catch (const std::exception&) {
            return false;
        }
        if (type.IsObjectReference()) {
            // A reference holds the control number plus one, so that 0 can mean none. In a form
            // with 4 controls, 1 is the form, 3 is control 2 and 5 is control 4; 0 or 6 answers -1
            // with an empty name.
            const int index = value.Int >= 1 && value.Int <= instance->ControlCount() + 1 ? value.Int - 1 : -1;
            Answer(index, index >= 0 ? instance->Entry(index).Name : std::string());
        } else if (type.IsText()) {
            Answer(0, value.Text);
        } else if (type.IsSet() || type.IsEnumeration()) {
            Answer(0, type.ValueToText(instance->Definition, value));
        } else {
            // Plain values go into Result and leave Text empty. The text, set and enumeration
            // types above do the reverse and answer 0 with a text.
            Answer(value.Int, {});
        }
        return true;
    }
    bool SetPropertyValue() {
        TInstance* instance = nullptr;
        TLiveControl* live = nullptr;
        const TPropertyInfo* property = PropertyArgs(instance, live, 0);
        if (property == nullptr || property->ReadOnly()) return false;
        std::string text;
        const std::int32_t number = IntParam(Node, 5, text);
        // Argument 5 yields a number and a text in one evaluation. Only when that text is empty is
        // argument 6 read, so a call may also give the number and the text separately.
        if (text.empty() && N > 5) text = Str(6);
        // The number of the control is taken after the last argument has run, since an earlier one
        // may no longer be right.
        const int control = instance->IndexOf(*live);
        if (control < 0) return false;
        const TPropertyTypeInfo& type = *property->Type;
        // Types written as words try the text first, the others the number first. The second
        // attempt runs only when the first returns false, so an enumeration can be set by its name
        // or by its index.
        if (type.IsText() || type.IsSet() || type.IsEnumeration())
            return Inspector.SetPropertyFromText(*instance, control, *property, text) ||
                   Inspector.SetPropertyFromIndex(*instance, control, *property, number);
        return Inspector.SetPropertyFromIndex(*instance, control, *property, number) ||
               Inspector.SetPropertyFromText(*instance, control, *property, text);
    }
    bool SetProperties() {
        TInstance* instance = InstanceArg(2);
        if (instance == nullptr) return false;
        const TLiveControl* control = LiveControlArg(3, *instance);
        const std::string text = Str(4);
        // A control that argument 3 did not find also ends as -1 here, so the one test below
        // covers a wrong name, a control removed by argument 4 and an empty text.
        const int index = control != nullptr ? instance->IndexOf(*control) : -1;
        if (index < 0 || text.empty()) return false;
        return Inspector.ApplyDefinitionText(text, *instance, index) == 0;
    }
    bool List();
    // List on a text list.
    bool ListLines(const TInstance& instance, TLiveControl& live, const TPropertyInfo& property,
                   const std::string& option);
    // Argument K as an item of a list: its number, or (number 0) the first line equal to its text.
    struct TItemArg {
        std::int32_t Number = 0;
        std::string Text;
        // Its position (1-based) in Lines; 0 when its text is none of them.
        std::int32_t In(const std::vector<std::string>& lines) const {
            // A number is passed on unchecked, so the caller must test the result against the
            // length of the list, as Delete and Move do. Call this after the list has been read
            // again, because the arguments may have changed where the text stands.
            if (Number != 0) return Number;
            const auto found = std::find(lines.begin(), lines.end(), Text);
            return found != lines.end() ? static_cast<std::int32_t>(found - lines.begin() + 1) : 0;
        }
    };
    TItemArg ItemArg(int k) const {
        TItemArg item;
        item.Number = IntParam(Node, k, item.Text);
        return item;
    }
    bool Paint() {
        TInstance* instance = InstanceArg(2);
        if (instance == nullptr) return false;
        const int control = ControlArg(3, *instance);
        if (control < 0) return false;
        long double ignored = 0;
        std::string text;
        // The drawing arguments are not evaluated here: PaintOn gets the node and the number of
        // the first one, 4. Its own number and text are dropped, and success is answered as 1.
        if (!Inspector.PaintOn(instance->Control(control), Node, 4, ignored, text)) return false;
        Result = 1;
        return true;
    }
    bool GetEvent() {
        TInstance* instance = InstanceArg(2);
        const TLiveControl* control = instance != nullptr ? LiveControlArg(3, *instance) : nullptr;
        const int eventKind = control != nullptr ? EventArg(4, *control) : -1;
        // Looked up after the event argument has run, which may have renumbered the controls.
        const int index = control != nullptr ? instance->IndexOf(*control) : -1;
        if (eventKind < 0 || index < 0) return false;
        const TOnEventInfo* binding = instance->FindBinding(index, eventKind);
        // An event without code answers an empty text and still succeeds; an unknown control or
        // event is what fails.
        Answer(0, binding != nullptr ? binding->Code : std::string());
        return true;
    }
    bool SetEvent() {
        TInstance* instance = InstanceArg(2);
        const TLiveControl* control = instance != nullptr ? LiveControlArg(3, *instance) : nullptr;
        const int eventKind = control != nullptr ? EventArg(4, *control) : -1;
        // An event kind of 0 or more is reached only with an instance and a control, so neither
        // pointer needs another test below.
        if (eventKind < 0) return false;
        const std::string code = Str(5);
        // The code argument was evaluated just before, so the control may have moved to another
        // number or be gone.
        const int index = instance->IndexOf(*control);
        if (index < 0 || Inspector.SetInstanceEventCode(*instance, index, code, eventKind) == 0) return false;
        Answer(1, code);
        return true;
    }
    bool Event() {
        TInstance* instance = InstanceArg(2);
        const TLiveControl* control = instance != nullptr ? LiveControlArg(3, *instance) : nullptr;
        if (control == nullptr) return false;
        // The name is looked up in the whole vocabulary, not among the events of the control's
        // kind as EventArg does, and a position number is not accepted. If RaiseEvent then returns
        // false, the command fails.
        const TEventInfo* event = Vocabulary().EventByName(Str(4));
        if (event == nullptr) return false;
        std::vector<std::int32_t> params;
        // Arguments from 5 on become the event's parameters in the same order. With N = 6 the
        // event gets two, and with N = 4 none.
        for (int k = 5; k <= N; ++k)
            params.push_back(Int(k));
        const int index = instance->IndexOf(*control);
        if (index < 0 || !instance->RaiseEvent(index, event->Index, params)) return false;
        Result = 1;
        return true;
    }
    bool Parameters() {
        TEventFrame* frame = Inspector.TopFrame();
        if (frame == nullptr) return false;
        // Without further arguments the instance of the running event is answered. When no event
        // is running, the subcommand has already failed above, whatever its arguments are.
        if (N == 1) {
            Answer(frame->Instance->Handle, frame->Instance->Name);
            return true;
        }
        std::string text;
        const std::int32_t value = IntParam(Node, 2, text);
        if (value != 0 || !text.empty()) {
            TInstance* instance = InstanceOf(value, text);
            // The top frame is fetched again because evaluating argument 2 ran in between. From
            // there the walk follows Previous to the most recent event of the named instance; if
            // it has none running, frame ends as null and the command fails.
            frame = Inspector.TopFrame();
            while (frame != nullptr && frame->Instance != instance)
                frame = frame->Previous;
        }
        if (frame == nullptr || frame->Kind == nullptr) return false;
        const int count = frame->Kind->ParamCount();
        if (N == 2) {
            Answer(count, "On" + frame->Kind->Name);
            return true;
        }
        std::int32_t i = IntParam(Node, 3, text);
        if (i < 0 || i > count) return false;
        if (i == 0) {
            // Parameter 0 without a text, or the word Control, asks who raised the event rather
            // than for a parameter. The answer is the instance's handle and the control's name,
            // which stays empty when Sender is no control of the instance.
            if (text.empty() || SameTextAscii(text, "Control")) {
                const bool known = frame->Sender >= 0 && frame->Sender <= frame->Instance->ControlCount();
                Answer(frame->Instance->Handle, known ? frame->Instance->Entry(frame->Sender).Name : std::string());
                return true;
            }
            // A name is turned into its 1-based position, so that from here on both ways of naming
            // a parameter run through the same code. The loop ends at the first match.
            for (int p = 0; p < count && i == 0; ++p)
                if (SameTextAscii(frame->Kind->ParamNames[static_cast<std::size_t>(p)], text)) i = p + 1;
            if (i == 0) return false;
        }
        const std::size_t at = static_cast<std::size_t>(i - 1);
        // The old value is answered even when a new one follows: if the parameter is 5 and
        // argument 4 is 8, Result is 5 and the frame then holds 8.
        Answer(frame->Params[at], frame->Kind->ParamNames[at]);
        if (N > 3) {
            const std::int32_t newValue = Int(4);
            // The new value is stored in the frame itself, where a later Parameters call for the
            // same event reads it.
            if (at < frame->Params.size()) frame->Params[at] = newValue;
        }
        return true;
    }
    bool Edit() {
        const std::string text = N >= 2 ? Str(2) : std::string();
        TFormInfo* formClass = text.empty() ? nullptr : Inspector.FindFormClass(text);
        // An unknown name is no error: a new class is made with it, and this subcommand returns
        // true in either case. OpenDesigner is an optional callback; when it is not set, the class
        // is answered without a designer being opened.
        if (formClass == nullptr) formClass = Inspector.NewFormClass(true, text);
        if (Inspector.OpenDesigner) Inspector.OpenDesigner(*formClass);
        Answer(1, formClass->Name);
        return true;
    }
    bool Add() {
        TInstance* instance = InstanceArg(2);
        if (instance == nullptr) return false;
        const std::string kindName = Str(3);
        const TLiveControl* parentControl = LiveControlArg(4, *instance);
        const std::string name = N > 4 ? Str(5) : std::string();
        const std::string properties = N > 5 ? Str(6) : std::string();
        // The parent becomes a number only after the name and property arguments have run. They
        // may also have started the destruction of the instance, which the hold keeps readable, so
        // Destroying is tested before a control is added.
        const int parent = parentControl != nullptr ? instance->IndexOf(*parentControl) : -1;
        if (parent < 0 || instance->Destroying) return false;
        const int index = Inspector.AddControlTo(*instance, parent, kindName, name, false);
        if (index < 0) return false;
        // Faulty properties do not undo the new control. Their errors go into the inspector's
        // count and the command still answers the control's number, whereas SetProperties fails on
        // the first error it is told of.
        if (!properties.empty()) Inspector.ErrorCount() += Inspector.ApplyDefinitionText(properties, *instance, index);
        Answer(index, instance->Entry(index).Name);
        return true;
    }
    bool Move() {
        TInstance* instance = InstanceArg(2);
        const int control = instance != nullptr ? ControlArg(3, *instance) : -1;
        // Control 0 is the form, which can be neither moved nor removed, so only numbers from 1 on
        // are accepted.
        if (control <= 0) return false;
        const TLiveControl& moved = instance->Control(control);
        // Copied now because the entry may be gone by the time of the answer, as it is after a
        // removal.
        const std::string name = instance->Entry(control).Name;
        if (N == 3) {
            instance->DeleteControls(control, true, true);
            Answer(control, name);
            return true;
        }
        const int parent = ControlArg(4, *instance);
        // The control under its number after the parent's argument ran; gone when it removed it.
        const int index = instance->IndexOf(moved);
        if (parent < 0 || index < 0) return false;
        // The control already has this parent, so nothing is moved. The empty text lets a script
        // tell this case from a real move, which answers the control's name.
        if (instance->Entry(index).Parent == &instance->Entry(parent)) {
            Answer(index, {});
            return true;
        }
        if (Inspector.MoveControlTo(*instance, index, parent, false) < 0) return false;
        Answer(index, name);
        return true;
    }
    // Raises the event on control 0, the form. The answer of RaiseEvent is not looked at, so the
    // command succeeds as soon as an instance is found, unlike Event, which fails when nothing was
    // raised.
    bool RaiseOnEvery(int eventKind) {
        TInstance* instance = N == 1 ? (Inspector.TopFrame() != nullptr ? Inspector.TopFrame()->Instance : nullptr)
                                     : InstanceArg(2);
        if (instance == nullptr) return false;
        std::vector<std::int32_t> params;
        // Only the Apply event carries a parameter: argument 3, or 0 when it is left out. Update
        // gets an empty list.
        if (eventKind == kEventApply) params.push_back(N > 2 ? Int(3) : 0);
        instance->RaiseEvent(0, eventKind, params);
        return true;
    }
    bool Apply() { return RaiseOnEvery(kEventApply); }
    bool Update() { return RaiseOnEvery(kEventUpdate); }
    bool Registry() {
        if (N == 1) {
            Result = static_cast<long double>(Inspector.FormClasses.size());
            return true;
        }
        std::string text;
        const std::int32_t value = IntParam(Node, 2, text);
        // By position, Result is the position itself, or the number of instances when argument 3
        // is not 0; by name it is the number of instances. So 2 alone answers 2 with the name of
        // the second class.
        const bool countInstances = value > 0 && N > 2 && Int(3) != 0;
        // The class is looked up after argument 3 has run, because that argument may change the
        // list of classes.
        TFormInfo* formClass = ClassOf(value, text);
        if (formClass == nullptr) return false;
        if (value > 0)
            Answer(countInstances ? InstancesOf(formClass) : value, formClass->Name);
        else
            Answer(InstancesOf(formClass), formClass->Name);
        return true;
    }
    bool Instances() {
        const std::vector<TInstance*>& instances = Inspector.Instances();
        std::string text;
        const std::int32_t value = N > 1 ? IntParam(Node, 2, text) : 0;
        if (value == 0 && text.empty()) {
            Result = static_cast<long double>(instances.size());
            return true;
        }
        const TInstance* found = nullptr;
        // A number here is a 1-based position in the inspector's list, not a handle as in most
        // other subcommands. A negative number finds nothing and fails.
        if (value > 0 && value <= static_cast<std::int32_t>(instances.size()))
            found = instances[static_cast<std::size_t>(value - 1)];
        else if (value == 0)
            found = Inspector.FindInstance(text);
        if (found == nullptr) return false;
        Answer(found->Handle, found->Name);
        return true;
    }
    bool UnregisterEvery() {
        if (N >= 2) Int(2);
        // The loop walks a copy, so changes that unregistering makes to FormClasses do not disturb
        // it. Result is the number of classes in that copy.
        const std::vector<TFormInfo*> classes = Inspector.FormClasses;
        for (TFormInfo* formClass : classes) {
            if (formClass->Designer != nullptr && Inspector.CloseDesigner) Inspector.CloseDesigner(*formClass);
            Inspector.UnregisterFormClass(formClass);
        }
        Result = static_cast<long double>(classes.size());
        return true;
    }
    bool Clear() {
        // This leaves the class count in Result, which the 1 below replaces, so Clear answers only
        // that it was done.
        UnregisterEvery();
        Inspector.DestroyInstances(false);
        Result = 1;
        return true;
    }
    bool DestroyAll() {
        Result = Inspector.DestroyInstances(false);
        return true;
    }
    bool DestroyHidden() {
        Result = Inspector.DestroyInstances(true);
        return true;
    }
    bool Info() {
        TInstance* instance = InstanceArg(2);
        if (instance == nullptr) return false;
        if (N == 2) {
            Answer(instance->ControlCount(), instance->Name);
            return true;
        }
        std::string text;
        const std::int32_t value = IntParam(Node, 3, text);
        const int control = ControlOf(value, text, *instance);
        if (control < 0) return false;
        // A control found by name is answered with the spelling used in the call, one found by
        // number with the name stored in the instance.
        Answer(control, value == 0 && !text.empty() ? text : instance->Entry(control).Name);
        return true;
    }
    bool Commands();
};

namespace {

// One row of the command table. GuiCommand compares MinArgs with the argument count before it
// calls Run, so a subcommand may read its required arguments without testing N. Syntax,
// Description and Example serve only the Commands subcommand.
struct TSubcommand {
    int MinArgs; // arguments of the whole call, the subcommand's name included
    const char* Name;
    const char* Syntax;
    const char* Description;
    const char* Example;
    bool (TGuiCommand::*Run)();
};

// The order of the rows is part of the script interface, because a script may give a subcommand by
// number: 1 is Inspector, 12 is List. A row put in the middle would renumber all that follow, so a
// new one belongs at the end.
const TSubcommand kSubcommands[] = {
    {1, "Inspector", "(<ShowFlag>)", "Show or hide the forminspector", "GUI([Inspector], 1)",
     &TGuiCommand::ShowInspector},
    {2, "Register", "(<FileName>,<OverwriteFlag>)",
     "Load and register a formclass from file, overwrite if flag=1, rename if flag=2, else ask",
     "GUI([Register],[C:\\Example.vqf],1)", &TGuiCommand::Register},
    {2, "Unregister", "(<FormName>)", "Unregister a formclass", "GUI([Unregister],[EditForm1])",
     &TGuiCommand::Unregister},
    {2, "Create", "(<FormName>,<InstanceName>)", "Create an instance of a formclass, assign a name",
     "GUI([Create],[EditForm1],[FirstInstance])", &TGuiCommand::Create},
    {2, "Destroy", "(<Instance>)", "Destroy an instance of a formclass", "GUI([Destroy],[MyInstance])",
     &TGuiCommand::Destroy},
    {2, "Show", "(<Instance>,<ModalFlag>)", "Show an instance of a formclass, modal if flag<>0",
     "GUI([Show],[MyInstance],1)", &TGuiCommand::Show},
    {2, "Hide", "(<Instance>)", "Hides an instance of a formclass, if modal result=cancel", "GUI([Hide],[MyInstance])",
     &TGuiCommand::Hide},
    {2, "Find", "(<Form>)Find", "Find a form, using an index of instancename", "GUI([Find],[MyInstance])",
     &TGuiCommand::Find},
    {4, "GetProperty", "(<Instance>,<Control>,<Property>)", "Retrieve property value of a control",
     "GUI([GetProperty],[MyInstance],[],[Caption])", &TGuiCommand::GetPropertyValue},
    {5, "SetProperty", "(<Instance>,<Control>,<Property>,<Value>)", "Set property value of a control",
     "GUI([SetProperty],[MyInstance],[],[Caption],[New caption])", &TGuiCommand::SetPropertyValue},
    {4, "SetProperties", "(<Instance>,<Control>,<Values>)", "Set properties using names and values",
     "GUI([SetProperties],[MyInstance],[],[Left=0,Top=0])", &TGuiCommand::SetProperties},
    {5, "List", "(<Instance>,<Control>,<Property>,<Option>,<Parameters>)", "Get or set list property values",
     "GUI([List],[MyInstance],[Combo],[Items],[Delete], 1)", &TGuiCommand::List},
    {4, "Paint", "(<Instance>,<Control>,<Commands>)", "Paint on the control",
     "GUI([Paint],[MyInstance],0,diline(0,0,5,20,collorred))", &TGuiCommand::Paint},
    {4, "GetEvent", "(<Instance>,<Control>,<Event>)", "Retrieve Q7-Script event code",
     "GUI([GetEvent],[MyInstance],[],[Init])", &TGuiCommand::GetEvent},
    {5, "SetEvent", "(<Instance>,<Control>,<Event>,<Code>)", "Set Q7-Script event code",
     "GUI([SetEvent],[MyInstance],[],[Init],[])", &TGuiCommand::SetEvent},
    {4, "Event", "(<Instance>,<Control>,<Event>,<Parameters>)", "Force an event to occur, and use parameters if given",
     "GUI([Event],0,0,[Apply])", &TGuiCommand::Event},
    {1, "Parameters", "(<Instance>,<Parameter>,<NewValue>)", "Retrieve event parameter, and set if NewValue is given",
     "GUI([Parameters],0,[Control])", &TGuiCommand::Parameters},
    {1, "Edit", "(<FormName>)", "Edit a formclass", "GUI([Edit])", &TGuiCommand::Edit},
    {4, "Add", "(<Instance>,<ControlClass>,<ParentControl>,<ControlName>)", "Add a control to an instance",
     "GUI([Add],[MyInstance],[Edit],[MyNewEdit])", &TGuiCommand::Add},
    {3, "Move", "(<Instance>,<Control>,<ParentControl>)", "Move a control to another parent, or remove if no ParentControl",
     "GUI([Move],[MyInstance],1)", &TGuiCommand::Move},
    {1, "Apply", "(<Instance>,<Info>)", "Force an OnApply event to occur", "GUI([Apply],[MyInstance])",
     &TGuiCommand::Apply},
    {1, "Update", "(<Instance>)", "Force an OnUpdate event to occur", "GUI([Update],[MyInstance])",
     &TGuiCommand::Update},
    {1, "Registry", "(<FormName>)", "Retrieve information about registered formclasses", "GUI([Registry],[EditForm1])",
     &TGuiCommand::Registry},
    {1, "Instances", "(<Instance>)", "Retrieve information about instances", "GUI([Instances])",
     &TGuiCommand::Instances},
    {1, "Clear", "(<CloseFlag>)", "Unregister all formclasses and destroy all instances, close all editors if flag<>0",
     "GUI([Clear],1)", &TGuiCommand::Clear},
    {1, "UnregisterAll", "(<CloseFlag>)", "Unregister all formclasses, close all editors if flag<>0",
     "GUI([UnregisterAll],1)", &TGuiCommand::UnregisterEvery},
    {1, "DestroyAll", "()", "Destroy all instances", "GUI([DestroyAll])", &TGuiCommand::DestroyAll},
    {1, "DestroyHidden", "()", "Destroy all hidden instances", "GUI([DestroyHidden])", &TGuiCommand::DestroyHidden},
    {2, "Info", "(<Instance>,<Control>)", "Retrieve information, if available about an instance or a control",
     "GUI([Info],[],0)", &TGuiCommand::Info},
    {1, "Commands", "(<Command>,<InfoFlag>)",
     "Retrieve global information, or this information, example if flag<0, info if flag>0, both if flag=0",
     "GUI([Commands],[Command])", &TGuiCommand::Commands},
};

constexpr int kSubcommandCount = static_cast<int>(std::size(kSubcommands));

// The subcommand number (1-based) of a number or name; 0 when none.
int SubcommandOf(std::int32_t value, const std::string& text) {
    // A number other than 0 is never tried as a name. With 30 rows, 31 and -1 both give 0.
    if (value != 0) return value >= 1 && value <= kSubcommandCount ? value : 0;
    for (int i = 0; i < kSubcommandCount; ++i)
        if (SameTextAscii(kSubcommands[i].Name, text)) return i + 1;
    return 0;
}

std::string UsageOf(const TSubcommand& subcommand) {
    return std::string(subcommand.Syntax) + "\r\n" + subcommand.Description;
}

// The options of a list-valued property by its access kind; empty for kinds without list options.
std::vector<std::string> ListOptions(int access) {
    // A script may give an option by its position in these lists, so the order matters: 5 is
    // Delete for access kind 1 but Save for kind 4. List and ListLines compare the names letter by
    // letter with their own literals, so a spelling changed here must be changed there too.
    switch (access) {
    case 1:
        return {"Get", "Set", "Add", "Insert", "Delete", "Count", "Index", "Move"};
    case 2:
        return {"Get", "Set"};
    case 3:
        return {"Get", "Set", "Clear"};
    case 4:
        return {"Get", "Set", "Clear", "Load", "Save"};
    default:
        return {};
    }
}

} // namespace

bool TGuiCommand::Commands() {
    std::string text;
    // SubcommandOf takes the text by reference and reads it in its body, when IntParam has already
    // filled it, so both can stand in one call. An unknown name gives 0 and lists all names, just
    // like a call without arguments.
    const int selected = N > 1 ? SubcommandOf(IntParam(Node, 2, text), text) : 0;
    if (selected == 0) {
        std::string names;
        for (const TSubcommand& subcommand : kSubcommands)
            names += (names.empty() ? "" : "\r\n") + std::string(subcommand.Name);
        Answer(kSubcommandCount, names);
        return true;
    }
    const TSubcommand& subcommand = kSubcommands[selected - 1];
    const std::int32_t flag = N > 2 ? Int(3) : 0;
    if (flag > 0)
        Text = subcommand.Name + UsageOf(subcommand);
    else if (flag < 0)
        Text = subcommand.Example;
    else
        Text = GetLangText(6802) + " " + subcommand.Name + UsageOf(subcommand) + "\r\n" + GetLangText(6803) + " " +
               subcommand.Example;
    // The subcommand's number is answered along with its text, so a script can turn a name into a
    // number: List gives 12.
    Result = selected;
    return true;
}

// Each option of List evaluates its arguments first and then works on the control as they left
// it: a control they removed fails the option, and a list they changed is read as it is now.
bool TGuiCommand::List() {
    if (N < 5) return false;
    TInstance* instance = nullptr;
    TLiveControl* control = nullptr;
    // With -1 a property of whatever access kind is accepted. The kind then decides which options
    // exist and which branch below runs; a kind without options leaves option at 0 and fails.
    const TPropertyInfo* property = PropertyArgs(instance, control, -1);
    if (property == nullptr) return false;
    const std::vector<std::string> options = ListOptions(property->Access);
    std::string text;
    const std::int32_t number = IntParam(Node, 5, text);
    // The text is compared only when the number is 0. A size list has two options, so number 3
    // leaves option at 0 and the command fails even if a text came with it.
    int option = number >= 1 && number <= static_cast<int>(options.size()) ? number : 0;
    for (std::size_t i = 0; i < options.size() && option == 0 && number == 0; ++i)
        if (SameTextAscii(options[i], text)) option = static_cast<int>(i) + 1;
    if (option == 0 || instance->IndexOf(*control) < 0) return false;
    // This is the spelling from ListOptions, not the one the script used, so the exact comparisons
    // further down are enough.
    const std::string& name = options[static_cast<std::size_t>(option - 1)];
    TLiveControl& live = *control;
    if (property->Access == 1) return ListLines(*instance, live, *property, name);
    auto is = [&name](const char* other) { return name == other; };
    auto present = [instance, &live] { return instance->IndexOf(live) >= 0; };
    if (property->Access == 2) {
        // A missing index becomes -1, which LineSize and SetLineSize refuse, so it needs no test
        // of its own.
        const std::int32_t index = N >= 6 ? Int(6) : -1;
        const TGridLine line = GridLineOf(property->Id);
        if (is("Get")) {
            const std::optional<int> size = present() ? LineSize(live, line, index) : std::nullopt;
            if (!size) return false;
            Result = *size;
            return true;
        }
        if (N < 7) return false;
        // The size is evaluated before present() is asked, because this argument too may remove
        // the control.
        const std::int32_t size = Int(7);
        if (!present() || !SetLineSize(live, line, index, size)) return false;
        Result = 1;
        return true;
    }
    const std::int32_t first = N > 5 ? Int(6) : -1;
    if (property->Access == 3) {
        const TGridLine line = GridLineOf(property->Id);
        if (is("Set") && N <= 6) return false;
        const std::string cellsText = is("Set") ? Str(7) : std::string();
        // Get needs these cells for its answer. For Set and Clear the call serves as the test that
        // the control, its grid and the line exist before anything is written.
        const std::optional<std::vector<std::string>> cells =
            present() ? GridLineCells(live, line, first) : std::nullopt;
        if (!cells) return false;
        if (is("Get")) {
            Answer(1, JoinLines(*cells));
            return true;
        }
        Result = 1;
        // Clear passes an empty list, and SetGridLineCells blanks each cell for which it gets no
        // text.
        return SetGridLineCells(live, line, first, is("Set") ? Lines(cellsText) : std::vector<std::string>{});
    }
    // Access kind 4: the cells of a table.
    if (is("Get") || is("Set") || (is("Clear") && N > 5)) {
        const std::int32_t row = N >= 7 ? Int(7) : -1;
        if (is("Set") && N < 8) return false;
        const std::string cellText = is("Set") ? Str(8) : std::string();
        if (!present()) return false;
        if (is("Get")) {
            const std::optional<std::string> cell = CellText(live, row, first);
            if (!cell) return false;
            Answer(1, *cell);
            return true;
        }
        Result = 1;
        return SetCellText(live, row, first, cellText);
    }
    if (is("Clear")) {
        ClearCells(live);
        Result = 1;
        return true;
    }
    TAtom* atom = nullptr;
    // The order of these tests matters. The atom's table is looked at only after AtomParameter has
    // accepted the argument, and present() comes last because evaluating that argument may have
    // removed the control.
    if (N <= 5 || !AtomParameter(Node, 6, atom) || atom == nullptr || atom->Table == nullptr || !present())
        return false;
    TStringGrid* grid = GridOf(live);
    if (grid == nullptr) return false;
    TMatrix& table = *atom->Table;
    if (is("Load")) {
        // The target gets its size before its cells are filled, here the grid and in the other
        // branch the matrix. SetSize takes rows first, the cell calls take the column first: for 2
        // rows and 3 columns it is SetSize(2, 3), and the last cell is Cell(2, 1).
        grid->SetSize(table.RowCount(), table.ColCount());
        for (int r = 0; r < table.RowCount(); ++r)
            for (int c = 0; c < table.ColCount(); ++c)
                grid->Cell(c, r) = table.GetCell(c, r);
    } else {
        table.SetRowCount(grid->RowCount());
        table.SetColCount(grid->ColCount());
        for (int r = 0; r < grid->RowCount(); ++r)
            for (int c = 0; c < grid->ColCount(); ++c)
                table.SetCell(c, r, grid->Cell(c, r));
    }
    // The cells were written straight into the grid here, without SetCellText, so the properties
    // and the view have to be told separately.
    GridChanged(live);
    Result = 1;
    return true;
}

// Each option that changes the list works on a local copy of its lines and stores the whole list
// back through SetProperty. A failed range test therefore returns before the property is touched.
bool TGuiCommand::ListLines(const TInstance& instance, TLiveControl& live, const TPropertyInfo& property,
                            const std::string& option) {
    if (!HasLineList(live)) return false;
    auto is = [&option](const char* other) { return option == other; };
    std::vector<std::string> lines;
    int count = 0;
    // The list as the option's arguments left it; false when they removed the control.
    auto read = [&] {
        if (instance.IndexOf(live) < 0) return false;
        lines = Lines(GetProperty(live, property).Text);
        count = static_cast<int>(lines.size());
        return true;
    };
    auto store = [&] { SetProperty(live, property, TVariant::OfText(JoinLines(lines))); };
    if (is("Get")) {
        const std::int32_t k = N > 5 ? Int(6) : 0;
        if (!read()) return false;
        // Without a line number the whole text is answered with the number of lines; with one,
        // Result is still the number of lines and Text is that single line.
        if (N == 5) {
            Answer(count, GetProperty(live, property).Text);
            return true;
        }
        if (k < 1 || k > count) return false;
        Answer(count, lines[static_cast<std::size_t>(k - 1)]);
        return true;
    }
    if (is("Set") || is("Insert")) {
        if (N < 7) return false;
        const std::int32_t k = Int(6);
        const std::string line = Str(7);
        // The read must come first, as count is 0 before it. Insert also needs an existing line k
        // and puts the new one before it: x inserted at 2 into a, b gives a, x, b. Appending is
        // left to Add.
        if (!read() || k < 1 || k > count) return false;
        if (is("Set"))
            lines[static_cast<std::size_t>(k - 1)] = line;
        else
            lines.insert(lines.begin() + (k - 1), line);
        store();
        Result = k;
        return true;
    }
    if (is("Add")) {
        const std::string line = N > 5 ? Str(6) : std::string();
        if (!read()) return false;
        lines.push_back(line);
        store();
        // Count was taken before the line was added, so adding to a list of three lines answers 3.
        Answer(count, line);
        return true;
    }
    if (is("Delete")) {
        // Without an item the whole list is emptied, and Result tells how many lines it had.
        if (N == 5) {
            if (!read()) return false;
            lines.clear();
            store();
            Result = count;
            return true;
        }
        const TItemArg item = ItemArg(6);
        if (!read()) return false;
        const std::int32_t k = item.In(lines);
        if (k < 1 || k > count) return false;
        // The answer copies the line, so it has to come before the line is erased.
        Answer(k, lines[static_cast<std::size_t>(k - 1)]);
        lines.erase(lines.begin() + (k - 1));
        store();
        return true;
    }
    if (is("Count")) {
        if (!read()) return false;
        Result = count;
        return true;
    }
    if (is("Index")) {
        if (N <= 5) return false;
        const std::string wanted = Str(6);
        if (!read()) return false;
        // The comparison is exact, and the first of several equal lines wins. Result is 1-based,
        // and a text that is not in the list fails the command rather than answering 0.
        const auto found = std::find(lines.begin(), lines.end(), wanted);
        if (found == lines.end()) return false;
        Result = static_cast<long double>(found - lines.begin() + 1);
        return true;
    }
    // Move
    if (N < 7) return false;
    const TItemArg item = ItemArg(6);
    const std::int32_t to = Int(7);
    if (!read()) return false;
    // A text item is resolved only now, against the list as both arguments left it, so its
    // position fits the lines that are moved below.
    const std::int32_t from = item.In(lines);
    if (from < 1 || from > count || to < 1 || to > count) return false;
    const std::string moved = lines[static_cast<std::size_t>(from - 1)];
    lines.erase(lines.begin() + (from - 1));
    // The target is the position after the move, counted once the line has been taken out: with a,
    // b, c, d, moving 1 to 3 gives b, c, a, d.
    lines.insert(lines.begin() + (to - 1), moved);
    store();
    return true;
}

bool TFormInspector::GuiCommand(int paramCount, TScriptNode* node, std::string& resultText, long double& result) {
    // Cleared before anything else, so the early returns below leave an empty text and 0 behind.
    resultText.clear();
    result = 0;
    if (paramCount == 0) return false;
    std::string text;
    const int selected = SubcommandOf(IntParam(node, 1, text), text);
    // An unknown subcommand returns false without raising the error count. A known one that lacks
    // arguments or fails is counted below.
    if (selected == 0) return false;
    const TSubcommand& subcommand = kSubcommands[selected - 1];
    // The command object lives until this function returns, and with it the hold on the instance,
    // so that is released only after the subcommand has finished.
    TGuiCommand command{*this, node, paramCount, result, resultText, {}};
    if (paramCount >= subcommand.MinArgs && (command.*subcommand.Run)()) return true;
    ++ErrorCount_;
    // A subcommand may have written part of its answer before it failed: List sets Result to 1 and
    // only then learns that SetCellText refused the cell. Clearing both here lets subcommands
    // return false without tidying up.
    resultText.clear();
    result = 0;
    return false;
}

} // namespace kq::gui
