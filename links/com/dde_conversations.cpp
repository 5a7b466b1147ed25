/*
 * Keeps a script's conversations with servers on the session bus. Opening one finds a process that
 * offers the topic's object and stores that process's unique name in a slot; the slot number is
 * what callers pass to later requests. Reads, writes and macros go through Call, which checks that
 * the link still stands and turns bus errors into an empty optional, so callers see a plain
 * failure.
 */
#include "links/com/dde_conversations.h"

#include <cstdio>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QThread>
#include <QVariant>

#include "links/com/bus_names.h"
#include "links/com/dbus_interfaces.h"
#include "links/com/dbus_objects.h"

namespace kq::links {

namespace {

bool IsPathCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool OffersDde(const std::string& service, const std::string& path) {
    try {
        for (const TDBusInterface& face : ParseIntrospection(QString::fromStdString(IntrospectObject(service, path))).Interfaces)
            if (face.Name == kDdeInterface) return true;
    } catch (const EDBusCallError&) {
    }
    return false;
}

// A Boolean answer as "1" or "", any other as its text.
std::string AnswerText(const QVariant& answer) {
    if (answer.metaType().id() == QMetaType::Bool) return answer.toBool() ? "1" : "";
    return answer.toString().toStdString();
}

} // namespace

std::string DdeTopicPath(const std::string& topic) {
    std::string path = "/";
    for (const char c : topic) {
        if (IsPathCharacter(c)) {
            path += c;
            continue;
        }
        // Room for "_", two hex digits and the closing zero. The cast keeps a byte above 7f from
        // widening to a negative number: "ä" in UTF-8 gives "_c3_a4". "Sheet 1" gives
        // "/Sheet_201", and "_" itself becomes "_5f", so two topics cannot share a path.
        char escaped[4];
        std::snprintf(escaped, sizeof escaped, "_%02x", static_cast<unsigned char>(c));
        path += escaped;
    }
    return path;
}

const TDdeConversations::TConversation* TDdeConversations::Conversation(int slot) const {
    // Slots count from 1; the range test must come before the array is indexed.
    if (slot < 1 || slot > kSlots || !Slots_[slot - 1]) return nullptr;
    return &*Slots_[slot - 1];
}

bool TDdeConversations::Linked(const TConversation& conversation) const {
    // A restarted server has the same service name but another unique name, so its old
    // conversations count as ended.
    return BusNameOwner(conversation.Service) == conversation.Owner;
}

std::string TDdeConversations::Link(const std::string& service, const std::string& topic) {
    // Introspection starts an activatable server; the owner is asked after it answered.
    if (!QDBusConnection::sessionBus().isConnected() || !OffersDde(service, DdeTopicPath(topic))) return "";
    return BusNameOwner(service);
}

int TDdeConversations::DdeOpenConversation(const std::string& service, const std::string& topic) {
    LastLinkAttempts_ = 0;
    for (int slot = 1; slot <= kSlots; ++slot) {
        std::optional<TConversation>& entry = Slots_[slot - 1];
        if (!entry) continue;
        if (entry->Service == service && entry->Topic == topic && Linked(*entry)) return slot;
        entry.reset();
    }
    // No server can ever take a name the bus refuses, so such a name is not tried again and again.
    if (!IsBusName(service) || !IsBusText(topic)) return 0;
    // Every occupied slot was freed on the way, so slot 1 is the lowest empty one.
    std::string owner;
    for (int attempt = 1; attempt <= kLinkAttempts && owner.empty(); ++attempt) {
        // Pausing before each attempt but the first makes 11 attempts and 10 pauses: ten seconds
        // of sleep on the calling thread at the default RetryPauseMs when no server answers.
        if (attempt > 1) QThread::msleep(static_cast<unsigned long>(RetryPauseMs));
        LastLinkAttempts_ = attempt;
        owner = Link(service, topic);
    }
    if (owner.empty()) return 0;
    Slots_[0] = TConversation{service, topic, owner};
    return 1;
}

void TDdeConversations::DdeCloseConversation(int slot) {
    if (slot >= 1 && slot <= kSlots) Slots_[slot - 1].reset();
}

std::optional<std::string> TDdeConversations::Call(int slot, const char* member,
                                                   const std::vector<std::string>& arguments) {
    const TConversation* conversation = Conversation(slot);
    if (conversation == nullptr || !Linked(*conversation)) return std::nullopt;
    QVariantList values;
    try {
        for (const std::string& argument : arguments) values << BusText(argument);
        // Sent to the owner's unique name, so a process that takes over the service name after the
        // Linked test does not get the call.
        const QDBusMessage reply =
            CallBusObject(conversation->Owner, DdeTopicPath(conversation->Topic), kDdeInterface, member, values);
        if (reply.arguments().isEmpty()) return std::nullopt;
        return AnswerText(reply.arguments().constFirst());
    } catch (const EDBusCallError&) {
        return std::nullopt;
    } catch (const EBreakEndedWait&) {
        // The conversation is named by its service, as the script named it, not by the connection
        // that answers for it.
        throw EBreakEndedWait(conversation->Service, member);
    }
}

bool TDdeConversations::DdeReadItem(int slot, const std::string& item, std::string& text) {
    if (Conversation(slot) == nullptr) return false;
    // An empty answer and a failed call look alike: both empty the text and give false. Without a
    // conversation in the slot the text stays as it was.
    text = Call(slot, "Request", {item}).value_or("");
    return !text.empty();
}

bool TDdeConversations::DdeWriteItem(int slot, const std::string& item, const std::string& data) {
    return Call(slot, "Poke", {item, data}).value_or("") == "1";
}

bool TDdeConversations::DdeExecuteMacro(int slot, const std::string& macro) {
    return Call(slot, "Execute", {macro}).value_or("") == "1";
}

} // namespace kq::links
