/*
 * Builds the card for one reviewed answer and the small text parts that the coaching widgets
 * share. The constructor lays out the question with its verdict pill, then adds the answer given,
 * the points and the suggested answer as far as the review has them. Card and pill paint their own
 * rounded backgrounds, and the shown texts are collected by walking the finished widget tree, so
 * no separate list of them is kept.
 */
#include "screens/review/ReviewCard.h"

#include "widgets/SetupParts.h"

#include "richtext/RichSelectableText.h"
#include "widgets/Symbols.h"
#include "widgets/TextStyles.h"
#include "widgets/TintedBox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cmath>

namespace doduvadiv::app {

QLabel *coachingText(const QString &text, const QFont &font, bool secondary, QWidget *parent) {
    return new ToneLabel(text, font, secondary ? NamedColor::SecondaryLabel : NamedColor::Label, parent);
}

QWidget *symbolLine(const QString &symbol, const QString &text, QWidget *parent) {
    auto *line = new QWidget(parent);
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto *icon = new QLabel(line);
    icon->setPixmap(Symbols::pixmap(symbol, 13, NamedColors::color(NamedColor::SecondaryLabel, line->palette()),
                                    line->devicePixelRatioF()));
    // Top alignment keeps the icon at the start of the text when the text is taller than it.
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(coachingText(text, TextStyles::callout(), false, line), 1);
    return line;
}

Pill::Pill(QString text, NamedColor color, QWidget *parent) : QWidget(parent), m_text(std::move(text)), m_color(color) {
    setFont(TextStyles::caption(QFont::DemiBold));
    // With a fixed policy the layout gives the pill exactly its sizeHint, which is measured with
    // the font set just above.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The text is painted and not held by a child label, so assistive tools need it as a name.
    setAccessibleName(m_text);
}

QSize Pill::sizeHint() const {
    // A text 40.3 wide is rounded up to 41, and 1 and 16 make 58, which leaves about 8 on either
    // side of the centred text. Rounding up keeps the last letter from being cut.
    return {int(std::ceil(QFontMetricsF(font()).horizontalAdvance(m_text))) + 1 + 16, fontMetrics().height() + 6};
}

void Pill::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = NamedColors::color(m_color, palette());
    QColor fill = color;
    fill.setAlphaF(0.14f);
    QPainterPath capsule;
    // A radius of half the height turns both ends into half circles.
    capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    p.fillPath(capsule, fill);
    p.setPen(color);
    p.drawText(rect(), Qt::AlignCenter, m_text);
}

// Missed leaves the switch for the final return, which also serves a value outside the enum. The
// colours below are chosen the same way, so a new verdict needs a case in both.
QString ReviewCard::label(AnswerReview::Verdict verdict) {
    switch (verdict) {
    case AnswerReview::Verdict::Strong: return tr("Strong");
    case AnswerReview::Verdict::Okay: return tr("Okay");
    case AnswerReview::Verdict::Weak: return tr("Could be better");
    case AnswerReview::Verdict::Missed: break;
    }
    return tr("Not answered");
}

NamedColor ReviewCard::color(AnswerReview::Verdict verdict) {
    switch (verdict) {
    case AnswerReview::Verdict::Strong: return NamedColor::Green;
    case AnswerReview::Verdict::Okay: return NamedColor::Blue;
    case AnswerReview::Verdict::Weak: return NamedColor::Orange;
    case AnswerReview::Verdict::Missed: break;
    }
    return NamedColor::Red;
}

// Empty parts leave no gap: a review with only a question and a verdict gives just the header row.
ReviewCard::ReviewCard(const AnswerReview &review, QWidget *parent) : QWidget(parent) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    // The stretch of 1 gives the question all spare width and pushes the pill to the right edge.
    header->addWidget(coachingText(tr("\u201C%1\u201D").arg(review.question), TextStyles::headline(), false, this), 1,
                      Qt::AlignTop);
    header->addWidget(new Pill(label(review.verdict), color(review.verdict), this), 0, Qt::AlignTop);
    column->addLayout(header);

    if (!review.yourAnswer.isEmpty())
        column->addWidget(coachingText(tr("You said: %1").arg(review.yourAnswer), TextStyles::callout(), true, this));
    for (const QString &entry : review.wentWell)
        column->addWidget(symbolLine(QStringLiteral("hand.thumbsup"), entry, this));
    for (const QString &entry : review.improve)
        column->addWidget(symbolLine(QStringLiteral("arrow.up.forward.circle"), entry, this));

    // m_better is set only in this branch, so a review without a suggestion creates no rich text
    // widget.
    if (!review.betterAnswer.isEmpty()) {
        auto *box = new TintedBox(NamedColor::Accent, 0.07, 8, this);
        auto *inner = new QVBoxLayout(box);
        inner->setContentsMargins(10, 10, 10, 10);
        inner->setSpacing(4);
        inner->addWidget(coachingText(tr("Next time, try"), TextStyles::caption(QFont::DemiBold), true, box));
        m_better = new RichSelectableText(box);
        RichText::Content content;
        content.kind = RichText::Content::Kind::Message;
        content.text = review.betterAnswer;
        content.size = 13;
        m_better->setContent(content);
        inner->addWidget(m_better);
        column->addWidget(box);
    }
}

// The search goes through all descendants, each parent before its children and siblings in the
// order they were created. The result therefore reads top to bottom only as long as widgets are
// created in the order they are laid out.
QStringList coachingTexts(const QWidget *root) {
    QStringList out;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        // Icon labels hold a pixmap and no text, so they drop out here. Visibility is asked
        // relative to the root, so the texts are found even before the root itself is on screen.
        // Only labels are checked for it.
        if (auto *l = qobject_cast<QLabel *>(w); l && !l->text().isEmpty() && l->isVisibleTo(root))
            out << l->text();
        else if (auto *p = qobject_cast<Pill *>(w))
            out << p->text();
        else if (auto *b = qobject_cast<QPushButton *>(w))
            out << b->text();
        else if (auto *t = qobject_cast<RichSelectableText *>(w))
            out << t->toPlainText();
    }
    return out;
}

QStringList ReviewCard::texts() const { return coachingTexts(this); }

void ReviewCard::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The inset of 0.5 keeps the whole 1 wide outline inside the widget: at a width of 200 the
    // path runs from 0.5 to 199.5 and the stroke covers 0 to 200.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    p.fillPath(path, palette().color(QPalette::Base));
    QColor line = NamedColors::color(NamedColor::Label, palette());
    line.setAlphaF(0.06f);
    p.setPen(QPen(line, 1));
    p.drawPath(path);
}

} // namespace doduvadiv::app
