/*
 * Carries one member call from a script to a bus object and back. InvokeMember finds the member in
 * the object's own description, then CallProperty or CallMethod converts the script values to the
 * D-Bus types declared there, sends them, and turns the reply into a TOleResult. Out arguments of
 * a method also go back into the script variables given at their places. Nothing is kept between
 * calls; failures leave as exceptions, except a reply type that scripts cannot hold, which is
 * marked Unsupported in the result.
 */
#include "links/com/member_invocation.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusSignature>
#include <QDBusVariant>

#include "kernel/services/link_services.h"

#include "kernel/base/number_text.h"
#include "links/com/bus_names.h"

namespace kq::links {

namespace {

// A script value on its way to the bus.
struct TScriptValue {
    // Missing stands for an argument the script left out; ToBusValue turns it into a zero value of
    // the declared type.
    enum class TKind { Missing, Number, Text, Object } Kind = TKind::Missing;
    long double Number = 0;
    std::string Text;
    PInterfaceObject Object;
};

// Variables are read here, before the call is sent. The copy has no link back to the variable, so
// TakeReplies works from the original arguments instead.
TScriptValue ValueOf(const TOleArgument& argument) {
    TScriptValue value;
    switch (argument.Kind) {
    case TOleArgumentKind::Missing:
        break;
    case TOleArgumentKind::Number:
        value.Kind = TScriptValue::TKind::Number;
        value.Number = argument.Number;
        break;
    case TOleArgumentKind::Text:
        value.Kind = TScriptValue::TKind::Text;
        value.Text = argument.Text;
        break;
    case TOleArgumentKind::Object:
        value.Kind = TScriptValue::TKind::Object;
        value.Object = argument.Object;
        break;
    case TOleArgumentKind::NumberVariable:
        value.Kind = TScriptValue::TKind::Number;
        value.Number = argument.Variable->Number;
        break;
    case TOleArgumentKind::TextVariable:
        value.Kind = TScriptValue::TKind::Text;
        value.Text = argument.Variable->Text;
        break;
    }
    return value;
}

TScriptValue ValueOf(const TOleAssignValue& assigned) {
    TScriptValue value;
    value.Kind = assigned.Kind == TOleAssignValue::TKind::Number ? TScriptValue::TKind::Number
                 : assigned.Kind == TOleAssignValue::TKind::Text ? TScriptValue::TKind::Text
                                                                  : TScriptValue::TKind::Object;
    value.Number = assigned.Number;
    value.Text = assigned.Text;
    value.Object = assigned.Object;
    return value;
}

// Only the path travels, not the object's service. A null pointer or an object of another kind
// gives "/", the same path that ResultOf reads as no object.
QString ObjectPathOf(const TScriptValue& value) {
    const auto* object = dynamic_cast<const TDBusObject*>(value.Object.get());
    return object != nullptr ? QString::fromStdString(object->Path) : QStringLiteral("/");
}

// The value as a number: a text reads as a number or raises a type mismatch.
long double NumberOf(const TScriptValue& value) {
    if (value.Kind == TScriptValue::TKind::Number) return value.Number;
    // A missing value and an object both count as 0.
    if (value.Kind != TScriptValue::TKind::Text) return 0;
    long double number = 0;
    if (!ReadNumber(value.Text, number)) throw EDBusCallError("Type mismatch: " + value.Text);
    return number;
}

// A missing value has an empty Text and so gives an empty string.
QString TextOf(const TScriptValue& value) {
    if (value.Kind == TScriptValue::TKind::Number) return QString::fromStdString(FormatShortest(value.Number));
    return BusText(value.Text);
}

// Rounds to the nearest whole number, halves away from zero: 2.5 becomes 3 and -2.5 becomes -3.
// The exact type T matters, because Qt derives the D-Bus type of an argument from the type held in
// the QVariant: a short is sent as "n", an int as "i".
template <class T> QVariant Whole(const TScriptValue& value) {
    return QVariant::fromValue(static_cast<T>(std::llround(static_cast<double>(NumberOf(value)))));
}

// A variant declares no type of its own, so the script value's kind chooses it. Numbers go as
// doubles even when whole, and a missing value becomes the empty array that IsEmptyValue
// recognises in replies.
QVariant VariantContent(const TScriptValue& value) {
    switch (value.Kind) {
    case TScriptValue::TKind::Missing:
        return QVariant::fromValue(QVariantList());
    case TScriptValue::TKind::Number:
        return QVariant::fromValue(static_cast<double>(value.Number));
    case TScriptValue::TKind::Text:
        return QVariant::fromValue(BusText(value.Text));
    case TScriptValue::TKind::Object:
        return QVariant::fromValue(QDBusObjectPath(ObjectPathOf(value)));
    }
    return {};
}

// Value converted to the D-Bus type Signature; a left-out value becomes that type's zero value.
QVariant ToBusValue(const TScriptValue& value, const std::string& signature) {
    const bool missing = value.Kind == TScriptValue::TKind::Missing;
    // Only signatures of one character are handled. Arrays, structures and dictionaries such as
    // "as" or "a{sv}" are longer and reach the error at the end.
    switch (signature.size() == 1 ? signature[0] : '\0') {
    case 'y': return Whole<uchar>(value);
    // A text has to read as a number here too, and any number but 0 is true.
    case 'b': return QVariant::fromValue(NumberOf(value) != 0);
    case 'n': return Whole<short>(value);
    case 'q': return Whole<ushort>(value);
    case 'i': return Whole<int>(value);
    case 'u': return Whole<uint>(value);
    case 'x': return Whole<qlonglong>(value);
    case 't': return Whole<qulonglong>(value);
    case 'd': return QVariant::fromValue(static_cast<double>(NumberOf(value)));
    case 's': return QVariant::fromValue(TextOf(value));
    case 'g': return QVariant::fromValue(QDBusSignature(TextOf(value)));
    case 'o':
        // A number or a text is refused instead of being taken for a path. A left-out value passes
        // and is sent as "/".
        if (!missing && value.Kind != TScriptValue::TKind::Object) throw EDBusCallError("Type mismatch: object expected");
        return QVariant::fromValue(QDBusObjectPath(ObjectPathOf(value)));
    // The QDBusVariant wrapper makes Qt send type "v"; without it the content would go out under
    // its own type and not match the declared signature.
    case 'v': return QVariant::fromValue(QDBusVariant(VariantContent(value)));
    default: break;
    }
    throw EDBusCallError("Arguments of type " + signature + " cannot be passed from script");
}

// A variant holding an empty array of variants stands for an empty value, as it does when sent.
bool IsEmptyValue(const QVariant& value) {
    // The array may be a plain list already or still packed in a QDBusArgument, so both forms are
    // tested.
    if (value.metaType().id() == QMetaType::QVariantList) return value.toList().isEmpty();
    if (value.metaType().id() != qMetaTypeId<QDBusArgument>()) return false;
    const QDBusArgument array = value.value<QDBusArgument>();
    // The signature is compared before the cast, so that just an array of variants is unpacked. An
    // array of another type does not count as empty, even without elements, and ends as
    // Unsupported in ResultOf.
    return array.currentSignature() == QLatin1String("av") && qdbus_cast<QVariantList>(array).isEmpty();
}

// Variants are unwrapped by recursion, so a variant holding the int 7 gives the number 7, however
// deeply it is nested. An empty value returns the result untouched.
TOleResult ResultOf(const QVariant& reply) {
    TOleResult result;
    const int type = reply.metaType().id();
    if (type == qMetaTypeId<QDBusVariant>()) {
        const QVariant inner = reply.value<QDBusVariant>().variant();
        return IsEmptyValue(inner) ? result : ResultOf(inner);
    }
    if (type == qMetaTypeId<QDBusObjectPath>()) {
        result.ObjectPath = reply.value<QDBusObjectPath>().path().toStdString();
        // The path "/" stands for no object, so the kind stays at its default and RunPath adds
        // nothing to the table.
        if (result.ObjectPath != "/") result.Kind = TOleResult::TKind::Object;
        return result;
    }
    if (type == QMetaType::QString || type == qMetaTypeId<QDBusSignature>()) {
        result.Kind = TOleResult::TKind::Text;
        result.Text = type == QMetaType::QString ? reply.toString().toStdString()
                                                 : reply.value<QDBusSignature>().signature().toStdString();
        return result;
    }
    switch (type) {
    case QMetaType::Bool:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        result.Kind = TOleResult::TKind::Number;
        result.Number = type == QMetaType::Bool ? (reply.toBool() ? 1 : 0) : reply.toDouble();
        // 64-bit integers are read again without the detour through double, which holds 53 bits:
        // 9007199254740993 would become 9007199254740992. Where long double is wider than double,
        // the exact value survives.
        if (type == QMetaType::LongLong) result.Number = reply.toLongLong();
        if (type == QMetaType::ULongLong) result.Number = reply.toULongLong();
        return result;
    default:
        result.Kind = TOleResult::TKind::Unsupported;
        return result;
    }
}

// A wait that the break key ended names the program as the script named it, not by its connection.
QDBusMessage Call(const TDBusObject& object, const std::string& interfaceName, const std::string& member,
                  const QVariantList& arguments) {
    try {
        return CallBusObject(object.Service, object.Path, interfaceName, member, arguments);
    } catch (const EBreakEndedWait&) {
        throw EBreakEndedWait(object.Name, member);
    }
}

// A null value reads the property and any other sets it. Both go through the standard Properties
// interface, whose Get and Set take the interface name and the property name first.
TOleResult CallProperty(TDBusObject& object, const std::string& interfaceName, const TDBusMember& member,
                        const TOleMemberCall& call, const TOleAssignValue* value) {
    // Places left empty are tolerated, but a real argument raises an error before anything is
    // sent.
    for (const TOleArgument& argument : call.Arguments)
        if (argument.Kind != TOleArgumentKind::Missing)
            throw EDBusCallError("The property " + member.Name + " takes no arguments");
    const QVariantList names{QString::fromStdString(interfaceName), QString::fromStdString(member.Name)};
    if (value == nullptr) {
        const QDBusMessage reply =
            Call(object, "org.freedesktop.DBus.Properties", "Get", names);
        // Get answers with a variant, which ResultOf unwraps.
        return reply.arguments().isEmpty() ? TOleResult{} : ResultOf(reply.arguments().constFirst());
    }
    QVariantList arguments = names;
    // Set expects a variant, but its content must have the property's declared type: 2.5 assigned
    // to a property of type "i" travels as a variant holding the int 3.
    arguments << QVariant::fromValue(QDBusVariant(ToBusValue(ValueOf(*value), member.Type)));
    // The reply carries no value; a refused assignment shows as the exception that CallBusObject
    // raises for an error reply.
    Call(object, "org.freedesktop.DBus.Properties", "Set", arguments);
    return {};
}

// The in argument of Member that Out is named like, which Out goes back to (an in-out parameter);
// none for an out argument of its own.
const TDBusArgument* InArgumentOf(const TDBusMember& member, const TDBusArgument& out) {
    // Without this test an unnamed out argument would match the first unnamed in argument, as two
    // empty names are equal.
    if (out.Name.empty()) return nullptr;
    for (const TDBusArgument& argument : member.Arguments)
        if (!argument.Out && argument.Name == out.Name) return &argument;
    return nullptr;
}

// A method as an automation client calls it: its places, in their order, are its in arguments and
// its out arguments of their own. The last out argument of its own is the result and takes no
// place, as the return value of an automation method is its last parameter ("[out, retval]"):
// RunQ7Script(ScriptLine, SValue) gives Value.
struct TMethodPlaces {
    // The first pass must finish before the second, since the result is the last out argument of
    // its own and is not known earlier. In a, out b, out c gives the places a and b and the result
    // c. In x, out x gives the single place x and no result, because x goes back to its in
    // argument.
    explicit TMethodPlaces(const TDBusMember& member) {
        for (const TDBusArgument& argument : member.Arguments)
            if (argument.Out && InArgumentOf(member, argument) == nullptr) Result = &argument;
        for (const TDBusArgument& argument : member.Arguments)
            if (!argument.Out || (&argument != Result && InArgumentOf(member, argument) == nullptr))
                Places.push_back(&argument);
    }

