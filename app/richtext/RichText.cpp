/*
 * Turns a Content into a QTextDocument through cursor inserts, and inline text into HTML or RTF
 * strings. A build empties the document, then one of three builders fills it according to the
 * content's kind. Inline markup is first parsed into runs, and each run's flags become a character
 * format, nested tags or an RTF group. For block content, block i of the list becomes text block i
 * of the document. Extending depends on that: it cuts the document after the last shared block and
 * lets the block builder carry on from that index.
 */
#include "richtext/RichText.h"

#include "markup/InlineMarkdown.h"
#include "markup/MarkdownHTML.h"
#include "markup/MessageMarkup.h"
#include "widgets/Fonts.h"

#include <QGuiApplication>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>

namespace doduvadiv::app {

using Block = Markdown::Block;
using Kind = Markdown::Block::Kind;

namespace {

// Replaces the colour's own alpha instead of multiplying it, so a colour that is already
// translucent ends at exactly `alpha`.
QColor atAlpha(QColor color, qreal alpha) {
    color.setAlphaF(float(alpha));
    return color;
}

QTextCharFormat charFormat(const QFont &font, const QColor &color) {
    QTextCharFormat format;
    format.setFont(font);
    format.setForeground(color);
    return format;
}

// Width kept for a list marker before scaling: 18 for one or two characters, 26 from three on.
// Text after markers of the same class therefore lines up.
qreal markerColumn(const QString &marker) { return marker.size() <= 2 ? 18 : 26; }

// Blocks from `first` on, the cursor at the end of the one before.
void buildBlocks(QTextCursor &cursor, const RichText::Content &content, const QPalette &palette, qsizetype first = 0) {
    const qreal s = content.scale;
    const QColor color = NamedColors::color(content.color, palette);
    const QColor secondary = NamedColors::color(NamedColor::SecondaryLabel, palette);
    const QFont body = Fonts::system(14 * s);
    for (qsizetype i = first; i < content.blocks.size(); ++i) {
        const Block &block = content.blocks[i];
        // An emptied document already holds one empty block, which content block 0 fills; only
        // later ones insert their own. Inserting for block 0 too would leave a blank line on top
        // and put every index off by one. The empty formats stop the previous block's margins and
        // font from carrying over.
        if (i > 0)
            cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        QTextBlockFormat format;
        format.setLineHeight(2 * s, QTextBlockFormat::LineDistanceHeight);
        format.setBottomMargin(8 * s);
        format.setTopMargin(0);
        // Hanging indent: the marker starts at `firstLine`, while the text and its wrapped lines
        // start at `head`. A level 1 bullet at scale 1 has firstLine 16 and head 16 + 18 = 34, so
        // the left margin is 34, the text indent -18 and the tab stop 18, which is 34 again from
        // the margin. It also halves the bottom margin, so it must run before the format is
        // applied.
        auto listIndents = [&](qreal firstLine, const QString &marker) {
            const qreal head = firstLine + markerColumn(marker) * s;
            format.setLeftMargin(head);
            format.setTextIndent(firstLine - head);
            // Qt measures tab stops from where the first line starts, not from the margin.
            format.setTabPositions({QTextOption::Tab(head - firstLine, QTextOption::LeftTab)});
            format.setBottomMargin(4 * s);
        };
        switch (block.kind) {
        case Kind::Heading: {
            const qreal size = block.level == 1 ? 22 : block.level == 2 ? 17 : 15;
            // The first block gets no top margin, so the text starts flush with the top. `i` is
            // the index in the whole content, also when building starts later, so an extended
            // document gets the same margins as a fresh one.
            format.setTopMargin(i == 0 ? 0 : 6 * s);
            format.setBottomMargin(4 * s);
            cursor.setBlockFormat(format);
            RichText::insertInline(cursor, block.text, Fonts::system(size * s, QFont::DemiBold), color, palette);
            break;
        }
        case Kind::Label:
            format.setTopMargin(i == 0 ? 0 : 4 * s);
            format.setBottomMargin(4 * s);
            cursor.setBlockFormat(format);
            RichText::insertInline(cursor, block.text, Fonts::system(13.5 * s, QFont::DemiBold), secondary, palette);
            break;
        case Kind::Bullet:
        case Kind::Task: {
            const QString marker = block.kind == Kind::Bullet ? QStringLiteral("\u2022")
                                   : block.done              ? QStringLiteral("\u2611")
                                                             : QStringLiteral("\u2610");
            listIndents(block.level * 16 * s, marker);
            cursor.setBlockFormat(format);
            // The tab carries the text from the marker to the stop set by listIndents. The marker
            // stays in the secondary colour even when the item's text is not.
            cursor.insertText(marker + u'\t', charFormat(body, secondary));
            RichText::insertInline(cursor, block.text, body,
                                   block.kind == Kind::Task && block.done ? secondary : color, palette);
            break;
        }
        case Kind::Numbered:
            // Numbered items start at the margin, and the length of the number picks the column:
            // at scale 1 the text begins at 18 for a two-character number and at 26 for a
            // three-character one.
            listIndents(0, block.number);
            cursor.setBlockFormat(format);
            cursor.insertText(block.number + u'\t', charFormat(body, secondary));
            RichText::insertInline(cursor, block.text, body, color, palette);
            break;
        case Kind::Paragraph: {
            cursor.setBlockFormat(format);
            QString text = block.text;
            // insertText starts a new text block at a newline, while a line separator only breaks
            // the line. Without the swap one paragraph would become several blocks, and the block
            // count checked by extend would no longer match.
            text.replace(u'\n', QChar::LineSeparator);
            RichText::insertInline(cursor, text, body, color, palette);
            break;
        }
        // These add no text, but the block inserted above stays, so document block numbers keep
        // matching content indices.
        case Kind::Table: case Kind::Code: case Kind::Quote: case Kind::Rule:
            break;
        }
    }
}

// The whole message is one text block. Font sizes come from `content.size`, with code one pixel
// smaller; the content's scale and colour are not read here.
void buildMessage(QTextCursor &cursor, const RichText::Content &content, const QPalette &palette) {
    QTextBlockFormat paragraph;
    paragraph.setLineHeight(2, QTextBlockFormat::LineDistanceHeight);
    cursor.setBlockFormat(paragraph);
    const QColor label = NamedColors::color(NamedColor::Label, palette);
    for (const TextRun &run : MessageMarkup::parse(content.text)) {
        QFont font = run.code ? Fonts::monospaced(content.size - 1) : Fonts::system(content.size);
        if (run.bold || run.italic) {
            font = Fonts::resized(font, content.size);
            font.setBold(run.bold);
            font.setItalic(run.italic);
        }
        QTextCharFormat format = charFormat(font, label);
        // setFont writes every font property, fixed pitch and strikeout included, so these two are
        // set after charFormat has applied the font.
        format.setFontFixedPitch(run.code);
        format.setFontStrikeOut(run.strike);
        if (!run.link.isEmpty()) {
            format.setAnchor(true);
            format.setAnchorHref(run.link);
            // Overrides the label colour that charFormat gave the run, so it has to come later.
            format.setForeground(NamedColors::color(NamedColor::Link, palette));
        }
        // Line breaks stay inside the one paragraph of the message.
        QString text = run.text;
        text.replace(u'\n', QChar::LineSeparator);
        cursor.insertText(text, format);
    }
}

// Inserts the text as a single run without parsing, so markup characters in code show as written.
// Line separators keep it in one text block.
void buildCode(QTextCursor &cursor, const RichText::Content &content, const QPalette &palette) {
    QTextBlockFormat paragraph;
    paragraph.setLineHeight(2, QTextBlockFormat::LineDistanceHeight);
    cursor.setBlockFormat(paragraph);
    QTextCharFormat format = charFormat(Fonts::monospaced(12.5 * content.scale), NamedColors::color(NamedColor::Label, palette));
    format.setFontFixedPitch(true);
    QString text = content.text;
    text.replace(u'\n', QChar::LineSeparator);
    cursor.insertText(text, format);
}

// Writes text as plain ASCII for RTF. Backslash and braces are RTF syntax and get a backslash in
// front; the space after \line and \tab ends the control word and is not shown. Control characters
// other than newline and tab are dropped.
QByteArray rtfEscaped(const QString &text) {
    QByteArray out;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\\' || u == u'{' || u == u'}') {
            out += '\\';
            out += char(u);
        } else if (u == u'\n' || u == QChar::LineSeparator) {
            out += "\\line ";
        } else if (u == u'\t') {
            out += "\\tab ";
        } else if (u >= 0x20 && u < 0x80) {
            out += char(u);
        } else if (u >= 0x80) {
            out += "\\u" + QByteArray::number(qint16(u)) + '?';
        }
    }
    return out;
}

} // namespace

