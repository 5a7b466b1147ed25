/*
 * Turns form definitions into the text of .gui files and back, and reads controls pasted as text
 * into an existing form. Writing goes from WriteFormText through WriteControlText, which recurses
 * into children and collects pictures in a list; WriteStreamBlocks then appends their bytes after
 * the form. Reading is a recursive descent over one tokenizer: ReadControl and ReadBody build the
 * entries, while references, event links and pictures wait in lists because what they name may
 * come later in the text. Links are settled once the form or paste is complete: names first, then
 * targets, then the child sort, then the reference indexes.
 */
#include "guibuilder/core/forms/gui_text_form.h"
#include "guibuilder/core/forms/gui_read_failure.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include "guibuilder/core/forms/gui_binary_form.h"
#include "kernel/settings/paths.h"

namespace kq::gui {

namespace {

std::string Blanks(int count) {
    return std::string(static_cast<std::size_t>(count), ' ');
}

// The separator stands between lines and not after the last one; ReadControls and ReadEvents
// refuse a list that ends in a comma.
std::string Join(const std::vector<std::string>& lines, const char* separator) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i)
        text += (i == 0 ? "" : separator) + lines[i];
    return text;
}

// PropertyLine compares these bytes instead of the variants, so two variants that pack alike count
// as the same value.
std::string Packed(const TFormInfo& form, const TPropertyInfo& property, const TVariant& value) {
    std::string bytes;
    property.Type->WriteBinaryValue(&form, value, bytes);
    return bytes;
}

// ParsePropertyValue expects the same three shapes, str(...), set followed by its list, and a bare
// word or number, so the two must change together.
std::string ValueText(const TFormInfo& form, const TPropertyInfo& property, const TVariant& value) {
    const std::string text = property.Type->ValueToText(&form, value);
    if (property.Type->IsText()) return QuoteText(text);
    if (property.Type->IsSet()) return "set" + text;
    return text;
}

// LinkEvent is a slot of the linked control's kind, not of this entry's kind, so the name is
// looked up there.
std::string EventLine(const TControlInfo& entry, std::size_t slot) {
    const TEventCodeInfo& code = entry.Events[slot];
    const std::string head = entry.Kind->Events[slot]->Name + " = ";
    if (!code.Linked()) return head + QuoteText(code.Code);
    const TControlInfo& linked = *code.LinkControl;
    return head + linked.Name + "_" + linked.Kind->Events[static_cast<std::size_t>(code.LinkEvent)]->Name;
}

// A reference or event link waiting for the entries of its form to be named.
struct TPendingLink {
    // Owned by the form being read, not by this record.
    TControlInfo* Holder;
    int Position; // property position, or event slot
    std::string Name;
    // Filled when the name is looked up; FinishForm uses a local variable instead for event links.
    TControlInfo* Target = nullptr;
    int Position2 = -1; // the linked event's slot of an event link
};

// Reads one text once, through either Read or ReadPaste. The methods share the tokenizer's current
// token: ReadControl is entered on the control keyword and left on the control's closing bracket,
// and its caller moves on. Wrong input throws EReadFailed from any depth, and only the two entry
// points catch it.
class TTextReader {
public:
    TTextReader(std::string_view text, TReadResult& result) : Tokens_(text), Result_(result) {}

    int Read() {
        try {
            return ReadFile();
        } catch (const EReadFailed& failure) {
            // Frees what was built, so a failed read hands out no form and no library. The line
            // reported is where the tokenizer stands: for a reference without a target that is the
            // end of its form, since links are looked up only then.
            Discard();
            Result_.ErrorLine = Tokens_.Line();
            Result_.ReasonText = failure.ReasonText;
            Result_.ReasonProperty = failure.Property;
            return 0;
        }
    }

    // Paste mode: the controls are read into a holder form and moved into Target's form when
    // everything read; 1 on success, 0 with the form unchanged.
    int ReadPaste(TFormInfo& form, TControlInfo& target, std::vector<TControlInfo*>& pasted) {
        try {
            PasteForm_ = &form;
            PasteTarget_ = &target;
            // The holder plays the parent of the top-level controls, so ReadControl can build them
            // as it does for a file while the real form stays untouched.
            Form_ = NewFormDefinition();
            Tokens_.Next();
            for (;;) {
                ReadControl(Form_);
                if (Tokens_.Next() == TTokenKind::End) {
                    // Does nothing if no picture was referenced; otherwise it fails, because the
                    // text ended before the blocks came.
                    ReadStreamBlocks();
                    break;
                }
                Expect(Tokens_.Is(','));
                Tokens_.Next();
                // After a comma comes either another control or the first stream block. The comma
                // is already consumed, which is why true is passed below.
                if (IsControlKeyword()) continue;
                Expect(StreamCount_ > 0); // a "," at the end of the text brings nothing
                ReadStreamBlocks(true);
                Expect(Tokens_.Kind() == TTokenKind::End);
                break;
            }
            FinishPaste(pasted);
            return 1;
        } catch (const EReadFailed& failure) {
            Discard();
            Result_.ErrorLine = Tokens_.Line();
            Result_.ReasonText = failure.ReasonText;
            Result_.ReasonProperty = failure.Property;
            return 0;
        }
    }

private:
    bool IsControlKeyword() const {
        return Tokens_.IsIdentifier("KQControl") || Tokens_.IsIdentifier("VorlundKQControl");
    }

