// The companies of the accounts screen: samples, status filter, search and
// sort over the real account actions of an app model; the timeline's months.
#include "model/accounts/AccountsFixture.h"
#include "model/accounts/CompanyFilterModel.h"
#include "model/accounts/TimelineModel.h"
#include "support/TestMain.h"

#include "memory/SampleAccounts.h"
#include "support/AppModelRig.h"

#include <QAbstractItemModelTester>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>

using namespace doduvadiv;
using namespace doduvadiv::test::accounts;

namespace tst_companylist {

using Company = CustomerCalls::Company;
using Status = Company::Status;
using Sort = CompanyFilterModel::Sort;

// Reads row by row through the filter model, so the result has both its selection and its order.
QStringList shownDomains(const CompanyFilterModel &shown) {
    QStringList out;
    for (int i = 0; i < shown.rowCount(); ++i)
        out << shown.company(i).domain;
    return out;
}

class TestCompanyList : public QObject {
    Q_OBJECT
    test::AppModelRig rig;
    std::unique_ptr<AppModel> model;

    // The lists get the same clock, so ages such as "30 days ago" mean the same to the test and to
    // the model.
    QDateTime now() const { return rig.clock->now(); }
    // The list made again after a change of the meetings (once per turn of the loop).
    static void settle(CompanyListModel &list) {
        // The spy is set up after the change it waits for. That works because the list is made
        // again only in a later turn of the event loop. Call this straight after setMeetings, with
        // nothing in between that runs the loop; otherwise the signal is already past and the wait
        // runs into its 10 seconds.
        QSignalSpy refreshed(&list, &CompanyListModel::refreshed);
        QVERIFY(refreshed.wait(10000));
    }

  private Q_SLOTS:
    void initTestCase() {
        // Pins the default locale, so that month names such as "JANUARY" do not hang on the
        // settings of the machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        model = rig.build();
        QVERIFY(test::AppModelRig::settled(*model));
    }
    // Qt Test calls this before each test and each data row, so none starts with the meetings of
    // another.
    void init() { model->meetings()->setMeetings({}); }

    // Walks through the states in order: no meetings with samples shown, samples hidden, then real
    // companies with the samples hidden and shown again.
    void samplesUntilRealCompanies() {
        CompanyListModel list(model->accounts(), model->clock());
        // Watches the signals and indexes of the model through the changes below and reports a
        // breach as a test failure.
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(list.rowCount(), 4);
        QVERIFY(list.showsSamples());
        QCOMPARE(domains(list.all()), domains(SampleAccounts::companies(now())));
        // Hiding works at once, without settle(), since it does not wait for the meetings to be
        // read again.
        list.setSamplesHidden(true);
        QCOMPARE(list.rowCount(), 0);
        // Real companies replace the samples, hidden or not.
        model->meetings()->setMeetings(fourCompanies(now()));
        settle(list);
        QCOMPARE(domains(list.all()), QStringList({"acme.com", "acme.co.uk", "globex.com", "initech.io"}));
        QVERIFY(!list.showsSamples());
        // Samples and real companies both number four, so the row count alone could not tell them
        // apart; showsSamples() does.
        list.setSamplesHidden(false);
        QCOMPARE(list.rowCount(), 4);
        QVERIFY(!list.showsSamples());
        // Last met 1 and 5 days ago is active, 30 days ago cooling and 90 days ago dormant, so the
        // counts are 2, 1 and 1.
        QCOMPARE(list.count(Status::Active), 2);
        QCOMPARE(list.count(Status::Cooling), 1);
        QCOMPARE(list.count(Status::Dormant), 1);
    }

