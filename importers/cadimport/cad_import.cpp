/*
 * Runs an import script over a DXF drawing: facts about the drawing replace placeholders in the
 * script's pieces, which the interpreter then executes. RunCadImport loads the drawing, parses the
 * script, has its parts matched to the drawing and may derive the scale; ExecuteImport sets up the
 * coordinate frame and starts a TImportRun. There a piece is expanded in stages: general facts,
 * the iterator, then those of its layer, block or insert. A piece is refused when drawing text in
 * it could act as code; it is then noted in the result and skipped while the run goes on.
 */
#include "importers/cadimport/cad_import.h"

#include <cmath>
#include <filesystem>
#include <utility>

#include "importers/dxf/dxf_header.h"
#include "importers/dxf/dxf_vocabulary.h"
#include "kernel/base/lang_texts.h"
#include "kernel/base/number_text.h"
#include "kernel/documents/resource_lists.h"
#include "kernel/script/file_site.h"
#include "kernel/script/interpreter.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/trace.h"
#include "kernel/settings/paths.h"

namespace kq::cadimport {

using namespace kq::kelvacad;

namespace {

// Infinite and NaN results become 0, so a drawing with a zero view width or height still puts a
// number into the code; the conversions below count on this instead of testing the divisor.
std::string Real(double value) { return std::isfinite(value) ? FormatShortest(value) : "0"; }
std::string Flag(bool value) { return value ? "1" : "0"; }

// The characters that could end a text constant, open a comment or form a placeholder.
bool SafeText(const std::string& text) {
    // Bytes are taken as unsigned, so those from 0x80 up, as in UTF-8 text, pass; as negative
    // chars they would fail the test against 0x20.
    for (unsigned char ch : text)
        if (ch < 0x20 || ch == '[' || ch == ']' || ch == '{' || ch == '}' || ch == '<' || ch == '>') return false;
    return true;
}

// Whether Pos lies inside a text constant "[...]" of Code.
bool InsideTextConstant(const std::string& code, std::size_t pos) {
    // Brackets may nest, and a stray ] does not push the depth below zero. At b the depth is 0 in
    // "f([a], b)" and 1 in "f([b])".
    int depth = 0;
    for (std::size_t i = 0; i < pos && i < code.size(); ++i) {
        if (code[i] == '[') ++depth;
        else if (code[i] == ']' && depth > 0) --depth;
    }
    return depth > 0;
}

// Changes ASCII letters alone and keeps the length, so a position found in the lowered text is
// valid in the original; TPlaceholders::Expand relies on that.
std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return text;
}

// The shared status window for the life of the object; a status window that was open before comes
// back as it was.
class TStatusWindowScope {
public:
    TStatusWindowScope() { Environment().ShowStatusForm(true); }
    ~TStatusWindowScope() { Environment().HideStatusForm(true); }
    TStatusWindowScope(const TStatusWindowScope&) = delete;
    TStatusWindowScope& operator=(const TStatusWindowScope&) = delete;
};

void Report(const std::string& text) {
    if (gInterpreter)
        gInterpreter->ReportError(text);
    else
        AddTraceLine(text, true);
}

// A piece of code on its way through the expansion steps; a refused one keeps the placeholder that
// refused it.
struct TPiece {
    TPiece(std::string code) : Code(std::move(code)) {}
    std::string Code;
    bool Refused = false;
    std::string RefusedBy;
    void Expand(const TPlaceholders& placeholders) {
        std::string refused;
        // The first refusal is final: later calls do nothing, so RefusedBy keeps the first name
        // and the trace gets one line. Copies made afterwards are refused too. Code may be half
        // expanded by then, and Execute skips it.
        if (Refused || placeholders.Expand(Code, refused)) return;
        Refused = true;
        RefusedBy = refused;
        AddTraceLine("CAD import: the drawing text for " + refused +
                         " may only stand inside a text constant and cannot hold [ ] { } < > or line breaks;"
                         " this piece of the import script is not run.",
                     true);
    }
};

// The base comes without its closing bracket, so one call can name the whole point and its
// coordinates: "beginpoint" with a space also gives "beginpoint x", while header points use a dot.
void AddPoint(TPlaceholders& p, const std::string& base, const std::string& separator, const std::string& x,
              const std::string& y, const std::string& z) {
    p.Number(base + ">", x + ", " + y + ", " + z);
    p.Number(base + separator + "x>", x);
    p.Number(base + separator + "y>", y);
    p.Number(base + separator + "z>", z);
}

void AddSizes(TPlaceholders& p, const std::string& prefix, IDxfChild* child, const TModelFrame& f) {
    TPoint3 max, min;
    child->GetMaxPoint(max);
    child->GetMinPoint(min);
    AddPoint(p, prefix + "maxpoint", " ", ConvertSizeX(f, max.X), ConvertSizeY(f, max.Y), ConvertSizeZ(f, max.Z));
    AddPoint(p, prefix + "minpoint", " ", ConvertSizeX(f, min.X), ConvertSizeY(f, min.Y), ConvertSizeZ(f, min.Z));
    p.Number(prefix + "width>", ConvertSizeX(f, child->GetWidth()));
    p.Number(prefix + "height>", ConvertSizeY(f, child->GetHeight()));
    p.Number(prefix + "depth>", ConvertSizeZ(f, child->GetDepth()));
}

void AddLayer(TPlaceholders& p, const std::string& prefix, IDxfLayer* layer, const TModelFrame& f) {
    if (!layer) return;
    THandleBuffer handle;
    layer->GetHandle(handle);
    // Handle and name are free text from the drawing and go in through Value; figures formatted
    // here go through Number.
    p.Value(prefix + "handle>", handle.Text);
    p.Value(prefix + "name>", TextOf(layer, &IDxfLayer::GetName));
    p.Number(prefix + "color>", std::to_string(dxf::DxfAciToColorRef(layer->GetColor())));
    p.Number(prefix + "visible>", Flag(layer->IsVisible()));
    p.Number(prefix + "frozen>", Flag(layer->IsFrozen()));
    p.Number(prefix + "locked>", Flag(layer->IsLocked()));
    AddSizes(p, prefix, layer, f);
}

TPlaceholders GeneralPlaceholders(IDxf* dxf, const dxf::TDxfHeaderInfo& header, const TModelFrame& f) {
    TPlaceholders p;
    std::string fileName;
    dxf->GetFileName(reinterpret_cast<THostText*>(&fileName));
    p.Value("<dxf filename>", fileName);
    p.Number("<dxf layer count>", std::to_string(dxf->GetLayerCount()));
    p.Number("<dxf block count>", std::to_string(dxf->GetBlockCount()));
    const dxf::THeaderVariable* variables = dxf::HeaderVariables();
    for (int i = 0; i < dxf::kHeaderVariableCount; ++i) {
        const dxf::THeaderVariable& v = variables[i];
        // This one placeholder has always been spelled with two spaces.
        const std::string base = (v.Name == "DIMTP" ? "<dxf header  " : "<dxf header ") + Lower(std::string(v.Name));
        const auto real = [&](std::size_t offset) { return Real(header.Real(offset)); };
        // The kind decides how many placeholders a variable gets: a Point2 gives three, the pair
        // and its x and y. The coordinates of a point lie 4 apart in the header's offsets.
        switch (v.Kind) {
        case dxf::THeaderKind::Text: p.Value(base + ">", header.Text(v.Offset)); break;
        case dxf::THeaderKind::Int: p.Number(base + ">", std::to_string(header.Int(v.Offset))); break;
        case dxf::THeaderKind::Real: p.Number(base + ">", real(v.Offset)); break;
        case dxf::THeaderKind::Point2:
            p.Number(base + ">", real(v.Offset) + ", " + real(v.Offset + 4u));
            p.Number(base + ".x>", real(v.Offset));
            p.Number(base + ".y>", real(v.Offset + 4u));
            break;
        case dxf::THeaderKind::Point3:
            AddPoint(p, base, ".", real(v.Offset), real(v.Offset + 4u), real(v.Offset + 8u));
            break;
        }
    }
    p.Number("<squaremodelsize>", Real(f.Size));
    AddPoint(p, "<beginpoint", " ", Real(f.Bx), Real(f.By), Real(f.Bz));
    return p;
}

TPlaceholders BlockPlaceholders(IDxfBlock* block, std::int32_t counter, const TModelFrame& f) {
    TPlaceholders p;
    p.Number("<block iterator>", std::to_string(counter));
    THandleBuffer handle;
    block->GetHandle(handle);
    p.Value("<block handle>", handle.Text);
    p.Value("<block name>", TextOf(block, &IDxfBlock::GetName));
    p.Value("<block description>", TextOf(block, &IDxfBlock::GetDescription));
    TPoint3 base;
    block->GetBaseCoord(base);
    AddPoint(p, "<block basecoord", " ", ConvertPositionX(f, base.X), ConvertPositionY(f, base.Y),
             ConvertPositionZ(f, base.Z));
    AddSizes(p, "<block ", block, f);
    return p;
}

TPlaceholders InsertPlaceholders(IDxfInsertBlock* insert, std::int32_t counter, std::int32_t number,
                                 const TModelFrame& f) {
    TPlaceholders p;
    // The counter runs on over the inserts of the whole import, while the number starts at 1 in
    // each block. If the first block has 2 inserts, the first insert of the next block has counter
    // 3 and number 1.
    p.Number("<block insert iterator>", std::to_string(counter));
    p.Number("<block insert number>", std::to_string(number));
    THandleBuffer handle;
    insert->GetHandle(handle);
    p.Value("<block insert handle>", handle.Text);
    TPoint3 position, scale;
    insert->GetPosition(position);
    insert->GetScale(scale);
    AddPoint(p, "<block insert pos", " ", ConvertPositionX(f, position.X), ConvertPositionY(f, position.Y),
             ConvertPositionZ(f, position.Z));
    // The sign flips because ConvertPositionY mirrors the drawing's Y axis, which reverses the
    // sense of rotation: 30 becomes -30.
    p.Number("<block insert rotation>", std::to_string(-insert->GetRotation()));
    AddPoint(p, "<block insert scale", " ", Real(scale.X), Real(scale.Y), Real(scale.Z));
    p.Number("<block insert colcount>", std::to_string(insert->GetColumnCount()));
    p.Number("<block insert rowcount>", std::to_string(insert->GetRowCount()));
    p.Number("<block insert colspacing>", ConvertSizeX(f, insert->GetColumnSpacing()));
    p.Number("<block insert rowspacing>", ConvertSizeY(f, insert->GetRowSpacing()));
    AddSizes(p, "<block insert ", insert, f);
    IDxfLayer* layer = nullptr;
    insert->GetLayer(layer);
    AddLayer(p, "<block insert layer ", layer, f);
    for (std::int32_t i = 0; i < insert->GetAttribCount(); ++i) {
        IDxfAttrib* attrib = nullptr;
        insert->GetAttrib(i, attrib);
        IDxfAttdef* attdef = nullptr;
        if (attrib) attrib->GetAttdef(attdef);
        // The placeholder is named by the tag of the definition, so an attribute without one is
        // left out. A null attribute leaves attdef null and is caught by the same test.
        if (!attdef) continue;
        const std::string base = "<block insert attribute " + TextOf(attdef, &IDxfAttdef::GetTag);
        p.Value(base + ">", TextOf(attrib, &IDxfAttrib::GetValue));
        p.Value(base + " prompt>", TextOf(attdef, &IDxfAttdef::GetPrompt));
        p.Number(base + " visible>", Flag(attdef->IsVisible()));
        p.Number(base + " constant>", Flag(attdef->IsConstant()));
    }
    return p;
}

TPlaceholders IteratorPlaceholder(std::int32_t iterator) {
    TPlaceholders p;
    p.Number("<iterator>", std::to_string(iterator));
    return p;
}

void Execute(const TPiece& piece) {
    // Without an interpreter nothing runs, yet the callers go through the same steps and still
    // gather what was left out.
    if (piece.Refused || piece.Code.empty() || !gInterpreter) return;
    std::string result;
    gInterpreter->ExecuteCommand(piece.Code, result);
}

// The piece of the import script that runs, as errors name it: the script's file and the piece,
// not the line of the script file that called CadImport. The caller's site comes back after.
class TScriptSiteScope {
public:
    TScriptSiteScope(const std::string& fileName, const std::string& piece) {
        if (!gInterpreter) return;
        Site_.FileName = fileName;
        Site_.Section = piece;
        Site_.Statement = 1;
        // The interpreter holds the address of Site_ from here on, so this object must stay where
        // it is; that is why copying is deleted.
        Saved_ = std::exchange(gInterpreter->FileSite, &Site_);
    }
    ~TScriptSiteScope() {
        // The caller's site is put back just while this one is still current, so another site set
        // in the meantime is not overwritten.
        if (gInterpreter && gInterpreter->FileSite == &Site_) gInterpreter->FileSite = Saved_;
    }
    TScriptSiteScope(const TScriptSiteScope&) = delete;
    TScriptSiteScope& operator=(const TScriptSiteScope&) = delete;

private:
    TFileSite Site_;
    const TFileSite* Saved_ = nullptr;
};

// Whether the script's "model" names a model atom.
bool ModelExists() {
    std::string text;
    return gInterpreter && gInterpreter->ExecuteText("model", text) != 0;
}

// One run of ExecuteImport: counters and the expanded event sections.
class TImportRun {
public:
    // The script and the frame are held by reference and the drawing is not owned, so they must
    // outlive the run.
    TImportRun(IDxf* dxf, const TCIS& script, const TModelFrame& frame) : Dxf_(dxf), Script_(script), Frame_(frame) {}

