/*
 * Writes a form class as a compact binary file and reads such files, with one class or a library
 * of them, back into definitions. After the signature come a format byte and a library flag; a
 * class is a password length, then its record, which is scrambled together with the password when
 * there is one. A record holds the kind, the properties that differ from their defaults, the event
 * code and the child records, nested in the same way. WriteRecord and TBinaryReader must agree
 * byte for byte. A failed check in the reader unwinds to Read, which frees whatever was built.
 */
#include "guibuilder/core/forms/gui_binary_form.h"
#include "guibuilder/core/forms/gui_read_failure.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <vector>

#include "guibuilder/core/forms/gui_text_form.h"
#include "guibuilder/core/forms/image_picture.h"

namespace kq::gui {

namespace {

// These values are part of the file format: writing and reading run the same scrambling, so
// changing one makes protected files already written unreadable.
constexpr std::uint32_t kCryptStart = 0x5A17C3E9u;
constexpr std::uint8_t kCryptRunningStart = 0x3C;
constexpr std::uint32_t kCryptStep = 0x9E3779B9u;
constexpr std::uint32_t kCryptRunningFactor = 0x01000193u;
constexpr std::uint32_t kCryptSumFactor = 0x2545F491u;
// Shared by both directions: the reader rejects a shorter password unless its length is 0, so the
// writer must not produce one.
constexpr std::size_t kMinPassword = 8;

// Low byte first, as Word reads it: 0x0102 goes out as 02 01. Bits above the lowest 16 are lost.
void AppendWord(std::string& bytes, int value) {
    bytes.push_back(static_cast<char>(value & 0xFF));
    bytes.push_back(static_cast<char>(value >> 8 & 0xFF));
}

// A stream names the first graphic classes by their code; code 4 carries its name.
constexpr std::uint8_t kNamedGraphicClass = kCodedGraphicClasses;

// The first byte tells the reader which form follows: 0 for the property's text with its length, 1
// for a picture with its class and data.
void WriteStreamValue(const TFormInfo& form, const TControlInfo& entry, const TVariant& value,
                      std::string& bytes) {
    if (!WritesPictureStream(form, entry)) {
        bytes += '\0';
        AppendInt32(bytes, static_cast<std::int32_t>(value.Text.size()));
        bytes += value.Text;
        return;
    }
    bytes += '\1';
    // Stays at this code unless the class is one of the coded ones. The comparison ignores ASCII
    // case, so a coded class comes back in the spelling of GraphicClasses().
    std::uint8_t code = kNamedGraphicClass;
    for (std::uint8_t i = 0; i < kNamedGraphicClass; ++i)
        if (SameTextAscii(entry.StreamClass, GraphicClasses()[i])) code = i;
    bytes += static_cast<char>(code);
    if (code == kNamedGraphicClass) {
        AppendInt32(bytes, static_cast<std::int32_t>(entry.StreamClass.size()));
        bytes += entry.StreamClass;
    }
    AppendInt32(bytes, static_cast<std::int32_t>(entry.StreamData.size()));
    bytes += entry.StreamData;
}

void WriteRecord(const TFormInfo& form, const TControlInfo& entry, std::string& bytes) {
    const TControlClassInfo& kind = *entry.Kind;
    AppendWord(bytes, kind.Kind);
    // Collected apart from Bytes because the count stands before the entries and is known only
    // after the loop.
    std::string properties;
    std::int32_t count = 0;
    for (std::size_t i = 0; i < kind.Properties.size(); ++i) {
        const TPropertyInfo& property = *kind.Properties[i];
        if (!property.StoredWithCategory()) continue;
        const TVariant value = FileValue(form, entry, static_cast<int>(i));
        if (!value.Assigned()) continue;
        std::string packed;
        // Stream properties are written whenever they have a value; they are not compared with a
        // default.
        if (property.IsStream()) {
            AppendWord(properties, property.Id);
            WriteStreamValue(form, entry, value, properties);
            ++count;
            continue;
        }
        property.Type->WriteBinaryValue(&form, value, packed);
        // Compared in packed form, so equal bytes mean equal values for every type. The reader
        // restores a property left out here from the kind's default, so changing a default changes
        // what existing files mean.
        if (kind.Defaults[i].Assigned()) {
            std::string defaultPacked;
            property.Type->WriteBinaryValue(&form, kind.Defaults[i], defaultPacked);
            if (packed == defaultPacked) continue;
        }
        AppendWord(properties, property.Id);
        properties += packed;
        ++count;
    }
    AppendInt32(bytes, count);
    bytes += properties;
    std::string events;
    count = 0;
    for (std::size_t slot = 0; slot < entry.Events.size(); ++slot) {
        const std::string& code = entry.Events[slot].Code;
        if (code.empty()) continue;
        // The event's Index is written, not its slot position; ReadEvents turns it back into a
        // slot.
        AppendWord(events, kind.Events[slot]->Index);
        AppendInt32(events, static_cast<std::int32_t>(code.size()));
        events += code;
        ++count;
    }
    AppendInt32(bytes, count);
    bytes += events;
    // The children follow their parent's own data, so the reader meets the entries in depth-first
    // order and can fill AllControls as it goes.
    AppendInt32(bytes, entry.Children.Count());
    for (void* child : entry.Children.Items)
        WriteRecord(form, *static_cast<TControlInfo*>(child), bytes);
}

// The order in which this program wrote a form's properties before it followed the form kind's
// list, with Caption, ShowHint and Visible after MainMenu: files written so read on.
constexpr int kEarlierFormOrder[] = {
    kPropName,        kPropActiveControl,  kPropBinary,    kPropBorderIcons, kPropBorderStyle,
    kPropBorderWidth, kPropDoubleBuffered, kPropFormStyle, kPropHeight,      kPropInstanceOptions,
    kPropLeft,        kPropMaxHeight,      kPropMaxWidth,  kPropMinHeight,   kPropMinWidth,
    kPropPassword,    kPropPosition,       kPropTop,       kPropWidth,       kPropMainMenu,
    kPropCaption,     kPropShowHint,       kPropVisible};

// The -1 for an id outside the list makes InOrder fail.
int EarlierFormPosition(int id) {
    const auto* begin = std::begin(kEarlierFormOrder);
    const auto* found = std::find(begin, std::end(kEarlierFormOrder), id);
    return found != std::end(kEarlierFormOrder) ? static_cast<int>(found - begin) : -1;
}

// Whether the properties Ids stand in an order, PositionOf giving each one's place (-1: none).
template <class TPositionOf> bool InOrder(const std::vector<int>& ids, TPositionOf positionOf) {
    int last = -1;
    for (int id : ids) {
        const int position = positionOf(id);
        // Places must rise strictly: 0, 3, 5 passes, while 0, 3, 3 fails. Since Last starts at -1,
        // an unknown property fails even in first place.
        if (position <= last) return false;
        last = position;
    }
    return true;
}

// Reads one file in a single pass. The class being read belongs to Form_ until it is complete and
// then moves to Result, so at any moment each definition has one owner that Read can free.
class TBinaryReader {
public:
    TBinaryReader(std::string_view text, TReadResult& result) : Bytes_(text), Result_(result) {}

