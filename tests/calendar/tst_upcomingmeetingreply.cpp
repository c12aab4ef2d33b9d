// Reading the connector's calendar reply into upcoming meetings.
#include "support/TestMain.h"
#include "calendar/UpcomingMeeting.h"

#include <QTest>

using namespace doduvadiv;

namespace tst_upcomingmeetingreply {
// JSON written with single quotes (moc trips over raw strings).
QString q(const char *text) { return QString::fromUtf8(text).replace(QLatin1Char('\''), QLatin1Char('"')); }
// The documented shape, wrapped in prose the way models answer.
QString reply(const QString &events, const QString &account = QStringLiteral("\"ann@corp.test\"")) {
    // The account goes in as raw JSON, quotes included, so a test can also pass null or a number.
    // Both values are filled in by one arg() call, so a percent sign inside the events is not
    // taken for a placeholder.
    return QStringLiteral("Here are your events:\n{\"account\": %1, \"events\": [%2]}\nLet me know.").arg(account, events);
}
// q() turns every single quote into a double one, so the texts in here can't contain an
// apostrophe.
const QString kGood = q("{'title': 'Weekly sync', 'start': '2026-03-02T10:00:00Z', 'end': '2026-03-02T10:45:00Z',\n 'attendees': ['bob@corp.test', 'Cy'], 'link': 'https://meet.google.com/abc', 'organizerIsMe': true, 'description': 'Agenda'}");

// Tests two readers of the same reply: parse() for the events and parseAccount() for the address.
// They fail separately, so a reply whose events can't be read may still name its account.
class TestUpcomingMeetingReply : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsTheDocumentedShape() {
        const auto events = UpcomingMeeting::parse(reply(kGood));
        QCOMPARE(events.size(), size_t(1));
        const UpcomingMeeting &m = events.front();
        QCOMPARE(m.title, QString("Weekly sync"));
        QCOMPARE(m.start, QDateTime(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC));
        QCOMPARE(m.end, QDateTime(QDate(2026, 3, 2), QTime(10, 45), Qt::UTC));
        // The ID is the title, a dash and the start in Unix seconds with at least one decimal;
        // 1772445600 is 10:00 UTC on 2 March 2026.
        QCOMPARE(m.id, QString("Weekly sync-1772445600.0"));
        QCOMPARE(m.attendees, (QStringList{"bob@corp.test", "Cy"}));
        // The reply has no field for this; parse() sets the name itself.
        QCOMPARE(m.calendar, QString("Google Calendar"));
        QCOMPARE(m.joinURL, std::optional<QString>("https://meet.google.com/abc"));
        QCOMPARE(m.account, std::optional<QString>("ann@corp.test"));
        QCOMPARE(m.calendarID, std::nullopt);
        QCOMPARE(m.organizedByMe, std::optional<bool>(true));
        QCOMPARE(m.notes, std::optional<QString>("Agenda"));
    }

