#include "richtext/SelectableText.h"

#include <QAbstractTextDocumentLayout>
#include <QTextDocument>
#include <cmath>

namespace doduvadiv::app {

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
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void SelectableText::update(const QString &text, const QFont &font, const QColor &color, const TextSource &textSource) {
    source = textSource;
    if (toPlainText() == text && this->font() == font && m_color == color)
        return;
    setPlainText(text);
    setFont(font);
    m_color = color;
    QPalette p = palette();
    p.setColor(QPalette::Text, color);
    setPalette(p);
    updateGeometry();
}

int SelectableText::fittedHeight(qreal used, qreal fontHeight) {
    return std::max(int(std::ceil(used)), int(std::ceil(0.9 * fontHeight)));
}

std::optional<int> SelectableText::heightFor(std::optional<qreal> width) const {
    const qreal w = width.value_or(defaultWidth);
    if (!(w > 0) || !std::isfinite(w))
        return std::nullopt;
    // An empty text uses no height; the font's line keeps it from collapsing.
    qreal used = 0;
    if (!document()->isEmpty()) {
        std::unique_ptr<QTextDocument> copy(document()->clone());
        copy->setDefaultFont(font());
        copy->setTextWidth(w);
        used = copy->documentLayout()->documentSize().height();
    }
    return fittedHeight(used, QFontMetricsF(font()).height());
}

int SelectableText::heightForWidth(int width) const { return heightFor(qreal(width)).value_or(-1); }

QSize SelectableText::sizeHint() const {
    const int w = width() > 0 ? width() : defaultWidth;
    return {w, heightFor(qreal(w)).value_or(0)};
}

QSize SelectableText::minimumSizeHint() const { return {0, heightFor(qreal(std::max(1, width()))).value_or(0)}; }

void SelectableText::resizeEvent(QResizeEvent *event) {
    MenuTextView::resizeEvent(event);
    updateGeometry();
}

} // namespace doduvadiv::app
