// The VRML reader: headers, node trees of both versions, field values over lines, DEF and USE,
// prototypes (local and external), routes, script fields and the messages of broken files.

#include "importers/vrml/vrml_parser.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <iterator>

#include "tests/importers/dxf_test_support.h"

namespace kq::vrml {
namespace {

using T = VRMLDataType;

// Writes VRML text to files in a temporary folder, loads them with the real reader and checks the
// resulting scene or the message of the exception. Most tests share one Scene, and loading again
// replaces its content, so a loop can run many cases through it. Error turns a failed load into
// its message without the leading file name, which keeps the expected texts independent of the
// folder. Helper files, such as those of external prototypes, must be written before the scene
// that refers to them is loaded.
class VrmlParserTest : public ::testing::Test {
protected:
    // An EVRML from the reader passes through to the caller. The returned reference is the
    // fixture's own Scene, so its nodes are replaced by the next call.
    TVRML& Load(const std::string& text, const std::string& name = "scene.wrl") {
        Scene.LoadFromFile(Folder.Write(name, text));
        return Scene;
    }
    // The message of loading Text as scene.wrl, without the file's name in quotes that leads every
    // parse error.
    std::string Error(const std::string& text) {
        try {
            Load(text);
        } catch (const EVRML& e) {
            return WithoutFileName(e.what());
        }
        // A file that loads without trouble gives this fixed text, so a comparison with an
        // expected message fails readably.
        return "no error";
    }
    std::string WithoutFileName(const std::string& message) const {
        // Only the exact path of scene.wrl at the very start is cut off. A message that leads with
        // another file, or has no such prefix, comes back unchanged.
        const std::string named = "\"" + (Folder.Path / "scene.wrl").string() + "\": ";
        return message.rfind(named, 0) == 0 ? message.substr(named.size()) : message;
    }
    // Files of one test share this folder, so a relative url such as Parts.wrl is found beside the
    // scene.
    dxf::test::TempFolder Folder;
    TVRML Scene;
};

const std::string kV2 = "#VRML V2.0 utf8\n";
const std::string kV1 = "#VRML V1.0 ascii\n";

TEST_F(VrmlParserTest, VersionTwoNodesAreRootsAndNodeValuesAreChildren) {
    // The two empty lines show that the header need not be the first line of the file.
    Load("\n\n" + kV2 + "DEF T1 Transform {\n translation 1 2 3 # moved\n children [\n"
         "  Shape { geometry DEF B Box { size 2 2 2 } }\n"
         "  Shape { appearance Appearance { material Material { diffuseColor 1 0 0 } } geometry USE B }\n ]\n}\n");
    EXPECT_EQ(Scene.Version, 2);
    ASSERT_EQ(Scene.Roots.size(), 1u);
    TVRMLNode& t = *Scene.Roots[0];
    EXPECT_EQ(t.Description(), "(type: Transform; name: T1)");
    EXPECT_EQ(t.GetProperty("translation").Floats, (std::vector<float>{1, 2, 3}));
    const std::vector<TVRMLNode*> shapes = t.GetChildren();
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_EQ(t.Children.size(), 2u);
    TVRMLNode* box = Scene.FindNode("B");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetProperty("size").Floats, (std::vector<float>{2, 2, 2}));
    // The used box is the second shape's geometry and one of its children as well.
    EXPECT_EQ(shapes[1]->GetProperty("geometry").Nodes.at(0).get(), box);
    EXPECT_EQ(shapes[1]->Children.back().get(), box);
    TVRMLNode* material = shapes[1]->GetProperty("appearance").Nodes.at(0)->GetProperty("material").Nodes.at(0).get();
    EXPECT_EQ(material->GetProperty("diffuseColor").Floats, (std::vector<float>{1, 0, 0}));
    // The six are Transform, two Shapes, Box, Appearance and Material. USE B refers to the
    // existing box and adds nothing to the counter.
    EXPECT_EQ(Scene.NodeCounter, 6);
}

TEST_F(VrmlParserTest, VersionOneNodesHangBelowOneImplicitSeparator) {
    Load(kV1 + "Separator {\n Material { diffuseColor [ 1 0 0, 0 1 0 ] }\n"
               " Coordinate3 { point [ 0 0 0, 1 0 0,\n 0 1 0 ] }\n"
               " IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] }}\nCube { width 3 }\n");
    // Separator and Cube both stand at the top of the file, yet there is one root: a Separator
    // made by the reader that holds them as children.
    ASSERT_EQ(Scene.Roots.size(), 1u);
    TVRMLNode& root = *Scene.Roots[0];
    EXPECT_EQ(root.TypeName(), "Separator");
    ASSERT_EQ(root.Children.size(), 2u);
    EXPECT_EQ(root.Children[1]->TypeName(), "Cube");
    TVRMLNode& separator = *root.Children[0];
    ASSERT_EQ(separator.Children.size(), 3u);
    // Six floats in diffuseColor make two colours, and so two materials.
    EXPECT_EQ(separator.Children[0]->GetMaterialCount(), 2);
    EXPECT_EQ(separator.Children[1]->GetProperty("point").Floats.size(), 9u);
    EXPECT_EQ(separator.Children[2]->GetProperty("coordIndex").Longs, (std::vector<std::int32_t>{0, 1, 2, -1}));
    // The face set has no points of its own. The lookup goes to the Coordinate3 before it, so this
    // also checks that the reader keeps the children in file order.
    EXPECT_EQ(separator.Children[2]->GetCoordinate(2), (std::array<float, 3>{0, 1, 0}));
}

TEST_F(VrmlParserTest, ValuesOfEveryFormReachTheirFields) {
    Load(kV1 + "FontStyle { family TYPEWRITER style ( BOLD | ITALIC ) }\nCone { parts (SIDES|TOP) }\n"
               "MatrixTransform { matrix 2 0 0 0\n 0 2 0 0\n 0 0 2 0\n 0 0 0 1 }\n"
               "Texture2 { image 2 1 3\n 0xFF0000 0x00FF00 wrapS CLAMP }\nAsciiText { string \"a # b\" }\n"
               "Material { shininess ~ transparency 0.5 }\n");
    const std::vector<TVRMLNodeRef>& nodes = Scene.Roots[0]->Children;
    ASSERT_EQ(nodes.size(), 6u);
    EXPECT_EQ(nodes[0]->GetProperty("family").Long, 32);
    // The names in parentheses are combined bit by bit, so BOLD and ITALIC give 16 | 32, which is
    // 48. The Cone shows the same without blanks around the bar.
    EXPECT_EQ(nodes[0]->GetProperty("style").Long, 16 | 32);
    EXPECT_EQ(nodes[1]->GetProperty("parts").Long, 4 | 16);
    // Item 10 is row 2, column 2 of the 4 by 4 matrix, counted from 0 as 2 * 4 + 2. It stands on
    // the third line of the value, so all the lines before it must have been joined.
    EXPECT_EQ(nodes[2]->GetProperty("matrix").Floats.at(10), 2);
    const TVRMLImage& image = nodes[3]->GetProperty("image").Image;
    EXPECT_EQ(image.Width, 2);
    // The bytes of a pixel are stored blue first: 0xFF0000 becomes 0, 0, 0xFF. Both pixels have
    // three components, which makes six bytes for the 2 by 1 image.
    EXPECT_EQ(image.Pixels, (std::vector<std::uint8_t>{0, 0, 0xFF, 0, 0xFF, 0}));
    EXPECT_EQ(nodes[3]->GetProperty("wrapS").Long, 8);
    EXPECT_EQ(nodes[4]->GetProperty("string").Strings, (std::vector<std::string>{"a # b"}));
    // A tilde after the value marks the field as ignored, and here the default of 0.2 stays in
    // place. The field after it is still read.
    EXPECT_FLOAT_EQ(nodes[5]->GetProperty("shininess").Floats.at(0), 0.2f);
    EXPECT_FLOAT_EQ(nodes[5]->GetProperty("transparency").Floats.at(0), 0.5f);
}

TEST_F(VrmlParserTest, StringsAndListsRunOverLinesAndKeepEscapedQuotes) {
    Load(kV2 + "WorldInfo { title \"say \\\"hi\\\"\" info [ \"one\",\n \"two # not a comment\" ] }\n"
               "Anchor { url \"http://x/#y\" description \"multi\nline\" }\n");
    EXPECT_EQ(Scene.Roots[0]->GetProperty("title").Strings, (std::vector<std::string>{"say \"hi\""}));
    EXPECT_EQ(Scene.Roots[0]->GetProperty("info").Strings, (std::vector<std::string>{"one", "two # not a comment"}));
    EXPECT_EQ(Scene.Roots[1]->GetProperty("url").Strings, (std::vector<std::string>{"http://x/#y"}));
    // The line break inside the quotes becomes a single blank.
    EXPECT_EQ(Scene.Roots[1]->GetProperty("description").Strings, (std::vector<std::string>{"multi line"}));
}

// A quoted string is read whole wherever it stands: brackets, braces, '#' and escaped quotes inside
// it end nothing, on one line or over several, and the field after it is read as usual.
TEST_F(VrmlParserTest, QuotedStringsAreReadWholeWhereverTheyStand) {
    struct TCase {
        const char* Url; // the url field of a Script
        std::vector<std::string> Strings;
    };
    // In a string over several lines the leading blanks of each line go and each break becomes one
    // blank, so the third case ends in a blank from its last break. An escaped quote loses its
    // backslash, while a doubled backslash stays doubled in the value.
    const TCase cases[] = {
        {"url [ \"javascript: a[i] = b[0];\" ]", {"javascript: a[i] = b[0];"}},
        {"url [ \"javascript: s = \\\"]\\\";\" \"x.js\" ]", {"javascript: s = \"]\";", "x.js"}},
        {"url [\n \"javascript:\n function f(v) {\n  a[0] = v; // \\\"#fff\\\"\n }\n\" ]",
         {"javascript: function f(v) { a[0] = v; // \"#fff\" } "}},
        {"url \"javascript: x = a[1]; y = \\\"}\\\";\"", {"javascript: x = a[1]; y = \"}\";"}},
        // A backslash before the closing quote is itself escaped: the string ends there.
        {"url [ \"dir\\\\\" \"b]\" ]", {"dir\\\\", "b]"}},
        {"url \"dir\\\\\"", {"dir\\\\"}},
    };
    for (const TCase& c : cases) {
        try {
            // The directOutput field and the Group after the Script are probes. If the string
            // ended too early or too late, the field would be misread or the number of roots would
            // not be 2.
            Load(kV2 + "DEF S Script {\n " + c.Url + "\n directOutput TRUE\n}\nGroup { }\n");
            EXPECT_EQ(Scene.Roots.at(0)->GetProperty("url").Strings, c.Strings) << c.Url;
            EXPECT_TRUE(Scene.Roots.at(0)->GetProperty("directOutput").Bool) << c.Url;
            EXPECT_EQ(Scene.Roots.size(), 2u) << c.Url;
        } catch (const EVRML& e) {
            ADD_FAILURE() << c.Url << ": " << e.what();
        }
    }
    // An external prototype's url list holds quoted brackets the same way.
    Folder.Write("a[1].wrl", kV2 + "PROTO P [ ] { Group { } }\n");
    Load(kV2 + "EXTERNPROTO P [ ] [ \"a[1].wrl#P\" ]\nP { }\n");
    // The single child is the Group from the other file, so the brackets in the file name did not
    // cut the url short.
    EXPECT_EQ(Scene.Prototypes.at(0)->Root->Children.size(), 1u);
}

// A value in brackets or quotes may follow its field's name without a blank.
TEST_F(VrmlParserTest, AValueMayFollowItsFieldNameWithoutABlank) {
    Load(kV2 + "ImageTexture { url\"x.gif\" repeatS FALSE }\nWorldInfo { title\"a b\" info[ \"c\" ] }\n");
    EXPECT_EQ(Scene.Roots.at(0)->GetProperty("url").Strings, (std::vector<std::string>{"x.gif"}));
    EXPECT_FALSE(Scene.Roots.at(0)->GetProperty("repeatS").Bool);
    EXPECT_EQ(Scene.Roots.at(1)->GetProperty("title").Strings, (std::vector<std::string>{"a b"}));
    EXPECT_EQ(Scene.Roots.at(1)->GetProperty("info").Strings, (std::vector<std::string>{"c"}));
}

// Nodes are compared by number only, because the values come from separate loads and their node
// pointers would always differ. Images are compared by their pixels.
bool SameValue(const VRMLValue& a, const VRMLValue& b) {
    return a.Bool == b.Bool && a.Long == b.Long && a.Time == b.Time && a.Floats == b.Floats && a.Longs == b.Longs &&
           a.Strings == b.Strings && a.Nodes.size() == b.Nodes.size() && a.Image.Pixels == b.Image.Pixels;
}

// A value may start on the line after its field's name, whatever the field's kind: it is read as
// if it stood on the same line.
TEST_F(VrmlParserTest, ValuesStartingOnTheNextLineInEveryFieldKind) {
    struct TCase {
        const std::string& Header;
        const char *Node, *Field, *Value;
    };
    // Each value must differ from the default of its field, or the check in the loop below reports
    // it. When adding a row, pick such a value.
    const TCase cases[] = {
        {kV2, "DirectionalLight", "on", "FALSE"},                // SFBool
        {kV2, "Sphere", "radius", "2"},                          // SFFloat
        {kV2, "TimeSensor", "cycleInterval", "5"},               // SFTime
        {kV2, "Switch", "whichChoice", "1"},                     // SFLong
        {kV2, "IndexedFaceSet", "coordIndex", "3"},              // MFLong, one word
        {kV2, "IndexedFaceSet", "coordIndex", "[ 0, 1, 2, -1 ]"}, // MFLong in brackets
        {kV2, "ScalarInterpolator", "key", "0.5"},               // MFFloat, one word
        {kV2, "Material", "diffuseColor", "1 0 0"},              // SFColor
        {kV2, "Transform", "translation", "1 2 3"},              // SFVec3f
        {kV2, "TextureTransform", "translation", "1 2"},         // SFVec2f
        {kV2, "Transform", "rotation", "0 0 1 1.57"},            // SFRotation
        {kV2, "Color", "color", "1 0 0"},                        // MFColor without brackets
        {kV2, "Coordinate", "point", "[ 0 0 0, 1 0 0 ]"},        // MFVec3f in brackets
        {kV2, "TextureCoordinate", "point", "0 1"},              // MFVec2f
        {kV2, "OrientationInterpolator", "keyValue", "0 1 0 1"}, // MFRotation
        {kV2, "WorldInfo", "title", "\"a b\""},                 // SFString quoted
        {kV2, "WorldInfo", "title", "word"},                     // SFString, one word
        {kV2, "WorldInfo", "info", "[ \"a\", \"b\" ]"},          // MFString
        {kV2, "PixelTexture", "image", "1 1 3 0xFF0000"},        // SFImage
        {kV2, "Shape", "geometry", "Box { }"},                   // SFNode
        {kV2, "Group", "children", "[ Shape { } Shape { } ]"},   // MFNode
        {kV1, "FontStyle", "family", "TYPEWRITER"},              // SFEnum
        {kV1, "FontStyle", "style", "( BOLD | ITALIC )"},        // SFBitMask in parentheses
        {kV1, "Cone", "parts", "SIDES"},                         // SFBitMask, one word
        {kV1, "MatrixTransform", "matrix", "2 0 0 0 0 2 0 0 0 0 2 0 0 0 0 1"}, // SFMatrix
    };
    for (const TCase& c : cases) {
        // The deduced return type is a value and not a reference, so the result outlives the scene
        // that is local to this lambda.
        auto read = [&](const std::string& between) {
            TVRML scene;
            scene.LoadFromFile(Folder.Write("v.wrl", c.Header + c.Node + " {\n " + c.Field + between + c.Value + "\n}\n"));
            // A version 1 node sits one level deeper, below the Separator that the reader puts
            // around the file.
            const TVRMLNode& node = c.Header == kV1 ? *scene.Roots.at(0)->Children.at(0) : *scene.Roots.at(0);
            return node.GetProperty(c.Field);
        };
        std::string field = std::string(c.Node) + "." + c.Field + " " + c.Value;
        try {
            // The same value is read after a blank, after one line break, and after an empty line
            // followed by a comment line.
            const VRMLValue sameLine = read(" "), nextLine = read("\n  "), lineAfter = read("\n\n # a comment\n");
            TVRML plain;
            plain.LoadFromFile(Folder.Write("d.wrl", c.Header + c.Node + " { }\n"));
            const TVRMLNode& node = c.Header == kV1 ? *plain.Roots.at(0)->Children.at(0) : *plain.Roots.at(0);
            // Without this check a reader that skipped the value would pass, since all three loads
            // would then agree on the default.
            EXPECT_FALSE(SameValue(sameLine, node.GetProperty(c.Field))) << field << " keeps its default";
            EXPECT_TRUE(SameValue(sameLine, nextLine)) << field;
            EXPECT_TRUE(SameValue(sameLine, lineAfter)) << field;
        } catch (const EVRML& e) {
            ADD_FAILURE() << field << ": " << e.what();
        }
    }
}

TEST_F(VrmlParserTest, DoubleBracesCloseTwoNodes) {
    // The first of the three braces closes the Cube and the other two close both Separators. If
    // one were lost, the Sphere would land inside the outer Separator and the implicit root would
    // have one child instead of two.
    Load(kV1 + "Separator { Separator { Cube { }}}\nSphere { }\n");
    ASSERT_EQ(Scene.Roots[0]->Children.size(), 2u);
    EXPECT_EQ(Scene.Roots[0]->Children[1]->TypeName(), "Sphere");
}

TEST_F(VrmlParserTest, RoutesRecordEventKindsAndProperties) {
    // The nodes are defined before the routes that name them. The second route breaks its line
    // before TO, so a statement may run over lines.
    Load(kV2 + "DEF Clock TimeSensor { }\nDEF Mover PositionInterpolator { }\nDEF T Transform { }\n"
               "ROUTE Clock.fraction_changed TO Mover.set_fraction\nROUTE Mover.value_changed\n TO T.set_translation\n");
    ASSERT_EQ(Scene.Routes.size(), 2u);
    const VRMLRoute& r = Scene.Routes[0];
    EXPECT_EQ(r.FromNode, Scene.FindNode("Clock"));
    // The source event fraction_changed is an eventOut and is recorded as 1. The target event
    // set_fraction is an eventIn and is recorded as 0.
    EXPECT_EQ(r.FromEvent, 1);
    EXPECT_EQ(r.ToEvent, 0);
    EXPECT_EQ(r.FromProperty, Scene.FindNode("Clock")->PropertyIndex("fraction_changed"));
    EXPECT_EQ(r.ToProperty, Scene.FindNode("Mover")->PropertyIndex("set_fraction"));
    // The transform has no eventIn set_translation: its exposed field translation is found.
    EXPECT_EQ(Scene.Routes[1].ToProperty, Scene.FindNode("T")->PropertyIndex("translation"));
}

TEST_F(VrmlParserTest, RoutesMayStandAmongAVersionTwoNodesFields) {
    Load(kV2 + "DEF T Transform { children [ DEF C TimeSensor { } DEF P PositionInterpolator { } ]\n"
               " ROUTE C.fraction_changed TO P.set_fraction\n translation 1 0 0 }\n");
    ASSERT_EQ(Scene.Routes.size(), 1u);
    EXPECT_EQ(Scene.Routes[0].ToNode, Scene.FindNode("P"));
    // The field after the route must still reach the Transform, so reading a ROUTE may not end or
    // disturb the node around it.
    EXPECT_EQ(Scene.Roots[0]->GetProperty("translation").Floats, (std::vector<float>{1, 0, 0}));
}

TEST_F(VrmlParserTest, PrototypesMapTheirInterfaceIntoTheBody) {
    // Two interface fields, with defaults, are each tied to a field in the body by IS. The
    // instance sets only tint, so one mapping is tested with a default and the other with a given
    // value.
    Load(kV2 + "PROTO Brick [ field SFVec3f dims 1 2 3\n exposedField SFColor tint 0 0 1 ] {\n"
               " Shape { appearance Appearance { material Material { diffuseColor IS tint } }\n"
               "  geometry Box { size IS dims } }\n}\nBrick { tint 1 0 0 }\n");
    ASSERT_EQ(Scene.Prototypes.size(), 1u);
    const TVRMLPrototype& brick = *Scene.Prototypes[0];
    EXPECT_EQ(brick.Name(), "Brick");
    EXPECT_EQ(brick.Mappings.size(), 2u);
    // The interface fields are properties of the prototype's Root, which hold the defaults.
    EXPECT_EQ(brick.Root->GetProperty("dims").Floats, (std::vector<float>{1, 2, 3}));
    ASSERT_EQ(Scene.Roots.size(), 1u);
    TVRMLNode& instance = *Scene.Roots[0];
    EXPECT_EQ(instance.Kind, kVRMLPrototypeKind);
    EXPECT_EQ(instance.Prototype, &brick);
    // Instantiate gives a group whose children are the nodes of the body, with the values of the
    // passed instance put in through the mappings.
    const TVRMLNodeRef group = brick.Instantiate(&instance);
    TVRMLNode* shape = group->GetChildren().at(0);
    TVRMLNode* box = shape->GetProperty("geometry").Nodes.at(0).get();
    // The instance leaves dims alone, so the box takes the default 1 2 3. The material below takes
    // the tint 1 0 0 from the instance in place of 0 0 1.
    EXPECT_EQ(box->GetProperty("size").Floats, (std::vector<float>{1, 2, 3}));
    TVRMLNode* material =
        shape->GetProperty("appearance").Nodes.at(0)->GetProperty("material").Nodes.at(0).get();
    EXPECT_EQ(material->GetProperty("diffuseColor").Floats, (std::vector<float>{1, 0, 0}));
}

TEST_F(VrmlParserTest, NodeDefaultsInAnInterfaceDoNotEndItsHeader) {
    // The default of look has braces of its own inside the square brackets. Taking the first of
    // them for the start of the body would lose the field r and the Sphere.
    Load(kV2 + "PROTO Ball [ field SFNode look Appearance { material Material { } }\n field SFFloat r 1 ] {\n"
               " Sphere { radius IS r } }\nBall { r 2 }\n");
    const TVRMLPrototype& ball = *Scene.Prototypes.at(0);
    EXPECT_TRUE(ball.Root->GetProperty("look").Nodes.empty()); // node defaults are not kept
    ASSERT_EQ(ball.Root->Children.size(), 1u);
    EXPECT_EQ(ball.Root->Children[0]->TypeName(), "Sphere");
    // The instance sets r to 2, which differs from the default of 1, so the value must have come
    // through the mapping.
    EXPECT_FLOAT_EQ(ball.Instantiate(Scene.Roots.at(0).get())->GetChildren().at(0)->GetProperty("radius").Floats.at(0), 2);
}

TEST_F(VrmlParserTest, ExternalPrototypesComeFromLocalFilesUnderTheModelsFolder) {
    Folder.Write("Parts.wrl", kV2 + "PROTO Post [ field SFFloat h 2 ] { Cylinder { height IS h } }\n");
    // The second url is an alternative that is never needed.
    Load(kV2 + "EXTERNPROTO Pole [ field SFFloat h ] [ \"Parts.wrl#Post\", \"http://example.org/parts.wrl#Post\" ]\n"
               "Pole { h 5 }\n");
    const TVRMLPrototype& pole = *Scene.Prototypes.at(0);
    ASSERT_EQ(pole.Root->Children.size(), 1u);
    EXPECT_EQ(pole.Root->Children[0]->TypeName(), "Cylinder");
    const TVRMLNodeRef group = pole.Instantiate(Scene.Roots.at(0).get());
    EXPECT_FLOAT_EQ(group->GetChildren().at(0)->GetProperty("height").Floats.at(0), 5);
}

// The urls of an external prototype are tried in order: one that names no local file (a urn, an
// online address) or a file that is not there is passed over; when none gives the body, the first
// local file passed over says why, else the first other url.
TEST_F(VrmlParserTest, ExternalPrototypeUrlsAreTriedInOrder) {
    Folder.Write("Parts.wrl", kV2 + "PROTO Post [ field SFFloat h 2 ] { Cylinder { height IS h } }\n");
    // The reader prints the normalized full path of a missing file, so the expected text is built
    // in the same way.
    const std::string missing = (Folder.Path / "Missing.wrl").lexically_normal().string();
    struct TCase {
        std::string Urls, Error; // no error: the body comes from Parts.wrl
    };
    // The fourth case shows that a url leaving the folder is passed over like a missing file when
    // a later one works. In the fifth, the missing file is named although a urn stands before it.
    const TCase cases[] = {
        {"[ \"urn:web3d:vrml97:node:Post\" \"Parts.wrl#Post\" ]", ""},
        {"[ \"urn:inet:example.org:library:Post\", \"http://example.org/p.wrl#Post\",\n \"Parts.wrl#Post\" ]", ""},
        {"[ \"Missing.wrl#Post\" \"Parts.wrl#Post\" ]", ""},
        {"[ \"../Parts.wrl#Post\" \"Parts.wrl#Post\" ]", ""},
        {"[ \"urn:web3d:vrml97:node:Post\" \"Missing.wrl#Post\" \"http://example.org/p.wrl#Post\" ]",
         "Parse error on line 2. File " + missing + " does not exits."},
        {"[ \"urn:web3d:vrml97:node:Post\" \"http://example.org/p.wrl#Post\" ]",
         "Parse error on line 2. The prototype url urn:web3d:vrml97:node:Post names no local file."},
    };
    for (const TCase& c : cases) {
        try {
            Load(kV2 + "EXTERNPROTO Pole [ field SFFloat h ] " + c.Urls + "\nPole { h 5 }\n");
            // This line is reached only when loading succeeded. A case that expects an error then
            // fails here, and the output shows the message that did not come.
            EXPECT_EQ("", c.Error) << c.Urls;
            const TVRMLPrototype& pole = *Scene.Prototypes.at(0);
            ASSERT_EQ(pole.Root->Children.size(), 1u) << c.Urls;
            EXPECT_FLOAT_EQ(pole.Instantiate(Scene.Roots.at(0).get())->GetChildren().at(0)->GetProperty("height").Floats.at(0), 5);
        } catch (const EVRML& e) {
            EXPECT_EQ(WithoutFileName(e.what()), c.Error) << c.Urls;
        }
    }
}

TEST_F(VrmlParserTest, ExternalPrototypesThatLoopOrLeaveTheFolderAreRefused) {
    Folder.Write("a.wrl", kV2 + "EXTERNPROTO P [ ] \"b.wrl#P\"\n");
    Folder.Write("b.wrl", kV2 + "EXTERNPROTO P [ ] \"a.wrl#P\"\n");
    // The scene uses a.wrl, which uses b.wrl, which uses a.wrl again. Only the end of the message
    // is searched for, because the text before it names files in the temporary folder.
    EXPECT_NE(Error(kV2 + "EXTERNPROTO P [ ] \"a.wrl#P\"\n").find("refers back to a file that uses it."), std::string::npos);
    EXPECT_EQ(Error(kV2 + "EXTERNPROTO P [ ] \"../x.wrl#P\"\n"),
              "Parse error on line 2. The prototype file ../x.wrl is not in the folder of the model.");
}

TEST_F(VrmlParserTest, ScriptNodesDeclareTheirOwnFields) {
    Load(kV2 + "DEF S Script {\n field SFFloat speed 2.5\n eventIn SFTime tick\n url \"x.js\"\n}\n");
    TVRMLNode& script = *Scene.Roots.at(0);
    // A Script with declared fields gets a private type, but it keeps the fields every Script has.
    // That is why url can be read next to speed.
    EXPECT_TRUE(script.UserDefined);
    EXPECT_EQ(script.TypeName(), "");
    EXPECT_EQ(script.Kind, 65);
    EXPECT_FLOAT_EQ(script.GetProperty("speed").Floats.at(0), 2.5f);
    // An event carries no value in the file, yet it is listed among the properties, so a route can
    // refer to it.
    EXPECT_TRUE(script.HasProperty("tick"));
    EXPECT_EQ(script.GetProperty("url").Strings, (std::vector<std::string>{"x.js"}));
}

// Inside a prototype body a Script declares its events (mapped to the prototype's or not) and its
// fields, and the node's other fields follow.
TEST_F(VrmlParserTest, AScriptInsideAPrototypeDeclaresItsEvents) {
    // The body mixes events and fields with IS, events without it, and ordinary Script fields. The
    // braces and the semicolon inside the url text must not end the node or the body.
    Load(kV2 + "PROTO Clock [ eventIn SFTime go field SFFloat rate 3 ] {\n"
               " DEF S Script {\n  eventIn SFTime tick IS go\n  eventOut SFBool done\n"
               "  field SFFloat speed IS rate\n  eventIn SFFloat set_level\n"
               "  url \"javascript: function tick(t) { done = true; }\"\n  directOutput TRUE\n }\n}\n"
               "DEF C Clock { rate 5 }\n");
    ASSERT_EQ(Scene.Prototypes.size(), 1u);
    const TVRMLPrototype& clock = *Scene.Prototypes[0];
    // The name S belongs to the body, so it is looked up in the prototype and not in the scene.
    TVRMLNode* script = clock.FindNode("S");
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->Kind, 65);
    for (const char* name : {"tick", "done", "speed", "set_level"}) EXPECT_TRUE(script->HasProperty(name)) << name;
    EXPECT_EQ(script->GetProperty("url").Strings, (std::vector<std::string>{"javascript: function tick(t) { done = true; }"}));
    EXPECT_TRUE(script->GetProperty("directOutput").Bool);
    EXPECT_EQ(clock.Mappings.size(), 2u); // tick IS go, speed IS rate
    ASSERT_EQ(Scene.Roots.size(), 1u);
    EXPECT_EQ(Scene.Roots[0]->Prototype, &clock);
}

