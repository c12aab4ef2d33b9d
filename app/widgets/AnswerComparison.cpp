/*
 * Builds and paints a card that sets one question beside its prepared context and the user's own
 * reply. The constructor lays out the card from its own copies of the data, and afterwards only
 * the reply rows and their button are redone here. Those rows sit in a container of their own,
 * which buildReply() empties and refills whenever the button flips m_showAll, taking its lines
 * from replyShown(). Copying bypasses the widgets: copyText() makes plain text from the stored
 * answer and the full reply.
 */
#include "widgets/AnswerComparison.h"

#include "widgets/AgentStatus.h"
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

namespace {
// A section: an accent bar in its colour, a titled label, then its content.
class Section : public QWidget {
public:
    Section(const QString &title, const QString &symbolName, NamedColor color, QWidget *parent)
        : QWidget(parent), m_color(color) {
        auto *column = new QVBoxLayout(this);
        // The 3 is the width of the bar drawn in paintEvent() and the 10 the gap beside it; a
        // wider bar needs a wider margin or it runs under the content.
        column->setContentsMargins(3 + 10, 2, 0, 2);
        column->setSpacing(6);
        auto *head = new QHBoxLayout;
        head->setSpacing(4);
        const QColor tint = NamedColors::color(color, palette());
        head->addWidget(symbol(symbolName, 11, tint, this));
        head->addWidget(text(title, TextStyles::caption(QFont::DemiBold), tint, false, this));
        head->addStretch();
        column->addLayout(head);
        // The section's own column doubles as the content layout, so whatever callers add through
        // content() lands below the heading.
        m_content = column;
    }
    QVBoxLayout *content() const { return m_content; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(NamedColors::color(m_color, palette()));
        // A radius of 1.5 is half the bar's width of 3, which rounds its ends fully.
        p.drawRoundedRect(QRectF(0, 0, 3, height()), 1.5, 1.5);
    }

private:
    NamedColor m_color;
    QVBoxLayout *m_content;
};
} // namespace

// The reply is moved into m_reply, so the body has to read the member and not the parameter.
AnswerComparison::AnswerComparison(const SuggestedAnswer &answer, QStringList reply, bool hasYourVoice, QWidget *parent)
    : QFrame(parent), m_answer(answer), m_reply(std::move(reply)), m_hasYourVoice(hasYourVoice) {
    const QColor secondary = NamedColors::color(NamedColor::SecondaryLabel, palette());
    const QColor label = NamedColors::color(NamedColor::Label, palette());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(12);

    auto *header = new QVBoxLayout;
    header->setSpacing(4);
    auto *top = new QHBoxLayout;
    top->addWidget(symbol(QStringLiteral("questionmark.bubble.fill"), 11, secondary, this));
    top->addWidget(text(answer.askedLabel(), TextStyles::caption(QFont::DemiBold), secondary, false, this));
    top->addStretch();
    QToolButton *copyButton =
        button(QStringLiteral("doc.on.doc"), QString(), QStringLiteral("Copy the question, the context and what you said"),
               secondary, this);
    connect(copyButton, &QToolButton::clicked, this, [this] { copy(); });
    top->addWidget(copyButton);
    header->addLayout(top);
    header->addWidget(text(answer.question, TextStyles::body(QFont::DemiBold), label, true, this));
    column->addLayout(header);

    auto *context = new Section(QStringLiteral("Context you had"), QStringLiteral("sparkles"), NamedColor::Blue, this);
    using S = SuggestedAnswer::Status;
    if (answer.status == S::Ready) {
        context->content()->addWidget(text(answer.opener, TextStyles::callout(QFont::Medium), label, true, context));
        const QColor blue = NamedColors::color(NamedColor::Blue, palette());
        for (const QString &point : answer.points)
            context->content()->addWidget(bullet(point, blue, 6, TextStyles::callout(), context));
        if (!answer.sources.isEmpty() && !answer.trail) {
            auto *sources = text(answer.sources.join(QStringLiteral(" · ")), TextStyles::caption(), secondary, true, context);
            // Room for two caption lines and 2 spare pixels. The wrapping label clips to its
            // rectangle, so a longer list of sources is cut instead of stretching the card.
            sources->setMaximumHeight(QFontMetrics(TextStyles::caption()).lineSpacing() * 2 + 2);
            context->content()->addWidget(sources);
        }
        auto *status = new AgentStatus(context);
        status->setAnswer(answer);
        context->content()->addWidget(status);
    } else {
        // Every status but Ready lands here, and only Failed is told apart; the rest read as still
        // gathering.
        context->content()->addWidget(text(answer.status == S::Failed ? QStringLiteral("No context was found.")
                                                                      : QStringLiteral("Still gathering."),
                                           TextStyles::callout(), secondary, true, context));
    }
    column->addWidget(context);

    // For a question that was not put to the user, m_replyLayout and m_more stay null, which
    // buildReply() checks for.
    if (answer.forYou()) {
        auto *said = new Section(QStringLiteral("What you said"), QStringLiteral("person.wave.2.fill"), NamedColor::Green, this);
        // The rows get a widget of their own so that clearing them leaves the heading, the note
        // and the button of the section alone.
        m_replyContent = new QWidget(said);
        m_replyLayout = new QVBoxLayout(m_replyContent);
        m_replyLayout->setContentsMargins(0, 0, 0, 0);
        m_replyLayout->setSpacing(4);
        said->content()->addWidget(m_replyContent);
        if (m_reply.isEmpty()) {
            said->content()->addWidget(text(m_hasYourVoice ? QStringLiteral("Your microphone didn't pick up an answer to this one.")
                                                           : QStringLiteral("Turn on “Transcribe my microphone too” in "
                                                                            "Profile & Settings to see your answers here."),
                                            TextStyles::callout(), secondary, true, said));
        } else if (m_reply.size() > shownLines) {
            // Seven lines, for example, show six and a button saying "1 more"; exactly six show in
            // full without a button.
            m_more = new QToolButton(said);
            m_more->setAutoRaise(true);
            m_more->setFont(TextStyles::caption());
            connect(m_more, &QToolButton::clicked, this, [this] {
                m_showAll = !m_showAll;
                buildReply();
            });
            said->content()->addWidget(m_more, 0, Qt::AlignLeft);
        }
        // Comes after m_more is made, because this call also gives the button its first text.
        buildReply();
        column->addWidget(said);
    }
    column->addStretch(1);
}

