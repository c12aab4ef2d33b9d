/*
 * Shows one meeting as a row and works from its own copy, m_event, which the button handlers and
 * the refresh methods read when they run. setEvent() replaces the copy and calls refresh(), which
 * fills the texts, decides on the join link and ends in refreshActions(). Signals from the
 * briefings and the provider settings call refreshActions() alone, because they bear on the
 * buttons and not on the meeting. The day label and its colour depend on the current time and are
 * worked out only in refresh().
 */
#include "screens/home/UpcomingRow.h"

#include "widgets/HomeLook.h"

#include "model/AppModel.h"
#include "model/home/HomeRules.h"
#include "model/navigation/MainNavigation.h"
#include "widgets/BusyIndicator.h"
#include "widgets/GhostButtonStyle.h"
#include "widgets/LinkOpener.h"
#include "widgets/Symbols.h"

#include <QEvent>
#include "widgets/TextStyles.h"

#include "base/DateStyle.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace doduvadiv::app {

namespace {
// Gives the address only when it is set, parses strictly, names a host and has a scheme the link
// opener takes. Text with a space in it fails the strict parse, and a mailto: address has no host.
// refresh() and the click handler both ask here, so the link shows under the same rule by which it
// opens.
std::optional<QUrl> joinAddress(const UpcomingMeeting &event) {
    if (!event.joinURL)
        return std::nullopt;
    const QUrl url(*event.joinURL, QUrl::StrictMode);
    // Calendar text: only the schemes the link opener takes.
    if (!url.isValid() || url.host().isEmpty() || !LinkOpener::isAllowed(url))
        return std::nullopt;
    return url;
}
} // namespace

UpcomingRow::UpcomingRow(AppModel &model, MainNavigation &nav, const UpcomingMeeting &event, QWidget *parent)
    : QWidget(parent), m_model(&model), m_nav(&nav), m_event(event) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 8, 0, 8);
    row->setSpacing(14);

    auto *timeColumn = new QWidget(this);
    // A fixed width makes the titles of all rows start at the same place, however long the time
    // is.
    timeColumn->setFixedWidth(70);
    auto *times = new QVBoxLayout(timeColumn);
    times->setContentsMargins(0, 0, 0, 0);
    times->setSpacing(0);
    m_time = HomeLook::text(TextStyles::callout(QFont::DemiBold), 1, {}, timeColumn);
    m_day = HomeLook::text(TextStyles::caption2(), 1, {}, timeColumn);
    times->addWidget(m_time);
    times->addWidget(m_day);
    row->addWidget(timeColumn);

    auto *titleColumn = new QVBoxLayout;
    titleColumn->setSpacing(2);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    m_title = HomeLook::text(TextStyles::callout(QFont::Medium), 1);
    m_join = new QToolButton(this);
    m_join->setAutoRaise(true);
    m_join->setToolTip(tr("Join"));
    m_join->setAccessibleName(tr("Join"));
    m_join->setIconSize(QSize(12, 12));
    m_join->setCursor(Qt::PointingHandCursor);
    // Reads m_event at the moment of the click, so after setEvent() it opens the new meeting's
    // address. The buttons below work the same way.
    connect(m_join, &QToolButton::clicked, this, [this] {
        if (const auto url = joinAddress(m_event))
            LinkOpener::open(*url);
    });
    titleRow->addWidget(m_title);
    titleRow->addWidget(m_join);
    // The stretch takes the spare width, which keeps the join link next to the title and not at
    // the far edge.
    titleRow->addStretch(1);
    m_detail = HomeLook::text(TextStyles::caption(), 1, HomeLook::ink(HomeColor::Muted));
    titleColumn->addLayout(titleRow);
    titleColumn->addWidget(m_detail);
    row->addLayout(titleColumn, 1);
    row->addSpacing(8);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(6);
    m_brief = new QPushButton(tr("Brief"), this);
    m_brief->setToolTip(tr("Read the talking points and briefing written for this meeting"));
    m_briefMe = new QPushButton(tr("Brief me"), this);
    m_briefMe->setToolTip(
        tr("Write the briefing and talking points now. They're written on their own 30 minutes before the meeting."));
    m_writing = new BusyIndicator(12, this);
    m_writing->setToolTip(tr("Writing the briefing\u2026"));
    m_prep = new QPushButton(tr("Prep"), this);
    m_prep->setToolTip(tr("Prepare for this meeting in Ask"));
    for (QPushButton *b : {m_brief, m_briefMe, m_prep})
        GhostButtonStyle::apply(b);
    connect(m_brief, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->briefings()->setShowingBriefing(m_event.id);
    });
    connect(m_briefMe, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->briefings()->writeBriefing(m_event, false);
    });
    connect(m_prep, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->calendar()->prep(m_event);
    });
    // The first three take turns in one place, as refreshActions() decides; Prep is never hidden.
    actions->addWidget(m_brief);
    actions->addWidget(m_briefMe);
    actions->addWidget(m_writing);
    actions->addWidget(m_prep);
    row->addLayout(actions);

    connect(model.briefings(), &Briefings::briefingsChanged, this, &UpcomingRow::refreshActions);
    connect(model.briefings(), &Briefings::workChanged, this, &UpcomingRow::refreshActions);
    // Provider and key changes matter because they decide whether "Brief me" can be pressed.
    connect(model.providers(), &ProviderSettings::providerChanged, this, &UpcomingRow::refreshActions);
    connect(model.providers(), &ProviderSettings::keyPresenceChanged, this, &UpcomingRow::refreshActions);
    refresh();
}

