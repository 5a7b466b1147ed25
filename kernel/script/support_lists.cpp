/*
 * Implements three vector-backed lists with different ordering rules. The statement collector is
 * steered by section headers: a header switches collecting on or off for the spans that follow.
 * The string list uses one binary search for both lookup and insertion, so the order it relies on
 * is kept by each sorted insertion. The parameter stack inserts and removes at a movable read
 * position rather than at its end, which lets calls nest while an outer call's parameter is being
 * evaluated.
 */
#include "kernel/script/support_lists.h"

#include <algorithm>
#include <stdexcept>

namespace kq {

namespace {

// The capacity of a full list after growing: 4 more while below 9, MiddleStep more up to 64, a
// quarter more above.
int GrownCapacity(int capacity, int middleStep) {
    if (capacity > 64) return capacity + capacity / 4;
    if (capacity > 8) return capacity + middleStep;
    return capacity + 4;
}

// The capacity is tracked apart from the vector's own, which reserve may make larger than asked.
template <typename T> void GrowWhenFull(std::vector<T>& items, int& capacity, int middleStep) {
    if (static_cast<int>(items.size()) < capacity) return;
    capacity = GrownCapacity(capacity, middleStep);
    items.reserve(static_cast<std::size_t>(capacity));
}

char UpperAscii(char ch) {
    return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
}

// The order of a sorted list: shorter texts first; texts of equal length compared byte by byte with
// ASCII letters folded to upper case.
int CompareSorted(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Compared as unsigned, so bytes above 127 sort behind ASCII on platforms where char is
        // signed too.
        auto x = static_cast<unsigned char>(UpperAscii(a[i]));
        auto y = static_cast<unsigned char>(UpperAscii(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

} // namespace

// ---- TCompileList

TCompileList::TCompileList(std::string sectionName)
    : sectionName_(std::move(sectionName)), collecting_(sectionName_.empty()) {}

// The name must match exactly, including case. Several sections of the same name are all
// collected, and statements ahead of the first header only when no name was given.
void TCompileList::OnSection(std::string_view name) {
    collecting_ = sectionName_.empty() || name == sectionName_;
}

void TCompileList::OnStatement(std::string_view span) {
    if (!collecting_ || span.empty()) return;
    GrowWhenFull(items_, capacity_, 16);
    items_.push_back(span);
}

std::string TCompileList::Statement(int index) const {
    return std::string(items_.at(static_cast<std::size_t>(index)));
}

// ---- TSimpleStringList

TSimpleStringList::TSimpleStringList(bool sorted, bool acceptDuplicates)
    : sorted_(sorted), acceptDuplicates_(acceptDuplicates) {}

const TSimpleStringList::Item& TSimpleStringList::At(int index) const {
    if (index < 0 || index >= Count()) throw std::out_of_range("List index out of bounds");
    return items_[static_cast<std::size_t>(index)];
}

const std::string& TSimpleStringList::Strings(int index) const {
    return At(index).Text;
}

std::intptr_t TSimpleStringList::Objects(int index) const {
    return At(index).Object;
}

void TSimpleStringList::PutString(int index, std::string text) {
    // Taken before the entry is deleted, so that the value can move along with the new text.
    std::intptr_t object = At(index).Object;
    if (!sorted_) {
        items_[static_cast<std::size_t>(index)].Text = std::move(text);
        return;
    }
    Delete(index);
    Add(std::move(text), object);
}

void TSimpleStringList::PutObject(int index, std::intptr_t object) {
    At(index);
    items_[static_cast<std::size_t>(index)].Object = object;
}

int TSimpleStringList::Add(std::string text, std::intptr_t object) {
    int index = Count();
    // Find has to run before the duplicate test because it also sets the insertion place. When the
    // text is already held and duplicates are refused, the existing entry keeps its value and the
    // new one is discarded.
    if (sorted_ && Find(text, index) && !acceptDuplicates_) return index;
    items_.insert(items_.begin() + index, Item{std::move(text), object});
    return index;
}

void TSimpleStringList::Insert(int index, std::string text, std::intptr_t object) {
    if (sorted_) throw std::logic_error("Operation not allowed on sorted list");
    if (index < 0 || index > Count()) throw std::out_of_range("List index out of bounds");
    items_.insert(items_.begin() + index, Item{std::move(text), object});
}

void TSimpleStringList::Delete(int index) {
    At(index);
    items_.erase(items_.begin() + index);
}

int TSimpleStringList::IndexOf(std::string_view s) const {
    if (sorted_) {
        int index = 0;
        return Find(s, index) ? index : -1;
    }
    auto hit = std::find_if(items_.begin(), items_.end(), [s](const Item& item) { return item.Text == s; });
    return hit == items_.end() ? -1 : static_cast<int>(hit - items_.begin());
}

bool TSimpleStringList::Find(std::string_view s, int& index) const {
    bool found = false;
    int low = 0;
    int high = Count() - 1;
    while (low <= high) {
        int probe = (low + high) / 2;
        int order = CompareSorted(items_[static_cast<std::size_t>(probe)].Text, s);
        if (order < 0) {
            low = probe + 1;
            continue;
        }
        high = probe - 1;
        // After a hit the search goes on to the left if duplicates are accepted: looking for B in
        // A, B, B, C hits index 1, then probes 0 and ends with low at 1, the first B. Without
        // duplicates, setting low to the hit ends the loop at once.
        if (order == 0) {
            found = true;
            if (!acceptDuplicates_) low = probe;
        }
    }
    index = low;
    return found;
}

// ---- TParameterBackup

void TParameterBackup::Push(PScriptNode node) {
    GrowWhenFull(items_, capacity_, 8);
    if (position_ >= Count()) position_ = Count();
    // With calls f, g and the position at 1, while a parameter of g is evaluated, pushing h gives
    // f, h, g and position 2. Pop then removes h and returns to position 1, leaving g in place for
    // Restore.
    items_.insert(items_.begin() + position_, node);
    ++position_;
}

void TParameterBackup::Pop() {
    if (items_.empty()) return; // a pop without a call to leave
    position_ = std::max(position_ - 1, 0);
    if (position_ < Count() - 1) {
        items_.erase(items_.begin() + position_);
    } else {
        items_.pop_back();
        position_ = Count();
    }
}

PScriptNode TParameterBackup::Take() {
    position_ = std::min(position_, Count());
    // The position stays at 0 here, so Restore should be paired only with a Take that returned a
    // call; otherwise it would move inward one call too far.
    if (position_ < 1) return nullptr;
    --position_;
    return items_[static_cast<std::size_t>(position_)];
}

void TParameterBackup::Restore() {
    position_ = std::min(position_ + 1, Count());
}

// Looks at the same call that Take would return, but leaves it in place; the position is only
// clamped to the list.
int TParameterBackup::TopParamCount() {
    position_ = std::min(position_, Count());
    if (position_ == 0) return 0;
    return items_[static_cast<std::size_t>(position_ - 1)]->ParamCount;
}

} // namespace kq