RichText::Content RichText::attributed(const QList<Markdown::Block> &blocks, qreal scale, NamedColor color) {
    return {.kind = Content::Kind::Blocks, .blocks = blocks, .scale = scale, .color = color};
}

void RichText::build(QTextDocument &document, const Content &content) {
    build(document, content, QGuiApplication::palette());
}

void RichText::build(QTextDocument &document, const Content &content, const QPalette &palette) {
    // Leaves a single empty block, which the builders format and fill. The document margin is set
    // to zero because Qt's default would add space around the text and to its measured height.
    document.clear();
    document.setDocumentMargin(0);
    QTextCursor cursor(&document);
    switch (content.kind) {
    case Content::Kind::Blocks: buildBlocks(cursor, content, palette); break;
    case Content::Kind::Message: buildMessage(cursor, content, palette); break;
    case Content::Kind::Code: buildCode(cursor, content, palette); break;
    }
}

bool RichText::extend(QTextDocument &document, const Content &from, const Content &to, const QPalette &palette) {
    // The block count confirms that the document still has one text block per block of `from`. An
    // empty `from` fails here as well, since even an empty document counts one block.
    if (from.kind != Content::Kind::Blocks || to.kind != Content::Kind::Blocks || from.scale != to.scale ||
        from.color != to.color || document.blockCount() != from.blocks.size())
        return false;
    const qsizetype common = std::min(from.blocks.size(), to.blocks.size());
    qsizetype kept = 0;
    // Counts the equal blocks at the start. From A, B, C to A, B, X, D it stops at 2: the document
    // is cut after B, then X and D are built. If `to` is merely shorter, the cut is all that
    // happens.
    while (kept < common && from.blocks[kept] == to.blocks[kept])
        ++kept;
    // With nothing shared the first block would have to be replaced, and buildBlocks only fills
    // that one in a fresh document. The caller has to build anew.
    if (kept == 0)
        return false;
    // Off from the end of the last block kept, separator included: the next
    // block is inserted as a build would insert it.
    const QTextBlock last = document.findBlockByNumber(int(kept - 1));
    QTextCursor cursor(&document);
    // A block's length counts its separator, so this is the position right after its last
    // character: a block "abc" at 0 has length 4 and gives 3.
    cursor.setPosition(last.position() + last.length() - 1);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    buildBlocks(cursor, to, palette, kept);
    return true;
}

