// A calendar event as the calendar rules read it, and the workspace that owns it.
#include "base/Error.h"
#include "base/Json.h"
#include "calendar/UpcomingMeeting.h"
#include "support/TestEnv.h"

#include <QTest>

using namespace doduvadiv;

namespace {
using Pairs = std::vector<UpcomingMeeting::WorkspaceAddress>;
} // namespace

Q_DECLARE_METATYPE(Pairs)

class TestUpcomingMeeting : public QObject {
    Q_OBJECT
    test::TestEnv env;

private Q_SLOTS:
    void upcomingMeetingJson() {
        UpcomingMeeting m{"e1", "Sync", QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC),
                          QDateTime(QDate(2026, 3, 2), QTime(9, 30), Qt::UTC), {"a@b.com"}, "Work",
                          std::nullopt, QString("me@corp.com"), std::nullopt, std::nullopt, std::nullopt};
        const QJsonObject o = m.toJson();
        QVERIFY(!o.contains("organizedByMe"));
        QCOMPARE(o.value("start").toDouble(), Json::referenceSeconds(m.start));
        QCOMPARE(UpcomingMeeting::fromJson(o), m);
        QJsonObject bad = o;
        bad.insert("notes", 3);
        QVERIFY_THROWS_EXCEPTION(DecodeError, UpcomingMeeting::fromJson(bad));
        bad = o;
        bad.remove("calendar");
        QVERIFY_THROWS_EXCEPTION(DecodeError, UpcomingMeeting::fromJson(bad));
    }

    void upcomingOwner_data() {
        QTest::addColumn<QStringList>("attendees");
        QTest::addColumn<QString>("account");
        QTest::addColumn<Pairs>("among");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no domains") << QStringList{"Ann", "Bob"} << QString() << Pairs{{"cur", "me@corp.com"}, {"w2", "x@other.com"}} << QString();
        QTest::newRow("current fits first") << QStringList{"a@corp.com"} << "boss@other.com"
                                           << Pairs{{"cur", "me@corp.com"}, {"w2", "boss@other.com"}} << QString();
        QTest::newRow("two same domain") << QStringList{"a@corp.com"} << QString() << Pairs{{"cur", "me@home.org"}, {"w2", "x@corp.com"}, {"w3", "y@corp.com"}} << QString();
        QTest::newRow("account picks one") << QStringList{"a@corp.com"} << "Y@corp.com" << Pairs{{"cur", "me@home.org"}, {"w2", "x@corp.com"}, {"w3", "y@corp.com"}} << "w3";
        QTest::newRow("consumer domain needs equality") << QStringList{"friend@gmail.com"} << QString() << Pairs{{"cur", "me@home.org"}, {"w2", "me@gmail.com"}} << QString();
        QTest::newRow("consumer address equal to account") << QStringList{} << "me@gmail.com" << Pairs{{"cur", "me@home.org"}, {"w2", "me@gmail.com"}} << "w2";
        QTest::newRow("no current pair") << QStringList{"a@corp.com"} << QString() << Pairs{{"w2", "x@corp.com"}} << "w2";
        QTest::newRow("only first current tested") << QStringList{"a@corp.com"} << QString() << Pairs{{"cur", "me@home.org"}, {"cur", "me@corp.com"}, {"w2", "x@corp.com"}} << "w2";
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
        if (!account.isEmpty())
            m.account = account;
        QCOMPARE(m.owner(among, "cur").value_or(QString()), expected);
    }
};

QTEST_GUILESS_MAIN(TestUpcomingMeeting)
#include "tst_upcomingmeeting.moc"