    int ReadFile() {
        // An empty text returns 0 as a failure does, but leaves ErrorLine as it was.
        if (Tokens_.Next() == TTokenKind::End) return 0;
        if (IsControlKeyword()) {
            ReadForm();
            Tokens_.Next();
            ReadStreamBlocks();
            Expect(Tokens_.Kind() == TTokenKind::End);
            return 1;
        }
        Expect(Tokens_.IsIdentifier("GUILibrary"));
        Expect(Tokens_.Next() == TTokenKind::Punctuation && Tokens_.Is('('));
        Result_.Library = new TLibraryRecord;
        if (Tokens_.Next() == TTokenKind::String) {
            Result_.Library->Name = Tokens_.Token();
            Expect(Tokens_.Next() == TTokenKind::Punctuation && Tokens_.Is(','));
            Tokens_.Next();
        }
        // Each form is followed by its own stream blocks. ReadStreamBlocks leaves the token after
        // them current: a comma before the next form, the closing bracket, or the end of the text,
        // which is accepted without the bracket.
        for (;;) {
            Expect(IsControlKeyword());
            ReadForm();
            Tokens_.Next();
            ReadStreamBlocks();
            if (Tokens_.Kind() == TTokenKind::End) break;
            if (Tokens_.Is(')')) {
                Expect(Tokens_.Next() == TTokenKind::End);
                break;
            }
            Expect(Tokens_.Is(','));
            Tokens_.Next();
        }
        // Entered only after the last form was read, so a failure before this leaves no library
        // listing forms that Discard frees.
        for (TFormInfo* form : Result_.Forms) {
            form->Library = Result_.Library;
            PtrListAdd(Result_.Library->Members, form);
        }
        return static_cast<int>(Result_.Forms.size());
    }

    // A whole number of at most nine digits in the current token.
    std::int32_t Count() const {
        // Nine digits keep std::stoi in range: 999999999 fits in 32 bits, a number of ten digits
        // may not. The digit test also refuses signs and decimal points.
        const std::string& text = Tokens_.Token();
        Expect(Tokens_.Kind() == TTokenKind::Number && !text.empty() && text.size() <= 9 &&
               text.find_first_not_of("0123456789") == std::string::npos);
        return std::stoi(text);
    }

    // The blocks of the streams the form just read referenced, each after a ","; the token after
    // them is current. Nothing when the form referenced none. CommaTaken: the first "," is read.
    void ReadStreamBlocks(bool commaTaken = false) {
        // Blocks must come as 1, 2, 3 with no gap. "Stream(1) = Bitmap(2:0AFF)" gives the two
        // bytes 0A and FF; a size of 0 has neither colon nor digits and gives empty data.
        for (std::int32_t n = 1; n <= StreamCount_; ++n) {
            if (n > 1 || !commaTaken) {
                Expect(Tokens_.Is(','));
                Tokens_.Next();
            }
            Expect(Tokens_.Kind() == TTokenKind::Identifier && Tokens_.IsIdentifier("Stream"));
            Expect(Tokens_.Next() == TTokenKind::Punctuation && Tokens_.Is('('));
            Tokens_.Next();
            Expect(Count() == n);
            Expect(Tokens_.Next() == TTokenKind::Punctuation && Tokens_.Is(')'));
            Expect(Tokens_.Next() == TTokenKind::Punctuation && Tokens_.Is('='));
            Expect(Tokens_.Next() == TTokenKind::Identifier);
            const std::string streamClass = Tokens_.Token();
            Expect(Tokens_.Next() == TTokenKind::Punctuation && Tokens_.Is('('));
            Tokens_.Next();
            const std::int32_t size = Count();
            std::string data;
            Tokens_.Next();
            if (size > 0) {
                Expect(Tokens_.Is(':') && Tokens_.ReadHex(static_cast<std::size_t>(size), data));
                Tokens_.Next();
            }
            Expect(Tokens_.Is(')'));
            // Several controls may have referenced the same number; each gets its own copy of the
            // class and the bytes.
            for (const auto& [number, entry] : StreamRefs_) {
                if (number != n) continue;
                entry->StreamClass = streamClass;
                entry->StreamData = data;
            }
            Tokens_.Next();
        }
        // The next form of a library numbers its pictures from 1 again, and its blocks must not
        // reach controls of this form.
        StreamCount_ = 0;
        StreamRefs_.clear();
    }

