/*
 * Works out what the team sheets show and send, apart from any widget: the org chart, analytics,
 * team tools and single sign-on. OrgIndex and PersonLookup scan their input once and then answer
 * from hashes and index lists. For a rule, memberRun is worked out first from the draft and the
 * connected kinds, and its result is passed to the functions that decide whether a target is
 * needed, present and how it is sent. The sign-on functions derive the visible form, its enabled
 * buttons and the submitted values from the loaded setup and the fields.
 */
#include "model/team/TeamSheetRules.h"

#include "model/team/TeamPageRules.h"

#include "base/Text.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <iterator>

namespace doduvadiv::TeamSheetRules {

namespace {
QString sheetText(const char *text) { return QCoreApplication::translate("TeamSheets", text); }

// The number of lower-cased texts kept per member: name, title, department, team. The constructor
// must push exactly this many for each, since matches() finds them by position.
constexpr int orgFields = 4;

// The first value a key gets stays.
template <typename V> void keepFirst(QHash<QString, V> &hash, const QString &key, const V &value) {
    if (!hash.contains(key))
        hash.insert(key, value);
}

// Two ascending index lists as one, ascending.
std::vector<qsizetype> merged(const std::vector<qsizetype> &a, const std::vector<qsizetype> &b) {
    std::vector<qsizetype> out;
    out.reserve(a.size() + b.size());
    std::merge(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    return out;
}
} // namespace

// ---- org chart ----

OrgIndex::OrgIndex(const OrgChart &chart) : m_chart(&chart) {
    // Only a pointer to the chart is kept, and children() reads names through it later, so the
    // chart must outlive the index and keep its members unchanged.
    const std::vector<OrgChart::Member> &members = chart.members;
    const size_t n = members.size();
    // The first member per address and per normalised name, as the chart's
    // own scans find them first.
    QHash<QString, qsizetype> byEmail, byName;
    // Who names whom as manager: by address, and by name (all, or only
    // those without a manager address).
    QHash<QString, std::vector<qsizetype>> underEmail, underNameAll, underNameOnly;
    std::vector<QString> names(n);
    byEmail.reserve(qsizetype(n));
    byName.reserve(qsizetype(n));
    // The first pass only collects keys, because a manager may stand later in the list than the
    // people who name them.
    for (size_t i = 0; i < n; ++i) {
        const OrgChart::Member &m = members[i];
        const qsizetype at = qsizetype(i);
        names[i] = Text::normalizedKey(m.name);
        // Addresses are lower-cased here and at every lookup, so their case never separates two
        // people.
        if (m.email)
            keepFirst(byEmail, m.email->toLower(), at);
        keepFirst(byName, names[i], at);
        if (m.managerEmail)
            underEmail[m.managerEmail->toLower()].push_back(at);
        if (m.manager) {
            const QString key = Text::normalizedKey(*m.manager);
            underNameAll[key].push_back(at);
            // These are also held apart so that a manager with an address can add them to the
            // address matches without listing anyone twice.
            if (!m.managerEmail)
                underNameOnly[key].push_back(at);
        }
    }
    m_manager.resize(n);
    m_reports.resize(n);
    m_fields.reserve(n * orgFields);
    // Lives on after the lambda returns, so a key without entries can still be answered by
    // reference.
    static const std::vector<qsizetype> none;
    const auto listed = [](const QHash<QString, std::vector<qsizetype>> &h, const QString &key)
        -> const std::vector<qsizetype> & {
        const auto it = h.constFind(key);
        return it == h.constEnd() ? none : *it;
    };
    for (size_t i = 0; i < n; ++i) {
        const OrgChart::Member &m = members[i];
        // The address is tried first; the name is used when there is no address or nobody in the
        // chart has it.
        if (m.managerEmail)
            if (const auto it = byEmail.constFind(m.managerEmail->toLower()); it != byEmail.constEnd())
                m_manager[i] = *it;
        if (!m_manager[i] && m.manager && !m.manager->isEmpty())
            if (const auto it = byName.constFind(Text::normalizedKey(*m.manager)); it != byName.constEnd())
                m_manager[i] = *it;
        // For a member with an address, the two lists share nobody: one holds people who name a
        // manager address, the other people who don't. If 1 names Ana's address and 2 only her
        // name, Ana's reports are {1, 2}. Without an address, everyone who names the member
        // counts.
        m_reports[i] = m.email ? merged(listed(underEmail, m.email->toLower()), listed(underNameOnly, names[i]))
                               : listed(underNameAll, names[i]);
        // A missing field still pushes an empty text; skipping it would shift the slots of every
        // later member.
        for (const std::optional<QString> &field : {std::optional<QString>(m.name), m.title, m.department, m.team})
            m_fields.push_back(field ? field->toLower() : QString());
        // A manager who is named but not found in the chart leaves the member a root as well.
        if (!m_manager[i])
            m_roots.push_back(qsizetype(i));
    }
    // Roots with the most direct reports come first, and ties keep the chart's order. This must
    // follow the loop, as it needs every report list filled.
    std::stable_sort(m_roots.begin(), m_roots.end(),
                     [this](qsizetype a, qsizetype b) { return m_reports[size_t(a)].size() > m_reports[size_t(b)].size(); });
}

// The index must lie in 0 to size() - 1; no value means a root.
std::optional<qsizetype> OrgIndex::manager(qsizetype member) const { return m_manager[size_t(member)]; }

std::vector<qsizetype> OrgIndex::children(qsizetype member) const {
    // Sorts a copy, so reports() keeps its ascending chart order.
    std::vector<qsizetype> out = reports(member);
    const std::vector<OrgChart::Member> &members = m_chart->members;
    // QString's operator< compares UTF-16 code units: capitals first, no locale.
    std::stable_sort(out.begin(), out.end(),
                     [&](qsizetype a, qsizetype b) { return members[size_t(a)].name < members[size_t(b)].name; });
    return out;
}

std::vector<qsizetype> OrgIndex::search(const QString &text) const {
    std::vector<qsizetype> out;
    // Lowered once to fit the stored lower-cased fields. An empty text is contained in every
    // field, so it finds all members.
    const QString needle = text.toLower();
    for (qsizetype i = 0; i < size(); ++i)
        if (matches(i, needle))
            out.push_back(i);
    return out;
}

bool OrgIndex::matches(qsizetype member, const QString &lowered) const {
    // Member 3 owns slots 12 to 15. Fields are tested one by one, so a text can't match across the
    // end of one and the start of the next.
    for (int f = 0; f < orgFields; ++f)
        if (m_fields[size_t(member * orgFields + f)].contains(lowered))
            return true;
    return false;
}

std::vector<Teams::Member> matchingMembers(const std::vector<Teams::Member> &members, const QString &text) {
    if (text.isEmpty())
        return members;
    std::vector<Teams::Member> out;
    // Only the display name is searched, not the address, and the given order is kept.
    for (const Teams::Member &m : members)
        if (m.displayName().contains(text, Qt::CaseInsensitive))
            out.push_back(m);
    return out;
}

QString orgSubtitle(const OrgChart::Member &member, const std::optional<QString> &manager) {
    // Collecting only the parts that exist avoids stray separators: title "Engineer", no
    // department and manager "Ana" give "Engineer · reports to Ana".
    QStringList parts;
    if (member.title && !member.title->isEmpty())
        parts << *member.title;
    if (member.department && !member.department->isEmpty())
        parts << *member.department;
    if (manager)
        parts << sheetText("reports to %1").arg(*manager);
    return parts.join(QStringLiteral(" \u00B7 "));
}

QString reportsLabel(qsizetype reports) {
    return TeamPageRules::counted(reports, sheetText("report"), sheetText("reports"));
}

QSet<QString> teamEmails(const std::vector<Teams::Member> &members) {
    QSet<QString> out;
    // Lower-cased because onTeam looks addresses up in that form.
    for (const Teams::Member &m : members)
        out.insert(m.email.toLower());
    return out;
}

bool onTeam(const OrgChart::Member &member, const QSet<QString> &emails) {
    // A chart member without an address never counts as on the team, even if the name fits.
    return member.email && emails.contains(member.email->toLower());
}

PersonLookup::PersonLookup(const std::vector<Person> &people) {
    for (const Person &p : people) {
        if (p.email)
            keepFirst(m_byEmail, p.email->toLower(), p.id);
        // People with an address are entered by name too, so a chart member without one can still
        // find them.
        keepFirst(m_byName, Text::normalizedKey(p.name), p.id);
    }
}

std::optional<QString> PersonLookup::personID(const OrgChart::Member &member) const {
    // A member with an address is looked up by that alone. There is no second try by name, which
    // could pick a namesake with another address.
    const QHash<QString, QString> &map = member.email ? m_byEmail : m_byName;
    const auto it = map.constFind(member.email ? member.email->toLower() : Text::normalizedKey(member.name));
    return it == map.constEnd() ? std::nullopt : std::optional<QString>(*it);
}

// ---- analytics ----

QString rawValue(Metric metric) {
    // These are fixed identifiers and stay untranslated, unlike the wording from title().
    switch (metric) {
    case Metric::Meetings:
        return QStringLiteral("meetings");
    case Metric::Shared:
        return QStringLiteral("shared");
    case Metric::Active:
        break;
    }
    return QStringLiteral("active");
}

QString title(Metric metric) {
    switch (metric) {
    case Metric::Meetings:
        return sheetText("Meetings");
    case Metric::Shared:
        return sheetText("Recaps shared");
    case Metric::Active:
        break;
    }
    return sheetText("Active people");
}

qint64 value(const TeamInsights::Report::Week &week, Metric metric) {
    switch (metric) {
    case Metric::Meetings:
        return week.meetings;
    case Metric::Shared:
        return week.shared;
    case Metric::Active:
        break;
    }
    return week.activeMembers;
}

QString trendText(double trend, const QLocale &locale) {
    // The trend is a fraction: 0.256 becomes 26. A trend of -0.004 rounds to negative zero, which
    // equals 0 and is replaced by plain zero below.
    double percent = std::round(trend * 100);
    if (percent == 0)
        percent = 0; // no "-0%"
    return locale.toString(percent, 'f', 0) + locale.percent();
}

QString oneDecimal(double value, const QLocale &locale) {
    const double tenths = std::round(value * 10) / 10;
    // Whole results drop the decimal: 2.96 rounds to 3.0 and shows "3", while 2.34 shows "2.3".
    // The bound keeps huge and infinite values away from the integer cast, which could not hold
    // them.
    if (tenths == std::trunc(tenths) && std::abs(tenths) < 9.0e15)
        return QString::number(qint64(tenths));
    return locale.toString(tenths, 'f', 1);
}

std::vector<Tile> tiles(const TeamInsights::Report &report, const QLocale &locale) {
    const TeamInsights::Report::Totals &t = report.totals;
    const auto over = [](qint64 a, qint64 b) { return QString::number(a) + QStringLiteral(" / ") + QString::number(b); };
    // The last entry of the weekly list is taken as the current week; a report without weeks
    // counts nobody active.
    const qint64 activeNow = report.weekly.empty() ? 0 : report.weekly.back().activeMembers;
    return {
        {sheetText("Meetings recorded"), QString::number(t.meetings), report.meetingTrend()},
        {sheetText("Active this week"), over(activeNow, t.members), std::nullopt},
        {sheetText("Meetings per person"), oneDecimal(t.meetingsPerMember, locale), std::nullopt},
        {sheetText("Recaps shared"), QString::number(t.shared), std::nullopt},
        {sheetText("Action items done"), over(t.actionItemsDone, t.actionItems), std::nullopt},
    };
}

std::vector<ChartPoint> chartPoints(const TeamInsights::Report &report, Metric metric) {
    std::vector<ChartPoint> out;
    out.reserve(report.weekly.size());
    // Weeks that yield no date are left out, so there can be fewer points than weeks.
    for (const TeamInsights::Report::Week &w : report.weekly)
        if (const std::optional<QDateTime> date = w.date())
            out.push_back({*date, value(w, metric)});
    return out;
}

QString footnote(const TeamInsights::Report::Totals &totals) {
    // Members who send no counts: with 12 members and 9 reporting, the text says "3 people don't".
    const qint64 n = totals.members - totals.reportingMembers;
    return sheetText("Meeting counts come from each member's computer, as numbers only, while they leave Share meeting "
                     "counts on in Settings \u203A Team. ") +
           TeamPageRules::counted(n, sheetText("person doesn't"), sheetText("people don't")) +
           sheetText(" share them. Recaps, comments and action items count what the team shares in Doduvadiv.");
}

// ---- team tools ----

QString summary(const TeamTools::Connection &connection) {
    // One arg call fills both places, so a "%2" within the connection's detail is not taken for
    // the name's place.
    return sheetText("%1 \u00B7 connected by %2").arg(connection.detail(), connection.addedBy.displayName());
}

QString purpose(TeamTools::Kind kind) {
    switch (kind) {
    case TeamTools::Kind::Slack:
        return sheetText("Post shared recaps and assignments to a channel");
    case TeamTools::Kind::Linear:
    case TeamTools::Kind::Jira:
        return sheetText("Create issues from action items");
    case TeamTools::Kind::Hubspot:
        break;
    }
    return sheetText("Add shared recaps as notes on the company");
}

QString howTo(TeamTools::Kind kind) {
    switch (kind) {
    case TeamTools::Kind::Slack:
        return sheetText("In Slack, create an app with Incoming Webhooks, add a webhook to the channel you want, and "
                         "paste its URL.");
    case TeamTools::Kind::Linear:
        return sheetText("In Linear, open Settings \u203A Security & access \u203A Personal API keys, create a key, and "
                         "paste it.");
    case TeamTools::Kind::Jira:
        return sheetText("Create an API token at id.atlassian.com \u203A Security \u203A API tokens for an account "
                         "that can create issues.");
    case TeamTools::Kind::Hubspot:
        break;
    }
    return sheetText("In HubSpot, create a private app (Settings \u203A Integrations \u203A Private apps) with read "
                     "access to companies and write access to notes, and paste its token.");
}

QString secretLabel(TeamTools::Kind kind) {
    switch (kind) {
    case TeamTools::Kind::Slack:
        return sheetText("Webhook URL");
    case TeamTools::Kind::Linear:
        return sheetText("API key");
    case TeamTools::Kind::Jira:
        return sheetText("API token");
    case TeamTools::Kind::Hubspot:
        break;
    }
    return sheetText("Private app token");
}

QMap<QString, QString> connectConfig(TeamTools::Kind kind, const QString &channel, const QString &site,
                                     const QString &email) {
    // The secret is not part of this map. Linear and HubSpot have no further fields and get an
    // empty one.
    switch (kind) {
    case TeamTools::Kind::Slack:
        return {{QStringLiteral("channel"), channel}};
    case TeamTools::Kind::Jira:
        return {{QStringLiteral("site"), site}, {QStringLiteral("email"), email}};
    case TeamTools::Kind::Linear:
    case TeamTools::Kind::Hubspot:
        break;
    }
    return {};
}

QString trimmedBlanks(const QString &text) { return Text::trimmedOf(text, u" \t"); }

std::vector<TeamTools::Kind> connectedKinds(const std::optional<TeamTools::Connections> &connections) {
    std::vector<TeamTools::Kind> out;
    // A kind connected twice appears twice, which is harmless to memberRun's search. Without a
    // record the list is empty, so every chosen action then counts as member-run.
    if (connections)
        for (const TeamTools::Connection &c : connections->connections)
            out.push_back(c.kind);
    return out;
}

std::vector<TeamTools::Action> offeredActions(TeamTools::Trigger trigger) {
    std::vector<TeamTools::Action> out{TeamTools::Action::SlackPost, TeamTools::Action::LinearIssue,
                                       TeamTools::Action::JiraIssue};
    // The HubSpot note is made from a shared recap, so it is not offered when an item is assigned.
    if (trigger != TeamTools::Trigger::ItemAssigned)
        out.push_back(TeamTools::Action::HubspotNote);
    return out;
}

bool memberRun(const RuleDraft &draft, const std::vector<TeamTools::Kind> &connected) {
    // True when an action is chosen whose tool the team has not connected: with only Slack
    // connected, a Jira issue is member-run and a Slack post is not. No action gives false.
    return draft.action &&
           std::find(connected.begin(), connected.end(), TeamTools::kind(*draft.action)) == connected.end();
}

bool needsTarget(const RuleDraft &draft, bool memberRun) {
    if (!draft.action)
        return false;
    switch (*draft.action) {
    case TeamTools::Action::LinearIssue:
    case TeamTools::Action::JiraIssue:
        return true;
    case TeamTools::Action::SlackPost:
        // A Slack post needs a typed channel only when member-run; through the team's connection
        // it goes without a target.
        return memberRun;
    case TeamTools::Action::HubspotNote:
        break;
    }
    return false;
}

bool hasTarget(const RuleDraft &draft, bool memberRun) {
    // Member-run rules take their target from the typed text, where blanks alone don't count; the
    // others take it from the picked entry.
    return memberRun ? !trimmedBlanks(draft.typedTarget).isEmpty() : draft.target.has_value();
}

bool canAdd(const RuleDraft &draft, bool memberRun) {
    // The action is checked first; a target matters only where needsTarget asks for one, so a
    // HubSpot note can be added at once.
    return draft.action && (!needsTarget(draft, memberRun) || hasTarget(draft, memberRun));
}

bool picksTarget(const RuleDraft &draft, bool memberRun) {
    // A picker is offered only through a team connection; member-run rules have the target typed
    // instead.
    return !memberRun && draft.action &&
           (*draft.action == TeamTools::Action::LinearIssue || *draft.action == TeamTools::Action::JiraIssue);
}

// Drops each "#", not just a leading one: " #general " becomes "general".
QString cleanTarget(const QString &typed) { return trimmedBlanks(typed).remove(u'#'); }

QMap<QString, QString> ruleOptions(const RuleDraft &draft, bool memberRun) {
    if (!draft.action)
        return {};
    const TeamTools::Action action = *draft.action;
    // A typed target is only a name, so Linear gets it as "teamName" without the "team" id that a
    // picked target brings.
    if (memberRun) {
        const QString typed = cleanTarget(draft.typedTarget);
        switch (action) {
        case TeamTools::Action::SlackPost:
            return {{QStringLiteral("channel"), typed}};
        case TeamTools::Action::LinearIssue:
            return {{QStringLiteral("teamName"), typed}};
        case TeamTools::Action::JiraIssue:
            return {{QStringLiteral("project"), typed}};
        case TeamTools::Action::HubspotNote:
            break;
        }
        return {};
    }
    // A Slack post or HubSpot note through the team's connection has nothing picked and sends no
    // options.
    if (!draft.target)
        return {};
    if (action == TeamTools::Action::LinearIssue)
        return {{QStringLiteral("team"), draft.target->id}, {QStringLiteral("teamName"), draft.target->name}};
    return {{QStringLiteral("project"), draft.target->id}};
}

// ---- single sign-on ----

SSOFace ssoFace(const std::optional<TeamTools::SSOSetup> &setup, bool problem, bool editing) {
    // The order of these checks decides the face. A problem shows only while no setup is held;
    // editing hides the proof steps; and an unproven domain comes before an untried sign-in.
    if (!setup)
        return problem ? SSOFace::LoadFailed : SSOFace::Loading;
    if (!setup->sso)
        return SSOFace::NewForm;
    if (editing)
        return SSOFace::EditForm;
    if (!setup->sso->domainVerified)
        return SSOFace::ProveDomain;
    return setup->sso->verified ? SSOFace::Working : SSOFace::NotTried;
}

bool ssoSaveEnabled(bool working, const QString &issuer, const QString &clientID, const QString &secret,
                    bool providerSaved) {
    // The secret may stay empty once a provider is saved; a first save needs all three fields.
    return !working && !issuer.isEmpty() && !clientID.isEmpty() && (providerSaved || !secret.isEmpty());
}

bool ssoRequireEnabled(const TeamTools::SSOSetup::Provider &provider, bool working) {
    // Sign-on can be required only after both the domain and a sign-in are verified, and not while
    // a request runs.
    return provider.domainVerified && provider.verified && !working;
}

SSOValues ssoValues(const std::optional<TeamTools::SSOSetup> &setup, bool editing, const QString &issuer,
                    const QString &clientID, const QString &secret) {
    // Outside editing, a saved provider's own values are used and the fields ignored, with an
    // empty secret. With no provider saved, the fields count even when editing is false.
    if (!editing && setup && setup->sso)
        return {trimmedBlanks(setup->sso->issuer), trimmedBlanks(setup->sso->clientId), QString()};
    // The typed secret is passed on exactly as entered, while issuer and client ID lose their
    // outer blanks.
    return {trimmedBlanks(issuer), trimmedBlanks(clientID), secret};
}

} // namespace doduvadiv::TeamSheetRules
