#pragma once
// Number and vertex values of the visualisation panels: each keeps the exact text it was given
// beside its single-precision value. And the sixteen categories under which the inspector groups
// properties (attributes) and events (behaviour).

#include <stdexcept>
#include <string>

namespace kq::gui {

// A text that is not a number, or a number outside the single-precision range.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The text of a single widened exactly: at most 15 significant digits, "." as the point.
std::string SingleText(float value);

class PropSingle {
public:
    explicit PropSingle(const std::string& text); // throws EConvertError
    void SetText(const std::string& text);        // keeps the old value when text is not a number
    void SetTextAndValue(const std::string& text, float value);
    void SetValue(float value);
    const std::string& Text() const { return Text_; }
    float Value() const { return Value_; }

private:
    std::string Text_;
    float Value_ = 0;
};

// Separates the three component texts of a vertex text.
inline constexpr char kVertexSeparator = '\x01';

struct TVector3 {
    float X = 0, Y = 0, Z = 0;
};

class PropVertex3D {
public:
    explicit PropVertex3D(const std::string& text) { SetText(text); } // throws EConvertError
    // A component that is no number reads 0; one outside the single range raises EConvertError
    // and leaves the vertex as it was.
    void SetText(const std::string& text);
    void SetVector(float x, float y, float z);
    const std::string& Text() const { return Text_; }
    TVector3 Vector() const { return Vector_; }
    const std::string& XText() const { return XText_; }
    const std::string& YText() const { return YText_; }
    const std::string& ZText() const { return ZText_; }

private:
    std::string Text_, XText_, YText_, ZText_;
    TVector3 Vector_;
};

enum class TCategoryGroup { Attributes, Behaviour };

struct TCategory {
    TCategoryGroup Group;
    int Bit;
    int LangText;
};

// The categories in registration order: attribute bits 0 to 9, then the behaviour bits.
inline constexpr TCategory kCategories[16] = {
    {TCategoryGroup::Attributes, 0, 7001}, {TCategoryGroup::Attributes, 1, 7002},
    {TCategoryGroup::Attributes, 2, 7003}, {TCategoryGroup::Attributes, 3, 7004},
    {TCategoryGroup::Attributes, 4, 7005}, {TCategoryGroup::Attributes, 5, 7006},
    {TCategoryGroup::Attributes, 6, 7007}, {TCategoryGroup::Attributes, 7, 7008},
    {TCategoryGroup::Attributes, 8, 7009}, {TCategoryGroup::Attributes, 9, 7010},
    {TCategoryGroup::Behaviour, 0, 7011},  {TCategoryGroup::Behaviour, 2, 7012},
    {TCategoryGroup::Behaviour, 3, 7013},  {TCategoryGroup::Behaviour, 4, 7014},
    {TCategoryGroup::Behaviour, 5, 7015},  {TCategoryGroup::Behaviour, 1, 7016},
};

} // namespace kq::gui
