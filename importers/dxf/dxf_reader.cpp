// The reader: one pass over the group-code/value pairs of an ASCII DXF file, gathering pairs into
// records, turning each finished record into an object, then linking references.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <new>

#include "importers/dxf/dxf_entities.h"
#include "importers/dxf/dxf_model.h"
#include "importers/dxf/dxf_record.h"
#include "importers/dxf/dxf_styles.h"
#include "importers/dxf/dxf_text.h"

namespace kq::dxf {

namespace {

constexpr std::size_t kBlockSize = 510;
// A longer line is no DXF line; refusing it caps what one line can allocate.
constexpr std::size_t kMaxLineLength = 1 << 20;

constexpr std::string_view kEntityNames[] = {"LINE",   "CIRCLE", "ELLIPSE", "POLYLINE", "VERTEX", "TEXT",
                                             "ARC",    "LWPOLYLINE", "POINT", "SOLID",  "INSERT", "ATTRIB",
                                             "MTEXT",  "XLINE",  "ATTDEF",  "3DFACE"};

bool IsEntityName(std::string_view name) {
    return std::find(std::begin(kEntityNames), std::end(kEntityNames), name) != std::end(kEntityNames);
}

std::string_view Trim(std::string_view line) {
    const char* blanks = "\r\n\t ";
    const std::size_t first = line.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return line.substr(first, line.find_last_not_of(blanks) - first + 1);
}

class TDxfReader {
public:
    explicit TDxfReader(TDxf& drawing) : D_(drawing) {}