    TImportResult Run(const TCadConversions& conversions, const TCadImportSettings& settings,
                      const dxf::TDxfHeaderInfo& header) {
        EnvironmentServices& environment = Environment();
        // Both passes visit the conversions, and one step is added: 3 conversions give a maximum
        // of 7.
        environment.SetStatusProgressMax(2 * static_cast<int>(conversions.size()) + 1);
        environment.SetStatusProgress(0);
        // The background atom goes into the model: a script that makes the model in its OnStartup
        // gets the background right after it.
        bool backgroundPending = settings.Flag;
        if (backgroundPending && ModelExists()) {
            CreateBackgroundAtom(settings);
            backgroundPending = false;
        }
        environment.SetStatusProgress(1);
        const TPlaceholders general = GeneralPlaceholders(Dxf_, header, Frame_);
        // General facts stay the same for the whole run, so the events take them in once here. The
        // iterator and the layer or block facts change, and RunSpecial fills them into a copy at
        // each call.
        for (const TCISpecialScriptPart& special : Script_.SpecialParts) {
            Specials_.push_back({special.Name, {special.Code}});
            Specials_.back().second.Expand(general);
        }
        RunSpecial("OnStartup");
        if (backgroundPending) {
            if (ModelExists()) {
                CreateBackgroundAtom(settings);
            } else {
                // A model that is still missing is recorded as a failure, but the script's parts
                // run all the same.
                Result_.Failure = GetLangText(8570);
                Report(Result_.Failure);
            }
        }
        // The pre pass over the conversions is finished before the post pass begins, so post code
        // can build on what the pre code of other layers and blocks has made.
        for (const char* pass : {"pre", "post"}) {
            Pass_ = pass;
            for (const TCadConversion& entry : conversions) {
                // Without a script part the entry is passed over and takes no iterator number.
                if (entry.Part < 0) continue;
                // Raised before the piece sees it, so the first piece gets 1. The count goes on
                // through both passes: with 2 usable conversions the pre pass gets 1 and 2, the
                // post pass 3 and 4.
                environment.SetStatusProgress(Iterator_++);
                TPiece piece{Script_.GetPartCode(entry.Part, pass)};
                piece.Expand(general);
                piece.Expand(IteratorPlaceholder(Iterator_));
                if (entry.Kind == kCisLayer)
                    RunLayer(entry, piece);
                else
                    RunBlock(entry, piece);
            }
        }
        RunSpecial("OnClose");
        environment.SetStatusLine("");
        return Result_;
    }

private:
    void CreateBackgroundAtom(const TCadImportSettings& settings) {
        Environment().SetStatusLine(GetLangText(8566));
        const TScriptSiteScope site(Script_.FileName, GetLangText(8566));
        // This code is executed without expansion. DrawingIcon is called while the string is
        // built, so the icon is added before the code that refers to it runs.
        Execute({"do(  createatom(BaseClass,model,[BackgroundAtom],1),  setsetting(saUser,1,a),  setloc(" +
                 Real(Frame_.Bx) + "," + Real(Frame_.By) + "," + Real(Frame_.Bz) + "),  setsize(0, 0,0),  set(icon, " +
                 std::to_string(DrawingIcon(settings)) + "),  set(on2ddraw, [dibmp(0,0,icon(c),1,0)]))"});
    }

