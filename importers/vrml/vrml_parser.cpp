/*
 * Turns VRML 1.0 or 2.0 text, plain or gzip-compressed, into the nodes, prototypes and routes of a
 * scene, one line at a time. Each line loses its comment and outer blanks, then steps run until
 * the position reaches its end: a step first fills a pending text or word list, which may span
 * lines, and then calls the handler of the current state. Handlers share the line, the position,
 * the current node, field and prototype, and a stack of states to return to; a construct pushes
 * its return state first and pops it when it is read. An external prototype loads its file into a
 * scene of its own with a second parser.
 */
#include "importers/vrml/vrml_parser.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include <zlib.h>

#include "kernel/settings/paths.h"

namespace kq::vrml {

namespace {

namespace fs = std::filesystem;
using State = TVRMLParserState;
// Besides "not found", this value put into the parser's position means that the rest of the line
// is used up, since it is larger than the length of a line.
constexpr std::size_t npos = std::string::npos;

// Parallel to TVRMLParserState.
constexpr const char* kStateNames[] = {
    "Header", "Statement", "NodeDefinition", "NodeDefinitionBody", "NodePrototype", "NodeProperties",
    "NodePropertyValue", "NodeFieldDefinition", "IgnoreFieldDefinition", "UseNode", "GetNodeValue",
    "mfBeginNodeValue", "mfNodeValue", "Route", "NodePrototypeBody", "PrototypePropertyMappingCheck",
    "PrototypePropertyMapping", "ScriptFields", "ExternPrototype", "ExternPrototypeFiles",
};

// Line ends are in the set because text taken from files with "\r\n" still carries the '\r' after
// the line is split off.
constexpr std::string_view kLineSpace = "\r\n\t ";
constexpr std::string_view kBlank = " ";
// Delimiters are skipped in front of a word as well as ending it, so a '}' standing before the
// next word is passed over by readers using this set. Where a '}' has a meaning, the handler reads
// with another set.
constexpr std::string_view kWordEnd = " }[";      // words of statements and single values
constexpr std::string_view kValueWordEnd = " }],"; // the numbers of a value written without brackets
// Nesting beyond this is refused: every level costs stack in the walks over the tree.
constexpr std::size_t kMaxStackDepth = 2000;
// Files of external prototypes loading one another.
constexpr std::size_t kMaxChain = 8;

// One word cut from a text, with its place in that text. Callers set their position to End to go
// on behind the word, or back to Start to leave it for another handler.
struct TWord {
    std::string Text;
    std::size_t Start = npos, End = npos; // End: the delimiter that ends the word, or the text's length
    explicit operator bool() const { return Start != npos; }
};

// Skips delimiters from the given index on, then takes everything up to the next one. With the
// delimiters " }[", "a  bc}" read from 1 gives "bc" with Start 3 and End 5. A start at or beyond
// the text's end, npos included, gives an empty word, so a failed lookup can be passed on without
// a check.
TWord ExtractWord(std::string_view text, std::string_view delimiters, std::size_t from) {
    TWord word;
    const std::size_t start = from < text.size() ? text.find_first_not_of(delimiters, from) : npos;
    if (start == npos) return word;
    word.Start = start;
    word.End = std::min(text.find_first_of(delimiters, start), text.size());
    word.Text = std::string(text.substr(start, word.End - start));
    return word;
}

std::string Trimmed(std::string_view text, std::string_view leading = kLineSpace,
                    std::string_view trailing = kLineSpace) {
    // The end is cut first; a text of trailing characters only becomes empty here, and the search
    // for the first character then finds nothing in it.
    const std::size_t last = text.find_last_not_of(trailing);
    text = last == npos ? std::string_view() : text.substr(0, last + 1);
    const std::size_t first = text.find_first_not_of(leading);
    return first == npos ? std::string() : std::string(text.substr(first));
}

std::string Upper(std::string text) {
    // The cast to unsigned char matters for bytes above 127: a negative value other than EOF is
    // undefined for toupper.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Where quoted strings stand in text taken a character at a time: a double quote opens or closes
// one, and inside one a backslash takes the next character as it is.
struct TQuotes {
    bool Quoted = false, Escaped = false;
    // Takes C; true when C stands outside every string (the quotes themselves do not).
    bool Outside(char c) {
        if (Escaped) {
            Escaped = false;
        } else if (Quoted) {
            if (c == '\\') Escaped = true;
            else if (c == '"') Quoted = false;
        } else if (c == '"') {
            Quoted = true;
        } else {
            return true;
        }
        return false;
    }
};

// The line without its comment: it ends before the first '#' outside double quotes. Quotes: where
// the line starts (inside a string that an earlier line opened, or not).
std::string WithoutComment(const std::string& line, TQuotes quotes) {
    // The quote state came in by value, so this scan leaves the caller's state alone. The pending
    // text moves its own state over the same characters later; sharing one state would count each
    // quote twice.
    for (std::size_t i = 0; i < line.size(); ++i)
        if (quotes.Outside(line[i]) && line[i] == '#') return line.substr(0, i);
    return line;
}

// Properties for the fields just added to the node's type; the values read so far stay.
void AddNewProperties(TVRMLNode& node) {
    // Relies on properties standing in the order of the fields, one for each. A node with 5
    // properties whose type now has 6 fields gets one more, with field index 5 and that field's
    // default.
    const VRMLFieldDefinitions& fields = node.Definition()->Fields;
    for (std::size_t i = node.Properties.size(); i < fields.size(); ++i)
        node.Properties.push_back({std::int32_t(i), fields[i].Default});
}

bool IsNodeType(VRMLDataType type) { return type == VRMLDataType::SFNode || type == VRMLDataType::MFNode; }

// The types whose value may be written as a list in brackets. For the others a '[' after the
// field's name starts no list.
bool IsListType(VRMLDataType type) {
    switch (type) {
    case VRMLDataType::MFString: case VRMLDataType::MFColor: case VRMLDataType::MFNode: case VRMLDataType::MFLong:
    case VRMLDataType::MFFloat: case VRMLDataType::MFTime: case VRMLDataType::MFVec2f: case VRMLDataType::MFVec3f:
    case VRMLDataType::MFRotation: return true;
    default: return false;
    }
}

std::string Joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& w : words) text += (text.empty() ? "" : " ") + w;
    return text;
}

// The field declarations of a prototype's interface: keyword, data type, name and, up to the next
// keyword, the default's text.
VRMLFieldDefinitions ReadInterface(std::string_view text, bool withDefaults) {
    // The '{' that ended a PROTO header is trimmed with the blanks, so that the interface's ']' is
    // the last character and can be taken off next. " [ field SFBool on TRUE ] {" becomes " field
    // SFBool on TRUE ".
    std::string body = Trimmed(text, kLineSpace, std::string(kLineSpace) + "{");
    if (!body.empty() && body.front() == '[') body.erase(0, 1);
    if (!body.empty() && body.back() == ']') body.pop_back();
    struct TKeyword {
        std::size_t Start, End;
    };
    // The keywords are found in a pass of their own because a default has no end mark: it runs up
    // to the next keyword, or to the end of the interface.
    std::vector<TKeyword> keywords;
    TQuotes quotes;
    for (std::size_t i = 0; i < body.size();) {
        // Characters of strings are passed over, so the word "field" inside a quoted default
        // starts no declaration.
        if (!quotes.Outside(body[i]) || body[i] == ' ') {
            ++i;
            continue;
        }
        // The word ends before a quote as well as a blank. Jumping to its end is harmless for the
        // quote state because the word holds no quote; the quote itself is taken on the next turn.
        const std::size_t end = std::min(body.find_first_of(" \"", i), body.size());
        const std::string_view word(body.data() + i, end - i);
        if (word == "field" || word == "exposedField" || word == "eventIn" || word == "eventOut")
            keywords.push_back({i, end});
        i = end;
    }
    VRMLFieldDefinitions fields;
    for (std::size_t k = 0; k < keywords.size(); ++k) {
        const VRMLFieldKind kind = StrToVRMLFieldKind(std::string_view(body).substr(keywords[k].Start,
                                                                                     keywords[k].End - keywords[k].Start));
        const TWord type = ExtractWord(body, kBlank, keywords[k].End);
        // When the type is missing the search starts at npos and finds no name either, so one
        // check covers both.
        const TWord name = ExtractWord(body, kBlank, type ? type.End : npos);
        if (!name) throw EVRML("Expecting field declaration in prototype interface.");
        const VRMLDataType dataType = StrToVRMLDataType(type.Text);
        // A declaration cut short can take the next keyword as its name, which puts the name's end
        // beyond this index. The length computed below is then 0 instead of wrapping round to a
        // huge value.
        const std::size_t next = k + 1 < keywords.size() ? keywords[k + 1].Start : body.size();
        VRMLValue value;
        // Events carry no value, so for them, and when defaults are not wanted, the value stays as
        // constructed.
        const bool hasDefault = kind == VRMLFieldKind::field || kind == VRMLFieldKind::exposedField;
        if (withDefaults && hasDefault) {
            const std::string defaultText = body.substr(name.End, next - std::min(next, name.End));
            try {
                value = StrToVRMLValue(dataType, defaultText);
            } catch (const EVRML&) {
                // A node written as a default is not kept: node values are read by the parser only.
                if (!IsNodeType(dataType)) throw;
            }
        }
        fields.push_back(MakeVRMLFieldDefinition(name.Text, dataType, std::move(value), "", kind));
    }
    return fields;
}

// The state machine for one text. A handler either moves the position on, changes the state, or
// starts a pending text or word list and is called again when that is complete.
class TParser {
public:
    // Both arguments are kept by reference, so the scene and the chain must live as long as the
    // parser.
    TParser(TVRML& scene, const TVRMLLoadChain& chain) : Scene_(scene), Chain_(chain) {}
    void Load(std::istream& in, std::uintmax_t size);

private:
    // The field that a node value belongs to, with the number of children its node had before the
    // value was read. The children added beyond that number are the value.
    struct TNodeField {
        VRMLDataType Type;
        std::string Name;
        std::size_t ChildCount;
    };
    // A state to return to. Field is set only on the entry that collects the value of a node
    // field.
    struct TEntry {
        State Value;
        std::optional<TNodeField> Field;
    };
    // Text collected from Start to End, both included, over as many lines as it takes. After
    // Complete is set, the state's handler takes the text and has to clear this, or the next
    // handler would take it for its own.
    struct TPending {
        std::string Text, Start, End;
        bool Buffering = false, Complete = false;
        // A quoted string is read whole: no delimiter inside one ends the text.
        TQuotes Quotes;
        // A prototype's header ends at the '{' after its interface: braces of node values in the
        // interface's brackets do not end it.
        bool Interface = false;
        // Open brackets at the point reached; counted only while Interface is set.
        int Depth = 0;
    };
    // A fixed number of words collected over several lines. A Target of 0 means that no list is
    // being read, so a count of 0 cannot be asked for.
    struct TWordList {
        std::vector<std::string> Words;
        std::size_t Target = 0, Remaining = 0;
        std::string Delimiters;
        bool Complete() const { return Target > 0 && Remaining == 0; }
    };

