/*
 * Draws an answer in two passes. The first splits the Markdown into segments and lays each out as
 * a text document to learn its height; the second, once the total is known and the image
 * allocated, paints the documents from top to bottom. Running text keeps its rich formatting but
 * is recoloured by forceLight(), while the other segments are reduced to text by plain() and
 * boxed. Both passes must use the same insets and spacing, or the pieces would not fit the image.
 */
#include "richtext/AnswerImage.h"

#include "richtext/RichText.h"
#include "widgets/Fonts.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <memory>
#include <vector>

namespace doduvadiv::app {

namespace {
// These lengths are in points; the image's device pixel ratio turns them into pixels.
constexpr int inset = 22;
constexpr int spacing = 10;
constexpr int boxInset = 8;
constexpr qreal boxRadius = 6;
constexpr qreal codeSize = 12.5;
const QColor linkColor(10, 100, 214);

// The renderer colours text from the application's palette; the card is
// always light, so every run is made black (links a fixed blue).
void forceLight(QTextDocument &document) {
    // What is needed of a fragment after the walk: its range, and two flags that choose its
    // colours.
    struct Run {
        int position;
        int length;
        bool link;
        bool shaded;
    };
    // Collected first: changing formats while walking the fragments invalidates the walk.
    std::vector<Run> runs;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            runs.push_back({fragment.position(), fragment.length(), fragment.charFormat().isAnchor(),
                            fragment.charFormat().hasProperty(QTextFormat::BackgroundBrush)});
        }
    QTextCursor cursor(&document);
    for (const Run &run : runs) {
        // Holds nothing but colours, so merging it keeps weight, size and the link itself. Text is
        // neither added nor removed, so the collected positions stay valid.
        QTextCharFormat format;
        format.setForeground(run.link ? linkColor : QColor(Qt::black));
        // Shaded runs get a faint black in place of their own background, which may have been
        // picked for a dark palette.
        if (run.shaded)
            format.setBackground(QColor(0, 0, 0, 13));
        cursor.setPosition(run.position);
        cursor.setPosition(run.position + run.length, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(format);
    }
}

// One laid-out segment waiting to be painted. The height is in points and, for a box, includes its
// inner margin above and below.
struct Piece {
    std::unique_ptr<QTextDocument> document;
    bool boxed = false;
    int height = 0;
};
} // namespace

// A table with rows A, B and 1, 2 becomes the lines "A  |  B" and "1  |  2". Kinds not named here
// give an empty string, which render() draws as an empty box.
QString AnswerImage::plain(const Markdown::Block &block) {
    using Kind = Markdown::Block::Kind;
    switch (block.kind) {
    case Kind::Table: {
        QStringList rows;
        for (const QStringList &row : block.rows)
            rows << row.join(QStringLiteral("  |  "));
        return rows.join(QLatin1Char('\n'));
    }
    case Kind::Code:
    case Kind::Quote:
        return block.text;
    default:
        return {};
    }
}

std::optional<QImage> AnswerImage::render(const QString &markdown, int width) {
    // A width of 400 leaves 356 for content. It must exceed 16 so that text inside a box has a
    // positive width, which makes 61 the smallest width accepted.
    const int content = width - 2 * inset;
    if (content <= 2 * boxInset)
        return std::nullopt;
    std::vector<Piece> pieces;
    const QList<Markdown::Segment> segments = Markdown::segments(Markdown::blocks(markdown, true));
    for (const Markdown::Segment &segment : segments) {
        Piece piece;
        if (segment.kind == Markdown::Segment::Kind::Text) {
            piece.document = RichText::document(RichText::attributed(segment.blocks, 1, NamedColor::Label));
            forceLight(*piece.document);
            // The width has to be set before the height is read, because wrapping decides how tall
            // the text is.
            piece.document->setTextWidth(content);
            piece.height = qCeil(piece.document->size().height());
        } else {
            piece.boxed = true;
            piece.document = std::make_unique<QTextDocument>();
            // The box has its own inset, so the document's default margin would only add to it.
            piece.document->setDocumentMargin(0);
            piece.document->setDefaultFont(Fonts::monospaced(codeSize));
            piece.document->setPlainText(plain(segment.blocks.value(0)));
            piece.document->setTextWidth(content - 2 * boxInset);
            // An empty box (a rule) keeps one line's height.
            const qreal text = plain(segment.blocks.value(0)).isEmpty() ? QFontMetricsF(Fonts::monospaced(codeSize)).height()
                                                                         : piece.document->size().height();
            piece.height = qCeil(text) + 2 * boxInset;
        }
        pieces.push_back(std::move(piece));
    }
    // Two pieces of 100 and 50 give 44 + 100 + 50 + 10 = 204 points, or 408 pixels. Summed in 64
    // bits, so a very long answer reaches the limit check without overflow, and the later cast to
    // int loses nothing.
    qint64 height = 2 * inset;
    for (size_t i = 0; i < pieces.size(); ++i)
        height += pieces[i].height + (i ? spacing : 0);
    if (height * scale > maxPixels)
        return std::nullopt;
    QImage image(width * scale, int(height * scale), QImage::Format_RGB32);
    if (image.isNull())
        return std::nullopt;
    // From here on the painter works in points. The fill is needed because a new QImage holds
    // undefined pixels.
    image.setDevicePixelRatio(scale);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Boxed text has no colours of its own and takes them from this palette, so it stays black on
    // a dark desktop too.
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, Qt::black);
    context.palette.setColor(QPalette::WindowText, Qt::black);
    context.palette.setColor(QPalette::Link, linkColor);
    int y = inset;
    for (const Piece &piece : pieces) {
        // Each piece moves the origin; restoring it keeps the moves from adding up.
        painter.save();
        if (piece.boxed) {
            QPainterPath box;
            box.addRoundedRect(QRectF(inset, y, content, piece.height), boxRadius, boxRadius);
            painter.fillPath(box, QColor(0, 0, 0, 13)); // black at 5 %
            painter.translate(inset + boxInset, y + boxInset);
        } else {
            painter.translate(inset, y);
        }
        piece.document->documentLayout()->draw(&painter, context);
        painter.restore();
        y += piece.height + spacing;
    }
    // Ends painting before the image is returned, as the painter would otherwise still be active
    // on it.
    painter.end();
    return image;
}

} // namespace doduvadiv::app