    // Splits Bytes into lines (CR LF, LF or CR end a line) and hands on complete pairs: Linux programs
    // end lines with LF alone, which a split at CR only would read as a drawing without pairs.
    void Feed(std::string_view bytes) {
        // Some writers put a UTF-8 byte-order mark before the first group code.
        if (Pairs_ == 0 && !HaveCode_ && Line_.empty() && bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
        for (char ch : bytes) {
            if (SkipLineFeed_ && ch == '\n') {
                SkipLineFeed_ = false;
                continue;
            }
            SkipLineFeed_ = ch == '\r';
            if (ch == '\r' || ch == '\n') {
                Line(Line_);
                Line_.clear();
                LineEnded_ = true;
            } else {
                if (Line_.size() >= kMaxLineLength) DxfRaiseError(kDxfParseError, &D_);
                Line_ += ch;
            }
        }
    }

    // A file without a line end anywhere is an empty drawing, not an error. A file whose last group
    // code has no value (a single line of text among them), or that ends inside a section, was cut
    // short: what it held up to there is no drawing.
    void Finish() {
        if (!Line_.empty()) Line(Line_);
        if (HaveCode_ && !Code_.empty() && LineEnded_) {
            D_.ParseLine += 1; // the line of the code without value
            DxfRaiseError(kDxfEndsEarly, &D_);
        }
        if (SectionOpen_) DxfRaiseError(kDxfEndsEarly, &D_);
        Drop(std::move(OpenSequence_), SequenceMark_);
        Drop(std::move(OpenBlock_), BlockMark_);
        for (std::size_t i = 0; i < D_.Entities.size(); ++i) {
            const std::int32_t result = D_.Entities[i]->Resolve();
            if (result != kDxfOk && result != kDxfNotImplemented) DxfRaiseError(result, &D_);
        }
        for (const auto& layer : D_.Layers) layer->CalcBounds();
        D_.SettleExtents();
    }

private:
    void Line(const std::string& raw) {
        const std::string_view line = Trim(raw);
        if (!HaveCode_) {
            Code_.assign(line);
            HaveCode_ = true;
            return;
        }
        HaveCode_ = false;
        D_.ParseLine += 2;
        ++Pairs_;
        Pair(DxfTextToUtf8(line, CodePage_.get()));
    }

    void Pair(std::string value) {
        std::int32_t code = 0;
        if (!DxfReadInt(Code_, code) || Code_.empty()) DxfRaiseError(kDxfParseError, &D_);
        TDxfPair pair{code, std::move(value), D_.ParseLine};
        if (Expected_ > 0) {
            // A fixed-count collection takes the pair whatever it is; the pair is still dispatched,
            // so that a header variable's name that ends a point written short begins that variable.
            Collection_.push_back(pair);
            if (Collection_.size() == Expected_) BuildCollected();
        } else if (InRecord_) {
            if (pair.Code == 0)
                BuildCollected();
            else
                Collection_.push_back(pair);
        }
        Dispatch(pair);
    }

    void BuildCollected() {
        TDxfRecord record = std::move(Collection_);
        Collection_.clear();
        Expected_ = 0;
        InRecord_ = false;
        Build(record);
    }

    void Begin(const TDxfPair& first, std::size_t expected) {
        Collection_.clear();
        Collection_.push_back(first);
        Expected_ = expected;
        InRecord_ = expected == 0;
    }

    void Dispatch(const TDxfPair& pair) {
        if (pair.Code != 0) {
            if (pair.Code == 9 && Section_ == "HEADER") BeginHeaderVariable(pair);
            return;
        }
        const std::string& name = pair.Value;
        if (name == "SECTION" || name == "ENDSEC") SectionOpen_ = name == "SECTION";
        if (name == "SECTION") {
            Begin(pair, 2);
        } else if (Section_ == "TABLES") {
            if (name == "LAYER" || name == "STYLE" || name == "LTYPE") Begin(pair, 0);
        } else if (Section_ == "ENTITIES" || Section_ == "BLOCKS") {
            if (IsEntityName(name) || (name == "BLOCK" && Section_ == "BLOCKS"))
                Begin(pair, 0);
            else if (name == "SEQEND")
                Attach(std::move(OpenSequence_), SequenceMark_);
            else if (name == "ENDBLK" && Section_ == "BLOCKS")
                EndBlock();
        }
    }

    void BeginHeaderVariable(const TDxfPair& pair) {
        if (pair.Value.empty() || pair.Value.front() != '$') return;
        const THeaderVariable* variable = FindHeaderVariable(std::string_view(pair.Value).substr(1));
        if (!variable) return;
        const std::size_t count = variable->Kind == THeaderKind::Point2 ? 3 : variable->Kind == THeaderKind::Point3 ? 4 : 2;
        Begin(pair, count);
    }

    void BuildHeaderVariable(const TDxfRecord& record) {
        const THeaderVariable* variable = FindHeaderVariable(std::string_view(record[0].Value).substr(1));
        switch (variable->Kind) {
        case THeaderKind::Text:
            D_.SetHeaderText(variable->Offset, record[1].Value);
            if (variable->Name == "DWGCODEPAGE") UseCodePage(record[1].Value);
            break;
        case THeaderKind::Int: D_.Header.SetInt(variable->Offset, ReadIntOrFail(D_, record[1])); break;
        case THeaderKind::Real:
            D_.Header.SetReal(variable->Offset, static_cast<float>(ReadRealOrFail(D_, record[1])));
            break;
        case THeaderKind::Point2:
        case THeaderKind::Point3:
            D_.Header.SetReal(variable->Offset, static_cast<float>(ReadRealOrFail(D_, record[1])));
            D_.Header.SetReal(variable->Offset + 4u, static_cast<float>(ReadRealOrFail(D_, record[2])));
            if (variable->Kind == THeaderKind::Point3)
                D_.Header.SetReal(variable->Offset + 8u, record[3].Code == 30
                                                             ? static_cast<float>(ReadRealOrFail(D_, record[3]))
                                                             : 0.0f);
            if (record.size() > 3 && record[3].Code == 30) NoteExtentsRead(variable->Offset);
            break;
        }
    }

    void NoteExtentsRead(std::size_t offset) {
        if (offset == kHeaderExtMin) D_.HeaderExtentsRead |= TDxf::kExtMinRead;
        if (offset == kHeaderExtMax) D_.HeaderExtentsRead |= TDxf::kExtMaxRead;
    }

    // Texts of drawings older than the UTF-8 ones (before AC1021) are in their 8-bit code page.
    void UseCodePage(const std::string& codePage) {
        const std::string version = D_.Header.Text(0);
        if (!version.empty() && version >= "AC1021") return;
        CodePage_ = std::make_unique<TDxfCodePage>(codePage);
    }

    void Build(const TDxfRecord& record) {
        const TDxfPair& first = record.front();
        if (first.Code == 9) return BuildHeaderVariable(record);
        const std::string& name = first.Value;
        if (name == "SECTION") {
            if (record[1].Code != 2) DxfRaiseError(kDxfParseError, &D_);
            if (Section_ == "HEADER") D_.SetViewFromExtents();
            Section_ = record[1].Value;
            D_.ReadingBlocks = Section_ == "BLOCKS";
        } else if (name == "LAYER") {
            BuildLayer(record);
        } else if (name == "STYLE") {
            BuildTextStyle(D_, record);
        } else if (name == "LTYPE") {
            BuildLineType(D_, record);
        } else if (name == "BLOCK") {
            BuildBlock(record);
        } else {
            BuildEntity(name, record);
        }
    }

    void BuildEntity(const std::string& name, const TDxfRecord& record) {
        if (name == "POLYLINE") {
            if (OpenSequence_) DxfRaiseError(kDxfMissingSeqEnd, &D_);
            OpenSequence_ = BuildPolyline(D_, record);
            SequenceMark_ = D_.Entities.size();
        } else if (name == "VERTEX") {
            if (!OpenSequence_) DxfRaiseError(kDxfNoSequence, &D_);
            OpenSequence_->Add(BuildVertex(D_, record));
        } else if (name == "INSERT") {
            std::unique_ptr<TDxfInsertBlock> insert = BuildInsert(D_, record);
            if (!insert->AttributesFollow) return Attach(std::move(insert));
            if (OpenSequence_) DxfRaiseError(kDxfMissingSeqEnd, &D_);
            OpenSequence_ = std::move(insert);
            SequenceMark_ = D_.Entities.size();
        } else if (name == "ATTRIB") {
            std::unique_ptr<TDxfAttrib> attrib = BuildAttrib(D_, record);
            if (!OpenSequence_) DxfRaiseError(kDxfNoSequence, &D_);
            D_.AddEntity(OpenSequence_->Add(std::move(attrib)));
        } else if (name == "ATTDEF") {
            D_.Attdefs.push_back(BuildAttdef(D_, record));
        } else if (name == "TEXT") {
            Attach(BuildText(D_, record));
        } else if (name == "MTEXT") {
            Attach(BuildMText(D_, record));
        } else {
            Attach(BuildGeometricEntity(D_, name, record));
        }
    }

    void BuildLayer(const TDxfRecord& record) {
        const TDxfValues v(D_, record, {{5}, {2}, {70}, {62}, {6}}, 4);
        D_.Layers.push_back(std::make_unique<TDxfLayer>(&D_, RecordVisible(record), v.Text(5), v.Text(2), v.Int(70),
                                                        v.Int(62), v.Text(6)));
    }

    void BuildBlock(const TDxfRecord& record) {
        const TDxfValues v(D_, record, {{5}, {2}, {70}, {10}, {20}, {30, "0"}, {4}}, 4);
        Drop(std::move(OpenBlock_), BlockMark_);
        BlockMark_ = D_.Entities.size();
        OpenBlock_ = std::make_unique<TDxfBlock>(&D_, RecordVisible(record), v.Text(5), v.Text(2), v.Int(70),
                                                 v.Point(10), v.Text(4));
    }

    void EndBlock() {
        if (!OpenBlock_) DxfRaiseError(kDxfParseError, &D_);
        D_.Blocks.push_back(std::move(OpenBlock_));
    }

    // Mark: the entity list's length when the entity was opened; what it holds on the list lies after.
    template <class T> void Attach(std::unique_ptr<T> entity, std::size_t mark = std::size_t(-1)) {
        if (!entity) return;
        TDxfChild* added = nullptr;
        if (Section_ == "ENTITIES") {
            if (auto* layer = static_cast<TDxfLayerChild*>(entity.get())->Layer)
                added = layer->Add(std::move(entity));
            else
                ++D_.DroppedForMissingLayer;
        } else if (Section_ == "BLOCKS" && OpenBlock_) {
            added = OpenBlock_->Add(std::move(entity));
            // What the entity holds on the list now belongs to the block, also when the entity
            // opened before the block did.
            BlockMark_ = std::min(BlockMark_, mark);
        }
        if (added)
            D_.AddEntity(added);
        else
            Drop(std::move(entity), mark);
    }

    // Frees an object that joins nothing, and takes what it held off the entity list, which it
    // joined after Mark: each entry is looked at once however many entities are dropped. The marks
    // of the open block and sequence move with the entries behind them.
    template <class T> void Drop(std::unique_ptr<T> object, std::size_t mark) {
        if (object) D_.ForgetEntitiesOf(object.get(), mark, {&BlockMark_, &SequenceMark_});
    }

    TDxf& D_;
    std::string Section_;
    std::string Line_;
    std::string Code_;
    bool HaveCode_ = false;
    bool SkipLineFeed_ = false;
    bool LineEnded_ = false; // a line end read
    bool SectionOpen_ = false; // a SECTION read, its ENDSEC not yet
    std::size_t Pairs_ = 0;
    TDxfRecord Collection_;
    std::size_t Expected_ = 0;
    bool InRecord_ = false;
    std::unique_ptr<TDxfBlock> OpenBlock_;
    std::unique_ptr<TDxfCollectionEntity> OpenSequence_;
    std::size_t BlockMark_ = 0, SequenceMark_ = 0;
    std::unique_ptr<TDxfCodePage> CodePage_;
};

template <class ReadBlock> void Load(TDxf& drawing, std::int64_t size, ReadBlock readBlock) {
    TDxfReader reader(drawing);
    try {
        std::string block(kBlockSize, '\0');
        std::int64_t position = 0;
        for (std::size_t blocks = 1;; ++blocks) {
            const std::size_t got = readBlock(block.data(), kBlockSize);
            if (got == 0) break;
            position = std::min<std::int64_t>(static_cast<std::int64_t>(kBlockSize * blocks), size);
            if (drawing.Progress) drawing.Progress(static_cast<std::int32_t>(position), static_cast<std::int32_t>(size));
            reader.Feed(std::string_view(block.data(), got));
        }
        reader.Finish();
    } catch (const std::bad_alloc&) {
        DxfRaiseError(kDxfOutOfMemory, &drawing);
    }
    drawing.Loaded = true;
}

} // namespace

void TDxf::LoadFromFile(const std::string& fileName) {
    Clear();
    FileName = fileName;
    ParseLine = 0;
    std::error_code error;
    if (!std::filesystem::is_regular_file(fileName, error)) DxfRaiseError(kDxfFileMissing, this);
    std::ifstream file(fileName, std::ios::binary);
    const auto size = static_cast<std::int64_t>(std::filesystem::file_size(fileName, error));
    if (!file || error || size == 0) DxfRaiseError(kDxfCannotOpen, this);
    Load(*this, size, [&](char* buffer, std::size_t count) {
        file.read(buffer, static_cast<std::streamsize>(count));
        return static_cast<std::size_t>(file.gcount());
    });
}

void TDxf::LoadFromBytes(const std::string& fileName, std::string_view bytes) {
    Clear();
    FileName = fileName;
    ParseLine = 0;
    if (bytes.empty()) DxfRaiseError(kDxfCannotOpen, this);
    std::size_t offset = 0;
    Load(*this, static_cast<std::int64_t>(bytes.size()), [&](char* buffer, std::size_t count) {
        const std::size_t got = std::min(count, bytes.size() - offset);
        std::copy_n(bytes.data() + offset, got, buffer);
        offset += got;
        return got;
    });
}

} // namespace kq::dxf