    void Line(std::string line);
    void Step();
    bool FeedBuffer();
    bool FeedWords();
    std::size_t BufferEnd(std::size_t from);
    void Guard();
    void Handle();

    void Push(State state, std::optional<TNodeField> field = std::nullopt);
    void Pop();
    void StartBuffer(std::string start, std::string end);
    void ClearBuffer() { Pending_ = TPending(); }
    void StartWords(std::size_t count, std::string_view delimiters);
    void ClearWords() { Words_ = TWordList(); }
    TWord Word(std::string_view delimiters) const { return ExtractWord(Line_, delimiters, Pos_); }
    // The next character that is not a blank (0 when none), and where it stands.
    char NextChar(std::size_t& at) const;
    [[noreturn]] void Fail(const std::string& message) const { throw EVRML(message); }

    TVRMLNode* CreateNode(const std::string& type, const std::string& defName);
    TVRMLPrototype* ScopePrototype(int definitionIndex) const;
    TVRMLNode* ScopeFindNode(const std::string& name) const;
    // Valid for a node whose type was declared in the file: the index of another node points into
    // the fixed set and would pick an unrelated type here.
    VRMLNodeDefinition& OwnDefinition(TVRMLNode& node) {
        return Scene_.OwnDefinitions.Nodes.at(std::size_t(node.DefinitionIndex));
    }

    void Header();
    void Statement();
    void NodeDefinition();
    void NodeProperties();
    void FieldBegins();
    void PropertyValue();
    void PropertyValueBuffered();
    void PropertyValueWords();
    void SingleWordValue();
    void VectorValue(std::size_t words);
    void EnumValue();
    void ImageHeader();
    void Store(VRMLValue value);
    // Stores the value that the field already has; going through Store also makes the step back to
    // the node's fields.
    void KeepValue() { Store(CurrentNode_->GetProperty(CurrentField_.Name)); }
    void BeginNodeList();
    void FailOnOpenNode() const;
    void NodeList();
    void GetNodeValue();
    void UseNode();
    void NodeFieldDefinition();
    void IgnoreFieldDefinition();
    void NodePrototype();
    void NodePrototypeBody();
    void MappingCheck();
    void Mapping();
    void ExternPrototype();
    void ExternPrototypeFiles();
    // Why a url that names no local file (an online address, a urn) gives no prototype; empty for
    // the url of a local file.
    static std::string RemoteUrlReason(const std::string& url);
    std::optional<std::string> LinkExternal(const std::string& url);
    void Route();
    void RouteEnd(const std::string& word, const char* message, TVRMLNode*& node, std::uint8_t& event,
                  std::int32_t& property) const;
    void ScriptFields();