QStringList AnswerComparison::replyShown() const {
    // The || binds tighter than the ?:, so the whole list is returned when expanded or when it has
    // at most shownLines entries.
    return m_showAll || m_reply.size() <= shownLines ? m_reply : m_reply.mid(0, shownLines);
}

void AnswerComparison::buildReply() {
    if (!m_replyLayout)
        return;
    // takeAt() hands over the layout item, but the item does not own its widget, so both are
    // deleted. The rows can go at once because the click that leads here comes from m_more, which
    // lies outside this layout.
    while (QLayoutItem *item = m_replyLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QColor green = NamedColors::color(NamedColor::Green, palette());
    for (const QString &line : replyShown()) {
        QWidget *row = bullet(line, green, 6, TextStyles::callout(), m_replyContent);
        m_replyLayout->addWidget(row);
        // A child made after its parent is on screen starts out hidden, so rows rebuilt on a click
        // are shown explicitly.
        row->show();
    }
    if (m_more)
        m_more->setText(m_showAll ? QStringLiteral("Less")
                                  : QString::number(m_reply.size() - shownLines) + QStringLiteral(" more"));
}

QString AnswerComparison::copyText(const SuggestedAnswer &answer, const QStringList &reply) {
    QString text = QStringLiteral("Asked: ") + answer.question + QStringLiteral("\n\nContext: ") + answer.opener +
                   QStringLiteral("\n");
    QStringList points;
    for (const QString &p : answer.points)
        points.append(QStringLiteral("• ") + p);
    text += points.join(QLatin1Char('\n'));
    if (!reply.isEmpty()) {
        QStringList lines;
        for (const QString &l : reply)
            lines.append(QStringLiteral("• ") + l);
        text += QStringLiteral("\n\nI said:\n") + lines.join(QLatin1Char('\n'));
    }
    return text;
}

// Passes m_reply and not replyShown(), so lines folded away behind the button are copied too.
void AnswerComparison::copy() const { QApplication::clipboard()->setText(copyText(m_answer, m_reply)); }

void AnswerComparison::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the 1-pixel outline on whole pixels, so it is neither smeared
    // over two rows nor cut at the widget's edge.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(r, 12, 12);
    p.fillPath(shape, palette().color(QPalette::Base));
    p.setPen(QPen(withAlpha(NamedColors::color(NamedColor::Label, palette()), 0.08), 1));
    p.drawPath(shape);
}

} // namespace doduvadiv::app