    // The drawing as the background's icon, named as the settings say and as large as the square
    // model size, its black and white inverted when asked; 0 without a name or when it cannot be added.
    // The Transparent choice (Switch1) changes nothing: the icon is a vector picture that draws only
    // the drawing's entities, so it is always transparent, and its record keeps no other flag.
    std::int32_t DrawingIcon(const TCadImportSettings& settings) {
        if (settings.Name.empty()) return 0;
        std::string fileName;
        Dxf_->GetFileName(reinterpret_cast<THostText*>(&fileName));
        try {
            return AddDrawingIcon(Views().Icons2D(), fileName, settings.Name, static_cast<float>(settings.Scale),
                                  settings.Switch2 ? 1 : 0);
        } catch (const std::exception& error) {
            AddTraceLine(error.what(), true);
            return 0;
        }
    }

    void RunLayer(const TCadConversion& entry, TPiece piece) {
        // Counted before the layer is fetched, so a missing one still uses up its number. The
        // layer, block and insert counters are not reset between the passes.
        ++LayerCounter_;
        IDxfLayer* layer = nullptr;
        Dxf_->GetLayer(entry.Index, layer);
        if (!layer) return;
        TPlaceholders p;
        p.Number("<layer iterator>", std::to_string(LayerCounter_));
        AddLayer(p, "<layer ", layer, Frame_);
        piece.Expand(p);
        RunSpecial("OnBeforeLayerExecute", &p);
        ExecutePart(entry, piece, TextOf(layer, &IDxfLayer::GetName));
        RunSpecial("OnAfterLayerExecute", &p);
    }

