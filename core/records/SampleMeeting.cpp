/*
 * Builds a fictional finished meeting from constant tables of spoken lines and explained terms,
 * plus a written recap. record() dates it to the previous local day, converts the table rows to
 * the record types and hands everything to one MeetingRecord. The three parts tell the same story,
 * so a change to a line's wording or time has to be carried into the hints and the recap.
 */
#include "records/SampleMeeting.h"

#include "base/JSON.h"

namespace doduvadiv {

namespace {

constexpr qint64 startOffset = 34200; // 09:30 after midnight
// In seconds. The last line starts at 98, so the meeting ends after it; a later line needs a
// larger value.
constexpr double length = 110;

// One spoken line, with time in seconds from the start. Rows are copied in table order, so they
// must stay sorted by time.
struct SampleLine {
    double time;
    const char *who;
    const char *text;
};

// A platform team's morning standup: Maren leads, Tobias, Priya and Joon report.
const SampleLine sampleLines[] = {
    {0, "Maren", "Morning, everyone. Quick standup, let's keep it short."},
    {4, "Tobias", "Yesterday I finished the webhook retries, so failed deliveries now back off and try again."},
    {15, "Priya", "I'm moving Tallyrail to the new database. We need a dual-write window before we switch reads over."},
    {31, "Joon", "Security: I'm collecting the compliance evidence this week."},
    {33, "Joon", "SOC 2 is on track, and the DPA came back from legal, signed."},
    {48, "Tobias", "We saw a p99 latency spike last night. It looks like cold starts on the new workers."},
    {62, "Maren", "Can we get a canary out before Friday?"},
    {65, "Tobias", "Yes, it goes behind a Switchyard flag at five percent."},
    {74, "Priya", "The Beacon Deck dashboard is ready for review."},
    {86, "Priya", "But it's blocked: the SCIM sync from our identity provider drops the department attribute."},
    {98, "Maren", "Thanks, all. Reminder: quarterly OKRs are due Thursday."},
};

// One explained term. Its time equals the start of a sample line that mentions the term, such as
// 33 for "SOC 2", so moving a line means moving its hints too.
struct SampleHint {
    const char *term;
    qint64 unfamiliarity;
    double time;
    const char *explanation;
};

const SampleHint hints[] = {
    {"Tallyrail", 85, 15,
     "The team's internal settlement service, which records and reconciles payments. It is the system being moved to the new database."},
    {"Dual-write window", 60, 15,
     "A period in a migration when every change is written to both the old and the new store, so reads can switch over without losing data."},
    {"SOC 2", 45, 33,
     "An audit of how a company protects customer data. Collecting compliance evidence is the groundwork for passing it."},
    {"DPA", 55, 33,
     "Data processing agreement: the contract that sets how a vendor may handle a customer's personal data."},
    {"p99", 50, 48,
     "The 99th-percentile latency: the time that all but the slowest 1% of requests stay under. A spike means the slowest requests got much slower."},
    {"Cold start", 40, 48,
     "The extra delay when a new worker has to boot before it can serve its first request. Here it is the suspected cause of the latency spike."},
    {"Canary", 40, 62,
     "A release to a small share of traffic first, so problems show up before everyone gets the change."},
    {"Switchyard", 80, 65,
     "The team's internal feature-flag service, used to turn the canary on for five percent of traffic."},
    {"Beacon Deck", 85, 74, "The team's internal operations dashboard; its new version is waiting for review."},
    {"SCIM", 60, 86,
     "A standard for syncing user accounts and their attributes from an identity provider into other tools. The dashboard is blocked because this sync drops an attribute."},
};

MeetingSummary summary() {
    MeetingSummary s;
    // The stated count has to agree with the list after it: retries, dual-write window, canary and
    // blocked dashboard make four.
    s.summary = QStringLiteral(
        "A made-up standup of a platform team, here to show what Doduvadiv saves after a call. Four outcomes: webhook "
        "retries shipped, a dual-write window planned for the migration, a canary before Friday for the latency spike, "
        "and one dashboard blocked on SCIM.");
    s.keyPoints = {
        QStringLiteral("Webhook retries are finished: failed deliveries back off and try again."),
        QStringLiteral("The Tallyrail migration needs a dual-write window before reads switch over."),
        QStringLiteral("SOC 2 evidence collection is on track and the DPA is signed."),
        QStringLiteral("A p99 latency spike is blamed on cold starts; a canary goes out before Friday."),
        QStringLiteral("The Beacon Deck dashboard is ready for review but blocked by the SCIM sync."),
    };
    // The five percent and the Friday target repeat what the transcript says. The deadlines member
    // is left unset, so due days appear only in the wording.
    s.actionItems = {
        QStringLiteral("Tobias: Ship the canary behind a Switchyard flag at five percent before Friday."),
        QStringLiteral("Priya: Plan the dual-write window for the Tallyrail migration."),
        QStringLiteral("Joon: Finish collecting the SOC 2 evidence."),
        QStringLiteral("Everyone: Submit quarterly OKRs by Thursday."),
    };
    s.topics = {QStringLiteral("Webhooks"), QStringLiteral("Migration"), QStringLiteral("Security"),
                QStringLiteral("Latency"),  QStringLiteral("Dashboards"), QStringLiteral("OKRs")};
    return s;
}

} // namespace

MeetingRecord SampleMeeting::record(const QString &title, const QDateTime &now) {
    // The start of the previous calendar day in the user's time zone.
    QDateTime base = now;
    // Goes by calendar date and not by subtracting 24 hours, so the hour of the call has no
    // effect: any local time on 10 May leads to 9 May.
    const QDate today = now.toLocalTime().date();
    if (today.isValid()) {
        const QDateTime start = today.addDays(-1).startOfDay(Qt::LocalTime);
        // Without a valid local date or start of day, base stays at now and the offset is added to
        // that instead.
        if (start.isValid())
            base = start;
    }
    // The offset is added to the local start of day before the conversion to UTC. In a zone two
    // hours ahead of UTC, 09:30 is therefore stored as 07:30, and the end, 110 seconds later, as
    // 07:31:50.
    const QDateTime startedAt = base.addSecs(startOffset).toUTC();
    const QDateTime endedAt = startedAt.addSecs(qint64(length));

    std::vector<MeetingRecord::Line> transcript;
    // The speaker goes last in a transcript line although it comes second in the table row, so the
    // two orders must not be mixed up.
    for (const SampleLine &l : sampleLines)
        transcript.push_back({l.time, QString::fromUtf8(l.text), std::nullopt, QString::fromUtf8(l.who)});

    std::vector<Hint> sampleHints;
    for (const SampleHint &h : hints) {
        Hint hint;
        // Hint ids are new on each call while the meeting id is fixed, so two samples share the
        // meeting id but no hint id.
        hint.id = JSON::newUUID();
        hint.term = QString::fromUtf8(h.term);
        hint.explanation = QString::fromUtf8(h.explanation);
        hint.unfamiliarity = h.unfamiliarity;
        hint.reason = QStringLiteral("Sample meeting");
        hint.source = QStringLiteral("Sample");
        hint.status = Hint::Status::Ready;
        hint.time = h.time;
        sampleHints.push_back(std::move(hint));
    }

    // The app marker passed here is what isSample() compares; with another value the sample would
    // no longer be recognised. Both lists are moved from, so they must be complete by now and not
    // be used afterwards.
    MeetingRecord r(id, title, app, startedAt, endedAt, {}, std::move(transcript), std::move(sampleHints), summary(),
                    QStringLiteral("Sample"));
    r.personal = false;
    return r;
}

} // namespace doduvadiv
