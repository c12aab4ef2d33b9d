/*
 * Groups meetings into customer companies by the mail domains of their attendees and checks the
 * figures worked out from a company's meeting dates. The grouping tests pass whole meeting records
 * through CustomerCalls::companies, while the status, cadence and weekly tests build a Company
 * directly from a list of dates. Grouped companies hold their meetings newest first, with ids and
 * dates in parallel. Times are counted from one fixed instant, so the results do not depend on the
 * clock.
 */
#include "support/TestMain.h"
#include "memory/CustomerCalls.h"

#include "records/MeetingRecord.h"

#include <QLocale>
#include <QTest>

using namespace doduvadiv;

namespace {
using Company = CustomerCalls::Company;
using Status = Company::Status;
const QDateTime now(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);

MeetingRecord meeting(const QString &id, const QDateTime &start, const QStringList &attendees) {
    return MeetingRecord(id, "Call", "zoom", start, start.addSecs(1800), attendees, {}, {}, std::nullopt, std::nullopt);
}

// Makes one id per date so that the two lists stay parallel. lastMeeting is simply the first date,
// so a test that relies on it must pass the newest first. For an empty list, value(0) gives an
// invalid date instead of reading past the end.
Company withDates(const QList<QDateTime> &dates) {
    Company c;
    c.domain = "acme.com";
    for (int i = 0; i < dates.size(); ++i)
        c.meetingIDs << QStringLiteral("M%1").arg(i);
    c.meetingDates = dates;
    c.lastMeeting = dates.value(0);
    return c;
}

// Fractions and negative values work: 0.05 days is 4,320,000 ms, or 72 minutes, and -3 lies three
// days in the future.
QDateTime daysAgo(double days) {
    return now.addMSecs(-qint64(days * 86400000.0));
}

QStringList domains(const std::vector<Company> &companies) {
    QStringList out;
    for (const auto &c : companies)
        out << c.domain;
    return out;
}
} // namespace

