/*
 * Checks the built-in sample companies and their timelines against a fixed table of ages, contact
 * counts and naming rules. The company tests take one fixed time as now, so the expected dates are
 * plain subtractions from it. The timeline tests feed such a company back in and compare the
 * entries with its dates by position. No test depends on another, since companies are made anew
 * wherever they are needed.
 */
#include "support/TestMain.h"
#include "memory/SampleAccounts.h"

#include "base/JSON.h"
#include "support/TestEnv.h"

#include <QTest>

using namespace doduvadiv;

namespace tst_sampleaccounts {
const QDateTime now(QDate(2026, 3, 10), QTime(15, 20, 5), Qt::UTC);

// The display name the accounts screen derives from a two-piece domain.
QString nameOf(const QString &domain) {
    // Only the text before the first dot counts, and hyphens part the words: "acme-labs.example"
    // becomes "Acme Labs". Empty parts are skipped because the loop below reads w[0], which an
    // empty word does not have.
    QStringList words = domain.section(QLatin1Char('.'), 0, 0).split(QLatin1Char('-'), Qt::SkipEmptyParts);
    for (QString &w : words)
        w[0] = w[0].toUpper();
    return words.join(QLatin1Char(' '));
}

class TestSampleAccounts : public QObject {
    Q_OBJECT
    test::TestEnv env;

private Q_SLOTS:
    void companiesFollowTheTable() {
        const auto companies = SampleAccounts::companies(now);
        QCOMPARE(companies.size(), size_t(4));
        // Days before now, newest first, one row per company; the contact counts below keep the
        // same order of companies.
        const std::vector<std::vector<int>> ages = {{2, 9, 16, 30, 44, 58}, {5, 19, 33}, {34, 52}, {76, 103}};
        const std::vector<size_t> contacts = {2, 1, 2, 1};
        QSet<QString> ids;
        for (size_t i = 0; i < companies.size(); ++i) {
            const auto &c = companies[i];
            QVERIFY2(c.domain.endsWith(QStringLiteral(".example")), qPrintable(c.domain));
            QCOMPARE(c.domain, c.domain.toLower());
            QVERIFY(c.isSample());
            QCOMPARE(c.people.size(), contacts[i]);
            for (const auto &p : c.people) {
                QVERIFY(!p.name.isEmpty());
                QVERIFY(p.email.endsWith(QLatin1Char('@') + c.domain));
            }
            QList<QDateTime> dates;
            for (int d : ages[i])
                dates << now.addSecs(-qint64(d) * 86400);
            QCOMPARE(c.meetingDates, dates);
            QCOMPARE(c.lastMeeting, dates.first());
            QCOMPARE(c.meetingIDs.size(), dates.size());
            for (const QString &id : c.meetingIDs) {
                QVERIFY(JSON::isUUID(id));
                ids.insert(id);
            }
        }
        // A set drops duplicates, so 13 ids are left only if no id occurs twice, within a company
        // or between two.
        QCOMPARE(ids.size(), 6 + 3 + 2 + 2);
        QCOMPARE(SampleAccounts::domains().size(), 4);
    }

    void eachCallMakesNewMeetingIds() {
        auto a = SampleAccounts::companies(now), b = SampleAccounts::companies(now);
        for (size_t i = 0; i < a.size(); ++i) {
            QVERIFY(a[i].meetingIDs.first() != b[i].meetingIDs.first());
            // The ids are the one expected difference. Once they are copied over, comparing whole
            // companies shows that the rest is equal.
            b[i].meetingIDs = a[i].meetingIDs;
            QCOMPARE(a[i], b[i]);
        }
    }

    void timelinePairsTitlesWithDates() {
        for (const auto &c : SampleAccounts::companies(now)) {
            const auto entries = SampleAccounts::timeline(c);
            QCOMPARE(qsizetype(entries.size()), c.meetingDates.size());
            for (size_t i = 0; i < entries.size(); ++i) {
                QCOMPARE(entries[i].date, c.meetingDates[qsizetype(i)]);
                QVERIFY2(entries[i].title.startsWith(nameOf(c.domain)), qPrintable(entries[i].title));
                QVERIFY(!entries[i].summary.isEmpty());
            }
        }
    }

    void timelineStopsAtTheShorterList() {
        auto c = SampleAccounts::companies(now)[0];
        // The dates are cut from six to two while the ids stay at six, so the length has to follow
        // the dates.
        c.meetingDates = c.meetingDates.mid(0, 2);
        QCOMPARE(SampleAccounts::timeline(c).size(), size_t(2));
        c.meetingDates.clear();
        QVERIFY(SampleAccounts::timeline(c).empty());
    }

    void otherCompaniesAreNotSamples() {
        auto c = SampleAccounts::companies(now)[0];
        CustomerCalls::Company other = c;
        other.domain = c.domain.toUpper(); // case-sensitive
        QVERIFY(!other.isSample());
        QVERIFY(SampleAccounts::timeline(other).empty());
        other.domain = QStringLiteral("acme.example");
        QVERIFY(!other.isSample());
        QVERIFY(SampleAccounts::timeline(other).empty());
    }

    void entryId() {
        SampleAccounts::Entry e{QStringLiteral("Kickoff"), QDateTime(QDate(2026, 3, 2), QTime(9, 15, 7), Qt::UTC), QString()};
        // Title and time are joined with no separator; the time goes down to the second and ends
        // in the UTC offset.
        QCOMPARE(e.id(), QStringLiteral("Kickoff2026-03-02 09:15:07 +0000"));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestSampleAccounts)
} // namespace tst_sampleaccounts

#include "tst_sampleaccounts.moc"
