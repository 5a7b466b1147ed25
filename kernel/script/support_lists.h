#pragma once
// Small lists of the interpreter: the collector of statement spans for running one section of a
// script text, the string list behind the function-name registry, and the parameter stack of
// user-defined function calls.

#include "kernel/script/script_node.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kq {

// Receives the statements and section headers of a script scan and keeps the spans of the statements
// of one section (of all statements when the section name is empty). The spans point into the scanned
// text, which must outlive the list.
class TCompileList {
public:
    explicit TCompileList(std::string sectionName = {});

    void OnSection(std::string_view name);
    void OnStatement(std::string_view span);

    // A copy of the text of statement Index (0-based).
    std::string Statement(int index) const;

    int Count() const { return static_cast<int>(items_.size()); }
    int Capacity() const { return capacity_; }
    bool Collecting() const { return collecting_; }
    const std::string& SectionName() const { return sectionName_; }

private:
    std::string sectionName_;
    bool collecting_;
    int capacity_ = 0;
    std::vector<std::string_view> items_;
};

// A list of texts with an attached value each, kept in insertion order or sorted. A sorted list is
// ordered by length first and then by the texts compared without regard to the case of ASCII letters;
// an unsorted list is searched exactly. Duplicates are only looked for in a sorted list: one that
// does not accept them ignores an Add of a text it holds.
class TSimpleStringList {
public:
    explicit TSimpleStringList(bool sorted = false, bool acceptDuplicates = false);

    int Count() const { return static_cast<int>(items_.size()); }
    bool Sorted() const { return sorted_; }
    bool AcceptsDuplicates() const { return acceptDuplicates_; }

    const std::string& Strings(int index) const;
    std::intptr_t Objects(int index) const;
    // Replaces the text of entry Index; a sorted list moves the entry (with its value) to its new place.
    void PutString(int index, std::string text);
    void PutObject(int index, std::intptr_t object);

    // Appends, or inserts at the Find position in a sorted list. The index of the entry; in a sorted
    // list without duplicates the index of the existing entry when the text is held already.
    int Add(std::string text, std::intptr_t object = 0);
    // Inserts before entry Index (0 to Count) of an unsorted list; a sorted list throws
    // std::logic_error.
    void Insert(int index, std::string text, std::intptr_t object = 0);
    void Delete(int index);
    void Clear() { items_.clear(); }

    // The index of S, -1 when absent: exact linear search when unsorted, Find when sorted.
    int IndexOf(std::string_view s) const;
    // Binary search of a sorted list. True on a hit; Index is then the hit (with duplicates accepted,
    // the first of the equal entries), otherwise the position where S would be inserted.
    bool Find(std::string_view s, int& index) const;

private:
    struct Item {
        std::string Text;
        std::intptr_t Object;
    };

    const Item& At(int index) const;

    bool sorted_;
    bool acceptDuplicates_;
    std::vector<Item> items_;
};

// The call nodes of the active user-function calls, with a read position: the body of a function
// reads its parameters from the call at the read position, and evaluating such a parameter moves the
// position one call outward for the time of the evaluation.
class TParameterBackup {
public:
    // Enters a new call at the read position (on top when the position is at the top).
    void Push(PScriptNode node);
    // Leaves the call at the read position (the top one when the position is at the top).
    void Pop();
    // Moves the read position one call outward and returns that call; nullptr when there is none.
    PScriptNode Take();
    // Moves the read position one call inward again.
    void Restore();
    // The parameter count of the call below the read position; 0 when there is none.
    int TopParamCount();

    int Count() const { return static_cast<int>(items_.size()); }
    int Position() const { return position_; }
    int Capacity() const { return capacity_; }
    PScriptNode Items(int index) const { return items_.at(static_cast<std::size_t>(index)); }

private:
    std::vector<PScriptNode> items_;
    int capacity_ = 0;
    int position_ = 0;
};

} // namespace kq
