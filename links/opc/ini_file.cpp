/*
 * Keeps a profile file in memory as a list of sections with their keys and values, which gives the
 * order for writing, and finds names through maps from the lower-case name to a position in the
 * list. Load stores through Find and WriteString, and the typed readers rest on Find as well.
 * Comments and lines without a section or "=" are not kept, so a Load followed by a Save drops
 * them.
 */
#include "links/opc/ini_file.h"

#include "kernel/files/binary_filer.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fstream>
#include <sstream>

#include "kernel/base/number_text.h"
#include "links/opc/opc_errors.h"

namespace kq::links::opc {

namespace {

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string Trim(const std::string& text) {
    // getline stops at LF only, so the CR of a CR LF line is removed here.
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

} // namespace

void TIniFile::Load(const std::string& fileName) {
    std::ifstream file(fileName, std::ios::binary);
    if (!file) throw EOPCLoadFromFile("File " + fileName + " could not be read.");
    file.seekg(0, std::ios::end);
    const auto size = static_cast<std::size_t>(std::max<std::streamoff>(0, file.tellg()));
    if (size > kMaxFileBytes)
        throw EOPCLoadFromFile("File " + fileName + " is larger than " + std::to_string(kMaxFileBytes) + " bytes.");
    file.seekg(0);
    // The old contents go only once the file is open and its size accepted; a Load that throws
    // before this leaves them as they were.
    Sections_.clear();
    SectionIndex_.clear();
    std::string section;
    std::string line;
    while (std::getline(file, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == ';') continue;
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            // "[Group]" has its closing bracket at 6 and gives the five characters from 1; without
            // a bracket the rest of the line is the name. Keys under an empty name are skipped.
            section = Trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos || section.empty()) continue;
        // As the profile functions read it, the first of two equal keys counts.
        const std::string key = Trim(line.substr(0, equals));
        // WriteString would overwrite the earlier value, hence the test. The split is at the first
        // "=", so "Key=a=b" has the value "a=b".
        if (Find(section, key) == nullptr) WriteString(section, key, Trim(line.substr(equals + 1)));
    }
}

std::string TIniFile::Text() const {
    std::ostringstream text;
    for (std::size_t i = 0; i < Sections_.size(); ++i) {
        if (i > 0) text << "\r\n";
        text << '[' << Sections_[i].Name << "]\r\n";
        for (const auto& [key, value] : Sections_[i].Keys) text << key << '=' << value << "\r\n";
    }
    return text.str();
}

void TIniFile::Save(const std::string& fileName) const {
    if (!ReplaceFileWith(fileName, Text())) throw EOPCBase("File " + fileName + " could not be written: " + SystemErrorText(errno) + ".");
}

void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    // The size before the push is the position of the new entry. An existing name keeps its
    // position and its first spelling.
    const auto [where, madeSection] = SectionIndex_.try_emplace(Lower(section), Sections_.size());
    if (madeSection) Sections_.push_back(TSection{section, {}, {}});
    TSection& entry = Sections_[where->second];
    const auto [keyWhere, madeKey] = entry.KeyIndex.try_emplace(Lower(key), entry.Keys.size());
    if (madeKey)
        entry.Keys.emplace_back(key, value);
    else
        entry.Keys[keyWhere->second].second = value;
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, long long value) {
    WriteString(section, key, std::to_string(value));
}

const std::string* TIniFile::Find(const std::string& section, const std::string& key) const {
    const auto found = SectionIndex_.find(Lower(section));
    if (found == SectionIndex_.end()) return nullptr;
    const TSection& entry = Sections_[found->second];
    const auto keyFound = entry.KeyIndex.find(Lower(key));
    // The pointer leads into the list and may dangle after the next WriteString or Load.
    return keyFound != entry.KeyIndex.end() ? &entry.Keys[keyFound->second].second : nullptr;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& fallback) const {
    const std::string* value = Find(section, key);
    return value != nullptr ? *value : fallback;
}

int TIniFile::ReadInteger(const std::string& section, const std::string& key, int fallback) const {
    const std::string* value = Find(section, key);
    long double number = 0;
    // The character test turns away "1.5" and "1e3". The range test must come before the cast,
    // which is undefined for a number outside int: "2147483648" gives Fallback.
    if (value == nullptr || value->empty() || value->find_first_not_of("+-0123456789") != std::string::npos ||
        !ReadNumber(*value, number) || number < -2147483648.0L || number > 2147483647.0L)
        return fallback;
    return static_cast<int>(number);
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool fallback) const {
    const int unset = fallback ? 1 : 0;
    // Only whole numbers count: "2" is true, "yes" gives Fallback.
    return ReadInteger(section, key, unset) != 0;
}

double TIniFile::ReadFloat(const std::string& section, const std::string& key, double fallback) const {
    const std::string* value = Find(section, key);
    long double number = 0;
    if (value == nullptr || !ReadNumber(*value, number)) return fallback;
    return static_cast<double>(number);
}

} // namespace kq::links::opc
