/*
 * Keeps each database alias as plain values under its own subkey, and its password in the secret
 * store under that same key. Loading, storing and deleting build the key from the name exactly as
 * given; only StoredAliasName matches a name to an existing spelling. Storing sends both parameter
 * lines through SplitParamLine, so that a password typed there ends in the secret store.
 */
#include "kernel/settings/database_aliases.h"

#include <cstdint>

#include "kernel/base/text_routines.h"
#include "kernel/services/settings_services.h"

namespace kq {

namespace {

constexpr char kAliasesKey[] = "\\Database\\Aliases";
constexpr char kPasswordName[] = "Password";
const char* const kLineNames[] = {"Parameter Line 1", "Parameter Line 2"};

std::string AliasKey(const std::string& name) {
    return std::string(kAliasesKey) + "\\" + name;
}

std::string WithoutBlanks(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    // A text of blanks alone must stop here, because substr throws when it starts at npos.
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

} // namespace

std::vector<std::string> DatabaseAliasNames(SettingsServices& settings) {
    return settings.SubkeyNames(kAliasesKey);
}

std::optional<std::string> StoredAliasName(SettingsServices& settings, const std::string& name) {
    if (name.empty()) return std::nullopt;
    for (const std::string& stored : DatabaseAliasNames(settings))
        if (SameTextAscii(stored, name)) return stored;
    return std::nullopt;
}

TDatabaseAlias LoadDatabaseAlias(SettingsServices& settings, const std::string& name) {
    const std::string key = AliasKey(name);
    TDatabaseAlias alias;
    alias.Driver = settings.ReadValue(key, "Driver").value_or(alias.Driver);
    alias.Database = settings.ReadValue(key, "Database").value_or("");
    alias.Host = settings.ReadValue(key, "Host").value_or("");
    const TSettingValue<std::int32_t> port = settings.ReadInteger(key, "Port");
    // With any other status the port stays at -1.
    if (port.Status == TSettingStatus::Found) alias.Port = port.Value;
    alias.User = settings.ReadValue(key, "User").value_or("");
    alias.ParamLine1 = settings.ReadValue(key, kLineNames[0]).value_or("");
    alias.ParamLine2 = settings.ReadValue(key, kLineNames[1]).value_or("");
    return alias;
}

std::string DatabaseAliasPassword(SettingsServices& settings, const std::string& name) {
    return settings.ReadSecret(AliasKey(name), kPasswordName).value_or("");
}

bool StoreDatabaseAlias(SettingsServices& settings, const std::string& name, const TDatabaseAlias& alias,
                        std::optional<std::string> password) {
    const std::string key = AliasKey(name);
    settings.WriteText(key, "Driver", alias.Driver);
    settings.WriteText(key, "Database", alias.Database);
    settings.WriteText(key, "Host", alias.Host);
    settings.WriteInteger(key, "Port", alias.Port);
    settings.WriteText(key, "User", alias.User);
    const std::string lines[2] = {alias.ParamLine1, alias.ParamLine2};
    for (int i = 0; i < 2; ++i) {
        const TParamLine line = SplitParamLine(lines[i]);
        const bool secret = SameTextAscii(line.Name, "PASSWORD");
        // A password passed in wins over the lines, and the first PASSWORD line wins over the
        // second. With none passed in, "password = abc" makes "abc" the secret.
        if (secret && !password) password = line.Value;
        // The value is written even for a secret line, so that the empty text replaces whatever
        // stood there before.
        settings.WriteText(key, kLineNames[i], secret ? "" : lines[i]);
    }
    settings.Sync();
    // Without a password the secret store is not touched, and a password stored earlier stays.
    return !password || settings.WriteSecret(key, kPasswordName, *password);
}

void DeleteDatabaseAlias(SettingsServices& settings, const std::string& name) {
    const std::string key = AliasKey(name);
    for (const std::string& value : settings.ValueNames(key))
        settings.DeleteValue(key, value);
    // An empty secret forgets the old one; otherwise a new alias of the same name would inherit
    // it.
    settings.WriteSecret(key, kPasswordName, "");
    settings.Sync();
}

TParamLine SplitParamLine(const std::string& line) {
    // Only the first "=" separates: "opt = a=b" gives "opt" and "a=b".
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) return {WithoutBlanks(line), ""};
    return {WithoutBlanks(line.substr(0, equals)), WithoutBlanks(line.substr(equals + 1))};
}

} // namespace kq
