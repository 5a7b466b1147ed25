#pragma once
// Code completion and the script word overview: the words offered for a prefix, the call form of a
// function, the overview's lists and the details of one word. Qt-free; the windows only show them.

#include <string>
#include <string_view>
#include <vector>

namespace kq {

class TInterpreter;

// The visible functions that begin with Prefix (ignoring case) in alphabetical order, then the
// script variables and named constants that begin with it, in the order of the variable list.
std::vector<std::string> CollectCompletionWords(const TInterpreter* interpreter, std::string_view prefix);

// The call form of a function from its parameter counts: "Name(e1{,e2,e3})" and the like.
std::string SyntaxSkeleton(const std::string& name, int minParams, int maxParams);

// The help topic of a word: operators have names of their own.
std::string HelpTopicOfWord(const std::string& word);

// The lists of the overview's combo boxes: categories that hold a visible function or a named
// constant, and the creators of the functions in order of first appearance.
std::vector<std::string> OverviewCategories(const TInterpreter& interpreter);
std::vector<std::string> OverviewCreators(const TInterpreter& interpreter);

// The overview's word list, sorted: visible functions of Category and Creator (empty for all) whose
// names begin with Prefix, then the named constants of Category (never of all categories).
std::vector<std::string> OverviewWords(const TInterpreter& interpreter, const std::string& category,
                                       const std::string& creator, const std::string& prefix);

// What the overview shows of one word.
struct TWordDetails {
    bool Found = false;
    bool IsConstant = false;
    int Index = -1; // function id - 1, or index among the named constants
    std::string Word, Syntax, Example, Category, Creator, Description;
    bool Settable = false;
};
TWordDetails DescribeWord(const TInterpreter& interpreter, const std::string& word);

// The index after stepping Direction (-1 or +1) from Index in a list of Count words, wrapping round.
int StepWordIndex(int index, int direction, int count);

} // namespace kq