    void ReadForm() {
        Form_ = nullptr;
        Links_.clear();
        ReadControl(nullptr);
        FinishForm();
        Result_.Forms.push_back(Form_);
        // The result holds the form now; if Form_ still pointed to it, Discard would free it
        // twice.
        Form_ = nullptr;
    }

    // A null parent starts a new form; otherwise the new control becomes a child of parent. depth
    // counts the nesting below the top-level control.
    void ReadControl(TControlInfo* parent, int depth = 0) {
        // The depth limit bounds the recursion through ReadBody and ReadControls, so an overly
        // nested text fails as a read error instead of using up the stack.
        Expect(IsControlKeyword() && depth <= kMaxNesting);
        Expect(Tokens_.Next() == TTokenKind::Punctuation && Tokens_.Is('('));
        Expect(Tokens_.Next() == TTokenKind::Identifier);
        const TControlClassInfo* kind = Vocabulary().KindByName(Tokens_.Token());
        Expect(kind != nullptr);
        TControlInfo* entry = nullptr;
        if (parent == nullptr) {
            Expect(kind->PlaceableIn(-1));
            Form_ = NewFormDefinition();
            entry = Form_;
        } else {
            // A pasted top-level control will not stay in the holder, so the real candidates are
            // asked, not the holder's kind.
            if (PasteTarget_ != nullptr && parent == Form_)
                TakePasteKind(*kind);
            else
                Expect(parent->Kind->AcceptsChild(kind->Kind) && kind->PlaceableIn(parent->Kind->Kind));
            entry = NewControlDefinition(*kind);
            // Joined before the body is read: if the body fails, the control is already part of
            // the form that Discard frees. It also puts parents before their children in
            // AllControls.
            SetEntryParent(entry, parent);
            PtrListAdd(Form_->AllControls, entry);
        }
        Expect(Tokens_.Next() == TTokenKind::Punctuation && Tokens_.Is(':'));
        ReadBody(*entry, depth);
    }

    void ReadBody(TControlInfo& entry, int depth) {
        const TControlClassInfo& kind = *entry.Kind;
        std::vector<std::optional<std::string>> given(kind.Properties.size());
        // Kept apart from given because a property written as Stream(n) has no value in given, yet
        // must still be refused a second time.
        std::vector<bool> seen(kind.Properties.size());
        bool controlsSeen = false, eventsSeen = false;
        for (;;) {
            Tokens_.Next();
            if (Tokens_.Is(')')) break;
            // Commas are skipped wherever they stand here, also doubled or before the closing
            // bracket. The end of the text is not an identifier, so it fails below instead of
            // looping.
            if (Tokens_.Is(',')) continue;
            Expect(Tokens_.Kind() == TTokenKind::Identifier);
            if (Tokens_.IsIdentifier("Controls")) {
                Expect(!controlsSeen);
                controlsSeen = true;
                ReadControls(entry, depth);
            } else if (Tokens_.IsIdentifier("Events")) {
                Expect(!eventsSeen);
                eventsSeen = true;
                ReadEvents(entry);
            } else {
                ReadProperty(entry, given, seen);
            }
        }
        // The file may name properties in any order, so they are packed in the kind's order only
        // when the closing bracket is reached.
        entry.Values = PackGivenValues(Form_, kind, given);
    }

    void ReadControls(TControlInfo& entry, int depth) {
        Expect(Tokens_.Next() == TTokenKind::Punctuation && Tokens_.Is('('));
        for (;;) {
            Tokens_.Next();
            // A control is required here, so "Controls()" fails and so does a comma before the
            // closing bracket.
            ReadControl(&entry, depth + 1);
            Tokens_.Next();
            if (Tokens_.Is(')')) return;
            Expect(Tokens_.Is(','));
        }
    }

