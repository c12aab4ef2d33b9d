/*
 * Checks how deadlines from meeting recaps become a list of upcoming items, each with its
 * meeting's id and title and a local due time. The helpers build records around a fixed now, run
 * Deadline::upcoming and flatten the result to text, so one comparison covers both content and
 * order. The cases cover the date window, repeated mentions, records that give nothing, and hiding
 * by id.
 */
#include "support/TestMain.h"
#include "records/Deadline.h"

#include "records/MeetingRecord.h"

#include <QTest>

using namespace doduvadiv;

namespace {
using Items = std::vector<Deadline::Item>;
// Local noon, so "today" is the same day in the zone the dates are read in.
const QDateTime now(QDate(2026, 3, 10), QTime(12, 0));

// The recap is set even when the deadline list is empty, so a test that needs a missing recap or
// list resets it on the returned record.
MeetingRecord meeting(const QString &id, const QDateTime &start, std::vector<Deadline> deadlines,
                      const QString &title = QStringLiteral("Planning")) {
    MeetingSummary recap;
    recap.summary = "recap";
    recap.deadlines = std::move(deadlines);
    return MeetingRecord(id, title, "zoom", start, start.addSecs(1800), {}, {}, {}, recap, std::nullopt);
}

Deadline due(const QString &what, const QString &date) {
    return Deadline{what, date, std::nullopt, std::nullopt};
}

QStringList describe(const Items &items) {
    QStringList out;
    for (const auto &i : items)
        out << i.deadline.what + " " + i.deadline.date + " " + i.meetingID;
    return out;
}

// The window runs from 3 days before now to 45 days after it: with now on 10 March, from 7 March
// to 24 April.
Items upcoming(const std::vector<MeetingRecord> &meetings, const QSet<QString> &hidden = {}) {
    return Deadline::upcoming(meetings, now, 45, 3, hidden);
}
} // namespace

class TestDeadline : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // Both end dates count as inside, and one day beyond either is out. The padded date is dropped
    // although 12 March lies in the window, because of its leading blank.
    void windowEndsAreIncluded() {
        const auto items = upcoming(
            {meeting("M", now.addDays(-1),
                     {due("overdue edge", "2026-03-07"), due("too late", "2026-03-06"), due("ahead edge", "2026-04-24"),
                      due("too far", "2026-04-25"), due("unreadable", "next Friday"), due("padded", " 2026-03-12")})});
        QCOMPARE(describe(items), (QStringList{"overdue edge 2026-03-07 M", "ahead edge 2026-04-24 M"}));
        QCOMPARE(items[0].due, QDateTime(QDate(2026, 3, 7), QTime(0, 0)));
        QCOMPARE(items[0].meetingTitle, "Planning");
    }

    // Mentions are matched with case and the closing stop ignored, and the one from the later
    // meeting start replaces the other.
    void theLatestMentionWins() {
        const MeetingRecord older = meeting("OLD", now.addDays(-9), {due("Launch beta", "2026-03-20")});
        const MeetingRecord newer = meeting("NEW", now.addDays(-2), {due("launch beta.", "2026-03-27")}, "");
        // Given in either order, only the newer mention counts.
        for (const auto &meetings : {std::vector{older, newer}, std::vector{newer, older}}) {
            const auto items = upcoming(meetings);
            QCOMPARE(describe(items), (QStringList{"launch beta. 2026-03-27 NEW"}));
            // NEW has an empty title, so the label falls back to the app name.
            QCOMPARE(items[0].meetingTitle, "zoom call");
        }
        // Moved out of the window: no item at all, though the older date is inside.
        QVERIFY(upcoming({older, meeting("NEW", now.addDays(-2), {due("Launch beta", "2026-06-01")})}).empty());
        // Same start: the first met wins.
        const MeetingRecord twin = meeting("TWIN", now.addDays(-9), {due("Launch beta", "2026-03-21")});
        QCOMPARE(describe(upcoming({older, twin})), (QStringList{"Launch beta 2026-03-20 OLD"}));
    }

    void sampleAndEmptyRecapsGiveNothing() {
        MeetingRecord sample = meeting("S", now, {due("Sample launch", "2026-03-12")});
        // The deadline itself lies inside the window, so it is the app value that keeps this
        // record out.
        sample.app = "sample";
        MeetingRecord noRecap = meeting("N", now, {});
        noRecap.summary.reset();
        MeetingRecord noList = meeting("L", now, {});
        noList.summary->deadlines.reset();
        QVERIFY(upcoming({sample, noRecap, noList, meeting("E", now, {})}).empty());
    }

    void hiddenAndOrder() {
        const std::vector<MeetingRecord> meetings{
            meeting("A", now.addDays(-5),
                    {due("beta", "2026-03-15"), due("Zeta", "2026-03-15"), due("Alpha", "2026-03-14"),
                     due(" Launch  Beta! ", "2026-03-20")})};
        // Items sort by date, then by text. Zeta before beta on the 15th, although beta was given
        // first, fits a case-sensitive comparison.
        QCOMPARE(describe(upcoming(meetings)), (QStringList{"Alpha 2026-03-14 A", "Zeta 2026-03-15 A",
                                                            "beta 2026-03-15 A", " Launch  Beta!  2026-03-20 A"}));
        const Items items = upcoming(meetings);
        // The id joins the lower-cased text, without its outer blanks and punctuation, to the
        // date; the inner double space stays.
        QCOMPARE(items[3].id(), "launch  beta|2026-03-20");
        const QSet<QString> hidden{"launch  beta|2026-03-20", "zeta|2026-03-15"};
        QCOMPARE(describe(upcoming(meetings, hidden)), (QStringList{"Alpha 2026-03-14 A", "beta 2026-03-15 A"}));
        // A later mention with another date shows again.
        auto moved = meetings;
        // The double space makes this match the earlier mention. Hidden ids carry the date, so the
        // one for the 20th does not cover the 22nd.
        moved.push_back(meeting("B", now.addDays(-1), {due("Launch  beta", "2026-03-22")}));
        QCOMPARE(describe(upcoming(moved, hidden)).last(), "Launch  beta 2026-03-22 B");
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestDeadline)
#include "tst_deadline.moc"