void UpcomingRow::setEvent(const UpcomingMeeting &event) {
    m_event = event;
    refresh();
}

QString UpcomingRow::timeText() const { return m_time->text(); }
QString UpcomingRow::dayText() const { return m_day->text(); }
QColor UpcomingRow::dayColor() const { return m_day->color(); }
QString UpcomingRow::detailText() const { return m_detail->text(); }

// Asks isHidden(), the button's own flag, so the answer is right even before the row is on screen.
// Null means the writing indicator has the place.
QPushButton *UpcomingRow::briefButton() const {
    if (!m_brief->isHidden())
        return m_brief;
    return m_briefMe->isHidden() ? nullptr : m_briefMe;
}

bool UpcomingRow::writingShown() const { return !m_writing->isHidden(); }

void UpcomingRow::refresh() {
    if (!m_model)
        return;
    const QDateTime now = m_model->now();
    // Times are shown in the calendar's zone: a start at 15:00 UTC, with a zone two hours ahead,
    // is formatted as 17:00.
    const DueDate::Calendar calendar{.timeZone = m_model->calendar()->zone(), .locale = QLocale()};
    m_time->setText(DateStyle::shortTime(m_event.start.toTimeZone(calendar.timeZone).time()));
    m_day->setText(HomeRules::upcomingDayLabel(m_event, now, calendar));
    m_day->setInk(HomeLook::ink(HomeRules::inProgress(m_event, now) ? HomeRules::Band::Green : HomeRules::Band::Muted));
    m_title->setText(m_event.title);
    const bool joinable = joinAddress(m_event).has_value();
    m_join->setVisible(joinable);
    if (joinable)
        refreshJoinIcon();
    const AppModelCalendar::Related related = m_model->calendar()->related(m_event);
    m_detail->setText(HomeRules::upcomingDetail(m_event.attendees, int(related.meetings.size()), int(related.tasks.size())));
    // An empty detail is hidden so that it leaves no blank line under the title.
    m_detail->setVisible(!m_detail->text().isEmpty());
    refreshActions();
}

// The icon is drawn in a fixed colour, so it has to be made again whenever the palette changes.
void UpcomingRow::refreshJoinIcon() {
    m_join->setIcon(Symbols::icon(QStringLiteral("video"), HomeColors::color(HomeColor::Muted, palette())));
}

void UpcomingRow::changeEvent(QEvent *event) {
    if (event->type() == QEvent::PaletteChange)
        refreshJoinIcon(); // the mark is drawn in the palette's colour
    QWidget::changeEvent(event);
}

void UpcomingRow::refreshActions() {
    if (!m_model)
        return;
    const Briefings *briefings = m_model->briefings();
    // One of three shows: "Brief" if a briefing exists, the indicator if one is only being
    // written, and "Brief me" otherwise. A briefing that exists wins, so while it is written anew
    // the old one can still be opened.
    const bool has = briefings->briefing(m_event.id).has_value();
    const bool writing = !has && briefings->writingBriefing().contains(m_event.id);
    m_brief->setVisible(has);
    m_writing->setVisible(writing);
    m_briefMe->setVisible(!has && !writing);
    // Without a configured provider "Brief me" stays in view but cannot be pressed.
    m_briefMe->setEnabled(m_model->providers()->isConfigured());
}

} // namespace doduvadiv::app
