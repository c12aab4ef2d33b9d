#pragma once

#include "richtext/RichText.h"

namespace doduvadiv::app {

// Light Markdown for short chat replies: "-", "*" and "+" lines become "•"
// lines, "#" headings become bold lines, and the rest keeps its line breaks
// with inline styling only (no block syntax). Never fails. Main thread.
namespace ChatMarkdown {
// The text with bullets and headings rewritten, before inline parsing.
QString prepare(const QString &text);
// Formatted text at 12.5 px.
RichText::Content render(const QString &text);
} // namespace ChatMarkdown

} // namespace doduvadiv::app
