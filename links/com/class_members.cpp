/*
 * Turns parsed D-Bus interface descriptions into the rows and rich text of an object browser.
 * ListClasses gives each class its index in the input vector, by which a caller finds the
 * interface again to pass it to ListMembers. That has MemberInfo build a TClassInfo for each
 * member it keeps, which MemberDescriptionHtml then formats.
 */
#include "links/com/class_members.h"

#include <algorithm>

#include <QString>

namespace kq::links {

namespace {

bool Listed(const std::vector<TClassItem>& items, const std::string& name) {
    return std::any_of(items.begin(), items.end(), [&](const TClassItem& item) { return item.Name == name; });
}

// Names and documentation come from a peer's XML, so a "<" or "&" in them would otherwise be read
// as markup.
std::string Escaped(const std::string& text) {
    return QString::fromStdString(text).toHtmlEscaped().toStdString();
}

TClassInfo MemberInfo(const TDBusMember& member, int id) {
    TClassInfo info;
    info.Name = member.Name;
    info.MemberId = id;
    info.Documentation = member.Documentation;
    if (member.Kind == TDBusMemberKind::Property) {
        info.ReturnType = DBusTypeText(member.Type);
        info.KindText = "Property";
        info.Image = 0;
        return info;
    }
    bool haveResult = false;
    for (const TDBusArgument& argument : member.Arguments) {
        // A method's first out argument becomes its return type and further ones are dropped. A
        // signal's arguments are out as well, but the test of Kind keeps them as parameters, so a
        // signal is listed as a Procedure.
        if (argument.Out && member.Kind == TDBusMemberKind::Method) {
            if (!haveResult) info.ReturnType = DBusTypeText(argument.Type);
            haveResult = true;
            continue;
        }
        info.Parameters.push_back(argument.Name + " As " + DBusTypeText(argument.Type));
    }
    info.KindText = info.ReturnType.empty() ? "Procedure" : "Function";
    info.Image = info.ReturnType.empty() ? 2 : 1;
    return info;
}

} // namespace

std::vector<TClassItem> ListClasses(const std::vector<TDBusInterface>& interfaces) {
    std::vector<TClassItem> items;
    for (std::size_t i = 0; i < interfaces.size(); ++i)
        if (interfaces[i].Name.starts_with('_')) items.push_back({interfaces[i].Name.substr(1), static_cast<int>(i)});
    // Runs second so that an underscored name wins: "A", "_A", "B" give A with index 1 and B with
    // index 2.
    for (std::size_t i = 0; i < interfaces.size(); ++i)
        if (!interfaces[i].Name.starts_with('_') && !Listed(items, interfaces[i].Name))
            items.push_back({interfaces[i].Name, static_cast<int>(i)});
    return items;
}

std::vector<TClassInfo> ListMembers(const TDBusInterface& face) {
    std::vector<TClassInfo> members;
    for (std::size_t i = 0; i < face.Members.size(); ++i) {
        const TDBusMember& member = face.Members[i];
        const bool listed = std::any_of(members.begin(), members.end(),
                                        [&](const TClassInfo& info) { return info.Name == member.Name; });
        if (member.Name.starts_with('_') || listed) continue;
        // The id counts skipped members too: after a hidden "_x" in first place, "Open" gets 2.
        members.push_back(MemberInfo(member, static_cast<int>(i) + 1));
    }
    return members;
}

std::string MemberDescriptionHtml(const TClassInfo& info) {
    std::string html = std::to_string(info.MemberId) + ": " + info.KindText + " <b>" + Escaped(info.Name) + "</b>";
    if (!info.Parameters.empty()) {
        std::string parameters;
        for (const std::string& parameter : info.Parameters)
            parameters += (parameters.empty() ? "" : ", ") + Escaped(parameter);
        html += "<i>(" + parameters + ")</i>";
    }
    if (!info.ReturnType.empty()) html += ": " + Escaped(info.ReturnType);
    if (!info.Documentation.empty()) html += "<br>&nbsp;" + Escaped(info.Documentation);
    return html;
}

} // namespace kq::links
