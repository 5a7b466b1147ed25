#pragma once
// The record texts in which menus, trees, status bars and code lists keep their items: records
// from SEP "objectstart" SEP to SEP "objectend", each field "name:" value SEP, where SEP is the
// character with code 1.

#include <string>
#include <vector>

namespace kq::gui {

inline constexpr char kRecordSeparator = '\x01';

// The records of Text in order (the first character is dropped; records without both markers
// are skipped).
std::vector<std::string> SplitRecords(const std::string& text);
// The value of field Name in a record; empty when the record has none.
std::string RecordField(const std::string& record, const std::string& name);

// Builds one record field by field.
class TRecordWriter {
public:
    TRecordWriter();
    void Field(const std::string& name, const std::string& value);
    void FieldIfSet(const std::string& name, const std::string& value) {
        if (!value.empty()) Field(name, value);
    }
    std::string Close() { return Text_ + "objectend"; }

private:
    std::string Text_;
};

// The code items of a code-items text, empty ones skipped; and back (one record per non-empty
// code, nothing for an empty list).
std::vector<std::string> ReadCodeItems(const std::string& text);
std::string WriteCodeItems(const std::vector<std::string>& codes);

// The code list of a shadow combo box and of the "Edit Codeitems" window.
class TCodeListContainer {
public:
    // Replaces the list by the codes read from Text; the text is consumed.
    void ReadCodeItems(std::string& text);
    // Appends the records of all non-empty codes to Text.
    void WriteCodeItems(std::string& text) const;
    void AssignItems(const std::vector<std::string>& strings) { Items = strings; }
    std::vector<std::string> Items;
};

// The lines of a list text (CR LF, CR or LF end a line); and the text of lines, each ended by CR LF.
std::vector<std::string> Lines(const std::string& text);
std::string JoinLines(const std::vector<std::string>& lines);

} // namespace kq::gui
