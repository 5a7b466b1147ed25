#pragma once
// The text form of definition files: the writer of a form class and the reader of a file's text
// (one form class, or a library of them), and the value syntax that scripts use to set several
// properties of a live control at once.

#include <string>
#include <string_view>
#include <vector>

#include "guibuilder/core/forms/form_definition.h"
#include "guibuilder/core/forms/gui_text_tokens.h"

namespace kq::gui {

// str(...) with printable runs quoted and control characters as #n.
std::string QuoteText(const std::string& text);

// The controls whose pictures a text carries in stream blocks, stream number = position + 1.
using TStreamList = std::vector<const TControlInfo*>;

// The text form of Entry and its descendants at Indent blanks; pictures kept in memory are
// referenced as stream numbers of Streams.
std::string WriteControlText(const TFormInfo& form, const TControlInfo& entry, int indent,
                             TStreamList& streams);
// ",\r\nStream(n) = Class(size:HEX)" for each stream.
std::string WriteStreamBlocks(const TStreamList& streams);
// A form class file: the form at indent 0, then its stream blocks.
std::string WriteFormText(const TFormInfo& form);

// Whether Entry keeps its picture in its stream data (its InMemory property is true).
bool KeepsPictureInMemory(const TFormInfo& form, const TControlInfo& entry);
// Whether a definition file carries Entry's picture as bytes: it keeps its picture in memory and
// has one. Otherwise the file holds the picture's file name.
bool WritesPictureStream(const TFormInfo& form, const TControlInfo& entry);

// A file name relative to the folder of Base made absolute; "\\" separates folders as "/" does.
std::string ResolveFileName(const std::string& base, const std::string& name);

// What a read gives: one form, or the forms of a library.
struct TReadResult {
    std::vector<TFormInfo*> Forms;
    TLibraryRecord* Library = nullptr;
    int ErrorLine = 0;   // line breaks passed before a failure
    int MessageText = 0; // a language text to show about the failure, 0 for none
    int ReasonText = 0;  // a failure about one property: the language text saying what is wrong
    std::string ReasonProperty;
};

// File mode: a text form or (by its signature) the binary form. The number of forms read, 0 on
// failure (nothing read is kept). The forms belong to the caller.
int ReadDefinitionText(std::string_view text, TReadResult& result);

// Paste mode: the controls of Text (written as a copy of a selection, with their stream blocks)
// join Form under Target, or under the first of its parents that takes them all, right after that
// parent's controls; Pasted receives the top-level entries. 1 on success; 0 leaves Form unchanged.
int ReadPasteText(std::string_view text, TFormInfo& form, TControlInfo& target,
                  std::vector<TControlInfo*>& pasted);

// One value of a property after "=": the value or, for an object reference, the name it refers
// to. Rejected when the type refused the text. False on a syntax error.
struct TParsedValue {
    TVariant Value;
    std::string ReferenceName;
    bool Rejected = false;
};
bool ParsePropertyValue(TGuiTokenizer& tokens, const TPropertyInfo& property, const TFormInfo* form,
                        TParsedValue& parsed);

// str ( string ) after the current token; leaves the ")" as the current token.
bool ParseStrValue(TGuiTokenizer& tokens, std::string& text);

} // namespace kq::gui
