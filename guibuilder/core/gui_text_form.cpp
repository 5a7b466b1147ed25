/*
 * Writes form definitions as nested, indented text and reads such text back into forms, alone or
 * gathered in a library. Writing recurses through the children and leaves out values equal to
 * their kind's default; reading fills those in again from the defaults. The reader is a recursive
 * descent over one token stream, in which each step starts on the current token and stops on the
 * last one it used. References and event links are queued by name while a form is read and
 * resolved once its tree is complete. A broken rule throws up to the reader's entry point, which
 * frees everything read so far.
 */
#include "guibuilder/core/gui_text_form.h"

#include <optional>
#include <stdexcept>

#include "guibuilder/core/gui_binary_form.h"

namespace kq::gui {

namespace {

std::string Blanks(int count) {
    return std::string(static_cast<std::size_t>(count), ' ');
}

std::string Join(const std::vector<std::string>& lines, const char* separator) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i)
        text += (i == 0 ? "" : separator) + lines[i];
    return text;
}

// The stored bytes of a value. WriteControlText compares these rather than the variants, so two
// values count as equal when they would be stored alike.
std::string Packed(const TFormInfo& form, const TPropertyInfo& property, const TVariant& value) {
    std::string bytes;
    property.Type->WriteBinaryValue(&form, value, bytes);
    return bytes;
}

// A set gets only the word in front: for ParsePropertyValue to read it back, ValueToText has to
// supply the parentheses itself.
std::string ValueText(const TFormInfo& form, const TPropertyInfo& property, const TVariant& value) {
    const std::string text = property.Type->ValueToText(&form, value);
    if (property.Type->IsText()) return QuoteText(text);
    if (property.Type->IsSet()) return "set" + text;
    return text;
}

// A link is written without quotes as control name, underscore and event name. It cannot be
// mistaken for code, which starts with the bare identifier str, because a link contains an
// underscore.
std::string EventLine(const TControlInfo& entry, std::size_t slot) {
    const TEventCodeInfo& code = entry.Events[slot];
    const std::string head = entry.Kind->Events[slot]->Name + " = ";
    if (!code.Linked()) return head + QuoteText(code.Code);
    const TControlInfo& linked = *code.LinkControl;
    return head + linked.Name + "_" + linked.Kind->Events[static_cast<std::size_t>(code.LinkEvent)]->Name;
}

class EReadFailed : public std::exception {};

[[noreturn]] void Fail() {
    throw EReadFailed();
}

// The exception leaves all nested Read calls at once, so none of them has to pass a failure on or
// clean up after itself.
void Expect(bool condition) {
    if (!condition) Fail();
}

// A reference or event link waiting for the entries of its form to be named.
struct TPendingLink {
    TControlInfo* Holder;
    int Position; // property position, or event slot
    std::string Name;
    // Filled in by FinishForm for property references only; event links go straight into the
    // holder's event code.
    TControlInfo* Target = nullptr;
};

class TTextReader {
public:
    TTextReader(std::string_view text, TReadResult& result) : Tokens_(text), Result_(result) {}

    // Returns the number of forms read, or 0 after a failure. ErrorLine is where the tokenizer
    // stood, so a link that cannot be resolved is reported where its form ends, not where the link
    // was written.
    int Read() {
        try {
            return ReadFile();
        } catch (const EReadFailed&) {
            Discard();
            Result_.ErrorLine = Tokens_.Line();
            return 0;
        }
    }

private:
    bool IsControlKeyword() const {
        return Tokens_.IsIdentifier("KQControl") || Tokens_.IsIdentifier("VorlundKQControl");
    }

