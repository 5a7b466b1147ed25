/*
 * Turns two text tables into the sets of node types for VRML 1.0 and 2.0, and supplies the small
 * functions that make, extend and search such sets. Fill reads a table line by line, with NextWord
 * cutting words off the front, and appends each field row to the node type opened last. Row order
 * therefore becomes field order, which nodes use as their property order. Enumerants must be in a
 * set before Fill runs, because the defaults of enumerated fields are looked up among them. Each
 * fixed set is built on the first call of its accessor and then shared.
 */
#include "importers/vrml/vrml_definitions.h"

namespace kq::vrml {

namespace {

// The tables: "= Name kind" starts a node type; each field row is
// "kind type name default" with the kinds f(ield), e(xposedField), i(eventIn), o(eventOut) and the
// default as the file would write it (none for events); SFEnum and SFBitMask rows put the
// enumerant's name before the default.
constexpr std::string_view kVRML1Table = R"(
= AsciiText 0
f MFString string []
f SFFloat spacing 1
f SFEnum justification justification LEFT
f MFFloat width [0]
= Cone 1
f SFBitMask parts parts ALL
f SFFloat bottomRadius 1
f SFFloat height 2
= Coordinate3 25
f MFVec3f point [0 0 0]
= Cube 2
f SFFloat width 2
f SFFloat height 2
f SFFloat depth 2
= Cylinder 3
f SFBitMask parts parts ALL
f SFFloat radius 1
f SFFloat height 2
= DirectionalLight 15
f SFBool on TRUE
f SFFloat intensity 1
f SFColor color 1 1 1
f SFVec3f direction 0 0 -1
= FontStyle 26
f SFFloat size 10
f SFEnum family family NO_CHANGE
f SFBitMask style style NO_CHANGE
= Group 18
= IndexedFaceSet 4
f MFLong coordIndex [0]
f MFLong materialIndex [-1]
f MFLong normalIndex [-1]
f MFLong textureCoordIndex [-1]
= IndexedLineSet 5
f MFLong coordIndex [0]
f MFLong materialIndex [-1]
f MFLong normalIndex [-1]
f MFLong textureCoordIndex [-1]
= Info 27
f SFString string <Undefined info>
= LOD 28
f MFFloat range []
f SFVec3f center 0 0 0
= Material 29
f MFColor ambientColor [0.2 0.2 0.2]
f MFColor diffuseColor [0.8 0.8 0.8]
f MFColor specularColor [0 0 0]
f MFColor emissiveColor [0 0 0]
f MFFloat shininess [0.2]
f MFFloat transparency [0]
= MaterialBinding 30
f SFEnum value bindings DEFAULT
= MatrixTransform 8
f SFMatrix matrix 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1
= Normal 31
f MFVec3f vector []
= NormalBinding 32
f SFEnum value bindings DEFAULT
= OrthographicCamera 13
f SFVec3f position 0 0 1
f SFRotation orientation 0 0 1 0
f SFFloat focalDistance 5
f SFFloat height 2
= PerspectiveCamera 14
f SFVec3f position 0 0 1
f SFRotation orientation 0 0 1 0
f SFFloat nearDistance 0.1
f SFFloat farDistance 5
f SFFloat focalDistance 5
f SFFloat heightAngle 0.785398
= PointLight 16
f SFBool on TRUE
f SFFloat intensity 1
f SFColor color 1 1 1
f SFVec3f location 0 0 1
= PointSet 6
f SFLong startIndex 0
f SFLong numPoints -1
= Rotation 9
f SFRotation rotation 0 0 1 0
= Scale 10
f SFVec3f scaleFactor 1 1 1
= Separator 19
f SFEnum renderCulling switches AUTO
f SFEnum renderCaching switches AUTO
= ShapeHints 33
f SFEnum vertexOrdering vertexOrdering NO_CHANGE
f SFEnum shapeType shapeType NO_CHANGE
f SFEnum faceType faceType NO_CHANGE
f SFFloat creaseAngle 0.5
= Sphere 7
f SFFloat radius 1
= SpotLight 17
f SFBool on TRUE
f SFFloat intensity 1
f SFVec3f color 1 1 1
f SFVec3f location 0 0 1
f SFVec3f direction 0 0 -1
f SFFloat dropOffRate 0
f SFFloat cutOffAngle 0.785398
= Switch 20
f SFLong whichChild -1
= Texture2 34
f SFString filename ""
f SFImage image 0 0 0
f SFEnum wrapS wrap REPEAT
f SFEnum wrapT wrap REPEAT
= Texture2Transform 35
f SFVec2f translation 0 0
f SFFloat rotation 0
f SFVec2f scaleFactor 1 1
f SFVec2f center 0 0
= TextureCoordinate2 36
f MFVec2f point [0 0]
= Transform 11
f SFVec3f translation 0 0 0
f SFRotation rotation 0 0 1 0
f SFVec3f scaleFactor 1 1 1
f SFRotation scaleOrientation 0 0 1 0
f SFVec3f center 0 0 0
= TransformSeparator 21
= Translation 12
f SFVec3f translation 0 0 0
= WWWAnchor 22
f SFString name ""
f SFString description ""
f SFEnum map map NONE
= WWWInline 23
f SFString name ""
f SFVec3f bboxSize 0 0 0
f SFVec3f bboxCenter 0 0 0
= BackgroundColor 37
f SFColor rgb 0 0 0
= Callback 24
= LevelOfDetail 38
f MFFloat screenArea [0]
= Switch 20
f SFLong whichChild -1
= BackgroundImage 39
f SFString string ""
)";

// The row order inside a type matters outside this table. The readers of coordinates, normals,
// texture coordinates and colors take property 0 of their node, so point, vector and color must
// stay the first rows of Coordinate, Normal, TextureCoordinate and Color. Kind 18 must remain a
// type with a children field, because prototype instantiation looks the group up by that number
// here and fills that field. The table has no SFEnum or SFBitMask rows, so its set works without
// enumerants.
constexpr std::string_view kVRML2Table = R"(
= Anchor 40
i MFNode addChildren
i MFNode removeChildren
e MFNode children []
e SFString description ""
e MFString parameter []
e MFString url []
f SFVec3f bboxCenter 0 0 0
f SFVec3f bboxSize -1 -1 -1
= Appearance 41
e SFNode material NULL
e SFNode texture NULL
e SFNode textureTransform NULL
= AudioClip 42
e SFString description ""
e SFBool loop FALSE
e SFFloat pitch 1
e SFTime startTime 0
e SFTime stopTime 0
e MFString url []
o SFTime duration_changed
o SFBool isActive
= Background 43
i SFBool set_bind
e MFFloat groundAngle []
e MFColor groundColor []
e MFString backUrl []
e MFString bottomUrl []
e MFString frontUrl []
e MFString leftUrl []
e MFString rightUrl []
e MFString topUrl []
e MFFloat skyAngle []
e MFColor skyColor [0 0 0]
o SFBool isBound
= Billboard 44
i MFNode addChildren
i MFNode removeChildren
e SFVec3f axisOfRotation 0 1 0
e MFNode children []
f SFVec3f bboxCenter 0 0 0
f SFVec3f bboxSize -1 -1 -1
= Box 45
f SFVec3f size 2 2 2
= Collision 46
i MFNode addChildren
i MFNode removeChildren
e MFNode children []
e SFBool collide TRUE
f SFVec3f bboxCenter 0 0 0
f SFVec3f bboxSize -1 -1 -1
f SFNode proxy NULL
o SFTime collideTime
= Color 47
e MFColor color []
= ColorInterpolator 48
i SFFloat set_fraction
e MFFloat key []
e MFColor keyValue []
o SFColor value_changed
= Cone 1
f SFFloat bottomRadius 1
f SFFloat height 2
f SFBool side TRUE
f SFBool bottom TRUE
= Coordinate 25
e MFVec3f point []
= CoordinateInterpolator 49
i SFFloat set_fraction
e MFFloat key []
e MFVec3f keyValue []
o MFVec3f value_changed
= Cylinder 3
f SFBool bottom TRUE
f SFFloat height 2
f SFFloat radius 1
f SFBool side TRUE
f SFBool top TRUE
= CylinderSensor 50
e SFBool autoOffset TRUE
e SFFloat diskAngle 0.262
e SFBool enabled TRUE
e SFFloat maxAngle -1
e SFFloat minAngle 0
e SFFloat offset 0
o SFBool isActive
o SFRotation rotation_changed
o SFVec3f trackPoint_changed
= DirectionalLight 15
e SFFloat ambientIntensity 0
e SFColor color 1 1 1
e SFVec3f direction 0 0 -1
e SFFloat intensity 1
e SFBool on TRUE
= ElevationGrid 51
i MFFloat set_height
e SFNode color NULL
e SFNode normal NULL
e SFNode texCoord NULL
f MFFloat height []
f SFBool ccw TRUE
f SFBool colorPerVertex TRUE
f SFFloat creaseAngle 0
f SFBool normalPerVertex TRUE
f SFBool solid FALSE
f SFLong xDimension 0
f SFFloat xSpacing 1
f SFLong zDimension 0
f SFFloat zSpacing 1
= Extrusion 52
i MFVec2f set_crossSection
i MFRotation set_orientation
i MFVec2f set_scale
i MFVec3f set_spine
f SFBool beginCap TRUE
f SFBool ccw TRUE
f SFBool convex TRUE
f SFFloat creaseAngle 0
f MFVec2f crossSection [1 1, 1 -1, -1 -1, -1 1, 1 1]
f SFBool endCap TRUE
f MFRotation orientation 0 0 1 0
f MFVec2f scale 1 1
f SFBool solid FALSE
f MFVec3f spine [0 0 0, 0 1 0]
= Fog 53
e SFColor color 1 1 1
e SFString fogType "LINEAR"
e SFFloat visibilityRange 0
i SFBool set_bind
o SFBool isBound
= FontStyle 26
f MFString family "SERIF"
f SFBool horizontal TRUE
f MFString justify "BEGIN"
f SFString language ""
f SFBool leftToRight TRUE
f SFFloat size 1
f SFFloat spacing 1
f SFString style "PLAIN"
f SFBool topToBottom TRUE
= Group 18
i MFNode addChildren
i MFNode removeChildren
e MFNode children []
f SFVec3f bboxCenter 0 0 0
f SFVec3f bboxSize -1 -1 -1
= ImageTexture 54
e MFString url []
f SFBool repeatS TRUE
f SFBool repeatT TRUE
= IndexedFaceSet 4
i MFLong set_colorIndex
i MFLong set_coordIndex
i MFLong set_normalIndex
i MFLong set_texCoordIndex
e SFNode color NULL
e SFNode coord NULL
e SFNode normal NULL
e SFNode texCoord NULL
f SFBool ccw TRUE
f MFLong colorIndex []
f SFBool colorPerVertex TRUE
f SFBool convex TRUE
f MFLong coordIndex []
f SFFloat creaseAngle 0
f MFLong normalIndex []
f SFBool normalPerVertex TRUE
f SFBool solid FALSE
f MFLong texCoordIndex []
= IndexedLineSet 5
i MFLong set_colorIndex
i MFLong set_coordIndex
e SFNode color NULL
e SFNode coord NULL
f MFLong colorIndex []
f SFBool colorPerVertex TRUE
f MFLong coordIndex []
= Inline 55
e MFString url []
f SFVec3f bboxCenter 0 0 0
f SFVec3f bboxSize -1 -1 -1
= LOD 28
e MFNode level []
f SFVec3f center 0 0 0
f MFFloat range []
= Material 29
e SFFloat ambientIntensity 0.2
e SFColor diffuseColor 0.8 0.8 0.8
e SFColor emissiveColor 0 0 0
e SFFloat shininess 0.2
e SFColor specularColor 0 0 0
e SFFloat transparency 0
= MovieTexture 56
e SFBool loop FALSE
e SFFloat speed 1
e SFTime startTime 0
e SFTime stopTime 0
e MFString url []
f SFBool repeatS TRUE
f SFBool repeatT TRUE
o SFTime duration_changed
o SFBool isActive
= NavigationInfo 57
i SFBool set_bind
e MFFloat avatarSize [0.25, 1.6, 0.75]
e SFBool headlight TRUE
e SFFloat speed 1
e MFString type ["WALK", "ANY"]
e SFFloat visibilityLimit 0
o SFBool isBound
= Normal 31
e MFVec3f vector []
= NormalInterpolator 58
i SFFloat set_fraction
e MFFloat key []
e MFVec3f keyValue []
o MFVec3f value_changed
= OrientationInterpolator 59
i SFFloat set_fraction
e MFFloat key []
e MFRotation keyValue []
o SFRotation value_changed
= PixelTexture 60
e SFImage image 0 0 0
f SFBool repeatS TRUE
f SFBool repeatT TRUE
= PlaneSensor 61
e SFBool autoOffset TRUE
e SFBool enabled TRUE
e SFVec2f maxPosition -1 -1
e SFVec2f minPosition 0 0
e SFVec3f offset 0 0 0
o SFBool isActive
o SFVec3f trackPoint_changed
o SFVec3f translation_changed
= PointLight 16
e SFFloat ambientIntensity 0
e SFVec3f attenuation 1 0 0
e SFColor color 1 1 1
e SFFloat intensity 1
e SFVec3f location 0 0 0
e SFBool on TRUE
e SFFloat radius 100
= PointSet 6
e SFNode color NULL
e SFNode coord NULL
= PositionInterpolator 62
i SFFloat set_fraction
e MFFloat key []
e MFVec3f keyValue []
o SFVec3f value_changed
= ProximitySensor 63
e SFVec3f center 0 0 0
e SFVec3f size 0 0 0
e SFBool enabled TRUE
o SFBool isActive
o SFVec3f position_changed
o SFRotation orientation_changed
o SFTime enterTime
o SFTime exitTime
= ScalarInterpolator 64
i SFFloat set_fraction
e MFFloat key []
e MFFloat keyValue []
o SFFloat value_changed
= Script 65
e MFString url []
f SFBool directOutput FALSE
f SFBool mustEvaluate FALSE
= Shape 66
e SFNode appearance NULL
e SFNode geometry NULL
= Sound 67
e SFVec3f direction 0 0 1
e SFFloat intensity 1
e SFVec3f location 0 0 0
e SFFloat maxBack 10
e SFFloat maxFront 10
e SFFloat minBack 1
e SFFloat minFront 1
e SFFloat priority 0
e SFNode source NULL
f SFBool spatialize TRUE
= Sphere 7
f SFFloat radius 1
= SphereSensor 68
e SFBool autoOffset TRUE
e SFBool enabled TRUE
e SFRotation offset 0 1 0 0
o SFBool isActive
o SFRotation rotation_changed
o SFVec3f trackPoint_changed
= SpotLight 17
e SFFloat ambientIntensity 0
e SFVec3f attenuation 1 0 0
e SFFloat beamWidth 1.570796
e SFColor color 1 1 1
e SFFloat cutOffAngle 0.785398
e SFVec3f direction 0 0 -1
e SFFloat intensity 1
e SFVec3f location 0 0 0
e SFBool on TRUE
e SFFloat radius 100
= Switch 20
e MFNode choice []
e SFLong whichChoice -1
= Text 69
e MFString string []
e SFNode fontStyle NULL
e MFFloat length []
e SFFloat maxExtent 0
= TextureCoordinate 36
e MFVec2f point []
= TextureTransform 35
e SFVec2f center 0 0
e SFFloat rotation 0
e SFVec2f scale 1 1
e SFVec2f translation 0 0
= TimeSensor 70
e SFTime cycleInterval 1
e SFBool enabled TRUE
e SFBool loop FALSE
e SFTime startTime 0
e SFTime stopTime 0
o SFTime cycleTime
o SFFloat fraction_changed
o SFBool isActive
o SFTime time
= TouchSensor 71
e SFBool enabled TRUE
o SFVec3f hitNormal_changed
o SFVec3f hitPoint_changed
o SFVec2f hitTexCoord_changed
o SFBool isActive
o SFBool isOver
o SFTime touchTime
= Transform 11
i MFNode addChildren
i MFNode removeChildren
e SFVec3f center 0 0 0
e MFNode children []
e SFRotation rotation 0 0 1 0
e SFVec3f scale 1 1 1
e SFRotation scaleOrientation 0 0 1 0
e SFVec3f translation 0 0 0
f SFVec3f bboxCenter 0 0 0
f SFVec3f bboxSize -1 -1 -1
= Viewpoint 72
i SFBool set_bind
e SFFloat fieldOfView 0.785398
e SFBool jump TRUE
e SFRotation orientation 0 0 1 0
e SFVec3f position 0 0 10
f SFString description ""
o SFTime bindTime
o SFBool isBound
= VisibilitySensor 73
e SFVec3f center 0 0 0
e SFBool enabled TRUE
e SFVec3f size 0 0 0
o SFTime enterTime
o SFTime exitTime
o SFBool isActive
= WorldInfo 74
f MFString info []
f SFString title ""
)";

