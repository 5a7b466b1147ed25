#pragma once
// Text templates: ordinary text with script blocks written ".[" code "].", each replaced by the
// value of its code when the template is expanded.

#include <string>

namespace kq {

// Result := Text with every script block replaced by the text result of its code run as a command,
// or by its number when that text is empty. Nested ".[" only raise the depth (the inner markers stay
// part of the outer block's code); every "]." lowers it, also outside a block; a block still open at
// the end is dropped. On an error other than the debugger's abort, language text 3526 and the text
// are reported and Result is left unchanged.
void ExpandTextTemplate(const std::string& text, std::string& result);

// When InputFile exists: its whole text (the compressed text form is decompressed), expanded,
// written to OutputFile followed by a line break. Errors other than the debugger's abort report
// language text 3527 and InputFile. A missing InputFile does nothing.
void ExpandTemplateFile(const std::string& inputFile, const std::string& outputFile);

} // namespace kq