    int ReadFile() {
        // Empty text also gives 0, but it is no failure: ErrorLine is left untouched.
        if (Tokens_.Next() == TTokenKind::End) return 0;
        if (IsControlKeyword()) {
            ReadForm();
            Expect(Tokens_.Next() == TTokenKind::End);
            return 1;
        }
        Expect(Tokens_.IsIdentifier("GUILibrary"));
        Expect(Tokens_.Next() == TTokenKind::Punctuation && Tokens_.Is('('));
        Result_.Library = new TLibraryRecord;
        // The library name is optional; when it is there, a comma must follow before the first
        // control.
        if (Tokens_.Next() == TTokenKind::String) {
            Result_.Library->Name = Tokens_.Token();
            Expect(Tokens_.Next() == TTokenKind::Punctuation && Tokens_.Is(','));
            Tokens_.Next();
        }
        for (;;) {
            Expect(IsControlKeyword());
            ReadForm();
            const TTokenKind next = Tokens_.Next();
            // The text may end without the library's closing parenthesis; when that is present,
            // nothing may follow it.
            if (next == TTokenKind::End) break;
            if (Tokens_.Is(')')) {
                Expect(Tokens_.Next() == TTokenKind::End);
                break;
            }
            Expect(Tokens_.Is(','));
            Tokens_.Next();
        }
        // Forms join the library only after the last one has been read, so Discard never meets a
        // form that is already a member.
        for (TFormInfo* form : Result_.Forms) {
            form->Library = Result_.Library;
            PtrListAdd(Result_.Library->Members, form);
        }
        return static_cast<int>(Result_.Forms.size());
    }

    void ReadForm() {
        Form_ = nullptr;
        Links_.clear();
        ReadControl(nullptr);
        FinishForm();
        // The finished form passes to the result here, and Form_ is cleared so that a failure in a
        // later form does not free this one twice.
        Result_.Forms.push_back(Form_);
        Form_ = nullptr;
    }

    void ReadControl(TControlInfo* parent, int depth = 0) {
        // The limit bounds the recursion. The form itself has depth 0, so a control at depth
        // kMaxNesting is still read and one below it fails.
        Expect(IsControlKeyword() && depth <= kMaxNesting);
        Expect(Tokens_.Next() == TTokenKind::Punctuation && Tokens_.Is('('));
        Expect(Tokens_.Next() == TTokenKind::Identifier);
        const TControlClassInfo* kind = Vocabulary().KindByName(Tokens_.Token());
        Expect(kind != nullptr);
        TControlInfo* entry = nullptr;
        if (parent == nullptr) {
            Expect(kind->PlaceableIn(-1));
            Form_ = NewFormDefinition();
            MakeUniqueName(*Form_, "", nullptr);
            entry = Form_;
        } else {
            Expect(parent->Kind->AcceptsChild(kind->Kind) && kind->PlaceableIn(parent->Kind->Kind));
            entry = NewControlDefinition(*kind);
            MakeUniqueName(*entry, "", nullptr);
            // The entry is hung into the form before its body is read: Discard frees whole forms
            // only, so an entry outside the tree would be lost if its body failed. It also puts
            // parents before their children in AllControls.
            SetEntryParent(entry, parent);
            PtrListAdd(Form_->AllControls, entry);
        }
        Expect(Tokens_.Next() == TTokenKind::Punctuation && Tokens_.Is(':'));
        ReadBody(*entry, depth);
    }

