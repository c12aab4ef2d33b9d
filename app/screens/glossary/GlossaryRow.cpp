/*
 * Draws one glossary term as a card that opens to show research, meetings and actions. The
 * constructor builds the fixed widgets once, and show() binds them to an entry, so one row can be
 * reused for another term. The details are different: buildDetails() throws them away and builds
 * them again on each show() or toggle() that leaves the row open. Clicks go out to the model or
 * the navigation, while the labels are filled from the entry given to show(). The model is held
 * weakly and tested before use, since it may go away before the row does.
 */
#include "screens/glossary/GlossaryRow.h"

#include "model/AppModel.h"
#include "model/ask/AskPipeline.h"
#include "model/live/KnownTerms.h"
#include "model/live/TermResearch.h"
#include "model/meetings/MeetingList.h"
#include "model/navigation/MainNavigation.h"
#include "model/team/TeamGlossary.h"
#include "model/team/TeamState.h"
#include "richtext/SelectableText.h"
#include "widgets/GlossaryParts.h"
#include "widgets/CardParts.h"
#include "widgets/Fonts.h"
#include "widgets/Chip.h"
#include "widgets/FlowLayout.h"
#include "richtext/HintMenu.h"
#include "widgets/NamedColors.h"
#include "widgets/RatingBadge.h"
#include "widgets/RevealBox.h"
#include "widgets/TextStyles.h"

#include "base/DateStyle.h"
#include "base/TaskHandle.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

