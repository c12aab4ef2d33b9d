#include "panel/ShrinkingColumn.h"

#include <QEvent>
#include <QVBoxLayout>
#include <algorithm>

namespace doduvadiv::app {

ShrinkingColumn::ShrinkingColumn(QMargins margins, int spacing, QWidget *parent) : QWidget(parent) {
    // Its height is what the others leave: its parts adapt to it, not it to them.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(margins);
    column->setSpacing(spacing);
    column->addStretch(1);
    column->addStretch(1);
}

void ShrinkingColumn::addPart(QWidget *part, int rank) {
    auto *column = static_cast<QVBoxLayout *>(layout());
    column->insertWidget(column->count() - 1, part);
    m_parts.append({part, rank});
}

bool ShrinkingColumn::event(QEvent *event) {
    // A part's new text, a new size or a return to view can change what fits.
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize || event->type() == QEvent::Show)
        fit();
    return QWidget::event(event);
}

void ShrinkingColumn::fit() {
    if (m_fitting)
        return;
    m_fitting = true;
    const QMargins margins = layout()->contentsMargins();
    const int width = this->width() - margins.left() - margins.right();
    int room = height() - margins.top() - margins.bottom();
    QList<Part> byRank = m_parts;
    std::stable_sort(byRank.begin(), byRank.end(), [](const Part &a, const Part &b) { return a.rank < b.rank; });
    bool first = true;
    for (const Part &part : byRank) {
        QWidget *w = part.widget;
        const int height = w->hasHeightForWidth() ? w->heightForWidth(width) : w->sizeHint().height();
        const int need = height + (first ? 0 : layout()->spacing());
        // Once one part is dropped, the ones ranked after it go too.
        const bool fits = room >= need;
        room = fits ? room - need : -1;
        if (fits)
            first = false;
        if (w->isHidden() == fits)
            w->setVisible(fits);
    }
    m_fitting = false;
}

} // namespace doduvadiv::app
