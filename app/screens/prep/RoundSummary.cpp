/*
 * Builds every part of a finished round's page once, in the constructor, and then only fills in
 * and shows or hides those parts in refresh(). Each refresh() reads the round afresh and picks one
 * of two faces by whether prepFor() holds a briefing: the verdict with briefing buttons, or the
 * terms to mark known or practise again. The buttons change nothing here; they call the round. No
 * connection to the round's signals is made here, so the owner has to call refresh() after the
 * round changes.
 */
#include "screens/prep/RoundSummary.h"

#include "model/prep/PracticeRound.h"
#include "screens/prep/PrepParts.h"
#include "screens/prep/ScoreRing.h"
#include "widgets/Symbols.h"
#include "widgets/TextStyles.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace doduvadiv::app {

// The round is kept by reference and used by the button handlers and every refresh(), so it must
// outlive this widget.
RoundSummary::RoundSummary(PracticeRound &round, QWidget *parent) : QWidget(parent), m_round(round) {
    setObjectName(QStringLiteral("roundSummary"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 24, 0, 0);
    col->setSpacing(16);
    m_ring = new ScoreRing(0, 84, this);
    col->addWidget(m_ring, 0, Qt::AlignHCenter);
    m_count = new PrepLabel(QString(), Fonts::system(17, QFont::DemiBold), NamedColor::Label, this);
    col->addWidget(m_count, 0, Qt::AlignHCenter);

    // The readiness verdict of a prep round.
    m_verdict = new QWidget(this);
    auto *verdict = new QVBoxLayout(m_verdict);
    verdict->setContentsMargins(0, 0, 0, 0);
    verdict->setSpacing(10);
    // Equal stretches on both sides keep the mark and the title centred together as one group,
    // whatever the title's length.
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    titleRow->addStretch(1);
    m_verdictMark = new QLabel(m_verdict);
    m_verdictMark->setFixedSize(16, 16);
    titleRow->addWidget(m_verdictMark);
    m_verdictTitle = new PrepLabel(QString(), TextStyles::headline(), NamedColor::Green, m_verdict);
    titleRow->addWidget(m_verdictTitle);
    titleRow->addStretch(1);
    verdict->addLayout(titleRow);
    m_missedBox = new PrepPanel(m_verdict);
    auto *missed = new QVBoxLayout(m_missedBox);
    missed->setContentsMargins(14, 14, 14, 14);
    missed->setSpacing(6);
    missed->addWidget(new PrepLabel(tr("Go over these before the call:"), TextStyles::callout(QFont::Medium),
                                    NamedColor::Label, m_missedBox));
    // The missed lines get a holder of their own because refresh() deletes all its direct
    // children. The heading sits outside it, in the box, and so survives.
    m_missedLines = new QWidget(m_missedBox);
    auto *lines = new QVBoxLayout(m_missedLines);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(6);
    missed->addWidget(m_missedLines);
    verdict->addWidget(m_missedBox);
    col->addWidget(m_verdict);

    // Terms now answered right three times in a row.
    m_ready = new QWidget(this);
    auto *ready = new QVBoxLayout(m_ready);
    ready->setContentsMargins(0, 0, 0, 0);
    ready->setSpacing(8);
    ready->addWidget(new PrepLabel(tr("You've answered these right three times in a row:"), TextStyles::body(),
                                   NamedColor::SecondaryLabel, m_ready),
                     0, Qt::AlignHCenter);
    m_readyTerms = new PrepLabel(QString(), TextStyles::callout(QFont::Medium), NamedColor::Label, m_ready);
    m_readyTerms->setWordWrap(true);
    m_readyTerms->setAlignment(Qt::AlignHCenter);
    ready->addWidget(m_readyTerms);
    m_markAll = new QPushButton(tr("Mark them as known"), m_ready);
    connect(m_markAll, &QPushButton::clicked, this, [this] { m_round.markReadyKnown(); });
    ready->addWidget(m_markAll, 0, Qt::AlignHCenter);
    col->addWidget(m_ready);

    m_again = new PrepLabel(QString(), TextStyles::callout(), NamedColor::SecondaryLabel, this);
    m_again->setWordWrap(true);
    m_again->setAlignment(Qt::AlignHCenter);
    col->addWidget(m_again);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_done = new QPushButton(tr("Done"), this);
    connect(m_done, &QPushButton::clicked, this, [this] { m_round.done(); });
    buttons->addWidget(m_done);
    m_practiceAgain = PrepParts::prominentButton(tr("Practice again"), this);
    connect(m_practiceAgain, &QPushButton::clicked, this, [this] { m_round.begin(); });
    buttons->addWidget(m_practiceAgain);
    m_readBriefing = new QPushButton(tr("Read the briefing"), this);
    connect(m_readBriefing, &QPushButton::clicked, this, [this] { m_round.readTheBriefing(); });
    buttons->addWidget(m_readBriefing);
    m_checkAgain = PrepParts::prominentButton(tr("Check again"), this);
    // The briefing is held in a local while beginPrep() runs, so the argument does not hang on the
    // round's own value, which starting anew may replace. Without a briefing the click does
    // nothing.
    connect(m_checkAgain, &QPushButton::clicked, this, [this] {
        if (const auto briefing = m_round.prepFor())
            m_round.beginPrep(*briefing);
    });
    buttons->addWidget(m_checkAgain);
    buttons->addStretch(1);
    col->addLayout(buttons);
    // Comes last because refresh() touches nearly every member set above; run earlier it would use
    // pointers not yet set.
    refresh();
}

void RoundSummary::refresh() {
    const PracticeRound::Summary s = m_round.summary();
    const bool prep = m_round.prepFor().has_value();
    // The cast drops any fraction instead of rounding: 66.7 would show as 66, so a score just
    // short of a mark is not lifted onto it.
    m_ring->setScore(int(s.percent));
    m_count->setText(tr("%1 of %2 right").arg(s.right).arg(s.answered));

    // The verdict is asked for only in a prep round. Otherwise the old title and lines stay in the
    // hidden box, which is why verdictTexts() checks visibility before reading them.
    m_verdict->setVisible(prep);
    if (prep) {
        const PracticeRound::Verdict v = m_round.verdict();
        const NamedColor tone = v.ready ? NamedColor::Green : NamedColor::Orange;
        m_verdictTitle->setText(v.title);
        m_verdictTitle->setTone(tone);
        m_verdictMark->setPixmap(Symbols::pixmap(v.ready ? QStringLiteral("checkmark.seal.fill")
                                                         : QStringLiteral("exclamationmark.circle"),
                                                 16, NamedColors::color(tone, palette()), devicePixelRatioF()));
        // Deleted at once, not later, so that verdictTexts() called right after a refresh finds no
        // stale lines. A destroyed widget also leaves its layout by itself, and findChildren()
        // hands back a separate list, so deleting while walking it is fine.
        qDeleteAll(m_missedLines->findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
        for (const QString &line : v.missed) {
            auto *l = new PrepLabel(line, TextStyles::callout(), NamedColor::SecondaryLabel, m_missedLines);
            l->setWordWrap(true);
            m_missedLines->layout()->addWidget(l);
            // A child added to a parent already on screen starts hidden; showing it here makes it
            // count straight away, without waiting for the layout.
            l->show();
        }
        m_missedBox->setVisible(!v.missed.isEmpty());
    }
    // Both term blocks belong to ordinary practice: a prep round hides them even when the summary
    // has terms for them, and an empty list hides its block too.
    m_ready->setVisible(!prep && !s.readyKeys.isEmpty());
    m_readyTerms->setText(s.readyTerms.join(QStringLiteral(", ")));
    m_again->setVisible(!prep && !s.missedTerms.isEmpty());
    m_again->setText(tr("To practice again: ") + s.missedTerms.join(QStringLiteral(", ")));
    m_practiceAgain->setVisible(!prep);
    m_readBriefing->setVisible(prep);
    m_checkAgain->setVisible(prep);
}

// Visibility is asked relative to this widget, so the answer is right even while the page itself
// is not on screen. The search goes through nested children: the heading, created first, comes
// before the lines inside m_missedLines.
QStringList RoundSummary::verdictTexts() const {
    QStringList out;
    if (!m_verdict->isVisibleTo(this))
        return out;
    out << m_verdictTitle->text();
    if (m_missedBox->isVisibleTo(this))
        for (QLabel *l : m_missedBox->findChildren<QLabel *>())
            out << l->text();
    return out;
}

} // namespace doduvadiv::app
