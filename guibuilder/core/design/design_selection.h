#pragma once
// What the form designer shares with the Form Inspector: the definition being designed and the
// controls selected on it. The designer changes the selection and says so; the inspector writes
// property values into the selected controls and says which properties it changed.

#include <functional>
#include <vector>

namespace kq::gui {

struct TFormInfo;
struct TVariant;

class TDesignSelection {
public:
    // Control indexes: 0 the form, i the control at AllControls position i - 1; the first is the
    // primary one.
    void Select(TFormInfo* form, std::vector<int> controls) {
        Form_ = form;
        Controls_ = form != nullptr ? std::move(controls) : std::vector<int>{};
        if (SelectionChanged) SelectionChanged();
    }
    void Clear() { Select(nullptr, {}); }
    TFormInfo* Form() const { return Form_; }
    const std::vector<int>& Controls() const { return Controls_; }
    bool Empty() const { return Controls_.empty(); }

    // Called after Select; the inspector sets it.
    std::function<void()> SelectionChanged;
    // Called after the inspector wrote values of these property ids (or event code, id -1) into
    // the selected controls; the designer sets it to show them.
    std::function<void(const std::vector<int>& propertyIds)> ValuesChanged;
    // Set while a design window edits the form: a whole value of a property then goes into the
    // selected controls through the designer, which keeps names unique and its views current.
    std::function<void(int propertyId, const TVariant& value)> WriteValues;

private:
    TFormInfo* Form_ = nullptr;
    std::vector<int> Controls_;
};

} // namespace kq::gui