// A Script that declares fields has a type of its own; its copies keep it: in the instances of its
// prototype, and in a scene whose external prototype takes the body from another file.
TEST_F(VrmlParserTest, ScriptsThatDeclareFieldsAreCopiedWithTheirPrototypes) {
    const std::string blink = "PROTO Blink [ field SFFloat rate 2 ] {\n Group { children [\n"
                              "  DEF S Script { field SFFloat speed IS rate eventOut SFBool on\n"
                              "   url \"javascript: function f() { on = true; }\" } ] } }\n";
    Folder.Write("Blinks.wrl", kV2 + blink);
    // The first file holds the prototype itself and the second takes it from Blinks.wrl. That url
    // has no # part, and the reader still finds the prototype in the file. Both must give the same
    // instance.
    const std::string files[] = {kV2 + blink + "Blink { rate 5 }\n",
                                 kV2 + "EXTERNPROTO Blink [ field SFFloat rate ] \"Blinks.wrl\"\nBlink { rate 5 }\n"};
    for (const std::string& file : files) {
        try {
            Load(file);
            const TVRMLNodeRef group = Scene.Prototypes.at(0)->Instantiate(Scene.Roots.at(0).get());
            const TVRMLNode& script = *group->GetChildren().at(0)->GetChildren().at(0);
            EXPECT_EQ(script.Kind, 65);
            EXPECT_EQ(script.DEFName, "S");
            // The value 5 travels from the instance's rate through IS to speed. A result of 2
            // would mean that the default was used.
            EXPECT_FLOAT_EQ(script.GetProperty("speed").Floats.at(0), 5);
            EXPECT_TRUE(script.HasProperty("on"));
            EXPECT_EQ(script.GetProperty("url").Strings, (std::vector<std::string>{"javascript: function f() { on = true; }"}));
        } catch (const EVRML& e) {
            ADD_FAILURE() << file << ": " << e.what();
        }
    }
}