    void RunBlock(const TCadConversion& entry, TPiece piece) {
        ++BlockCounter_;
        IDxfBlock* block = nullptr;
        Dxf_->GetBlock(entry.Index, block);
        if (!block) return;
        const TPlaceholders p = BlockPlaceholders(block, BlockCounter_, Frame_);
        piece.Expand(p);
        RunSpecial("OnBeforeBlockExecute", &p);
        const std::string name = TextOf(block, &IDxfBlock::GetName);
        for (std::int32_t i = 0; i < block->GetInsertCount(); ++i) {
            IDxfInsertBlock* insert = nullptr;
            block->GetInsert(i, insert);
            if (!insert) continue;
            // An insert starts from a fresh copy of the block's piece; expanding the piece itself
            // would leave no placeholders for the next insert. A block without inserts runs its
            // before and after events and no part.
            TPiece copy = piece;
            copy.Expand(InsertPlaceholders(insert, ++InsertCounter_, i + 1, Frame_));
            ExecutePart(entry, copy, name, " #" + std::to_string(i + 1));
        }
        RunSpecial("OnAfterBlockExecute", &p);
    }

    // Insert names the insert of a block ("#n") in the list of what was left out.
    void ExecutePart(const TCadConversion& entry, const TPiece& piece, const std::string& name,
                     const std::string& insert = "") {
        const std::string what = Script_.Parts[entry.Part].Pattern + " " + GetLangText(8565) + " " + name;
        Environment().SetStatusLine(GetLangText(8564) + " " + what);
        // The events around a part get the iterator but no layer, block or insert facts. They run
        // for a refused piece too, because the refusal stops nothing but Execute.
        RunSpecial("OnBeforeExecute");
        NoteLeftOut(piece, what + insert);
        {
            // The pass and the insert are part of the site's name, so an error tells which of the
            // many runs of the same part it came from.
            const TScriptSiteScope site(Script_.FileName, Script_.Parts[entry.Part].Pattern + " " + Pass_ + insert);
            Execute(piece);
        }
        RunSpecial("OnAfterExecute");
    }