namespace doduvadiv::app {

namespace {
// The cap counts meeting IDs, not chips: with eight IDs, of which two among the first six are not
// found, four chips appear and the last two IDs are not tried.
constexpr int meetingChipLimit = 6;

// Makes a label without text, to be filled by show(). The colour is resolved from the parent's
// palette at this moment, so a later palette change does not reach it by itself.
QLabel *plain(const QFont &font, NamedColor color, QWidget *parent) {
    return CardParts::text(QString(), font, NamedColors::color(color, parent->palette()), false, parent);
}
} // namespace

// Widgets are laid out here with empty or placeholder content; show() has to follow before the row
// means anything.
GlossaryRow::GlossaryRow(AppModel &model, MainNavigation &nav, QWidget *parent)
    : QWidget(parent), m_model(&model), m_nav(nav) {
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_card = new GlossaryCard(true, this);
    outer->addWidget(m_card);
    m_column = new QVBoxLayout(m_card);
    m_column->setContentsMargins(14, 14, 14, 14);
    m_column->setSpacing(8);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    m_term = new TitleLabel(m_card);
    m_term->setFont(TextStyles::title3(QFont::DemiBold));
    QPalette termPalette = m_term->palette();
    termPalette.setColor(QPalette::WindowText, NamedColors::color(NamedColor::Label, m_card->palette()));
    m_term->setPalette(termPalette);
    m_heard = plain(TextStyles::caption(), NamedColor::TertiaryLabel, m_card);
    header->addWidget(m_term, 0, Qt::AlignBaseline);
    header->addWidget(m_heard, 0, Qt::AlignBaseline);
    header->addStretch(1);
    m_knownChip = new Chip(tr("Known"), NamedColors::color(NamedColor::Green, palette()), QStringLiteral("checkmark"), m_card);
    // The empty hint only fills the place until show() gives the badge a rated one. Badge and
    // Known chip share this spot in the header, and show() makes one of them visible.
    m_badge = new CardBadge(Hint{}, m_card);
    m_known = GlossaryParts::smallCardButton(QString(), QString(), m_card);
    m_known->setObjectName(QStringLiteral("knownToggle"));
    // The flag is read when the click comes, not when the connection is made, so the button acts
    // on whichever entry the row is bound to by then.
    connect(m_known, &QPushButton::clicked, this, [this] { setKnown(!m_entry.known); });
    header->addWidget(m_knownChip, 0, Qt::AlignVCenter);
    header->addWidget(m_badge, 0, Qt::AlignVCenter);
    header->addWidget(m_known, 0, Qt::AlignVCenter);
    m_column->addLayout(header);

    m_explanation = new SelectableText(Fonts::system(13.5), m_card);
    m_column->addWidget(m_explanation);

    auto *meta = new QHBoxLayout;
    meta->setSpacing(10);
    m_meta = new MetaLine(m_card);
    meta->addWidget(m_meta);
    meta->addStretch(1);
    m_more = new CardButton(m_card);
    m_more->setFlat(true);
    m_more->setCursor(Qt::PointingHandCursor);
    m_more->setFont(TextStyles::caption());
    QPalette link = m_more->palette();
    link.setColor(QPalette::ButtonText, NamedColors::color(NamedColor::Link, palette()));
    m_more->setPalette(link);
    connect(m_more, &QPushButton::clicked, this, &GlossaryRow::toggle);
    meta->addWidget(m_more);
    // The gap above the details opens and closes with them.
    auto *bottom = new QVBoxLayout;
    bottom->setSpacing(0);
    bottom->addLayout(meta);
    m_detailsHolder = new QWidget;
    m_detailsColumn = new QVBoxLayout(m_detailsHolder);
    m_detailsColumn->setContentsMargins(0, 8, 0, 0);
    m_reveal = new RevealBox(m_detailsHolder, Spring{.response = 0.25, .damping = 0.85}, m_card);
    // And while they open, a card still short of its new height takes the room from the box.
    m_reveal->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    bottom->addWidget(m_reveal);
    m_column->addLayout(bottom);
    // While the details close the list gives the card its new height a moment
    // after the box shrinks: the room left over stays under the box, so what
    // is above it does not move.
    m_column->addStretch(1);
    // While they open, a card laid out at its old height would squeeze its
    // header to make room for the grown box, and that frame shows the text
    // jump: the row takes its new height first and the card the row's.
    connect(m_reveal, &RevealBox::stepped, this, [this, outer] {
        if (!isVisible())
            return;
        // The order matters: the card first drops its cached size, then the list resizes the row
        // from the new one, and activate() lays the card out at once instead of waiting for a
        // posted layout request, which could come a frame late.
        m_card->updateGeometry();
        Q_EMIT heightStepped();
        outer->activate();
    });
}

void GlossaryRow::show(const TermEntry &entry, bool expanded) {
    // A row drawn anew keeps a running change of its own; a reused one starts at rest.
    const bool sameSubject = m_bound && m_entry.key == entry.key;
    // Set only after the comparison above, which needs the old state. On the first show there is
    // no earlier term, so the entry does not count as the same subject even if the keys match.
    m_bound = true;
    m_entry = entry;
    m_expanded = expanded;
    // This comes before buildDetails(), which asks the box whether it is still moving to decide if
    // closing details may be dropped.
    m_reveal->setOpen(expanded, sameSubject);
    m_term->setText(entry.term);
    CardParts::setShown(m_heard, entry.heardAs.has_value());
    if (entry.heardAs)
        m_heard->setText(tr("heard \u201C%1\u201D").arg(*entry.heardAs));
    CardParts::setShown(m_knownChip, entry.known);
    CardParts::setShown(m_badge, !entry.known);
    // A copy of the hint takes the term's own unfamiliarity, so the badge rates the term as a
    // whole while the entry's latest hint stays as it was.
    Hint rated = entry.latestHint;
    rated.unfamiliarity = entry.unfamiliarity;
    m_badge->setHint(rated);
    const QColor label = NamedColors::color(NamedColor::Label, palette());
    m_known->setText(entry.known ? tr("Mark as new") : tr("I know this"));
    CardParts::setSymbol(m_known, entry.known ? QStringLiteral("arrow.uturn.backward") : QStringLiteral("checkmark"), label);
    m_known->setToolTip(entry.known ? tr("Show this term in hints again") : tr("Stop showing hints for this term"));
    TextSource source;
    source.meetingID = QUuid(entry.latestMeetingID);
    source.correctable = true;
    m_explanation->source = source;
    m_explanation->setText(entry.explanation);
    const QString when = m_model ? DateStyle::relativeNamed(entry.lastSeen, m_model->now()) : QString();
    // A missing source gives the globe and the general wording. The test is for presence, so a
    // source that is there but empty still gets the building.
    m_meta->set(entry.source ? QStringLiteral("building.2") : QStringLiteral("globe"),
                entry.source.value_or(QStringLiteral("General knowledge")),
                tr("Seen %1× · %2").arg(QString::number(entry.timesSeen), when));
    m_more->setText(expanded ? tr("Less") : tr("More"));
    buildDetails();
}

QString GlossaryRow::statusText() const {
    return m_entry.known ? tr("Known") : Hint::label(m_entry.rating);
}

QString GlossaryRow::metaText() const { return m_meta->source() + QStringLiteral(" | ") + m_meta->seen(); }

// Announces the new state before the details change, so the page, which keeps it by term, can
// record it. buildDetails() runs last and so reads the running searches as the request above it
// left them.
void GlossaryRow::toggle() {
    m_expanded = !m_expanded;
    Q_EMIT expandedChanged(m_entry.key, m_expanded);
    m_more->setText(m_expanded ? tr("Less") : tr("More"));
    m_reveal->setOpen(m_expanded);
    // Running searches are looked up by the latest hint's ID. Closing the row, a stored result or
    // a search already under way for that hint starts nothing.
    if (m_expanded && !m_entry.research && m_model &&
        !m_model->termResearch()->researching().contains(m_entry.latestHint.id))
        m_model->termResearch()->research(m_entry.latestHint, m_entry.latestMeetingID);
    buildDetails();
}

// Only passes the wish to the model. The labels here stay as they are until show() brings an entry
// with the new flag.
void GlossaryRow::setKnown(bool known) {
    if (m_model)
        m_model->knownTerms()->markKnown(m_entry, known);
}

// Unlike toggle(), this asks even though a result exists; the final argument is what sets the
// request apart.
void GlossaryRow::searchAgain() {
    if (m_model)
        m_model->termResearch()->research(m_entry.latestHint, m_entry.latestMeetingID, true);
}

void GlossaryRow::askAboutIt() {
    if (!m_model)
        return;
    const QString question = tr("Explain \u201C%1\u201D in the context of my work: what it is, who's involved, its "
                                "current status, and anything I should know before it comes up again.")
                                 .arg(m_entry.term);
    // The section is switched before the question is sent, so the Ask page is the one in front
    // when the chat starts.
    m_nav.setSection(MainNavigation::Section::Ask);
    m_model->askPipeline()->askInFreshChat(question);
}

QStringList GlossaryRow::meetingChips() const { return m_meetingChips; }
QString GlossaryRow::researchText() const { return m_researchText; }

bool GlossaryRow::isAnimating() const { return m_reveal->isAnimating(); }

// isVisible() is also false while the row or one of its ancestors is hidden, so the height is then
// 0 even for an open row.
int GlossaryRow::detailsHeight() const { return m_reveal->isVisible() ? m_reveal->height() : 0; }
// Measured from the content at the box's present width, so it gives the final height even in the
// middle of a movement.
int GlossaryRow::openDetailsHeight() const { return m_reveal->contentHeight(m_reveal->width()); }

void GlossaryRow::dropDetails() {
    if (!m_details)
        return;
    // Hiding takes the old details out of the layout now, as the deletion waits for the event
    // loop. That wait keeps a button inside them alive while its own click is still being handled.
    m_details->hide();
    m_details->deleteLater();
    m_details = nullptr;
}

void GlossaryRow::buildDetails() {
    // Both buttons live inside the details, so the pointers are cleared before those can go. While
    // the row closes they are already null, though the old buttons can still be in sight.
    m_detailsKnown = nullptr;
    m_again = nullptr;
    m_meetingChips.clear();
    m_researchText.clear();
    if (!m_expanded || !m_model) {
        // Closing details stay in sight until they have closed.
        if (!m_reveal->isAnimating())
            dropDetails();
        return;
    }
    dropDetails();
    m_details = new QWidget(m_detailsHolder);
    auto *col = new QVBoxLayout(m_details);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    auto *divider = new QFrame(m_details);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    QPalette dp = divider->palette();
    dp.setColor(QPalette::WindowText, CardParts::withAlpha(NamedColors::color(NamedColor::Label, palette()), 0.1));
    divider->setPalette(dp);
    col->addWidget(divider);

    // Taken once, so the searching line and the state of the Search again button below agree.
    const bool researching = m_model->termResearch()->researching().contains(m_entry.latestHint.id);
    const QColor secondary = NamedColors::color(NamedColor::SecondaryLabel, palette());
    // A stored result wins over a running search: during a repeated search the old findings stay
    // and only the button is disabled. With neither, the block is left out and its text stays
    // empty.
    if (m_entry.research) {
        const HintResearch &r = *m_entry.research;
        auto *summary = new SelectableText(Fonts::system(13.5), m_details);
        summary->setText(r.summary);
        col->addWidget(summary);
        // Collects the texts in the order they are drawn, one per line, with the people together
        // on one: summary S, details A and B, people P and Q give the lines S, A, B and "P, Q".
        QStringList texts{r.summary};
        const QColor dot = CardParts::withAlpha(RatingBadge::color(m_entry.rating, palette()), 0.6);
        for (const QString &detail : r.details) {
            col->addWidget(CardParts::bullet(detail, dot, 4, TextStyles::callout(), m_details));
            texts << detail;
        }
        if (!r.people.isEmpty()) {
            auto *people = new QWidget(m_details);
            auto *flow = new FlowLayout(people, 6);
            for (const QString &name : r.people)
                flow->addWidget(new Chip(name, secondary, QStringLiteral("person"), people));
            col->addWidget(people);
            texts << r.people.join(QStringLiteral(", "));
        }
        for (const HintResearch::Link &link : r.links) {
            col->addWidget(CardParts::researchLink(link, m_details));
            texts << link.title;
        }
        m_researchText = texts.join(QLatin1Char('\n'));
    } else if (researching) {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        auto *busy = CardParts::text(QStringLiteral("\u25CC"), TextStyles::callout(), secondary, false, m_details);
        row->addWidget(busy);
        row->addWidget(CardParts::text(tr("Searching your connected sources\u2026"), TextStyles::callout(), secondary,
                                       false, m_details));
        row->addStretch(1);
        col->addLayout(row);
        m_researchText = tr("Searching your connected sources\u2026");
    }

    auto *meetings = new QWidget(m_details);
    auto *flow = new FlowLayout(meetings, 6);
    for (const QString &id : m_entry.meetingIDs.mid(0, meetingChipLimit)) {
        const MeetingRecord *m = m_model->meetings()->find(id);
        if (!m)
            continue;
        auto *chip = new ChipButton(m->displayTitle(), secondary, QStringLiteral("rectangle.stack"), meetings);
        chip->setCursor(Qt::PointingHandCursor);
        // The ID is captured by value, as the record pointer is only good for this pass. The call
        // is queued so that the chip has finished its click before navigation may tear the page
        // down, and with the row as its context it is dropped if the row goes first.
        connect(chip, &ChipButton::clicked, this, [this, id] {
            QMetaObject::invokeMethod(this, [this, id] { m_nav.openMeeting(id); }, Qt::QueuedConnection);
        });
        flow->addWidget(chip);
        m_meetingChips << m->displayTitle();
    }
    col->addWidget(meetings);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    m_detailsKnown = GlossaryParts::smallButton(m_entry.known ? tr("Mark as new") : tr("I know this"),
                                                m_entry.known ? QStringLiteral("arrow.uturn.backward")
                                                              : QStringLiteral("hand.thumbsup"),
                                                m_details);
    connect(m_detailsKnown, &QPushButton::clicked, this, [this] { setKnown(!m_entry.known); });
    actions->addWidget(m_detailsKnown);
    auto *ask = GlossaryParts::smallButton(tr("Ask about it"), QStringLiteral("bubble.left.and.text.bubble.right"), m_details);
    connect(ask, &QPushButton::clicked, this, &GlossaryRow::askAboutIt);
    actions->addWidget(ask);
    // The first search is started by opening the row, so this button appears only once there is a
    // result to replace.
    if (m_entry.research) {
        m_again = GlossaryParts::smallButton(tr("Search again"), QStringLiteral("arrow.clockwise"), m_details);
        m_again->setEnabled(!researching);
        connect(m_again, &QPushButton::clicked, this, &GlossaryRow::searchAgain);
        actions->addWidget(m_again);
    }
    actions->addStretch(1);
    col->addLayout(actions);
    m_detailsColumn->addWidget(m_details);
    // A child made under a parent already in view starts hidden, and a layout counts a hidden
    // widget as empty. Shown here, the details count towards the box's height at once.
    m_details->show();
}

// Returns an empty menu when the model is gone, not null, so callers can show it without a test.
QMenu *GlossaryRow::buildMenu(QWidget *parent) {
    auto *menu = new QMenu(parent);
    if (!m_model)
        return menu;
    // Fixed when the menu is built, so the action does what its label says even if the entry
    // changes while the menu is open.
    const bool known = m_entry.known;
    menu->addAction(known ? tr("Mark as new") : tr("I know this"), this, [this, known] { setKnown(!known); });
    if (const auto team = m_model->teams()->activeTeamID()) {
        // Copies, because the task can run on after the menu has closed and the row has been bound
        // to another term. The team is the one active when the menu was built.
        QPointer<AppModel> model = m_model;
        const QString term = m_entry.term, meaning = m_entry.explanation, teamID = *team;
        menu->addAction(tr("Add to Team Glossary"), this, [model, term, meaning, teamID] {
            TaskHandle::start([model, term, meaning, teamID](CancelToken) -> QCoro::Task<void> {
                if (!model)
                    co_return;
                auto save = model->glossary()->saveTeamTerm(term, meaning, teamID);
                co_await std::move(save); // its message shows nowhere: the team list shows the term
            });
        });
    }
    menu->addSeparator();
    // The record is copied out of the list, and the value stays empty when the meeting is not
    // found; the menu is filled either way.
    std::optional<MeetingRecord> meeting;
    if (const MeetingRecord *m = m_model->meetings()->find(m_entry.latestMeetingID))
        meeting = *m;
    HintMenu::fill(menu, m_entry.latestHint, meeting, TextActions::Origin::Main);
    return menu;
}

void GlossaryRow::contextMenuEvent(QContextMenuEvent *event) {
    QMenu *menu = buildMenu(this);
    // popup() returns at once, so the menu cannot be deleted here; it frees itself on closing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

} // namespace doduvadiv::app