    int Read() {
        try {
            return ReadFile();
        } catch (const EReadFailed& failure) {
            Result_.ReasonText = failure.ReasonText;
            Result_.ReasonProperty = failure.Property;
            // Form_ is the half-read class, or null between classes. The finished forms are not
            // yet linked to the library, so freeing them does not touch it and it can be deleted
            // last.
            FreeFormInfo(Form_);
            for (TFormInfo* form : Result_.Forms)
                FreeFormInfo(form);
            Result_.Forms.clear();
            delete Result_.Library;
            Result_.Library = nullptr;
            return 0;
        }
    }

private:
    int ReadFile() {
        // The signature is skipped without being compared; HasBinarySignature is the test for it.
        // A text that ends here fails at the first Byte.
        Position_ = kBinarySignature.size();
        // Nothing is allocated yet, so an unknown format can return directly with its message
        // instead of going through the failure path.
        if (Byte() != 0) {
            Result_.MessageText = kUnknownBinaryFormatText;
            return 0;
        }
        const std::uint8_t library = Byte();
        Expect(library <= 1);
        std::int32_t count = 1;
        if (library == 1) {
            count = Int32();
            Expect(count > 0);
            Result_.Library = new TLibraryRecord;
        }
        for (std::int32_t i = 0; i < count; ++i)
            ReadFormClass();
        // Bytes left over after the last class make the whole file fail.
        Expect(Position_ == Bytes_.size());
        // Members are linked only after the last check, which the cleanup in Read depends on.
        if (Result_.Library != nullptr)
            for (TFormInfo* form : Result_.Forms) {
                form->Library = Result_.Library;
                PtrListAdd(Result_.Library->Members, form);
            }
        return static_cast<int>(Result_.Forms.size());
    }

