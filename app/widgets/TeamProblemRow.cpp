/*
 * Puts a warning icon beside a wrapping, selectable text and gives both the same orange, taken
 * from the current palette. The constructor builds the row and colours it once; changeEvent
 * colours it again when the palette changes, while setProblem swaps the text alone and leaves the
 * colours as they are.
 */
#include "widgets/TeamProblemRow.h"

#include "widgets/NamedColors.h"
#include "widgets/Symbols.h"
#include "widgets/TextStyles.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

namespace doduvadiv::app {

TeamProblemRow::TeamProblemRow(const QString &problem, QWidget *parent)
    : QWidget(parent), m_icon(new QLabel(this)), m_text(new QLabel(problem, this)) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setFont(TextStyles::callout());
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_text->setObjectName(QStringLiteral("problemText"));
    row->addWidget(m_icon, 0, Qt::AlignTop);
    row->addWidget(m_text, 1);
    applyColours();
}

QString TeamProblemRow::problem() const { return m_text->text(); }
void TeamProblemRow::setProblem(const QString &problem) { m_text->setText(problem); }

void TeamProblemRow::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyColours();
}

void TeamProblemRow::applyColours() {
    const QColor orange = NamedColors::color(NamedColor::Orange, palette());
    // The colour is baked into the pixmap, so a new palette needs a newly drawn icon.
    m_icon->setPixmap(Symbols::pixmap(QStringLiteral("exclamationmark.triangle"), 14, orange, devicePixelRatioF()));
    // Starts from the label's own palette so that WindowText alone differs.
    QPalette pal = m_text->palette();
    pal.setColor(QPalette::WindowText, orange);
    m_text->setPalette(pal);
}

} // namespace doduvadiv::app