    TVRML& Scene_;
    const TVRMLLoadChain& Chain_;
    // Null until the header has told the version, which is why the header has to be the first
    // state.
    const VRMLNodeDefinitions* Definitions_ = nullptr;
    State State_ = State::Header;
    std::vector<TEntry> Stack_;
    // The field of the entry popped last. Each Pop replaces it, so it has to be read by the
    // handler of the state that this Pop returned to.
    std::optional<TNodeField> PoppedField_;
    // The innermost open node. It is a plain pointer: the node is kept alive by its parent's
    // children, the scene's roots or the prototype that has it as its root.
    TVRMLNode* CurrentNode_ = nullptr;
    VRMLFieldDefinition CurrentField_;
    // The prototype whose body is being read, or null at the level of the scene. It decides where
    // names are looked up, where routes go and whether "IS" is possible.
    TVRMLPrototype* CurrentPrototype_ = nullptr;
    // The prototype declared last. An external one has no body to enter, so the reader of its urls
    // finds it here.
    TVRMLPrototype* NewPrototype_ = nullptr;
    TPending Pending_;
    TWordList Words_;
    std::string ImageText_; // width, height and components of the image being read
    std::string Line_;
    // Where reading goes on in the line. A value at or beyond the line's length ends the line.
    std::size_t Pos_ = 0;
    std::size_t GuardPos_ = npos;
    int GuardCount_ = 0;
};

void TParser::Load(std::istream& in, std::uintmax_t size) {
    std::string line;
    std::uintmax_t bytesRead = 0;
    std::int32_t lineNumber = 0;
    try {
        while (std::getline(in, line)) {
            ++lineNumber;
            // Reported before the line is counted, so the first call gives 0. The fraction is held
            // at 1 because the sum can pass the size: one line end too many is counted for a last
            // line without one, and the size taken from a gzip file is modulo 4 GB.
            if (Scene_.OnProgress && size > 0)
                Scene_.OnProgress(static_cast<float>(std::min(1.0, double(bytesRead) / double(size))));
            // The length has to be taken before the line is moved away below; the 1 stands for the
            // line end that getline dropped.
            bytesRead += line.size() + 1;
            Line(std::move(line));
        }
        // The checks go from the narrowest cause to the widest: an open text or word list usually
        // leaves its node open too, and the message about the node would say less.
        if (Pending_.Buffering)
            Fail("Still buffering from '" + Pending_.Start + "' to '" + Pending_.End + "' for state '" +
                 VRMLParserStateName(State_) + "'.");
        if (Words_.Target > 0 && !Words_.Complete())
            Fail(std::string("Still getting words for state '") + VRMLParserStateName(State_) + "'.");
        if (State_ == State::NodePropertyValue) Fail("Expecting a value for property '" + CurrentField_.Name + "'.");
        FailOnOpenNode();
    } catch (const EVRML& error) {
        // The file is named: a model file may bring in prototype files, and the message alone does
        // not say in which of them the fault is.
        throw EVRML("\"" + Scene_.FileName + "\": Parse error on line " + std::to_string(lineNumber) + ". " +
                    error.what());
    }
}

// A file cut short ends inside a node or a prototype that it opened: what was read is not the scene.
void TParser::FailOnOpenNode() const {
    if (CurrentPrototype_ != nullptr) Fail("The file ends inside the prototype '" + CurrentPrototype_->Name() + "'.");
    // In VRML 1.0 the header opens a Separator that no brace of the file closes, so reading ends
    // properly with that node current. In VRML 2.0 no node may be left open.
    const TVRMLNode* top = Scene_.Version == 1 && !Scene_.Roots.empty() ? Scene_.Roots.front().get() : nullptr;
    if (CurrentNode_ != top) Fail("The file ends inside the node " + CurrentNode_->Description() + ".");
}

void TParser::Line(std::string line) {
    // The header begins with '#' and would be removed as a comment. On later lines the quote state
    // of a pending text is needed, because a '#' in a string opened on an earlier line belongs to
    // the string.
    if (State_ != State::Header) line = WithoutComment(line, Pending_.Buffering ? Pending_.Quotes : TQuotes());
    Line_ = Trimmed(line);
    // With tabs replaced, the delimiter sets need to name only the blank.
    std::replace(Line_.begin(), Line_.end(), '\t', ' ');
    Pos_ = 0;
    GuardPos_ = npos;
    GuardCount_ = 0;
    while (Pos_ < Line_.size()) Step();
}

// A feed that returns false has used up the line without finishing, so the handler is not called.
// When it finishes, the handler runs in the same step and finds the completed text or words.
void TParser::Step() {
    Guard();
    if (Pending_.Buffering && !Pending_.Complete) {
        if (!FeedBuffer()) return;
    } else if (Words_.Target > 0 && !Words_.Complete()) {
        if (!FeedWords()) return;
    }
    Handle();
}

void TParser::Guard() {
    // Steps that only change the state leave the position where it is, which is normal for a few
    // in a row. The first step at a position sets the count to 0, so the 101st in a row there
    // raises the error.
    if (Pos_ == GuardPos_) {
        if (++GuardCount_ >= 100) Fail("Infinite loop detected. Contact developers.");
    } else {
        GuardCount_ = 0;
    }
    GuardPos_ = Pos_;
}

// Appends the buffered text of this line; true when the end delimiter was found.
bool TParser::FeedBuffer() {
    std::size_t from = Pos_;
    // Still waiting for the start delimiter: whatever stands before it is dropped, and so are
    // whole lines without it. With an empty start the text begins at the current position.
    if (Pending_.Text.size() < Pending_.Start.size()) {
        from = Line_.find(Pending_.Start, Pos_);
        if (from == npos) {
            Pos_ = npos;
            return false;
        }
    }
    const std::size_t end = BufferEnd(from);
    if (end == npos) {
        // The line end becomes one blank, which keeps the last word of this line apart from the
        // first word of the next.
        Pending_.Text += Line_.substr(from) + ' ';
        // The blank goes through the quote state as well, so a backslash at the end of a line
        // escapes the blank and not the first character of the next line.
        Pending_.Quotes.Outside(' ');
        Pos_ = npos;
        return false;
    }
    // From position 5 of "point [1 2 3] }" with "[" and "]", the text becomes "[1 2 3]" and the
    // position 13, just behind the ']'.
    Pending_.Text += Line_.substr(from, end + Pending_.End.size() - from);
    Pending_.Complete = true;
    Pending_.Buffering = false;
    Pos_ = end + Pending_.End.size();
    return true;
}

// Where the end delimiter stands on the line from From on, outside quoted strings; a string's own
// end is its closing quote, and a prototype's header ends at the first "{" outside its brackets.
// Taken anywhere, a "]" or "{" inside a text, or a node given as a field's default in the
// interface, would end the piece early and the rest would be read as something it is not.
std::size_t TParser::BufferEnd(std::size_t from) {
    // Scanning moves the quote state on, so each character may pass through here once. That holds
    // because the caller takes over the whole rest of the line when no end is found.
    const bool string = Pending_.End == "\"";
    for (std::size_t i = from; i < Line_.size(); ++i) {
        const char c = Line_[i];
        const bool quoted = Pending_.Quotes.Quoted;
        const bool outside = Pending_.Quotes.Outside(c);
        if (string) {
            // Quoted before this character and not after it: this is the closing quote. The
            // opening one changes the state the other way and is not taken for the end.
            if (quoted && !Pending_.Quotes.Quoted) return i;
        } else if (!outside) {
            continue;
        } else if (!Pending_.Interface) {
            if (Line_.compare(i, Pending_.End.size(), Pending_.End) == 0) return i;
        } else if (c == '[') {
            // In "Foo [ field SFNode n Box { } ] {" the first '{' stands at depth 1 and is passed
            // over; the last stands at depth 0 and ends the header.
            ++Pending_.Depth;
        } else if (c == ']') {
            --Pending_.Depth;
        } else if (c == '{' && Pending_.Depth <= 0) {
            return i;
        }
    }
    return npos;
}

bool TParser::FeedWords() {
    TWord word = Word(Words_.Delimiters);
    if (!word) {
        Pos_ = npos;
        return false;
    }
    // The position stays on the delimiter behind the word, so a '}' directly after the last word
    // is left for the next handler.
    Words_.Words.push_back(std::move(word.Text));
    Pos_ = word.End;
    return --Words_.Remaining == 0;
}

void TParser::Handle() {
    switch (State_) {
    case State::Header: Header(); return;
    case State::Statement: Statement(); return;
    case State::NodeDefinition: NodeDefinition(); return;
    case State::NodeDefinitionBody: return;
    case State::NodePrototype: NodePrototype(); return;
    case State::NodeProperties: NodeProperties(); return;
    case State::NodePropertyValue: PropertyValue(); return;
    case State::NodeFieldDefinition: NodeFieldDefinition(); return;
    case State::IgnoreFieldDefinition: IgnoreFieldDefinition(); return;
    case State::UseNode: UseNode(); return;
    case State::GetNodeValue: GetNodeValue(); return;
    case State::mfBeginNodeValue: BeginNodeList(); return;
    case State::mfNodeValue: NodeList(); return;
    case State::Route: Route(); return;
    case State::NodePrototypeBody: NodePrototypeBody(); return;
    case State::PrototypePropertyMappingCheck: MappingCheck(); return;
    case State::PrototypePropertyMapping: Mapping(); return;
    case State::ScriptFields: ScriptFields(); return;
    case State::ExternPrototype: ExternPrototype(); return;
    case State::ExternPrototypeFiles: ExternPrototypeFiles(); return;
    }
}

// Records where to return; the current state is left for the caller to change.
void TParser::Push(State state, std::optional<TNodeField> field) {
    if (Stack_.size() >= kMaxStackDepth) Fail("Nodes are nested too deeply.");
    Stack_.push_back({state, std::move(field)});
}

// Goes back to the state recorded last and hands over the field stored with it. A construct must
// pop exactly what was pushed for it, or the reader lands in the state of some outer construct.
void TParser::Pop() {
    if (Stack_.empty()) Fail("Expected stack buffer underflow.");
    State_ = Stack_.back().Value;
    PoppedField_ = std::move(Stack_.back().Field);
    Stack_.pop_back();
}

void TParser::StartBuffer(std::string start, std::string end) {
    Pending_ = TPending();
    Pending_.Start = std::move(start);
    Pending_.End = std::move(end);
    Pending_.Buffering = true;
}

void TParser::StartWords(std::size_t count, std::string_view delimiters) {
    Words_ = TWordList();
    Words_.Target = Words_.Remaining = count;
    Words_.Delimiters = delimiters;
}

// Looks ahead without moving the position, so the caller can still decide which handler reads the
// character.
char TParser::NextChar(std::size_t& at) const {
    at = Pos_ < Line_.size() ? Line_.find_first_not_of(' ', Pos_) : npos;
    return at == npos ? '\0' : Line_[at];
}

// ---- nodes

TVRMLPrototype* TParser::ScopePrototype(int definitionIndex) const {
    // The enclosing scopes are searched too, so that a body may use a prototype declared outside it.
    for (const TVRMLPrototype* scope = CurrentPrototype_; scope != nullptr; scope = scope->Parent)
        for (const TVRMLPrototypeRef& p : scope->Prototypes)
            if (p->DefinitionIndex == definitionIndex) return p.get();
    // Top-level prototypes come last, so a declaration in an enclosing body is met first. Null is
    // a normal result for a type that a VRML 1.0 file described in place.
    for (const TVRMLPrototypeRef& p : Scene_.Prototypes)
        if (p->DefinitionIndex == definitionIndex) return p.get();
    return nullptr;
}

TVRMLNode* TParser::ScopeFindNode(const std::string& name) const {
    // Inside a prototype only that prototype is asked: DEF names of the scene cannot be used in a
    // body, and names in a body are not looked for from outside.
    return CurrentPrototype_ != nullptr ? CurrentPrototype_->FindNode(name) : Scene_.FindNode(name);
}

// Makes a node, hangs it under the current one or among the roots, and descends into it. The fixed
// types are searched first, so a type declared in the file under the same name is not reached. An
// unknown type returns null and changes nothing, which lets the caller declare the type and try
// again.
TVRMLNode* TParser::CreateNode(const std::string& type, const std::string& defName) {
    int index = FindVRMLNodeDefinition(*Definitions_, type);
    bool userDefined = false;
    TVRMLPrototype* prototype = nullptr;
    if (index < 0) {
        index = FindVRMLNodeDefinition(Scene_.OwnDefinitions, type);
        if (index < 0) return nullptr;
        userDefined = true;
        prototype = ScopePrototype(index);
    }
    TVRMLNodeRef node = TVRMLNode::Create(&Scene_, prototype, defName, index, userDefined, Scene_.NodeCounter++);
    // This gives the node its owner; the plain pointer kept below would dangle without it.
    if (CurrentNode_ != nullptr) CurrentNode_->AddChild(node);
    else Scene_.Roots.push_back(node);
    CurrentNode_ = node.get();
    return CurrentNode_;
}

void TParser::Header() {
    // Only these ten characters are compared; the rest of the line, such as the encoding, is
    // ignored.
    const std::string_view head = std::string_view(Line_).substr(0, 10);
    if (head == "#VRML V1.0") {
        Scene_.Version = 1;
        Definitions_ = &VRML1Definitions();
        // A VRML 1.0 file gets one root that takes in everything at its top level. It stays
        // current to the end of the file.
        CreateNode("Separator", "");
    } else if (head == "#VRML V2.0") {
        Scene_.Version = 2;
        Definitions_ = &VRML2Definitions();
    } else {
        Fail("Incorrect VRML file header.");
    }
    State_ = State::Statement;
    Pos_ = npos;
}

void TParser::Statement() {
    const TWord word = Word(kWordEnd);
    if (!word) {
        Pos_ = npos;
        return;
    }
    const std::string upper = Upper(word.Text);
    // At the top level nothing has been pushed, and every statement ends with a Pop. Within a
    // prototype's body the body's handler has pushed its own state already.
    if (Stack_.empty()) Push(State::Statement);
    Pos_ = word.End;
    if (upper == "PROTO") State_ = State::NodePrototype;
    else if (upper == "EXTERNPROTO") State_ = State::ExternPrototype;
    else if (upper == "USE") State_ = State::UseNode;
    else if (upper == "ROUTE") State_ = State::Route;
    else {
        // The word is not a keyword, so it is left unread: it is "DEF" or a node type and belongs
        // to the node's header.
        State_ = State::NodeDefinition;
        Pos_ = word.Start;
    }
}

void TParser::NodeDefinition() {
    // Runs twice for a node with a body: the first call looks at the first word and starts
    // collecting the header up to '{', the second takes the header apart.
    if (!Pending_.Complete) {
        const TWord word = Word(kBlank);
        if (!word) {
            Pos_ = npos;
        } else if (word.Text == "USE") {
            State_ = State::UseNode;
            Pos_ = word.End;
        } else if (word.Text == "NULL") {
            // NULL adds no child, and that is how the reader of a node field sees that no node was
            // given.
            Pos_ = word.End;
            Pop();
        } else {
            Pos_ = word.Start;
            StartBuffer("", "{");
        }
        return;
    }
    std::string header = Pending_.Text;
    // The collected header ends with the '{'; it is blanked so that it does not become part of the
    // type's name.
    header.back() = ' ';
    header = Trimmed(header, "\r\n\t,", kLineSpace);
    ClearBuffer();
    const TWord first = ExtractWord(header, kWordEnd, 0);
    if (!first) Fail("Expecting node definition.");
    std::string defName, type = first.Text;
    // "DEF Ball Sphere" gives the name Ball and the type Sphere; without DEF the first word is the
    // type.
    if (first.Text == "DEF") {
        const TWord name = ExtractWord(header, kWordEnd, first.End);
        if (!name) Fail("Expecting node name.");
        const TWord typeWord = ExtractWord(header, kWordEnd, name.End);
        if (!typeWord) Fail("Expecting node type.");
        defName = name.Text;
        type = typeWord.Text;
    }
    State_ = State::NodeProperties;
    if (CreateNode(type, defName) != nullptr) return;
    if (Scene_.Version != 1) Fail("Could not find a node type named '" + type + "'.");
    // VRML 1.0 lets a file use a type of its own and describe it in the node's "fields" list. The
    // type is added without fields so that the node can exist, and the next state fills it in.
    Scene_.AddNodeDefinition(MakeVRMLNodeDefinition(kVRMLCallbackKind, type, {}));
    CreateNode(type, "");
    State_ = State::NodeFieldDefinition;
}

void TParser::NodeProperties() {
    // A value in brackets or quotes may follow its field's name without a blank: url"x.gif".
    const TWord word = Word(" [\"");
    if (!word) {
        Pos_ = npos;
        return;
    }
    // Only the first character is tested and used up, because braces may stand together: "}}"
    // arrives as one word and has to close two nodes in two steps.
    if (word.Text[0] == '}') {
        CurrentField_ = VRMLFieldDefinition();
        CurrentNode_ = CurrentNode_->Parent;
        Pos_ = word.Start + 1;
        Pop();
        return;
    }
    if (Scene_.Version == 2 && word.Text == "ROUTE") {
        // VRML 2.0 allows routes among a node's fields.
        Push(State::NodeProperties);
        State_ = State::Route;
        Pos_ = word.End;
        return;
    }
    // The type is known here, either fixed or from its first use in the file, so a repeated
    // description is skipped.
    if (Scene_.Version == 1 && Upper(word.Text) == "FIELDS") {
        Push(State::NodeProperties);
        State_ = State::IgnoreFieldDefinition;
        Pos_ = word.End;
        return;
    }
    const VRMLNodeDefinition* definition = CurrentNode_->Definition();
    if (const VRMLFieldDefinition* field = definition ? FindVRMLFieldDefinition(*definition, word.Text) : nullptr) {
        CurrentField_ = *field;
        // The return state goes on the stack before the value is read, since storing the value
        // pops it. The position has to be behind the name as well, because the value may be read
        // in this same call.
        Push(State::NodeProperties);
        Pos_ = word.End;
        FieldBegins();
        return;
    }
    if (Scene_.Version == 1) {
        // In a VRML 1.0 node a word that names no field starts a child node, and the child's '}'
        // leads back to this node's fields.
        Push(State::NodeProperties);
        State_ = State::NodeDefinition;
        Pos_ = word.Start;
    } else if (CurrentNode_->Kind == 65) {
        // Nodes of this kind may declare further fields in their body, so an unknown word is read
        // as the start of a declaration.
        Push(State::NodeProperties);
        State_ = State::ScriptFields;
        Pos_ = word.Start;
    } else {
        Fail("Could not find field definition for field '" + word.Text + "' on node " + CurrentNode_->Description() + ".");
    }
}

void TParser::FieldBegins() {
    const VRMLDataType type = CurrentField_.DataType;
    if (IsNodeType(type)) {
        // Node values are read as ordinary children of the current node. This entry, met when they
        // are finished, turns the new children into the field's value; the count tells them from
        // earlier ones.
        Push(State::GetNodeValue, TNodeField{type, CurrentField_.Name, CurrentNode_->Children.size()});
        State_ = type == VRMLDataType::SFNode ? State::NodeDefinition : State::mfBeginNodeValue;
    } else {
        State_ = State::NodePropertyValue;
    }
    if (CurrentPrototype_ != nullptr) {
        // In a prototype's body "IS" may stand in place of the value. The state that would read
        // the value waits on the stack while the next word is checked.
        Push(State_);
        State_ = State::PrototypePropertyMappingCheck;
    } else if (State_ == State::NodePropertyValue) {
        // A plain value starts on the line of its field's name.
        PropertyValue();
    }
}

void TParser::Store(VRMLValue value) {
    // Takes the field by its name, so the current field must still be the one whose value was
    // read.
    CurrentNode_->SetProperty(CurrentField_.Name, std::move(value));
    Pop();
}

void TParser::PropertyValue() {
    // One state serves the whole value: the first call picks the way to read it from its type and
    // first character, and a later call takes the completed text or words.
    if (Pending_.Complete) {
        PropertyValueBuffered();
        return;
    }
    if (Words_.Complete()) {
        PropertyValueWords();
        return;
    }
    const VRMLDataType type = CurrentField_.DataType;
    std::size_t at = npos;
    const char next = NextChar(at);
    if (next == '\0') {
        // The value starts on a later line: VRML allows that, and real files do it.
        Pos_ = npos;
        return;
    }
    // A list without brackets holds a single element, which the cases below read like the matching
    // single type.
    if (IsListType(type) && next == '[') {
        Pos_ = at;
        StartBuffer("[", "]");
        return;
    }
    switch (type) {
    // The value converter gets the field's own type, so one number written for a list field still
    // becomes a list value.
    case VRMLDataType::SFBool: case VRMLDataType::SFFloat: case VRMLDataType::SFTime: case VRMLDataType::SFLong:
    case VRMLDataType::MFLong: case VRMLDataType::MFFloat: SingleWordValue(); return;
    case VRMLDataType::SFColor: case VRMLDataType::SFVec3f: case VRMLDataType::MFColor:
    case VRMLDataType::MFVec3f: VectorValue(3); return;
    case VRMLDataType::SFVec2f: case VRMLDataType::MFVec2f: VectorValue(2); return;
    case VRMLDataType::SFRotation: case VRMLDataType::MFRotation: VectorValue(4); return;
    case VRMLDataType::SFEnum: EnumValue(); return;
    case VRMLDataType::SFBitMask:
        // A bit mask of one name may stand without parentheses and is read like an enumerant.
        if (next != '(') {
            EnumValue();
            return;
        }
        Pos_ = at;
        StartBuffer("(", ")");
        return;
    case VRMLDataType::SFString:
    case VRMLDataType::MFString: {
        if (next == '"') {
            Pos_ = at;
            StartBuffer("\"", "\"");
            return;
        }
        const TWord word = Word(kWordEnd);
        if (!word) Fail("Expecting single word string value.");
        Pos_ = word.End;
        Store(StrToVRMLValue(type, word.Text));
        return;
    }
    // The sixteen numbers may be spread over several lines, so they are collected as a word list
    // and not read from this line.
    case VRMLDataType::SFMatrix: StartWords(16, kWordEnd); return;
    case VRMLDataType::SFImage: ImageHeader(); return;
    default: Fail("Unsupported datatype for field " + CurrentField_.Name + ".");
    }
}

void TParser::PropertyValueBuffered() {
    // Text and start delimiter are taken out before the buffer is cleared; the converter below
    // gets the text with its brackets or quotes still on.
    const std::string text = std::move(Pending_.Text);
    const std::string start = Pending_.Start;
    ClearBuffer();
    if (start != "(") {
        Store(StrToVRMLValue(CurrentField_.DataType, text));
        return;
    }
    const std::size_t close = text.find(')');
    if (close == npos) Fail("Expected ')' to close bitmask.");
    std::int32_t mask = 0;
    const std::string inside = text.substr(1, close - 1);
    std::size_t from = 0;
    // The comparison includes the size so that the last name is read as well. "SIDES | TOP" has
    // its bar at 6: the first turn takes "SIDES", the second runs from 7 to 11 and takes "TOP",
    // and 12 ends the loop.
    while (from <= inside.size()) {
        const std::size_t bar = std::min(inside.find('|', from), inside.size());
        mask |= Scene_.EnumValue(CurrentField_.EnumerantName, Trimmed(inside.substr(from, bar - from)));
        from = bar + 1;
    }
    Store(VRMLLong(mask));
}

void TParser::PropertyValueWords() {
    std::string text = Joined(Words_.Words);
    ClearWords();
    if (CurrentField_.DataType == VRMLDataType::SFImage) {
        // The three header words were read before the pixels and go back in front, since the
        // converter expects the image as one text: "2 1 3" followed by two pixels.
        text = ImageText_ + " " + text;
        ImageText_.clear();
    }
    Store(StrToVRMLValue(CurrentField_.DataType, text));
}

void TParser::SingleWordValue() {
    const TWord word = Word(kWordEnd);
    if (!word) Fail("Expecting single word value.");
    Pos_ = word.End;
    // A '~' leaves the field with the value it has.
    if (word.Text[0] == '~') KeepValue();
    else Store(StrToVRMLValue(CurrentField_.DataType, word.Text));
}

void TParser::VectorValue(std::size_t count) {
    const TWord first = Word(kWordEnd);
    if (first && first.Text == "~") {
        Pos_ = first.End;
        KeepValue();
        return;
    }
    std::vector<std::string> words;
    for (std::size_t i = 0; i < count; ++i) {
        // A comma or closing bracket ends a number here too, so "0 1 0}" gives three numbers and
        // leaves the '}' to close the node. All the numbers have to stand on this line.
        TWord word = Word(kValueWordEnd);
        if (!word) Fail("Unexpected end of line while reading value of property '" + CurrentField_.Name + "'");
        Pos_ = word.End;
        words.push_back(std::move(word.Text));
    }
    Store(StrToVRMLValue(CurrentField_.DataType, Joined(words)));
}

void TParser::EnumValue() {
    const TWord word = Word(kWordEnd);
    if (!word) Fail("Expecting single word value.");
    Pos_ = word.End;
    Store(VRMLLong(FindVRMLEnumValue(Definitions_->Enumerants, CurrentField_.EnumerantName, word.Text)));
}

void TParser::ImageHeader() {
    const char* const missing[] = {"Expecting width of image.", "Expecting height of image.",
                                   "Expecting color depth of image."};
    std::vector<std::string> words;
    for (const char* message : missing) {
        TWord word = Word(kWordEnd);
        if (!word) Fail(message);
        Pos_ = word.End;
        words.push_back(std::move(word.Text));
    }
    std::int64_t pixels = 0;
    try {
        const VRMLValue width = StrToVRMLValue(VRMLDataType::SFLong, words[0]);
        const VRMLValue height = StrToVRMLValue(VRMLDataType::SFLong, words[1]);
        // Widened before multiplying: 65536 by 65536 is 4294967296, more than 32 bits hold.
        pixels = std::int64_t(width.Long) * height.Long;
    } catch (const EVRML&) {
        Fail("Could not convert image properties to integers.");
    }
    // A count of 0 would also read as "no word list" and the pixels would never be seen as
    // complete.
    if (pixels < 1) Fail("Invalid image properties.");
    ImageText_ = Joined(words);
    // Each pixel is one word, whatever its number of components, so width times height words are
    // collected, over several lines if need be.
    StartWords(std::size_t(pixels), kBlank);
}

void TParser::BeginNodeList() {
    std::size_t at = npos;
    const char next = NextChar(at);
    if (next == '\0') {
        Pos_ = npos;
        return;
    }
    if (next == '[') {
        // With or without a bracket, the entry that collects the value lies on top of the stack,
        // so a single node returns straight to it.
        State_ = State::mfNodeValue;
        Pos_ = at + 1;
    } else {
        State_ = State::NodeDefinition;
        Pos_ = at;
    }
}

void TParser::NodeList() {
    std::size_t at = npos;
    const char next = NextChar(at);
    if (next == '\0') {
        Pos_ = npos;
        return;
    }
    // The list's own return entry may be there already: a comma pushes it before the next node,
    // and the end of a node pops it.
    const bool onTop = !Stack_.empty() && Stack_.back().Value == State::mfNodeValue;
    if (next == ']') {
        Pos_ = at + 1;
        // After "A { }" the entry is gone and one Pop leaves the list. After a comma, as in "[A {
        // }, ]", it is still there and has to go first, or the list would be entered again.
        if (onTop) Pop();
        Pop();
        return;
    }
    // Pushed once for each element, so that the '}' of a node or the name after USE leads back
    // into the list.
    if (!onTop) Push(State::mfNodeValue);
    if (next == ',') {
        Pos_ = at + 1;
        return;
    }
    Pos_ = at;
    State_ = State::NodeDefinition;
}

void TParser::GetNodeValue() {
    // No new children means NULL or an empty list, and the field keeps the value it had. An entry
    // without a field comes from a script's event and is only stepped over.
    if (PoppedField_ && CurrentNode_ != nullptr && CurrentNode_->Children.size() > PoppedField_->ChildCount) {
        const std::vector<TVRMLNodeRef>& children = CurrentNode_->Children;
        std::vector<TVRMLNodeRef> nodes;
        if (PoppedField_->Type == VRMLDataType::SFNode) nodes.push_back(children.back());
        else nodes.assign(children.begin() + std::ptrdiff_t(PoppedField_->ChildCount), children.end());
        CurrentNode_->SetProperty(PoppedField_->Name, VRMLNodes(std::move(nodes)));
    }
    PoppedField_.reset();
    Pop();
}

void TParser::UseNode() {
    const TWord word = Word(kWordEnd);
    if (!word) {
        Pos_ = npos;
        return;
    }
    Pos_ = word.End;
    // The search runs over what has been read so far, so a name has to be defined before its use.
    TVRMLNode* node = ScopeFindNode(word.Text);
    if (node == nullptr) Fail("Could not find a node with name '" + word.Text + "' for USE clause.");
    // A node inside itself would make the tree endless.
    for (const TVRMLNode* open = CurrentNode_; open != nullptr; open = open->Parent)
        if (open == node) Fail("The node '" + word.Text + "' cannot be used inside itself.");
    // The same node gets a further owner; no copy is made, so a change to it shows at every place
    // that uses it.
    const TVRMLNodeRef shared = node->shared_from_this();
    if (CurrentNode_ != nullptr) CurrentNode_->AddChild(shared);
    else Scene_.Roots.push_back(shared);
    Pop();
}

void TParser::NodeFieldDefinition() {
    if (!Pending_.Complete) {
        const TWord word = Word(kWordEnd);
        if (!word) {
            Pos_ = npos;
            return;
        }
        if (word.Text != "fields")
            Fail("Expecting field defintions for node '" + CurrentNode_->TypeName() + "', but found '" + word.Text + "'.");
        Pos_ = word.End;
        StartBuffer("[", "]");
        return;
    }
    // The opening bracket is cut off here; the closing one stays and is dealt with item by item.
    const std::string text = Pending_.Text.substr(1);
    ClearBuffer();
    VRMLNodeDefinition& definition = OwnDefinition(*CurrentNode_);
    std::size_t from = 0;
    while (from <= text.size()) {
        const std::size_t comma = std::min(text.find(',', from), text.size());
        const std::string item = text.substr(from, comma - from);
        from = comma + 1;
        const TWord type = ExtractWord(item, kBlank, 0);
        // Skips an empty item, and the lone "]" that is left by an empty list or a comma after the
        // last field.
        if (!type || type.Text == "]") continue;
        // The closing bracket counts as a delimiter, so " MFLong b]" gives the name "b".
        const TWord name = ExtractWord(item, " ]", type.End);
        if (!name) Fail("Expecting field name for node '" + CurrentNode_->TypeName() + "'.");
        AddVRMLFieldDefinition(definition, MakeVRMLFieldDefinition(name.Text, StrToVRMLDataType(type.Text), VRMLValue(),
                                                                   "", VRMLFieldKind::field));
    }
    // The node was created while its type had no fields, so its properties can be set up only now.
    CurrentNode_->InitProperties();
    State_ = State::NodeProperties;
}

void TParser::IgnoreFieldDefinition() {
    if (!Pending_.Complete) {
        StartBuffer("[", "]");
        return;
    }
    ClearBuffer();
    Pop();
}

// ---- prototypes

void TParser::NodePrototype() {
    // The first call collects everything from the name to the '{' of the body, the second declares
    // the prototype from it. That '{' is then used up and the body's handler starts behind it.
    if (!Pending_.Complete) {
        StartBuffer("", "{");
        Pending_.Interface = true;
        return;
    }
    const std::string text = Pending_.Text;
    ClearBuffer();
    const TWord name = ExtractWord(text, kWordEnd, 0);
    if (!name) Fail("Expecting name for prototype.");
    // The type is declared before the body is read: the prototype is created from its index, and
    // its root holds the interface fields that "IS" refers to.
    const int index = Scene_.AddNodeDefinition(
        MakeVRMLNodeDefinition(kVRMLPrototypeKind, name.Text, ReadInterface(std::string_view(text).substr(name.End), true)));
    TVRMLPrototypeRef prototype = TVRMLPrototype::Create(&Scene_, index);
    NewPrototype_ = CurrentPrototype_ != nullptr ? CurrentPrototype_->AddPrototype(prototype)
                                                 : Scene_.AddPrototype(prototype);
    CurrentPrototype_ = NewPrototype_;
    // Nodes of the body become children of the prototype's root and not of the scene.
    CurrentNode_ = CurrentPrototype_->Root.get();
    State_ = State::NodePrototypeBody;
}

void TParser::NodePrototypeBody() {
    const TWord word = Word(kBlank);
    if (!word) {
        Pos_ = npos;
        return;
    }
    if (word.Text[0] == '}') {
        // Steps out one level. A nested prototype returns to the root of the enclosing one, a
        // top-level one to no node at all.
        CurrentPrototype_ = CurrentPrototype_->Parent;
        CurrentNode_ = CurrentPrototype_ != nullptr ? CurrentPrototype_->Root.get() : nullptr;
        Pos_ = word.Start + 1;
        Pop();
        return;
    }
    // Each statement of the body pops this entry when it ends, which brings the reader back here
    // for the next statement or the closing '}'.
    Push(State::NodePrototypeBody);
    State_ = State::Statement;
    Pos_ = word.Start;
}

void TParser::MappingCheck() {
    const TWord word = Word(kBlank);
    if (!word) {
        Pos_ = npos;
        return;
    }
    if (word.Text != "IS") {
        // The word is the beginning of the value; it is left in place and the state put aside by
        // FieldBegins reads it.
        Pos_ = word.Start;
        Pop();
        return;
    }
    Pos_ = word.End;
    // With "IS" there is no value, so the state waiting to read one is dropped, and for a node
    // field the entry that would collect the children too. What remains on top is the return to
    // the node's fields, which the mapping pops.
    Pop();
    if (!Stack_.empty() && Stack_.back().Value == State::GetNodeValue) Pop();
    State_ = State::PrototypePropertyMapping;
}

void TParser::Mapping() {
    const TWord word = Word(kBlank);
    if (!word) {
        Pos_ = npos;
        return;
    }
    Pos_ = word.End;
    // The name after "IS" is looked up on the prototype's root, whose properties are the
    // interface. The mapping ties that index to the index of the field just named on the current
    // node.
    const int index = CurrentPrototype_->Root->PropertyIndex(word.Text);
    if (index < 0) Fail("Prototype property '" + word.Text + "' does not exist.");
    CurrentPrototype_->AddMapping(index, CurrentNode_, CurrentNode_->PropertyIndex(CurrentField_.Name));
    Pop();
}

void TParser::ExternPrototype() {
    // An external declaration has no body, so its text ends with the interface's ']'. The
    // interface is read without defaults.
    if (!Pending_.Complete) {
        StartBuffer("", "]");
        return;
    }
    const std::string text = Pending_.Text;
    ClearBuffer();
    const TWord name = ExtractWord(text, " [", 0);
    if (!name) Fail("Expecting name for external prototype.");
    const int index = Scene_.AddNodeDefinition(
        MakeVRMLNodeDefinition(kVRMLPrototypeKind, name.Text, ReadInterface(std::string_view(text).substr(name.End), false)));
    NewPrototype_ = Scene_.AddPrototype(TVRMLPrototype::Create(&Scene_, index));
    State_ = State::ExternPrototypeFiles;
}

void TParser::ExternPrototypeFiles() {
    if (!Pending_.Complete) {
        std::size_t at = npos;
        // A single url may stand without brackets.
        if (NextChar(at) == '"') StartBuffer("\"", "\"");
        else StartBuffer("", "]");
        return;
    }
    const VRMLValue urls = StrToVRMLValue(VRMLDataType::MFString, Trimmed(Pending_.Text));
    ClearBuffer();
    // The urls are alternatives, tried in order: one that names no local file, or names a file that
    // is not there, is passed over, and the first that gives the prototype a body ends the search.
    // When none does, the first local file passed over says why, else the first other url.
    std::string local, remote;
    bool linked = false;
    for (const std::string& url : urls.Strings) {
        if (const std::string reason = RemoteUrlReason(url); !reason.empty()) {
            if (remote.empty()) remote = reason;
            continue;
        }
        // Three outcomes: no value means linked, a text says why the url was passed over, and an
        // empty text marks the model's own file, which gives no cause to report.
        const std::optional<std::string> reason = LinkExternal(url);
        linked = !reason;
        if (linked) break;
        if (local.empty()) local = *reason;
    }
    if (!linked && !local.empty()) Fail(local);
    if (!linked && !remote.empty()) Fail(remote);
    Pop();
}

namespace {

// A url that begins with a scheme ("urn:", "http:"): letters, digits, '+', '-' or '.' before its
// first ':', the first a letter. A drive letter ("C:") is no scheme.
bool HasScheme(const std::string& url) {
    const std::size_t colon = url.find(':');
    // A colon at index 1, as in "C:", is a drive; "urn:x" has it at 3.
    if (colon == npos || colon < 2 || !std::isalpha(static_cast<unsigned char>(url[0]))) return false;
    return std::all_of(url.begin(), url.begin() + std::ptrdiff_t(colon), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    });
}

} // namespace

