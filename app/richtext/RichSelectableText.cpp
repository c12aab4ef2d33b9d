/*
 * Shows read-only rich text at its full height, without scroll bars of its own. setContent extends
 * the document where it can and otherwise rebuilds it; both ways drop the cached heights and ask
 * the layout to measure again. sizeHint and resizeEvent then get the height from heightFor, so
 * whatever changes the text must clear m_heights.
 */
#include "richtext/RichSelectableText.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>

namespace doduvadiv::app {

namespace {
constexpr qreal defaultWidth = 480;
constexpr int leastHeight = 16;
} // namespace

RichSelectableText::RichSelectableText(QWidget *parent) : MenuTextView(parent) {
    setReadOnly(true);
    // Has to follow setReadOnly, which sets interaction flags itself.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    // ownLayoutHeight answers only for a margin of zero; otherwise each new width would need a
    // copy.
    document()->setDocumentMargin(0);
    // Read only: edits are the view's own updates, nothing to undo.
    document()->setUndoRedoEnabled(false);
    setLineWrapMode(QTextEdit::WidgetWidth);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void RichSelectableText::setContent(const RichText::Content &content) {
    if (m_hasContent && content == m_content)
        return;
    // Needs the old content, so m_content is replaced only afterwards. The first content is built
    // whole.
    const bool extended = m_hasContent && RichText::extend(*document(), m_content, content, palette());
    m_content = content;
    m_hasContent = true;
    if (!extended) {
        rebuild();
        return;
    }
    m_heights.clear();
    updateGeometry();
}

void RichSelectableText::changeEvent(QEvent *event) {
    MenuTextView::changeEvent(event);
    // The document carries its colours; a switch to dark builds it anew.
    if (event->type() == QEvent::PaletteChange && m_hasContent)
        rebuild();
}

// Building replaces the text, so the selection is kept as positions and restored only if its end
// still exists: 4 to 9 needs a last position of at least 9.
void RichSelectableText::rebuild() {
    const QTextCursor old = textCursor();
    const int start = old.selectionStart(), end = old.selectionEnd();
    ++m_rebuilds;
    RichText::build(*document(), m_content, palette());
    m_heights.clear();
    if (end > start && document()->characterCount() - 1 >= end) {
        QTextCursor restored(document());
        restored.setPosition(start);
        restored.setPosition(end, QTextCursor::KeepAnchor);
        setTextCursor(restored);
    }
    updateGeometry();
}

// Returns -1 for a width that cannot be laid out. Widths share a cache entry per rounded pixel, so
// 300.2 and 300.4 both use 300.
int RichSelectableText::heightFor(qreal width) const {
    if (!std::isfinite(width) || width <= 0)
        return -1;
    const int key = qRound(width);
    if (const auto it = m_heights.constFind(key); it != m_heights.cend())
        return *it;
    if (const auto own = ownLayoutHeight(key)) {
        // Rounded up so the last line is not cut: 40.2 gives 41, and 10 gives the minimum of 16.
        const int height = qMax(leastHeight, int(std::ceil(*own)));
        m_heights.insert(key, height);
        return height;
    }
    // Measuring on a copy leaves the visible document's layout at its own width.
    std::unique_ptr<QTextDocument> copy(document()->clone());
    copy->setDocumentMargin(0);
    copy->setTextWidth(width);
    const int height = qMax(leastHeight, int(std::ceil(copy->documentLayout()->documentSize().height())));
    m_heights.insert(key, height);
    return height;
}

QSize RichSelectableText::sizeHint() const {
    const int width = this->width() > 0 ? this->width() : int(defaultWidth);
    return {width, heightFor(width)};
}

QSize RichSelectableText::minimumSizeHint() const { return {0, leastHeight}; }

void RichSelectableText::resizeEvent(QResizeEvent *event) {
    MenuTextView::resizeEvent(event);
    const int wanted = heightFor(width());
    // setFixedHeight causes another resize; at the same width the heights then agree and it ends
    // there.
    if (wanted > 0 && wanted != height())
        setFixedHeight(wanted);
}

} // namespace doduvadiv::app