    // Runs the first event of this name, ignoring case, and does nothing when the script has none.
    // The stored piece must keep its open placeholders for the next call, so a copy is expanded. A
    // refused event is listed as left out at each call.
    void RunSpecial(const std::string& name, const TPlaceholders* own = nullptr) {
        for (const auto& [specialName, code] : Specials_) {
            if (Lower(specialName) != Lower(name)) continue;
            Environment().SetStatusLine(GetLangText(8564) + " " + Lower(name));
            TPiece piece = code;
            piece.Expand(IteratorPlaceholder(Iterator_));
            if (own) piece.Expand(*own);
            NoteLeftOut(piece, specialName);
            const TScriptSiteScope site(Script_.FileName, specialName);
            Execute(piece);
            return;
        }
    }

    void NoteLeftOut(const TPiece& piece, const std::string& what) {
        if (piece.Refused) Result_.LeftOut.push_back(what + ": " + piece.RefusedBy);
    }

    IDxf* Dxf_;
    const TCIS& Script_;
    const TModelFrame& Frame_;
    std::vector<std::pair<std::string, TPiece>> Specials_;
    std::int32_t Iterator_ = 0, LayerCounter_ = 0, BlockCounter_ = 0, InsertCounter_ = 0;
    std::string Pass_;
    TImportResult Result_;
};

} // namespace