    void ReadFormClass() {
        const std::uint8_t passwordLength = Byte();
        Expect(passwordLength == 0 || passwordLength >= kMinPassword);
        if (passwordLength != 0) {
            const std::int32_t run = Int32();
            Expect(run >= 0 && Position_ < Bytes_.size());
            // A run length beyond the end is cut to the bytes present; if the record needs more
            // than those, a later read fails.
            const std::size_t count = std::min(static_cast<std::size_t>(run), Bytes_.size() - Position_);
            TCrypt crypt;
            // Unscrambles in place, so the password and the record are then read like those of an
            // unprotected class.
            crypt.Scramble(Bytes_.data() + Position_, count);
        }
        const std::string password = Take(passwordLength);
        Form_ = NewFormDefinition();
        ReadRecord(nullptr, 0);
        Form_->Flags |= kFormBinary;
        if (passwordLength != 0) Form_->Flags |= kFormProtected;
        // Taken from the head of the run, because the record's own password property is written
        // empty by FileValue.
        Form_->Password = password;
        Finish();
        Result_.Forms.push_back(Form_);
        // Result owns the form now; without this a failure in the next class would free it twice.
        Form_ = nullptr;
    }

    // A null Parent marks the form's own record, at depth 0; controls may go down to depth
    // kMaxNesting. The limit also bounds the recursion on a damaged file.
    void ReadRecord(TControlInfo* parent, int depth) {
        Expect(depth <= kMaxNesting);
        const int kindNumber = Word() & 0xFF;
        TControlInfo* entry = Form_;
        if (parent == nullptr) {
            Expect(kindNumber == kKindForm);
        } else {
            const TControlClassInfo* kind = Vocabulary().Kind(kindNumber);
            // Parent and child kinds must both agree to the nesting, so a file cannot build a tree
            // that either one rules out.
            Expect(kindNumber >= 1 && kind != nullptr && parent->Kind->AcceptsChild(kindNumber) &&
                   kind->PlaceableIn(parent->Kind->Kind));
            entry = NewControlDefinition(*kind);
            // Linked before its contents are read: if a later read fails, freeing the form also
            // frees this entry.
            SetEntryParent(entry, parent);
            PtrListAdd(Form_->AllControls, entry);
        }
        ReadProperties(*entry);
        ReadEvents(*entry);
        const std::int32_t children = Int32();
        Expect(children >= 0);
        for (std::int32_t i = 0; i < children; ++i)
            ReadRecord(entry, depth + 1);
    }

    // The entries stand in the kind's order of properties, a form's also in the order this program
    // wrote before; every stored property the record leaves out takes its kind's default.
    void ReadProperties(TControlInfo& entry) {
        const TControlClassInfo& kind = *entry.Kind;
        const std::int32_t count = Int32();
        Expect(count >= 0 && count <= kind.StoredCount);
        // Indexed by property position. An empty optional means the record left the property out,
        // which differs from a value that was given as empty; it also exposes a property given
        // twice.
        std::vector<std::optional<std::string>> given(kind.Properties.size());
        std::vector<int> ids;
        for (std::int32_t i = 0; i < count; ++i) {
            const int id = Word() & 0xFF;
            const int position = kind.IndexOfStoredProperty(id);
            Expect(position >= 0 && !given[static_cast<std::size_t>(position)]);
            ReadValue(entry, *kind.Properties[static_cast<std::size_t>(position)],
                      given[static_cast<std::size_t>(position)].emplace());
            ids.push_back(id);
        }
        // The earlier order is accepted for forms only. Either way the values are kept by kind
        // position, so the order in the file does not reach Values.
        Expect(InOrder(ids, [&kind](int id) { return kind.IndexOfProperty(id); }) ||
               (kind.Kind == kKindForm && InOrder(ids, EarlierFormPosition)));
        entry.Values = PackGivenValues(Form_, kind, given);
    }