    // The place that an out argument's value goes back to, counted from 0; none for the result.
    std::optional<std::size_t> PlaceOf(const TDBusMember& member, const TDBusArgument& out) const {
        // An in-out argument is found under its in argument, which holds the place for both. The
        // result is in no place, so the search fails for it.
        const TDBusArgument* in = InArgumentOf(member, out);
        const auto found = std::find(Places.begin(), Places.end(), in != nullptr ? in : &out);
        if (found == Places.end()) return std::nullopt;
        return static_cast<std::size_t>(found - Places.begin());
    }

    // These point into the member's argument list, so the member must stay unchanged while this
    // object is in use.
    std::vector<const TDBusArgument*> Places;
    const TDBusArgument* Result = nullptr;
};

// The value that the object left in an argument goes to the script variable given at its place.
void WriteBack(const TOleResult& back, const TOleArgument& given) {
    // An argument that was not given as a variable has nowhere to store the value.
    if (given.Variable == nullptr) return;
    // A text variable takes a number as its shortest text. A number variable changes only when a
    // number comes back, and otherwise keeps its value.
    if (given.Kind == TOleArgumentKind::TextVariable)
        given.Variable->Text =
            back.Kind == TOleResult::TKind::Number ? FormatShortest(back.Number) : back.Text;
    else if (back.Kind == TOleResult::TKind::Number)
        given.Variable->Number = back.Number;
}

// Replies hold the out arguments alone, in the order the member declares them, so a separate
// counter runs beside the loop. If the peer sends fewer than declared, the remaining out arguments
// are skipped and their variables stay unchanged.
TOleResult TakeReplies(const TDBusMember& member, const TMethodPlaces& places,
                       const std::vector<TOleArgument>& given, const QVariantList& replies) {
    TOleResult result;
    int reply = 0;
    for (const TDBusArgument& argument : member.Arguments) {
        if (!argument.Out || reply >= replies.size()) continue;
        // The counter advances for every out argument reached here, even one whose value is
        // dropped below; otherwise the later values would go to the wrong places.
        const TOleResult value = ResultOf(replies[reply++]);
        if (&argument == places.Result) {
            result = value;
            continue;
        }
        const std::optional<std::size_t> place = places.PlaceOf(member, argument);
        // The script may have given fewer arguments than there are places. An assigned value is
        // not part of given either, so nothing is written back to it.
        if (place && *place < given.size()) WriteBack(value, given[*place]);
    }
    return result;
}

TOleResult CallMethod(TDBusObject& object, const std::string& interfaceName, const TDBusMember& member,
                      const TOleMemberCall& call, const TOleAssignValue* value) {
    std::vector<TScriptValue> values;
    for (const TOleArgument& argument : call.Arguments) values.push_back(ValueOf(argument));
    // An assigned value counts as one more argument after the given ones: with two arguments it
    // takes the third place.
    if (value != nullptr) values.push_back(ValueOf(*value));
    const TMethodPlaces places(member);
    // Too many values are refused before the call is sent. Too few are accepted, and the in
    // arguments without a value are sent as zero values.
    if (values.size() > places.Places.size())
        throw EDBusCallError("Invalid number of parameters for " + member.Name);
    QVariantList arguments;
    for (std::size_t place = 0; place < places.Places.size(); ++place) {
        const TDBusArgument& argument = *places.Places[place];
        // An out argument takes up a place but is not sent. With the places a (in) and b (out), a
        // call with 1 and a variable sends just 1, and the variable receives b afterwards.
        if (!argument.Out)
            arguments << ToBusValue(place < values.size() ? values[place] : TScriptValue{}, argument.Type);
    }
    return TakeReplies(member, places, call.Arguments,
                       Call(object, interfaceName, member.Name, arguments).arguments());
}

} // namespace

// FindMember ignores the case of the name, while D-Bus does not, so the calls below use the
// spelling in the member's description, not the script's. An unknown name raises its own exception
// type, which lets RunPath report it with a separate text.
TOleResult InvokeMember(TDBusObject& object, const TOleMemberCall& call, const TOleAssignValue* value) {
    std::string interfaceName;
    const TDBusMember* member = object.FindMember(call.Name, interfaceName);
    if (member == nullptr) throw EUnknownMember(call.Name);
    if (member->Kind == TDBusMemberKind::Property) return CallProperty(object, interfaceName, *member, call, value);
    return CallMethod(object, interfaceName, *member, call, value);
}

} // namespace kq::links
