/*
 * Reads D-Bus introspection XML into a TDBusNode in one forward pass and puts signatures into
 * words. ParseIntrospection adds each member to the interface read last, and each argument to the
 * member read last, so the order of the document alone decides what belongs together.
 */
#include "links/com/dbus_interfaces.h"

#include <QXmlStreamReader>

#include "links/com/variant_type_texts.h"

namespace kq::links {

namespace {

// A missing attribute gives an empty string, the same as an empty one.
std::string Attribute(const QXmlStreamReader& reader, const char* name) {
    return reader.attributes().value(QLatin1String(name)).toString().toStdString();
}

TDBusMember ReadMemberStart(const QXmlStreamReader& reader, TDBusMemberKind kind) {
    TDBusMember member;
    member.Kind = kind;
    member.Name = Attribute(reader, "name");
    if (kind == TDBusMemberKind::Property) {
        member.Type = Attribute(reader, "type");
        const std::string access = Attribute(reader, "access");
        // Without an access attribute a property counts as readable and not writable; only "write"
        // takes reading away.
        member.Readable = access != "write";
        member.Writable = access == "write" || access == "readwrite";
    }
    return member;
}

void ReadArgument(const QXmlStreamReader& reader, TDBusMember& member) {
    TDBusArgument argument;
    argument.Name = Attribute(reader, "name");
    argument.Type = Attribute(reader, "type");
    // Method arguments are "in" unless said otherwise, signal arguments always "out".
    argument.Out = member.Kind == TDBusMemberKind::Signal || Attribute(reader, "direction") == "out";
    member.Arguments.push_back(argument);
}

} // namespace

TDBusNode ParseIntrospection(const QString& xml) {
    TDBusNode node;
    QXmlStreamReader reader(xml);
    // The number of node elements now open: 1 inside the root, 2 inside a child. An empty node
    // element also reports an end, so the count stays balanced.
    int depth = 0;
    while (!reader.atEnd() && !reader.hasError()) {
        reader.readNext();
        if (reader.isEndElement() && reader.name() == QLatin1String("node")) --depth;
        if (!reader.isStartElement()) continue;
        const auto name = reader.name();
        if (name == QLatin1String("node")) {
            // Only direct children are recorded: with "Cell" inside "Sheet" inside the root,
            // "Sheet" is met at depth 1 and kept, "Cell" at 2 and passed over.
            if (depth++ == 1) node.Children.push_back(Attribute(reader, "name"));
        } else if (name == QLatin1String("interface") && depth <= 1) {
            node.Interfaces.push_back({Attribute(reader, "name"), {}});
        } else if (node.Interfaces.empty() || depth > 1) {
            continue;
        } else if (name == QLatin1String("method")) {
            node.Interfaces.back().Members.push_back(ReadMemberStart(reader, TDBusMemberKind::Method));
        } else if (name == QLatin1String("property")) {
            node.Interfaces.back().Members.push_back(ReadMemberStart(reader, TDBusMemberKind::Property));
        } else if (name == QLatin1String("signal")) {
            node.Interfaces.back().Members.push_back(ReadMemberStart(reader, TDBusMemberKind::Signal));
        } else if (name == QLatin1String("arg") && !node.Interfaces.back().Members.empty()) {
            // Reached only when a member exists, since back() on an empty vector is undefined.
            ReadArgument(reader, node.Interfaces.back().Members.back());
        } else if (name == QLatin1String("annotation") && !node.Interfaces.back().Members.empty() &&
                   Attribute(reader, "name") == "org.freedesktop.DBus.DocString") {
            node.Interfaces.back().Members.back().Documentation = Attribute(reader, "value");
        }
    }
    return node;
}

// TDBusObject::FindMember skips these, so a script's "Get" or "Ping" is not taken for a member of
// the bus's own interfaces. The comparison is exact, including case.
bool IsStandardInterface(const std::string& name) {
    static const char* const kStandard[] = {"org.freedesktop.DBus.Introspectable", "org.freedesktop.DBus.Properties",
                                            "org.freedesktop.DBus.Peer", "org.freedesktop.DBus.ObjectManager"};
    for (const char* standard : kStandard)
        if (name == standard) return true;
    return false;
}

std::string DBusTypeText(const std::string& signature) {
    return VariantTypeText(VariantTypeOfSignature(signature));
}

} // namespace kq::links