std::unique_ptr<QTextDocument> RichText::document(const Content &content) {
    auto document = std::make_unique<QTextDocument>();
    build(*document, content);
    return document;
}

void RichText::insertInline(QTextCursor &cursor, const QString &markdown, const QFont &font, const QColor &color) {
    insertInline(cursor, markdown, font, color, QGuiApplication::palette());
}

void RichText::insertInline(QTextCursor &cursor, const QString &markdown, const QFont &font, const QColor &color,
                            const QPalette &palette) {
    // Bold and code runs get new fonts, so the size is read once from the given font to keep them
    // in proportion: code in a 22 pixel heading is 20.24.
    const qreal size = Fonts::size(font);
    for (const TextRun &run : InlineMarkdown::runs(markdown)) {
        QFont runFont = font;
        // The order matters: bold swaps in a new font, so italic is applied after it, and code
        // then replaces the font altogether, dropping both.
        if (run.bold)
            runFont = Fonts::system(size, QFont::DemiBold);
        if (run.italic)
            runFont.setItalic(true);
        QTextCharFormat format;
        if (run.code) {
            runFont = Fonts::monospaced(size * 0.92);
            format.setBackground(atAlpha(NamedColors::color(NamedColor::QuaternaryLabel, palette), 0.25));
            format.setFontFixedPitch(true);
        }
        format.setFont(runFont);
        format.setForeground(color);
        format.setFontStrikeOut(run.strike);
        if (!run.link.isEmpty()) {
            format.setAnchor(true);
            format.setAnchorHref(run.link);
            // Set after the general foreground, so a link shows in the link colour whatever
            // `color` is.
            format.setForeground(NamedColors::color(NamedColor::Link, palette));
        }
        cursor.insertText(run.text, format);
    }
}

