/*
 * Checks two conversions to text: a model transformation to nine number texts and back, where one
 * unreadable text empties the whole result, and a table of file types to the filter of a file
 * dialog.
 */
#include "kernel/documents/resource_editing.h"

#include <gtest/gtest.h>

#include "kernel/documents/resource_lists.h"

namespace kq {
namespace {

TEST(ResourceEditing, TransformationTextsHaveFiveDecimalsAndReadBack) {
    // 1.5 and 0.25 are exact in binary and fit in five decimals, so the round trip loses nothing.
    const TModelTransformation t{{1.5f, 0, -2}, {1, 1, -1}, {-90, 0, 0.25f}};
    const TTransformationTexts texts = StandardTransformationTexts(t);
    EXPECT_EQ(texts, (TTransformationTexts{"1.50000", "0.00000", "-2.00000", "1.00000", "1.00000", "-1.00000",
                                           "-90.00000", "0.00000", "0.25000"}));
    const std::optional<TModelTransformation> read = ReadStandardTransformation(texts);
    ASSERT_TRUE(read);
    EXPECT_TRUE(SameStandardTransformation(*read, t));
}

TEST(ResourceEditing, ATextThatIsNoNumberSpoilsTheTransformation) {
    for (const char* bad : {"", "1,5", "abc", "2x", "--1"}) {
        SCOPED_TRACE(bad);
        TTransformationTexts texts{"0", "0", "0", "1", "1", "1", "0", "0", "0"};
        texts[4] = bad;
        EXPECT_FALSE(ReadStandardTransformation(texts));
    }
    // An exponent, a sign and a missing leading zero are all accepted.
    EXPECT_TRUE(ReadStandardTransformation({"0", "0", "0", "1E1", "-0.5", ".5", "0", "0", "0"}));
}

TEST(ResourceEditing, TheFilterListsAllPatternsFirstAndThenEachRow) {
    // Commas stay in a row's caption but become semicolons in its patterns; the combined row also
    // ends with a semicolon.
    const std::array<R3DFileType, 2> rows{{{"*.a,*.b", "", "AB", {}}, {"*.c", "", "C", {}}}};
    EXPECT_EQ(FileTypeFilter("All things", rows), "All things|*.a;*.b;*.c;|AB (*.a,*.b)|*.a;*.b|C (*.c)|*.c|");
    EXPECT_EQ(FileTypeFilter("All 3D models", k3DFileTypes),
              "All 3D models|*.wrl;*.3ds;*.dxf;|VRML (*.wrl)|*.wrl|3DS (*.3ds)|*.3ds|DXF (*.dxf)|*.dxf|");
}

} // namespace
} // namespace kq
