#pragma once
// The tokenizer of definition texts: numbers, strings ('...' parts and #nn codes), identifiers and
// punctuation, with blanks, carriage returns and line feeds between them.

#include <cstddef>
#include <string>
#include <string_view>

namespace kq::gui {

enum class TTokenKind {
    End = 0,
    Number = 1,
    String = 2,
    Identifier = 3,
    Punctuation = 5,
    Control = 6,
    Error = 7
};

class TGuiTokenizer {
public:
    explicit TGuiTokenizer(std::string_view text) : Text_(text) {}

    TTokenKind Next(); // reads the next token
    TTokenKind Kind() const { return Kind_; }
    const std::string& Token() const { return Token_; } // the number, string value or identifier
    char Punctuation() const { return Punctuation_; }
    bool Is(char punctuation) const {
        return Kind_ == TTokenKind::Punctuation && Punctuation_ == punctuation;
    }
    bool IsIdentifier(std::string_view name) const;
    std::size_t Position() const { return Position_; }
    std::size_t TokenStart() const { return TokenStart_; }
    // Line breaks before the current position (CR, LF alone, or CR LF each count once).
    int Line() const;
    // Reads exactly Count bytes written as pairs of hexadecimal digits, with blanks and line breaks
    // anywhere between them; false when they are not there.
    bool ReadHex(std::size_t count, std::string& bytes);

private:
    bool ReadString();
    bool ReadNumber();
    void SkipBlanks();
    std::string_view Text_;
    std::size_t Position_ = 0;
    std::size_t TokenStart_ = 0;
    TTokenKind Kind_ = TTokenKind::End;
    std::string Token_;
    char Punctuation_ = 0;
};

bool IsLineBreak(char c);

} // namespace kq::gui