    // Reads up to the closing parenthesis of the control. Properties may come in any order, since
    // their packed bytes are first collected by position in given.
    void ReadBody(TControlInfo& entry, int depth) {
        const TControlClassInfo& kind = *entry.Kind;
        std::vector<std::optional<std::string>> given(kind.Properties.size());
        bool controlsSeen = false, eventsSeen = false;
        for (;;) {
            Tokens_.Next();
            if (Tokens_.Is(')')) break;
            // Commas are skipped wherever they stand between items, so doubled, trailing or left
            // out ones do no harm here, unlike in ReadControls.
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
                ReadProperty(entry, given);
            }
        }
        // Values holds the stored properties back to back in the kind's order, not the text's. If
        // the text gives position 2 and then 1, the result is the default of 0, followed by the
        // given 1 and 2. A stored property with neither a given value nor a default fails the
        // read.
        std::string values;
        for (std::size_t i = 0; i < kind.Properties.size(); ++i) {
            const TPropertyInfo& property = *kind.Properties[i];
            if (!property.Stored()) continue;
            if (given[i]) {
                values += *given[i];
                continue;
            }
            Expect(kind.Defaults[i].Assigned());
            property.Type->WriteBinaryValue(Form_, kind.Defaults[i], values);
        }
        entry.Values = std::move(values);
    }

    // Stricter than ReadBody: exactly one comma between controls, and at least one control, so an
    // empty list or a trailing comma fails.
    void ReadControls(TControlInfo& entry, int depth) {
        Expect(Tokens_.Next() == TTokenKind::Punctuation && Tokens_.Is('('));
        for (;;) {
            Tokens_.Next();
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
                // The list must end on an event, so an empty list and a trailing comma both fail,
                // while extra commas earlier on are accepted.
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

    void ReadProperty(TControlInfo& entry, std::vector<std::optional<std::string>>& given) {
        const TControlClassInfo& kind = *entry.Kind;
        const int position = kind.IndexOfPropertyName(Tokens_.Token());
        Expect(position >= 0);
        const TPropertyInfo& property = *kind.Properties[static_cast<std::size_t>(position)];
        // A property that is not stored, or that was given before in this control, fails the read.
        Expect(property.Stored() && !given[static_cast<std::size_t>(position)]);
        Expect(Tokens_.Next() == TTokenKind::Punctuation && Tokens_.Is('='));
        Tokens_.Next();
        TParsedValue parsed;
        Expect(ParsePropertyValue(Tokens_, property, Form_, parsed));
        std::string bytes;
        if (property.Type->IsObjectReference()) {
            if (!parsed.ReferenceName.empty()) Links_.push_back({&entry, position, parsed.ReferenceName});
            // A placeholder: the index of the target is known only after the form has been sorted,
            // and FinishForm then overwrites this 0. An empty reference name queues no link and
            // keeps it.
            parsed.Value = TVariant::Of(0);
        } else if (parsed.Rejected) {
            // A value that is well formed but not accepted by its type does not fail the read; it
            // becomes empty text or 0.
            parsed.Value = property.Type->IsText() ? TVariant::OfText({}) : TVariant::Of(0);
        } else if (property.Id == kPropInstanceOptions && &entry == Form_) {
            SetInstanceOptionFlags(*Form_, parsed.Value.Int);
        }
        property.Type->WriteBinaryValue(Form_, parsed.Value, bytes);
        given[static_cast<std::size_t>(position)] = std::move(bytes);
    }

    // Names from the Name values, parents before children; an empty name keeps the one given at
    // creation, and so do the entries below it.
    void TakeNames(TControlInfo& entry, bool keep) {
        // Relies on position 0 being the name, and on ReadBody having set Values for the whole
        // tree.
        const std::string name = StoredValue(Form_, entry, 0).Text;
        keep = keep || name.empty();
        if (!keep) entry.Name = name;
        for (void* child : entry.Children.Items)
            TakeNames(*static_cast<TControlInfo*>(child), keep);
    }

    // A reference held by the form itself skips the form's own name. For other holders the form is
    // tried before its controls.
    TControlInfo* FindEntry(const TControlInfo* holder, const std::string& name) const {
        if (holder != Form_ && SameTextAscii(Form_->Name, name)) return Form_;
        return FindControl(*Form_, name);
    }

    // The order matters: names first, because links are looked up by the final names; then the
    // targets; then the sort; and the reference indexes last, as sorting may change them.
    void FinishForm() {
        TakeNames(*Form_, false);
        for (TPendingLink& link : Links_) {
            link.Target = FindEntry(link.Holder, link.Name);
            Expect(link.Target != nullptr);
            // The cast holds because ReadProperty queues a link only for properties whose type is
            // an object reference.
            const auto* type = static_cast<const TObjectType*>(
                link.Holder->Kind->Properties[static_cast<std::size_t>(link.Position)]->Type);
            Expect(type->Accepts(link.Target->Kind->Kind));
        }
        for (const TPendingLink& link : EventLinks_) {
            // Split at the last underscore, since control names may contain some: Panel_1_OnClick
            // gives control Panel_1 and event OnClick. An event name with an underscore could not
            // be found this way.
            const std::size_t split = link.Name.rfind('_');
            Expect(split != std::string::npos);
            const std::string controlName = link.Name.substr(0, split);
            TControlInfo* target = SameTextAscii(controlName, Form_->Name) ? Form_ : FindControl(*Form_, controlName);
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
            SetStoredValue(Form_, *link.Holder, link.Position, TVariant::Of(ReferenceIndexOf(*Form_, link.Target->Name)));
    }

    // Frees the form in progress, the finished forms and the library, and leaves the result
    // without pointers to them. Form_ is null when the failure falls between two forms.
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
    // The form being read, owned by the reader until ReadForm hands it to the result; null between
    // forms.
    TFormInfo* Form_ = nullptr;
    std::vector<TPendingLink> Links_;
    std::vector<TPendingLink> EventLinks_;
};

} // namespace

// Puts printable runs in quotes, doubles quotes inside them and writes control characters as # and
// their code. The text it's followed by a line feed becomes str('it''s'#10). A digit after a
// control character opens a new quoted run, so it cannot run into the code before it.
std::string QuoteText(const std::string& text) {
    std::string quoted;
    bool inQuotes = false;
    for (char c : text) {
        // Without the cast, bytes from 128 up would be negative where char is signed and be
        // written as control characters.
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
    if (quoted.empty()) quoted = "''";
    return "str(" + quoted + ")";
}

// Writes properties in display order, then controls, then events. The result has no line break at
// its end, so that the caller can add a comma or a parenthesis.
std::string WriteControlText(const TFormInfo& form, const TControlInfo& entry, int indent) {
    const TControlClassInfo& kind = *entry.Kind;
    std::vector<std::string> lines;
    for (int position : kind.DisplayOrder) {
        const TPropertyInfo& property = *kind.Properties[static_cast<std::size_t>(position)];
        // The name comes from the entry, as the stored one may be empty while the entry keeps the
        // name given at creation.
        const TVariant value = property.Id == kPropName ? TVariant::OfText(entry.Name)
                                                        : StoredValue(&form, entry, position);
        const TVariant& defaultValue = kind.DefaultOf(position);
        if (!value.Assigned()) continue;
        // A value left out here is read back as the default in force at reading time, so changing
        // a kind's default also changes what existing text means.
        if (defaultValue.Assigned() && Packed(form, property, value) == Packed(form, property, defaultValue)) continue;
        lines.push_back(Blanks(indent + 2) + property.Name + " = " + ValueText(form, property, value));
    }
    if (entry.Children.Count() > 0) {
        std::vector<std::string> children;
        for (void* child : entry.Children.Items)
            children.push_back(WriteControlText(form, *static_cast<TControlInfo*>(child), indent + 4));
        lines.push_back(Blanks(indent + 2) + "Controls(\r\n" + Join(children, ",\r\n") + ")");
    }
    std::vector<std::string> events;
    for (std::size_t slot = 0; slot < entry.Events.size(); ++slot)
        if (entry.Events[slot].InUse()) events.push_back(Blanks(indent + 4) + EventLine(entry, slot));
    // Written only when there is something to list, because ReadEvents refuses an empty list; the
    // same holds for Controls above.
    if (!events.empty()) lines.push_back(Blanks(indent + 2) + "Events(\r\n" + Join(events, ",\r\n") + ")");
    return Blanks(indent) + "KQControl(" + kind.Name + ":\r\n" + Join(lines, ",\r\n") + ")";
}

std::string WriteFormText(const TFormInfo& form) {
    return WriteControlText(form, form, 0);
}

// Expects str as the current token and, on success, stops on the closing parenthesis. The text may
// already be set when false is returned.
bool ParseStrValue(TGuiTokenizer& tokens, std::string& text) {
    if (!tokens.IsIdentifier("str")) return false;
    if (tokens.Next() != TTokenKind::Punctuation || !tokens.Is('(')) return false;
    if (tokens.Next() != TTokenKind::String) return false;
    text = tokens.Token();
    return tokens.Next() == TTokenKind::Punctuation && tokens.Is(')');
}

// False means broken syntax and fails the whole read; true with Rejected set means the type
// refused a well-formed value. For an object reference only the name is recorded, as its target
// may not have been read yet.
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
        if (!tokens.IsIdentifier("set") || tokens.Next() != TTokenKind::Punctuation || !tokens.Is('(')) return false;
        std::uint32_t bits = 0;
        tokens.Next();
        while (!tokens.Is(')')) {
            if (tokens.Kind() != TTokenKind::Identifier) return false;
            const int ordinal = set.OrdinalOf(tokens.Token());
            if (ordinal < 0) return false;
            // Each name sets the bit of its ordinal: ordinals 0 and 3 give 1 + 8 = 9. Names with
            // an ordinal above 31 are accepted but dropped, as the mask has 32 bits and a wider
            // shift is undefined.
            if (ordinal <= 31) bits |= 1u << ordinal;
            tokens.Next();
            if (tokens.Is(',')) {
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

// The result is reset first, so nothing from an earlier read shows through. The signature decides
// between the binary and the text reader.
int ReadDefinitionText(std::string_view text, TReadResult& result) {
    result = {};
    if (HasBinarySignature(text)) return ReadFormBinary(text, result);
    return TTextReader(text, result).Read();
}

} // namespace kq::gui