    void ReadEvents(TControlInfo& entry) {
        Expect(Tokens_.Next() == TTokenKind::Punctuation && Tokens_.Is('('));
        std::vector<bool> seen(entry.Events.size());
        bool lastWasEvent = false;
        for (;;) {
            Tokens_.Next();
            if (Tokens_.Is(')')) {
                // Refuses "Events()" and a comma before the closing bracket, which ReadBody would
                // let pass in its own list.
                Expect(lastWasEvent);
                return;
            }
            if (Tokens_.Is(',')) {
                lastWasEvent = false;
                continue;
            }
            Expect(Tokens_.Kind() == TTokenKind::Identifier);
            const int slot = entry.Kind->IndexOfEventName(Tokens_.Token());
            Expect(slot >= 0 && !seen[static_cast<std::size_t>(slot)]);
            seen[static_cast<std::size_t>(slot)] = true;
            Expect(Tokens_.Next() == TTokenKind::Punctuation && Tokens_.Is('='));
            Expect(Tokens_.Next() == TTokenKind::Identifier);
            TEventCodeInfo& code = entry.Events[static_cast<std::size_t>(slot)];
            code = {};
            if (Tokens_.IsIdentifier("str"))
                Expect(ParseStrValue(Tokens_, code.Code));
            else // a linked event, written as the linked control's name, "_" and its event name
                EventLinks_.push_back({&entry, slot, Tokens_.Token()});
            lastWasEvent = true;
        }
    }

    // A stream property given as Stream(n) is seen but not given: it takes its default.
    void ReadProperty(TControlInfo& entry, std::vector<std::optional<std::string>>& given,
                      std::vector<bool>& seen) {
        const TControlClassInfo& kind = *entry.Kind;
        const int position = kind.IndexOfPropertyName(Tokens_.Token());
        ExpectOfProperty(position >= 0, kTextPropertyUnknown, Tokens_.Token());
        const TPropertyInfo& property = *kind.Properties[static_cast<std::size_t>(position)];
        // A property that is known but not stored is reported like an unknown one, since Values
        // has no place for it.
        ExpectOfProperty(property.Stored(), kTextPropertyUnknown, property.Name);
        Expect(!seen[static_cast<std::size_t>(position)]);
        seen[static_cast<std::size_t>(position)] = true;
        Expect(Tokens_.Next() == TTokenKind::Punctuation && Tokens_.Is('='));
        Tokens_.Next();
        if (property.IsStream() && Tokens_.IsIdentifier("Stream")) {
            // The picture comes with its stream block; the property itself keeps its default.
            Expect(Tokens_.Next() == TTokenKind::Punctuation && Tokens_.Is('('));
            Tokens_.Next();
            const std::int32_t n = Count();
            // New numbers must appear in order: after Stream(1), both Stream(1) and Stream(2) are
            // accepted, Stream(3) is not. StreamCount_ is therefore also the number of blocks that
            // must follow.
            Expect(n >= 1 && n <= StreamCount_ + 1);
            if (n == StreamCount_ + 1) ++StreamCount_;
            StreamRefs_.emplace_back(n, &entry);
            Expect(Tokens_.Next() == TTokenKind::Punctuation && Tokens_.Is(')'));
            return;
        }
        TParsedValue parsed;
        Expect(ParsePropertyValue(Tokens_, property, Form_, parsed));
        std::string bytes;
        if (property.Type->IsObjectReference()) {
            if (!parsed.ReferenceName.empty()) Links_.push_back({&entry, position, parsed.ReferenceName});
            // A placeholder: the index is known only when the entries are complete and sorted, and
            // FinishForm or FinishPaste then overwrites it. With an empty name no link is queued
            // and the 0 stays.
            parsed.Value = TVariant::Of(0);
        } else if (parsed.Rejected) {
            // A value that is well formed but refused by its type does not stop the read; it
            // becomes an empty text or 0.
            parsed.Value = property.Type->IsText() ? TVariant::OfText({}) : TVariant::Of(0);
        } else if (property.Id == kPropInstanceOptions && &entry == Form_) {
            // Only the form's own options also set flags on the form; the same property on another
            // entry is just packed.
            SetInstanceOptionFlags(*Form_, parsed.Value.Int);
        }
        property.Type->WriteBinaryValue(Form_, parsed.Value, bytes);
        given[static_cast<std::size_t>(position)] = std::move(bytes);
    }

    // Names from the Name values, parents before children; an entry whose name is empty stays
    // unnamed, and so do the entries below it, until each gets a name of its kind.
    void TakeNames(TControlInfo& entry, bool keep) {
        // Property 0 holds the name. keep is passed down by value, so an unnamed panel leaves the
        // controls inside it unnamed but does not affect its siblings.
        const std::string name = StoredValue(Form_, entry, 0).Text;
        keep = keep || name.empty();
        if (!keep) entry.Name = name;
        for (void* child : entry.Children.Items)
            TakeNames(*static_cast<TControlInfo*>(child), keep);
    }

