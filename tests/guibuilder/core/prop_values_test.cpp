/*
 * Checks the value classes that keep a property's text together with the numbers read from it, and
 * spot-checks the category table. PropSingle holds one number and PropVertex3D three, joined by a
 * separator; setting the text derives the numbers, and setting the numbers makes the text. The
 * tests centre on input that cannot be converted: which kinds are ignored, read as 0 or raised as
 * an error.
 */
#include "guibuilder/core/kinds/prop_values.h"

#include <gtest/gtest.h>

namespace kq::gui {
namespace {

std::string Vertex(const char* x, const char* y, const char* z) {
    return std::string(x) + kVertexSeparator + y + kVertexSeparator + z;
}

TEST(PropSingle, KeepsTextAndValue) {
    PropSingle value("2.5");
    EXPECT_EQ(value.Value(), 2.5f);
    value.SetText("abc");
    EXPECT_EQ(value.Text(), "2.5");
    EXPECT_EQ(value.Value(), 2.5f);
    value.SetText("");
    EXPECT_EQ(value.Text(), "2.5");
    value.SetText("1e2");
    EXPECT_EQ(value.Text(), "1e2");
    EXPECT_EQ(value.Value(), 100.0f);
    // The text shows the stored single, not the decimal typed: 0.1 has no exact binary form and
    // appears with 15 digits, while 0.5 is exact.
    value.SetValue(0.1f);
    EXPECT_EQ(value.Text(), "0.100000001490116");
    value.SetValue(0.5f);
    EXPECT_EQ(value.Text(), "0.5");
    value.SetTextAndValue("seven", 3);
    EXPECT_EQ(value.Text(), "seven");
    EXPECT_EQ(value.Value(), 3.0f);
    // The constructor raises on a text that SetText would quietly ignore, since there is no
    // earlier value to keep.
    EXPECT_THROW(PropSingle("x"), EConvertError);
    EXPECT_THROW(PropSingle("1e99"), EConvertError);
}

TEST(PropVertex3D, ParsesComponents) {
    // A lone component is Z, and of two the first is X and the second Z. The fourth text is cut to
    // seven characters, which leaves four components, and its Z reads 0.
    const struct {
        std::string Text;
        TVector3 Vector;
        std::string X, Y, Z;
    } cases[] = {
        {Vertex("1", "2", "3"), {1, 2, 3}, "1", "2", "3"},
        {"5", {0, 0, 5}, "0", "0", "5"},
        {Vertex("1", "x", "3"), {1, 0, 3}, "1", "0", "3"},
        {Vertex("1", "2", Vertex("3", "4", "").c_str()).substr(0, 7), {1, 2, 0}, "1", "2", "0"},
        {std::string("4") + kVertexSeparator + "-1.5", {4, 0, -1.5f}, "4", "0", "-1.5"},
    };
    for (const auto& c : cases) {
        PropVertex3D vertex(c.Text);
        EXPECT_EQ(vertex.Text(), c.Text);
        EXPECT_EQ(vertex.Vector().X, c.Vector.X) << c.Text;
        EXPECT_EQ(vertex.Vector().Y, c.Vector.Y) << c.Text;
        EXPECT_EQ(vertex.Vector().Z, c.Vector.Z) << c.Text;
        EXPECT_EQ(vertex.XText() + "," + vertex.YText() + "," + vertex.ZText(), c.X + "," + c.Y + "," + c.Z);
    }
}

TEST(PropVertex3D, ComponentOutOfTheSingleRangeRaisesAndKeepsTheVertex) {
    // The largest single is about 3.4e38, so 1e39 is too big in whichever place it stands.
    for (const std::string& text : {Vertex("1e40", "2", "3"), Vertex("1", "-1e39", "3"), Vertex("1", "2", "1e39")}) {
        PropVertex3D vertex(Vertex("7", "8", "9"));
        EXPECT_THROW(vertex.SetText(text), EConvertError) << text;
        EXPECT_THROW(PropVertex3D{text}, EConvertError) << text;
        EXPECT_EQ(vertex.Text(), Vertex("7", "8", "9"));
        EXPECT_EQ(vertex.Vector().Z, 9.0f);
        EXPECT_EQ(vertex.ZText(), "9");
    }
}

TEST(PropVertex3D, SetVectorMakesTheTexts) {
    PropVertex3D vertex("");
    vertex.SetVector(0, -5, 0);
    EXPECT_EQ(vertex.Text(), Vertex("0", "-5", "0"));
}

TEST(Categories, SixteenInRegistrationOrder) {
    EXPECT_EQ(kCategories[9].LangText, 7010);
    // Bits do not follow the place in the table: entry 10 has bit 0 and entry 15 has bit 1.
    EXPECT_EQ(kCategories[10].Bit, 0);
    EXPECT_EQ(kCategories[15].Bit, 1);
    EXPECT_EQ(kCategories[15].LangText, 7016);
}

} // namespace
} // namespace kq::gui
