#include "kernel/base/lang_texts.h"

#include "kernel/base/program_folder.h"

#include <charconv>
#include <initializer_list>
#include <fstream>
#include <unordered_map>
#include <vector>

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

// How the last catalogue that did not load failed: not found, or found without a readable line.
struct TLoadFailure {
    std::string FileName, Path;
    bool Found = false;
};

TLoadFailure& LastFailure() {
    static TLoadFailure failure;
    return failure;
}

// Reads the lines of Path into Texts; false when the file cannot be opened.
bool ReadCatalogue(const std::string& path, std::unordered_map<int, std::string>& texts) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    for (std::string line; std::getline(in, line);) ParseLine(line, texts);
    return true;
}

// The two places a catalogue is looked for: beside the program, then in the build tree.
std::vector<std::string> CatalogueFolders() {
    std::vector<std::string> folders{ProgramFolder()};
    const std::string build = std::string(KQ_BUILD_DATA_DIR) + "/";
    if (build != folders[0]) folders.push_back(build);
    return folders;
}

// The texts of the English catalogue, the program's own: a text another catalogue lacks is taken
// from here, so that no message or window reads empty. Read once, when first needed.
const std::unordered_map<int, std::string>& EnglishTexts() {
    static const std::unordered_map<int, std::string> texts = [] {
        std::unordered_map<int, std::string> read;
        for (const std::string& folder : CatalogueFolders())
            if (ReadCatalogue(folder + LanguageFileName(kDefaultLanguage), read) && !read.empty()) break;
        return read;
    }();
    return texts;
}

const std::string* FindText(int id) {
    auto it = Catalogue().find(id);
    if (it != Catalogue().end()) return &it->second;
    const std::unordered_map<int, std::string>& english = EnglishTexts();
    auto fallback = english.find(id);
    return fallback != english.end() ? &fallback->second : nullptr;
}

} // namespace

std::string LanguageFileName(int number) { return "kq" + std::to_string(number) + ".lang"; }

bool LoadLanguageCatalogue(const std::string& path) {
    std::unordered_map<int, std::string> texts;
    if (!ReadCatalogue(path, texts)) return false;
    Catalogue() = std::move(texts);
    return true;
}

bool LoadLanguageModule(int number) {
    const std::string name = LanguageFileName(number);
    for (const std::string& folder : CatalogueFolders()) {
        std::unordered_map<int, std::string> texts;
        if (!ReadCatalogue(folder + name, texts)) continue;
        if (texts.empty()) { // refused, not passed over: the modeller put it there
            LastFailure() = {name, folder + name, true};
            return false;
        }
        Catalogue() = std::move(texts);
        return true;
    }
    LastFailure() = {name, "", false};
    Catalogue().clear();
    return false;
}

std::string LanguageModuleMissingText(int number) {
    const std::string name = LanguageFileName(number);
    const TLoadFailure& failure = LastFailure();
    if (failure.Found && failure.FileName == name)
        return "Language module " + name + " holds no texts: " + failure.Path;
    std::string places;
    for (const std::string& folder : CatalogueFolders()) places += (places.empty() ? "" : " or ") + folder;
    return "Language module " + name + " could not be located in " + places;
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
    const std::string* text = FindText(id);
    return text != nullptr ? *text : std::string();
}

bool HasLangText(int id) { return FindText(id) != nullptr; }

bool LanguageModuleLoaded() { return !Catalogue().empty(); }

std::string TranslateText(int id, const std::string& defaultText) {
    if (defaultText.empty()) return "";
    auto it = Catalogue().find(id);
    return it != Catalogue().end() ? it->second : defaultText;
}

} // namespace kq