// Cuts the next word off the front of line and returns it; both are views into the table text, so
// nothing is copied. Taking three words from "f SFFloat spacing 1" gives f, SFFloat and spacing
// and leaves "1". What is left keeps its inner spaces, so a default such as 0 0 1 0 can be read
// whole afterwards.
std::string_view NextWord(std::string_view& line) {
    const std::size_t start = line.find_first_not_of(' ');
    if (start == std::string_view::npos) return line = {};
    const std::size_t end = std::min(line.find(' ', start), line.size());
    const std::string_view word = line.substr(start, end - start);
    // One separating space goes with the word. The min keeps remove_prefix within the line when
    // the word was the last one, where end + 1 would be one too many.
    line.remove_prefix(std::min(end + 1, line.size()));
    return word;
}

// A letter other than e, i and o counts as a plain field, so a mistyped kind letter in a table is
// not reported.
VRMLFieldKind KindOf(char letter) {
    switch (letter) {
    case 'e': return VRMLFieldKind::exposedField;
    case 'i': return VRMLFieldKind::eventIn;
    case 'o': return VRMLFieldKind::eventOut;
    default: return VRMLFieldKind::field;
    }
}

// The default of an SFEnum or SFBitMask field: its enumerant's code of the value.
VRMLValue EnumDefault(const VRMLEnumerants& enumerants, std::string_view enumerant, std::string_view value) {
    // This is the lookup that TVRML::EnumValue does as well, so a default and the same word looked
    // up there get the same code.
    return VRMLLong(FindVRMLEnumValue(enumerants, enumerant, value));
}