class TestCustomerCalls : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // Pins the default locale, so that conversions depending on it give the same result on every
    // machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void companies() {
        // Both outside people use a domain found nowhere else here, so if the personal or the
        // sample meeting were let through, outside.io would show up in the list of domains.
        MeetingRecord personal = meeting("P", daysAgo(1), {"Pat (pat@outside.io)"});
        personal.personal = true;
        MeetingRecord sample = meeting("S", daysAgo(1), {"Sal (sal@outside.io)"});
        sample.app = "sample";
        // The order is not by date (9, 2, 2 and 30 days back), so the expected order has to come
        // from sorting. M1 mixes usable addresses with ones that must be passed over: a mailbox
        // named noreply, a name without an address and a domain without a dot.
        const std::vector<MeetingRecord> meetings{
            meeting("M1", daysAgo(9),
                    {"Ann (ann@acme.io)", "ben (BEN@acme.io)", "Cat (cat@acme.io)", "Me (me@mine.com)",
                     "Tom (tom@team.org)", "G (g@gmail.com)", "Notes (noreply@zeta.io)", "Bob", "x@localhost",
                     "Yu (yu@@zeta.io)"}),
            meeting("M2", daysAgo(2), {"Ann Other (ANN@acme.io)", "Ann (ann@acme.io)", "Zed (zed@zeta.io)"}),
            meeting("M3", daysAgo(2), {"Al (al@beta.io)"}),
            meeting("M0", daysAgo(30), {"Cat (cat@acme.io)"}),
            personal,
            sample,
        };
        // Tom is not the listed team member, yet team.org must vanish: the team list excludes by
        // domain, without regard to case. The two odd entries among the own addresses must not
        // disturb the result.
        const auto companies =
            CustomerCalls::companies(meetings, {"Me@Mine.com", "broken", "a@b@c.com"}, {"lead@TEAM.org"});
        // Same newest start: by domain. Personal, sample, own, team, personal-mail
        // and group addresses make no company.
        QCOMPARE(domains(companies), (QStringList{"acme.io", "beta.io", "zeta.io"}));
        const Company &acme = companies[0];
        // M2 has two attendees at acme.io but counts once.
        QCOMPARE(acme.meetingIDs, (QStringList{"M2", "M1", "M0"}));
        QCOMPARE(acme.meetingDates, (QList<QDateTime>{daysAgo(2), daysAgo(9), daysAgo(30)}));
        QCOMPARE(acme.lastMeeting, daysAgo(2));
        QCOMPARE(acme.firstMeeting(), daysAgo(30));
        QCOMPARE(acme.meetingCount(), 3);
        QCOMPARE(acme.name(), "Acme");
        // The first name seen stays; sorted by name without regard to case.
        const std::vector<CustomerCalls::Contact> people{
            {"Ann", "ann@acme.io"}, {"ben", "ben@acme.io"}, {"Cat", "cat@acme.io"}};
        // First means first in the given list, not newest: M1 stands before M2, so the name is Ann
        // although the newer M2 calls the same address Ann Other. Sorting the meetings before
        // collecting people would change that.
        QCOMPARE(acme.people, people);
        QCOMPARE(companies[2].people.size(), size_t(2)); // "yu@@zeta.io" counts as one at-sign
        QCOMPARE(companies[2].meetingIDs, (QStringList{"M2", "M1"}));
    }

    // Sorting has to be stable: B stays ahead of A because it was given first, and C, one second
    // older, goes last.
    void equalStartsKeepTheGivenOrder() {
        const QDateTime t = daysAgo(1);
        const auto companies = CustomerCalls::companies({meeting("B", t, {"a@acme.io"}), meeting("A", t, {"b@acme.io"}),
                                                         meeting("C", t.addSecs(-1), {"a@acme.io"})},
                                                        {}, {});
        QCOMPARE(companies[0].meetingIDs, (QStringList{"B", "A", "C"}));
        QVERIFY(CustomerCalls::companies({}, {}, {}).empty());
    }

    void contacts() {
        // Company a keeps the domain acme.com from withDates, and b gets its own below. The pairs
        // are merged across both companies and sorted by name without regard to case; a
        // case-sensitive sort would put bea last.
        Company a = withDates({daysAgo(1)}), b = withDates({daysAgo(2)});
        a.people = {{"bea", "bea@a.io"}, {"Dan", "dan@a.io"}};
        b.domain = "b.io";
        b.people = {{"Ann", "ann@b.io"}, {"Cy", "cy@b.io"}};
        const auto pairs = CustomerCalls::contacts({a, b});
        QStringList seen;
        for (const auto &[contact, company] : pairs)
            seen << contact.name + "@" + company.domain;
        QCOMPARE(seen, (QStringList{"Ann@b.io", "bea@acme.com", "Cy@b.io", "Dan@acme.com"}));
        QVERIFY(CustomerCalls::contacts({withDates({now})}).empty());
    }

    // In these rows the name comes from the piece left of the ending, counted from the right. For
    // acme-labs.co.uk that piece is the second level "co", so the next one to the left is used.
    // Hyphens become spaces, empty parts between them are skipped, and a domain with no pieces is
    // returned unchanged.
    void name_data() {
        QTest::addColumn<QString>("domain");
        QTest::addColumn<QString>("name");
        QTest::newRow("two pieces") << "acme.com"
                                    << "Acme";
        QTest::newRow("capitals") << "ACME.COM"
                                  << "Acme";
        QTest::newRow("country code after a second level") << "acme-labs.co.uk"
                                                           << "Acme Labs";
        QTest::newRow("host prefix dropped") << "mail.initech.io"
                                             << "Initech";
        // Here "br" stands left of the last piece and is not treated as a second level, so the
        // search ends there and never reaches "acme".
        QTest::newRow("unknown second level") << "acme.com.br.x"
                                              << "Br";
        QTest::newRow("single piece") << "acme"
                                      << "Acme";
        QTest::newRow("dots only") << ".."
                                   << "..";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("hyphens") << "-big--blue-.com"
                                 << "Big Blue";
    }
    void name() {
        QFETCH(QString, domain);
        QFETCH(QString, name);
        QCOMPARE(CustomerCalls::name(domain), name);
    }

    void status_data() {
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<Status>("status");
        // Both limits are inclusive and exact to the second: 21 days is 1,814,400 seconds, and one
        // more already means Cooling. Counting in whole days would miss that step.
        QTest::newRow("exactly 21 days") << qint64(21 * 86400) << Status::Active;
        QTest::newRow("21 days and a second") << qint64(21 * 86400 + 1) << Status::Cooling;
        QTest::newRow("exactly 60 days") << qint64(60 * 86400) << Status::Cooling;
        QTest::newRow("just after 60 days") << qint64(60 * 86400 + 1) << Status::Dormant;
        QTest::newRow("in the future") << qint64(-5 * 86400) << Status::Active;
    }
    void status() {
        QFETCH(qint64, secondsAgo);
        QFETCH(Status, status);
        QCOMPARE(withDates({now.addSecs(-secondsAgo)}).status(now), status);
    }

    void statusValues() {
        QStringList raw;
        for (Status s : Company::allStatuses())
            raw << Company::rawValue(s);
        QCOMPARE(raw, (QStringList{"active", "cooling", "dormant"}));
        QCOMPARE(Company::statusFrom("cooling"), Status::Cooling);
        // Parsing is case-sensitive, and unknown text gives nullopt instead of a default status.
        QCOMPARE(Company::statusFrom("Cooling"), std::nullopt);
    }

    // Fewer than three meetings give no cadence. With three, the result is half the span, rounded,
    // and at least 1: 10 days give 5, 5 days give 2.5 and so 3, 4.98 days give 2.49 and so 2, and
    // 0.1 days are raised to 1.
    void cadenceDays_data() {
        QTest::addColumn<QList<double>>("ages");
        QTest::addColumn<std::optional<int>>("cadence");
        QTest::newRow("two meetings") << QList<double>{0, 10} << std::optional<int>();
        QTest::newRow("three over 10 days") << QList<double>{0, 3, 10} << std::optional<int>(5);
        QTest::newRow("three the same day") << QList<double>{0, 0.05, 0.1} << std::optional<int>(1);
        QTest::newRow("half rounds up") << QList<double>{0, 1, 5} << std::optional<int>(3);
        QTest::newRow("just under half") << QList<double>{0, 1, 4.98} << std::optional<int>(2);
    }
    void cadenceDays() {
        QFETCH(QList<double>, ages);
        QFETCH(std::optional<int>, cadence);
        QList<QDateTime> dates;
        for (double a : ages)
            dates << daysAgo(a);
        QCOMPARE(withDates(dates).cadenceDays(), cadence);
    }

    void weeklyCounts() {
        // The newest week is the last bucket. It takes 0, 6.9 and also -3, a meeting less than a
        // week ahead, while -8 is too far ahead and is dropped. Exactly 7 days falls into the week
        // before, and 84 days is 12 full weeks, just outside 12 buckets but in the first of 13.
        const Company c = withDates({daysAgo(-3), daysAgo(0), daysAgo(6.9), daysAgo(7), daysAgo(84), daysAgo(-8)});
        QCOMPARE(c.weeklyCounts(12, now), (QList<int>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 3}));
        QCOMPARE(c.weeklyCounts(13, now).first(), 1);
        QCOMPARE(c.weeklyCounts(0, now), QList<int>());
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestCustomerCalls)
#include "tst_customercalls.moc"
