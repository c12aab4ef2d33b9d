/*
 * Tests the decisions TeamActivity makes from lists it is handed: which notices and guides to
 * announce, how sharing went lately, and which meetings include teammates. Small builders above
 * the class make the input, filling in little more than the fields a test depends on, and no
 * server is involved. What was announced before comes in as an optional list, where no list at all
 * means a first run and an empty list means that nothing is remembered. Time is passed in as a
 * fixed moment, so results don't depend on the day the tests run.
 */
#include "support/TestMain.h"
#include "team/TeamActivity.h"

#include <QJsonDocument>
#include <QtTest>

using namespace doduvadiv;

// Lets a vector of shares be a column of test data. The macro specialises a Qt template, so it has
// to stand at global scope, outside the namespace below.
Q_DECLARE_METATYPE(std::vector<doduvadiv::Shares::Listed>)

namespace tst_teamactivity {

Discussion::Notice notice(const QString &id, Discussion::Notice::Kind kind = Discussion::Notice::Kind::Comment) {
    Discussion::Notice n;
    n.id = id;
    n.kind = kind;
    return n;
}

// Ids count up from n0, so notices(200) is exactly the start of notices(250). The rows about the
// limit of 200 rely on that.
std::vector<Discussion::Notice> notices(int n) {
    std::vector<Discussion::Notice> out;
    for (int i = 0; i < n; ++i)
        out.push_back(notice(QStringLiteral("n%1").arg(i)));
    return out;
}

QStringList ids(const std::vector<Discussion::Notice> &list) {
    QStringList out;
    for (const auto &n : list)
        out << n.id;
    return out;
}

TeamTools::Guide guide(const QString &id, const QString &by) {
    TeamTools::Guide g;
    g.id = id;
    g.addedBy = {by, QString()};
    return g;
}

const QDateTime now(QDate(2026, 3, 9), QTime(12, 0), Qt::UTC);

// Positive seconds lie before now and negative ones after it: listed(-3600, ...) starts at 13:00.
// The text has whole seconds and a literal Z, which is right because now is in UTC.
Shares::Listed listed(qint64 secondsAgo, const QString &name, const QString &email = "x@t") {
    Shares::Listed s;
    s.startedAt = now.addSecs(-secondsAgo).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
    s.owner = {email, name};
    return s;
}

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus _data. Rename both together, or the rows are lost.
class TestTeamActivity : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void prefs() {
        const TeamActivity::NotifyPrefs all;
        QVERIFY(!all.allOff());
        for (auto kind : {Discussion::Notice::Kind::Mention, Discussion::Notice::Kind::Comment,
                          Discussion::Notice::Kind::Assign, Discussion::Notice::Kind::Done})
            QVERIFY(all.allows(kind));
        TeamActivity::NotifyPrefs some{.mentions = false, .comments = true, .assignments = false, .done = true, .guides = false};
        QVERIFY(!some.allows(Discussion::Notice::Kind::Mention));
        QVERIFY(some.allows(Discussion::Notice::Kind::Done));
        QVERIFY(!some.allOff());
        QVERIFY((TeamActivity::NotifyPrefs{false, false, false, false, false}.allOff()));
        // Guides count as well: with the four notice kinds off and guides on, not everything is
        // off. The outer parentheses keep the commas in the braces from splitting the macro's
        // argument.
        QVERIFY(!(TeamActivity::NotifyPrefs{false, false, false, false, true}.allOff()));
        QCOMPARE(TeamActivity::NotifyPrefs::fromData(QJsonDocument(some.toJson()).toJson()), some);
        // The guides key is missing here. An incomplete record gives no preferences at all instead
        // of filling the gap with a default.
        QVERIFY(!TeamActivity::NotifyPrefs::fromData(R"({"mentions":true,"comments":true,"assignments":true,"done":true})"));
    }

