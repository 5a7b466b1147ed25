#pragma once
// One node of a compiled Q7 Script call tree, and the source text that owns a tree.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kq {

struct TScriptNode;
struct TScriptVariable;

// The routine of a built-in: (parameter count, node of the call, result text) to a number.
using TBuiltinFunction = long double (*)(int paramCount, TScriptNode* node, std::string& result);

// Node flags.
enum : std::uint8_t {
    kNodeNumber = 0x01,           // number constant
    kNodeText = 0x02,             // text constant
    kNodeVariable = 0x04,         // variable reference
    kNodeInUse = 0x10,            // a waiting statement holds this node; it must not be freed now
    kNodeReleaseRequested = 0x20, // freed while in use: the holder frees it when the wait ends
    kNodeLinked = 0x40,           // carries a link word (parent, or the debugger's record on a root)
    kNodeDebugRecord = 0x80,      // the debugger has attached its display record to this root
    // Flags by which a statement or the debugger holds on to a tree beyond its evaluation.
    kNodeHoldFlags = kNodeInUse | kNodeReleaseRequested | kNodeDebugRecord,
};

// The flags of a node, read as a byte. Every write that sets a hold flag a node did not have counts
// in Holds(), so that a keeper of trees knows with one number that none of its nodes took one since
// it last looked, without walking them. Script trees are used by one thread at a time.
class TNodeFlags {
public:
    constexpr TNodeFlags(std::uint8_t bits = 0) : fBits(bits) {}
    TNodeFlags(const TNodeFlags& other) = default;
    TNodeFlags& operator=(const TNodeFlags& other) { return *this = other.fBits; }
    TNodeFlags& operator=(std::uint8_t bits) {
        if (bits & ~fBits & kNodeHoldFlags) ++sHolds;
        fBits = bits;
        return *this;
    }
    TNodeFlags& operator|=(std::uint8_t bits) { return *this = static_cast<std::uint8_t>(fBits | bits); }
    TNodeFlags& operator&=(std::uint8_t bits) {
        fBits &= bits;
        return *this;
    }
    constexpr operator std::uint8_t() const { return fBits; }

    static std::uint64_t Holds() { return sHolds; }

private:
    std::uint8_t fBits;
    static inline std::uint64_t sHolds = 0;
};

// Where one node of a statement stands in the statement's text: its start, the length of its
// function name (of its whole text when it is no call) and of its whole text with its parameters.
struct TDisplayRecord {
    const TScriptNode* Node = nullptr;
    int Start = 0;
    int NameLength = 0;
    int TextLength = 0;
};

// The debugger's display record of a root node: the statement's source text and the text span
// of the node shown, with one record per node of the tree in the order of the text.
struct TDebugNodeInfo {
    std::string SourceText;
    int SpanStart = 0;
    int SpanLength = 0;
    std::vector<TDisplayRecord> Records;
};

struct TScriptNode {
    TNodeFlags Flags;
    std::uint8_t ParamCount = 0;
    std::uint16_t FunctionId = 0;              // 1..1287 built-ins, above that user functions, 0 unresolved
    TBuiltinFunction Routine = nullptr;        // call nodes: the function-table entry at compile time
    TScriptVariable* Variable = nullptr;       // variable references
    std::vector<TScriptNode*> Params;          // call nodes
    double Value = 0;                          // number constants
    std::uint32_t Generation = 0;              // calls of user functions: the registry generation of the id
    std::string Text;                          // text constants
    TScriptNode* Parent = nullptr;             // link word of a parameter node (kNodeLinked)
    std::unique_ptr<TDebugNodeInfo> DebugInfo; // link word of a root node (kNodeDebugRecord)
};

using PScriptNode = TScriptNode*;

// Frees a tree and sets the pointer to nil. A node in use only gets kNodeReleaseRequested.
void FreeExprNode(PScriptNode& node);

// A source text with its compiled call tree, owned together: trigger code, expression attributes
// and the bodies of user-defined functions.
struct TExpression {
    std::string Text;
    PScriptNode Code = nullptr;
};

// Empties the text and drops the compiled code reference without freeing the code.
void ClearExpression(TExpression& expression);

} // namespace kq