    // A picture in the record, or the property's text.
    void ReadStreamValue(TControlInfo& entry, std::string& values) {
        const std::uint8_t flag = Byte();
        Expect(flag <= 1);
        if (flag == 0) {
            const std::int32_t length = Int32();
            Expect(length >= 0);
            AppendInt32(values, length);
            values += Take(static_cast<std::size_t>(length));
            return;
        }
        const std::uint8_t code = Byte();
        Expect(code <= kNamedGraphicClass);
        if (code < kNamedGraphicClass) {
            entry.StreamClass = GraphicClasses()[code];
        } else {
            const std::int32_t length = Int32();
            Expect(length >= 0);
            entry.StreamClass = Take(static_cast<std::size_t>(length));
        }
        const std::int32_t size = Int32();
        Expect(size >= 0);
        entry.StreamData = Take(static_cast<std::size_t>(size));
        // The picture itself lives in StreamClass and StreamData. An empty text still holds the
        // property's place in Values; without it the values behind would be read one property too
        // early.
        AppendInt32(values, 0);
    }

    void ReadValue(TControlInfo& entry, const TPropertyInfo& property, std::string& values) {
        const TPropertyTypeInfo& type = *property.Type;
        if (property.IsStream()) {
            ReadStreamValue(entry, values);
            return;
        }
        if (type.IsObjectReference()) {
            const std::int32_t index = Int32();
            Expect(index >= 0);
            // The index may point at a control further on in the file, so its upper limit is
            // checked in Finish, when the number of controls is known.
            References_.push_back(index);
            AppendInt32(values, index);
            return;
        }
        if (type.IsText()) {
            const std::int32_t length = Int32();
            Expect(length >= 0);
            const std::string text = Take(static_cast<std::size_t>(length));
            AppendInt32(values, length);
            values += text;
            // The name stays in Values and is also noted for the entry's Name, which Finish sets.
            if (property.Id == kPropName) Names_.emplace_back(&entry, text);
            return;
        }
        const std::string bytes = Take(static_cast<std::size_t>(type.ValueSize));
        // As in a text file, so that a class keeps its instance options whichever form it is saved in.
        if (property.Id == kPropInstanceOptions && &entry == Form_)
            SetInstanceOptionFlags(*Form_, static_cast<unsigned char>(bytes[0]));
        values += bytes;
    }

    void ReadEvents(TControlInfo& entry) {
        const TControlClassInfo& kind = *entry.Kind;
        const std::int32_t count = Int32();
        Expect(count >= 0 && count <= static_cast<std::int32_t>(kind.Events.size()));
        // The search starts behind the slot filled last, so events must come in the kind's order
        // and none can be filled twice.
        int next = 0;
        for (std::int32_t i = 0; i < count; ++i) {
            const int index = Word() & 0xFF;
            Expect(index <= 29);
            const int slot = kind.FindEventFrom(next, index);
            Expect(slot >= 0);
            const std::int32_t length = Int32();
            // The writer leaves empty code out, so a length of 0 is treated as damage.
            Expect(length > 0);
            // Replaces the whole slot, which leaves it with code and no link.
            entry.Events[static_cast<std::size_t>(slot)] = {Take(static_cast<std::size_t>(length))};
            next = slot + 1;
        }
    }

    // Runs once per class, when its tree is complete. Both lists are emptied for the next class of
    // a library.
    void Finish() {
        for (const auto& [entry, name] : Names_)
            if (!name.empty()) entry->Name = name;
        Names_.clear();
        // After the given names are set, so that a made-up name cannot collide with one from the
        // file.
        NameUnnamedEntries(*Form_);
        for (std::int32_t index : References_)
            Expect(index <= Form_->AllControls.Count() + 1);
        References_.clear();
        SortFormChildren(*Form_);
    }