    void toAnnounce_data() {
        QTest::addColumn<int>("unread");
        QTest::addColumn<QVariant>("shown"); // null: first run
        QTest::addColumn<bool>("mentions");
        QTest::addColumn<QStringList>("post");
        QTest::addColumn<int>("remembered");
        QTest::newRow("first run posts nothing") << 3 << QVariant() << true << QStringList() << 3;
        QTest::newRow("only the new one") << 4 << QVariant(QStringList{"n0", "n1", "n2"}) << true << QStringList{"n3"} << 4;
        // The remembered list follows what is unread now, so n0 is forgotten as soon as it has
        // been read.
        QTest::newRow("nothing unread clears") << 0 << QVariant(QStringList{"n0"}) << true << QStringList() << 0;
        // Follows from the row above: n0 was forgotten when read, so it is announced once more
        // when it turns unread.
        QTest::newRow("read then unread again") << 1 << QVariant(QStringList()) << true << QStringList{"n0"} << 1;
        // Past the 200th nothing is remembered, so nothing is posted either:
        // it would be announced again on every run.
        QTest::newRow("250 unread") << 250 << QVariant(QStringList()) << true << ids(notices(200)) << 200;
        QTest::newRow("250 unread, all shown") << 250 << QVariant(ids(notices(200))) << true << QStringList() << 200;
    }
    void toAnnounce() {
        QFETCH(int, unread);
        QFETCH(QVariant, shown);
        const auto result = TeamActivity::toAnnounce(
            notices(unread), shown.isNull() ? std::nullopt : std::optional<QStringList>(shown.toStringList()), {});
        QTEST(ids(result.post), "post");
        QTEST(int(result.remember.size()), "remembered");
        // What is remembered keeps the order of the unread list and stops at 200: 4 unread give n0
        // to n3, 250 give n0 to n199.
        QCOMPARE(result.remember, ids(notices(std::min(unread, 200))));
    }

    // A muted notice is not posted but still counts as shown. Otherwise switching mentions back on
    // would announce old ones late.
    void muteKindsAreStillRemembered() {
        const std::vector<Discussion::Notice> unread{notice("m", Discussion::Notice::Kind::Mention),
                                                     notice("c", Discussion::Notice::Kind::Comment)};
        const auto result = TeamActivity::toAnnounce(unread, QStringList(), {.mentions = false});
        QCOMPARE(ids(result.post), QStringList{"c"});
        QCOMPARE(result.remember, QStringList({"m", "c"}));
    }

    void newGuides_data() {
        QTest::addColumn<QVariant>("known");
        QTest::addColumn<QVariant>("me");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("first run") << QVariant() << QVariant("me@t") << QStringList();
        // Addresses are compared without regard to case: ME@t matches Me@T, so g2 counts as one's
        // own and is left out.
        QTest::newRow("none known, own left out") << QVariant(QStringList()) << QVariant("ME@t") << QStringList({"g1", "g3"});
        QTest::newRow("known left out") << QVariant(QStringList{"g1"}) << QVariant("me@t") << QStringList{"g3"};
        // Without an address nothing can be recognised as one's own, so g2 is announced too.
        QTest::newRow("no address: own count") << QVariant(QStringList()) << QVariant() << QStringList({"g1", "g2", "g3"});
    }
    void newGuides() {
        QFETCH(QVariant, known);
        QFETCH(QVariant, me);
        const std::vector<TeamTools::Guide> guides{guide("g1", "ann@t"), guide("g2", "Me@T"), guide("g3", "bo@t")};
        QStringList out;
        for (const auto &g : TeamActivity::newGuides(guides,
                                                     known.isNull() ? std::nullopt : std::optional<QStringList>(known.toStringList()),
                                                     me.isNull() ? std::nullopt : std::optional<QString>(me.toString())))
            out << g.id;
        QTEST(out, "expected");
    }

