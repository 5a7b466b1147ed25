/*
 * Converts a smart edit's value between its text and the pieces shown for editing. Parsing splits
 * the leading comment into a code pattern and a template, and the template is then cut into runs.
 * Building reverses this, numbering parameter runs from left to right to fill the pattern's
 * placeholders.
 */
#include "guibuilder/core/kinds/smart_template.h"

namespace kq::gui {

TSmartEntry SplitSmartEntry(const std::string& entry) {
    const std::size_t bar = entry.find('|');
    if (bar == std::string::npos) return {entry, ""};
    return {entry.substr(0, bar), entry.substr(bar + 1)};
}

TSmartEntry ParseSmartValue(const std::string& text, std::string& code) {
    code = text;
    const std::size_t open = text.find("{.");
    const std::size_t close = text.find(".}");
    // Plain code such as "x+1" becomes pattern "~1" with template "~x+1~", so the whole text is
    // editable.
    if (open == std::string::npos && close == std::string::npos) return {"~1", "~" + text + "~"};
    if (close != std::string::npos) code = text.substr(close + 2);
    const std::size_t from = open == std::string::npos ? 0 : open + 2;
    // A ".}" that starts before the content is ignored here, which keeps the length below from
    // wrapping around.
    const std::size_t to = close == std::string::npos || close < from ? text.size() : close;
    return SplitSmartEntry(text.substr(from, to - from));
}

std::vector<TTemplateRun> TemplateRuns(const std::string& templateText) {
    std::vector<TTemplateRun> runs;
    bool parameter = false;
    for (char c : templateText) {
        if (c == '~') {
            parameter = !parameter;
            continue;
        }
        // Runs start only at a character, so "a~~b" gives the single run "ab".
        if (runs.empty() || runs.back().Parameter != parameter) runs.push_back({"", parameter});
        runs.back().Text += c;
    }
    return runs;
}

std::string WithoutComments(const std::string& text) {
    std::string kept;
    int depth = 0;
    for (char c : text) {
        if (c == '{')
            ++depth;
        else if (c == '}' && depth > 0)
            --depth;
        else if (depth == 0)
            kept += c;
    }
    return kept;
}

// The last character is not scanned: every template ends in two blanks that absorb it.
std::string SmartValueText(const std::string& name, const std::vector<TTemplateRun>& runs) {
    std::string skeleton;
    std::vector<std::string> parameters;
    std::size_t total = 0;
    for (const TTemplateRun& run : runs)
        total += run.Text.size();
    std::size_t scanned = 0;
    bool inParameter = false;
    for (const TTemplateRun& run : runs) {
        for (char c : run.Text) {
            if (++scanned >= total) break;
            if (run.Parameter != inParameter) {
                skeleton += '~';
                if (run.Parameter) parameters.emplace_back();
                inParameter = run.Parameter;
            }
            skeleton += c;
            if (run.Parameter) parameters.back() += c;
        }
    }
    if (inParameter) skeleton += '~';
    std::string code = WithoutComments(name);
    // Highest number first, or "~1" would also match the start of "~12".
    for (std::size_t n = parameters.size(); n >= 1; --n) {
        const std::string placeholder = "~" + std::to_string(n);
        for (std::size_t at = code.find(placeholder); at != std::string::npos;
             at = code.find(placeholder, at + parameters[n - 1].size()))
            code.replace(at, placeholder.size(), parameters[n - 1]);
    }
    // Pattern "f(~1)" with runs "Call ", parameter "x" and two blanks gives "{.f(~1)|Call ~x~
    // .}f(x)".
    return "{." + WithoutComments(name) + "|" + WithoutComments(skeleton) + ".}" + code;
}

} // namespace kq::gui