QString RichText::inlineHTML(const QString &markdown) {
    QString html;
    for (const TextRun &run : InlineMarkdown::runs(markdown)) {
        // Escaping comes first, so that the tags added below, <br> included, stay markup while the
        // run's own text does not.
        QString piece = MarkdownHTML::escaped(run.text);
        piece.replace(u'\n', QStringLiteral("<br>"));
        // Tags are wrapped from the inside out: a bold code link becomes an anchor around <b>
        // around <code>. The fixed order keeps them properly nested for any mix of flags.
        if (run.code)
            piece = QStringLiteral("<code>") + piece + QStringLiteral("</code>");
        if (run.italic)
            piece = QStringLiteral("<i>") + piece + QStringLiteral("</i>");
        if (run.bold)
            piece = QStringLiteral("<b>") + piece + QStringLiteral("</b>");
        if (run.strike)
            piece = QStringLiteral("<s>") + piece + QStringLiteral("</s>");
        if (!run.link.isEmpty())
            piece = QStringLiteral("<a href=\"") + MarkdownHTML::escaped(run.link) + QStringLiteral("\">") + piece +
                    QStringLiteral("</a>");
        html += piece;
    }
    return html;
}

QByteArray RichText::messageRTF(const QString &message, qreal size) {
    // RTF font sizes are in half points, and a pixel is taken as 0.75 point: 14 pixels are 10.5
    // points, written as 21. Code runs are one pixel smaller: 13 gives 19.5, rounded to 20.
    const int halfPoints = qRound(size * 2 * 0.75);
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Helvetica;}{\\f1\\fmodern Courier;}}\n\\f0\\fs" +
                     QByteArray::number(halfPoints) + ' ';
    for (const TextRun &run : MessageMarkup::parse(message)) {
        // Each run is a group of its own, so its bold, italic, strike or code font ends at the
        // closing brace and needs no switching off.
        QByteArray piece = "{";
        if (run.bold)
            piece += "\\b";
        if (run.italic)
            piece += "\\i";
        if (run.strike)
            piece += "\\strike";
        if (run.code)
            piece += "\\f1\\fs" + QByteArray::number(qRound((size - 1) * 2 * 0.75));
        piece += ' ' + rtfEscaped(run.text) + '}';
        if (!run.link.isEmpty()) {
            QByteArray address = QUrl(run.link).toString(QUrl::FullyEncoded).toLatin1();
            // The address stands between quotes inside braces, so either character would end it
            // early; both are percent-encoded, and a backslash is doubled so that it does not
            // start a control word.
            address.replace('\\', "\\\\").replace('"', "%22").replace('{', "%7B").replace('}', "%7D");
            // The field's instruction holds the address and its result holds the run as shown,
            // underlined. The run's group is nested whole, so its own formatting still applies.
            piece = "{\\field{\\*\\fldinst{HYPERLINK \"" + address + "\"}}{\\fldrslt{\\ul" + piece + "}}}";
        }
        rtf += piece;
    }
    rtf += "}";
    return rtf;
}

} // namespace doduvadiv::app
