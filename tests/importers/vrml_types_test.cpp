// Field values of the VRML reader read from their text, type and kind names, enumerants.

#include "importers/vrml/vrml_types.h"

#include <gtest/gtest.h>

namespace kq::vrml {
namespace {

using T = VRMLDataType;

TEST(VrmlTypes, NamesOfTypesAndKinds) {
    // The Int32 names are accepted on reading but map to the Long types, which are written back
    // under their own names, so this pair does not round-trip.
    EXPECT_EQ(StrToVRMLDataType("SFInt32"), T::SFLong);
    EXPECT_EQ(StrToVRMLDataType("MFInt32"), T::MFLong);
    EXPECT_EQ(StrToVRMLDataType("MFRotation"), T::MFRotation);
    EXPECT_EQ(VRMLDataTypeToStr(T::SFLong), "SFLong");
    EXPECT_EQ(VRMLDataTypeToStr(T::MFLong), "MFLong");
    EXPECT_EQ(StrToVRMLFieldKind("eventIn"), VRMLFieldKind::eventIn);
    EXPECT_EQ(StrToVRMLFieldKind("exposedField"), VRMLFieldKind::exposedField);
    const struct {
        const char* Name;
        // Chooses the function under test: true for field kinds, false for data types. Both
        // compare case, as "sfbool" and "Field" are refused.
        bool Kind;
        const char* Error;
    } bad[] = {
        {"sfbool", false, "'sfbool' is not a valid VRML datatype."},
        {"SFDouble", false, "'SFDouble' is not a valid VRML datatype."},
        {"Field", true, "'Field' is not a valid VRML fieldtype."},
    };
    for (const auto& c : bad) {
        try {
            if (c.Kind) StrToVRMLFieldKind(c.Name);
            else StrToVRMLDataType(c.Name);
            // Unlike FAIL, this lets the loop go on to the remaining names.
            ADD_FAILURE() << c.Name;
        } catch (const EVRML& e) {
            EXPECT_STREQ(e.what(), c.Error);
        }
    }
}

TEST(VrmlTypes, FloatValuesFromText) {
    const struct {
        T Type;
        const char* Text;
        // Rotations are stored with the angle first. A single SFRotation is also turned into
        // degrees, so "0 1 0 1.5707963" becomes 90 0 1 0, while MFRotation keeps radians. In
        // lists, commas and blanks both separate numbers, and a lone element needs no brackets.
        std::vector<float> Floats;
    } cases[] = {
        {T::SFColor, " 1 0.5 0\r\n", {1, 0.5f, 0}},
        {T::SFVec3f, "1e2 -2 .5", {100, -2, 0.5f}},
        {T::SFVec2f, "3 4 5", {3, 4}},
        {T::SFFloat, "2.25", {2.25f}},
        {T::SFRotation, "0 1 0 1.5707963", {90, 0, 1, 0}},
        {T::MFRotation, "0 1 0 1.5707963", {1.5707963f, 0, 1, 0}},
        {T::MFRotation, "[ 1 0 0 3, 0 0 1 0.5 ]", {3, 1, 0, 0, 0.5f, 0, 0, 1}},
        {T::MFVec3f, "[ 1 0 0, 0 1 0 ]", {1, 0, 0, 0, 1, 0}},
        {T::MFVec3f, "[ 1 0 0 0 1 0 ]", {1, 0, 0, 0, 1, 0}},
        {T::MFColor, "[]", {}},
        {T::MFVec2f, "[0 0, 1 0,\n 1 1,]", {0, 0, 1, 0, 1, 1}},
        {T::MFFloat, "[ 1, 2 3 ]", {1, 2, 3}},
        {T::MFTime, "4.5", {4.5f}},
        {T::SFMatrix, "1 0 0 0 0 1 0 0 0 0 1 0 5 6 7 1", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1}},
    };
    for (const auto& c : cases) {
        const VRMLValue v = StrToVRMLValue(c.Type, c.Text);
        // The sizes must agree before the loop indexes both vectors.
        ASSERT_EQ(v.Floats.size(), c.Floats.size()) << c.Text;
        for (std::size_t i = 0; i < c.Floats.size(); ++i) EXPECT_NEAR(v.Floats[i], c.Floats[i], 1e-4) << c.Text;
    }
    // The count is of elements, not floats: 6 floats at 3 for each vector make 2.
    EXPECT_EQ(VRMLCount(T::MFVec3f, StrToVRMLValue(T::MFVec3f, "[ 1 0 0, 0 1 0 ]")), 2u);
}

TEST(VrmlTypes, BoolsLongsTimesAndStrings) {
    for (const char* yes : {"TRUE", "true", "True", "1"}) EXPECT_TRUE(StrToVRMLValue(T::SFBool, yes).Bool) << yes;
    for (const char* no : {"FALSE", "false", "0"}) EXPECT_FALSE(StrToVRMLValue(T::SFBool, no).Bool) << no;
    EXPECT_EQ(StrToVRMLValue(T::SFLong, "-12").Long, -12);
    EXPECT_EQ(StrToVRMLValue(T::SFLong, "0x1F").Long, 31);
    // A leading $ marks hexadecimal just as 0x does, so $ff is 255.
    EXPECT_EQ(StrToVRMLValue(T::SFLong, "$ff").Long, 255);
    EXPECT_EQ(StrToVRMLValue(T::MFLong, "[ 1, 2, 3 ]").Longs, (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(StrToVRMLValue(T::MFLong, "[1 2 3]").Longs, (std::vector<std::int32_t>{1, 2, 3}));
    // The -1 entries are kept as ordinary values: 6 indices and 2 of them give 8.
    EXPECT_EQ(StrToVRMLValue(T::MFLong, "[0 1 2 -1,3 4 5 -1]").Longs.size(), 8u);
    // Times keep their precision: a date in seconds does not fit a single.
    EXPECT_DOUBLE_EQ(StrToVRMLValue(T::SFTime, "1700000000.25").Time, 1700000000.25);
    // Quoted text loses its outer quotes and the backslashes before inner ones; text without
    // quotes, as in the next check, is taken whole with its blanks.
    EXPECT_EQ(StrToVRMLValue(T::SFString, "\"say \\\"hi\\\"\"").Strings, std::vector<std::string>{"say \"hi\""});
    EXPECT_EQ(StrToVRMLValue(T::SFString, "plain words").Strings, std::vector<std::string>{"plain words"});
    // A comma inside quotes is part of the string, and the case of letters is kept.
    EXPECT_EQ(StrToVRMLValue(T::MFString, "[ \"a, b\" \"c\", \"Wood.PNG\" ]").Strings,
              (std::vector<std::string>{"a, b", "c", "Wood.PNG"}));
    EXPECT_EQ(StrToVRMLValue(T::MFString, "\"one\"").Strings, std::vector<std::string>{"one"});
    EXPECT_TRUE(StrToVRMLValue(T::MFNode, "NULL").Nodes.empty());
    EXPECT_TRUE(StrToVRMLValue(T::MFNode, "[]").Nodes.empty());
    EXPECT_TRUE(StrToVRMLValue(T::SFNode, "NULL").Nodes.empty());
}

TEST(VrmlTypes, ImagePixelsLowBytesFirst) {
    // With 3 components each pixel gives 3 bytes, lowest first: 16711680 is 0xFF0000 and becomes
    // 0, 0, 0xFF, and 65280 is 0x00FF00 and becomes 0, 0xFF, 0.
    const VRMLValue v = StrToVRMLValue(T::SFImage, "2 1 3 16711680 65280");
    EXPECT_EQ(v.Image.Width, 2);
    EXPECT_EQ(v.Image.Height, 1);
    EXPECT_EQ(v.Image.Pixels, (std::vector<std::uint8_t>{0, 0, 0xFF, 0, 0xFF, 0}));
    EXPECT_EQ(StrToVRMLValue(T::SFImage, "1 1 3 0xFF8000").Image.Pixels, (std::vector<std::uint8_t>{0, 0x80, 0xFF}));
    // Pixels beyond width x height are not read.
    EXPECT_EQ(StrToVRMLValue(T::SFImage, "1 1 1 0x12 0x34").Image.Pixels, std::vector<std::uint8_t>{0x12});
    // Any number of components is read; beyond four no texture takes the image, and its pixels
    // keep no bytes, however many components it claims.
    for (const char* text : {"1 1 5 0x04030201", "2 1051 33888007 1 2"}) {
        // In the second text 2 x 1051 x 33888007 is over 71 billion, more than 32 bits hold, so a
        // byte count taken from the claimed size would overflow.
        const VRMLValue many = StrToVRMLValue(T::SFImage, text);
        EXPECT_GT(many.Image.Components, 4) << text;
        EXPECT_TRUE(many.Image.Pixels.empty()) << text;
    }
    // An image larger than a texture of 4096 x 4096 four-component pixels is refused, not allocated.
    EXPECT_EQ(StrToVRMLValue(T::SFImage, "4096 4096 4 1").Image.Pixels.size(), 4u);
    EXPECT_THROW(StrToVRMLValue(T::SFImage, "4097 4096 4 1"), EVRML);
    // 65536 x 65536 is 2 to the power 32, which wraps to 0 in 32 bits; the size has to be checked
    // in wider arithmetic or this image would pass.
    EXPECT_THROW(StrToVRMLValue(T::SFImage, "65536 65536 1 1"), EVRML);
}

TEST(VrmlTypes, BadTextNamesTextAndType) {
    const struct {
        T Type;
        const char* Text;
        // The message quotes the text without its outer blanks, so " 1,5 " is reported as (1,5). A
        // comma is no decimal sign, and an incomplete last element, as in "[1 0 0, 1 0]", makes
        // the whole list fail.
        const char* Error;
    } cases[] = {
        {T::SFBool, "yes", "Could not convert string (yes) to VRML value of datatype SFBool."},
        {T::SFLong, " 1,5 ", "Could not convert string (1,5) to VRML value of datatype SFLong."},
        {T::SFColor, "1 0", "Could not convert string (1 0) to VRML value of datatype SFColor."},
        {T::SFFloat, "1,5", "Could not convert string (1,5) to VRML value of datatype SFFloat."},
        {T::MFLong, "[1 two]", "Could not convert string ([1 two]) to VRML value of datatype MFLong."},
        {T::MFVec3f, "[1 0 0, 1 0]", "Could not convert string ([1 0 0, 1 0]) to VRML value of datatype MFVec3f."},
        {T::MFNode, "Group", "Could not convert string (Group) to VRML value of datatype MFNode."},
        {T::SFImage, "2 1", "Could not convert string (2 1) to VRML value of datatype SFImage."},
        {T::MFString, "[\"open", "Could not convert string ([\"open) to VRML value of datatype MFString."},
        {T::SFTime, "", "Could not convert string () to VRML value of datatype SFTime."},
    };
    for (const auto& c : cases) {
        try {
            StrToVRMLValue(c.Type, c.Text);
            ADD_FAILURE() << c.Text;
        } catch (const EVRML& e) {
            EXPECT_STREQ(e.what(), c.Error);
        }
    }
    // A matrix needs 16 numbers: 15 are refused, and of 17 the last is dropped.
    EXPECT_THROW(VRMLMatrix(std::vector<float>(15)), EVRML);
    EXPECT_EQ(VRMLMatrix(std::vector<float>(17, 2)).Floats.size(), 16u);
}

TEST(VrmlTypes, EnumerantCodes) {
    const VRMLEnumerants enumerants = {MakeVRMLEnumerant("justification", {"LEFT", "center", "RIGHT"})};
    // Codes are single bits that start at 4 and double with the position in the list: position 0
    // gives 4, position 1 gives 8, position 2 gives 16.
    EXPECT_EQ(FindVRMLEnumValue(enumerants, "justification", "LEFT"), 4);
    EXPECT_EQ(FindVRMLEnumValue(enumerants, "justification", "center"), 8);
    // Case is ignored, so "Right" finds "RIGHT".
    EXPECT_EQ(FindVRMLEnumValue(enumerants, "justification", "Right"), 16);
    // An enumerant that is not in the list gives 0 without an error, whereas an unknown value of a
    // listed one throws.
    EXPECT_EQ(FindVRMLEnumValue(enumerants, "parts", "ALL"), 0);
    try {
        FindVRMLEnumValue(enumerants, "justification", "middle");
        FAIL();
    } catch (const EVRML& e) {
        // The value appears in upper case in the message although "middle" was passed; the name of
        // the enumerant stays as given.
        EXPECT_STREQ(e.what(), "Could not find value MIDDLE of enumerant justification.");
    }
}

} // namespace
} // namespace kq::vrml
