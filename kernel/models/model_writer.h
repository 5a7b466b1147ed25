#pragma once
// The statements of saved model and atom files. The TFile members that write them (SaveAtom,
// WriteModel, ...) are defined in model_writer.cpp. Each statement is described once, as calls
// and values handed to a statement writer as they are produced: TTextStatements appends the
// script text straight to the file's text, the binary writer (in model_writer.cpp) writes the same
// calls as call tokens and tagged values. No statement is built as a tree first.
//
// Texts are written so that any text loads back unchanged: a text whose brackets balance and that
// holds no line feed or tab is one text constant "[...]"; any other text is a Concat of constants
// and Char(n) calls for its brackets, line feeds and tabs, which the reader reads as they stand.

#include <array>
#include <charconv>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "kernel/files/text_lines.h"

namespace kq {

class TKQScriptWriter;

// The script text of saved statements. A call's parameters are separated by its separator, unless
// Before gives the text in front of the next argument; a call's Close stands before its ")".
class TTextStatements {
public:
    // Statements kept in the writer's own text (Written), each followed by ";".
    TTextStatements() = default;
    // Each statement one line of Lines; Line writes a line of its own (comments, empty lines).
    explicit TTextStatements(TTextLines& lines);
    // Each statement compiled into the binary file as the script text stands.
    explicit TTextStatements(TKQScriptWriter& writer) : fThrough(&writer) {}
    TTextStatements(const TTextStatements&) = delete;
    TTextStatements& operator=(const TTextStatements&) = delete;

    static constexpr bool kBinary = false;

    // A call of Count parameters; without parameters the name alone. Close must stay valid until
    // the call's last parameter is written.
    void Call(std::string_view name, int count, std::string_view separator = ",", std::string_view close = {},
              std::string_view lead = {});
    // "Name := " followed by the one value written next.
    void Assign(std::string_view name);
    void Number(long double value);
    void Integer(std::int64_t value);
    void Cardinal(std::uint32_t value) { Integer(value); }
    void Boolean(bool value) { Integer(value ? 1 : 0); }
    void Text(std::string_view value);
    // Lines each ending in CR LF (a table column): "[" + Value + "]" wherever the lines read back the
    // same from it, else as Text.
    void Lines(std::string_view value);
    // Script text written as it stands.
    void Source(std::string_view text);
    // The text in place of the separator in front of the next argument (also the first).
    void Before(std::string_view text) { fNext = text; }
    // A whole statement: a call of the given plain values (numbers, whole numbers, booleans), the
    // same text as Call, the values and End, written at once without a call frame. Only where a
    // statement begins.
    template <class... TValues>
    void CallStatement(std::string_view name, std::string_view separator, TValues... values);
    // Ends the statement with ";" and its line.
    void End();
    // Ends the statement with ";"; the next statement follows on the same line until EndLine.
    void EndInLine();
    void EndLine();
    void Line(std::string_view text);
    // The comment line that heads an atom block (see AtomCommentLine).
    void AtomComment(std::string_view name);

    // The lines each statement goes to; none for a writer of its own text or of a binary file.
    TTextLines* LinesOut() const { return fLines; }
    // The text written by a writer of its own text.
    std::string_view Written() const { return fOwn.View(); }

private:
    // A text as its start and length: unlike a string_view it has no constructor, so a writer's
    // frames cost nothing until pushed (a writer is made for every saved atom).
    struct TTextRef {
        const char* Data;
        std::size_t Size;
        std::string_view View() const { return {Data, Size}; }
    };
    struct TFrame {
        int Count;
        int Written;
        TTextRef Separator;
        TTextRef Close;
        bool Parens;
    };
    static constexpr std::size_t kMaxDepth = 8;

    // Before the next argument: its Before text, or the separator after the first argument.
    void Open();
    void Push(int count, std::string_view separator, std::string_view close, bool parens);
    // After an argument: closes every call whose last parameter it was.
    void Done();
    // "[" + Value + "]".
    void PutLiteral(std::string_view value);
    // The statement ended in the own text goes to the binary file.
    void FlushThrough();
    // A value's text alone.
    void Put(long double value);
    void Put(std::int64_t value);
    void Put(std::uint32_t value) { Put(std::int64_t{value}); }
    void Put(bool value) { Put(std::int64_t{value ? 1 : 0}); }