    void pulse_data() {
        QTest::addColumn<std::vector<Shares::Listed>>("shares");
        QTest::addColumn<qint64>("week");
        QTest::addColumn<QString>("top");
        const qint64 day = 86'400;
        QTest::newRow("nothing") << std::vector<Shares::Listed>{} << qint64(0) << "";
        // The week ends at 604,800 seconds. Ann's 601,200 fall inside, Bo's 604,801 and 604,802
        // outside, which gives a count of 1. The top sharer is taken from a longer span, where Bo
        // leads by two to one.
        QTest::newRow("6 d 23 h in, 7 d 1 s out of the week")
            << std::vector<Shares::Listed>{listed(6 * day + 23 * 3600, "Ann"), listed(7 * day + 1, "Bo"), listed(7 * day + 2, "Bo")}
            << qint64(1) << "Bo";
        QTest::newRow("future counts") << std::vector<Shares::Listed>{listed(-3600, "Ann")} << qint64(1) << "Ann";
        // A share exactly 30 days old is already too old, so the limit itself is excluded.
        QTest::newRow("older than 30 days") << std::vector<Shares::Listed>{listed(30 * day, "Ann")} << qint64(0) << "";
        // Both names have two shares. "Bo" wins because B is U+0042 and b is U+0062; names that
        // differ in case are separate sharers, and the order of the input doesn't matter.
        QTest::newRow("ties: first in code-point order")
            << std::vector<Shares::Listed>{listed(60, "bo"), listed(60, "Bo"), listed(60, "bo"), listed(60, "Bo")} << qint64(4)
            << "Bo";
        // U+FF5E sorts after U+1F600 in UTF-16 but before it in code points.
        QTest::newRow("ties above U+FFFF")
            << std::vector<Shares::Listed>{listed(60, QString::fromUtf8("\U0001F600")), listed(60, QString::fromUtf8("\uFF5E"))}
            << qint64(2) << QString::fromUtf8("\uFF5E");
        QTest::newRow("empty name groups by address")
            << std::vector<Shares::Listed>{listed(60, "", "zed@t"), listed(60, "", "zed@t"), listed(60, "Ann")} << qint64(3)
            << "zed@t";
    }
    void pulse() {
        QFETCH(std::vector<Shares::Listed>, shares);
        const TeamActivity::Pulse p = TeamActivity::pulse(shares, now);
        QTEST(p.notesThisWeek, "week");
        // An empty text in the table stands for no top sharer.
        QTEST(p.topSharer.value_or(QString()), "top");
    }

    void pulseSkipsUnreadableStarts() {
        Shares::Listed s = listed(60, "Ann");
        s.startedAt = now.toString(Qt::ISODateWithMs); // a fraction: never a start
        QCOMPARE(TeamActivity::pulse({s}, now), TeamActivity::Pulse{});
    }

    void meetingsWithTeammates() {
        const std::vector<Teams::Member> members{{"me@t", "Me", Teams::Role::Owner, true},
                                                 {"ann@T", "Ann", Teams::Role::Member, false},
                                                 {"other@t", "Other me", Teams::Role::Member, false},
                                                 {"bo@t", "Bo", Teams::Role::Admin, false},
                                                 {"ANN@t", "Ann again", Teams::Role::Member, false}};
        UpcomingMeeting onlyMe, both, none;
        onlyMe.title = "1:1";
        onlyMe.attendees = {"Me (me@t)", "other@t"};
        both.title = "Pricing";
        // BO@t matches bo@t despite the case. Ann is listed twice here and twice among the
        // members, yet appears once, under the name of her first member entry. Carl is no member,
        // and the result keeps the attendees' order: Bo, then Ann.
        both.attendees = {"Bo (BO@t)", "Ann (ann@t)", "ann@t", "Carl (carl@t)"};
        none.title = "Empty";
        // The first meeting drops out because me@t and other@t are both the user's own addresses,
        // the latter named by the last argument in another case. The third has no attendees at
        // all.
        const auto found = TeamActivity::meetingsWithTeammates({onlyMe, both, none}, members, {"OTHER@t"});
        QCOMPARE(found.size(), size_t(1));
        QCOMPARE(found[0].meeting.title, "Pricing");
        QStringList names;
        for (const auto &m : found[0].teammates)
            names << m.name;
        QCOMPARE(names, QStringList({"Bo", "Ann"}));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestTeamActivity)
} // namespace tst_teamactivity

#include "tst_teamactivity.moc"
