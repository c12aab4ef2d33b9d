/*
 * Builds a column of labels from finished speaking figures and paints a card surface behind them.
 * MeetingRules words the figures; the constructor lays them out as a grid of values over captions,
 * then an optional filler line, optional tips and the footnote. The content is fixed at
 * construction, so new figures need a new card. texts() reads the labels back instead of keeping a
 * second list.
 */
#include "widgets/SpeakingCard.h"

#include "model/meetings/MeetingRules.h"
#include "widgets/CardParts.h"
#include "widgets/CardSurface.h"
#include "widgets/Fonts.h"
#include "widgets/NamedColors.h"
#include "widgets/Symbols.h"
#include "widgets/TextStyles.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace doduvadiv::app {

QString SpeakingCard::clock(double seconds) { return MeetingRules::speakingClock(seconds); }

SpeakingCard::SpeakingCard(const SpeakingStats &stats, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("speakingCard"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(12);
    column->addWidget(CardParts::text(QStringLiteral("How you spoke"), TextStyles::headline(), NamedColor::Label, false, this));
    const MeetingRules::SpeakingTexts t = MeetingRules::speakingTexts(stats, locale());
    auto *metrics = new QGridLayout;
    metrics->setHorizontalSpacing(0);
    metrics->setVerticalSpacing(2);
    QFont value = Fonts::system(17, QFont::DemiBold);
    value.setStyleHint(QFont::Monospace);
    // Values and labels are read with the same index, so speakingTexts() must supply at least one
    // label for each value. Each pair becomes one grid column, and the equal stretch shares out
    // the spare width.
    for (int i = 0; i < t.values.size(); ++i) {
        metrics->addWidget(CardParts::text(t.values[i], value, NamedColor::Label, false, this), 0, i, Qt::AlignLeft);
        metrics->addWidget(CardParts::text(t.labels[i], TextStyles::caption(), NamedColor::SecondaryLabel, false, this), 1, i, Qt::AlignLeft);
        metrics->setColumnStretch(i, 1);
    }
    column->addLayout(metrics);
    if (t.fillers)
        column->addWidget(CardParts::text(*t.fillers, TextStyles::caption(), NamedColor::SecondaryLabel, false, this));
    // Without tips no layout is added, which would otherwise cost an extra 12-pixel gap above the
    // footnote.
    if (!stats.tips.isEmpty()) {
        auto *tips = new QVBoxLayout;
        tips->setSpacing(4);
        for (const QString &tip : stats.tips) {
            auto *row = new QHBoxLayout;
            row->setSpacing(8);
            auto *icon = new QLabel(this);
            icon->setPixmap(Symbols::pixmap(QStringLiteral("arrow.up.right"), 11,
                                            NamedColors::color(NamedColor::Orange, palette()), devicePixelRatioF()));
            row->addWidget(icon, 0, Qt::AlignTop);
            QLabel *l = CardParts::text(tip, TextStyles::callout(), NamedColor::Label, false, this);
            l->setWordWrap(true);
            l->setObjectName(QStringLiteral("tip"));
            row->addWidget(l, 1);
            tips->addLayout(row);
        }
        column->addLayout(tips);
    }
    column->addWidget(CardParts::text(footnote, TextStyles::caption(), NamedColor::TertiaryLabel, false, this));
}

QStringList SpeakingCard::texts() const {
    QStringList out;
    // Children are listed in the order they were created, which here runs from top to bottom. The
    // tip arrows are labels too, but hold a pixmap and no text, so the empty check drops them.
    for (QLabel *l : findChildren<QLabel *>())
        if (!l->text().isEmpty())
            out << l->text();
    return out;
}

void SpeakingCard::paintEvent(QPaintEvent *) {
    QPainter p(this);
    paintCardSurface(p, QRectF(rect()), palette());
}

} // namespace doduvadiv::app
