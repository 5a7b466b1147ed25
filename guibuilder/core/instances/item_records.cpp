/*
 * Packs item lists into one separator-delimited text and unpacks them again. Writing puts fields
 * between an opening and a closing marker; reading first cuts the text into records, then looks a
 * field up inside a single record. The code list container uses both directions, and two separate
 * helpers convert between a text and its lines.
 */
#include "guibuilder/core/instances/item_records.h"

namespace kq::gui {

namespace {

const std::string kStart = std::string("objectstart") + kRecordSeparator;
const std::string kEnd = std::string(1, kRecordSeparator) + "objectend";

} // namespace

std::vector<std::string> SplitRecords(const std::string& text) {
    std::vector<std::string> records;
    if (text.empty()) return records;
    std::string rest = text.substr(1);
    if (!rest.empty() && rest.back() != kRecordSeparator) rest += kRecordSeparator;
    std::size_t at = 0;
    while (at < rest.size() && rest.substr(at) != std::string(1, kRecordSeparator)) {
        const std::size_t start = rest.find(kStart, at);
        const std::size_t end = start == std::string::npos ? std::string::npos : rest.find(kEnd, start);
        // An opening marker without a closing one ends the scan; the records found before it are
        // kept.
        if (end == std::string::npos) break;
        records.push_back(rest.substr(start, end + kEnd.size() - start));
        at = end + kEnd.size();
    }
    return records;
}

std::string RecordField(const std::string& record, const std::string& name) {
    // The leading separator ties the name to the start of a field, so a search for "code" does not
    // match inside "barcode:".
    const std::string key = kRecordSeparator + name + ":";
    const std::size_t found = record.find(key);
    if (found == std::string::npos) return {};
    const std::size_t from = found + key.size();
    const std::size_t to = record.find(kRecordSeparator, from);
    return record.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

TRecordWriter::TRecordWriter() : Text_(std::string(1, kRecordSeparator) + kStart) {}

void TRecordWriter::Field(const std::string& name, const std::string& value) {
    // The value is written unescaped and must not contain the separator, because RecordField ends
    // a value at the next one.
    Text_ += name + ":" + value + kRecordSeparator;
}

std::vector<std::string> ReadCodeItems(const std::string& text) {
    std::vector<std::string> codes;
    for (const std::string& record : SplitRecords(text))
        if (std::string code = RecordField(record, "code"); !code.empty()) codes.push_back(std::move(code));
    return codes;
}

std::string WriteCodeItems(const std::vector<std::string>& codes) {
    std::string text;
    for (const std::string& code : codes) {
        if (code.empty()) continue;
        TRecordWriter record;
        record.Field("code", code);
        text += record.Close();
    }
    return text;
}

void TCodeListContainer::ReadCodeItems(std::string& text) {
    // The gui:: is needed: inside the class the plain name finds this member, not the free
    // function.
    Items = gui::ReadCodeItems(text);
    text.clear();
}

void TCodeListContainer::WriteCodeItems(std::string& text) const {
    text += gui::WriteCodeItems(Items);
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            lines.push_back(line);
            line.clear();
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            line += text[i];
        }
    }
    // Only text after the last line end is added here: "a" CR LF gives one line, while "a" CR LF
    // CR LF gives "a" and an empty line.
    if (!line.empty()) lines.push_back(line);
    return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

} // namespace kq::gui
