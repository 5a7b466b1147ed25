/*
 * Writes a model as script statements that rebuild it when they are run. A statement is first
 * built as a tree of TSaveArg values, which TStatementOut turns into a text line or into binary
 * tokens, so both file forms come from one description. WriteModel fixes the order: global
 * statements, the atoms below the given one in pre-order, their connections, their events and last
 * the experiment settings. Connections and events name atoms by the ID written in the atom blocks,
 * so they have to follow all of those blocks.
 */
#include "kernel/model_writer.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <numbers>
#include <utility>
#include <variant>

#include "kernel/atom.h"
#include "kernel/atom_tree.h"
#include "kernel/builtin_routines.h"
#include "kernel/event_list.h"
#include "kernel/interpreter.h"
#include "kernel/model_file.h"
#include "kernel/number_text.h"
#include "kernel/paths.h"
#include "kernel/program_folder.h"
#include "kernel/script_prepare.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/view_services.h"
#include "kernel/simulator.h"
#include "kernel/text_routines.h"

namespace kq {

namespace {

constexpr const char* kCrLf = "\r\n";
constexpr double kDegreesPerRadian = 180.0 / std::numbers::pi;

// The names under which the trigger slots 1..15 are saved; 2 and 4 keep their older names.
constexpr const char* kSavedTriggerNames[kTriggerCount] = {
    "onEvent", "onEntry",   "onEntered", "onExit",   "onExited", "onCreation", "onDestruction", "onReset",
    "onUser",  "onOcReady", "onIcReady", "on2DDraw", "on3DDraw", "onMessage",  "onInit"};

// This trigger is written right after CreateAtom, apart from the others, which WriteTriggers puts
// near the end of the block.
constexpr int kOnInitSlot = static_cast<int>(TAtomTrigger::OnInit);

// --- Text constants ---

// A text that reads back unchanged from "[" + Text + "]": its brackets balance and the reader
// changes none of its characters.
bool IsPlainLiteral(std::string_view text) {
    // Counting alone is not enough: "a]b[" ends at depth 0 but drops below it on the way and is
    // refused, while "a[b]" passes.
    int depth = 0;
    for (const char ch : text) {
        if (ch == '\n' || ch == '\t') return false;
        if (ch == '[') ++depth;
        if (ch == ']' && --depth < 0) return false;
    }
    return depth == 0;
}

// Applied once a text has failed IsPlainLiteral. From then on every bracket gets its own Char
// call, even one that has a partner, so that the runs between them hold no bracket at all.
bool NeedsCharCall(char ch) {
    return ch == '[' || ch == ']' || ch == '\n' || ch == '\t';
}

// The parameters of a call, moved in where they are temporaries (a braced list would copy each).
template <class... TArgs> std::vector<TSaveArg> SaveArgs(TArgs&&... args) {
    std::vector<TSaveArg> params;
    params.reserve(sizeof...(args));
    (params.push_back(std::forward<TArgs>(args)), ...);
    return params;
}

// Pieces joined by Concat calls of at most kMaxCallParams parameters each.
std::string JoinConcat(std::vector<std::string> pieces) {
    // Each pass adds one level of nesting: 600 pieces become three calls with 255, 255 and 90
    // parameters, and the next pass joins those three. Pieces must not be empty, because the first
    // one is returned at the end.
    while (pieces.size() > 1) {
        std::vector<std::string> grouped;
        for (std::size_t first = 0; first < pieces.size(); first += kMaxCallParams) {
            const std::size_t last = std::min(first + kMaxCallParams, pieces.size());
            // A piece left alone moves up as it is: of 256 pieces, the first 255 form a call and
            // the last one joins it in the next pass.
            if (last - first == 1) {
                grouped.push_back(std::move(pieces[first]));
                continue;
            }
            std::string call = "Concat(";
            for (std::size_t i = first; i < last; ++i)
                call += (i > first ? "," : "") + pieces[i];
            grouped.push_back(call + ")");
        }
        pieces = std::move(grouped);
    }
    return pieces.front();
}

// --- Output ---

// A statement's text form followed by ";": TextForm when given, else the call's.
std::string StatementLine(const TSaveArg& call, const std::string& textForm);
// The same as a line of Lines, written in place.
void AppendStatementLine(const TSaveArg& call, const std::string& textForm, TTextLines& lines);

// Writes statements through the file's mode: text lines or call tokens.
class TStatementOut {
public:
    // ThroughText: every statement goes to the file as script text, which a binary file compiles.
    explicit TStatementOut(TFile& file, bool throughText = false) : fFile(file), fThroughText(throughText) {}

    bool Binary() const { return fFile.Mode == kFileModeBinary; }
    // A line of the text form only (comments, empty lines).
    void Line(std::string text) {
        if (!Binary()) fFile.Lines.push_back(text);
    }
    // One statement; TextForm, when given, stands for it in the text form.
    void Emit(const TSaveArg& call, const std::string& textForm = {}) {
        // A binary file normally gets tokens. With fThroughText it gets the statement's text
        // instead, by way of WriteText, which does nothing when no file is open.
        if (Binary() && !fThroughText)
            WriteTokens(call);
        else if (fFile.Mode == kFileModeText)
            AppendStatementLine(call, textForm, fFile.Lines);
        else
            fFile.WriteText(StatementLine(call, textForm));
    }
    void EmitCall(const char* name, std::vector<TSaveArg> params = {}, const char* separator = ",") {
        Emit(SaveCall(name, std::move(params), separator));
    }
    // To be used in binary mode alone, where the file has a writer; in text mode there is none to
    // refer to.
    TKQScriptWriter& Writer() { return *fFile.Writer; }

private:
    void WriteTokens(const TSaveArg& arg);

