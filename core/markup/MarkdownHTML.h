#pragma once

#include <QString>

namespace doduvadiv {

// A saved Markdown document as one self-contained HTML file: an article page, or
// a deck of fixed-size slides split at "---" lines that also print one per page.
// Text and attribute values are escaped, quotes included. Pure; any thread.
class MarkdownHTML {
public:
    static QString html(const QString &title, const QString &markdown, bool presentation);

    // Exposed for tests: one block's text with strong, em, code and web links.
    static QString inlineHTML(const QString &text);
    static QString escaped(const QString &text);
};

} // namespace doduvadiv