    // The expected IDs hold both title and start, so one list checks which events are kept, their
    // times and their order.
    void events_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("ids");
        // 11:00 at +01:00 is 10:00 UTC, the same second as in the first test. The 250 ms stay in
        // the second ID as .25.
        QTest::newRow("offset and milliseconds")
            << reply(q("{'title': 'a', 'start': '2026-03-02T11:00:00+01:00'}, {'title': 'b', 'start': '2026-03-02T10:00:00.250Z'}"))
            << QStringList{"a-1772445600.0", "b-1772445600.25"};
        // A time without a zone could mean any instant, so the event is dropped instead of being
        // read as local time or UTC.
        QTest::newRow("zone-less start dropped")
            << reply(q("{'title': 'a', 'start': '2026-03-02T10:00:00'}, {'title': 'b', 'start': '2026-03-02T10:00:00Z'}"))
            << QStringList{"b-1772445600.0"};
        // Only a missing title drops an event. An empty one is kept, and its ID then begins with
        // the dash.
        QTest::newRow("missing title or start dropped, empty title kept")
            << reply(q("{'start': '2026-03-02T10:00:00Z'}, {'title': 'x'}, {'title': '', 'start': '2026-03-02T10:00:00Z'}"))
            << QStringList{"-1772445600.0"};
        // The sort has to be stable: b stays ahead of a because the reply names it first.
        QTest::newRow("equal starts keep reply order, sorted by start")
            << reply(q("{'title': 'late', 'start': '2026-03-02T12:00:00Z'}, {'title': 'b', 'start': '2026-03-02T10:00:00Z'}, {'title': 'a', 'start': '2026-03-02T10:00:00Z'}"))
            << QStringList{"b-1772445600.0", "a-1772445600.0", "late-1772452800.0"};
        // A missing value costs at most its own event, but a value of the wrong type fails the
        // whole reply, here including the valid kGood event.
        QTest::newRow("one wrong type spoils every event")
            << reply(kGood + q(", {'title': 'b', 'start': '2026-03-02T10:00:00Z', 'attendees': 'bob'}")) << QStringList{};
        QTest::newRow("organizerIsMe as text spoils") << reply(q("{'title': 'b', 'start': '2026-03-02T10:00:00Z', 'organizerIsMe': 'yes'}")) << QStringList{};
        QTest::newRow("bare array") << QString("[" + kGood + "]") << QStringList{};
        QTest::newRow("prose only") << QString("I could not reach your calendar.") << QStringList{};
        // The null end still gives an event, and neither the null attendees nor the null account
        // spoils the reply as a wrong type would.
        QTest::newRow("nulls count as missing")
            << reply(q("{'title': 'a', 'start': '2026-03-02T10:00:00Z', 'end': null, 'attendees': null, 'link': null}"), "null")
            << QStringList{"a-1772445600.0"};
    }
    void events() {
        QFETCH(QString, text);
        QFETCH(QStringList, ids);
        QStringList got;
        for (const UpcomingMeeting &m : UpcomingMeeting::parse(text))
            got.append(m.id);
        QCOMPARE(got, ids);
    }

    void missingEndIsHalfAnHourAndNotesAreCut() {
        const QString long2500(2500, QLatin1Char('n'));
        // The first event has a null end and an overlong description; the second has an end that
        // is no date and two empty texts.
        const auto events = UpcomingMeeting::parse(reply(
            q("{'title': 'a', 'start': '2026-03-02T10:00:00Z', 'end': null, 'description': '%1'},"
              "{'title': 'b', 'start': '2026-03-02T11:00:00Z', 'end': 'soon', 'description': '', 'link': ''}")
                .arg(long2500)));
        QCOMPARE(events.size(), size_t(2));
        QCOMPARE(events[0].start.secsTo(events[0].end), 1800);
        // An end that can't be read is treated like a missing one: the event stays and lasts 1800
        // seconds.
        QCOMPARE(events[1].start.secsTo(events[1].end), 1800);
        QCOMPARE(events[0].notes->size(), 2000);
        // Empty texts are not treated alike: an empty description becomes absent, while an empty
        // link stays a present, empty value.
        QCOMPARE(events[1].notes, std::nullopt);
        QCOMPARE(events[1].joinURL, std::optional<QString>(QString("")));
        // A missing organizerIsMe stays unknown and does not become false.
        QCOMPARE(events[0].organizedByMe, std::nullopt);
    }

    void account_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // "-" for absent
        QTest::newRow("plain") << reply("", "\"ann@corp.test\"") << "ann@corp.test";
        // The JSON escape decodes to a real tab, so the trimming happens after decoding. The
        // capitals are kept.
        QTest::newRow("leading space and tab trimmed") << reply("", "\" \\tAnn@Corp.test\"") << "Ann@Corp.test";
        // Only spaces and tabs are trimmed. QString::trimmed() would also remove the line break
        // and fail this row.
        QTest::newRow("line break kept") << reply("", "\"ann@corp.test\\n\"") << "ann@corp.test\n";
        // A name without an at sign is no address, so the account counts as absent.
        QTest::newRow("no at sign") << reply("", "\"Ann\"") << "-";
        QTest::newRow("missing") << QString("{\"events\": []}") << "-";
        QTest::newRow("not a string") << reply("", "3") << "-";
        // Only "account" matters to it: a spoiled event list still names the account.
        QTest::newRow("events of the wrong type") << reply(q("{'title': 'b', 'start': 'x', 'attendees': 'bob'}")) << "ann@corp.test";
    }
    void account() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(UpcomingMeeting::parseAccount(text).value_or("-"), expected);
    }

    void largeRepliesStayWhole() {
        QString events;
        // Ten thousand events, the first with a description of a million characters, test both a
        // long list and one huge value.
        for (int i = 0; i < 10'000; ++i)
            events += QString(q("{'title': 'm%1', 'start': '2026-03-02T10:00:00Z', 'description': '%2'},"))
                          .arg(i)
                          .arg(i == 0 ? QString(1'000'000, QLatin1Char('d')) : QString());
        // Removes the last comma, which JSON does not allow before the closing bracket.
        events.chop(1);
        const auto parsed = UpcomingMeeting::parse(reply(events));
        QCOMPARE(parsed.size(), size_t(10'000));
        QCOMPARE(parsed.front().notes->size(), 2000);
        // All the events start at the same time, so the last one stays last only because the order
        // of the reply is kept.
        QCOMPARE(parsed.back().title, QString("m9999"));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestUpcomingMeetingReply)
} // namespace tst_upcomingmeetingreply

#include "tst_upcomingmeetingreply.moc"