    TTextBuffer fOwn;
    TTextBuffer* fOut = &fOwn;
    TTextLines* fLines = nullptr;
    TKQScriptWriter* fThrough = nullptr;
    std::array<TFrame, kMaxDepth> fFrames; // filled by Push before they are read
    std::size_t fDepth = 0;
    // What goes in front of the next argument: its Before text, else the separator of its call
    // after the call's first argument.
    std::string_view fNext;
};

// The members run for every argument, inline.

inline void TTextStatements::Open() {
    if (!fNext.empty()) {
        fOut->Append(fNext);
        fNext = {};
    }
}

// The frame is filled in place: a frame built on the stack and copied stalls on its partly
// written bytes.
inline void TTextStatements::Push(int count, std::string_view separator, std::string_view close,
                                  bool parens) {
    if (fDepth == kMaxDepth) throw std::logic_error("saved statements nest too deep");
    TFrame& frame = fFrames[fDepth++];
    frame.Count = count;
    frame.Written = 0;
    frame.Separator = {separator.data(), separator.size()};
    frame.Close = {close.data(), close.size()};
    frame.Parens = parens;
}

inline void TTextStatements::Done() {
    while (fDepth > 0) {
        TFrame& frame = fFrames[fDepth - 1];
        if (++frame.Written < frame.Count) {
            fNext = frame.Separator.View();
            return;
        }
        if (frame.Parens) {
            fOut->Append(frame.Close.View());
            fOut->Append(')');
        }
        --fDepth;
    }
}

inline void TTextStatements::Call(std::string_view name, int count, std::string_view separator,
                                  std::string_view close, std::string_view lead) {
    Open();
    fOut->Append(lead);
    fOut->Append(name);
    if (count == 0) return Done();
    fOut->Append('(');
    Push(count, separator, close, true);
}

inline void TTextStatements::Assign(std::string_view name) {
    Open();
    fOut->Append(name);
    fOut->Append(" := ");
    Push(1, {}, {}, false);
}

inline void TTextStatements::Put(std::int64_t value) {
    constexpr std::size_t kRoom = 20;
    char* at = fOut->Extend(kRoom);
    fOut->GiveBack(kRoom - static_cast<std::size_t>(std::to_chars(at, at + kRoom, value).ptr - at));
}

inline void TTextStatements::Integer(std::int64_t value) {
    Open();
    Put(value);
    Done();
}

template <class... TValues>
void TTextStatements::CallStatement(std::string_view name, std::string_view separator, TValues... values) {
    Open();
    fOut->Append(name);
    if constexpr (sizeof...(values) > 0) {
        fOut->Append('(');
        bool first = true;
        auto put = [&](auto value) {
            if (!first) fOut->Append(separator);
            first = false;
            Put(value);
        };
        (put(values), ...);
        fOut->Append(')');
    }
    End();
}

inline void TTextStatements::End() {
    if (fLines != nullptr) return fLines->EndLineWith(';');
    EndInLine();
}

inline void TTextStatements::EndInLine() {
    fOut->Append(';');
    if (fThrough != nullptr) FlushThrough();
}

inline void TTextStatements::EndLine() {
    if (fLines != nullptr) fLines->EndLine();
}

// A tree-icon text is script when it names no file and is one whole expression; otherwise it is a
// file name.
bool TreeIconIsExpression(const std::string& source);

// A text as script text that yields exactly Text (see above).
std::string ScriptTextConstant(std::string_view text);
// The comment line that heads an atom block; braces of the name become parentheses, so that no
// name ends the comment early or opens a section header.
std::string AtomCommentLine(std::string_view name);

// The calls that register a resource when the file runs and yield its number; "0" for a number
// that is not in its list. Indent follows every line break of the text form; the binary form carries
// the same parameters. Out is TTextStatements or the binary statement writer.
template <class TOut> void IconCall(TOut& out, std::int32_t id, std::string_view indent);
template <class TOut> void Model3DCall(TOut& out, std::int32_t id, std::string_view indent);
template <class TOut> void MaterialCall(TOut& out, std::int32_t id, std::string_view indent);
template <class TOut> void TextureCall(TOut& out, std::int32_t id, std::string_view indent);
template <class TOut> void SoundCall(TOut& out, std::int32_t id);

} // namespace kq