// Appends the types of a table to set. A row starting with "=" opens a type and the rows after it
// add fields to set.Nodes.back(), so a table must begin with an "=" row. For "= Cone 1" the name
// is Cone and the kind 1; the next row, "f SFBitMask parts parts ALL", gives Cone a field parts
// whose default is the code of ALL in the enumerant parts.
void Fill(VRMLNodeDefinitions& set, std::string_view table) {
    while (!table.empty()) {
        const std::size_t end = std::min(table.find('\n'), table.size());
        std::string_view line = table.substr(0, end);
        // Removes the line together with its newline before it is read, so each turn shortens the
        // table and the continue statements below still make progress.
        table.remove_prefix(std::min(end + 1, table.size()));
        // The raw string literals begin with a line break right after the opening bracket, so the
        // first line of each table is empty.
        if (line.empty()) continue;
        const std::string_view head = NextWord(line);
        if (head == "=") {
            const std::string name(NextWord(line));
            // What remains after the name is the kind number. std::stoi throws when no number is
            // there, and the cast to the 8-bit kind keeps just the values from 0 to 255 unchanged.
            set.Nodes.push_back(MakeVRMLNodeDefinition(static_cast<VRMLNodeKind>(std::stoi(std::string(line))), name, {}));
            continue;
        }
        // A table line must hold either nothing or a word: for a line of spaces alone head would
        // be empty and have no first letter to read.
        const VRMLFieldKind kind = KindOf(head[0]);
        const VRMLDataType type = StrToVRMLDataType(NextWord(line));
        const std::string name(NextWord(line));
        // These rows have one word more than the others, the enumerant's name, which has to be
        // taken off before the rest is read as the default.
        if (type == VRMLDataType::SFEnum || type == VRMLDataType::SFBitMask) {
            const std::string enumerant(NextWord(line));
            AddVRMLFieldDefinition(set.Nodes.back(), MakeVRMLFieldDefinition(name, type, EnumDefault(set.Enumerants, enumerant, line), enumerant, kind));
        } else if (kind == VRMLFieldKind::eventIn || kind == VRMLFieldKind::eventOut) {
            AddVRMLFieldDefinition(set.Nodes.back(), MakeVRMLFieldDefinition(name, type, kind));
        } else {
            // Here line holds the rest of the row, spaces and brackets included, for example [0.2
            // 0.2 0.2] for ambientColor, and is converted according to the type.
            AddVRMLFieldDefinition(set.Nodes.back(), MakeVRMLFieldDefinition(name, type, StrToVRMLValue(type, line), "", kind));
        }
    }
}

