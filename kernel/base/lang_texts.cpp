#include "kernel/base/lang_texts.h"

#include "kernel/base/program_folder.h"

#include <charconv>
#include <initializer_list>
#include <fstream>
#include <unordered_map>

namespace kq {

namespace {

std::unordered_map<int, std::string>& Catalogue() {
    static std::unordered_map<int, std::string> texts;
    return texts;
}

std::string Unescape(std::string_view raw) {
    std::string text;
    text.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\\' || i + 1 == raw.size()) {
            text += raw[i];
            continue;
        }
        char next = raw[++i];
        text += next == 'n' ? '\n' : next == 't' ? '\t' : next == 'r' ? '\r' : next;
    }
    return text;
}

// One "number<TAB>text" line into Texts; comments, blank and malformed lines are passed over.
void ParseLine(std::string_view line, std::unordered_map<int, std::string>& texts) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') return;
    std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) return;
    int id = 0;
    auto [end, error] = std::from_chars(line.data(), line.data() + tab, id);
    if (error != std::errc() || end != line.data() + tab) return;
    texts[id] = Unescape(line.substr(tab + 1));
}

} // namespace

std::string LanguageFileName(int number) { return "kq" + std::to_string(number) + ".lang"; }

bool LoadLanguageCatalogue(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::unordered_map<int, std::string> texts;
    for (std::string line; std::getline(in, line);) ParseLine(line, texts);
    Catalogue() = std::move(texts);
    return true;
}

bool LoadLanguageModule(int number) {
    const std::string name = LanguageFileName(number);
    if (LoadLanguageCatalogue(ProgramFolder() + name)) return true;
    if (LoadLanguageCatalogue(std::string(KQ_BUILD_DATA_DIR) + "/" + name)) return true;
    Catalogue().clear();
    return false;
}

std::string LanguageModuleMissingText(int number) {
    return "Language module " + LanguageFileName(number) + " could not be located";
}

// The language text Id with each "%s" replaced by the next of Args.
std::string LangTextWith(int id, std::initializer_list<std::string> args) {
    std::string text = GetLangText(id);
    std::size_t pos = 0;
    for (const std::string& arg : args) {
        pos = text.find("%s", pos);
        if (pos == std::string::npos) break;
        text.replace(pos, 2, arg);
        pos += arg.size();
    }
    return text;
}

std::string GetLangText(int id) {
    auto it = Catalogue().find(id);
    return it != Catalogue().end() ? it->second : std::string();
}

bool HasLangText(int id) { return Catalogue().count(id) != 0; }

bool LanguageModuleLoaded() { return !Catalogue().empty(); }

std::string TranslateText(int id, const std::string& defaultText) {
    if (defaultText.empty()) return "";
    auto it = Catalogue().find(id);
    return it != Catalogue().end() ? it->second : defaultText;
}

} // namespace kq
