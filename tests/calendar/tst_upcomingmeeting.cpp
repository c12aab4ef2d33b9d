// A calendar event as the calendar rules read it, and the workspace that owns it.
#include "support/TestMain.h"
#include "base/Error.h"
#include "base/JSON.h"
#include "calendar/UpcomingMeeting.h"
#include "records/MeetingRecord.h"
#include "support/TestEnv.h"

#include <QTest>

using namespace doduvadiv;

namespace tst_upcomingmeeting {
using Pairs = std::vector<UpcomingMeeting::WorkspaceAddress>;
using Events = std::vector<UpcomingMeeting>;

// A fixed instant, passed in as "now", keeps the results independent of the machine's clock and
// zone.
const QDateTime kNow(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC); // a Monday

// An event `from` minutes after kNow, lasting `minutes`.
UpcomingMeeting ev(const QString &title, double from, double minutes = 30,
                      std::optional<QString> account = std::nullopt, std::optional<bool> mine = std::nullopt) {
    // Offsets are minutes and may be fractions or negative: 30.5 becomes 1,830,000 ms, and -60
    // with a length of 90 is an event that began at 9:00 and ends at 10:30. The calendar name
    // stays empty, which lets the merge tests tell a system event from a connector event.
    UpcomingMeeting m;
    m.id = title + QString::number(from);
    m.title = title;
    m.start = kNow.addMSecs(qint64(from * 60'000));
    m.end = m.start.addMSecs(qint64(minutes * 60'000));
    m.account = std::move(account);
    m.organizedByMe = mine;
    return m;
}

// Keeps the order of the events, so comparing titles checks sorting as well as membership.
QStringList titles(const Events &events) {
    QStringList out;
    for (const UpcomingMeeting &m : events)
        out.append(m.title);
    return out;
}

// The events start one hour apart: with the default offset and n = 10 they run from 11:00 to 20:00
// on kNow's day, well inside the two-day window that looksIncomplete() uses. With n = 0 the list
// is empty.
Events repeated(int n, const QString &account, double from = 60) {
    Events out;
    for (int i = 0; i < n; ++i)
        out.push_back(ev(QStringLiteral("m%1").arg(i), from + i * 60, 30, account));
    return out;
}

// A past meeting, three days before kNow. Leaving `personal` unset is a case of its own, apart
// from false, and the app matters because "sample" records are ignored by the matching.
MeetingRecord filed(const QString &title, std::optional<QString> space, std::optional<bool> personal = std::nullopt,
                    const QString &app = QStringLiteral("zoom")) {
    MeetingRecord r;
    r.id = JSON::newUUID();
    r.title = title;
    r.app = app;
    r.startedAt = kNow.addDays(-3);
    r.spaceID = std::move(space);
    r.personal = personal;
    return r;
}
} // namespace tst_upcomingmeeting

// These have to stand at global scope, so the helper namespace is closed above and opened again
// below. QTest needs the types registered before they can be table columns.
Q_DECLARE_METATYPE(tst_upcomingmeeting::Pairs)
Q_DECLARE_METATYPE(tst_upcomingmeeting::Events)
Q_DECLARE_METATYPE(std::vector<MeetingRecord>)

namespace tst_upcomingmeeting {

// Covers the JSON form, the owning workspace, the look-ahead limit, the merge of system and
// connector events, and the choice of what to list. The data tables hold the edge cases; most
// bodies only build the input and compare titles, whose order counts.
class TestUpcomingMeeting : public QObject {
    Q_OBJECT
    test::TestEnv env;

private Q_SLOTS:
    void upcomingMeetingJson() {
        // The initialiser is positional, so it has to follow the field order of UpcomingMeeting.
        UpcomingMeeting m{"e1", "Sync", QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC),
                          QDateTime(QDate(2026, 3, 2), QTime(9, 30), Qt::UTC), {"a@b.com"}, "Work",
                          std::nullopt, QString("me@corp.com"), std::nullopt, std::nullopt, std::nullopt};
        const QJsonObject o = m.toJson();
        // An unset optional is left out of the object, not written as null; a null value would
        // make contains() true.
        QVERIFY(!o.contains("organizedByMe"));
        QCOMPARE(o.value("start").toDouble(), JSON::referenceSeconds(m.start));
        QCOMPARE(UpcomingMeeting::fromJson(o), m);
        QJsonObject bad = o;
        // An optional field may be missing, but a value of the wrong type has to throw instead of
        // being read as absent.
        bad.insert("notes", 3);
        QVERIFY_THROWS_EXCEPTION(DecodeError, UpcomingMeeting::fromJson(bad));
        bad = o;
        // The calendar name is required, unlike the optional fields left unset above.
        bad.remove("calendar");
        QVERIFY_THROWS_EXCEPTION(DecodeError, UpcomingMeeting::fromJson(bad));
    }

    // An empty expected value means that no other workspace is named, either because the current
    // one fits or because the evidence is missing or ambiguous. Each pair is a workspace ID and an
    // address, and "cur" is the current workspace.
    void upcomingOwner_data() {
        QTest::addColumn<QStringList>("attendees");
        QTest::addColumn<QString>("account");
        QTest::addColumn<Pairs>("among");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no domains") << QStringList{"Ann", "Bob"} << QString() << Pairs{{"cur", "me@corp.com"}, {"w2", "x@other.com"}} << QString();
        // The current workspace shares corp.com with the attendee, so it keeps the event even
        // though w2's address equals the account exactly.
        QTest::newRow("current fits first") << QStringList{"a@corp.com"} << "boss@other.com"
                                           << Pairs{{"cur", "me@corp.com"}, {"w2", "boss@other.com"}} << QString();
        QTest::newRow("two same domain") << QStringList{"a@corp.com"} << QString() << Pairs{{"cur", "me@home.org"}, {"w2", "x@corp.com"}, {"w3", "y@corp.com"}} << QString();
        QTest::newRow("account picks one") << QStringList{"a@corp.com"} << "Y@corp.com" << Pairs{{"cur", "me@home.org"}, {"w2", "x@corp.com"}, {"w3", "y@corp.com"}} << "w3";
        // Sharing gmail.com says nothing about belonging together, so such an address has to match
        // in full, as it does in the next row.
        QTest::newRow("consumer domain needs equality") << QStringList{"friend@gmail.com"} << QString() << Pairs{{"cur", "me@home.org"}, {"w2", "me@gmail.com"}} << QString();
        QTest::newRow("consumer address equal to account") << QStringList{} << "me@gmail.com" << Pairs{{"cur", "me@home.org"}, {"w2", "me@gmail.com"}} << "w2";
        QTest::newRow("no current pair") << QStringList{"a@corp.com"} << QString() << Pairs{{"w2", "x@corp.com"}} << "w2";
        // The second "cur" pair has the matching domain, but only the first one is asked whether
        // the current workspace fits, so w2 gets the event.
        QTest::newRow("only first current tested") << QStringList{"a@corp.com"} << QString() << Pairs{{"cur", "me@home.org"}, {"cur", "me@corp.com"}, {"w2", "x@corp.com"}} << "w2";
        // Splitting at the at signs gives three parts, a, b and corp.com, so no domain is read. In
        // the next row the empty part between the signs is skipped, which leaves two parts and the
        // domain corp.com.
        QTest::newRow("double at sign has no domain") << QStringList{"a@b@corp.com"} << QString() << Pairs{{"w2", "x@corp.com"}} << QString();
        QTest::newRow("adjacent at signs count once") << QStringList{"a@@corp.com"} << QString() << Pairs{{"w2", "x@corp.com"}} << "w2";
    }
    void upcomingOwner() {
        QFETCH(QStringList, attendees);
        QFETCH(QString, account);
        QFETCH(Pairs, among);
        QFETCH(QString, expected);
        UpcomingMeeting m;
        m.attendees = attendees;
        // An empty cell stands for an event without an account, not for one whose account is empty
        // text.
        if (!account.isEmpty())
            m.account = account;
        // value_or() turns "no owner" into an empty string, so returning "cur" for an event that
        // stays put would fail the row.
        QCOMPARE(m.owner(among, "cur").value_or(QString()), expected);
    }

    void lookAheadEndCountsCalendarDays_data() {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("expected");
        const QTimeZone berlin("Europe/Berlin");
        // 23:59 before the spring change: midnight eight days on, not 8 × 24 h later.
        QTest::newRow("late evening, across DST") << QDateTime(QDate(2026, 3, 27), QTime(23, 59), berlin)
                                                  << QDateTime(QDate(2026, 4, 4), QTime(0, 0), berlin);
        // Berlin's clocks go back on 25 October, so one of these days has 25 hours. Eight times 24
        // hours from midnight on the 20th would end at 23:00 on the 27th, an hour short.
        QTest::newRow("just after midnight") << QDateTime(QDate(2026, 10, 20), QTime(0, 1), berlin)
                                             << QDateTime(QDate(2026, 10, 28), QTime(0, 0), berlin);
        // 23:30 UTC on 27 March is already 00:30 on the 28th in Berlin. The days are counted from
        // the 28th, which gives 5 April and not the 4th.
        QTest::newRow("UTC now, zone's day") << QDateTime(QDate(2026, 3, 27), QTime(23, 30), Qt::UTC)
                                             << QDateTime(QDate(2026, 4, 5), QTime(0, 0), berlin);
    }
    void lookAheadEndCountsCalendarDays() {
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, expected);
        QCOMPARE(UpcomingMeeting::lookAheadEnd(now, QTimeZone("Europe/Berlin")), expected);
    }

    void mergeDropsSystemCopiesInsideTheWindow() {
        const QDateTime until = kNow.addSecs(3600 * 4);
        // The window is half open. The first event starts exactly at the limit, 240 minutes on,
        // and so survives as a system event; the one a second earlier is inside and gives way to
        // the connector. Accounts are compared without case.
        Events mac{ev("at until", 240, 30, "Ann@Corp.test"), ev("second before", 240 - 1.0 / 60, 30, "ann@corp.test"),
                   ev("other account", 10, 30, "bob@corp.test"), ev("no account", 20)};
        // The same limits apply to the connector's own events: one that ends exactly at kNow is
        // over, and one that starts exactly at the limit is too late.
        Events google{ev("ended at now", -30, 30, "ann@corp.test"), ev("starts at until", 240, 30, "ann@corp.test"),
                      ev("kept", 30, 30, "ann@corp.test")};
        const Events merged = UpcomingMeeting::merge(mac, google, "ANN@corp.test", until, kNow);
        // Sorted by start across both sources, at 10, 20, 30 and 240 minutes.
        QCOMPARE(titles(merged), (QStringList{"other account", "no account", "kept", "at until"}));
    }

    void mergeBorrowsOrganizerFromTheFirstTwin_data() {
        QTest::addColumn<Events>("mac");
        QTest::addColumn<int>("expected"); // -1 absent, 0 false, 1 true
        const QString a = "ann@corp.test";
        // A twin has the same title without regard to case and starts less than 60 seconds away,
        // so 59 seconds still match and 60 do not. Spaces in the title are not trimmed.
        QTest::newRow("59 s apart, other case") << Events{ev("SYNC", 30 + 59.0 / 60, 30, a, true)} << 1;
        QTest::newRow("60 s apart") << Events{ev("Sync", 31, 30, a, true)} << 0;
        QTest::newRow("trailing space") << Events{ev("Sync ", 30, 30, a, true)} << 0;
        QTest::newRow("twin without a value keeps own") << Events{ev("Sync", 30, 30, a)} << 0;
        // The search ends at the first twin even if it has no value to lend, so the true on the
        // second one is never used.
        QTest::newRow("only the first twin counts") << Events{ev("sync", 30, 30, a), ev("Sync", 30, 30, a, true)} << 0;
        // The twin is dropped from the result (same account, in window) and still lends its value.
        QTest::newRow("dropped twin lends") << Events{ev("Sync", 30.5, 30, a, true)} << 1;
    }
    void mergeBorrowsOrganizerFromTheFirstTwin() {
        QFETCH(Events, mac);
        QFETCH(int, expected);
        // The connector event starts out as false, so a 1 in the expected column can only have
        // come from a twin.
        UpcomingMeeting connector = ev("Sync", 30, 30, "ann@corp.test", false);
        connector.calendar = "Google Calendar";
        const Events merged = UpcomingMeeting::merge(mac, {connector}, "ann@corp.test", kNow.addDays(1), kNow);
        // Every system event here is of the connector account inside the window: only the connector's stays.
        QCOMPARE(merged.size(), size_t(1));
        QCOMPARE(merged.front().calendar, QString("Google Calendar"));
        QCOMPARE(merged.front().organizedByMe.has_value() ? int(*merged.front().organizedByMe) : -1, expected);
    }

    void mergeKeepsSystemEventsFirstOnEqualStarts() {
        // Same title and start but different accounts: both events stay, because system copies are
        // dropped only for the connector's account. With equal starts the system event has to come
        // first.
        Events mac{ev("same", 30, 30, "other@x.test")};
        Events google{ev("same", 30, 30, "ann@corp.test", true)};
        google.front().calendar = "Google Calendar";
        const Events merged = UpcomingMeeting::merge(mac, google, "ann@corp.test", kNow.addDays(1), kNow);
        QCOMPARE(merged.size(), size_t(2));
        QVERIFY(merged.front().calendar.isEmpty());
        QCOMPARE(merged.back().calendar, QString("Google Calendar"));
    }

    void looksIncomplete_data() {
        QTest::addColumn<int>("known");
        QTest::addColumn<int>("fresh");
        QTest::addColumn<bool>("expected");
        // The fresh list looks incomplete when the fullest known list has at least three events
        // and the fresh one has fewer than half as many: 1 is below half of 3, 2 is exactly half
        // of 4, and 4 is below half of 10.
        QTest::newRow("nothing known") << -1 << 0 << false;
        QTest::newRow("fullest 2") << 2 << 0 << false;
        QTest::newRow("3 and 1") << 3 << 1 << true;
        QTest::newRow("4 and 2") << 4 << 2 << false;
        QTest::newRow("10 and 4") << 10 << 4 << true;
    }
    void looksIncomplete() {
        QFETCH(int, known);
        QFETCH(int, fresh);
        QFETCH(bool, expected);
        std::vector<Events> lists;
        // The extra list with one event shows that the fullest list counts, not the sum. Added
        // together, 4 and 1 would make 5, and a fresh count of 2 would wrongly look incomplete.
        if (known >= 0)
            lists = {repeated(1, "ann@corp.test"), repeated(known, "ANN@corp.test")};
        QCOMPARE(UpcomingMeeting::looksIncomplete(repeated(fresh, "ann@corp.test"), lists, "ann@corp.test",
                                                  kNow.addDays(2), kNow),
                 expected);
    }

    void looksIncompleteCountsOnlyTheAccountInTheWindow() {
        const QDateTime until = kNow.addDays(1);
        // Four known, but one of another account, one past the window and one ended: one counts.
        Events known{ev("a", 10, 30, "ann@corp.test"), ev("b", 10, 30, "bob@corp.test"),
                     ev("c", 24 * 60, 30, "ann@corp.test"), ev("d", -60, 30, "ann@corp.test")};
        // With only one known event that counts, even an empty fresh list is no sign of trouble.
        QVERIFY(!UpcomingMeeting::looksIncomplete({}, {known}, "ann@corp.test", until, kNow));
        // Events without an account belong to it.
        known.push_back(ev("e", 20));
        known.push_back(ev("f", 30));
        // The two added events bring the known count to three, enough to make an empty fresh list
        // suspicious.
        QVERIFY(UpcomingMeeting::looksIncomplete({}, {known}, "ann@corp.test", until, kNow));
        // Both fresh events count, one by its account in other case and one by having no account.
        // Two is not below half of three.
        QVERIFY(!UpcomingMeeting::looksIncomplete({ev("g", 40, 30, "ANN@corp.test"), ev("h", 50)}, {known}, "ann@corp.test", until, kNow));
    }

    void upNext_data() {
        QTest::addColumn<Events>("events");
        QTest::addColumn<QStringList>("expected");
        // kNow is Monday 10:00 UTC; the limit is Wednesday 00:00 UTC.
        QTest::newRow("today and tomorrow only")
            << Events{ev("next week", 7 * 24 * 60), ev("tomorrow", 24 * 60), ev("running", -60, 90),
                      ev("ended", -60, 60), ev("later today", 120)}
            << QStringList{"running", "later today", "tomorrow"};
        // With nothing today or tomorrow, the list moves on to the first day that has meetings and
        // shows that whole day, sorted by start. Tuesday's event is left out.
        QTest::newRow("first day with meetings")
            << Events{ev("mon b", 7 * 24 * 60 + 60), ev("mon a", 7 * 24 * 60), ev("tue", 8 * 24 * 60),
                      ev("mon c", 7 * 24 * 60 + 120)}
            << QStringList{"mon a", "mon b", "mon c"};
        QTest::newRow("nothing") << Events{ev("ended", -60, 60)} << QStringList{};
    }
    void upNext() {
        QFETCH(Events, events);
        QFETCH(QStringList, expected);
        QCOMPARE(titles(UpcomingMeeting::upNext(events, kNow, QTimeZone::utc())), expected);
    }

    // A title already filed in a space ties the event to that space. Events with an unknown title
    // are kept by kind: a space with only personal meetings takes personal ones, a space with only
    // other meetings takes the rest, and a mixed or empty space takes both.
    void inSpace_data() {
        QTest::addColumn<std::vector<MeetingRecord>>("meetings");
        QTest::addColumn<QStringList>("expected");
        const QString s = "S1", other = "S2";
        QTest::newRow("space without meetings keeps unmatched")
            << std::vector<MeetingRecord>{filed("Standup", other)} << QStringList{"  budget REVIEW!", "personal chat", "work sync"};
        // "Standup!" and "standup" give the same title key, and a match in this space wins over
        // the one in S2. The space's only meeting is not personal, so the personal chat goes.
        QTest::newRow("matched in this space")
            << std::vector<MeetingRecord>{filed("Standup!", s, false), filed("standup", other)}
            << QStringList{"Standup", "  budget REVIEW!", "work sync"};
        // "work  sync" with two inner spaces is a different key from "work sync", so the record in
        // S2 does not claim the event.
        QTest::newRow("title key trims ends, not inside")
            << std::vector<MeetingRecord>{filed("Budget review", s, false), filed("work  sync", other)}
            << QStringList{"Standup", "  budget REVIEW!", "work sync"};
        // The sample record is ignored altogether: it neither matches nor makes the space a
        // personal one, so the space counts as empty.
        QTest::newRow("sample never matches")
            << std::vector<MeetingRecord>{filed("Standup", s, true, "sample")}
            << QStringList{"Standup", "  budget REVIEW!", "personal chat", "work sync"};
        QTest::newRow("all personal keeps personal only")
            << std::vector<MeetingRecord>{filed("Old", s, true)} << QStringList{"personal chat"};
        // "Older" has no personal value and counts as not personal, which makes the space a mixed
        // one.
        QTest::newRow("both kinds keep every unmatched")
            << std::vector<MeetingRecord>{filed("Old", s, true), filed("Older", s)}
            << QStringList{"Standup", "  budget REVIEW!", "personal chat", "work sync"};
    }
    void inSpace() {
        QFETCH(std::vector<MeetingRecord>, meetings);
        QFETCH(QStringList, expected);
        const Events events{ev("Standup", 10), ev("  budget REVIEW!", 20), ev("personal chat", 30),
                            ev("work sync", 40)};
        // Here the kind is read from the title alone, which keeps the calendar and account rules
        // out of this test.
        auto isPersonal = [](const UpcomingMeeting &m) { return m.title.startsWith("personal"); };
        QCOMPARE(titles(UpcomingMeeting::inSpace(events, "S1", meetings, isPersonal)), expected);
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestUpcomingMeeting)
} // namespace tst_upcomingmeeting

#include "tst_upcomingmeeting.moc"
