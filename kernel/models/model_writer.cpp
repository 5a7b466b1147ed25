#include "kernel/models/model_writer.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <deque>
#include <filesystem>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <utility>
#include <variant>
#include <vector>

#include "kernel/base/large_blocks.h"
#include "kernel/base/number_text.h"
#include "kernel/base/program_folder.h"
#include "kernel/base/text_routines.h"
#include "kernel/files/text_lines.h"
#include "kernel/script/binary_script.h"
#include "kernel/script/interpreter.h"
#include "kernel/script/script_prepare.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/view_services.h"
#include "kernel/settings/paths.h"
#include "kernel/atoms/atom.h"
#include "kernel/atoms/atom_tree.h"
#include "kernel/atoms/atom_walk.h"
#include "kernel/atoms/builtin_routines.h"
#include "kernel/simulation/event_list.h"
#include "kernel/models/model_file.h"
#include "kernel/stochastics/random_streams.h"
#include "kernel/atoms/resource_references.h"
#include "kernel/simulation/simulator.h"

namespace kq {

namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr double kDegreesPerRadian = 180.0 / std::numbers::pi;

// The names under which the trigger slots 1..15 are saved; 2 and 4 keep their older names.
constexpr const char* kSavedTriggerNames[kTriggerCount] = {
    "onEvent", "onEntry",   "onEntered", "onExit",   "onExited", "onCreation", "onDestruction", "onReset",
    "onUser",  "onOcReady", "onIcReady", "on2DDraw", "on3DDraw", "onMessage",  "onInit"};

constexpr int kOnInitSlot = static_cast<int>(TAtomTrigger::OnInit);

// --- Text constants ---

// A text that reads back unchanged from "[" + Text + "]": its brackets balance and the reader
// changes none of its characters.
bool IsPlainLiteral(std::string_view text) {
    int depth = 0;
    for (const char ch : text) {
        if (ch == '\n' || ch == '\t') return false;
        if (ch == '[') ++depth;
        if (ch == ']' && --depth < 0) return false;
    }
    return depth == 0;
}

// Lines each ending in CR LF that read back as the same lines from "[" + Text + "]": the reader drops
// the line feeds and the lines are split again at the carriage returns, so only a line that holds a
// line break or a tab of its own, or unbalanced brackets, needs another form.
bool IsPlainLines(std::string_view text) {
    std::string withoutLineFeeds;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool lineEnd = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
        if (!lineEnd && text[i] == '\r') return false;
        withoutLineFeeds += text[i];
        if (lineEnd) ++i;
    }
    return IsPlainLiteral(withoutLineFeeds);
}

bool NeedsCharCall(char ch) {
    return ch == '[' || ch == ']' || ch == '\n' || ch == '\t';
}

