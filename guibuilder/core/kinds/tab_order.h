#pragma once
// The tab order of the windowed children of one parent, as 1-based places. A child keeps the order
// value it was last given; children with equal values (new controls carry their kind's default
// 32767, and files written before places were kept hold it too) stand in child order. Giving a
// child a place moves it there and numbers all of them 1 to n again.

#include <algorithm>
#include <vector>

namespace kq::gui {

// Siblings (in child order) in tab order.
template <class T, class TValueOf> std::vector<T*> InTabOrder(std::vector<T*> siblings, TValueOf valueOf) {
    std::stable_sort(siblings.begin(), siblings.end(), [&](const T* a, const T* b) { return valueOf(*a) < valueOf(*b); });
    return siblings;
}

template <class T, class TValueOf> int TabPlaceOf(const std::vector<T*>& siblings, const T& child, TValueOf valueOf) {
    const std::vector<T*> ordered = InTabOrder(siblings, valueOf);
    return static_cast<int>(std::find(ordered.begin(), ordered.end(), &child) - ordered.begin()) + 1;
}

// Puts Child at Place (limited to 1 .. the number of siblings) and stores every sibling's place.
template <class T, class TValueOf, class TStore>
void MoveInTabOrder(const std::vector<T*>& siblings, T& child, int place, TValueOf valueOf, TStore store) {
    std::vector<T*> ordered = InTabOrder(siblings, valueOf);
    std::erase(ordered, &child);
    const int at = std::clamp(place - 1, 0, static_cast<int>(ordered.size()));
    ordered.insert(ordered.begin() + at, &child);
    for (std::size_t i = 0; i < ordered.size(); ++i)
        store(*ordered[i], static_cast<int>(i) + 1);
}

} // namespace kq::gui
