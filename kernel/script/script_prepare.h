#pragma once
// Text-level steps between Q7 Script source and the compiler: cutting a text into statements and
// sections, normalising one statement (blanks and comments out), and turning infix operators into
// calls of the operator built-ins. All are pure text functions that never report errors; malformed
// text yields text that the compiler rejects later.
//
// Lexical elements: a text literal is "[" ... "]" and nests; a comment is "{" ... "}" outside a
// literal and ends at the first "}"; a section header is "{{" name "}}"; ";" outside literals and
// comments separates statements.

#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kq {

// Thrown by the operator rewrite when a text nests deeper than its limit.
class ENestingTooDeep : public std::length_error {
public:
    using std::length_error::length_error;
};

inline constexpr int kUnlimitedNesting = std::numeric_limits<int>::max();

// Called with the name of each section header, exactly as written.
using TSectionCallback = std::function<void(std::string_view name)>;
// Called with each statement span; the span points into the scanned text and holds everything between
// the separators (comments, blanks, line breaks), and may be empty.
using TStatementCallback = std::function<void(std::string_view statement)>;

// Scans Text once, reporting statements and section headers in text order. Text before a header that
// is not ended by ";" is dropped without a report. An empty text reports nothing; otherwise the
// remainder after the last ";" is always reported, empty when the text ends with ";".
// A TCompileList receives the calls through std::bind_front(&TCompileList::OnSection, &list) and
// std::bind_front(&TCompileList::OnStatement, &list).
void ScanStatements(std::string_view text, const TSectionCallback& onSection,
                    const TStatementCallback& onStatement);

// Scans the statement that starts at Start of Text, reporting the section headers it meets (each
// moves Start behind it): the position of the ";" that ends the statement, or Text's size when the
// statement is the last one.
std::size_t ScanStatement(std::string_view text, std::size_t& start, const TSectionCallback& onSection);

// Normalises one statement: outside literals blank, tab, line feed and carriage return are dropped,
// comments are removed (an unclosed "{" alone is dropped, and so is a stray "}"); inside a literal a
// tab becomes a blank and a line feed is dropped.
void PrepareScriptText(std::string& text);
// The same into Out, whose old content goes; Out must not be the string that Text views.
void PrepareScriptText(std::string_view text, std::string& out);
// Where the prepared form of a text comes from: the position in the text of each of its characters,
// and the comments dropped whole (the positions of their "{" and "}").
struct TPreparedOrigins {
    std::vector<std::size_t> Characters;
    std::vector<std::pair<std::size_t, std::size_t>> Comments;
};
TPreparedOrigins PreparedOrigins(std::string_view text);

// The prefix form of Text: 'x:=a+1' becomes ':=(x,+(a,1))'. Operators ":=", ">=", "<=", "<>", ">",
// "<", "=", "&", "|", "^", "%" are split at their leftmost top-level occurrence in that order (each
// binds more loosely than the later ones and groups to the right); "*", "/", "-" and "+" form the
// arithmetic layer. A text with nothing to split comes back as it is.
// Each operator split costs one level of NestingLimit; a text that needs more is refused with
// ENestingTooDeep.
std::string RewriteOperators(std::string_view text, int nestingLimit = kUnlimitedNesting);

// T begins with "(" and the matching ")" is its last character: "(x)" and "((a)+1)", not "(a)+(b)".
bool EnclosedInParentheses(std::string_view t);

// One operator step: strips one pair of outer parentheses when they enclose the whole text
// and splits T at the leftmost top-level occurrence of Op into Op(left,right), both rewritten. True when
// T was split, or when T is a whole text literal (which is never split).
bool SplitAtOperator(std::string_view op, std::string& t, int nestingLimit = kUnlimitedNesting);

// The arithmetic layer: "*" and "/" bind more tightly than "-" and "+", all four group to the left.
// A number, also one in parentheses ('(-5)' gives "-5"), is not rewritten.
void RewriteArithmetic(std::string& t, int nestingLimit = kUnlimitedNesting);

} // namespace kq