    // Not owned. A TStatementOut is made on the stack for the length of one save call, and the
    // file has to outlive it.
    TFile& fFile;
    bool fThroughText;
};

// Tokens are written in prefix order: the call with its parameter count, then each parameter,
// which may be a call itself. SetAtt(3, 0.5) becomes a call with count 2, the integer 3 and the
// number 0.5. The layout fields Before, Lead, Close and Separator have no effect here.
void TStatementOut::WriteTokens(const TSaveArg& arg) {
    TKQScriptWriter& writer = Writer();
    switch (arg.Kind) {
    case TSaveArg::TKind::Number:
        writer.WriteTaggedFloat(static_cast<double>(arg.Number));
        break;
    case TSaveArg::TKind::Integer:
        // The value has to fit 32 bits in the binary form, although SaveInteger accepts 64.
        writer.WriteTaggedInt(static_cast<std::int32_t>(arg.Number));
        break;
    case TSaveArg::TKind::Cardinal:
        // Unsigned, so that an atom ID above the signed 32-bit range keeps its value.
        writer.WriteTaggedCardinal(static_cast<std::uint32_t>(arg.Number));
        break;
    case TSaveArg::TKind::Boolean:
        writer.WriteTaggedBoolean(arg.Number != 0);
        break;
    case TSaveArg::TKind::Text:
        writer.WriteTaggedString(arg.Text);
        break;
    case TSaveArg::TKind::Source: {
        // An expression stays an expression: its compiled tree; one that does not compile is
        // carried as its text.
        PScriptNode node = gInterpreter->CompileText(arg.Text);
        if (node != nullptr)
            writer.WriteNode(node);
        else
            writer.WriteTaggedString(arg.Text);
        // The tree was compiled for this one write and belongs to this function.
        FreeExprNode(node);
        break;
    }
    case TSaveArg::TKind::Call:
        // FunctionId gives 0 for an unknown name, so each name passed to SaveCall has to be a
        // registered function.
        writer.WriteCall(gInterpreter->FunctionId(arg.Name), static_cast<int>(arg.Params.size()));
        for (const TSaveArg& param : arg.Params)
            WriteTokens(param);
        break;
    }
}

// --- Shared pieces ---

double Now() {
    return gSimulator != nullptr ? gSimulator->Time : 0;
}

TSaveArg ColorArg(const Vector3f& color) {
    return SaveInteger(Vector3fToColor(color));
}

TSaveArg AtomArg() {
    return SaveCall("a");
}

// "BaseClass", or the mother found by name in the library.
TSaveArg MotherRef(const TAtom& atom) {
    if (atom.Mother == nullptr) return SaveCall("BaseClass");
    return SaveCall("AtomByName", SaveArgs(SaveText(atom.Mother->Name), SaveCall("Main")), ", ");
}

// "Name := value" for a settable reader, in both forms.
void EmitAssignment(TStatementOut& out, const char* name, const TSaveArg& value) {
    // The binary form carries the assignment itself: a call of the reader with a parameter would
    // read another atom's value instead of setting this one's.
    out.Emit(SaveCall(":=", SaveArgs(SaveCall(name), value)),
             std::string(name) + " := " + SaveArgText(value));
}

std::string ExtensionOf(std::string_view name) {
    // Searching for the dot and both separators together keeps a dot in a folder name from
    // counting: "a.b/c" has no extension, while "x/icon.bmp" gives ".bmp", dot included.
    const std::size_t dot = name.find_last_of("./\\");
    return dot == std::string_view::npos || name[dot] != '.' ? std::string() : std::string(name.substr(dot));
}

// Text is one whole script expression: a single statement that cannot reach beyond its call.
bool IsWholeExpression(const std::string& text) {
    int statements = 0;
    bool section = false;
    ScanStatements(
        text, [&section](std::string_view) { section = true; },
        [&statements](std::string_view) { ++statements; });
    // A second statement or a section would act on its own once the text stands inside a call.
    // Braces are refused because "{" opens a script comment, which could swallow the rest of the
    // statement.
    return !section && statements == 1 && IsPlainLiteral(text) &&
           text.find_first_of("{}") == std::string::npos;
}

} // namespace

bool TreeIconIsExpression(const std::string& source) {
    std::error_code missing;
    // An existing file wins, since a bare file name can pass for an expression as well. With the
    // error code, a path that cannot be examined does not throw and counts as no file.
    return !source.empty() && !std::filesystem::is_regular_file(ResolvePath(source), missing) &&
           IsWholeExpression(source);
}

namespace {

// --- Atom block ---

void WriteResources(TStatementOut& out, const TAtom& atom) {
    // Each statement carries the registration of its resource as a nested call, so the saved model
    // does not rely on icons or models registered earlier. Ids that the view services no longer
    // know are skipped.
    ViewServices& views = Views();
    if (views.Icons2D().Exists(atom.Icon)) {
        TSaveArg set = SaveCall("Set", SaveArgs(SaveCall("Icon", SaveArgs(AtomArg())),
                                                IconCall(atom.Icon, "  ").WithBefore(", \r\n")));
        set.Close = kCrLf;
        out.Emit(set);
    }
    for (const std::int32_t id : atom.Rare().Models3D)
        if (id > 0 && views.Models3D().Exists(id))
            out.EmitCall("AddModel3D",
                         SaveArgs(Model3DCall(id, "  ").WithBefore(kCrLf), AtomArg().WithBefore("\r\n, ")));
    // Cleared by the first material that is really written, not by the first in the list: if that
    // one is missing, the second is written with SetMaterial and the later ones with AddMaterial.
    bool first = true;
    for (const std::int32_t id : atom.Materials) {
        if (id < 1 || !views.Materials().Exists(id)) continue;
        TSaveArg call = first ? SaveCall("SetMaterial", SaveArgs(MaterialCall(id, "").WithBefore(kCrLf)))
                              : SaveCall("AddMaterial", SaveArgs(MaterialCall(id, "").WithBefore(kCrLf),
                                                                 AtomArg().WithBefore("\r\n, ")));
        if (first) call.Close = kCrLf;
        first = false;
        out.Emit(call);
    }
    for (const std::int32_t id : atom.Rare().Textures)
        if (id > 0 && views.Textures().Exists(id))
            out.EmitCall("AddTexture",
                         SaveArgs(TextureCall(id, "").WithBefore(kCrLf), AtomArg().WithBefore("\r\n, ")));
    for (const std::int32_t id : atom.Rare().Sounds)
        if (id > 0 && views.Sounds().Exists(id))
            out.EmitCall("AddSound",
                         SaveArgs(SoundCall(id).WithBefore(kCrLf), AtomArg().WithBefore("\r\n, ")));
}

void WriteTreeIcon(TStatementOut& out, const TAtom& atom) {
    const std::string& source = atom.Rare().TreeIconSource;
    // An expression is written as script, so that it is evaluated on loading; a file name or any
    // other text is written as a constant.
    out.EmitCall("SetTreeIcon", SaveArgs(TreeIconIsExpression(source) ? SaveSource(source) : SaveText(source)));
}

void WriteLayer(TStatementOut& out, const TAtom& atom) {
    // Atoms on layer 1 or below, and those whose layer has no record, get no statement. For the
    // others the layer's name, flags and id are nested in the call, so it describes the layer as
    // well as choosing it.
    if (atom.Layer <= 1) return;
    const TLayer* layer = Views().Layers().FindLayer(atom.Layer);
    if (layer == nullptr) return;
    out.EmitCall("Layer", SaveArgs(SaveCall("AddLayer",
                                            SaveArgs(SaveText(layer->Name),
                                                     SaveInteger(LayerOptionsToInt(layer->Flags)),
                                                     SaveInteger(layer->Id)),
                                            ", ")));
}

void WriteTextSetting(TStatementOut& out, const char* reader, const std::string& text) {
    if (!text.empty()) out.EmitCall("Set", SaveArgs(SaveCall(reader), SaveText(text)));
}

// Tells whether a channel has a connection or a waiting output. Styles and names are left out
// because WriteConnections has no use for them; WriteChannels tests those itself.
bool HasChannelContent(const qchan& channel) {
    return channel.InAtom != nullptr || channel.OutAtom != nullptr || channel.OutWaiting != 0;
}

void WriteChannels(TStatementOut& out, const TAtom& atom) {
    if (atom.InputChannels > 0 || atom.OutputChannels > 0)
        out.EmitCall("SetChannels",
                     SaveArgs(SaveInteger(atom.InputChannels), SaveInteger(atom.OutputChannels)));
    if (atom.MinInputs != 0 || atom.MaxInputs != 0 || atom.MinOutputs != 0 || atom.MaxOutputs != 0)
        out.EmitCall("SetChannelRanges",
                     SaveArgs(SaveInteger(atom.MinInputs), SaveInteger(atom.MaxInputs),
                              SaveInteger(atom.MinOutputs), SaveInteger(atom.MaxOutputs)));
    if (!atom.InputsOpen || !atom.OutputsOpen)
        out.EmitCall("int019", SaveArgs(SaveBoolean(atom.InputsOpen), SaveBoolean(atom.OutputsOpen)));
    // Written for every atom, with or without channels: int014 and int006 later refer to atoms by
    // this number.
    out.EmitCall("int001", SaveArgs(SaveCardinal(static_cast<std::uint32_t>(atom.ID))));
    if (atom.WaitingOutput > 0) out.EmitCall("int002", SaveArgs(SaveInteger(atom.WaitingOutput)));
    const bool anyRecord = std::any_of(atom.Channels.begin(), atom.Channels.end(), [](const qchan& c) {
        return HasChannelContent(c) || c.InStyle != 0 || c.OutStyle != 0 || !c.InName.empty() ||
               !c.OutName.empty();
    });
    // All or nothing: as soon as one channel holds something worth saving, a record is written for
    // each of them, numbered from 1.
    if (!anyRecord) return;
    for (std::size_t k = 0; k < atom.Channels.size(); ++k) {
        const qchan& c = atom.Channels[k];
        out.EmitCall(
            "int013",
            SaveArgs(SaveInteger(static_cast<std::int64_t>(k) + 1), SaveInteger(c.OutWaiting).WithBefore(","),
                     SaveBoolean(c.InOpen), SaveBoolean(c.OutOpen), SaveInteger(c.InStyle),
                     SaveInteger(c.OutStyle).WithBefore(","), SaveText(c.InName), SaveText(c.OutName)),
            ", ");
    }
}

void WriteVector(TStatementOut& out, const char* name, const Vector3d& v) {
    if (v.X != 0 || v.Y != 0 || v.Z != 0)
        out.EmitCall(name, SaveArgs(SaveNumber(v.X), SaveNumber(v.Y), SaveNumber(v.Z)), ", ");
}

void WriteRotation(TStatementOut& out, const char* reader, double radians) {
    // Angles are kept in radians and saved in degrees: pi / 2 is written as 90. An angle of 0 gets
    // no statement.
    if (radians != 0)
        out.EmitCall("Set", SaveArgs(SaveCall(reader), SaveNumber(radians * kDegreesPerRadian)), ", ");
}

void WritePlacement(TStatementOut& out, const TAtom& atom) {
    WriteVector(out, "SetSpeed", atom.Speed);
    WriteVector(out, "SetSpeedChange", atom.SpeedChange);
    WriteVector(out, "SetLoc", atom.Location);
    WriteVector(out, "SetSize", atom.Size);
    WriteVector(out, "SetTranslation", atom.Translation);
    WriteRotation(out, "RotationAs", atom.RotationAs);
    WriteRotation(out, "RotationAc", atom.RotationAc);
    WriteRotation(out, "RotationSpeedAs", atom.RotationSpeedAs);
    WriteRotation(out, "RotationSpeedAc", atom.RotationSpeedAc);
}

// A name that is an expression stays one; any other name is a text. Only a stored expression whose
// extension ends with ")" is written as script, so that a plain name never runs.
void WriteAttachedFile(TStatementOut& out, const TAtom& atom) {
    if (!atom.HasAttachedFile) return;
    const std::string& name = atom.Rare().AttachedFileName;
    const std::string extension = ExtensionOf(name);
    // The name "part.dwg" stays a text even when it is marked as an expression. One such as
    // pdir([part.dwg]) has the extension ".dwg])" and is written as script if it also passes
    // IsWholeExpression.
    const bool expression = atom.AttachedFileIsExpression && !extension.empty() && extension.back() == ')' &&
                            IsWholeExpression(name);
    out.EmitCall("SetAttachedFileName", SaveArgs(expression ? SaveSource(name) : SaveText(name)));
}

enum class TAttributeKind { Number, Text, Expression };

TAttributeKind KindOf(const TAttribute& attribute) {
    // The number mark goes first, so a numeric attribute is saved by its value whatever its
    // expression record holds. Without compiled code the record counts as a text.
    if (attribute.IsNumber) return TAttributeKind::Number;
    return attribute.Expr.Code != nullptr ? TAttributeKind::Expression : TAttributeKind::Text;
}

// The attribute statements. An intermediate text save, and the experiment settings, refer to every
// attribute by its number and leave out values that a fresh atom would have anyway.
class TAttributeWriter {
public:
    TAttributeWriter(TStatementOut& out, const TAtom& atom, bool intermediate, int motherCount)
        : fOut(out), fAtom(atom), fIntermediate(intermediate), fMotherCount(motherCount) {}

