/*
 * Shows where an answer is being looked for, or where it was found, as one of three states: a busy
 * line with the current step, a wrapping row of source tags joined by arrows, or nothing, with the
 * widget hidden. setAnswer() keeps the answer's progress and trail and calls rebuild() when either
 * differs. rebuild() throws the old contents away and makes new ones, with progress taking
 * precedence over a trail.
 */
#include "widgets/AgentStatus.h"

#include "widgets/BusyIndicator.h"
#include "widgets/CardParts.h"
#include "widgets/FlowLayout.h"
#include "widgets/TextStyles.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace doduvadiv::app {

namespace {
// One source name in a stroked tag, cut to one line.
class Tag : public QLabel {
public:
    Tag(const QString &name, QWidget *parent) : QLabel(parent) {
        setTextFormat(Qt::PlainText);
        // Line breaks and runs of spaces become single spaces, so a name always fits on one line.
        setText(name.simplified());
        setFont(TextStyles::caption());
        setContentsMargins(6, 2, 6, 2);
        setMaximumWidth(220);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(CardParts::withAlpha(NamedColors::color(NamedColor::Label, palette()), 0.15), 1));
        // The half-pixel inset centres the one-pixel stroke on whole pixels, keeping the straight
        // edges sharp.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
        p.setPen(NamedColors::color(NamedColor::SecondaryLabel, palette()));
        // The text is painted here because QLabel does not shorten its own. At the full width of
        // 220 the side margins leave 208 for the name before it is cut with an ellipsis.
        const QRect inner = contentsRect();
        p.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter, fontMetrics().elidedText(text(), Qt::ElideRight, inner.width()));
    }
};
} // namespace

AgentStatus::AgentStatus(QWidget *parent) : QWidget(parent), m_layout(new QVBoxLayout(this)) {
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    hide();
}

// With no sources yet, step 1 of 6 reads "Step 1 of 6 · Deciding where to look".
QString AgentStatus::progressLine(const AgentProgress &progress) {
    const QString where = progress.sources.isEmpty() ? QStringLiteral("Deciding where to look")
                                                     : progress.sources.join(QStringLiteral(", "));
    return QStringLiteral("Step ") + QString::number(progress.step) + QStringLiteral(" of ") +
           QString::number(progress.maxSteps) + QStringLiteral(" · ") + where;
}

QString AgentStatus::progressText() const { return m_progressLabel ? m_progressLabel->text() : QString(); }

QStringList AgentStatus::trail() const {
    // A trail that came together with progress is not on screen, so it is not reported either.
    if (m_progress || !m_trail)
        return {};
    return *m_trail;
}

void AgentStatus::setAnswer(const SuggestedAnswer &answer) {
    // m_built lets the first call through even when the answer has neither progress nor trail and
    // so equals the initial members.
    if (m_built && answer.progress == m_progress && answer.trail == m_trail)
        return;
    m_progress = answer.progress;
    m_trail = answer.trail;
    m_built = true;
    rebuild();
}

void AgentStatus::rebuild() {
    // takeAt() hands over the layout item but not its widget, so both are deleted. The progress
    // label goes with its row, which is why its pointer is cleared right after.
    while (QLayoutItem *item = m_layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_progressLabel = nullptr;
    const QColor secondary = NamedColors::color(NamedColor::SecondaryLabel, palette());
    if (m_progress) {
        auto *row = new QWidget(this);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(6);
        h->addWidget(new BusyIndicator(10, row));
        m_progressLabel = CardParts::text(progressLine(*m_progress), TextStyles::caption(), secondary, false, row);
        // A small minimum lets a narrow card squeeze the label instead of being held open by a
        // long list of sources.
        m_progressLabel->setMinimumWidth(40);
        h->addWidget(m_progressLabel, 1);
        m_layout->addWidget(row);
        row->show();
        // Clears the tooltip that an earlier trail may have left.
        setToolTip({});
        show();
        return;
    }
    if (m_trail && !m_trail->isEmpty()) {
        auto *flow = new QWidget(this);
        auto *layout = new FlowLayout(flow, 4);
        for (qsizetype i = 0; i < m_trail->size(); ++i) {
            // The arrow shares an item with the tag after it, so the two wrap together. Entries A,
            // B, C give the items "A", "→ B" and "→ C".
            auto *item = new QWidget(flow);
            auto *h = new QHBoxLayout(item);
            h->setContentsMargins(0, 0, 0, 0);
            h->setSpacing(4);
            if (i > 0)
                h->addWidget(CardParts::symbol(QStringLiteral("arrow.right"), 9,
                                               NamedColors::color(NamedColor::TertiaryLabel, palette()), item));
            h->addWidget(new Tag(m_trail->at(i), item));
            layout->addWidget(item);
        }
        m_layout->addWidget(flow);
        flow->show();
        setToolTip(QStringLiteral("Where this was found"));
        show();
        return;
    }
    hide();
}

} // namespace doduvadiv::app
