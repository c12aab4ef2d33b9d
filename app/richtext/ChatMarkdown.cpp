/*
 * Rewrites block markers line by line into inline text, then hands the whole reply to the
 * rich-text renderer as one paragraph.
 */
#include "richtext/ChatMarkdown.h"

#include "base/Text.h"

namespace doduvadiv::app::ChatMarkdown {

namespace {
// "  - item" becomes "  • item", keeping its leading spaces, and "## Title" becomes "**Title**". A
// bullet marker includes its space, so a line that opens with "**bold**" is not taken for a list
// item. Lines of other kinds are returned unchanged, indentation included.
QString rewrite(const QString &line) {
    const QString trimmed = Text::trimmedHorizontal(line);
    qsizetype indent = 0;
    while (indent < line.size() && line[indent] == QLatin1Char(' '))
        ++indent;
    for (const char *marker : {"* ", "- ", "+ "})
        if (trimmed.startsWith(QLatin1String(marker)))
            return line.left(indent) + QStringLiteral("• ") + trimmed.mid(2);
    if (trimmed.startsWith(QLatin1Char('#'))) {
        qsizetype hashes = 0;
        while (hashes < trimmed.size() && trimmed[hashes] == QLatin1Char('#'))
            ++hashes;
        QString rest = trimmed.mid(hashes);
        while (!rest.isEmpty() && (rest.front() == QLatin1Char(' ') || rest.front() == QLatin1Char('\t')))
            rest.remove(0, 1);
        while (!rest.isEmpty() && (rest.back() == QLatin1Char(' ') || rest.back() == QLatin1Char('\t')))
            rest.chop(1);
        return QStringLiteral("**") + rest + QStringLiteral("**");
    }
    return line;
}
} // namespace

QString prepare(const QString &text) {
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines)
        line = rewrite(line);
    return lines.join(QLatin1Char('\n'));
}

// The scale is relative to the renderer's 14 px text, which brings it to 12.5 px.
RichText::Content render(const QString &text) {
    // One paragraph keeps every line break; inline runs carry the styling.
    return RichText::attributed({Markdown::Block::paragraph(prepare(text))}, 12.5 / 14.0, NamedColor::Label);
}

} // namespace doduvadiv::app::ChatMarkdown