std::string TParser::RemoteUrlReason(const std::string& url) {
    // Tested before the scheme, because a url with "://" has one too and would get the other
    // message.
    if (url.find("://") != npos) return "This VRML parser can not retreive online prototypes.";
    if (HasScheme(url)) return "The prototype url " + url + " names no local file.";
    return "";
}

// Gives the external prototype the body that a url names in a local file under the model's
// folder. Nothing when it did; why the url was passed over otherwise (empty when it names the
// model's own file).
std::optional<std::string> TParser::LinkExternal(const std::string& url) {
    std::string name = NewPrototype_->Name(), file = url;
    // "lib.wrl#Tree" asks for Tree in lib.wrl; without a '#' the prototype's own name is looked
    // for. "#Tree" alone names no file and is passed over.
    if (const std::size_t hash = url.find('#'); hash != npos) {
        name = url.substr(hash + 1);
        file = url.substr(0, hash);
    }
    if (file.empty()) return "";
    const fs::path base = fs::absolute(fs::path(Scene_.FileName)).lexically_normal();
    const fs::path folder = base.parent_path();
    fs::path path(ResolvePath(file));
    if (path.is_relative()) path = fs::path(ResolvePath((folder / path).string()));
    // Normalising takes out ".." before the folder is compared, so "../x.wrl" is seen to lie
    // outside.
    path = fs::absolute(path).lexically_normal();
    // Compares whole path components, so a folder "models2" does not count as being inside
    // "models". The file is in the folder when every component of the folder was matched.
    const auto [end, rest] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    if (end != folder.end()) return "The prototype file " + file + " is not in the folder of the model.";
    if (path == base) return "";
    std::error_code error;
    if (!fs::exists(path, error)) return "File " + path.string() + " does not exits.";
    // A file in the chain is still being loaded further out, and loading it again would not end.
    // This stops the load instead of trying the next url.
    if (std::find(Chain_.begin(), Chain_.end(), path.string()) != Chain_.end())
        Fail("The prototype file " + file + " refers back to a file that uses it.");
    // The outermost file has an empty chain and each level adds one entry, so the ninth file in a
    // row may not load another.
    if (Chain_.size() >= kMaxChain) Fail("Prototype files refer to one another too deeply.");
    TVRMLLoadChain chain = Chain_;
    chain.push_back(base.string());
    TVRML other;
    LoadVRMLFile(other, path.string(), chain);
    // The prototype found belongs to the local scene, which is gone when this returns, so linking
    // must not keep pointers into it.
    NewPrototype_->LinkExternal(other.FindPrototype(name));
    return std::nullopt;
}

