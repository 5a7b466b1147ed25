#pragma once
// The numbered texts of the program. They live in a catalogue file of our own, one text a line
// ("number<TAB>text"; "\n", "\t" and "\\" escape a line break, a tab and a backslash; lines that
// begin with "#" are comments). The catalogue of language N is "kqN.lang"; start-up loads number 9.

#include <initializer_list>
#include <string>

namespace kq {

inline constexpr int kDefaultLanguage = 9;

// The file name of the catalogue of language Number ("kq9.lang").
std::string LanguageFileName(int number);

// Replaces the texts held before with those of the catalogue of language Number, looked for beside
// the program and then in the build tree. False, with the texts held before dropped, when neither
// place has it; false, with the texts held before kept, when the one found holds no readable line.
// The caller shows LanguageModuleMissingText.
bool LoadLanguageModule(int number);

// Loads the catalogue at Path, also one without texts (tests).
bool LoadLanguageCatalogue(const std::string& path);

// Why the catalogue of language Number did not load: "Language module <file> could not be located in
// <folders>", or "Language module <file> holds no texts: <path>".
std::string LanguageModuleMissingText(int number);

// The text with number Id. A number the catalogue lacks (or every number, with none loaded) reads
// as the English catalogue's text: the program's own texts, which no catalogue takes away. Empty
// when that lacks it too.
std::string GetLangText(int id);
// The language text Id with each "%s" replaced by the next of Args.
std::string LangTextWith(int id, std::initializer_list<std::string> args);

// True when GetLangText(Id) finds a text.
bool HasLangText(int id);
// True while a catalogue with at least one text is loaded.
bool LanguageModuleLoaded();

// The text with number Id, or Default when the catalogue lacks it; an empty Default gives "".
std::string TranslateText(int id, const std::string& defaultText);

} // namespace kq
