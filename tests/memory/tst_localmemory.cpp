// The local memory index over learned facts, terms and person notes.
#include "support/TestMain.h"
#include "memory/LocalMemory.h"

#include <QTest>
#include <ctime>

using namespace doduvadiv;

namespace tst_localmemory {
// Noon UTC is early morning of the same day in New York, so local dates match the given day unless
// a test picks another hour.
QDateTime utc(int month, int day, int hour = 12) { return QDateTime(QDate(2025, month, day), QTime(hour, 0), Qt::UTC); }

LearnedMemory sample() {
    LearnedMemory m;
    m.facts = {{"The launch moves to May", "Planning", utc(3, 3)},
               // 02:00 UTC on 5 March is 4 March in New York.
               {"Action item: send the budget deck", "Weekly sync", QDateTime(QDate(2025, 3, 5), QTime(2, 0), Qt::UTC)}};
    m.terms.insert("sla", {"SLA", "service level agreement", "Weekly sync", 2, utc(3, 4)});
    m.terms.insert("okr", {"OKR", "objectives and key results", "Planning", 1, utc(2, 1)});
    return m;
}

std::vector<PersonNote> notes() {
    return {PersonNote("ann@example.com", "Ann Lee", "**Role:** Head of billing [LinkedIn]", utc(3, 10))};
}

using Item = LocalMemory::Item;

// Follows LocalMemory from update(), which turns facts, terms and notes into items, to context(),
// which scores them against a query, ranks them and writes one line for each. update() compares a
// signature first and rebuilds the index only when that has changed, so a caller cannot count on
// each edit showing up.
class TestLocalMemory : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        qputenv("TZ", "America/New_York");
        tzset();
    }

    void emptyUntilUpdated() {
        LocalMemory memory;
        QCOMPARE(memory.count(), 0);
        QCOMPARE(memory.context("launch", 12), QString());
        memory.update(LearnedMemory(), {});
        QCOMPARE(memory.count(), 0);
        QCOMPARE(memory.context("launch", 12), QString());
    }

    void indexesFactsTermsAndNotes() {
        LocalMemory memory;
        memory.update(sample(), notes());
        // Two facts, two terms and one note.
        QCOMPARE(memory.count(), 5);
        // A term is indexed as "term: meaning", with "Term from" and its source as the label.
        QCOMPARE(memory.context("SLA", 12),
                 QStringLiteral("- (2025-03-04, Term from Weekly sync) SLA: service level agreement"));
        QCOMPARE(memory.context("Who runs billing?", 12),
                 QStringLiteral("- (2025-03-10, Person note) Ann Lee: **Role:** Head of billing [LinkedIn]"));
        // The label is indexed too, and the date is the local day.
        QCOMPARE(memory.context("budget from the weekly sync", 1),
                 QStringLiteral("- (2025-03-04, Weekly sync) Action item: send the budget deck"));
        QCOMPARE(memory.context("payroll", 12), QString()); // nothing scores: no lines at all
        QCOMPARE(memory.context("SLA", 0), QString());
    }

    // An item stays when its score is above zero and at least a quarter of the best. Items are
    // ordered by score, then by later date with undated ones last, then by their place in the
    // list, and cut to the limit.
    void ranking_data() {
        QTest::addColumn<QList<double>>("scores");
        QTest::addColumn<QList<int>>("dayOfMonth"); // 0: no date
        QTest::addColumn<int>("limit");
        QTest::addColumn<QList<int>>("expected");
        // A quarter of 8 is 2: 1.9 falls out, 3 stays.
        QTest::newRow("quarter of the best") << QList<double>{1.9, 8, 3} << QList<int>{1, 1, 1} << 12 << QList<int>{1, 2};
        QTest::newRow("exactly a quarter stays") << QList<double>{8, 2} << QList<int>{1, 1} << 12 << QList<int>{0, 1};
        QTest::newRow("equal scores, later first") << QList<double>{5, 5, 5} << QList<int>{3, 9, 0} << 12
                                                   << QList<int>{1, 0, 2};
        QTest::newRow("equal dates keep their order") << QList<double>{5, 5} << QList<int>{3, 3} << 12 << QList<int>{0, 1};
        // The first score, 1, is just a quarter of 4 and would qualify, but 4 and 3 already fill
        // the limit.
        QTest::newRow("limit") << QList<double>{1, 4, 3, 2} << QList<int>{1, 1, 1, 1} << 2 << QList<int>{1, 2};
        QTest::newRow("limit 0") << QList<double>{4} << QList<int>{1} << 0 << QList<int>{};
        // Zero is not below a quarter of zero, so the quarter rule alone would let these through;
        // zero scores have to be excluded separately.
        QTest::newRow("all zero") << QList<double>{0, 0} << QList<int>{1, 1} << 12 << QList<int>{};
        QTest::newRow("no items") << QList<double>{} << QList<int>{} << 12 << QList<int>{};
    }
    void ranking() {
        QFETCH(QList<double>, scores);
        QFETCH(QList<int>, dayOfMonth);
        QFETCH(int, limit);
        QFETCH(QList<int>, expected);
        // One item for each entry of dayOfMonth, so a row must give both lists the same length.
        // ranked() returns positions in this list, not items.
        std::vector<Item> items;
        for (int day : dayOfMonth)
            items.push_back({"text", "label", day ? std::optional<QDateTime>(utc(3, day)) : std::nullopt});
        QList<int> got;
        for (size_t i : LocalMemory::ranked(std::vector<double>(scores.begin(), scores.end()), items, limit))
            got << int(i);
        QCOMPARE(got, expected);
    }

    // The signature covers part of the data: an edit outside it goes unnoticed until an edit
    // inside it forces a rebuild.
    void rebuildsOnlyWhenTheSignatureChanges() {
        LocalMemory memory;
        LearnedMemory m = sample();
        memory.update(m, notes());
        QCOMPARE(memory.count(), 5);

        // A new meaning changes no count: the old text stays until something else changes.
        m.terms["sla"].meaning = QStringLiteral("service level objective");
        m.facts.front().text = QStringLiteral("The launch moves to June"); // not the last fact
        memory.update(m, notes());
        QVERIFY(memory.context("SLA", 1).endsWith("service level agreement"));

        // The last fact's text is part of the signature.
        m.facts.back().text = QStringLiteral("Action item: send the budget deck today");
        memory.update(m, notes());
        // The rebuild was set off by the fact but reads the whole memory, so the new meaning
        // appears with it.
        QVERIFY(memory.context("SLA", 1).endsWith("service level objective"));
        QCOMPARE(memory.count(), 5);

        m.remember({"Hiring freeze until July"}, "Told to Ask", utc(3, 12));
        memory.update(m, notes());
        QCOMPARE(memory.count(), 6);

        // A newer note, same number of notes.
        std::vector<PersonNote> newer = notes();
        newer[0].about = QStringLiteral("**Role:** Finance lead");
        memory.update(m, newer);
        QCOMPARE(memory.context("finance", 1), QString()); // still the old note
        // The signature sees the time of the note and not its text, so this change is what gets
        // the new text indexed.
        newer[0].gatheredAt = utc(3, 11);
        memory.update(m, newer);
        QCOMPARE(memory.context("finance", 1), QStringLiteral("- (2025-03-11, Person note) Ann Lee: **Role:** Finance lead"));
    }

    void signatureOfNothing() { QCOMPARE(LocalMemory::signature(LearnedMemory(), {}), QStringLiteral("0/0/0/0/0.0")); }

    // A missing date is written as "undated", and 03:00 UTC on 5 March becomes 22:00 on the 4th.
    void lines() {
        QCOMPARE(LocalMemory::line({"SLA: service level agreement", "Term from Weekly sync", utc(3, 4)}),
                 QStringLiteral("- (2025-03-04, Term from Weekly sync) SLA: service level agreement"));
        QCOMPARE(LocalMemory::line({"a note", "Somewhere", std::nullopt}), QStringLiteral("- (undated, Somewhere) a note"));
        // The day in the user's zone: 03:00 UTC is the evening before in New York.
        QCOMPARE(LocalMemory::line({"late", "Call", QDateTime(QDate(2025, 3, 5), QTime(3, 0), Qt::UTC)}),
                 QStringLiteral("- (2025-03-04, Call) late"));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestLocalMemory)
} // namespace tst_localmemory

#include "tst_localmemory.moc"