// Pieces joined by Concat calls of at most kMaxCallParams parameters each.
std::string JoinConcat(std::vector<std::string> pieces) {
    while (pieces.size() > 1) {
        std::vector<std::string> grouped;
        for (std::size_t first = 0; first < pieces.size(); first += kMaxCallParams) {
            const std::size_t last = std::min(first + kMaxCallParams, pieces.size());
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

// Braces of the name are written as parentheses: a "}" in it would end the comment early and the
// rest of the name would be read as script.
void AppendAtomComment(std::string_view name, TTextBuffer& text) {
    text.Append("{Atom: ");
    char* at = text.Extend(name.size());
    for (const char ch : name)
        *at++ = ch == '{' ? '(' : ch == '}' ? ')' : ch;
    text.Append('}');
}

// --- The binary form ---

// The statements as call tokens and tagged values; the text form's layout has no place here.
class TTokenStatements {
public:
    explicit TTokenStatements(TKQScriptWriter& writer) : fWriter(writer) {}

    static constexpr bool kBinary = true;

    void Call(std::string_view name, int count, std::string_view = {}, std::string_view = {},
              std::string_view = {}) {
        fWriter.WriteNamedCall(name, count);
    }
    // The assignment itself: a call of the reader with a parameter would read another atom's value
    // instead of setting this one's.
    void Assign(std::string_view name) {
        Call(":=", 2);
        Call(name, 0);
    }
    void Number(long double value) { fWriter.WriteTaggedFloat(static_cast<double>(value)); }
    void Integer(std::int64_t value) { fWriter.WriteTaggedInt(static_cast<std::int32_t>(value)); }
    void Cardinal(std::uint32_t value) { fWriter.WriteTaggedCardinal(value); }
    void Boolean(bool value) { fWriter.WriteTaggedBoolean(value); }
    void Text(std::string_view value) { fWriter.WriteTaggedString(value); }
    void Lines(std::string_view value) { Text(value); }
    // An expression stays an expression: its compiled tree; one that does not compile is carried as
    // its text.
    void Source(std::string_view text) {
        PScriptNode node = gInterpreter->CompileText(std::string(text));
        if (node != nullptr)
            fWriter.WriteNode(node);
        else
            fWriter.WriteTaggedString(text);
        FreeExprNode(node);
    }
    void Before(std::string_view) {}
    void End() {}
    void EndInLine() {}
    void EndLine() {}
    void Line(std::string_view) {}
    void AtomComment(std::string_view) {}

private:
    TKQScriptWriter& fWriter;
};

// Runs Write with the statement writer of the file's mode. ThroughText: a binary file receives
// every statement as script text, which it compiles.
template <class TWrite> void WriteStatements(TFile& file, TWrite write, bool throughText = false) {
    if (file.Mode == kFileModeText) {
        TTextStatements out(file.Lines);
        write(out);
    } else if (throughText) {
        TTextStatements out(*file.Writer);
        write(out);
    } else {
        TTokenStatements out(*file.Writer);
        write(out);
    }
}

// --- Shared pieces ---

template <class TOut> void Color(TOut& out, const Vector3f& color) {
    out.Integer(Vector3fToColor(color));
}

// The reference to a mother found by name in the library.
template <class TOut> void MotherByName(TOut& out, std::string_view name) {
    out.Call("AtomByName", 2, ", ");
    out.Text(name);
    out.Call("Main", 0);
}

// The text of the last mother reference written, kept with the name it was made from: the text
// follows from the name alone, so it is made again only for another name. Each atom of a class
// refers to the same mother twice.
class TMotherRefText {
public:
    std::string_view Of(std::string_view name) {
        if (fText.empty() || name != fName) {
            TTextStatements out;
            MotherByName(out, name);
            fName = name;
            fText = out.Written();
        }
        return fText;
    }

private:
    std::string fName;
    std::string fText;
};

// Saving runs on the core's thread only.
TMotherRefText gMotherRefText;

// "BaseClass" without a mother, or the mother found by name in the library.
template <class TOut> void MotherRef(TOut& out, bool hasMother, std::string_view mother) {
    if (!hasMother) return out.Call("BaseClass", 0);
    if constexpr (TOut::kBinary)
        MotherByName(out, mother);
    else
        out.Source(gMotherRefText.Of(mother));
}

// Two numbers write the same text when their bits are the same (0 and -0 differ).
bool SameBits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

bool SameBits(const Vector3d& a, const Vector3d& b) {
    return SameBits(a.X, b.X) && SameBits(a.Y, b.Y) && SameBits(a.Z, b.Z);
}

bool SameBits(const Vector3f& a, const Vector3f& b) {
    return std::bit_cast<std::uint32_t>(a.X) == std::bit_cast<std::uint32_t>(b.X) &&
           std::bit_cast<std::uint32_t>(a.Y) == std::bit_cast<std::uint32_t>(b.Y) &&
           std::bit_cast<std::uint32_t>(a.Z) == std::bit_cast<std::uint32_t>(b.Z);
}

// The text of a run of whole statements that follows from its inputs alone: Write(out, inputs)
// reads nothing else. The text is written by the text writer the first time and whenever the
// inputs differ from the last ones, and copied while they stay the same; the atoms of one class
// mostly differ only in their numbers, so most of each atom's block is copied. TInputs compares
// with ==; its texts are views, kept in the run's own strings (Texts visits them).
template <class TInputs> class TStatementRun {
public:
    template <class TWrite> void Write(TTextLines& lines, const TInputs& inputs, TWrite write) {
        if (!fMade || !(inputs == fInputs)) Make(inputs, write);
        lines.Append(fLines);
    }

private:
    template <class TWrite> void Make(const TInputs& inputs, TWrite write) {
        fMade = false;
        fLines.clear();
        TTextStatements out(fLines);
        write(out, inputs);
        fInputs = inputs;
        std::size_t i = 0;
        fInputs.Texts([&](std::string_view& text) {
            if (i == fTexts.size()) fTexts.emplace_back();
            text = fTexts[i++].assign(text);
        });
        fMade = true;
    }

    bool fMade = false;
    TInputs fInputs{};
    std::deque<std::string> fTexts; // stay in place while more are added
    TTextLines fLines;
};

// Writes the run: through Run in a text file's lines, else (binary form, statements kept in the
// writer's own text) directly.
template <class TOut, class TInputs, class TWrite>
void WriteRun(TOut& out, TStatementRun<TInputs>& run, const TInputs& inputs, TWrite write) {
    if constexpr (!TOut::kBinary)
        if (TTextLines* lines = out.LinesOut()) return run.Write(*lines, inputs, write);
    write(out, inputs);
}

// A file path: pdir with the rest of the path when it lies in the program folder, else the path.
template <class TOut> void PathArg(TOut& out, std::string_view path) {
    const std::string& folder = ProgramFolder();
    if (path.size() >= folder.size() && SameTextAscii(path.substr(0, folder.size()), folder)) {
        out.Call("pdir", 1);
        out.Text(path.substr(folder.size()));
        return;
    }
    out.Text(path);
}

std::string ExtensionOf(std::string_view name) {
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
    return !section && statements == 1 && IsPlainLiteral(text) &&
           text.find_first_of("{}") == std::string::npos;
}

} // namespace

bool TreeIconIsExpression(const std::string& source) {
    std::error_code missing;
    return !source.empty() && !std::filesystem::is_regular_file(ResolvePath(source), missing) &&
           IsWholeExpression(source);
}

// --- The text form ---

TTextStatements::TTextStatements(TTextLines& lines) : fOut(&lines.Text()), fLines(&lines) {}

void TTextStatements::Put(long double value) {
    constexpr std::size_t kRoom = 17;
    char* at = fOut->Extend(kRoom);
    if (const char* end = FormatWholeShortest(value, at)) {
        fOut->GiveBack(kRoom - static_cast<std::size_t>(end - at));
    } else {
        fOut->GiveBack(kRoom);
        fOut->Append(FormatShortest(value));
    }
}

void TTextStatements::Number(long double value) {
    Open();
    Put(value);
    Done();
}

void TTextStatements::Text(std::string_view value) {
    Open();
    if (IsPlainLiteral(value))
        PutLiteral(value);
    else
        fOut->Append(ScriptTextConstant(value));
    Done();
}

void TTextStatements::Lines(std::string_view value) {
    if (!IsPlainLines(value)) return Text(value);
    Open();
    PutLiteral(value);
    Done();
}

void TTextStatements::PutLiteral(std::string_view value) {
    char* at = fOut->Extend(value.size() + 2);
    *at++ = '[';
    if (!value.empty()) std::memcpy(at, value.data(), value.size());
    at[value.size()] = ']';
}

void TTextStatements::Source(std::string_view text) {
    Open();
    fOut->Append(text);
    Done();
}

void TTextStatements::FlushThrough() {
    fThrough->WriteScriptText(fOwn.View());
    fOwn.clear();
}

void TTextStatements::Line(std::string_view text) {
    if (fLines == nullptr) return;
    if (!text.empty()) fOut->Append(text);
    fLines->EndLine();
}

void TTextStatements::AtomComment(std::string_view name) {
    if (fLines == nullptr) return;
    AppendAtomComment(name, *fOut);
    fLines->EndLine();
}

namespace {

// --- Atom block ---

template <class TOut> void AtomArgAfterBreak(TOut& out) {
    out.Before("\r\n, ");
    out.Call("a", 0);
}

// "Name(\r\n<resource>, a)": WriteResource writes the resource's call.
template <class TOut, class TWriteResource>
void AddResourceToAtom(TOut& out, std::string_view name, TWriteResource writeResource) {
    out.Call(name, 2);
    out.Before(kCrLf);
    writeResource();
    AtomArgAfterBreak(out);
    out.End();
}

// The resources; the binary form writes every call whole, as the text form does: a vector icon's
// call cut to its two integers, or a 3D model's to its file and name, would bring the atom back
// without the icon's numbers and flag or the model's placement.
template <class TOut> void WriteResources(TOut& out, const TAtom& atom, const TAtomRare& rare) {
    ViewServices& views = Views();
    if (views.Icons2D().Exists(atom.Icon)) {
        out.Call("Set", 2, ",", kCrLf);
        out.Call("Icon", 1);
        out.Call("a", 0);
        out.Before(", \r\n");
        IconCall(out, atom.Icon, "  ");
        out.End();
    }
    for (const std::int32_t id : rare.Models3D)
        if (id > 0 && views.Models3D().Exists(id))
            AddResourceToAtom(out, "AddModel3D", [&] { Model3DCall(out, id, "  "); });
    bool first = true;
    for (const std::int32_t id : atom.Materials) {
        if (id < 1 || !views.Materials().Exists(id)) continue;
        if (first)
            out.Call("SetMaterial", 1, ",", kCrLf);
        else
            out.Call("AddMaterial", 2);
        out.Before(kCrLf);
        MaterialCall(out, id, "");
        if (!first) AtomArgAfterBreak(out);
        first = false;
        out.End();
    }
    for (const std::int32_t id : rare.Textures)
        if (id > 0 && views.Textures().Exists(id))
            AddResourceToAtom(out, "AddTexture", [&] { TextureCall(out, id, ""); });
    for (const std::int32_t id : rare.Sounds)
        if (id > 0 && views.Sounds().Exists(id)) AddResourceToAtom(out, "AddSound", [&] { SoundCall(out, id); });
}

template <class TOut> void WriteLayer(TOut& out, const TAtom& atom) {
    if (atom.Layer <= 1) return;
    const TLayer* layer = Views().Layers().FindLayer(atom.Layer);
    if (layer == nullptr) return;
    out.Call("Layer", 1);
    out.Call("AddLayer", 3, ", ");
    out.Text(layer->Name);
    out.Integer(LayerOptionsToInt(layer->Flags));
    out.Integer(layer->Id);
    out.End();
}

// "Set(Reader, value)": Value writes the value.
template <class TOut, class TValue>
void WriteSet(TOut& out, std::string_view reader, TValue value, std::string_view separator = ",") {
    out.Call("Set", 2, separator);
    out.Call(reader, 0);
    value();
    out.End();
}

template <class TOut> void WriteTextSetting(TOut& out, std::string_view reader, std::string_view text) {
    if (!text.empty()) WriteSet(out, reader, [&] { out.Text(text); });
}

// A call of the given values, each written by Value (a member of the writer). The text writer
// writes such a statement in one go: each value's type says how (long double a number, bool 0 or 1,
// any other a whole number), as the members do.
template <auto Value, class TOut, class... TArgs>
void WriteCall(TOut& out, std::string_view name, std::string_view separator, TArgs... args) {
    if constexpr (TOut::kBinary) {
        out.Call(name, sizeof...(args), separator);
        ((out.*Value)(args), ...);
        out.End();
    } else {
        out.CallStatement(name, separator, args...);
    }
}

bool HasChannelContent(const qchan& channel) {
    return channel.InAtom != nullptr || channel.OutAtom != nullptr || channel.OutWaiting != 0;
}

template <class TOut> void WriteChannelRecord(TOut& out, std::size_t k, const qchan& c) {
    out.Call("int013", 8, ", ");
    out.Integer(static_cast<std::int64_t>(k) + 1);
    out.Before(",");
    out.Integer(c.OutWaiting);
    out.Boolean(c.InOpen);
    out.Boolean(c.OutOpen);
    out.Integer(c.InStyle);
    out.Before(",");
    out.Integer(c.OutStyle);
    out.Text(c.InName);
    out.Text(c.OutName);
    out.End();
}

template <class TOut> void WriteChannels(TOut& out, const TAtom& atom) {
    if (atom.InputChannels > 0 || atom.OutputChannels > 0)
        WriteCall<&TOut::Integer>(out, "SetChannels", ",", std::int64_t{atom.InputChannels},
                                  std::int64_t{atom.OutputChannels});
    if (atom.MinInputs != 0 || atom.MaxInputs != 0 || atom.MinOutputs != 0 || atom.MaxOutputs != 0)
        WriteCall<&TOut::Integer>(out, "SetChannelRanges", ",", std::int64_t{atom.MinInputs},
                                  std::int64_t{atom.MaxInputs}, std::int64_t{atom.MinOutputs},
                                  std::int64_t{atom.MaxOutputs});
    if (!atom.InputsOpen || !atom.OutputsOpen)
        WriteCall<&TOut::Boolean>(out, "int019", ",", bool{atom.InputsOpen}, bool{atom.OutputsOpen});
    WriteCall<&TOut::Cardinal>(out, "int001", ",", static_cast<std::uint32_t>(atom.ID));
    if (atom.WaitingOutput > 0)
        WriteCall<&TOut::Integer>(out, "int002", ",", std::int64_t{atom.WaitingOutput});
    const bool anyRecord = std::any_of(atom.Channels.begin(), atom.Channels.end(), [](const qchan& c) {
        return HasChannelContent(c) || c.InStyle != 0 || c.OutStyle != 0 || !c.InName.empty() ||
               !c.OutName.empty();
    });
    if (!anyRecord) return;
    for (std::size_t k = 0; k < atom.Channels.size(); ++k)
        WriteChannelRecord(out, k, atom.Channels[k]);
}

template <class TOut> void WriteVector(TOut& out, std::string_view name, const Vector3d& v) {
    if (v.X != 0 || v.Y != 0 || v.Z != 0)
        WriteCall<&TOut::Number>(out, name, ", ", static_cast<long double>(v.X),
                                 static_cast<long double>(v.Y), static_cast<long double>(v.Z));
}

template <class TOut> void WriteRotation(TOut& out, std::string_view reader, double radians) {
    if (radians != 0)
        WriteSet(
            out, reader, [&] { out.Number(radians * kDegreesPerRadian); }, ", ");
}

// What the statements after int001 follow from, but for the atom's attached file, attributes, table
// and triggers.
struct TTailInputs {
    Vector3d Speed, SpeedChange, Location, Size, Translation;
    double RotationAs, RotationAc, RotationSpeedAs, RotationSpeedAc;
    bool LockPosition, LockSize, NoIconRotation;
    std::int64_t Status;
    int Ups; // "Up;" lines at the end

    bool operator==(const TTailInputs& other) const {
        return SameBits(Speed, other.Speed) && SameBits(SpeedChange, other.SpeedChange) &&
               SameBits(Location, other.Location) && SameBits(Size, other.Size) &&
               SameBits(Translation, other.Translation) && SameBits(RotationAs, other.RotationAs) &&
               SameBits(RotationAc, other.RotationAc) && SameBits(RotationSpeedAs, other.RotationSpeedAs) &&
               SameBits(RotationSpeedAc, other.RotationSpeedAc) && LockPosition == other.LockPosition &&
               LockSize == other.LockSize && NoIconRotation == other.NoIconRotation &&
               Status == other.Status && Ups == other.Ups;
    }
    template <class TVisit> void Texts(TVisit) {}
};

template <class TOut> void WritePlacement(TOut& out, const TTailInputs& in) {
    WriteVector(out, "SetSpeed", in.Speed);
    WriteVector(out, "SetSpeedChange", in.SpeedChange);
    WriteVector(out, "SetLoc", in.Location);
    WriteVector(out, "SetSize", in.Size);
    WriteVector(out, "SetTranslation", in.Translation);
    WriteRotation(out, "RotationAs", in.RotationAs);
    WriteRotation(out, "RotationAc", in.RotationAc);
    WriteRotation(out, "RotationSpeedAs", in.RotationSpeedAs);
    WriteRotation(out, "RotationSpeedAc", in.RotationSpeedAc);
}

// "Name(value)", the value written as the expression it is or as a text.
template <class TOut>
void WriteOneArgument(TOut& out, std::string_view name, std::string_view value, bool isExpression) {
    out.Call(name, 1);
    if (isExpression)
        out.Source(value);
    else
        out.Text(value);
    out.End();
}

// A name that is an expression stays one; any other name is a text. Only a stored expression whose
// extension ends with ")" is written as script, so that a plain name never runs: a name given as a
// text ("PDir([data.txt])", "notes.(v2)") is written as a text constant whatever its extension, and
// reads back as the same text instead of as script that runs, or fails, when the file is loaded.
template <class TOut> void WriteAttachedFile(TOut& out, const TAtom& atom) {
    if (!atom.HasAttachedFile) return;
    const std::string& name = atom.Rare().AttachedFileName;
    const std::string extension = ExtensionOf(name);
    const bool expression = atom.AttachedFileIsExpression && !extension.empty() && extension.back() == ')' &&
                            IsWholeExpression(name);
    WriteOneArgument(out, "SetAttachedFileName", name, expression);
}

enum class TAttributeKind { Number, Text, Expression };

TAttributeKind KindOf(const TAttribute& attribute) {
    if (attribute.IsNumber) return TAttributeKind::Number;
    return attribute.Expr.Code != nullptr ? TAttributeKind::Expression : TAttributeKind::Text;
}

// The attribute statements. An intermediate text save, and the experiment settings, refer to every
// attribute by its number and leave out values that a fresh atom would have anyway.
template <class TOut> class TAttributeWriter {
public:
    TAttributeWriter(TOut& out, const TAtom& atom, bool intermediate, int motherCount)
        : fOut(out), fAtom(atom), fIntermediate(intermediate), fMotherCount(motherCount) {}

    // CreateAttributes for the attributes beyond the mother's, then the names.
    void WriteNames() {
        const int count = fAtom.AttributeCount();
        if (count > fMotherCount)
            WriteCall<&TOut::Integer>(fOut, "CreateAttributes", ",", std::int64_t{count - fMotherCount});
        for (int i = 1; i <= count; ++i)
            if (fIntermediate || NameDiffersFromMother(i)) {
                fOut.Call("SetAttributeName", 2, ", ");
                Ref(i);
                fOut.Text(Record(i).Name);
                fOut.End();
            }
    }

    void WriteValues() {
        for (int i = 1; i <= fAtom.AttributeCount(); ++i)
            WriteValue(i);
    }

    // The marks of inherited and shared attributes: one line in the text form.
    void WriteMarks() {
        bool any = false;
        for (int i = 1; i <= fAtom.AttributeCount(); ++i) {
            const TAttribute& record = Record(i);
            if (!record.Inherited && !record.Shared) continue;
            fOut.Call("int020", 3, ", ");
            Ref(i);
            fOut.Boolean(record.Inherited);
            fOut.Boolean(record.Shared);
            fOut.EndInLine();
            any = true;
        }
        if (any) fOut.EndLine();
    }

private:
    const TAttribute& Record(int i) const { return *fAtom.Attributes[static_cast<std::size_t>(i - 1)]; }
    bool Own(int i) const { return i > fMotherCount; }

    void Ref(int i) {
        if (fIntermediate || !Own(i)) return fOut.Integer(i);
        fOut.Call("r", 1);
        fOut.Integer(i - fMotherCount);
    }

    bool NameDiffersFromMother(int i) const {
        return Own(i) || fAtom.Mother->Attributes[static_cast<std::size_t>(i - 1)]->Name != Record(i).Name;
    }

    // "Name(Ref, value)"; Value writes the value.
    template <class TValue> void WriteSetter(std::string_view name, int i, TValue value) {
        fOut.Call(name, 2, ", ");
        Ref(i);
        value();
        fOut.End();
    }

    void WriteValue(int i) {
        const TAttribute& record = Record(i);
        const bool always = !fIntermediate && Own(i);
        switch (KindOf(record)) {
        case TAttributeKind::Number:
            if (record.Value != 0 || always) WriteSetter("SetAtt", i, [&] { fOut.Number(record.Value); });
            break;
        case TAttributeKind::Expression:
            WriteSetter("SetExprAtt", i, [&] { fOut.Text(record.Expr.Text); });
            break;
        case TAttributeKind::Text:
            if (!record.Expr.Text.empty() || always)
                WriteSetter("SetTextAtt", i, [&] { fOut.Text(record.Expr.Text); });
            break;
        }
    }

    TOut& fOut;
    const TAtom& fAtom;
    bool fIntermediate;
    int fMotherCount;
};

template <class TOut> void WriteTable(TOut& out, const TAtom& atom) {
    if (!atom.Table) return;
    TStringGrid grid;
    atom.Table->ToGrid(grid);
    WriteCall<&TOut::Integer>(out, "SetTable", ", ", std::int64_t{grid.RowCount() - 1},
                              std::int64_t{grid.ColCount() - 1});
    for (int col = 0; col < grid.ColCount(); ++col) {
        std::string cells;
        for (int row = 0; row < grid.RowCount(); ++row) {
            const std::string& cell = grid.Cell(col, row);
            cells += cell.empty() ? std::string_view(" ") : std::string_view(cell);
            cells += kCrLf;
        }
        out.Call("int015", 3, ", ");
        out.Integer(col);
        out.Integer(grid.ColWidths[static_cast<std::size_t>(col)]);
        out.Lines(cells);
        out.End();
    }
}

template <class TOut> void WriteTriggers(TOut& out, TAtom& atom) {
    if (atom.TriggerSlots == nullptr) return; // every trigger of an atom without slots is empty
    for (int slot = 1; slot < kOnInitSlot; ++slot) {
        const std::string& code = atom.Trigger(slot).Text;
        if (!code.empty())
            WriteSet(
                out, kSavedTriggerNames[slot - 1], [&] { out.Text(code); }, ", ");
    }
}

// The model atom and the library atom are made by their own built-ins: a CreateAtom would make a
// plain atom that the program does not take for its model or library.
enum class TRootKind : std::uint8_t { None, Model, Library };

TRootKind RootKindOf(const TAtom& atom) {
    if (gSimulator == nullptr) return TRootKind::None;
    if (&atom == gSimulator->Handler.ModelAtom) return TRootKind::Model;
    if (&atom == gSimulator->Handler.LibraryRoot) return TRootKind::Library;
    return TRootKind::None;
}

// One "Up;" per level from Atom up to the container that receives the next atom; none after a
// root, which the file makes where it belongs.
int UpCount(const TAtom& atom) {
    if (atom.FirstChild != nullptr || RootKindOf(atom) != TRootKind::None) return 0;
    int ups = 0;
    for (const TAtom* q = &atom; q->NextSibling == nullptr && q != gTreeWalkRoot && q->Parent != nullptr;
         q = q->Parent)
        ++ups;
    return ups;
}

// What the head of an atom block follows from: the empty lines and the comment, the creation, the
// onInit trigger and int023.
struct THeadInputs {
    std::string_view Name;
    bool HasMother;
    std::string_view Mother;
    bool First; // the first atom of its container
    TRootKind Root;
    std::string_view OnInit;
    Vector3f Color;
    std::int64_t DrawFlags;

    bool operator==(const THeadInputs& other) const {
        return Name == other.Name && HasMother == other.HasMother && Mother == other.Mother &&
               First == other.First && Root == other.Root && OnInit == other.OnInit &&
               SameBits(Color, other.Color) && DrawFlags == other.DrawFlags;
    }
    template <class TVisit> void Texts(TVisit visit) {
        visit(Name);
        visit(Mother);
        visit(OnInit);
    }
};

THeadInputs HeadOf(const TAtom& atom) {
    return {atom.Name,
            atom.Mother != nullptr,
            atom.Mother != nullptr ? std::string_view(atom.Mother->Name) : std::string_view(),
            atom.PrevSibling == nullptr || &atom == gTreeWalkRoot,
            RootKindOf(atom),
            atom.Trigger(kOnInitSlot).Text,
            {atom.Color.R, atom.Color.G, atom.Color.B},
            atom.DrawFlags};
}

template <class TOut> void WriteCreation(TOut& out, const THeadInputs& in) {
    // The model atom and the library atom are the roots of the program's trees: made with CreateAtom
    // they would come back as an ordinary atom inside the current one, and the program's own model or
    // library would stay without the saved settings and contents.
    if (in.Root != TRootKind::None) {
        out.Call(in.Root == TRootKind::Model ? "CreateModel" : "CreateLibrary", 0);
        return out.End();
    }
    out.Call("sets", 0);
    out.End();
    if (in.HasMother) {
        out.Call("int010", 1);
        MotherRef(out, in.HasMother, in.Mother);
        out.End();
    }
    if constexpr (TOut::kBinary) {
        out.Call("CreateAtom", 4, ", ");
        MotherRef(out, in.HasMother, in.Mother);
        if (!in.First) out.Call("Up", 1);
        out.Call("s", 0);
        out.Text("");
        out.Integer(1);
    } else {
        // The container, the empty name and the flag are the same text for every atom: one piece.
        out.Call("CreateAtom", 2, ", ");
        MotherRef(out, in.HasMother, in.Mother);
        out.Source(in.First ? "s, [], 1" : "Up(s), [], 1");
    }
    out.End();
}

template <class TOut> void WriteHead(TOut& out, const THeadInputs& in) {
    out.Line("");
    out.Line("");
    out.AtomComment(in.Name);
    out.Line("");
    WriteCreation(out, in);
    WriteTextSetting(out, "onInit", in.OnInit);
    out.Call("int023", 3);
    out.Text(in.Name);
    Color(out, in.Color);
    out.Integer(in.DrawFlags);
    out.End();
}

// What "Version := ...;" and SetTreeIcon follow from.
struct TVersionInputs {
    double Version;
    std::string_view TreeIcon;
    bool TreeIconIsExpression;

    bool operator==(const TVersionInputs& other) const {
        return SameBits(Version, other.Version) && TreeIcon == other.TreeIcon &&
               TreeIconIsExpression == other.TreeIconIsExpression;
    }
    template <class TVisit> void Texts(TVisit visit) { visit(TreeIcon); }
};

// The text form gives the tree icon after the version; the binary form has it after int023.
template <class TOut> void WriteVersion(TOut& out, const TVersionInputs& in) {
    out.Assign("Version");
    out.Number(in.Version);
    out.End();
    if constexpr (!TOut::kBinary) WriteOneArgument(out, "SetTreeIcon", in.TreeIcon, in.TreeIconIsExpression);
}

TTailInputs TailOf(const TAtom& atom) {
    return {atom.Speed,           atom.SpeedChange,  atom.Location,   atom.Size,
            atom.Translation,     atom.RotationAs,   atom.RotationAc, atom.RotationSpeedAs,
            atom.RotationSpeedAc, atom.LockPosition, atom.LockSize,   atom.NoIconRotation,
            atom.Status,          UpCount(atom)};
}

// The attributes with their closing int024 and their marks, the table and the triggers; without
// Atom, int024 alone (an atom that has none of them).
template <class TOut> void WriteAtomData(TOut& out, TAtom* atom, bool intermediate) {
    std::optional<TAttributeWriter<TOut>> attributes;
    if (atom != nullptr) {
        attributes.emplace(out, *atom, intermediate && !TOut::kBinary,
                           atom->Mother != nullptr ? atom->Mother->AttributeCount() : 0);
        attributes->WriteNames();
        attributes->WriteValues();
    }
    out.Call("int024", 0);
    out.End();
    if (atom == nullptr) return;
    attributes->WriteMarks();
    WriteTable(out, *atom);
    WriteTriggers(out, *atom);
}

// The statements after int001; Atom (see WriteAtomData) gives the attached file and the atom's data.
template <class TOut> void WriteTail(TOut& out, const TTailInputs& in, TAtom* atom, bool intermediate) {
    WritePlacement(out, in);
    if (atom != nullptr) WriteAttachedFile(out, *atom);
    WriteCall<&TOut::Boolean>(out, "LockPosition", ",", in.LockPosition);
    WriteCall<&TOut::Boolean>(out, "LockSize", ",", in.LockSize);
    WriteCall<&TOut::Boolean>(out, "DisableIconRotation", ",", in.NoIconRotation);
    WriteAtomData(out, atom, intermediate);
    WriteCall<&TOut::Integer>(out, "SetStatus", ",", in.Status);
    out.Call("int018", 0);
    out.End();
    for (int i = 0; i < in.Ups; ++i) {
        out.Call("Up", 0);
        out.End();
    }
}

// An atom with none of the parts that the tail's inputs leave out.
bool HasNoDataOrFile(const TAtom& atom) {
    return !atom.HasAttachedFile && atom.AttributeCount() == 0 && !atom.Table && atom.TriggerSlots == nullptr;
}

// The runs of the text form, kept from atom to atom (saving runs on the core's thread only).
TStatementRun<THeadInputs> gHeadRun;
TStatementRun<TVersionInputs> gVersionRun;
TStatementRun<TTailInputs> gTailRun;

template <class TOut> void WriteAtomBlock(TOut& out, TAtom& atom, bool intermediate) {
    WriteRun(out, gHeadRun, HeadOf(atom), [](auto& o, const THeadInputs& in) { WriteHead(o, in); });
    const TAtomRare& rare = atom.Rare();
    // A source given as a text is a file name, whether or not the file is there: written as script,
    // the name of a missing file would run when the file loads, and be lost.
    const bool treeIconIsExpression = !rare.TreeIconIsText && TreeIconIsExpression(rare.TreeIconSource);
    if constexpr (TOut::kBinary)
        WriteOneArgument(out, "SetTreeIcon", rare.TreeIconSource, treeIconIsExpression);
    WriteResources(out, atom, rare);
    WriteRun(out, gVersionRun, TVersionInputs{atom.Version, rare.TreeIconSource, treeIconIsExpression},
             [](auto& o, const TVersionInputs& in) { WriteVersion(o, in); });
    WriteLayer(out, atom);
    WriteTextSetting(out, "Info", rare.Info);
    WriteTextSetting(out, "DdbRec", rare.Labels);
    WriteChannels(out, atom);
    if (HasNoDataOrFile(atom))
        WriteRun(out, gTailRun, TailOf(atom),
                 [](auto& o, const TTailInputs& in) { WriteTail(o, in, nullptr, false); });
    else
        WriteTail(out, TailOf(atom), &atom, intermediate);
}

// --- Connections and events ---

// The listening mark of input InNo of Atom.
bool InputListening(const TAtom& atom, int inNo) {
    return inNo >= 1 && inNo <= atom.ChannelRecords() &&
           atom.Channels[static_cast<std::size_t>(inNo - 1)].Listening;
}

// int014: output Out of Sender connected to input In of Receiver.
template <class TOut>
void WriteConnection(TOut& out, int outNo, const TAtom& sender, int inNo, const TAtom& receiver,
                     bool listening) {
    out.Call("int014", 5);
    out.Integer(outNo);
    out.Cardinal(static_cast<std::uint32_t>(sender.ID));
    out.Integer(inNo);
    out.Cardinal(static_cast<std::uint32_t>(receiver.ID));
    out.Integer(listening ? 1 : 0);
    out.End();
}

bool HasConnections(const TAtom& atom) {
    return std::any_of(atom.Channels.begin(), atom.Channels.end(), HasChannelContent);
}

template <class TOut> void WriteConnections(TOut& out, const TAtom& atom) {
    for (int n = 1; n <= atom.ChannelRecords(); ++n) {
        const qchan& c = atom.Channels[static_cast<std::size_t>(n - 1)];
        if (const TAtom* r = c.OutAtom; r != nullptr && (r->ID > atom.ID || c.OutPeer == 0))
            WriteConnection(out, n, atom, c.OutPeer, *r, InputListening(*r, c.OutPeer));
        if (const TAtom* s = c.InAtom; s != nullptr && (s->ID > atom.ID || c.InPeer == 0))
            WriteConnection(out, c.InPeer, *s, n, atom, c.Listening);
    }
}

template <class TOut> void WriteEvents(TOut& out, const TAtom& atom) {
    if (gSimulator == nullptr) return;
    for (const TEventRec* event : gSimulator->EventList.EventsOfAtom(&atom)) {
        const TAtom* involved = event->Involved.Get();
        out.Call("int006", 5);
        out.Number(event->Time - SimulatorNow());
        out.Cardinal(static_cast<std::uint32_t>(atom.ID));
        out.Integer(event->EventCode);
        out.Integer(event->Priority);
        out.Cardinal(involved != nullptr ? static_cast<std::uint32_t>(involved->ID) : 0);
        out.End();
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
template <class TOut>
void WriteExperimentTable(TOut& out, int table, const TMatrix& matrix, std::int64_t cols) {
    const int rows = matrix.RowCount() - 1;
    WriteCall<&TOut::Integer>(out, "int032", ", ", std::int64_t{table}, std::int64_t{rows}, cols);
    for (int row = 1; row <= rows; ++row)
        for (int col = 1; col <= cols; ++col) {
            out.Call("int033", 4, ", ");
            out.Integer(table);
            out.Integer(row);
            out.Integer(col);
            out.Text(matrix.GetCell(col, row));
            out.End();
        }
}

// --- Wait statements ---

// The statement as script text on one line, its texts written as ScriptTextConstant does.
std::string StatementText(const TScriptNode* node) {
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

// The script text that finds Atom by its place under Model when the file runs, e.g.
// "Rank(2, Rank(1, Model))"; empty when Atom does not lie under Model. The place holds only while the
// file runs: the statements that use it run once.
std::string PlaceUnderModel(const TAtom& atom, const TAtom& model) {
    std::vector<int> ranks;
    const TAtom* at = &atom;
    for (; at != &model && at != nullptr; at = at->Parent) {
        if (at->Parent == nullptr) return {};
        int rank = 1;
        for (const TAtom* sibling = at->Parent->FirstChild; sibling != at; sibling = sibling->NextSibling)
            ++rank;
        ranks.push_back(rank);
    }
    if (at == nullptr) return {};
    std::string place = "Model";
    for (auto rank = ranks.rbegin(); rank != ranks.rend(); ++rank)
        place = "Rank(" + std::to_string(*rank) + ", " + place + ")";
    return place;
}

// A statement that waits with an atom runs again with that atom current. A file runs with no atom of
// its own current, so the statement is run as the atom's OnUser code (the atom's own code is put
// back at once). Empty when the atom has gone or lies outside the model: it cannot be brought back.
std::vector<std::string> AtomWaitStatements(const TScriptNode* node, const TAtom& atom, const TAtom& model) {
    const std::string place = PlaceUnderModel(atom, model);
    if (place.empty()) return {};
    const std::string setOnUser = "Set(OnUser(" + place + "), ";
    return {setOnUser + ScriptTextConstant(StatementText(node)) + ");", "ExecOnUser(" + place + ");",
            setOnUser + ScriptTextConstant(atom.Trigger(TAtomTrigger::OnUser).Text) + ");"};
}

// Statements that set statistics of one atom, found by its place under the model. Some of them
// take the clock back to when a period began: the file ends them with the clock where it stood.
class TStatisticsWriter {
public:
    TStatisticsWriter(TFile& file, const TAtom& model) : fFile(file), fModel(model), fNow(SimulatorNow()) {}

    // Every statistic of Atom that making it, and the atoms made inside it, does not bring back.
    void Write(TAtom& atom) {
        fPlace = PlaceUnderModel(atom, fModel);
        WriteContentStatistics(atom);
        WriteTimes(atom);
        WriteStatusMonitor(atom);
    }

    void Finish() {
        if (fClockMoved) Statement("Time := " + FormatShortest(fNow) + ";");
    }

private:
    void Statement(const std::string& text) { fFile.WriteText(text); }
    void SetStatistic(const std::string& target, const std::string& value) {
        Statement("Set(" + target + "(" + fPlace + "), " + value + ");");
    }
    void MoveClock(double time) {
        Statement("Time := " + FormatShortest(time) + ";");
        fClockMoved = true;
    }

    // What making the atom and its contents at the clock gives: each content counted as an entry.
    static bool ContentStatisticsAsMade(const TAtom& atom) {
        return atom.InputCount == atom.Content && atom.MaxContent == atom.Content && atom.OutputCount == 0 &&
               atom.ContentIntegral == 0 && atom.StatsStart == 0 && atom.MaxStay == 0;
    }

    // Setting the average content starts its period at the clock: the clock goes back to the
    // period's start meanwhile, and the integral written leaves out what the present content adds
    // from there to now. The counts follow, as making the contents counted them as entries.
    void WriteContentStatistics(TAtom& atom) {
        UpdateContentIntegral(atom, fNow);
        if (ContentStatisticsAsMade(atom)) return;
        MoveClock(atom.StatsStart);
        SetStatistic("AvgContent", FormatShortest(atom.ContentIntegral - (fNow - atom.StatsStart) * atom.Content));
        SetStatistic("Input", std::to_string(atom.InputCount));
        SetStatistic("Output", std::to_string(atom.OutputCount));
        SetStatistic("MaxStay", FormatShortest(atom.MaxStay));
        SetStatistic("MaximumContent", std::to_string(atom.MaxContent));
    }

    // The file makes every atom at the clock it stood at, and no atom has left it yet.
    void WriteTimes(const TAtom& atom) {
        if (atom.CreationTime == fNow && atom.EntryTime == fNow && atom.TotalStay == 0) return;
        Statement("int035(" + fPlace + ", " + FormatShortest(atom.CreationTime) + ", " +
                  FormatShortest(atom.EntryTime) + ", " + FormatShortest(atom.TotalStay) + ");");
    }

    // The monitor is switched at the time of the last status change, then given its times.
    void WriteStatusMonitor(const TAtom& atom) {
        const TStatusMonitor& monitor = atom.Rare().StatusMonitor;
        if (!monitor.Enabled && monitor.LastChange == 0) return;
        MoveClock(monitor.LastChange);
        Statement("EnableStatusMonitor(" + fPlace + ", " + (monitor.Enabled ? "1" : "0") + ");");
        for (std::size_t status = 0; status < monitor.Slots.size(); ++status)
            if (monitor.Slots[status] != 0)
                Statement("Set(StatusTime(" + fPlace + ", " + std::to_string(status) + "), " +
                          FormatShortest(monitor.Slots[status]) + ");");
    }

    TFile& fFile;
    const TAtom& fModel;
    const double fNow;
    std::string fPlace;
    bool fClockMoved = false;
};

// The statistics of the model atom and every atom under it.
void WriteAtomStatistics(TFile& file, TAtom& model, const std::vector<TAtom*>& atoms) {
    TStatisticsWriter writer(file, model);
    writer.Write(model);
    for (TAtom* atom : atoms) writer.Write(*atom);
    writer.Finish();
}

// Every stream that has drawn since its seed was given comes back to where it stands: the seed, then
// as many draws. Repeat counts in 32 bits.
void WriteStreamPositions(TFile& file) {
    constexpr std::uint64_t kMaxRepeat = 1'000'000'000;
    if (gRandomGenerators == nullptr) return;
    for (int n = 1; n <= gRandomGenerators->Count(); ++n) {
        const TRandomGenerator& stream = gRandomGenerators->GetStream(n);
        if (stream.Draws == 0) continue;
        const std::string number = std::to_string(n);
        file.WriteText("Set(GeneratorSeed(" + number + "), " + std::to_string(stream.Seed) + ");");
        for (std::uint64_t left = stream.Draws; left > 0; left -= std::min(left, kMaxRepeat))
            file.WriteText("Repeat(" + std::to_string(std::min(left, kMaxRepeat)) + ", Random(1, " + number + "));");
    }
}

// --- Resource block ---

// The path inside a reference of ResourceReferences: between its brackets.
std::string_view PathOfReference(std::string_view reference) {
    const std::size_t open = reference.find('[');
    const std::size_t close = reference.rfind(']');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) return {};
    return reference.substr(open + 1, close - open - 1);
}

// "int023atm(" + reference + ",[" + file name without folder and extension + "]);" for every atom
// file among the references of Model's tree. No built-in has that name: the line does something
// where the script that opens the file defines a function of it. A binary file holds compiled calls,
// so it gets the lines only where such a function is defined while it is saved; elsewhere they
// would only be reported, when saving and again when loading.
void WriteAtomFileLines(TFile& file, const TAtom& model) {
    if (file.Mode == kFileModeBinary && gInterpreter->FunctionId("int023atm") == 0) return;
    for (const std::string& reference : ResourceReferences(model)) {
        const std::string_view path = PathOfReference(reference);
        const std::string extension = ExtensionOf(path);
        if (!SameTextAscii(extension, ".atm")) continue;
        std::string_view name = path.substr(0, path.size() - extension.size());
        if (const std::size_t slash = name.find_last_of("/\\"); slash != std::string_view::npos)
            name.remove_prefix(slash + 1);
        file.WriteText("int023atm(" + reference + ",[" + std::string(name) + "]);");
    }
}

// --- Model ---

// The atoms under Root in pre-order. Each of the three passes of a model save reads every atom's
// record again, and a large model's records are not in the cache: with the list at hand the part
// of the record that a pass reads is fetched a few atoms ahead while the current one is written.
std::vector<TAtom*> PreOrderUnder(TAtom& root) {
    std::vector<TAtom*> atoms;
    WalkPreOrderAhead(&root, root.FirstChild, [&atoms](TAtom& atom) { atoms.push_back(&atom); });
    return atoms;
}

constexpr std::size_t kFetchAhead = 4;

void FetchRecord(const TAtom& atom) {
    const char* record = reinterpret_cast<const char*>(&atom);
    for (std::size_t offset = 0; offset < sizeof(TAtom); offset += kCacheLine)
        __builtin_prefetch(record + offset);
}

void FetchChannels(const TAtom& atom) {
    __builtin_prefetch(&atom.Channels);
}

void FetchPendingEvents(const TAtom& atom) {
    __builtin_prefetch(&atom.PendingEvents);
}

// One pass over the atoms of a model save and what it reads of each record.
struct TSavePass {
    void (TFile::*Save)(TAtom*);
    void (*Fetch)(const TAtom&);
};

// Runs the pass over Atoms; After sees each atom once it is saved.
template <class TAfter>
void SaveEach(TFile& file, const std::vector<TAtom*>& atoms, TSavePass pass, TAfter after) {
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        if (i + kFetchAhead < atoms.size()) pass.Fetch(*atoms[i + kFetchAhead]);
        (file.*pass.Save)(atoms[i]);
        after(atoms[i]);
    }
}

std::string BackgroundStatement(const TBackground2D& background) {
    TTextStatements out;
    const std::string_view next = ", \r\n  ";
    out.Call("Set2DBackground", 9, ",", kCrLf);
    IconCall(out, background.IconId, "    ");
    // Whole numbers (mode, flag) read the same written as numbers.
    const std::pair<std::string_view, long double> values[] = {
        {next, background.Mode}, {next, background.ScaleX}, {", ", background.ScaleY}, {next, background.InPixels},
        {next, background.X},    {", ", background.Y},      {next, background.Width},  {", ", background.Height}};
    for (const auto& [before, value] : values) {
        out.Before(before);
        out.Number(value);
    }
    out.End();
    return std::string(out.Written());
}

} // namespace

// --- Texts ---

std::string ScriptTextConstant(std::string_view text) {
    if (IsPlainLiteral(text)) return "[" + std::string(text) + "]";
    std::vector<std::string> pieces;
    std::string run;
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
    TTextBuffer text;
    AppendAtomComment(name, text);
    return std::string(text.View());
}

// --- Resource calls ---

namespace {

// A line break followed by Indent.
std::string LineBreak(std::string_view indent) {
    std::string text(kCrLf);
    text += indent;
    return text;
}

template <class TOut> void IconKindValue(TOut& out, const TSpriteInfo& info) {
    if (info.Mode == 1) return out.Integer(info.Value);
    if (info.Mode == 2) return PathArg(out, info.FileName);
    out.Integer(0);
}

} // namespace

template <class TOut> void IconCall(TOut& out, std::int32_t id, std::string_view indent) {
    const R2DIcon* icon = Views().Icons2D().Get(id);
    if (icon == nullptr) return out.Integer(0);
    const std::string lineBreak = LineBreak(indent);
    const std::string breakFirst = lineBreak + ", ";
    const std::string commaFirst = ", " + lineBreak;
    const auto* sprite = std::get_if<TSpriteInfo>(&icon->ExtraInfo);
    const auto* vector = std::get_if<TVectorInfo>(&icon->ExtraInfo);
    const int extra = sprite != nullptr ? 5 : vector != nullptr ? 6 : 0;
    out.Call("RegisterIcon", 2 + extra, ", ", extra == 0 ? std::string_view(lineBreak) : std::string_view(),
             " ");
    PathArg(out, icon->FileName);
    out.Text(icon->Name);
    if (sprite != nullptr) {
        out.Before(breakFirst);
        out.Integer(1);
        out.Before(commaFirst);
        out.Integer(sprite->Mode);
        out.Before(commaFirst);
        IconKindValue(out, *sprite);
        out.Before(breakFirst);
        out.Integer(sprite->Setting1);
        out.Before(breakFirst);
        out.Integer(sprite->Setting2);
    } else if (vector != nullptr) {
        out.Before(breakFirst);
        out.Integer(2);
        out.Before(commaFirst);
        out.Integer(vector->I1);
        out.Before(commaFirst);
        out.Integer(vector->I2);
        out.Before(commaFirst);
        out.Number(vector->F1);
        out.Before(commaFirst);
        out.Number(vector->F2);
        out.Before(commaFirst);
        out.Integer(vector->Flag);
    }
}

template <class TOut> void Model3DCall(TOut& out, std::int32_t id, std::string_view indent) {
    const R3DModel* model = Views().Models3D().Get(id);
    if (model == nullptr) return out.Integer(0);
    out.Call("RegisterModel3D", 11, ", ");
    PathArg(out, model->FileName);
    out.Text(model->Name);
    const std::string next = "," + LineBreak(indent);
    const TModelTransformation& t = model->Transformation;
    for (const Vector3f& v : {t.Translation, t.Scale, t.Rotation}) {
        out.Before(next);
        out.Number(v.X);
        out.Number(v.Y);
        out.Number(v.Z);
    }
}

template <class TOut> void MaterialCall(TOut& out, std::int32_t id, std::string_view indent) {
    const RMaterial* record = Views().Materials().Get(id);
    if (record == nullptr) return out.Integer(0);
    // The list keeps the values the material was added with; its object is locked to them.
    const TMaterialSettings& s = record->Settings;
    const std::int32_t textureId = Views().Textures().Exists(s.TextureId) ? s.TextureId : 0;
    const std::string next = ", " + LineBreak(indent);
    out.Call("RegisterMaterial", 11, ", ");
    out.Text(record->Name);
    Color(out, s.Diffuse);
    out.Before(next);
    Color(out, s.Ambient);
    Color(out, s.Specular);
    out.Before(next);
    Color(out, s.Emission);
    out.Number(s.Shininess);
    out.Before(next);
    out.Number(s.Transparency);
    out.Boolean(s.TwoSided);
    out.Before(next);
    out.Boolean(s.WireFrame);
    out.Before(next);
    out.Boolean(s.Smooth);
    TextureCall(out, textureId, std::string(indent) + " ");
}

template <class TOut> void TextureCall(TOut& out, std::int32_t id, std::string_view indent) {
    const RTexture* texture = Views().Textures().Get(id);
    if (texture == nullptr) return out.Integer(0);
    const std::string next = ", " + LineBreak(indent);
    out.Call("RegisterTexture", 6, ", ");
    PathArg(out, texture->FileName);
    out.Text(texture->Name);
    out.Before(next);
    out.Integer(texture->Width);
    out.Integer(texture->Height);
    out.Before(next);
    out.Integer(texture->MagFilter);
    out.Integer(texture->MinFilter);
}

template <class TOut> void SoundCall(TOut& out, std::int32_t id) {
    const RSound* sound = Views().Sounds().Get(id);
    if (sound == nullptr) return out.Integer(0);
    out.Call("RegisterVrSound", 2);
    PathArg(out, sound->FileName);
    out.Text(sound->Name);
}

template void IconCall(TTextStatements&, std::int32_t, std::string_view);
template void Model3DCall(TTextStatements&, std::int32_t, std::string_view);
template void MaterialCall(TTextStatements&, std::int32_t, std::string_view);
template void TextureCall(TTextStatements&, std::int32_t, std::string_view);
template void SoundCall(TTextStatements&, std::int32_t);

// --- The saving members of TFile ---

// Both forms hold the whole model: a binary file that left it out would open as an empty model.
void TFile::SaveModel(TAtom* atom, bool intermediate) {
    if (Mode == kFileModeText || (Mode == kFileModeBinary && Writer)) WriteModel(atom, intermediate);
}

void TFile::WriteModel(TAtom* atom, bool intermediate) {
    Intermediate = intermediate;
    if (atom == nullptr) return;
    if (gNoModelUpgrade) WriteText("NoUpdateToKQ6;");
    if (intermediate) WriteText("Time := " + FormatShortest(SimulatorNow()) + ";");
    const TViewGlobals& globals = Views().Globals();
    if (globals.Background2DVisible) WriteText(BackgroundStatement(globals.Background2D));
    WriteText("int011;");
    WriteAtomFileLines(*this, *atom);
    WriteText("int012;");
    std::vector<TAtom*> atoms;
    if (atom->FirstChild != nullptr) {
        const TTreeWalkRootScope root(atom);
        atoms = PreOrderUnder(*atom);
        // The first pass reads every record whole. It lists the atoms that the other two passes
        // write for (those with connections, with pending events), so that those read only theirs;
        // saving changes neither.
        std::vector<TAtom*> connected, waiting;
        SaveEach(*this, atoms, {&TFile::SaveAtom, FetchRecord}, [&](TAtom* q) {
            if (HasConnections(*q)) connected.push_back(q);
            if (q->PendingEvents != nullptr) waiting.push_back(q);
        });
        SaveEach(*this, connected, {&TFile::SaveAtomConnect, FetchChannels}, [](TAtom*) {});
        SaveEach(*this, waiting, {&TFile::SaveAtomEvents, FetchPendingEvents}, [](TAtom*) {});
    }
    SaveExperimentSettings();
    if (!intermediate) return;
    WriteAtomStatistics(*this, *atom, atoms);
    // Last, so that no statement of the file draws from a stream after it stands where it stood.
    WriteStreamPositions(*this);
}

void TFile::SaveAtom(TAtom* atom) {
    if (Mode == kFileModeNone || atom == nullptr) return;
    if (gSimulator != nullptr) {
        TAtomHandler::UpdateMotion(*atom, gSimulator->Time);
        UpdateContentIntegral(*atom, gSimulator->Time);
    }
    WriteStatements(*this, [&](auto& out) { WriteAtomBlock(out, *atom, Intermediate); });
}

// An atom without connections or pending events writes nothing: no statement writer is made for it.
void TFile::SaveAtomConnect(TAtom* atom) {
    if (Mode == kFileModeNone || atom == nullptr || !HasConnections(*atom)) return;
    WriteStatements(*this, [&](auto& out) { WriteConnections(out, *atom); });
}

void TFile::SaveAtomEvents(TAtom* atom) {
    if (Mode == kFileModeNone || atom == nullptr || atom->PendingEvents == nullptr) return;
    WriteStatements(*this, [&](auto& out) { WriteEvents(out, *atom); });
}

void TFile::SaveExperimentSettings() {
    const TAtom* experiment = gExperimentAtom.Get();
    if (Mode == kFileModeNone || experiment == nullptr) return;
    WriteStatements(
        *this,
        [&](auto& out) {
            using TOut = std::remove_reference_t<decltype(out)>;
            std::int64_t columns = StatisticsColumns(*experiment);
            if (const TMatrix* table = experiment->Table.get()) {
                columns = std::min<std::int64_t>(columns, table->ColCount() - 1);
                WriteExperimentTable(out, 1, *table, columns);
            }
            if (const TAtom* first = experiment->FirstChild; first != nullptr && first->Table)
                WriteExperimentTable(out, 2, *first->Table, first->Table->ColCount() - 1);
            out.Call("int034", 0);
            out.End();
            TAttributeWriter<TOut>(out, *experiment, true, 0).WriteValues();
        },
        true);
}

void TFile::SaveWait(const std::string& caller) {
    if (Mode == kFileModeNone) {
        ReportFileError(caller, kFileErrorNoFile);
        return;
    }
    if (gSimulator == nullptr) return;
    const TAtom* model = gSimulator->Handler.ModelAtom;
    // Each statement that waits again when the file runs goes in front of the list: the oldest is
    // written first, so that the list stands in its order again.
    const std::deque<TWaitRec>& waiting = gSimulator->EventList.WaitingList();
    for (auto wait = waiting.rbegin(); wait != waiting.rend(); ++wait) {
        const TAtom* atom = wait->Atom.Get();
        if (atom != nullptr) {
            if (model == nullptr) continue;
            for (const std::string& statement : AtomWaitStatements(wait->Node, *atom, *model))
                WriteText(statement);
        } else if (wait->Atom.Expired()) {
            continue;
        } else if (Mode == kFileModeBinary) {
            Writer->WriteNode(wait->Node);
        } else {
            Lines.push_back(StatementText(wait->Node) + ";");
        }
    }
}

void TFile::SaveFinish(const std::string& caller) {
    if (Mode == kFileModeText) {
        Lines.push_back("int007;");
    } else if (Mode == kFileModeBinary && Writer) {
        Writer->WriteCall(gInterpreter->FunctionId("int007"), 0);
    } else {
        ReportFileError(caller, kFileErrorNoFile);
    }
}

} // namespace kq