    // CreateAttributes for the attributes beyond the mother's, then the names.
    void WriteNames() {
        // With 3 attributes from the mother and 5 in all, this writes CreateAttributes(2). It has
        // to come before the values, which refer to the new attributes. An intermediate text save
        // names all five, otherwise an inherited attribute is named only when its name differs
        // from the mother's.
        const int count = fAtom.AttributeCount();
        if (count > fMotherCount)
            fOut.EmitCall("CreateAttributes", SaveArgs(SaveInteger(count - fMotherCount)));
        for (int i = 1; i <= count; ++i)
            if (fIntermediate || NameDiffersFromMother(i))
                fOut.EmitCall("SetAttributeName", SaveArgs(Ref(i), SaveText(Record(i).Name)), ", ");
    }

    void WriteValues() {
        for (int i = 1; i <= fAtom.AttributeCount(); ++i)
            WriteValue(i);
    }

    // The marks of inherited and shared attributes: one line in the text form.
    void WriteMarks() {
        // The binary form gets one call per marked attribute and leaves this string empty, so no
        // line is written for it at the end.
        std::string line;
        for (int i = 1; i <= fAtom.AttributeCount(); ++i) {
            const TAttribute& record = Record(i);
            if (!record.Inherited && !record.Shared) continue;
            const TSaveArg call = SaveCall(
                "int020", SaveArgs(Ref(i), SaveBoolean(record.Inherited), SaveBoolean(record.Shared)), ", ");
            if (fOut.Binary())
                fOut.Emit(call);
            else
                line += SaveArgText(call) + ";";
        }
        if (!line.empty()) fOut.Line(line);
    }

private:
    // Attribute numbers start at 1, the vector at 0.
    const TAttribute& Record(int i) const { return *fAtom.Attributes[static_cast<std::size_t>(i - 1)]; }
    bool Own(int i) const { return i > fMotherCount; }