    void shown_data() {
        // The status travels as an int, because -1 can then stand for no filter; shown() casts it
        // back.
        QTest::addColumn<int>("filter"); // -1: none
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("sort");
        QTest::addColumn<QStringList>("expected");
        const int none = -1;
        QTest::newRow("all, last met") << none << ""
                                       << "recent" << QStringList{"acme.com", "acme.co.uk", "globex.com", "initech.io"};
        QTest::newRow("active") << int(Status::Active) << ""
                                << "recent" << QStringList{"acme.com", "acme.co.uk"};
        QTest::newRow("cooling") << int(Status::Cooling) << ""
                                 << "recent" << QStringList{"globex.com"};
        QTest::newRow("quiet") << int(Status::Dormant) << ""
                               << "recent" << QStringList{"initech.io"};
        QTest::newRow("a person's first name") << none << "dana"
                                               << "recent" << QStringList{"acme.com"};
        QTest::newRow("ignoring case") << none << "DaNa"
                                       << "recent" << QStringList{"acme.com"};
        // The text occurs only in the address of the person, while names and domains are searched,
        // so nothing is found.
        QTest::newRow("e-mail not searched") << none << "dana@acme"
                                             << "recent" << QStringList{};
        QTest::newRow("by name") << none << "glob"
                                 << "recent" << QStringList{"globex.com"};
        QTest::newRow("by domain") << none << ".co.uk"
                                   << "recent" << QStringList{"acme.co.uk"};
        // The search text is not trimmed: the space matches "Dana Reyes", "Kim Wu" and "Sam Lee",
        // while "Jo" of initech.io has none.
        QTest::newRow("a single space") << none << " "
                                        << "recent" << QStringList{"acme.com", "acme.co.uk", "globex.com"};
        // Three meetings for globex.com, two for each acme, one for initech.io. Between the two
        // acmes the later meeting decides, 1 day ago before 5.
        QTest::newRow("most meetings, ties by last met")
            << none << ""
            << "meetings" << QStringList{"globex.com", "acme.com", "acme.co.uk", "initech.io"};
        // "Acme" twice: equal names keep their order.
        QTest::newRow("name, stable") << none << ""
                                      << "name" << QStringList{"acme.com", "acme.co.uk", "globex.com", "initech.io"};
        QTest::newRow("filter, search and sort") << int(Status::Active) << "acme"
                                                 << "meetings" << QStringList{"acme.com", "acme.co.uk"};
        // Reads the same as "recent", so an unknown stored word still gives a usable order.
        QTest::newRow("junk sort reads as last met")
            << none << ""
            << "best" << QStringList{"acme.com", "acme.co.uk", "globex.com", "initech.io"};
    }
    void shown() {
        QFETCH(int, filter);
        QFETCH(QString, search);
        QFETCH(QString, sort);
        QFETCH(QStringList, expected);
        // The meetings are set before the list is made, so its first reading already has them and
        // no settle() is needed.
        model->meetings()->setMeetings(fourCompanies(now()));
        CompanyListModel list(model->accounts(), model->clock());
        CompanyFilterModel shown(&list);
        QAbstractItemModelTester tester(&shown, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Set in the other order first, so a change of sort re-sorts.
        shown.setSort(Sort::Name);
        shown.setSort(Sort::Meetings);
        shown.setSort(CompanyFilterModel::sortFrom(sort));
        // A negative number clears the filter; others must be the int value of a Status.
        shown.setStatusFilter(filter < 0 ? std::nullopt : std::optional<Status>(Status(filter)));
        shown.setSearch(search);
        QCOMPARE(shownDomains(shown), expected);
        // Counts of the tiles ignore filter and search.
        QCOMPARE(int(list.all().size()), 4);
    }

    void sortRawValues() {
        // Each sort must survive the way to its text and back, or a stored choice would be lost.
        for (Sort s : {Sort::Recent, Sort::Meetings, Sort::Name})
            QCOMPARE(CompanyFilterModel::sortFrom(CompanyFilterModel::rawValue(s)), s);
        QCOMPARE(CompanyFilterModel::rawValue(Sort::Meetings), "meetings");
        // The words are compared with their case, so "NAME" is unknown and falls back to Recent,
        // as the empty text does.
        QCOMPARE(CompanyFilterModel::sortFrom("NAME"), Sort::Recent);
        QCOMPARE(CompanyFilterModel::sortFrom(""), Sort::Recent);
    }

    void filterFollowsTheList() {
        model->meetings()->setMeetings(fourCompanies(now()));
        CompanyListModel list(model->accounts(), model->clock());
        CompanyFilterModel shown(&list);
        shown.setSort(Sort::Name);
        shown.setSearch("a");
        // "a" finds three of the four companies: both acmes by name and globex.com by "Sam";
        // initech.io with "Jo" has no such letter. The new company matches too, so exactly one row
        // is added.
        const int before = shown.rowCount();
        auto more = fourCompanies(now());
        more.push_back(meetingAt(now().addDays(-2), {"Ava Stone (ava@aperture.com)"}));
        model->meetings()->setMeetings(more);
        // The filter needs no wait of its own: once the list has refreshed, its rows are already
        // up to date.
        settle(list);
        QCOMPARE(shown.rowCount(), before + 1);
        QCOMPARE(shown.company(0).domain, "acme.com"); // sorted by name still
        QVERIFY(shownDomains(shown).contains("aperture.com"));
    }

    // Emoji, IDN and 1,000-character domains, and meetings dated 2100: all
    // listed, found and sorted.
    void unusualDomains() {
        const QString longDomain = QString(1000, QLatin1Char('l')) + QStringLiteral(".com");
        // So far ahead that it must not count in any week, yet as the newest date it still puts
        // its company first.
        const QDateTime future(QDate(2100, 1, 15), QTime(9, 0), Qt::UTC);
        std::vector<MeetingRecord> meetings = {
            meetingAt(future, {QString::fromUtf8("Zoë Ång (zoe@bücher.de)")}, "Far ahead"),
            meetingAt(now().addDays(-3), {QString::fromUtf8("Smiley (s@\U0001F600.com)")}),
            meetingAt(now().addDays(-4), {QStringLiteral("Long (l@") + longDomain + QLatin1Char(')')}),
        };
        model->meetings()->setMeetings(meetings);
        CompanyListModel list(model->accounts(), model->clock());
        CompanyFilterModel shown(&list);
        QCOMPARE(list.rowCount(), 3);
        QCOMPARE(list.company(0).domain, QString::fromUtf8("bücher.de"));
        // A last meeting in the future reads as active, although none of the 12 weeks counts it.
        QCOMPARE(list.company(0).status(now()), Status::Active);
        QCOMPARE(list.company(0).weeklyCounts(12, now()), QList<int>(12, 0));
        shown.setSort(Sort::Name);
        QCOMPARE(shown.rowCount(), 3);
        // Upper and lower case are matched beyond ASCII too: "ZOË" finds "Zoë".
        shown.setSearch(QString::fromUtf8("ZOË"));
        QCOMPARE(shownDomains(shown), QStringList{QString::fromUtf8("bücher.de")});
        // 300 capital letters are found inside the 1,000 small ones, so a search matches any part
        // of the domain, however long.
        shown.setSearch(QString(300, QLatin1Char('L')));
        QCOMPARE(shownDomains(shown), QStringList{longDomain});
        // All three meetings go in but only the ids of one company, so the other two must be left
        // out and one month remains.
        const auto months = TimelineModel::months(meetings, list.company(0).meetingIDs);
        QCOMPARE(int(months.size()), 1);
        QCOMPARE(months[0].title(), "JANUARY 2100");
    }

    void months_data() {
        // Stored meetings as "title@yyyy-MM-dd", the company's ids by title (newest first).
        QTest::addColumn<QStringList>("stored");
        // A title that was never stored stays in this list as it is and plays the part of an id
        // with no meeting.
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one month, newest first")
            << QStringList{"b@2026-03-20", "a@2026-03-02"} << QStringList{"b", "a"} << "MARCH 2026: b, a";
        // The year is part of the group, so March 2026 and March 2025 do not merge.
        QTest::newRow("same month of two years") << QStringList{"new@2026-03-10", "old@2025-03-10"}
                                                 << QStringList{"new", "old"} << "MARCH 2026: new | MARCH 2025: old";
        // Stored order is a, b, c, but the ids say b, c, a, and the result follows the ids.
        QTest::newRow("months newest first")
            << QStringList{"a@2026-01-10", "b@2026-05-10", "c@2026-03-10"} << QStringList{"b", "c", "a"}
            << "MAY 2026: b | MARCH 2026: c | JANUARY 2026: a";
        QTest::newRow("ids not stored are skipped")
            << QStringList{"a@2026-01-10"} << QStringList{"gone", "a", "lost"} << "JANUARY 2026: a";
        QTest::newRow("nothing stored") << QStringList{"a@2026-01-10"} << QStringList{"gone"} << "";
    }
    void months() {
        QFETCH(QStringList, stored);
        QFETCH(QStringList, ids);
        QFETCH(QString, expected);
        std::vector<MeetingRecord> meetings;
        // Ids are new on each run, so the rows name meetings by title. Titles must be unique
        // within a row, since a second insert would replace the first.
        QHash<QString, QString> idOf;
        for (const QString &s : stored) {
            // The part before "@" is the title, the part after it the date. Noon keeps the meeting
            // well inside its day.
            const QString title = s.section('@', 0, 0);
            meetings.push_back(
                meetingAt(QDateTime(QDate::fromString(s.section('@', 1), Qt::ISODate), QTime(12, 0)), {}, title));
            idOf.insert(title, meetings.back().id);
        }
        QStringList companyIDs;
        // The second argument is the fallback: "gone" has no stored id and goes in as "gone",
        // which matches no meeting.
        for (const QString &t : ids)
            companyIDs << idOf.value(t, t);
        QStringList groups;
        // Everything is flattened into one text, so a single comparison covers the months, their
        // order and the order within them.
        for (const TimelineModel::Month &m : TimelineModel::months(meetings, companyIDs)) {
            QStringList titles;
            for (const auto &r : m.rows)
                titles << r.title;
            groups << m.title() + QStringLiteral(": ") + titles.join(QStringLiteral(", "));
        }
        QCOMPARE(groups.join(QStringLiteral(" | ")), expected);
    }

    void timelineRows() {
        // A repeated stored id: the first in the list wins. The recap's summary, or nothing.
        MeetingRecord first = meetingAt(now().addDays(-1), {}, "First copy", QStringLiteral("We agreed."));
        // The copy keeps the id of the first meeting; only the title tells the two apart
        // afterwards.
        MeetingRecord second = first;
        second.title = QStringLiteral("Second copy");
        // An empty text is still a given summary, so this meeting has a recap with nothing in it.
        // meetingAt turns an empty title into "Call", which is why the title is cleared again
        // below.
        MeetingRecord empty = meetingAt(now().addDays(-2), {}, "", QString());
        empty.app = QStringLiteral("manual");
        empty.title.clear();
        model->meetings()->setMeetings({first, second, empty});
        Company c;
        c.domain = "acme.com";
        c.meetingIDs = {first.id, empty.id};
        TimelineModel timeline(model->meetings(), c);
        QAbstractItemModelTester tester(&timeline, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Rows of this model are months, not meetings. One row needs both meetings, 1 and 2 days
        // before the rig's time, to fall into the same month.
        QCOMPARE(timeline.rowCount(), 1);
        const auto &rows = timeline.month(0).rows;
        // Three meetings are stored but two rows come out, as the repeated id is taken once.
        QCOMPARE(int(rows.size()), 2);
        QCOMPARE(rows[0].title, "First copy");
        QCOMPARE(rows[0].summary, "We agreed.");
        QCOMPARE(rows[1].title, "Untitled meeting");
        QCOMPARE(rows[1].summary, "");
        // Follows the stored meetings.
        model->meetings()->setMeetings({empty});
        QCOMPARE(int(timeline.month(0).rows.size()), 1);
    }
};

} // namespace tst_companylist

using tst_companylist::TestCompanyList;

// The using line above is needed because this stands outside the namespace of the class.
DODUVADIV_TEST_GUILESS_MAIN(TestCompanyList)
#include "tst_companylist.moc"
