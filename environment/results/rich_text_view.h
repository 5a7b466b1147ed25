#pragma once
// Rich text documents shown in and taken from Qt text documents.

#include <QTextDocument>

#include "kernel/documents/rich_text.h"

namespace kq {

// Replaces the content of Target with Document; runs without a font or size take Target's.
void ShowRichDocument(const TRichDocument& document, QTextDocument& target);

// The paragraphs and runs of Source; a line separator inside a paragraph starts a new one.
TRichDocument RichDocumentOf(const QTextDocument& source);

} // namespace kq
