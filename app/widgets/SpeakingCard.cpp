#include "widgets/SpeakingCard.h"

#include "model/meetings/MeetingRules.h"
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

namespace {
QLabel *speakingLabel(const QString &value, const QFont &font, NamedColor color, QWidget *parent) {
    auto *l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setText(value);
    l->setFont(font);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, NamedColors::color(color, parent->palette()));
    l->setPalette(p);
    return l;
}
} // namespace

QString SpeakingCard::clock(double seconds) { return MeetingRules::speakingClock(seconds); }

SpeakingCard::SpeakingCard(const SpeakingStats &stats, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("speakingCard"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(12);
    column->addWidget(speakingLabel(QStringLiteral("How you spoke"), TextStyles::headline(), NamedColor::Label, this));
    const MeetingRules::SpeakingTexts t = MeetingRules::speakingTexts(stats, locale());
    auto *metrics = new QGridLayout;
    metrics->setHorizontalSpacing(0);
    metrics->setVerticalSpacing(2);
    QFont value = Fonts::system(17, QFont::DemiBold);
    value.setStyleHint(QFont::Monospace);
    for (int i = 0; i < t.values.size(); ++i) {
        metrics->addWidget(speakingLabel(t.values[i], value, NamedColor::Label, this), 0, i, Qt::AlignLeft);
        metrics->addWidget(speakingLabel(t.labels[i], TextStyles::caption(), NamedColor::SecondaryLabel, this), 1, i, Qt::AlignLeft);
        metrics->setColumnStretch(i, 1);
    }
    column->addLayout(metrics);
    if (t.fillers)
        column->addWidget(speakingLabel(*t.fillers, TextStyles::caption(), NamedColor::SecondaryLabel, this));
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
            QLabel *l = speakingLabel(tip, TextStyles::callout(), NamedColor::Label, this);
            l->setWordWrap(true);
            l->setObjectName(QStringLiteral("tip"));
            row->addWidget(l, 1);
            tips->addLayout(row);
        }
        column->addLayout(tips);
    }
    column->addWidget(speakingLabel(footnote, TextStyles::caption(), NamedColor::TertiaryLabel, this));
}

QStringList SpeakingCard::texts() const {
    QStringList out;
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
