#pragma once
// DDE conversations over the session bus. A server offers a topic as the object "/" + topic (each
// character other than a letter or digit written "_" and two hex digits) on its bus name, which is
// the service; the object serves the interface net.korvantile.Dde:
//   Request(in s item, out s data)
//   Poke(in s item, in s data, out b accepted)
//   Execute(in s macro, out b done)
// A conversation is linked while the bus connection that answered the open still owns the bus
// name; a server ends it by leaving the bus or giving the name up.

#include <array>
#include <optional>
#include <string>

#include "kernel/services/link_services.h"

namespace kq::links {

inline constexpr char kDdeInterface[] = "net.korvantile.Dde";

// The object path of Topic.
std::string DdeTopicPath(const std::string& topic);

class TDdeConversations : public DdeClient {
public:
    int DdeOpenConversation(const std::string& service, const std::string& topic) override;
    void DdeCloseConversation(int slot) override;
    bool DdeReadItem(int slot, const std::string& item, std::string& text) override;
    bool DdeWriteItem(int slot, const std::string& item, const std::string& data) override;
    bool DdeExecuteMacro(int slot, const std::string& macro) override;

    // The pause between two link attempts of an open (one second; tests shorten it).
    int RetryPauseMs = 1000;
    // How many link attempts the last open made.
    int LastLinkAttempts() const { return LastLinkAttempts_; }
    // True when Slot holds a conversation, linked or not.
    bool Occupied(int slot) const { return Conversation(slot) != nullptr; }

private:
    struct TConversation {
        std::string Service, Topic, Owner;
    };
    static constexpr int kSlots = 20;
    static constexpr int kLinkAttempts = 11;

    const TConversation* Conversation(int slot) const;
    bool Linked(const TConversation& conversation) const;
    // The owner of the link made, empty when none.
    std::string Link(const std::string& service, const std::string& topic);
    std::optional<std::string> Call(int slot, const char* member, const std::vector<std::string>& arguments);

    std::array<std::optional<TConversation>, kSlots> Slots_;
    int LastLinkAttempts_ = 0;
};

} // namespace kq::links