// ---- routes and script fields

void TParser::Route() {
    // The three words, as in "A.x TO B.y", may be spread over several lines.
    if (!Words_.Complete()) {
        StartWords(3, kWordEnd);
        return;
    }
    const std::vector<std::string> words = std::move(Words_.Words);
    ClearWords();
    if (words[1] != "TO") Fail("Expecting 'TO' in route statement but got '" + words[1] + "'.");
    VRMLRoute route;
    RouteEnd(words[0], "Expecting begin of route definition, but found '", route.FromNode, route.FromEvent,
             route.FromProperty);
    RouteEnd(words[2], "Expecting end of route definition, but found '", route.ToNode, route.ToEvent, route.ToProperty);
    (CurrentPrototype_ != nullptr ? CurrentPrototype_->Routes : Scene_.Routes).push_back(route);
    Pop();
}

void TParser::RouteEnd(const std::string& word, const char* message, TVRMLNode*& node, std::uint8_t& event,
                       std::int32_t& property) const {
    const std::size_t dot = word.find('.');
    if (dot == npos) Fail(message + word + "'.");
    const std::string nodeName = word.substr(0, dot), eventName = word.substr(dot + 1);
    // Both ends are resolved as soon as the statement is read, so a route has to come after the
    // nodes it names.
    node = ScopeFindNode(nodeName);
    if (node == nullptr) Fail("Could not find node with name '" + nodeName + "'.");
    std::string baseName = eventName;
    event = 2;
    if (eventName.starts_with("set_")) {
        event = 0;
        baseName = eventName.substr(4);
    } else if (eventName.ends_with("_changed")) {
        event = 1;
        baseName = eventName.substr(0, eventName.size() - 8);
    }
    // The full name is tried first, since a field may really be called "set_something". Only then
    // is the bare name tried: "value_changed" has 13 characters, and the first 5 give "value".
    property = node->PropertyIndex(eventName);
    if (property < 0 && event != 2) property = node->PropertyIndex(baseName);
    if (property < 0) Fail("Could not find property on node  with name '" + node->Description() + "'.");
}