    std::uint8_t Byte() {
        Expect(Position_ < Bytes_.size());
        return static_cast<std::uint8_t>(Bytes_[Position_++]);
    }
    int Word() {
        // Read in a statement of its own, because the operands of | may be evaluated in either
        // order and the low byte has to come first.
        const int low = Byte();
        return low | Byte() << 8;
    }
    std::int32_t Int32() {
        // Position_ cannot lie past the end once the first Byte has succeeded, so this unsigned
        // difference does not wrap; the same holds in Take.
        Expect(Bytes_.size() - Position_ >= 4);
        const std::int32_t value = ReadInt32(Bytes_, Position_);
        Position_ += 4;
        return value;
    }
    // The next Count bytes; fails when fewer remain.
    std::string Take(std::size_t count) {
        Expect(Bytes_.size() - Position_ >= count);
        std::string bytes = Bytes_.substr(Position_, count);
        Position_ += count;
        return bytes;
    }

    // A copy of the text, because ReadFormClass unscrambles it in place.
    std::string Bytes_;
    std::size_t Position_ = 0;
    TReadResult& Result_;
    TFormInfo* Form_ = nullptr;
    std::vector<std::int32_t> References_;
    std::vector<std::pair<TControlInfo*, std::string>> Names_;
};

} // namespace

void TCrypt::Init() {
    State_ = kCryptStart;
    Running_ = kCryptRunningStart;
}

// The same call scrambles and unscrambles, provided it starts from the same state and covers the
// same run. The output is the input XORed with two values known beforehand, and what feeds the
// next step is the sum of input and output, which is the same in both directions.
void TCrypt::Scramble(char* buffer, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        State_ += kCryptStep;
        // The four state bytes, alternately added and subtracted, modulo 256. From the start
        // values of Init the state becomes 0xF84F3DA2 and the mask 0xBC; with Running_ 0x3C, input
        // 0x41 gives 0xC1, and 0xC1 gives 0x41 again.
        const std::uint8_t mask = static_cast<std::uint8_t>((State_ & 0xFF) - (State_ >> 8 & 0xFF) +
                                                            (State_ >> 16 & 0xFF) - (State_ >> 24));
        const auto input = static_cast<std::uint8_t>(buffer[i]);
        const auto output = static_cast<std::uint8_t>(input ^ mask ^ Running_);
        buffer[i] = static_cast<char>(output);
        const auto sum = static_cast<std::uint8_t>(input + output);
        Running_ = static_cast<std::uint8_t>(Running_ + sum);
        // Both carried values depend on the bytes so far, so a run must be processed from its
        // beginning and in order.
        State_ += Running_ * kCryptRunningFactor + sum * kCryptSumFactor;
    }
}

// A text shorter than the signature compares unequal, so it needs no length test.
bool HasBinarySignature(std::string_view text) {
    return text.substr(0, kBinarySignature.size()) == kBinarySignature;
}

std::string WriteFormBinary(const TFormInfo& form) {
    std::string record;
    WriteRecord(form, form, record);
    std::string bytes(kBinarySignature);
    bytes += '\0'; // format
    bytes += '\0'; // one form class
    // Only a password that the reader takes back (8 to 255 bytes, its length in one byte) protects
    // the class; with any other the class is written unprotected, as one without password.
    const bool protect = (form.Flags & kFormProtected) != 0 && form.Password.size() >= kMinPassword &&
                         form.Password.size() <= 255;
    if (!protect) {
        // Length 0 means the record follows directly, with no run length before it.
        bytes += '\0';
        return bytes + record;
    }
    std::string run = form.Password + record;
    TCrypt crypt;
    crypt.Scramble(run.data(), run.size());
    bytes += static_cast<char>(form.Password.size());
    // The length covers password and record: 8 and 100 bytes give 108. It and the password length
    // stay outside the run, as the reader needs both before it can unscramble.
    AppendInt32(bytes, static_cast<std::int32_t>(run.size()));
    return bytes + run;
}

// Returns the number of classes read, their definitions in Result.Forms; 0 means failure, with the
// reason or message in Result.
int ReadFormBinary(std::string_view text, TReadResult& result) {
    return TBinaryReader(text, result).Read();
}

} // namespace kq::gui
