#pragma once

#include "markup/Markdown.h"
#include "widgets/NamedColors.h"

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QList>
#include <QPalette>
#include <QString>

#include <memory>

class QTextCursor;
class QTextDocument;

namespace doduvadiv::app {

// Formatted text for the text views, built into a QTextDocument with cursor
// inserts only (model text never goes through an HTML or Markdown reader of
// Qt's). Views keep the `Content` they built from: two contents that compare
// equal give equal documents. Sizes are device-independent pixels times the
// caller's scale. Main thread (fonts and palettes).
class RichText {
public:
    struct Content {
        enum class Kind { Blocks, Message, Code };
        Kind kind = Kind::Blocks;
        QList<Markdown::Block> blocks {}; // blocks
        QString text {};                  // message (inline message markup) or code
        qreal scale = 1.0;                // blocks, code
        qreal size = 14.0;                // message font size
        NamedColor color = NamedColor::Label;
        bool operator==(const Content &other) const = default;
    };

    // Text blocks (heading, label, lists, paragraphs) with their spacing and indents;
    // other kinds add an empty line.
    static Content attributed(const QList<Markdown::Block> &blocks, qreal scale, NamedColor color);
    // Coloured for `palette` (a view's own, so a view switched to dark is
    // rebuilt dark), or for the application's.
    static std::unique_ptr<QTextDocument> document(const Content &content);
    static void build(QTextDocument &document, const Content &content);
    static void build(QTextDocument &document, const Content &content, const QPalette &palette);
    // Turns `document`, built from `from` in `palette`, into what `to` builds
    // by keeping the blocks they share at the start and building the rest:
    // a streamed reply grows at its end. False, and nothing changed, when
    // they share no block or are not both blocks of one scale and colour.
    static bool extend(QTextDocument &document, const Content &from, const Content &to, const QPalette &palette);

    // Inline Markdown at the cursor in `font` and `color`; code and links take their colours from `palette`.
    static void insertInline(QTextCursor &cursor, const QString &markdown, const QFont &font, const QColor &color);
    static void insertInline(QTextCursor &cursor, const QString &markdown, const QFont &font, const QColor &color,
                             const QPalette &palette);

    // Inline Markdown as escaped HTML for a label (table cells): bold, italic, code, strike, links.
    static QString inlineHTML(const QString &markdown);
    // A message in the inline message markup as RTF: bold, italic, strike, monospaced code, links.
    static QByteArray messageRTF(const QString &message, qreal size);
};

} // namespace doduvadiv::app