void TParser::ScriptFields() {
    if (!Words_.Complete()) {
        StartWords(3, kWordEnd);
        return;
    }
    // The words are the field's kind, its type and its name; a value, if the kind has one, follows
    // and is read by FieldBegins.
    const std::vector<std::string> words = std::move(Words_.Words);
    ClearWords();
    const VRMLFieldKind kind = StrToVRMLFieldKind(words[0]);
    const VRMLDataType type = StrToVRMLDataType(words[1]);
    // The fixed type is shared by other nodes, so the node gets a copy of its own before the first
    // field is added. Its name is emptied so that a search by type name does not come upon it.
    if (!CurrentNode_->UserDefined) {
        VRMLNodeDefinition copy = *CurrentNode_->Definition();
        copy.Name.clear();
        CurrentNode_->DefinitionIndex = Scene_.AddNodeDefinition(copy);
        CurrentNode_->UserDefined = true;
    }
    CurrentField_ = AddVRMLFieldDefinition(OwnDefinition(*CurrentNode_),
                                           MakeVRMLFieldDefinition(words[2], type, VRMLValue(), "", kind));
    // The property has to exist before FieldBegins runs, because that call may already store the
    // value under the new field's name.
    AddNewProperties(*CurrentNode_);
    if (kind == VRMLFieldKind::field || kind == VRMLFieldKind::exposedField) {
        FieldBegins();
    } else if (CurrentPrototype_ != nullptr) {
        // An event may be mapped to the prototype's own ("IS"). The check returns to an entry that
        // only steps back to the node's fields: GetNodeValue without a pending node field does that.
        Push(State::GetNodeValue);
        State_ = State::PrototypePropertyMappingCheck;
    } else {
        // An event outside a prototype has neither value nor mapping, so reading goes back to the
        // node's fields.
        Pop();
    }
}

} // namespace

