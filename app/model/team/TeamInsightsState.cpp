/*
 * Fetches the team's report for a given number of weeks and keeps the team supplied with the
 * user's weekly meeting counts for as long as the user shares them. loadTeamReport shows only the
 * newest request's outcome, using m_loads and the account generation. syncMeetingCounts either
 * sends counts or withdraws them, guided by a time stored per team; the stamps are written through
 * m_stamps, which is waited for before they are read.
 */
#include "model/team/TeamInsightsState.h"

#include "model/settings/AppSettings.h"
#include "model/kit/Observable.h"
#include "model/meetings/MeetingList.h"
#include "model/workspace/AccountSession.h"

#include "base/Settings.h"
#include "demo/DemoTeam.h"

#include <QPointer>

namespace doduvadiv {

QString TeamInsightsState::sentKey(const QString &team) { return QStringLiteral("meetingCountsSent-") + team; }

TeamInsightsState::TeamInsightsState(Neighbours neighbours, QObject *parent)
    : QObject(parent), m_n(std::move(neighbours)) {}

QCoro::Task<void> TeamInsightsState::loadTeamReport(int weeks) {
    // Demo mode shows its made-up report and asks no server.
    if (m_n.workspace.demo) {
        assignObservable(this, m_report, std::optional<TeamInsights::Report>(Demo::teamReport(m_n.workspace.clock->now())),
                         &TeamInsightsState::teamReportChanged);
        co_return;
    }
    // Counted before the check below, so a call without a team or a signed-in account also
    // outdates a report still on its way.
    const quint64 load = ++m_loads;
    const std::optional<QString> team = m_n.team->activeTeamID();
    if (!m_n.account->signedIn() || !team) {
        assignObservable(this, m_report, std::optional<TeamInsights::Report>(), &TeamInsightsState::teamReportChanged);
        co_return;
    }
    QPointer<TeamInsightsState> self(this);
    const quint64 generation = m_n.account->generation();
    // A sign-out or a newer load (another period) meanwhile: this reply is stale.
    const auto stale = [&] { return !self || m_n.account->generation() != generation || m_loads != load; };
    try {
        TeamInsights::Report report = co_await TeamInsights::report(*team, weeks, m_n.account->token());
        if (stale())
            co_return;
        assignObservable(this, m_report, std::optional<TeamInsights::Report>(std::move(report)),
                         &TeamInsightsState::teamReportChanged);
        assignObservable(this, m_problem, std::optional<QString>(), &TeamInsightsState::teamReportProblemChanged);
    } catch (const std::exception &error) {
        if (stale())
            co_return;
        // The last good report stays on show beside the problem; the next success clears the
        // problem.
        assignObservable(this, m_problem, std::optional<QString>(AccountClient::message(error)),
                         &TeamInsightsState::teamReportProblemChanged);
    }
}

QCoro::Task<void> TeamInsightsState::syncMeetingCounts() {
    if (m_n.workspace.demo || !m_n.account->signedIn())
        co_return;
    const std::optional<QString> team = m_n.team->activeTeamID();
    if (!team)
        co_return;
    const QString key = sentKey(*team);
    const QString token = m_n.account->token();
    QPointer<TeamInsightsState> self(this);
    // The times of earlier sends are read as they were stored.
    m_stamps.wait();
    if (m_n.workspace.settings->shareMeetingCounts()) {
        // A missing time reads as 0, the start of 1970, so a team without a stamp is due. A recent
        // time alone doesn't skip the send: anySentKey must be there as well.
        const double last = AppSettings::realOf(Settings::value(key)).value_or(0);
        const double now = m_n.workspace.clock->now().toMSecsSinceEpoch() / 1000.0;
        if (now - last <= countsInterval && Settings::contains(anySentKey))
            co_return;
        std::vector<TeamInsights::WeekCount> counts =
            TeamInsights::weeklyCounts(m_n.workspace.meetings->meetings(), countWeeks, m_n.workspace.clock->now());
        try {
            co_await TeamInsights::reportCounts(std::move(counts), *team, token);
            if (!self)
                co_return;
            // Stamped with the time after the call succeeded; a failed send leaves no new stamp,
            // and the next sync tries again. The job copies the map and so doesn't need this
            // object.
            const QVariantMap sent{{key, m_n.workspace.clock->now().toMSecsSinceEpoch() / 1000.0}, {anySentKey, true}};
            m_stamps.post([sent] { Settings::setValues(sent); });
        } catch (const std::exception &error) {
            if (self)
                m_n.workspace.log->write(QStringLiteral("analytics: counts not sent: ") + AccountClient::message(error));
        }
        co_return;
    }
    // Sharing is off: the key tells whether this team still has counts to withdraw, and without it
    // no call is made.
    if (!Settings::contains(key))
        co_return;
    try {
        co_await TeamInsights::stopCounts(*team, token);
        if (self) {
            m_stamps.wait(); // a send that ended meanwhile is not stamped after this
            Settings::remove(key);
        }
    } catch (const std::exception &error) {
        // The team still holds the counts: the key stays, so the next sync tries again.
        if (self)
            m_n.workspace.log->write(QStringLiteral("analytics: counts not withdrawn: ") + AccountClient::message(error));
    }
}

// Starts a sync at once, without waiting for the inbox timer; the setting's current value decides
// between sending and withdrawing.
void TeamInsightsState::shareMeetingCountsAssigned() { QCoro::connect(syncMeetingCounts(), this, [] {}); }

} // namespace doduvadiv
