/*
 * Looks settings and secrets up in two separate maps, from subkey levels to names and texts. Each
 * access passes the subkey through SubkeyLevels, so different spellings meet in one entry. A
 * subkey exists only while it holds something: writing creates it, and Erase drops it with its
 * last name.
 */
#include "kernel/services/headless_settings_services.h"

#include <algorithm>
#include <set>

namespace kq {

namespace {

// Forgets Name under Subkey, and the subkey once it holds nothing.
template <class Map> void Erase(Map& store, const std::string& subkey, const std::string& name) {
    auto values = store.find(SubkeyLevels(subkey));
    if (values == store.end()) return;
    values->second.erase(name);
    // Otherwise SubkeyNames would go on listing the emptied subkey.
    if (values->second.empty()) store.erase(values);
}

// Searches with find, not operator[], so that a read creates no subkey. A missing name gives
// nullopt, a stored empty text an empty string.
template <class Map>
std::optional<std::string> Find(const Map& store, const std::string& subkey, const std::string& name) {
    auto values = store.find(SubkeyLevels(subkey));
    if (values == store.end()) return std::nullopt;
    auto value = values->second.find(name);
    if (value == values->second.end()) return std::nullopt;
    return value->second;
}

} // namespace

std::optional<std::string> HeadlessSettingsServices::ReadValue(const std::string& subkey,
                                                               const std::string& name) {
    return Find(Values_, subkey, name);
}

void HeadlessSettingsServices::WriteValue(const std::string& subkey, const std::string& name,
                                          const std::string& text) {
    Values_[SubkeyLevels(subkey)][name] = text;
}

std::vector<std::string> HeadlessSettingsServices::ValueNames(const std::string& subkey) {
    std::vector<std::string> names;
    auto values = Values_.find(SubkeyLevels(subkey));
    if (values == Values_.end()) return names;
    for (const auto& [name, text] : values->second)
        names.push_back(name);
    return names;
}

std::vector<std::string> HeadlessSettingsServices::SubkeyNames(const std::string& subkey) {
    const std::vector<std::string> parent = SubkeyLevels(subkey);
    std::set<std::string> names;
    // With {A, B, C} and {A, D} stored, parent {A} gives B and D. The entry must be longer than
    // the parent, which leaves out the parent itself and keeps the index in range.
    for (const auto* store : {&Values_, &Secrets_})
        for (const auto& [levels, values] : *store)
            if (levels.size() > parent.size() && std::equal(parent.begin(), parent.end(), levels.begin()))
                names.insert(levels[parent.size()]);
    return {names.begin(), names.end()};
}

void HeadlessSettingsServices::DeleteValue(const std::string& subkey, const std::string& name) {
    Erase(Values_, subkey, name);
}

std::optional<std::string> HeadlessSettingsServices::ReadSecret(const std::string& subkey,
                                                                const std::string& name) {
    return Find(Secrets_, subkey, name);
}

bool HeadlessSettingsServices::WriteSecret(const std::string& subkey, const std::string& name,
                                           const std::string& secret) {
    // An empty secret means removal, which succeeds even when none was stored.
    if (secret.empty()) {
        Erase(Secrets_, subkey, name);
        return true;
    }
    Secrets_[SubkeyLevels(subkey)][name] = secret;
    // ReadSecret still finds the secret during this run.
    return false;
}

} // namespace kq
