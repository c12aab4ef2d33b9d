#include "richtext/SelectableText.h"

#include <QAbstractTextDocumentLayout>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <cmath>
#include <limits>

namespace doduvadiv::app {

namespace {
constexpr qsizetype keptGlyphsLimit = 1024;
}

SelectableText::SelectableText(QWidget *parent) : MenuTextView(parent) {
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    document()->setDocumentMargin(0);
    // Read-only: text replaced in edits must leave no undo steps behind.
    document()->setUndoRedoEnabled(false);
    // The text lets the layout widen it; a scroll area sizes it by its height for the width.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(document(), &QTextDocument::contentsChanged, this, [this] { m_heights.clear(); });
}

SelectableText::SelectableText(const QFont &font, QWidget *parent) : SelectableText(parent) { setFont(font); }

void SelectableText::update(const QString &text, const QFont &font, const QColor &color, const TextSource &textSource) {
    source = textSource;
    if (toPlainText() == text && this->font() == font && m_color == color)
        return;
    replaceText(text);
    setFont(font);
    m_color = color;
    if (color.isValid()) {
        QPalette p = palette();
        p.setColor(QPalette::Text, color);
        setPalette(p);
    } else {
        setPalette(QPalette()); // inherit again
    }
    updateGeometry();
}

void SelectableText::setText(const QString &text) { update(text, font(), m_color, source); }

void SelectableText::replaceText(const QString &text) {
    // A short text keeps the glyphs its layout shaped, so drawing it soon
    // after does not shape it again (a long one would hold too much).
    if (QTextLayout *layout = document()->firstBlock().layout())
        layout->setCacheEnabled(text.size() <= keptGlyphsLimit);
    // One edit over the whole text: QTextEdit::setPlainText clears the document
    // (frames, formats), lays it out twice and scrolls to its cursor, and list
    // rows are bound anew by the dozen as a search changes what they show.
    QTextCursor all(document());
    all.beginEditBlock();
    all.select(QTextCursor::Document);
    all.insertText(text);
    all.endEditBlock();
    // The view's cursor, moved to the end with the text, goes back to the start
    // as setPlainText would leave it; without focus no caret shows, so it waits.
    if (hasFocus())
        moveCursor(QTextCursor::Start);
    else
        m_cursorAtStart = false;
}

void SelectableText::focusInEvent(QFocusEvent *event) {
    if (!m_cursorAtStart) {
        m_cursorAtStart = true;
        moveCursor(QTextCursor::Start);
    }
    MenuTextView::focusInEvent(event);
}

int SelectableText::fittedHeight(qreal used, qreal fontHeight) {
    return std::max(int(std::ceil(used)), int(std::ceil(0.9 * fontHeight)));
}

std::optional<int> SelectableText::heightFor(std::optional<qreal> width) const {
    const qreal w = width.value_or(defaultWidth);
    if (!(w > 0) || !std::isfinite(w))
        return std::nullopt;
    const bool whole = w == std::floor(w) && w <= std::numeric_limits<int>::max();
    if (whole)
        if (const auto cached = m_heights.constFind(int(w)); cached != m_heights.constEnd())
            return *cached;
    // An empty text uses no height; the font's line keeps it from collapsing.
    qreal used = 0;
    if (const auto own = document()->defaultFont() == font() ? ownLayoutHeight(w) : std::nullopt) {
        used = document()->isEmpty() ? 0 : *own;
    } else if (!document()->isEmpty()) {
        std::unique_ptr<QTextDocument> copy(document()->clone());
        copy->setDefaultFont(font());
        copy->setTextWidth(w);
        used = copy->documentLayout()->documentSize().height();
    }
    const int height = fittedHeight(used, QFontMetricsF(font()).height());
    if (whole)
        m_heights.insert(int(w), height);
    return height;
}

int SelectableText::heightForWidth(int width) const { return heightFor(qreal(width)).value_or(-1); }

QSize SelectableText::sizeHint() const {
    const int w = width() > 0 ? width() : defaultWidth;
    return {w, heightFor(qreal(w)).value_or(0)};
}

// One line: layouts that know heights for widths ask heightForWidth for the rest.
QSize SelectableText::minimumSizeHint() const { return {40, fittedHeight(0, QFontMetricsF(font()).height())}; }

void SelectableText::changeEvent(QEvent *event) {
    if (event->type() == QEvent::FontChange)
        m_heights.clear();
    MenuTextView::changeEvent(event);
}

void SelectableText::resizeEvent(QResizeEvent *event) {
    MenuTextView::resizeEvent(event);
    if (heightForWidth(width()) != height())
        updateGeometry();
}

} // namespace doduvadiv::app
