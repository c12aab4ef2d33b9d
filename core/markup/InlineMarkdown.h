#pragma once

#include "markup/TextRun.h"

#include <QList>
#include <QString>

namespace doduvadiv {

// The inline part of Markdown for one block's text: CommonMark's inline rules
// (backslash escapes, code spans, emphasis and strong emphasis by delimiter runs,
// inline links, autolinks, entities) plus strikethrough with "~" or "~~". An
// image, "![alt](address)", shows as its alt text linked to its address. Block
// syntax stays literal and every space and line break is kept; raw HTML stays
// text. Never fails and runs in time linear in the text. Pure; any thread.
class InlineMarkdown {
public:
    enum class Links {
        Openable, // links to anything but http, https and mailto keep their label as plain text
        Any,      // every destination kept as written
    };

    // Adjacent runs of the same format are merged; no run is empty.
    static QList<TextRun> runs(const QString &text, Links links = Links::Openable);
    static QString plainText(const QString &text);

    // http, https and mailto, in any case.
    static bool isOpenable(const QString &destination);
};

} // namespace doduvadiv