// Builds the VRML 1.0 set. The place of a name in its enumerant carries meaning, since the codes
// are derived from the position: inserting a name ahead of others would change their codes, and
// the binding codes that the model conversion tests would no longer match.
VRMLNodeDefinitions BuildVRML1() {
    VRMLNodeDefinitions set;
    set.Enumerants = {
        MakeVRMLEnumerant("justification", {"LEFT", "CENTER", "RIGHT"}),
        MakeVRMLEnumerant("bindings", {"DEFAULT", "OVERALL", "PER_PART", "PER_PART_INDEXED", "PER_FACE",
                                       "PER_FACE_INDEXED", "PER_VERTEX", "PER_VERTEX_INDEXED"}),
        MakeVRMLEnumerant("parts", {"SIDES", "BOTTOM", "TOP", "ALL"}),
        MakeVRMLEnumerant("family", {"NO_CHANGE", "SERIF", "SANS", "TYPEWRITER"}),
        MakeVRMLEnumerant("style", {"NO_CHANGE", "NONE", "BOLD", "ITALIC"}),
        MakeVRMLEnumerant("vertexOrdering", {"NO_CHANGE", "UNKNOWN_ORDERING", "CLOCKWISE", "COUNTERCLOCKWISE"}),
        MakeVRMLEnumerant("shapeType", {"NO_CHANGE", "UNKNOWN_SHAPE_TYPE", "SOLID"}),
        MakeVRMLEnumerant("faceType", {"NO_CHANGE", "UNKNOWN_FACE_TYPE", "CONVEX"}),
        MakeVRMLEnumerant("switches", {"ON", "OFF", "AUTO"}),
        MakeVRMLEnumerant("wrap", {"REPEAT", "CLAMP"}),
        MakeVRMLEnumerant("map", {"NONE", "POINT"}),
        // The twelfth place stays empty: an SFEnum field that a file declares itself names no
        // enumerant, so every value it is given is refused by name rather than read as 0.
        MakeVRMLEnumerant("", {}),
    };
    // Comes after the enumerants are set: the SFEnum and SFBitMask rows look up their defaults in
    // them while the table is read.
    Fill(set, kVRML1Table);
    return set;
}