    TControlInfo* FindEntry(const TControlInfo* holder, const std::string& name) const {
        // The form's own name is tried before its controls, except when the form itself holds the
        // reference.
        if (holder != Form_ && SameTextAscii(Form_->Name, name)) return Form_;
        return FindControl(*Form_, name);
    }

    void FinishForm() {
        // The order counts: links are looked up by name, so naming comes first; reference indexes
        // depend on the order of children, so they are stored after the sort. Event links hold
        // pointers and can be set before it.
        TakeNames(*Form_, false);
        // Unique, as the binary reader makes them: one default name for every unnamed control of a
        // kind would leave the form class with several controls of the same name.
        NameUnnamedEntries(*Form_);
        for (TPendingLink& link : Links_) {
            link.Target = FindEntry(link.Holder, link.Name);
            Expect(link.Target != nullptr);
            // The cast relies on ReadProperty, which queues only properties whose type is an
            // object reference.
            const auto* type = static_cast<const TObjectType*>(
                link.Holder->Kind->Properties[static_cast<std::size_t>(link.Position)]->Type);
            Expect(type->Accepts(link.Target->Kind->Kind));
        }
        for (const TPendingLink& link : EventLinks_) {
            // Split at the last underscore, so the control's name may contain some itself:
            // Edit_1_OnExit gives Edit_1 and OnExit.
            const std::size_t split = link.Name.rfind('_');
            Expect(split != std::string::npos);
            const std::string controlName = link.Name.substr(0, split);
            TControlInfo* target =
                SameTextAscii(controlName, Form_->Name) ? Form_ : FindControl(*Form_, controlName);
            Expect(target != nullptr);
            const int event = target->Kind->IndexOfEventName(link.Name.substr(split + 1));
            Expect(event >= 0);
            TEventCodeInfo& code = link.Holder->Events[static_cast<std::size_t>(link.Position)];
            code.LinkControl = target;
            code.LinkEvent = event;
        }
        EventLinks_.clear();
        SortFormChildren(*Form_);
        for (const TPendingLink& link : Links_)
            SetStoredValue(Form_, *link.Holder, link.Position, TVariant::Of(ReferenceIndexOfEntry(*Form_, link.Target)));
    }

    // The first of the paste target and its parents that takes every control read at top level.
    void TakePasteKind(const TControlClassInfo& kind) {
        Expect(kind.Kind != kKindForm);
        PasteKinds_.push_back(kind.Kind);
        // Searched anew for each control, because a later kind can rule out the parent found so
        // far. If the target takes kind A but not B, and its parent takes both, pasting A and B
        // puts both into that parent.
        PasteParent_ = nullptr;
        for (TControlInfo* at = PasteTarget_; at != nullptr && PasteParent_ == nullptr; at = at->Parent) {
            const bool takesAll = std::all_of(PasteKinds_.begin(), PasteKinds_.end(), [&](int child) {
                return at->Kind->AcceptsChild(child) && Vocabulary().Kind(child)->PlaceableIn(at->Kind->Kind);
            });
            if (takesAll) PasteParent_ = at;
        }
        Expect(PasteParent_ != nullptr);
    }

    // A referenced name among the entries read (not the top-level holder of the reference itself),
    // then among the controls of the form pasted into.
    TControlInfo* FindPasteEntry(const TControlInfo* holder, const std::string& name) const {
        for (void* item : Form_->AllControls.Items) {
            auto* entry = static_cast<TControlInfo*>(item);
            if (!(entry == holder && holder->Parent == Form_) && SameTextAscii(entry->Name, name)) return entry;
        }
        return FindControl(*PasteForm_, name);
    }