// VRML97 allows .wrl files compressed with gzip: they are read through zlib.
TEST_F(VrmlParserTest, GzipCompressedFilesAreReadThroughZlib) {
    const std::string text = kV2 + "DEF T Transform {\n translation 1 2 3\n children [ Shape { geometry Box { } } ]\n}\n";
    const std::string path = (Folder.Path / "packed.wrl").string();
    gzFile packed = gzopen(path.c_str(), "wb");
    ASSERT_NE(packed, nullptr);
    // The return value of gzwrite counts the bytes before compression, so it is compared with the
    // length of the text.
    ASSERT_EQ(gzwrite(packed, text.data(), static_cast<unsigned>(text.size())), static_cast<int>(text.size()));
    // Closing writes out what zlib still holds. Loading before this call would meet an incomplete
    // file.
    gzclose(packed);
    std::vector<float> fractions;
    Scene.OnProgress = [&](float f) { fractions.push_back(f); };
    Scene.LoadFromFile(path);
    ASSERT_EQ(Scene.Roots.size(), 1u);
    EXPECT_EQ(Scene.Roots[0]->GetProperty("translation").Floats, (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(Scene.Roots[0]->GetChildren().size(), 1u);
    ASSERT_EQ(fractions.size(), 5u); // one per line
    // The fractions stay between 0 and 1 for a packed file too, and the last one has to be past
    // the middle.
    EXPECT_GT(fractions.back(), 0.5f);
    EXPECT_LE(fractions.back(), 1.0f);
    // A damaged stream is a clear error, not a silently shortened scene.
    std::ifstream in(path, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // XOR with a value other than zero changes the byte for certain, whatever it was. The length
    // stays the same, so the error comes from the content and not from a shorter file.
    bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x55);
    TVRML damaged;
    EXPECT_THROW(damaged.LoadFromFile(Folder.Write("damaged.wrl", bytes)), EVRML);
}

TEST_F(VrmlParserTest, VersionOneExtensionNodesDeclareTheirFields) {
    // Version 1 has no PROTO: a node of an unknown type lists its own fields first, each as a type
    // and a name, and gives their values afterwards.
    Load(kV1 + "Glow { fields [ SFFloat level, MFLong steps ] level 3 steps [ 1 2 ] }\n");
    TVRMLNode& glow = *Scene.Roots.at(0)->Children.at(0);
    EXPECT_EQ(glow.Kind, kVRMLCallbackKind);
    EXPECT_FLOAT_EQ(glow.GetProperty("level").Floats.at(0), 3);
    EXPECT_EQ(glow.GetProperty("steps").Longs, (std::vector<std::int32_t>{1, 2}));
}

TEST_F(VrmlParserTest, ProgressRunsThroughTheFile) {
    std::vector<float> fractions;
    Scene.OnProgress = [&](float f) { fractions.push_back(f); };
    Load(kV2 + "Group { }\nGroup { }\n");
    // The file has three lines and each gives one call. The first reports 0 and the last stays
    // below 1, so a caller cannot wait for exactly 1 as the sign of the end.
    ASSERT_EQ(fractions.size(), 3u);
    EXPECT_EQ(fractions[0], 0);
    EXPECT_GT(fractions[2], fractions[1]);
    EXPECT_LT(fractions[2], 1);
}

TEST_F(VrmlParserTest, LoadingAgainReplacesTheScene) {
    Load(kV2 + "DEF A Group { }\nDEF C TimeSensor { }\nROUTE C.time TO C.set_startTime\n");
    Load(kV2 + "DEF B Group { }\n");
    EXPECT_EQ(Scene.Roots.size(), 1u);
    EXPECT_EQ(Scene.FindNode("A"), nullptr);
    // Routes refer to nodes of the earlier load, so they have to be dropped together with those
    // nodes.
    EXPECT_TRUE(Scene.Routes.empty());
    // The node types a file declared go with it: the next file declares its own of that name.
    EXPECT_NE(Error(kV1 + "Glow { level 3 }\n"), "no error");
    // This load follows one that failed, so it also shows that the same scene can be used again
    // after an error.
    Load(kV1 + "Glow { fields [ SFFloat level ] level 3 }\n");
    EXPECT_FLOAT_EQ(Scene.Roots.at(0)->Children.at(0)->GetProperty("level").Floats.at(0), 3);
}

TEST_F(VrmlParserTest, BrokenFilesGiveTheirMessages) {
    struct TCase {
        std::string Text, Message;
    };
    const TCase cases[] = {
        {"#vrml V2.0 utf8\n", "Parse error on line 1. Incorrect VRML file header."},
        {kV2 + "Transform {\n scale 2 2 }\n",
         "Parse error on line 3. Unexpected end of line while reading value of property 'scale'"},
        {kV2 + "Sphere {\n radius }\n", "Parse error on line 3. Expecting single word value."},
        {kV2 + "Sphere {\n radius\n", "Parse error on line 3. Expecting a value for property 'radius'."},
        {kV2 + "Transform { translation 1 2\n 3 }\n",
         "Parse error on line 2. Unexpected end of line while reading value of property 'translation'"},
        {kV2 + "Blob { }\n", "Parse error on line 2. Could not find a node type named 'Blob'."},
        {kV2 + "Box { depth 2 }\n", "Parse error on line 2. Could not find field definition for field 'depth' on node (type: Box)."},
        {kV2 + "EXTERNPROTO P [ ] \"http://example.org/p.wrl#P\"\n",
         "Parse error on line 2. This VRML parser can not retreive online prototypes."},
        {kV2 + "Group { }\nTransform\n", "Parse error on line 3. Still buffering from '' to '{' for state 'NodeDefinition'."},
        {kV2 + "Group { children [ USE Nobody ] }\n",
         "Parse error on line 2. Could not find a node with name 'Nobody' for USE clause."},
        {kV2 + "DEF G Group { children [ USE G ] }\n", "Parse error on line 2. The node 'G' cannot be used inside itself."},
        {kV2 + "DEF C TimeSensor { }\nROUTE C.time FROM C.set_startTime\n",
         "Parse error on line 3. Expecting 'TO' in route statement but got 'FROM'."},
        {kV2 + "DEF C TimeSensor { }\nROUTE C.nothing TO C.set_startTime\n",
         "Parse error on line 3. Could not find property on node  with name '(type: TimeSensor; name: C)'."},
        {kV2 + "DEF C TimeSensor { }\nROUTE C TO C.set_startTime\n",
         "Parse error on line 3. Expecting begin of route definition, but found 'C'."},
        {kV1 + "Glow { level 3 }\n", "Parse error on line 2. Expecting field defintions for node 'Glow', but found 'level'."},
        {kV1 + "FontStyle { family FANCY }\n", "Parse error on line 2. Could not find value FANCY of enumerant family."},
        {kV2 + "PROTO P [ field SFFloat a 1 ] { Sphere { radius IS b } }\n",
         "Parse error on line 2. Prototype property 'b' does not exist."},
        {kV2 + "Sphere { radius 1x }\n",
         "Parse error on line 2. Could not convert string (1x) to VRML value of datatype SFFloat."},
        {kV2 + "PixelTexture { image 0 4 3 }\n", "Parse error on line 2. Invalid image properties."},
        {kV1 + "Gleam { fields [ SFEnum e ] e BAR }\n", "Parse error on line 2. Could not find value BAR of enumerant ."},
        // A file cut short inside what it opened.
        {kV2 + "Transform { children [ Shape { geometry Sphere { radius 1 } }\n",
         "Parse error on line 2. The file ends inside the node (type: Transform)."},
        {kV2 + "Transform { children [ Shape { } ]\n", "Parse error on line 2. The file ends inside the node (type: Transform)."},
        {kV1 + "Separator { Sphere { }\n", "Parse error on line 2. The file ends inside the node (type: Separator)."},
        {kV2 + "PROTO P [ ] { Group { } \n", "Parse error on line 2. The file ends inside the prototype 'P'."},
    };
    // All cases run through the same Scene, one after the other, so a failed load may leave
    // nothing behind that changes the next message.
    for (const TCase& c : cases) EXPECT_EQ(Error(c.Text), c.Message) << c.Text;
}

// A parse error names the file it is in, a prototype file too.
TEST_F(VrmlParserTest, ParseErrorsNameTheirFile) {
    const std::string scene = (Folder.Path / "scene.wrl").string();
    try {
        Load(kV2 + "Boxx { }\n");
        FAIL();
    } catch (const EVRML& e) {
        EXPECT_EQ(std::string(e.what()), "\"" + scene + "\": Parse error on line 2. Could not find a node type named 'Boxx'.");
    }
    const std::string post = Folder.Write("post.wrl", kV2 + "PROTO Post [ ] { Boxx { } }\n");
    try {
        Load(kV2 + "EXTERNPROTO Post [ ] \"post.wrl#Post\"\n");
        FAIL();
    } catch (const EVRML& e) {
        // The text is searched for inside the message because the scene that loads the prototype
        // file may put its own words around it.
        EXPECT_NE(std::string(e.what()).find("\"" + post + "\": Parse error on line 2. Could not find a node type named 'Boxx'."),
                  std::string::npos)
            << e.what();
    }
}

TEST_F(VrmlParserTest, MissingAndEmptyFilesAreRefused) {
    const std::string none = (Folder.Path / "none.wrl").string();
    try {
        Scene.LoadFromFile(none);
        FAIL();
    } catch (const EVRML& e) {
        // A missing file is found before any line is read, so the message has neither the quoted
        // name in front nor a line number.
        EXPECT_EQ(std::string(e.what()), "File " + none + " does not exits.");
    }
    const std::string empty = Folder.Write("empty.wrl", "");
    // An empty file has no header line, and it is refused instead of giving an empty scene.
    EXPECT_THROW(Scene.LoadFromFile(empty), EVRML);
}

TEST_F(VrmlParserTest, DeepNestingIsRefusedInsteadOfExhaustingTheStack) {
    std::string text = kV2;
    // The groups are left open on purpose. The limit on depth has to stop the reader before it
    // reaches the end of the file.
    for (int i = 0; i < 3000; ++i) text += "Group { children [\n";
    // The first 20 characters are the message up to the line number. The number itself depends on
    // the depth limit and is left out, so the limit can change without touching this test.
    EXPECT_EQ(Error(text).substr(0, 20), "Parse error on line ");
    EXPECT_NE(Error(text).find("Nodes are nested too deeply."), std::string::npos);
}

TEST_F(VrmlParserTest, SharedNodesAreSearchedOnce) {
    // Each group uses the one before twice: the tree has 2^40 paths, the search stays short.
    std::string text = kV2 + "DEF G0 Group { }\n";
    // Each level doubles the number of paths to G0, but the scene holds only 41 groups. A search
    // that visited a shared node once for each path would not finish in a useful time.
    for (int i = 1; i <= 40; ++i)
        text += "DEF G" + std::to_string(i) + " Group { children [ USE G" + std::to_string(i - 1) + " USE G" +
                std::to_string(i - 1) + " ] }\n";
    Load(text);
    EXPECT_NE(Scene.FindNode("G40"), nullptr);
    // A name that is not there is the hardest case, since the search cannot stop early and has to
    // look through the whole scene.
    EXPECT_EQ(Scene.FindNode("missing"), nullptr);
}

} // namespace
} // namespace kq::vrml