    TSaveArg Ref(int i) const {
        // An own attribute is written by its number beyond the mother's: with 3 inherited ones,
        // attribute 5 becomes r(2). Inherited attributes, and all of them in an intermediate text
        // save, keep their full number.
        if (fIntermediate || !Own(i)) return SaveInteger(i);
        return SaveCall("r", SaveArgs(SaveInteger(i - fMotherCount)));
    }

    bool NameDiffersFromMother(int i) const {
        // The test for own attributes comes first and protects the access to Mother: without a
        // mother fMotherCount is 0, so every attribute is an own one. The comparison relies on the
        // mother's attributes standing first in the atom, in the same order.
        return Own(i) || fAtom.Mother->Attributes[static_cast<std::size_t>(i - 1)]->Name != Record(i).Name;
    }

    void WriteValue(int i) {
        const TAttribute& record = Record(i);
        // In a final save an own attribute gets its value even when that is 0 or an empty text.
        const bool always = !fIntermediate && Own(i);
        switch (KindOf(record)) {
        case TAttributeKind::Number:
            if (record.Value != 0 || always)
                fOut.EmitCall("SetAtt", SaveArgs(Ref(i), SaveNumber(record.Value)), ", ");
            break;
        case TAttributeKind::Expression:
            // The expression travels as a text constant. Written as script it would be evaluated
            // while loading, and the attribute would receive the result instead of the expression.
            fOut.EmitCall("SetExprAtt", SaveArgs(Ref(i), SaveText(record.Expr.Text)), ", ");
            break;
        case TAttributeKind::Text:
            if (!record.Expr.Text.empty() || always)
                fOut.EmitCall("SetTextAtt", SaveArgs(Ref(i), SaveText(record.Expr.Text)), ", ");
            break;
        }
    }

