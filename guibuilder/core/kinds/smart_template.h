#pragma once
// The templates of the smart edit: an entry is a code pattern (its name, with placeholders "~1",
// "~2", ...), "|" and a template text whose parameter parts stand between "~". A value carries
// its template in a leading script comment "{." entry ".}" followed by the code.

#include <string>
#include <vector>

namespace kq::gui {

struct TTemplateRun {
    std::string Text;
    bool Parameter = false;
    bool operator==(const TTemplateRun&) const = default;
};

struct TSmartEntry {
    std::string Name, Template;
};

// The entry a value text carries and its code; a text without the comment is one parameter.
TSmartEntry ParseSmartValue(const std::string& text, std::string& code);
// "Name|Template" split at the first "|".
TSmartEntry SplitSmartEntry(const std::string& entry);
// The template as runs of template text and parameter text ("~" switches, and is not shown).
std::vector<TTemplateRun> TemplateRuns(const std::string& templateText);
// The value text of a template shown as Runs: its comment and the code made from Name.
std::string SmartValueText(const std::string& name, const std::vector<TTemplateRun>& runs);
// Everything between a "{" and its matching "}" removed, nesting counted.
std::string WithoutComments(const std::string& text);

} // namespace kq::gui
