/*
 * Cuts connect tags out of an answer, collects their names and tidies the text that remains.
 */
#include "records/ConnectTags.h"

#include "base/Text.h"

namespace doduvadiv::ConnectTags {

Split split(const QString &input) {
    static const QString open = QStringLiteral("<connect>");
    static const QString close = QStringLiteral("</connect>");
    Split out;
    QString text = input;
    while (true) {
        const qsizetype start = Text::find(text, open);
        if (start < 0)
            break;
        const qsizetype end = Text::find(text, close, start + open.size());
        // An opening tag without its end hides everything after it, as its name may still be
        // arriving.
        if (end < 0) {
            text.truncate(start);
            break;
        }
        const QString name = Text::trimmed(text.mid(start + open.size(), end - start - open.size()));
        if (!name.isEmpty() && !out.names.contains(name))
            out.names.append(name);
        // Removing the tag lets the next search start from the front again; blank or repeated
        // names are removed without being listed.
        text.remove(start, end + close.size() - start);
    }
    // A tag cut off at the end of a streamed reply never shows.
    for (qsizetype n = std::min<qsizetype>(text.size(), open.size() - 1); n >= 1; --n) {
        if (text.endsWith(QStringView(open).left(n))) {
            text.chop(n);
            break;
        }
    }
    static const QString threeBreaks = QStringLiteral("\n\n\n");
    if (Text::find(text, threeBreaks) >= 0)
        text.replace(threeBreaks, QStringLiteral("\n\n"));
    out.visible = Text::trimmed(text);
    return out;
}

} // namespace doduvadiv::ConnectTags