    TStatementOut& fOut;
    const TAtom& fAtom;
    bool fIntermediate;
    // The number of leading attributes that come from the mother, 0 for an atom without one and
    // for the experiment settings.
    int fMotherCount;
};

void WriteTable(TStatementOut& out, const TAtom& atom) {
    if (!atom.Table) return;
    TStringGrid grid;
    atom.Table->ToGrid(grid);
    // The grid includes the header row and column, the statement's sizes do not: a grid of 4 rows
    // and 3 columns gives SetTable(3, 2). The loop below starts at column 0 and so saves the
    // headers too.
    out.EmitCall("SetTable", SaveArgs(SaveInteger(grid.RowCount() - 1), SaveInteger(grid.ColCount() - 1)),
                 ", ");
    for (int col = 0; col < grid.ColCount(); ++col) {
        std::string cells;
        for (int row = 0; row < grid.RowCount(); ++row) {
            const std::string& cell = grid.Cell(col, row);
            // One text holds a whole column, with a line break after each cell. An empty cell
            // becomes a space, so its line is not empty. In the text form the line feeds turn into
            // Char(10) calls, which keeps the statement on one line.
            cells += (cell.empty() ? std::string(" ") : cell) + kCrLf;
        }
        out.EmitCall("int015",
                     SaveArgs(SaveInteger(col), SaveInteger(grid.ColWidths[static_cast<std::size_t>(col)]),
                              SaveText(cells)),
                     ", ");
    }
}

void WriteTriggers(TStatementOut& out, TAtom& atom) {
    for (int slot = 1; slot < kOnInitSlot; ++slot) {
        const std::string& code = atom.Trigger(slot).Text;
        if (!code.empty())
            out.EmitCall("Set", SaveArgs(SaveCall(kSavedTriggerNames[slot - 1]), SaveText(code)), ", ");
    }
}

// One "Up;" per level from Atom up to the container that receives the next atom.
void WriteUpLines(TStatementOut& out, const TAtom& atom) {
    // An atom with children writes nothing, as the next atom in pre-order goes inside it.
    // Otherwise the climb ends at the first level that has a next sibling. If A has a next sibling
    // B, C is the only child of A and D the only child of C, then D writes two "Up;" lines and B
    // follows.
    if (atom.FirstChild != nullptr) return;
    // gTreeWalkRoot bounds the climb, so that saving a branch does not go up beyond it.
    for (const TAtom* q = &atom; q->NextSibling == nullptr && q != gTreeWalkRoot && q->Parent != nullptr;
         q = q->Parent)
        out.EmitCall("Up");
}

void WriteAtomBlock(TStatementOut& out, TAtom& atom, bool intermediate) {
    const TSaveArg mother = MotherRef(atom);
    out.Line("");
    out.Line("");
    out.Line(AtomCommentLine(atom.Name));
    out.Line("");
    out.EmitCall("sets");
    if (atom.Mother != nullptr) out.EmitCall("int010", SaveArgs(mother));
    // A first child goes into the current atom, a later sibling into the one above it. The root of
    // the walk counts as a first child, since its siblings are not part of what is saved. This
    // choice and WriteUpLines depend on each other and have to be changed together.
    const bool intoS = atom.PrevSibling == nullptr || &atom == gTreeWalkRoot;
    // The atom has to exist before the statements below can set anything on it. It is created with
    // an empty name; int023 then supplies the name, the colour and the draw flags.
    out.EmitCall("CreateAtom",
                 SaveArgs(mother, intoS ? SaveCall("s") : SaveCall("Up", SaveArgs(SaveCall("s"))),
                          SaveText(""), SaveInteger(1)),
                 ", ");
    WriteTextSetting(out, "onInit", atom.Trigger(kOnInitSlot).Text);
    out.EmitCall("int023", SaveArgs(SaveText(atom.Name), ColorArg({atom.Color.R, atom.Color.G, atom.Color.B}),
                                    SaveInteger(atom.DrawFlags)));
    WriteResources(out, atom);
    EmitAssignment(out, "Version", SaveNumber(atom.Version));
    WriteTreeIcon(out, atom);
    WriteLayer(out, atom);
    WriteTextSetting(out, "Info", atom.Rare().Info);
    WriteTextSetting(out, "DdbRec", atom.Rare().Labels);
    WriteChannels(out, atom);
    WritePlacement(out, atom);
    WriteAttachedFile(out, atom);
    out.EmitCall("LockPosition", SaveArgs(SaveBoolean(atom.LockPosition)));
    out.EmitCall("LockSize", SaveArgs(SaveBoolean(atom.LockSize)));
    out.EmitCall("DisableIconRotation", SaveArgs(SaveBoolean(atom.NoIconRotation)));
    // The binary form uses the relative attribute numbers even for an intermediate save; full
    // numbers are for the text form.
    TAttributeWriter attributes(out, atom, intermediate && !out.Binary(),
                                atom.Mother != nullptr ? atom.Mother->AttributeCount() : 0);
    attributes.WriteNames();
    // After WriteNames, which creates the attributes that the values are stored in.
    attributes.WriteValues();
    out.EmitCall("int024");
    attributes.WriteMarks();
    WriteTable(out, atom);
    WriteTriggers(out, atom);
    out.EmitCall("SetStatus", SaveArgs(SaveInteger(atom.Status)));
    out.EmitCall("int018");
    WriteUpLines(out, atom);
}

// --- Connections and events ---

TSaveArg IdArg(const TAtom& atom) {
    return SaveCardinal(static_cast<std::uint32_t>(atom.ID));
}

// The listening mark of input InNo of Atom.
bool InputListening(const TAtom& atom, int inNo) {
    // A peer channel number of 0, or one beyond the atom's records, counts as not listening
    // instead of being looked up.
    return inNo >= 1 && inNo <= atom.ChannelRecords() &&
           atom.Channels[static_cast<std::size_t>(inNo - 1)].Listening;
}

void WriteConnections(TStatementOut& out, const TAtom& atom) {
    if (std::none_of(atom.Channels.begin(), atom.Channels.end(), HasChannelContent)) return;
    for (int n = 1; n <= atom.ChannelRecords(); ++n) {
        const qchan& c = atom.Channels[static_cast<std::size_t>(n - 1)];
        // Both ends know a connection, and the atom with the lower ID writes it: one between atoms
        // 4 and 9 is saved when 4 is visited and passed over at 9. If the peer channel is 0, this
        // end writes it whatever the IDs are.
        if (const TAtom* r = c.OutAtom; r != nullptr && (r->ID > atom.ID || c.OutPeer == 0))
            out.EmitCall("int014", SaveArgs(SaveInteger(n), IdArg(atom), SaveInteger(c.OutPeer), IdArg(*r),
                                            SaveInteger(InputListening(*r, c.OutPeer) ? 1 : 0)));
        // The same connection seen from its input side. The arguments are swapped so that int014
        // gets the output channel and its atom first in both cases.
        if (const TAtom* s = c.InAtom; s != nullptr && (s->ID > atom.ID || c.InPeer == 0))
            out.EmitCall("int014", SaveArgs(SaveInteger(c.InPeer), IdArg(*s), SaveInteger(n), IdArg(atom),
                                            SaveInteger(c.Listening ? 1 : 0)));
    }
}

void WriteEvents(TStatementOut& out, const TAtom& atom) {
    if (gSimulator == nullptr) return;
    for (const TEventRec* event : gSimulator->EventList.EventsOfAtom(&atom)) {
        const TAtom* involved = event->Involved.Get();
        // Times are saved relative to the clock: an event due at 130 while the clock stands at 100
        // is written as 30. An event without an involved atom gets the ID 0.
        out.EmitCall("int006", SaveArgs(SaveNumber(event->Time - Now()), IdArg(atom),
                                        SaveInteger(event->EventCode), SaveInteger(event->Priority),
                                        involved != nullptr ? IdArg(*involved) : SaveCardinal(0)));
    }
}

// --- Experiment settings ---

// The rounded value of the last attribute of Atom named "nrstatcols"; 0 without one.
std::int64_t StatisticsColumns(const TAtom& atom) {
    std::int64_t columns = 0;
    for (const auto& record : atom.Attributes)
        if (SameTextAscii(record->Name, "nrstatcols")) columns = RoundToInt(record->Value);
    return columns;
}

// The experiment tables: int032 with the size, then int033 per cell of rows 1.. and columns 1..Cols.
void WriteExperimentTable(TStatementOut& out, int table, const TMatrix& matrix, std::int64_t cols) {
    // Row 0 and column 0 are headers and are not saved, so a matrix of 11 rows gives 10. The
    // caller keeps Cols within the matrix.
    const int rows = matrix.RowCount() - 1;
    out.EmitCall("int032", SaveArgs(SaveInteger(table), SaveInteger(rows), SaveInteger(cols)), ", ");
    for (int row = 1; row <= rows; ++row)
        for (int col = 1; col <= cols; ++col)
            out.EmitCall("int033",
                         SaveArgs(SaveInteger(table), SaveInteger(row), SaveInteger(col),
                                  SaveText(matrix.GetCell(col, row))),
                         ", ");
}

// --- Wait statements ---

// The statement as script text on one line, its texts written as ScriptTextConstant does.
std::string StatementText(const TScriptNode* node) {
    // The flags mark the leaves of the tree; a node with none of these three is a call, and its
    // parameters are written by recursion. A call without parameters gets no parentheses.
    if (node->Flags & kNodeNumber) return FormatShortest(node->Value);
    if (node->Flags & kNodeText) return ScriptTextConstant(node->Text);
    if (node->Flags & kNodeVariable) return node->Variable->Name;
    std::string text = gInterpreter->FunctionName(node->FunctionId);
    if (node->Params.empty()) return text;
    text += "(";
    for (std::size_t i = 0; i < node->Params.size(); ++i)
        text += (i > 0 ? "," : "") + StatementText(node->Params[i]);
    return text + ")";
}

// --- Model ---

TSaveArg BackgroundStatement(const TBackground2D& background) {
    const std::string next = ", \r\n  ";
    TSaveArg call = SaveCall(
        "Set2DBackground",
        SaveArgs(IconCall(background.IconId, "    "), SaveInteger(background.Mode).WithBefore(next),
                 SaveNumber(background.X).WithBefore(next), SaveNumber(background.Y).WithBefore(", "),
                 SaveInteger(background.Flag).WithBefore(next), SaveNumber(background.Left).WithBefore(next),
                 SaveNumber(background.Top).WithBefore(", "), SaveNumber(background.Width).WithBefore(next),
                 SaveNumber(background.Height).WithBefore(", ")));
    call.Close = kCrLf;
    return call;
}

} // namespace

// --- Arguments ---

TSaveArg SaveNumber(long double value) {
    // Kind stays at its default; the other numeric kinds start from this value and then set their
    // own.
    TSaveArg arg;
    arg.Number = value;
    return arg;
}

namespace {
// All numeric kinds share the one long double field, which holds every 32-bit integer exactly.
// Kind decides how the value is written later.
TSaveArg NumberOfKind(TSaveArg::TKind kind, long double value) {
    TSaveArg arg = SaveNumber(value);
    arg.Kind = kind;
    return arg;
}

TSaveArg TextOfKind(TSaveArg::TKind kind, std::string text) {
    TSaveArg arg;
    arg.Kind = kind;
    arg.Text = std::move(text);
    return arg;
}
} // namespace

TSaveArg SaveInteger(std::int64_t value) {
    return NumberOfKind(TSaveArg::TKind::Integer, static_cast<long double>(value));
}

TSaveArg SaveCardinal(std::uint32_t value) {
    return NumberOfKind(TSaveArg::TKind::Cardinal, value);
}

TSaveArg SaveBoolean(bool value) {
    return NumberOfKind(TSaveArg::TKind::Boolean, value ? 1 : 0);
}

TSaveArg SaveText(std::string text) {
    return TextOfKind(TSaveArg::TKind::Text, std::move(text));
}

// Unlike SaveText, the text enters the statement as code: without brackets in the text form,
// compiled in the binary one. The callers here pass it through IsWholeExpression first, which
// keeps it from ending the surrounding call.
TSaveArg SaveSource(std::string text) {
    return TextOfKind(TSaveArg::TKind::Source, std::move(text));
}

// The separator matters in the text form alone, and there just between parameters that have no
// Before of their own.
TSaveArg SaveCall(const char* name, std::vector<TSaveArg> params, const char* separator) {
    TSaveArg arg;
    arg.Kind = TSaveArg::TKind::Call;
    arg.Name = name;
    arg.Params = std::move(params);
    arg.Separator = separator;
    return arg;
}

namespace {

void AppendInteger(std::int64_t value, std::string& text) {
    // The longest 64-bit value takes 20 characters with its sign, so the conversion cannot run out
    // of room and its error code needs no test.
    char digits[24];
    text.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

void AppendTextConstant(std::string_view value, std::string& text) {
    // The usual case is appended in place. Any other text goes through ScriptTextConstant, which
    // builds a string of its own.
    if (!IsPlainLiteral(value)) {
        text += ScriptTextConstant(value);
        return;
    }
    text += '[';
    text += value;
    text += ']';
}

// Appends the text form of Arg to Text: one string grows, no part is made on its own.
void AppendArgText(const TSaveArg& arg, std::string& text) {
    switch (arg.Kind) {
    case TSaveArg::TKind::Number:
        text += FormatShortest(arg.Number);
        return;
    case TSaveArg::TKind::Integer:
    case TSaveArg::TKind::Cardinal:
    case TSaveArg::TKind::Boolean:
        // A boolean appears as 0 or 1, and a cardinal as a plain positive number.
        AppendInteger(static_cast<std::int64_t>(arg.Number), text);
        return;
    case TSaveArg::TKind::Text:
        AppendTextConstant(arg.Text, text);
        return;
    case TSaveArg::TKind::Source:
        text += arg.Text;
        return;
    case TSaveArg::TKind::Call:
        break;
    }
    text += arg.Lead;
    text += arg.Name;
    // Without parameters neither parentheses nor Close are written, so SaveCall("Up") gives just
    // Up.
    if (arg.Params.empty()) return;
    text += '(';
    for (std::size_t i = 0; i < arg.Params.size(); ++i) {
        const TSaveArg& param = arg.Params[i];
        // Before replaces the separator instead of adding to it, so for a second or later
        // parameter it has to contain the comma. On a first parameter it is a mere line break or
        // indent.
        if (param.Before)
            text += *param.Before;
        else if (i > 0)
            text += arg.Separator;
        AppendArgText(param, text);
    }
    text += arg.Close;
    text += ')';
}

void AppendStatement(const TSaveArg& call, const std::string& textForm, std::string& text) {
    // TextForm replaces the whole call, as for an assignment, which reads "Version := 2" in the
    // text form and is a call of ":=" in the tree.
    if (textForm.empty())
        AppendArgText(call, text);
    else
        text += textForm;
    text += ';';
}

std::string StatementLine(const TSaveArg& call, const std::string& textForm) {
    std::string text;
    AppendStatement(call, textForm, text);
    return text;
}

void AppendStatementLine(const TSaveArg& call, const std::string& textForm, TTextLines& lines) {
    // The statement grows directly in the open line of Lines; EndLine has to follow before
    // anything else is added.
    AppendStatement(call, textForm, lines.LineText());
    lines.EndLine();
}

} // namespace

std::string SaveArgText(const TSaveArg& arg) {
    std::string text;
    AppendArgText(arg, text);
    return text;
}

// --- Texts ---

std::string ScriptTextConstant(std::string_view text) {
    if (IsPlainLiteral(text)) return "[" + std::string(text) + "]";
    std::vector<std::string> pieces;
    std::string run;
    // Splits the text at the characters that cannot stand in brackets: "a[b" becomes
    // Concat([a],Char(91),[b]). A text that is just "]" becomes Char(93) without a Concat. A text
    // that gets here is not empty, so JoinConcat has at least one piece.
    for (const char ch : text) {
        if (!NeedsCharCall(ch)) {
            run += ch;
            continue;
        }
        if (!run.empty()) pieces.push_back("[" + std::exchange(run, {}) + "]");
        pieces.push_back("Char(" + std::to_string(static_cast<unsigned char>(ch)) + ")");
    }
    if (!run.empty()) pieces.push_back("[" + run + "]");
    return JoinConcat(std::move(pieces));
}

std::string AtomCommentLine(std::string_view name) {
    std::string safe(name);
    // A "}" in the name would end the comment early and leave the rest to be read as script: "Pump
    // {2}" is written as "{Atom: Pump (2)}". The real name is saved unchanged by int023.
    std::replace(safe.begin(), safe.end(), '{', '(');
    std::replace(safe.begin(), safe.end(), '}', ')');
    return "{Atom: " + safe + "}";
}

TSaveArg PathToScriptArg(std::string_view path) {
    const std::string& folder = ProgramFolder();
    // A path inside the program folder is saved relative to it, so the model still finds its files
    // when the program is installed elsewhere. With the folder "/app/", the path
    // "/app/icons/a.bmp" becomes pdir([icons/a.bmp]). The case of ASCII letters is ignored in the
    // comparison.
    if (path.size() >= folder.size() && SameTextAscii(path.substr(0, folder.size()), folder))
        return SaveCall("pdir", SaveArgs(SaveText(std::string(path.substr(folder.size())))));
    return SaveText(std::string(path));
}

// --- Resource calls ---

namespace {

// Values of a call whose text form puts Indent after each of its line breaks.
struct TCallLines {
    std::string Indent;
    std::string Break() const { return kCrLf + Indent; }
};

TSaveArg IconKindValue(const TSpriteInfo& info) {
    // The type of this argument depends on the mode: a number for 1, a path for 2, and otherwise a
    // 0 that keeps the later arguments in their places.
    if (info.Mode == 1) return SaveInteger(info.Value);
    if (info.Mode == 2) return PathToScriptArg(info.FileName);
    return SaveInteger(0);
}

} // namespace

TSaveArg IconCall(std::int32_t id, const std::string& indent) {
    const R2DIcon* icon = Views().Icons2D().Get(id);
    // A missing icon becomes the argument 0, so the statement around it keeps its parameter count.
    // The other resource calls do the same.
    if (icon == nullptr) return SaveInteger(0);
    const TCallLines lines{indent};
    TSaveArg call =
        SaveCall("RegisterIcon", SaveArgs(PathToScriptArg(icon->FileName), SaveText(icon->Name)), ", ");
    call.Lead = " ";
    std::vector<TSaveArg>& p = call.Params;
    // The argument after the name tells which kind follows: 1 for a sprite, seven arguments in
    // all, 2 for a vector icon, eight in all. An icon of neither kind ends after its name. The
    // differing places of comma and line break shape just the text form.
    if (const auto* sprite = std::get_if<TSpriteInfo>(&icon->ExtraInfo)) {
        p.push_back(SaveInteger(1).WithBefore(lines.Break() + ", "));
        p.push_back(SaveInteger(sprite->Mode).WithBefore(", " + lines.Break()));
        p.push_back(IconKindValue(*sprite).WithBefore(", " + lines.Break()));
        p.push_back(SaveInteger(sprite->Setting1).WithBefore(lines.Break() + ", "));
        p.push_back(SaveInteger(sprite->Setting2).WithBefore(lines.Break() + ", "));
    } else if (const auto* vector = std::get_if<TVectorInfo>(&icon->ExtraInfo)) {
        p.push_back(SaveInteger(2).WithBefore(lines.Break() + ", "));
        p.push_back(SaveInteger(vector->I1).WithBefore(", " + lines.Break()));
        p.push_back(SaveInteger(vector->I2).WithBefore(", " + lines.Break()));
        p.push_back(SaveNumber(vector->F1).WithBefore(", " + lines.Break()));
        p.push_back(SaveNumber(vector->F2).WithBefore(", " + lines.Break()));
        p.push_back(SaveInteger(vector->Flag).WithBefore(", " + lines.Break()));
    } else {
        call.Close = lines.Break();
    }
    return call;
}

TSaveArg Model3DCall(std::int32_t id, const std::string& indent) {
    const R3DModel* model = Views().Models3D().Get(id);
    if (model == nullptr) return SaveInteger(0);
    TSaveArg call =
        SaveCall("RegisterModel3D", SaveArgs(PathToScriptArg(model->FileName), SaveText(model->Name)), ", ");
    const std::string next = "," + TCallLines{indent}.Break();
    const TModelTransformation& t = model->Transformation;
    // The order is part of the saved format: translation, scale, rotation, each as X, Y, Z, which
    // makes eleven arguments with the file and the name. Each group begins on a new line.
    for (const Vector3f& v : {t.Translation, t.Scale, t.Rotation}) {
        call.Params.push_back(SaveNumber(v.X).WithBefore(next));
        call.Params.push_back(SaveNumber(v.Y));
        call.Params.push_back(SaveNumber(v.Z));
    }
    return call;
}

TSaveArg MaterialCall(std::int32_t id, const std::string& indent) {
    const RMaterial* record = Views().Materials().Get(id);
    if (record == nullptr) return SaveInteger(0);
    // The list keeps the values the material was added with; its object is locked to them.
    const TMaterialSettings& s = record->Settings;
    // A texture that has left the list is passed on as id 0. An existing one is registered by a
    // call nested in the material's own, one space deeper.
    const std::int32_t textureId = Views().Textures().Exists(s.TextureId) ? s.TextureId : 0;
    const std::string next = ", " + TCallLines{indent}.Break();
    return SaveCall("RegisterMaterial",
                    SaveArgs(SaveText(record->Name), ColorArg(s.Diffuse),
                             ColorArg(s.Ambient).WithBefore(next), ColorArg(s.Specular),
                             ColorArg(s.Emission).WithBefore(next), SaveNumber(s.Shininess),
                             SaveNumber(s.Transparency).WithBefore(next), SaveBoolean(s.TwoSided),
                             SaveBoolean(s.WireFrame).WithBefore(next),
                             SaveBoolean(s.Smooth).WithBefore(next), TextureCall(textureId, indent + " ")),
                    ", ");
}

TSaveArg TextureCall(std::int32_t id, const std::string& indent) {
    const RTexture* texture = Views().Textures().Get(id);
    if (texture == nullptr) return SaveInteger(0);
    const std::string next = ", " + TCallLines{indent}.Break();
    return SaveCall("RegisterTexture",
                    SaveArgs(PathToScriptArg(texture->FileName), SaveText(texture->Name),
                             SaveInteger(texture->Width).WithBefore(next), SaveInteger(texture->Height),
                             SaveInteger(texture->MagFilter).WithBefore(next),
                             SaveInteger(texture->MinFilter)),
                    ", ");
}

TSaveArg SoundCall(std::int32_t id) {
    const RSound* sound = Views().Sounds().Get(id);
    if (sound == nullptr) return SaveInteger(0);
    return SaveCall("RegisterVrSound", SaveArgs(PathToScriptArg(sound->FileName), SaveText(sound->Name)));
}

// --- The saving members of TFile ---

void TFile::SaveModel(TAtom* atom, bool intermediate) {
    // Does nothing for a binary file or when none is open; WriteModel itself has no such limit.
    if (Mode == kFileModeText) WriteModel(atom, intermediate);
}

void TFile::WriteModel(TAtom* atom, bool intermediate) {
    // Kept in the file object because SaveAtom, which is called through a member pointer below,
    // has no parameter for it.
    Intermediate = intermediate;
    if (atom == nullptr) return;
    if (gNoModelUpgrade) WriteText("NoUpdateToKQ6;");
    // The clock is written before the events, whose times are saved relative to it.
    if (intermediate) WriteText("Time := " + FormatShortest(Now()) + ";");
    const TViewGlobals& globals = Views().Globals();
    if (globals.Background2DVisible) WriteText(SaveArgText(BackgroundStatement(globals.Background2D)) + ";");
    WriteText("int011;");
    WriteText("int012;");
    if (atom->FirstChild != nullptr) {
        // Sets the root that WriteUpLines and WriteAtomBlock read. The atom itself is not written,
        // just what lies below it.
        const TTreeWalkRootScope root(atom);
        // Three complete passes over the tree: a connection or event may name an atom that comes
        // later in pre-order, so all atom blocks have to be out before the first of them.
        for (void (TFile::*save)(TAtom*) :
             {&TFile::SaveAtom, &TFile::SaveAtomConnect, &TFile::SaveAtomEvents})
            for (TAtom* q = atom->FirstChild; q != nullptr; q = NextInPreOrder(atom, q))
                (this->*save)(q);
    }
    SaveExperimentSettings();
}

void TFile::SaveAtom(TAtom* atom) {
    if (Mode == kFileModeNone || atom == nullptr) return;
    // Position and content statistics are brought up to the present first, as they would otherwise
    // be saved as of the atom's last update.
    if (gSimulator != nullptr) {
        TAtomHandler::UpdateMotion(*atom, gSimulator->Time);
        UpdateContentIntegral(*atom, gSimulator->Time);
    }
    TStatementOut out(*this);
    WriteAtomBlock(out, *atom, Intermediate);
}

void TFile::SaveAtomConnect(TAtom* atom) {
    if (Mode == kFileModeNone || atom == nullptr) return;
    TStatementOut out(*this);
    WriteConnections(out, *atom);
}

void TFile::SaveAtomEvents(TAtom* atom) {
    if (Mode == kFileModeNone || atom == nullptr) return;
    TStatementOut out(*this);
    WriteEvents(out, *atom);
}

void TFile::SaveExperimentSettings() {
    const TAtom* experiment = gExperimentAtom.Get();
    if (Mode == kFileModeNone || experiment == nullptr) return;
    // The settings go through script text even in a binary file, where the writer takes them by
    // WriteScriptText instead of as tokens.
    TStatementOut out(*this, true);
    std::int64_t columns = StatisticsColumns(*experiment);
    if (const TMatrix* table = experiment->Table.get()) {
        // Keeps the cell loop inside the table: with 11 columns and a setting of 20, ten are
        // saved, since column 0 is the header.
        columns = std::min<std::int64_t>(columns, table->ColCount() - 1);
        WriteExperimentTable(out, 1, *table, columns);
    }
    if (const TAtom* first = experiment->FirstChild; first != nullptr && first->Table)
        WriteExperimentTable(out, 2, *first->Table, first->Table->ColCount() - 1);
    out.EmitCall("int034");
    // With a mother count of 0 and the intermediate form, attributes are written by their full
    // number, and numbers of 0 and empty texts are left out. No names are written.
    TAttributeWriter(out, *experiment, true, 0).WriteValues();
}

void TFile::SaveWait(const std::string& caller) {
    if (Mode == kFileModeNone) {
        ReportFileError(caller, kFileErrorNoFile);
        return;
    }
    if (gSimulator == nullptr) return;
    for (const TWaitRec& wait : gSimulator->EventList.WaitingList()) {
        // The binary file takes the waiting statement's tree as it is. The text file gets it
        // written out by StatementText, one statement to a line.
        if (Mode == kFileModeBinary)
            Writer->WriteNode(wait.Node);
        else
            Lines.push_back(StatementText(wait.Node) + ";");
    }
}

void TFile::SaveFinish(const std::string& caller) {
    if (Mode == kFileModeText) {
        Lines.push_back("int007;");
    } else if (Mode == kFileModeBinary && Writer) {
        // The token form of the same statement, a call without parameters.
        Writer->WriteCall(gInterpreter->FunctionId("int007"), 0);
    } else {
        ReportFileError(caller, kFileErrorNoFile);
    }
}

} // namespace kq
