/*
 * Keeps a bounded queue of trace lines, numbered on request, with the last error and the flash
 * colour beside it.
 */
#include "environment/run/trace_lines.h"

namespace kq {

const std::string& TTraceLines::Add(const std::string& text, bool highlight) {
    Lines_.push_back(Numbering_ ? std::to_string(++Counter_) + " " + text : text);
    while (static_cast<int>(Lines_.size()) > Limit_) Lines_.pop_front();
    if (highlight) {
        LastError_ = text;
        // The first error turns the background yellow, the next aqua, then yellow again.
        Background_ = Background_ == kTraceYellow ? kTraceAqua : kTraceYellow;
    }
    return Lines_.back();
}

void TTraceLines::SetLimit(int limit) {
    Limit_ = limit < 1 ? 1 : limit;
    while (static_cast<int>(Lines_.size()) > Limit_) Lines_.pop_front();
}

std::string TTraceLines::Text() const {
    std::string text;
    for (const std::string& line : Lines_) text += line + "\r\n";
    return text;
}

} // namespace kq
