/*
 * Checks how a meeting is judged personal or work, and the reason text that comes with the
 * verdict. A table of rows feeds one test body, which builds an optional event and compares both
 * results. Together the rows fix the order of evidence: a known calendar first, then the account
 * with its overrides, and listening only when there is no event. A last test pins the built-in
 * name and domain sets.
 */
#include "support/TestMain.h"
#include "calendar/MeetingKind.h"

#include <QTest>

using namespace doduvadiv;
using Map = QHash<QString, bool>;
// The alias is needed here: the comma in QHash<QString, bool> would split the macro's argument in
// two.
Q_DECLARE_METATYPE(Map)

class TestMeetingKind : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void classify_data() {
        QTest::addColumn<bool>("hasEvent");
        QTest::addColumn<QString>("calendarID");
        QTest::addColumn<QString>("account");
        QTest::addColumn<bool>("listenOnly");
        QTest::addColumn<Map>("overrides");
        QTest::addColumn<Map>("calendars");
        QTest::addColumn<bool>("personal");
        QTest::addColumn<QString>("reason");
        const QString work = "on your work calendar", home = "on a personal calendar";
        QTest::newRow("work calendar beats personal account") << true << "c1" << "me@gmail.com" << false << Map{} << Map{{"c1", true}} << false << work;
        QTest::newRow("personal calendar beats work account") << true << "c1" << "me@corp.com" << false << Map{} << Map{{"c1", false}} << true << home;
        // c2 is not a key of the calendars map, so the lookup finds nothing and the account
        // decides.
        QTest::newRow("unknown calendar falls to account") << true << "c2" << "iCloud" << false << Map{} << Map{{"c1", true}} << true << home;
        QTest::newRow("work account name") << true << "" << "Work" << false << Map{} << Map{} << false << work;
        QTest::newRow("personal domain in capitals") << true << "" << "Me@GMAIL.COM" << false << Map{} << Map{} << true << home;
        // The domain is compared whole, not by its ending, so eu.gmail.com does not count as
        // gmail.com.
        QTest::newRow("sub-domain of personal domain") << true << "" << "me@eu.gmail.com" << false << Map{} << Map{} << false << work;
        // The key is lower case and the account is not: the account is lowered before the lookup,
        // which is also why the "iCloud" key below can't be found.
        QTest::newRow("override to work") << true << "" << "Me@Gmail.com" << false << Map{{"me@gmail.com", true}} << Map{} << false << work;
        QTest::newRow("override to personal") << true << "" << "boss@corp.com" << false << Map{{"boss@corp.com", false}} << Map{} << true << home;
        QTest::newRow("capitalised override never matches") << true << "" << "iCloud" << false << Map{{"iCloud", true}} << Map{} << true << home;
        QTest::newRow("listen-only with empty event") << true << "" << "" << true << Map{} << Map{} << false << "";
        QTest::newRow("listen-only without event") << false << "" << "" << true << Map{} << Map{} << true << "you're only listening";
        QTest::newRow("no evidence") << false << "" << "" << false << Map{} << Map{} << false << "";
        QTest::newRow("only at signs") << true << "" << "@@" << false << Map{} << Map{} << false << work;
    }
    void classify() {
        QFETCH(bool, hasEvent);
        QFETCH(QString, calendarID);
        QFETCH(QString, account);
        QFETCH(bool, listenOnly);
        QFETCH(Map, overrides);
        QFETCH(Map, calendars);
        QFETCH(bool, personal);
        QFETCH(QString, reason);
        std::optional<UpcomingMeeting> event;
        if (hasEvent) {
            event = UpcomingMeeting();
            // An empty ID leaves the field unset, while the account is set even when empty.
            if (!calendarID.isEmpty())
                event->calendarID = calendarID;
            event->account = account;
        }
        const auto d = MeetingKind::classify(event, listenOnly, overrides, calendars);
        QCOMPARE(d.personal, personal);
        QCOMPARE(d.reason, reason);
    }

    void fixedSets() {
        QCOMPARE(MeetingKind::personalAccountNames().size(), 7);
        // The desktop calendar service's own accounts: local calendars and birthdays.
        QVERIFY(!MeetingKind::isWorkAccount("On This Computer", {}));
        QVERIFY(!MeetingKind::isWorkAccount("Contacts", {}));
        QCOMPARE(MeetingKind::personalDomains().size(), 21);
        // Accounts are compared in lower case, so an entry with a capital could never match.
        for (const QString &d : MeetingKind::personalDomains())
            QCOMPARE(d, d.toLower());
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestMeetingKind)
#include "tst_meetingkind.moc"