// The names are picked by position: a state added to the enumeration needs its name at the same
// place in the array. The index is not checked.
const char* VRMLParserStateName(TVRMLParserState state) { return kStateNames[static_cast<int>(state)]; }

namespace {

void LoadVRMLStream(TVRML& scene, std::istream& in, std::uintmax_t size, const std::string& fileName,
                    const TVRMLLoadChain& chain) {
    // Nothing of the file before stays: its nodes, routes and the node types it declared.
    scene.Clear();
    // Set before parsing, since error messages and the search for prototype files both use it.
    // After an error the scene keeps what was read up to there.
    scene.FileName = fileName;
    scene.Version = 0;
    TParser(scene, chain).Load(in, size);
}

} // namespace

namespace {

// A gzip-compressed file read through zlib as a stream of its text, a block at a time.
class TGzipBuffer : public std::streambuf {
public:
    explicit TGzipBuffer(const std::string& fileName) : File_(gzopen(fileName.c_str(), "rb")) {}
    ~TGzipBuffer() override {
        if (File_) gzclose(File_);
    }
    // The buffer owns the zlib handle; a copy would close it a second time.
    TGzipBuffer(const TGzipBuffer&) = delete;
    TGzipBuffer& operator=(const TGzipBuffer&) = delete;
    bool IsOpen() const { return File_ != nullptr; }

protected:
    int_type underflow() override {
        if (!File_) return traits_type::eof();
        // Returns the number of unpacked bytes, 0 at the end of the data and a negative number on
        // an error.
        const int got = gzread(File_, Block_, sizeof Block_);
        if (got < 0) {
            int code = Z_OK;
            const char* message = gzerror(File_, &code);
            throw EVRML(std::string("The compressed file is damaged: ") + (message ? message : "read error") + ".");
        }
        if (got == 0) return traits_type::eof();
        setg(Block_, Block_, Block_ + got);
        // The conversion keeps a byte of 0xFF from being taken for the end of the stream.
        return traits_type::to_int_type(Block_[0]);
    }

private:
    gzFile File_;
    char Block_[1 << 16];
};

bool IsGzip(std::istream& in) {
    char magic[2] = {};
    in.read(magic, 2);
    const bool gzip = in.gcount() == 2 && static_cast<unsigned char>(magic[0]) == 0x1F && static_cast<unsigned char>(magic[1]) == 0x8B;
    // A file shorter than two bytes leaves the stream in a failed state in which it would not
    // seek. The flags are cleared first, so that reading starts again at the first byte.
    in.clear();
    in.seekg(0);
    return gzip;
}

// The text's length that a gzip file records at its end (modulo 4 GB), for the progress.
std::uintmax_t GzipTextSize(std::istream& in, std::uintmax_t fileSize) {
    // A size of 0 makes the parser report no progress; nothing else depends on it.
    if (fileSize < 18) return 0;
    unsigned char tail[4] = {};
    in.seekg(static_cast<std::streamoff>(fileSize - 4));
    in.read(reinterpret_cast<char*>(tail), 4);
    in.clear();
    // The lowest byte comes first: 00 01 00 00 is 256. Each byte is widened before the shift,
    // because shifting a large top byte by 24 could overflow an int.
    return std::uintmax_t(tail[0]) | std::uintmax_t(tail[1]) << 8 | std::uintmax_t(tail[2]) << 16 | std::uintmax_t(tail[3]) << 24;
}

} // namespace

