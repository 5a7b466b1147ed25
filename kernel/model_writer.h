#pragma once
// The statements of saved model and atom files. The TFile members that write them (SaveAtom,
// WriteModel, ...) are defined in model_writer.cpp; this header holds the pieces they are built
// from, so that each statement is one call tree written either as script text (text mode) or as
// call tokens and tagged values (binary mode).
//
// Texts are written so that any text loads back unchanged: a text whose brackets balance and that
// holds no line feed or tab is one text constant "[...]"; any other text is a Concat of constants
// and Char(n) calls for its brackets, line feeds and tabs, which the reader reads as they stand.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kq {

// One argument of a saved statement, or the statement's call itself.
struct TSaveArg {
    enum class TKind : std::uint8_t { Number, Integer, Cardinal, Boolean, Text, Source, Call };
    TKind Kind = TKind::Number;
    long double Number = 0;
    std::string Text;             // Text: the value; Source: script text written as it stands
    const char* Name = "";        // Call: the name (always a literal)
    std::vector<TSaveArg> Params; // Call
    const char* Separator = ",";  // Call, text form: between parameters (always a literal)
    std::optional<std::string> Before; // text form: in place of the separator in front of this argument
    const char* Lead = "";             // Call, text form: before the name (always a literal)
    std::string Close;                 // Call, text form: before the ")"

    TSaveArg& WithBefore(std::string text) {
        Before = std::move(text);
        return *this;
    }
};

TSaveArg SaveNumber(long double value);
TSaveArg SaveInteger(std::int64_t value);
TSaveArg SaveCardinal(std::uint32_t value);
TSaveArg SaveBoolean(bool value);
// A tree-icon text is script when it names no file and is one whole expression; otherwise it is a
// file name.
bool TreeIconIsExpression(const std::string& source);

TSaveArg SaveText(std::string text);
TSaveArg SaveSource(std::string text);
TSaveArg SaveCall(const char* name, std::vector<TSaveArg> params = {}, const char* separator = ",");

// The text form of an argument or statement (without ";").
std::string SaveArgText(const TSaveArg& arg);

// A text as script text that yields exactly Text (see above).
std::string ScriptTextConstant(std::string_view text);
// The comment line that heads an atom block; braces of the name become parentheses, so that no
// name ends the comment early or opens a section header.
std::string AtomCommentLine(std::string_view name);
// A file path: pdir with the rest of the path when it lies in the program folder, else the path.
TSaveArg PathToScriptArg(std::string_view path);

// The calls that register a resource when the file runs and yield its number; "0" for a number
// that is not in its list. Indent follows every line break of the text form; the binary form carries
// the same parameters.
TSaveArg IconCall(std::int32_t id, const std::string& indent);
TSaveArg Model3DCall(std::int32_t id, const std::string& indent);
TSaveArg MaterialCall(std::int32_t id, const std::string& indent);
TSaveArg TextureCall(std::int32_t id, const std::string& indent);
TSaveArg SoundCall(std::int32_t id);

} // namespace kq