// This set keeps Enumerants empty. What VRML 1.0 writes as an enumerant is a string here, such as
// the style "PLAIN" of FontStyle, or a group of SFBool fields, such as side and bottom of Cone.
VRMLNodeDefinitions BuildVRML2() {
    VRMLNodeDefinitions set;
    Fill(set, kVRML2Table);
    return set;
}

} // namespace

VRMLFieldDefinition MakeVRMLFieldDefinition(const std::string& name, VRMLDataType type, VRMLValue defaultValue,
                                            const std::string& enumerant, VRMLFieldKind kind) {
    // The braces follow the order of the struct's members, where Kind comes before DataType, and
    // not that of the parameters.
    return {name, kind, type, std::move(defaultValue), enumerant};
}

VRMLFieldDefinition MakeVRMLFieldDefinition(const std::string& name, VRMLDataType type, VRMLFieldKind kind) {
    return {name, kind, type, VRMLValue(), ""};
}

VRMLNodeDefinition MakeVRMLNodeDefinition(VRMLNodeKind kind, const std::string& name, VRMLFieldDefinitions fields) {
    return {kind, name, std::move(fields)};
}

// Appends, so fields already there keep their index, which nodes store as FieldIndex. The returned
// reference points into the vector and can become invalid with the next field added.
VRMLFieldDefinition& AddVRMLFieldDefinition(VRMLNodeDefinition& node, VRMLFieldDefinition field) {
    node.Fields.push_back(std::move(field));
    return node.Fields.back();
}