// Replaces placeholders item by item, in whatever case the script writes them. It returns false at
// the first text that may not go in and puts that placeholder's name in refused; earlier
// replacements stay in the code, so a caller must not run it after false.
bool TPlaceholders::Expand(std::string& code, std::string& refused) const {
    for (const TItem& item : Items_) {
        const std::string name = Lower(item.Name);
        // The lowered copy is made anew for each search because a replacement shifts the positions
        // behind it.
        for (std::size_t at = Lower(code).find(name); at != std::string::npos; at = Lower(code).find(name, at)) {
            // Text from the drawing must hold no special characters and stand between brackets, or
            // a layer name could become part of the code. The name "Wall" may go into "[...]" but
            // not outside it; "A]" may go in nowhere. The test sits inside the search, so odd text
            // matters just where the script uses it.
            if (item.IsText && (!SafeText(item.Value) || !InsideTextConstant(code, at))) {
                refused = item.Name;
                return false;
            }
            code.replace(at, item.Name.size(), item.Value);
            // The search goes on behind the inserted value, so a value that holds its own
            // placeholder cannot loop.
            at += item.Value.size();
        }
    }
    return true;
}

// Subtracts the origin, scales the view width to Size and adds the begin point. With Ox 10,
// ViewWidth 200, Size 50 and Bx 5, x = 60 gives 50 / 200 * 50 + 5 = 17.5.
std::string ConvertPositionX(const TModelFrame& f, double x) { return Real((x - f.Ox) / f.ViewWidth * f.Size + f.Bx); }
std::string ConvertPositionY(const TModelFrame& f, double y) {
    // Y is mirrored: the lower edge of the drawing lands at By + Size and the upper one at By.
    // With Oy 0, ViewHeight 10, Size 100 and By 5, y = 2 gives 0.8 * 100 + 5 = 85.
    return Real((1 - (y - f.Oy) / f.ViewHeight) * f.Size + f.By);
}
std::string ConvertPositionZ(const TModelFrame& f, double z) {
    // In a drawing of depth 0 the division would be 0 / 0, which Real turns into "0", losing Bz;
    // so a z at the origin is answered without dividing.
    return z - f.Oz == 0 ? Real(f.Bz) : Real((z - f.Oz) / f.ViewDepth * f.Size + f.Bz);
}
// Sizes are scaled like positions but neither shifted nor mirrored, so a height keeps its sign.
std::string ConvertSizeX(const TModelFrame& f, double value) { return Real(value / f.ViewWidth * f.Size); }
std::string ConvertSizeY(const TModelFrame& f, double value) { return Real(value / f.ViewHeight * f.Size); }
std::string ConvertSizeZ(const TModelFrame& f, double value) {
    return value != 0 && f.ViewDepth != 0 ? Real(value / f.ViewDepth * f.Size) : "0";
}

double CadUnitToMetres(std::uint8_t code, double length) {
    // The top bit of the code is ignored: 132 counts as 4, and a length of 2500 becomes 2.5. Codes
    // without a case, among them 0 and 6, return the length unchanged.
    switch (code % 128) {
    case 1: return length / 39.3700787;
    case 2: return length / 3.2808399;
    case 3: return length * 1609.344;
    case 4: return length / 1000;
    case 5: return length / 100;
    case 7: return length * 1000;
    case 8: return length * 2.54e-8;
    case 9: return length * 0.0000254;
    case 10: return length * 0.9144;
    case 11: return length / 1e10;
    case 12: return length / 1e9;
    case 13: return length * 0.000001;
    case 14: return length / 10;
    case 15: return length * 10;
    case 16: return length * 100;
    case 17: return length * 1000000000;
    case 18: return length * 1.496e11;
    case 19: return length * 9.46e15;
    case 20: return length * 3.26 * 9.46e15;
    default: return length;
    }
}

