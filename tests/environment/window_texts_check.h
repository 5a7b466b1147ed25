#pragma once
// Checks of the texts windows take from the language catalogue: the numbered texts a window shows,
// and catalogues written for a test (the program's own with every text marked, and one that holds
// none of the windows' texts).

#include <QString>
#include <QTemporaryDir>
#include <QWidget>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kernel/base/lang_texts.h"
#include "platform/window_translation.h"

namespace kq::test {

// The numbered texts a window shows (its caption, controls and menu items), by number.
using TShownTexts = std::vector<std::pair<int, std::string>>;

inline TShownTexts ShownTexts(QWidget& window) {
    TShownTexts shown;
    ChangeTexts(window, [&shown](int number, const QString& present) {
        shown.emplace_back(number, present.toStdString());
        return present;
    });
    return shown;
}

// As a line of the catalogue, after the window's caption.
inline std::string Described(const QWidget& window, int number, const std::string& text) {
    return window.windowTitle().toStdString() + ": " + std::to_string(number) + "\t" + text;
}

inline std::string Lines(const std::vector<std::string>& lines) {
    std::string joined;
    for (const std::string& line : lines) joined += line + "\n";
    return joined;
}

// Leads every text of the test catalogue, so that a text taken from it shows as such.
inline const QString kMark = QStringLiteral("~");

// The program's own catalogue with every text led by the mark.
inline std::string WriteMarkedCatalogue(const QTemporaryDir& folder) {
    const std::string path = folder.filePath("marked.lang").toStdString();
    std::ifstream in(KQ_LANGUAGE_CATALOGUE);
    std::ofstream out(path);
    for (std::string line; std::getline(in, line);) {
        const std::size_t tab = line.find('\t');
        if (!line.empty() && line[0] != '#' && tab != std::string::npos) line.insert(tab + 1, kMark.toStdString());
        out << line << '\n';
    }
    return path;
}

// A catalogue with one text that no window uses: windows made with it keep their built-in texts.
inline std::string WriteOtherCatalogue(const QTemporaryDir& folder) {
    const std::string path = folder.filePath("other.lang").toStdString();
    std::ofstream(path) << "1\tA text no window uses\n";
    return path;
}

// With the program's catalogue loaded: the numbers of Texts (shown by Window with their built-in
// texts) that the catalogue lacks, and those whose catalogue text differs from the built-in one.
inline void CompareWithCatalogue(const QWidget& window, const TShownTexts& texts, std::vector<std::string>& missing,
                                 std::vector<std::string>& differing) {
    for (const auto& [number, text] : texts) {
        // A text the window takes from the catalogue itself is empty here, as no catalogue was loaded.
        const bool ownText = text.empty();
        if (!HasLangText(number))
            missing.push_back(Described(window, number, text));
        else if (!ownText && GetLangText(number) != text)
            differing.push_back(Described(window, number, text) + " | " + GetLangText(number));
    }
}

// Makes one window for a check.
using TMakeWindow = std::function<std::unique_ptr<QWidget>()>;

// Each window made while the program's catalogue with every text marked is loaded: the numbered
// texts it shows unmarked, and those of a window that numbers fewer than two texts.
inline std::vector<std::string> UnmarkedTextsOfMade(const std::vector<TMakeWindow>& windows,
                                                    const QTemporaryDir& folder) {
    std::vector<std::string> unmarked;
    if (!LoadLanguageCatalogue(WriteMarkedCatalogue(folder))) return {"no marked catalogue"};
    for (const TMakeWindow& make : windows) {
        const std::unique_ptr<QWidget> window = make();
        const TShownTexts texts = ShownTexts(*window);
        if (texts.size() < 2) unmarked.push_back(std::string(window->metaObject()->className()) + " numbers few texts");
        for (const auto& [number, text] : texts)
            if (!QString::fromStdString(text).startsWith(kMark)) unmarked.push_back(Described(*window, number, text));
    }
    return unmarked;
}

// Each window made with a catalogue that has none of its texts, compared with the program's
// catalogue (CompareWithCatalogue), which is loaded afterwards.
inline void CompareMadeWithCatalogue(const std::vector<TMakeWindow>& windows, const QTemporaryDir& folder,
                                     std::vector<std::string>& missing, std::vector<std::string>& differing) {
    for (const TMakeWindow& make : windows) {
        LoadLanguageCatalogue(WriteOtherCatalogue(folder));
        const std::unique_ptr<QWidget> window = make();
        const TShownTexts builtIn = ShownTexts(*window);
        LoadLanguageModule(kDefaultLanguage);
        CompareWithCatalogue(*window, builtIn, missing, differing);
    }
}

} // namespace kq::test