    // PasteForm_ is not changed until each link has its target, so a failure up to that point is
    // undone by freeing the holder alone.
    void FinishPaste(std::vector<TControlInfo*>& pasted) {
        for (void* top : Form_->Children.Items)
            TakeNames(*static_cast<TControlInfo*>(top), false);
        for (TPendingLink& link : Links_) {
            link.Target = FindPasteEntry(link.Holder, link.Name);
            Expect(link.Target != nullptr);
            const auto* type = static_cast<const TObjectType*>(
                link.Holder->Kind->Properties[static_cast<std::size_t>(link.Position)]->Type);
            Expect(type->Accepts(link.Target->Kind->Kind));
        }
        for (TPendingLink& link : EventLinks_) {
            const std::size_t split = link.Name.rfind('_');
            Expect(split != std::string::npos);
            const std::string controlName = link.Name.substr(0, split);
            // No holder is passed, so an event may also link to the top-level control it belongs
            // to.
            link.Target = SameTextAscii(controlName, PasteForm_->Name) ? PasteForm_
                                                                      : FindPasteEntry(nullptr, controlName);
            Expect(link.Target != nullptr);
            link.Position2 = link.Target->Kind->IndexOfEventName(link.Name.substr(split + 1));
            Expect(link.Position2 >= 0);
        }
        // Everything is checked: the entries move into the form as one run at the end of the paste
        // parent's subtree, where the pasted controls join its children. AllControls stays in
        // child order, depth first, which copies of the form, its instances and its references
        // count on; placed right after the parent's entry, the run would stand before children
        // that come first in the tree.
        TPtrListRec& all = PasteForm_->AllControls;
        // With the parent at index 4 and 3 entries below it, the run starts at 4 + 1 + 3 = 8. The
        // form itself is not in AllControls, so for it the run goes to the end. This must be
        // computed before the controls get their new parent, or they would be counted as its
        // descendants.
        std::int32_t position = PasteParent_ == PasteForm_
                                    ? all.Count()
                                    : PtrListIndexOf(all, PasteParent_) + 1 + CountDescendants(*PasteParent_);
        for (void* entry : Form_->AllControls.Items)
            PtrListInsert(all, entry, position++);
        // Loops over a copy, since giving an entry another parent changes the holder's list of
        // children.
        for (void* top : std::vector<void*>(Form_->Children.Items)) {
            auto* entry = static_cast<TControlInfo*>(top);
            SetEntryParent(entry, PasteParent_);
            pasted.push_back(entry);
        }
        for (const TPendingLink& link : EventLinks_) {
            TEventCodeInfo& code = link.Holder->Events[static_cast<std::size_t>(link.Position)];
            code.LinkControl = link.Target;
            code.LinkEvent = link.Position2;
        }
        SortFormChildren(*PasteForm_);
        // The indexes refer to the form pasted into, so they can be worked out only after the
        // entries have moved there and been sorted.
        for (const TPendingLink& link : Links_)
            SetStoredValue(PasteForm_, *link.Holder, link.Position,
                           TVariant::Of(ReferenceIndexOfEntry(*PasteForm_, link.Target)));
        // The entries belong to PasteForm_ now; they must be out of the holder's list before the
        // holder is freed.
        PtrListSetCount(Form_->AllControls, 0);
        FreeFormInfo(Form_);
        Form_ = nullptr;
    }

    // Form_ is the form still being read, or the holder of a paste, and is not yet in
    // Result_.Forms, so no form is freed twice.
    void Discard() {
        FreeFormInfo(Form_);
        Form_ = nullptr;
        for (TFormInfo* form : Result_.Forms)
            FreeFormInfo(form);
        Result_.Forms.clear();
        delete Result_.Library;
        Result_.Library = nullptr;
    }

    TGuiTokenizer Tokens_;
    TReadResult& Result_;
    TFormInfo* Form_ = nullptr;
    std::vector<TPendingLink> Links_;
    std::vector<TPendingLink> EventLinks_;
    // The highest picture number referenced since the last stream blocks.
    std::int32_t StreamCount_ = 0;
    // One pair for each reference, so the same number can occur several times.
    std::vector<std::pair<std::int32_t, TControlInfo*>> StreamRefs_;
    TFormInfo* PasteForm_ = nullptr;
    TControlInfo* PasteTarget_ = nullptr;
    TControlInfo* PasteParent_ = nullptr;
    // The kinds of the top-level controls read so far, all of which PasteParent_ must accept.
    std::vector<int> PasteKinds_;
};

} // namespace

// Characters below 32 leave the quotes and become # and their decimal code, and a quote is
// doubled: a, CR, LF, b gives str('a'#13#10'b'), and it's gives str('it''s'). A digit after a
// control character is back inside quotes, so it cannot be taken for part of the code.
std::string QuoteText(const std::string& text) {
    std::string quoted;
    bool inQuotes = false;
    for (char c : text) {
        // Without the cast, bytes from 128 up would be negative where char is signed and would be
        // written as codes.
        if (static_cast<unsigned char>(c) < 32) {
            if (inQuotes) quoted += '\'';
            inQuotes = false;
            quoted += '#' + std::to_string(static_cast<unsigned char>(c));
            continue;
        }
        if (!inQuotes) quoted += '\'';
        inQuotes = true;
        quoted += c;
        if (c == '\'') quoted += '\'';
    }
    if (inQuotes) quoted += '\'';
    // The reader requires a string token inside str(...), so an empty text still needs its pair of
    // quotes.
    if (quoted.empty()) quoted = "''";
    return "str(" + quoted + ")";
}

