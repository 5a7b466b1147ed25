/*
 * Writes a script node tree back as source text and records where in that text each node stands. A
 * first walk measures the nodes and decides which calls are spread over several lines; a second
 * walk writes the text and the records using those decisions. AttachDebugNodeInfo stores the
 * result at the root of a statement, so that its nodes share one rendering, and FindDisplayRecord
 * then finds the position of a single node in it.
 */
#include "kernel/authoring/statement_text.h"

#include <algorithm>
#include <unordered_map>

#include "kernel/base/number_text.h"
#include "kernel/script/interpreter.h"

namespace kq {

namespace {

// A node without any of the constant or variable flags counts as a call, even when it has no
// parameters.
bool IsCall(const TScriptNode& node) {
    return (node.Flags & (kNodeNumber | kNodeText | kNodeVariable)) == 0;
}

std::string WithoutLeadingBlank(std::string name) {
    if (!name.empty() && name.front() == ' ') name.erase(0, 1);
    return name;
}

// A text constant in brackets, every line break (CR, LF or CR LF) written as CR LF.
std::string TextConstant(const std::string& text) {
    std::string result = "[";
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            result += "\r\n";
            // Skips the LF of a CR LF pair, which would otherwise yield a second line break.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            result += text[i];
        }
    }
    return result + "]";
}

// Serves for one rendering only, as Render moves the text and the records out of the writer.
class TStatementWriter {
public:
    explicit TStatementWriter(const TInterpreter* interpreter) : fInterpreter(interpreter) {}

    TDebugNodeInfo Render(const TScriptNode* top) {
        // Measure has to run first: Write looks up the layout of every call with parameters, and
        // at() throws when it is absent.
        Measure(*top, 1);
        Write(*top, 1);
        fInfo.SourceText = std::move(fText);
        return std::move(fInfo);
    }

private:
    struct TLayout {
        int OneLineLength = 0;
        bool MultiLine = false;
    };

    std::string Name(const TScriptNode& node) const {
        return fInterpreter != nullptr ? WithoutLeadingBlank(fInterpreter->FunctionName(node.FunctionId)) : "";
    }

    std::string Leaf(const TScriptNode& node) const {
        if (node.Flags & kNodeNumber) return FormatShortest(node.Value);
        if (node.Flags & kNodeText) return TextConstant(node.Text);
        if (node.Flags & kNodeVariable) return node.Variable ? WithoutLeadingBlank(node.Variable->Name) : "";
        return Name(node);
    }

    // The one-line length of every node and whether it is written over several lines.
    const TLayout& Measure(const TScriptNode& node, int depth) {
        TLayout layout;
        if (!IsCall(node) || node.Params.empty()) {
            const std::string text = Leaf(node);
            layout.OneLineLength = static_cast<int>(text.size());
            // A line break inside a text constant makes the node multi-line, and the calls around
            // it inherit this whatever their length.
            layout.MultiLine = (node.Flags & kNodeText) && node.Text.find_first_of("\r\n") != std::string::npos;
        } else {
            // The name, the opening parenthesis, and one character per parameter: n - 1 commas and
            // the closing parenthesis. "Add(1,2)" is 3 + 1 + 2, plus 2 for the parameters, which
            // makes 8.
            layout.OneLineLength = static_cast<int>(Name(node).size()) + 1 + static_cast<int>(node.Params.size());
            for (const TScriptNode* param : node.Params) {
                const TLayout& inner = Measure(*param, depth + 1);
                layout.OneLineLength += inner.OneLineLength;
                layout.MultiLine = layout.MultiLine || inner.MultiLine;
            }
            // Depth is added because a nested call on a line of its own is indented by depth - 1
            // blanks.
            layout.MultiLine = layout.MultiLine || layout.OneLineLength + depth > kStatementLineWidth;
        }
        // References to the elements of an unordered_map survive a rehash, so the returned one
        // stays valid while further nodes are measured.
        return fLayouts[&node] = layout;
    }

    void Write(const TScriptNode& node, int depth) {
        // An index is kept instead of a reference, because the nested calls append to Records and
        // may move its storage. Adding the record before the parameters puts a parent ahead of its
        // children.
        const std::size_t index = fInfo.Records.size();
        fInfo.Records.push_back({&node, static_cast<int>(fText.size()), 0, 0});
        if (!IsCall(node) || node.Params.empty()) {
            fText += Leaf(node);
        } else {
            const std::string name = Name(node);
            fText += name + "(";
            const bool multiLine = fLayouts.at(&node).MultiLine;
            for (std::size_t i = 0; i < node.Params.size(); ++i) {
                // Parameters are indented one blank further than their call, and the closing
                // parenthesis returns to the column where the call's name starts.
                if (multiLine) fText += "\n" + std::string(depth, ' ');
                Write(*node.Params[i], depth + 1);
                if (i + 1 < node.Params.size()) fText += ",";
            }
            if (multiLine) fText += "\n" + std::string(depth - 1, ' ');
            fText += ")";
            fInfo.Records[index].NameLength = static_cast<int>(name.size());
        }
        TDisplayRecord& record = fInfo.Records[index];
        record.TextLength = static_cast<int>(fText.size()) - record.Start;
        // A leaf has no part besides its name, so NameLength spans its whole text, brackets of a
        // text constant included.
        if (!IsCall(node) || node.Params.empty()) record.NameLength = record.TextLength;
    }

    const TInterpreter* fInterpreter;
    std::unordered_map<const TScriptNode*, TLayout> fLayouts;
    std::string fText;
    TDebugNodeInfo fInfo;
};

} // namespace

TDebugNodeInfo RenderStatement(const TInterpreter* interpreter, const TScriptNode* top) {
    return TStatementWriter(interpreter).Render(top);
}

// Returns null for a missing node or one with neither the linked nor the debug record flag.
// Otherwise it climbs to the topmost parent and renders from there, whichever node of the
// statement was passed.
TDebugNodeInfo* AttachDebugNodeInfo(TScriptNode* node, const TInterpreter* interpreter) {
    if (node == nullptr || !(node->Flags & (kNodeLinked | kNodeDebugRecord))) return nullptr;
    while (node->Parent != nullptr)
        node = node->Parent;
    // An existing rendering is reused as it is, so a later call with another interpreter does not
    // change the text.
    if (!node->DebugInfo) node->DebugInfo = std::make_unique<TDebugNodeInfo>(RenderStatement(interpreter, node));
    node->Flags |= kNodeLinked | kNodeDebugRecord;
    return node->DebugInfo.get();
}

// Compares node addresses, not contents. The result points into info.Records and is valid only as
// long as that vector is neither changed nor destroyed; a node outside the rendered tree gives
// null.
const TDisplayRecord* FindDisplayRecord(const TDebugNodeInfo& info, const TScriptNode* node) {
    const auto found = std::find_if(info.Records.begin(), info.Records.end(),
                                    [node](const TDisplayRecord& record) { return record.Node == node; });
    return found != info.Records.end() ? &*found : nullptr;
}

} // namespace kq
