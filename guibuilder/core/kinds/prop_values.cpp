#include "guibuilder/core/kinds/prop_values.h"

#include <cmath>
#include <limits>
#include <utility>

#include "kernel/base/number_text.h"

namespace kq::gui {

namespace {

// The number of Text as a single; false when Text is not a number as a whole.
bool ReadSingle(const std::string& text, float& value) {
    long double number = 0;
    if (!ReadNumber(text, number)) return false;
    if (std::fabs(number) > std::numeric_limits<float>::max())
        throw EConvertError("'" + text + "' is not a valid floating point value");
    value = static_cast<float>(number);
    return true;
}

// Takes the text before the first separator, and the separator, out of Rest; the empty text, Rest
// left whole, when there is no separator.
std::string TakeComponent(std::string& rest) {
    const std::size_t separator = rest.find(kVertexSeparator);
    if (separator == std::string::npos) return {};
    std::string component = rest.substr(0, separator);
    rest.erase(0, separator + 1);
    return component;
}

// A component text that is not a number as a whole becomes "0"; a number outside the single range
// raises EConvertError.
std::string CheckedComponent(const std::string& text, float& value) {
    if (ReadSingle(text, value)) return text;
    value = 0;
    return "0";
}

} // namespace

std::string SingleText(float value) {
    return FormatShortest(static_cast<long double>(static_cast<double>(value)));
}

PropSingle::PropSingle(const std::string& text) {
    if (!ReadSingle(text, Value_)) throw EConvertError("'" + text + "' is not a valid floating point value");
    Text_ = text;
}

void PropSingle::SetText(const std::string& text) {
    if (text.empty()) return;
    float value = 0;
    try {
        if (!ReadSingle(text, value)) return;
    } catch (const EConvertError&) {
        return;
    }
    Value_ = value;
    Text_ = text;
}

void PropSingle::SetTextAndValue(const std::string& text, float value) {
    Text_ = text;
    Value_ = value;
}

void PropSingle::SetValue(float value) {
    Value_ = value;
    Text_ = SingleText(value);
}

// Every component is read before anything is stored, so that a component outside the single range
// leaves text and vector as they were instead of a new text beside the numbers it held.
void PropVertex3D::SetText(const std::string& text) {
    std::string rest = text;
    const std::string x = TakeComponent(rest);
    const std::string y = TakeComponent(rest);
    TVector3 vector;
    std::string xText = CheckedComponent(x, vector.X);
    std::string yText = CheckedComponent(y, vector.Y);
    std::string zText = CheckedComponent(rest, vector.Z);
    XText_ = std::move(xText);
    YText_ = std::move(yText);
    ZText_ = std::move(zText);
    Vector_ = vector;
    Text_ = text;
}

void PropVertex3D::SetVector(float x, float y, float z) {
    Vector_ = {x, y, z};
    XText_ = SingleText(x);
    YText_ = SingleText(y);
    ZText_ = SingleText(z);
    Text_ = XText_ + kVertexSeparator + YText_ + kVertexSeparator + ZText_;
}

} // namespace kq::gui
