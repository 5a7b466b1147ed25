#pragma once
// Initialisation files in the profile format: "[Section]" lines, then "Key=Value" lines. Sections
// and keys keep the order in which they were first written; names compare ignoring ASCII case.
// Reading checks the file's size and the count of its lines before it keeps anything.

#include <string>
#include <unordered_map>
#include <vector>

namespace kq::links::opc {

class TIniFile {
public:
    // Raises EOPCLoadFromFile when the file cannot be read or is larger than the reader keeps.
    void Load(const std::string& fileName);
    // Raises EOPCBase when the file cannot be written. Lines end in CR LF.
    void Save(const std::string& fileName) const;
    // What Save writes.
    std::string Text() const;

    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, long long value);
    std::string ReadString(const std::string& section, const std::string& key, const std::string& fallback) const;
    // A value that is no whole number in the 32-bit range gives Fallback.
    int ReadInteger(const std::string& section, const std::string& key, int fallback) const;
    bool ReadBool(const std::string& section, const std::string& key, bool fallback) const;
    double ReadFloat(const std::string& section, const std::string& key, double fallback) const;

    static constexpr std::size_t kMaxFileBytes = 16 * 1024 * 1024;

private:
    struct TSection {
        std::string Name;
        std::vector<std::pair<std::string, std::string>> Keys;
        std::unordered_map<std::string, std::size_t> KeyIndex; // by lower-case key
    };
    std::vector<TSection> Sections_;
    std::unordered_map<std::string, std::size_t> SectionIndex_; // by lower-case name

    const std::string* Find(const std::string& section, const std::string& key) const;
};

} // namespace kq::links::opc