// A kind without the property counts as not keeping its picture.
bool KeepsPictureInMemory(const TFormInfo& form, const TControlInfo& entry) {
    const int position = entry.Kind->IndexOfProperty(kPropInMemory);
    return position >= 0 && StoredValue(&form, entry, position).Int != 0;
}

bool WritesPictureStream(const TFormInfo& form, const TControlInfo& entry) {
    return KeepsPictureInMemory(form, entry) && !entry.StreamData.empty();
}

namespace {

// The stream number of Entry's picture: that of an earlier control showing the same file; else a
// new one, also for a picture without file name, whatever its bytes.
int StreamNumber(const TFormInfo& form, const TControlInfo& entry, TStreamList& streams) {
    const int image = entry.Kind->IndexOfProperty(kPropImage);
    const std::string key = StoredValue(&form, entry, image).Text;
    for (std::size_t i = 0; i < streams.size() && !key.empty(); ++i) {
        const TControlInfo& other = *streams[i];
        if (other.Kind == entry.Kind && SameTextAscii(StoredValue(&form, other, image).Text, key))
            return static_cast<int>(i) + 1;
    }
    // The number is the place in the list plus 1, which WriteStreamBlocks relies on. Lines are
    // produced in text order, so new numbers rise one by one as ReadProperty demands.
    streams.push_back(&entry);
    return static_cast<int>(streams.size());
}

std::string PropertyLine(const TFormInfo& form, const TControlInfo& entry, int position,
                         TStreamList& streams) {
    const TControlClassInfo& kind = *entry.Kind;
    const TPropertyInfo& property = *kind.Properties[static_cast<std::size_t>(position)];
    const TVariant value = FileValue(form, entry, position);
    if (!value.Assigned()) return {};
    if (property.IsStream()) {
        // Without picture bytes an empty stream block would take the place of the file name, and
        // the picture would be lost for good: the file name is written instead.
        if (WritesPictureStream(form, entry))
            return property.Name + " = Stream(" + std::to_string(StreamNumber(form, entry, streams)) + ")";
        return value.Text.empty() ? std::string() : property.Name + " = " + ValueText(form, property, value);
    }
    // A value equal to its default is left out, and PackGivenValues puts it back on reading. A
    // property without a default is written whenever it has a value, since the reader refuses a
    // file that lacks it.
    const TVariant& defaultValue = kind.DefaultOf(position);
    if (defaultValue.Assigned() && Packed(form, property, value) == Packed(form, property, defaultValue))
        return {};
    return property.Name + " = " + ValueText(form, property, value);
}

} // namespace

// Recursive: at indent 0 the properties stand at 2 and the children at 4. A control's own lines
// are made before those of its children, which fixes the order in which pictures are numbered. The
// result has no line break at its end, so the caller can put a comma there.
std::string WriteControlText(const TFormInfo& form, const TControlInfo& entry, int indent,
                             TStreamList& streams) {
    const TControlClassInfo& kind = *entry.Kind;
    std::vector<std::string> lines;
    for (int position : kind.DisplayOrder) {
        const std::string line = PropertyLine(form, entry, position, streams);
        if (!line.empty()) lines.push_back(Blanks(indent + 2) + line);
    }
    if (entry.Children.Count() > 0) {
        std::vector<std::string> children;
        for (void* child : entry.Children.Items)
            children.push_back(
                WriteControlText(form, *static_cast<TControlInfo*>(child), indent + 4, streams));
        lines.push_back(Blanks(indent + 2) + "Controls(\r\n" + Join(children, ",\r\n") + ")");
    }
    std::vector<std::string> events;
    for (std::size_t slot = 0; slot < entry.Events.size(); ++slot)
        if (entry.Events[slot].InUse()) events.push_back(Blanks(indent + 4) + EventLine(entry, slot));
    if (!events.empty()) lines.push_back(Blanks(indent + 2) + "Events(\r\n" + Join(events, ",\r\n") + ")");
    return Blanks(indent) + "KQControl(" + kind.Name + ":\r\n" + Join(lines, ",\r\n") + ")";
}

// Each block begins with a comma because it follows the form or another block; an empty list gives
// an empty text. Controls sharing a number get one block, made from the first of them.
std::string WriteStreamBlocks(const TStreamList& streams) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < streams.size(); ++i) {
        const TControlInfo& entry = *streams[i];
        const std::string& data = entry.StreamData;
        text += ",\r\nStream(" + std::to_string(i + 1) +
                ") = " + (entry.StreamClass.empty() ? "Bitmap" : entry.StreamClass) + "(" +
                std::to_string(data.size());
        if (!data.empty()) {
            text += ':';
            for (char c : data) {
                // High four bits first: the byte 1F gives "1" and "F". The cast keeps the index
                // from going negative where char is signed.
                text += kHex[static_cast<unsigned char>(c) >> 4];
                text += kHex[static_cast<unsigned char>(c) & 15];
            }
        }
        text += ')';
    }
    return text;
}