// Callback for the loader. The maximum is set at each call because the total arrives together with
// the position.
void DxfLoadProgress(std::int32_t position, std::int32_t total) {
    Environment().SetStatusProgressMax(total);
    Environment().SetStatusProgress(position);
}

std::int32_t LoadDrawingFile(IDxf* dxf, const std::string& fileName) {
    // The scope closes the window on leaving by an exception as well.
    const TStatusWindowScope status;
    Environment().SetStatusLine(GetLangText(8547) + " " +
                                std::filesystem::path(fileName).filename().string() + "...");
    const std::int32_t code = dxf->LoadFromFile(fileName.c_str());
    Environment().SetStatusLine("");
    // A warning is traced for a successful load; for a failed one the caller reports the returned
    // code.
    if (const std::string warning = TextOf(dxf, &IDxf::GetLoadWarning); code == 0 && !warning.empty())
        AddTraceLine(warning, true);
    return code;
}

TImportResult ExecuteImport(IDxf* dxf, const TCIS& script, const TCadConversions& conversions,
                            const TCadImportSettings& settings) {
    const TStatusWindowScope status;
    dxf::TDxfHeaderInfo header;
    dxf->GetHeaderInfo(header);
    TModelFrame frame;
    frame.ViewWidth = dxf->GetViewWidth();
    frame.ViewHeight = dxf->GetViewHeight();
    frame.ViewDepth = dxf->GetViewDepth();
    frame.Size = static_cast<double>(settings.Scale);
    frame.Bx = static_cast<double>(settings.Value1);
    frame.By = static_cast<double>(settings.Value2);
    frame.Bz = static_cast<double>(settings.Value3);
    // The lower corner of the drawing's extents is the origin that the position conversions
    // subtract.
    frame.Ox = header.Real(dxf::kHeaderExtMin);
    frame.Oy = header.Real(dxf::kHeaderExtMin + 4);
    frame.Oz = header.Real(dxf::kHeaderExtMin + 8);
    return TImportRun(dxf, script, frame).Run(conversions, settings, header);
}

// Loading and parsing both come before BuildConversions, which needs the drawing and the parsed
// script. Failures up to there, and a missing unit, are reported here and return false before any
// of the script has run; after that the import's own result decides.
bool RunCadImport(const std::string& fileName, const std::string& scriptName, bool deriveScale,
                  const TCadImportSettings& settings) {
    // Without the library object the drawing stays empty, which the test below turns into an error
    // report.
    TDxfDrawing dxf = DllObject() ? TDxfDrawing::Create(*DllObject()) : TDxfDrawing();
    if (!dxf) {
        Report(GetLangText(8567));
        return false;
    }
    TCIS script(scriptName);
    dxf->SetProgressProc(DxfLoadProgress);
    const std::int32_t code = LoadDrawingFile(dxf.Get(), ResolvePath(fileName));
    if (code != 0) {
        // The file is named: a model may import several drawings, and the message alone does not
        // say which of them failed.
        Report(ResolvePath(fileName) + ": " + DxfLibraryErrorText(code, dxf.Get()));
        return false;
    }
    if (const std::int32_t result = script.Parse(); result != kCisOk) {
        Report(script.FileName + ": " + CisErrorText(result));
        return false;
    }
    const TCadConversions conversions = script.BuildConversions(dxf.Get());
    TCadImportSettings used = settings;
    if (deriveScale) {
        const std::uint8_t units = dxf->GetInsUnits();
        // Code 0 gives no unit to convert from, so the scale cannot be derived; the message
        // carries the raw view width.
        if (units == 0) {
            Report(GetLangText(8568) + " " + Real(dxf->GetViewWidth()) + " " + GetLangText(8569));
            return false;
        }
        // The view width in metres becomes the edge of the square model: 2500 wide with unit code
        // 4 gives a scale of 2.5.
        used.Scale = CadUnitToMetres(units, dxf->GetViewWidth());
    }
    return ExecuteImport(dxf.Get(), script, conversions, used).Done();
}

} // namespace kq::cadimport
