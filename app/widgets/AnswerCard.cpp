/*
 * Shows one suggested answer as a card that can change while the answer streams in. The
 * constructor makes the fixed parts once, and refresh() then fills them and shows or hides them by
 * the answer's status. setAnswer() stores a differing answer and calls refresh() again. Only the
 * rows of points are made and removed along the way, with m_pointsShown recording the texts they
 * hold. The frame and the side bar are painted by the card itself, beneath its child widgets.
 */
#include "widgets/AnswerCard.h"

#include "widgets/AgentStatus.h"
#include "widgets/BusyIndicator.h"
#include "widgets/CardParts.h"
#include "widgets/Symbols.h"
#include "widgets/TextStyles.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace doduvadiv::app {

using namespace CardParts;

AnswerCard::AnswerCard(const SuggestedAnswer &answer, std::function<void()> onDismiss, QWidget *parent)
    : QFrame(parent), m_answer(answer), m_onDismiss(std::move(onDismiss)) {
    // The vertical policy keeps the card from growing past its size hint when the panel has height
    // to spare.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    const QColor secondary = NamedColors::color(NamedColor::SecondaryLabel, palette());
    const QColor label = NamedColors::color(NamedColor::Label, palette());
    auto *column = new QVBoxLayout(this);
    // The left margin is the 3-pixel side bar plus the same 12 as on the right.
    column->setContentsMargins(3 + 12, 11, 12, 11);
    column->setSpacing(7);

    auto *header = new QHBoxLayout;
    m_askedIcon = new QLabel(this);
    m_asked = text(QString(), TextStyles::caption(QFont::DemiBold), secondary, false, this);
    m_copy = button(QStringLiteral("doc.on.doc"), QString(), QStringLiteral("Copy these notes"), secondary, this);
    m_dismiss = button(QStringLiteral("xmark"), QString(), QStringLiteral("Dismiss"), secondary, this);
    // The callback is set only at construction, so this choice stands for the card's whole life.
    setShown(m_dismiss, bool(m_onDismiss));
    header->setSpacing(4);
    header->addWidget(m_askedIcon);
    header->addWidget(m_asked);
    header->addStretch();
    header->addWidget(m_copy);
    header->addWidget(m_dismiss);
    column->addLayout(header);
    connect(m_copy, &QToolButton::clicked, this, [this] { copy(); });
    connect(m_dismiss, &QToolButton::clicked, this, [this] {
        if (m_onDismiss)
            m_onDismiss();
    });

    QFont italic = TextStyles::callout();
    italic.setItalic(true);
    m_question = text(QString(), italic, secondary, true, this);
    column->addWidget(m_question);

    m_pulling = new QWidget(this);
    auto *pulling = new QHBoxLayout(m_pulling);
    pulling->setContentsMargins(0, 0, 0, 0);
    pulling->setSpacing(8);
    pulling->addWidget(new BusyIndicator(12, m_pulling));
    pulling->addWidget(text(QStringLiteral("Pulling up context…"), TextStyles::callout(), secondary, false, m_pulling), 1);
    column->addWidget(m_pulling);

    m_failure = text(QString(), TextStyles::caption(), NamedColors::color(NamedColor::Orange, palette()), true, this);
    column->addWidget(m_failure);
    m_opener = text(QString(), TextStyles::body(QFont::DemiBold), label, true, this);
    column->addWidget(m_opener);
    m_points = new QWidget(this);
    m_pointsLayout = new QVBoxLayout(m_points);
    m_pointsLayout->setContentsMargins(0, 0, 0, 0);
    m_pointsLayout->setSpacing(4);
    column->addWidget(m_points);

    m_sourcesRow = new QWidget(this);
    auto *sources = new QHBoxLayout(m_sourcesRow);
    sources->setContentsMargins(0, 0, 0, 0);
    sources->setSpacing(4);
    sources->addWidget(symbol(QStringLiteral("doc.text.magnifyingglass"), 11, secondary, m_sourcesRow), 0, Qt::AlignTop);
    m_sources = text(QString(), TextStyles::caption(), secondary, true, m_sourcesRow);
    m_sources->setMaximumHeight(QFontMetrics(TextStyles::caption()).lineSpacing() * 2 + 2); // at most two lines
    sources->addWidget(m_sources, 1);
    column->addWidget(m_sourcesRow);
    m_status = new AgentStatus(this);
    column->addWidget(m_status);
    // The parts must all exist first, as refresh() touches nearly every one and their pointers
    // have no initial value.
    refresh();
}

// An equal answer ends here, so the owner may pass the same one repeatedly without any label being
// set again.
void AnswerCard::setAnswer(const SuggestedAnswer &answer) {
    if (answer == m_answer)
        return;
    m_answer = answer;
    refresh();
}

// With no points the result is the opener alone, without a line break at the end.
QString AnswerCard::copyText(const SuggestedAnswer &answer) {
    QStringList lines{answer.opener};
    for (const QString &point : answer.points)
        lines.append(QStringLiteral("• ") + point);
    return lines.join(QLatin1Char('\n'));
}