std::string WriteFormText(const TFormInfo& form) {
    TStreamList streams;
    // Must come before WriteStreamBlocks, because writing the controls is what fills streams.
    std::string text = WriteControlText(form, form, 0, streams);
    return text + WriteStreamBlocks(streams);
}

// base is a file, and a relative name counts from that file's folder: base "/p/forms/a.gui" with
// name "..\img\b.bmp" gives "/p/img/b.bmp", which then goes through ResolvePath. With an empty
// base the current directory is used.
std::string ResolveFileName(const std::string& base, const std::string& name) {
    namespace fs = std::filesystem;
    std::string slashed = name;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    fs::path path(slashed);
    if (!base.empty() && path.is_relative()) {
        std::string baseSlashed = base;
        std::replace(baseSlashed.begin(), baseSlashed.end(), '\\', '/');
        path = fs::path(baseSlashed).parent_path() / path;
    }
    // Passing an error code keeps fs::absolute from throwing for a file system error; the path is
    // then used as it was joined.
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    return ResolvePath((error ? path : absolute).lexically_normal().string());
}

// Expects str as the current token and leaves the closing bracket current on success. On false,
// text may already have been changed, if only the bracket was missing.
bool ParseStrValue(TGuiTokenizer& tokens, std::string& text) {
    if (!tokens.IsIdentifier("str")) return false;
    if (tokens.Next() != TTokenKind::Punctuation || !tokens.Is('(')) return false;
    if (tokens.Next() != TTokenKind::String) return false;
    text = tokens.Token();
    return tokens.Next() == TTokenKind::Punctuation && tokens.Is(')');
}

// False means the value has the wrong shape, which fails the read; a well-shaped value the type
// refuses returns true with Rejected set. On success the value's last token is current, so the
// caller must move on.
bool ParsePropertyValue(TGuiTokenizer& tokens, const TPropertyInfo& property, const TFormInfo* form,
                        TParsedValue& parsed) {
    const TPropertyTypeInfo& type = *property.Type;
    std::string error;
    if (type.IsText()) {
        std::string text;
        if (!ParseStrValue(tokens, text)) return false;
        if (type.IsObjectReference())
            parsed.ReferenceName = text;
        else
            parsed.Rejected = !type.TextToValue(form, text, error, parsed.Value);
        return true;
    }
    if (type.IsSet()) {
        const auto& set = static_cast<const TSetType&>(type);
        if (!tokens.IsIdentifier("set") || tokens.Next() != TTokenKind::Punctuation || !tokens.Is('('))
            return false;
        std::uint32_t bits = 0;
        tokens.Next();
        while (!tokens.Is(')')) {
            if (tokens.Kind() != TTokenKind::Identifier) return false;
            const int ordinal = set.OrdinalOf(tokens.Token());
            if (ordinal < 0) return false;
            // Each member sets the bit of its ordinal, so members 0 and 2 give 5 and "set()" gives
            // 0. Ordinals above 31 are accepted but set nothing, since shifting a 32-bit value
            // that far is undefined.
            if (ordinal <= 31) bits |= 1u << ordinal;
            tokens.Next();
            if (tokens.Is(',')) {
                // A comma must be followed by another member, so a list ending in a comma is
                // refused.
                if (tokens.Next() != TTokenKind::Identifier) return false;
            } else if (!tokens.Is(')')) {
                return false;
            }
        }
        parsed.Value = TVariant::Of(static_cast<std::int32_t>(bits));
        return true;
    }
    if (tokens.Kind() != TTokenKind::Number && tokens.Kind() != TTokenKind::Identifier) return false;
    parsed.Rejected = !type.TextToValue(form, tokens.Token(), error, parsed.Value);
    return true;
}

// The read result is local, so the caller learns only 1 or 0; pasted is extended only when the
// whole text was accepted.
int ReadPasteText(std::string_view text, TFormInfo& form, TControlInfo& target,
                  std::vector<TControlInfo*>& pasted) {
    TReadResult result;
    return TTextReader(text, result).ReadPaste(form, target, pasted);
}

int ReadDefinitionText(std::string_view text, TReadResult& result) {
    result = {};
    // Tested before any tokenizing, because the records of a binary file are not text that
    // TTextReader could read.
    if (HasBinarySignature(text)) return ReadFormBinary(text, result);
    return TTextReader(text, result).Read();
}

} // namespace kq::gui
