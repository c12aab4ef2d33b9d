/*
 * Lays out the card for an overall answer score and paints the tinted ground behind it. The
 * constructor builds the child widgets once from the score it is given, so a new score needs a new
 * card. The pill's words and its colour come from two separate functions that branch in the same
 * way and have to be changed together. Painting reads the stored copy of the score, while the list
 * of texts is gathered from the child widgets.
 */
#include "screens/review/ScoreCard.h"

#include "screens/review/ReviewCard.h"

#include "widgets/ScoreBadge.h"
#include "widgets/TextStyles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace doduvadiv::app {

// An outlook wins over the rating: Borderline with an Excellent rating still reads "Could go
// either way". The last case of each switch breaks to the return below it, so the function returns
// a text on every path.
QString ScoreCard::pillText(const AnswerScore &score) {
    if (score.outlook) {
        switch (*score.outlook) {
        case AnswerScore::Outlook::Likely: return tr("Likely to move forward");
        case AnswerScore::Outlook::Borderline: return tr("Could go either way");
        case AnswerScore::Outlook::Unlikely: break;
        }
        return tr("Unlikely to move forward");
    }
    switch (score.rating()) {
    case AnswerScore::Rating::Excellent: return tr("Excellent");
    case AnswerScore::Rating::Good: return tr("Good");
    case AnswerScore::Rating::CouldBeBetter: return tr("Could be better");
    case AnswerScore::Rating::Poor: break;
    }
    return tr("Poor");
}

// Takes the same branches as pillText, so the colour matches the words. Blue comes only from a
// Good rating; an outlook is green, orange or red.
NamedColor ScoreCard::pillColor(const AnswerScore &score) {
    if (score.outlook) {
        switch (*score.outlook) {
        case AnswerScore::Outlook::Likely: return NamedColor::Green;
        case AnswerScore::Outlook::Borderline: return NamedColor::Orange;
        case AnswerScore::Outlook::Unlikely: break;
        }
        return NamedColor::Red;
    }
    switch (score.rating()) {
    case AnswerScore::Rating::Excellent: return NamedColor::Green;
    case AnswerScore::Rating::Good: return NamedColor::Blue;
    case AnswerScore::Rating::CouldBeBetter: return NamedColor::Orange;
    case AnswerScore::Rating::Poor: break;
    }
    return NamedColor::Red;
}

QWidget *ScoreCard::pill(const QString &text, NamedColor color, QWidget *parent) { return new Pill(text, color, parent); }

ScoreCard::ScoreCard(const AnswerScore &score, QWidget *parent) : QWidget(parent), m_score(score) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(14);
    row->addWidget(new ScoreBadge(score.score, 58, this), 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(5);
    auto *title = new QHBoxLayout;
    title->setSpacing(8);
    title->addWidget(
        coachingText(score.isInterview ? tr("Interview score") : tr("Meeting score"), TextStyles::headline(), false, this));
    title->addWidget(pill(pillText(score), pillColor(score), this));
    title->addStretch(1);
    column->addLayout(title);
    if (!score.summary.isEmpty())
        column->addWidget(coachingText(score.summary, TextStyles::callout(), true, this));
    if (!score.focus.isEmpty()) {
        column->addSpacing(4);
        column->addWidget(coachingText(tr("To improve"), TextStyles::caption(QFont::DemiBold), true, this));
        for (const QString &entry : score.focus)
            column->addWidget(symbolLine(QStringLiteral("arrow.up.forward.circle"), entry, this));
    }
    // Takes up spare height, so the texts stay together at the top beside the badge.
    column->addStretch(1);
    row->addLayout(column, 1);
}

QStringList ScoreCard::texts() const { return coachingTexts(this); }

void ScoreCard::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Looked up on every paint, so the tint follows the palette in force at that moment.
    const QColor color = NamedColors::color(ScoreBadge::colorFor(m_score.score), palette());
    QPainterPath path;
    // The one-pixel pen is centred on the path. On a card 200 wide the path runs from 0.5 to
    // 199.5, so the stroke covers 0 to 200 and its outer half is not cut off at the edge.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    QColor fill = color;
    fill.setAlphaF(0.07f);
    p.fillPath(path, fill);
    QColor line = color;
    line.setAlphaF(0.2f);
    p.setPen(QPen(line, 1));
    p.drawPath(path);
}

} // namespace doduvadiv::app