// Copies from the stored answer rather than the labels. The button shows only for a ready answer,
// but this method does not check the status itself.
void AnswerCard::copy() const { QApplication::clipboard()->setText(copyText(m_answer)); }

void AnswerCard::refresh() {
    const bool forYou = m_answer.forYou();
    const QColor tint = forYou ? NamedColors::color(NamedColor::Blue, palette())
                               : NamedColors::color(NamedColor::SecondaryLabel, palette());
    m_asked->setText(m_answer.askedLabel());
    // Starting from the label's own palette changes only the text colour and keeps its other
    // roles.
    QPalette askedPalette = m_asked->palette();
    askedPalette.setColor(QPalette::WindowText, tint);
    m_asked->setPalette(askedPalette);
    const QString icon = forYou ? QStringLiteral("questionmark.bubble.fill") : QStringLiteral("questionmark.bubble");
    m_askedIcon->setPixmap(Symbols::pixmap(icon, 12, tint, devicePixelRatioF()));
    m_askedIcon->setAccessibleName(icon);
    m_question->setText(m_answer.question);

    using S = SuggestedAnswer::Status;
    const bool ready = m_answer.status == S::Ready;
    const bool failed = m_answer.status == S::Failed;
    // Drafting counts as pulling only until the opener has some text. From then on the body shows,
    // though the copy button waits for Ready.
    const bool pulling = m_answer.status == S::Drafting && m_answer.opener.isEmpty();
    const bool body = !failed && !pulling;
    setShown(m_copy, ready);
    setShown(m_pulling, pulling);
    setShown(m_failure, failed);
    // A failed answer carries its message in the opener field, so that text goes to the orange
    // label and the body stays hidden.
    if (failed)
        m_failure->setText(m_answer.opener);
    setShown(m_opener, body);
    setShown(m_points, body && !m_answer.points.isEmpty());
    if (body) {
        m_opener->setText(m_answer.opener);
        // While the body is hidden the rows and this record are both left alone, so they still
        // match when it returns.
        if (m_pointsShown != m_answer.points) {
            // Points stream in: keep the rows already there, add or change the rest.
            const QColor dot = withAlpha(NamedColors::color(NamedColor::Blue, palette()), 0.7);
            // Surplus rows go from the end, so the remaining ones keep their indexes: going from
            // four points to two removes row 3, then row 2.
            while (m_pointsLayout->count() > m_answer.points.size()) {
                QLayoutItem *item = m_pointsLayout->takeAt(m_pointsLayout->count() - 1);
                delete item->widget();
                delete item;
            }
            for (qsizetype i = 0; i < m_answer.points.size(); ++i) {
                // A row stays only if it exists and already shows this text. With A, B on screen
                // and A, Bx, C arriving, A is kept, B is replaced and C is added. Both size checks
                // are needed, as the trimming above can leave fewer rows than m_pointsShown has
                // entries.
                if (i < m_pointsShown.size() && i < m_pointsLayout->count() && m_pointsShown[i] == m_answer.points[i])
                    continue;
                QWidget *row = bullet(m_answer.points[i], dot, 5, TextStyles::callout(), m_points);
                // The old row is taken out before the new one goes in at the same index, so later
                // rows stay in line with their points. Past the last row there is nothing to take
                // out and the insert appends.
                if (i < m_pointsLayout->count()) {
                    QLayoutItem *old = m_pointsLayout->takeAt(int(i));
                    delete old->widget();
                    delete old;
                }
                m_pointsLayout->insertWidget(int(i), row);
                row->show();
            }
            // Recorded only after the loop, which compares against the former list.
            m_pointsShown = m_answer.points;
        }
    }
    // The trail takes the place of the plain source list. Its mere presence decides, so even an
    // empty trail hides the sources.
    const bool showSources = body && !m_answer.sources.isEmpty() && !m_answer.trail;
    setShown(m_sourcesRow, showSources);
    if (showSources)
        m_sources->setText(m_answer.sources.join(QStringLiteral(" · ")));
    // With a body the status widget decides for itself whether to show; in the other states it is
    // hidden from here.
    if (body)
        m_status->setAnswer(m_answer);
    else
        m_status->hide();
    // The side bar's colour depends on the answer but belongs to no child widget, so the card must
    // ask for its own repaint.
    update();
}

void AnswerCard::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor blue = NamedColors::color(NamedColor::Blue, palette());
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(r, 12, 12);
    p.fillPath(shape, withAlpha(blue, 0.09));
    p.setPen(QPen(withAlpha(blue, 0.25), 1));
    p.drawPath(shape);
    p.setPen(Qt::NoPen);
    // The bar is solid blue when the question was put to the user and a half-transparent grey
    // otherwise.
    p.setBrush(m_answer.forYou() ? blue : withAlpha(NamedColors::color(NamedColor::SecondaryLabel, palette()), 0.5));
    // The bar keeps 10 pixels clear at top and bottom, running from 10 to 70 on a card 80 high.
    // The radius is half its width, which rounds the ends fully.
    p.drawRoundedRect(QRectF(0.5, 10, 3, height() - 20), 1.5, 1.5);
}

} // namespace doduvadiv::app