int FindVRMLNodeDefinition(const VRMLNodeDefinitions& set, std::string_view name) {
    // Types can be nameless, as the private type of a Script that declares fields is, so an empty
    // name has to be refused here or it would match one of those.
    if (name.empty()) return -1;
    for (std::size_t i = 0; i < set.Nodes.size(); ++i)
        if (set.Nodes[i].Name == name) return static_cast<int>(i);
    return -1;
}

// Several types can share a kind, for instance prototypes with 75; the first in the set is
// returned, and -1 when there is none.
int FindVRMLNodeDefinitionByKind(const VRMLNodeDefinitions& set, VRMLNodeKind kind) {
    for (std::size_t i = 0; i < set.Nodes.size(); ++i)
        if (set.Nodes[i].Kind == kind) return static_cast<int>(i);
    return -1;
}

// Gives a pointer into node.Fields, or nullptr when the type has no field of that name. It holds
// until the fields of the type change.
const VRMLFieldDefinition* FindVRMLFieldDefinition(const VRMLNodeDefinition& node, std::string_view name) {
    for (const VRMLFieldDefinition& field : node.Fields)
        if (field.Name == name) return &field;
    return nullptr;
}

const VRMLNodeDefinitions& VRML1Definitions() {
    // A local static is built once, even when several threads call at the same time, and lives
    // until the program ends, so references and indices into the set can be kept.
    static const VRMLNodeDefinitions set = BuildVRML1();
    return set;
}

const VRMLNodeDefinitions& VRML2Definitions() {
    static const VRMLNodeDefinitions set = BuildVRML2();
    return set;
}

} // namespace kq::vrml
