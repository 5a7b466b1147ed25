/*
 * Keeps values in an INI file through QSettings and passes secrets on to the secret store, both
 * under keys that SettingsKey builds. Each part is escaped before "/" joins them, and the two
 * listings split the file's keys and unescape the names again. The other methods use full keys, so
 * no group may stay open on Settings_ between calls.
 */
#include "platform/qsettings_store.h"

#include "platform/secret_store.h"

#include <QStringList>

#include <algorithm>

namespace kq {

namespace {

// The organisation and application that name the INI file, from the product key.
const char* const kOrganization = "Brelmont Korvantile Velastro";
const char* const kApplication = "Korvantile Velastro 6.0";

// "%" is escaped as well, so that a name already holding "%2F" comes back unchanged: "a/b%2F"
// becomes "a%2Fb%252F".
QString Escape(const std::string& part) {
    QString escaped;
    for (QChar c : QString::fromStdString(part)) {
        if (c == u'%') {
            escaped += QStringLiteral("%25");
        } else if (c == u'/') {
            escaped += QStringLiteral("%2F");
        } else if (c == u'\\') {
            escaped += QStringLiteral("%5C");
        } else {
            escaped += c;
        }
    }
    return escaped;
}

std::string Unescape(const QString& escaped) {
    QString part = escaped;
    // "%25" must be replaced last: "%252F" then ends as "%2F", whereas the other order would turn
    // it into "/".
    part.replace(QStringLiteral("%2F"), QStringLiteral("/"));
    part.replace(QStringLiteral("%5C"), QStringLiteral("\\"));
    part.replace(QStringLiteral("%25"), QStringLiteral("%"));
    return part.toStdString();
}

QString Group(const std::string& subkey) {
    QStringList levels;
    for (const std::string& level : SubkeyLevels(subkey))
        levels << Escape(level);
    return levels.join(u'/');
}

std::vector<std::string> SortedNames(const QStringList& escaped) {
    std::vector<std::string> names;
    for (const QString& name : escaped)
        names.push_back(Unescape(name));
    // Sorted after unescaping, so the order is that of the plain names, byte by byte.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

QString SettingsKey(const std::string& subkey, const std::string& name) {
    QString group = Group(subkey);
    return group.isEmpty() ? Escape(name) : group + u'/' + Escape(name);
}

TQSettingsStore::TQSettingsStore()
    : Settings_(QSettings::IniFormat, QSettings::UserScope, kOrganization, kApplication) {}

TQSettingsStore::TQSettingsStore(const QString& fileName) : Settings_(fileName, QSettings::IniFormat) {}

std::optional<std::string> TQSettingsStore::ReadValue(const std::string& subkey, const std::string& name) {
    QString key = SettingsKey(subkey, name);
    // Tells a missing value from one stored as empty text.
    if (!Settings_.contains(key)) return std::nullopt;
    return Settings_.value(key).toString().toStdString();
}

void TQSettingsStore::WriteValue(const std::string& subkey, const std::string& name,
                                 const std::string& text) {
    Settings_.setValue(SettingsKey(subkey, name), QString::fromStdString(text));
}

std::vector<std::string> TQSettingsStore::ValueNames(const std::string& subkey) {
    Settings_.beginGroup(Group(subkey));
    const QStringList keys = Settings_.childKeys();
    Settings_.endGroup();
    return SortedNames(keys);
}

// Qt lists no group (neither childGroups nor a group's allKeys) that a file names only in a nested
// section header, such as "[OPC UA\Servers\Plant]" written by hand: the names come from the full keys.
std::vector<std::string> TQSettingsStore::SubkeyNames(const std::string& subkey) {
    const QString group = Group(subkey);
    const QString prefix = group.isEmpty() ? QString() : group + u'/';
    QStringList groups;
    for (const QString& key : Settings_.allKeys()) {
        // With the prefix "A/", the key "A/B/x" yields "B", while "A/z" has no further slash and
        // is a value, not a subkey. Two values under "A/B" yield "B" twice, hence the removal of
        // duplicates.
        if (!key.startsWith(prefix)) continue;
        const qsizetype slash = key.indexOf(u'/', prefix.size());
        if (slash > prefix.size()) groups << key.mid(prefix.size(), slash - prefix.size());
    }
    groups.removeDuplicates();
    return SortedNames(groups);
}

void TQSettingsStore::DeleteValue(const std::string& subkey, const std::string& name) {
    Settings_.remove(SettingsKey(subkey, name));
}

// Secrets stand in the secret store under the settings file's name and their key.
std::optional<std::string> TQSettingsStore::ReadSecret(const std::string& subkey, const std::string& name) {
    // The qualifier is needed: inside the class the plain name finds this method, not the free
    // function.
    return kq::ReadSecret(SecretKey(subkey, name));
}

bool TQSettingsStore::WriteSecret(const std::string& subkey, const std::string& name,
                                  const std::string& secret) {
    // False means the secret is held in memory for this run only. An empty secret deletes the
    // entry and reports true whatever the store answered.
    if (!secret.empty()) return StoreSecret(SecretKey(subkey, name), secret);
    DeleteSecret(SecretKey(subkey, name));
    return true;
}

std::string TQSettingsStore::SecretKey(const std::string& subkey, const std::string& name) const {
    // The file name keeps stores over different files apart; a settings file that is moved or
    // renamed no longer finds its secrets.
    return (Settings_.fileName() + u':' + SettingsKey(subkey, name)).toStdString();
}

bool TQSettingsStore::Sync() {
    Settings_.sync();
    return Settings_.status() == QSettings::NoError;
}

} // namespace kq
