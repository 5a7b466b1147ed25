/*
 * Runs a script's calls on automation objects. DispatchCommand settles the target object, the
 * member path and an optional value from the call's parameters, has the path parsed into member
 * calls, and RunPath walks them, each link being called on the object that the one before it
 * returned. Objects_ numbers the objects that scripts see, while the interpreter's
 * CurrentOleObject carries the latest object from one call to the next. Evaluating a parameter can
 * change that current object, so the order of evaluation matters throughout.
 */
#include "links/com/late_bound_calls.h"

#include "kernel/base/lang_texts.h"
#include "kernel/script/interpreter.h"

namespace kq::links {

namespace {

// Compared with a node's FunctionId in AssignValue, to recognise a nested call whose outcome is an
// object rather than a number or a text.
constexpr int kOleBuiltinId = 913;

enum : int {
    kTextBadOleArgument = 8101,
    kTextNoObjectOrName = 8102,
    kTextUnsupportedResult = 8103,
    kTextNotAnObject = 8104,
    kTextUnknownName = 8105,
};

// Lets ParseOlePath resolve the variables and objects that a path mentions. It answers from the
// interpreter's state at the moment it is asked and borrows the object table, so it must not
// outlive that table.
class TInterpreterScope : public TOlePathScope {
public:
    explicit TInterpreterScope(TDBusObjects& objects) : Objects_(objects) {}
    TScriptVariable* FindVariable(const std::string& name) override { return gInterpreter->FindVariable(name); }
    PInterfaceObject CurrentObject() override { return gInterpreter->CurrentOleObject; }
    PInterfaceObject ObjectByNumber(long double number) override { return Objects_.Find(number); }

private:
    TDBusObjects& Objects_;
};

// The error of a call to an object whose program has left the bus.
std::string EndedText(const TDBusObject& object) {
    return "The program that served object " + std::to_string(object.Number) + " (" + object.Name +
           ") has ended: its objects cannot be called any more";
}

std::string ParamText(TScriptNode* call, int index) {
    std::string text;
    if (TScriptNode* param = gInterpreter->ParamNode(call, index)) gInterpreter->Evaluate(param, text);
    return text;
}

// The value of parameter 3 with the type it is sent as (1 number, 2 text; none when unknown).
TOleAssignValue ValueOfNode(TScriptNode* param, int& defaultType) {
    TInterpreter& interpreter = *gInterpreter;
    TOleAssignValue value;
    defaultType = 0;
    if (param->Flags & kNodeNumber) {
        value.Number = param->Value;
        defaultType = 1;
    } else if (param->Flags & kNodeText) {
        value.Text = param->Text;
        // Variables of the two excluded kinds go to the evaluation below, like any other
        // expression.
        defaultType = 2;
    } else if ((param->Flags & kNodeVariable) && param->Variable != nullptr &&
               param->Variable->Kind != TVariableKind::AtomReference &&
               param->Variable->Kind != TVariableKind::InterfaceObject) {
        const bool isText = param->Variable->Kind == TVariableKind::Text;
        value.Text = isText ? param->Variable->Text : "";
        value.Number = isText ? 0 : param->Variable->Number;
        defaultType = isText ? 2 : 1;
    } else {
        // An expression may yield a number and a text together; the type stays 0 and AssignValue
        // chooses between them.
        value.Number = interpreter.Evaluate(param, value.Text);
    }
    return value;
}

} // namespace

PInterfaceObject TLateBoundCalls::CreateObject(const std::string& progID) {
    return CreateDBusObject(Objects_, progID);
}

// A literal number is looked up in the table, an object variable gives its object, and any other
// variable stands for the current object. Any other expression is evaluated first, and its text
// may name an object variable. The result is null when the parameter is absent or nothing was
// found.
PInterfaceObject TLateBoundCalls::ObjectParam(TScriptNode* call, int index, bool makeCurrent) {
    TInterpreter& interpreter = *gInterpreter;
    TScriptNode* param = interpreter.ParamNode(call, index);
    if (param == nullptr) return nullptr;
    PInterfaceObject found;
    if (param->Flags & kNodeNumber) {
        found = Objects_.Find(param->Value);
    } else if ((param->Flags & kNodeVariable) && param->Variable != nullptr) {
        const bool isObject = param->Variable->Kind == TVariableKind::InterfaceObject;
        found = isObject ? param->Variable->Object : interpreter.CurrentOleObject;
    } else {
        std::string text;
        interpreter.Evaluate(param, text);
        const TScriptVariable* variable = interpreter.FindVariable(text);
        if (variable != nullptr && variable->Kind == TVariableKind::InterfaceObject)
            interpreter.CurrentOleObject = variable->Object;
        // Read after the evaluation, because a nested member path that ends in an object has just
        // made that object current.
        found = interpreter.CurrentOleObject;
    }
    // A number of no live object finds nothing and leaves the current object as it is.
    if (makeCurrent && found) interpreter.CurrentOleObject = found;
    return found;
}

// Without parameter 3 there is no value, and RunPath then reads a property instead of setting it.
// Parameter 4, when given, overrides the type that the value would have by itself.
std::optional<TOleAssignValue> TLateBoundCalls::AssignValue(TScriptNode* call) {
    TInterpreter& interpreter = *gInterpreter;
    TScriptNode* param = interpreter.ParamNode(call, 3);
    if (param == nullptr) return std::nullopt;
    const bool typeGiven = interpreter.ParamNode(call, 4) != nullptr;
    TOleAssignValue value;
    const bool objectVariable = (param->Flags & kNodeVariable) && param->Variable != nullptr &&
                                param->Variable->Kind == TVariableKind::InterfaceObject;
    if ((objectVariable && !typeGiven) || (param->FunctionId == kOleBuiltinId && param->ParamCount <= 1 &&
                                           !(param->Flags & (kNodeNumber | kNodeText | kNodeVariable)))) {
        std::string text;
        // Evaluated for its effect: a nested call sets the current object, which is read two lines
        // below. The text is not used.
        interpreter.Evaluate(param, text);
        value.Kind = TOleAssignValue::TKind::Object;
        value.Object = objectVariable ? param->Variable->Object : interpreter.CurrentOleObject;
        return value;
    }
    int type = 0;
    value = ValueOfNode(param, type);
    if (typeGiven) {
        std::string text;
        type = interpreter.EvalParamAsInteger(call, 4, text);
    }
    // Type 1 sends the number and type 2 the text. With any other type the value decides: an
    // expression that yields 7 goes as a number, one that yields 0 goes as its text.
    const bool sendNumber = type == 1 || (type != 2 && value.Number != 0);
    value.Kind = sendNumber ? TOleAssignValue::TKind::Number : TOleAssignValue::TKind::Text;
    return value;
}

long double TLateBoundCalls::DispatchCommand(TScriptNode* call, std::string& text) {
    text.clear();
    // The target is settled before the path and the value are evaluated, since those may change
    // the current object. Holding the pointer also keeps the target alive meanwhile, as the table
    // has only weak references.
    const PInterfaceObject target = ObjectParam(call, 1, false);
    const std::string path = ParamText(call, 2);
    const std::optional<TOleAssignValue> value = AssignValue(call);
    std::vector<TOleMemberCall> calls;
    try {
        TInterpreterScope scope(Objects_);
        calls = ParseOlePath(path, scope);
    } catch (const EOlePathError& error) {
        gInterpreter->ReportError(LangTextWith(kTextBadOleArgument, {error.what()}));
        return 0;
    }
    // No target, or one that is not a bus object, gives 0 and an empty text without an error
    // report. The path was parsed before this, so a malformed path is reported even then.
    auto* object = dynamic_cast<TDBusObject*>(target.get());
    if (object == nullptr) return 0;
    return RunPath(*object, calls, value ? &*value : nullptr, text);
}

// In a chain of three calls the first two must return objects and the third alone receives the
// value. The function returns the last call's number, or the number of the object it returned; a
// text result goes to text. Errors are reported to the interpreter and do not leave as the
// exceptions caught here.
long double TLateBoundCalls::RunPath(TDBusObject& object, const std::vector<TOleMemberCall>& calls,
                                     const TOleAssignValue* value, std::string& text) {
    TInterpreter& interpreter = *gInterpreter;
    PInterfaceObject keep; // holds each link of the chain while it is called
    TDBusObject* link = &object;
    long double number = 0;
    try {
        if (calls.empty()) throw EDBusCallError(GetLangText(kTextNoObjectOrName));
        for (std::size_t i = 0; i < calls.size(); ++i) {
            const bool last = i + 1 == calls.size();
            if (calls[i].Name.empty()) throw EDBusCallError(GetLangText(kTextNoObjectOrName));
            const TOleResult result = InvokeMember(*link, calls[i], last ? value : nullptr);
            if (result.Kind == TOleResult::TKind::Unsupported) {
                interpreter.ReportError(GetLangText(kTextUnsupportedResult));
                return number;
            }
            if (!last && result.Kind != TOleResult::TKind::Object) {
                interpreter.ReportError(LangTextWith(kTextNotAnObject, {calls[i].Name}));
                return number;
            }
            if (result.Kind == TOleResult::TKind::Number) number = result.Number;
            if (result.Kind == TOleResult::TKind::Text) text = result.Text;
            if (result.Kind != TOleResult::TKind::Object) continue;
            // A returned path belongs to the process that returned it, so the new object takes
            // over the service and the name. Those are read from the previous link, which may be
            // destroyed once keep is reassigned.
            PDBusObject next = Objects_.Add(link->Service, result.ObjectPath, link->Name);
            link = next.get();
            keep = next;
            if (last) {
                // Keeps the object alive after the return: keep ends with this function and the
                // table does not own it, so its number would otherwise name nothing.
                interpreter.CurrentOleObject = next;
                number = next->Number;
            }
        }
    } catch (const EUnknownMember& error) {
        interpreter.ReportError(LangTextWith(kTextUnknownName, {error.what()}));
    } catch (const std::exception& error) {
        // link still points to the object whose call failed, so the message names the right
        // program.
        interpreter.ReportError(link->Alive() ? std::string(error.what()) : EndedText(*link));
    }
    return number;
}

int TLateBoundCalls::Exists(long double number) {
    const PDBusObject object = Objects_.Find(number);
    // Tested before Describe, which keeps its first answer and could still describe an object
    // whose program has gone.
    if (!object || !object->Alive()) return 0;
    try {
        for (const TDBusInterface& face : object->Describe().Interfaces)
            if (!IsStandardInterface(face.Name)) return 1;
    } catch (const std::exception&) {
    }
    return 0;
}

} // namespace kq::links