void LoadVRMLFile(TVRML& scene, const std::string& fileName, const TVRMLLoadChain& chain) {
    std::error_code error;
    if (!fs::exists(fileName, error)) throw EVRML("File " + fileName + " does not exits.");
    std::ifstream in(fileName, std::ios::binary);
    const std::uintmax_t size = fs::file_size(fileName, error);
    // An empty file is refused with the same message as one that cannot be opened.
    if (!in || error || size == 0) throw EVRML("Could not open file " + fileName + ".");
    // VRML97 allows files compressed with gzip; they are read through zlib.
    if (IsGzip(in)) {
        // Read while the plain stream is still open; afterwards the file is opened anew by zlib.
        const std::uintmax_t textSize = GzipTextSize(in, size);
        in.close();
        // Declared before the stream that reads from it, so it is destroyed after that stream.
        TGzipBuffer buffer(fileName);
        if (!buffer.IsOpen()) throw EVRML("Could not open file " + fileName + ".");
        std::istream text(&buffer);
        text.exceptions(std::ios::badbit); // a damaged stream's error reaches the reader
        LoadVRMLStream(scene, text, textSize, fileName, chain);
        return;
    }
    LoadVRMLStream(scene, in, size, fileName, chain);
}

void LoadVRMLText(TVRML& scene, std::string_view text, const std::string& fileName) {
    // The file name is not opened here: it serves for messages and as the place from which
    // prototype files are looked for.
    std::istringstream in{std::string(text)};
    LoadVRMLStream(scene, in, text.size(), fileName, {});
}

void TVRML::LoadFromFile(const std::string& fileName) { LoadVRMLFile(*this, fileName, {}); }

} // namespace kq::vrml
