// Reading the deadlines of recent meetings that never had them read, and
// hiding one, on a real app model with a manual clock and a scripted model.
#include "support/TestMain.h"
#include "support/AppModelRig.h"

#include "base/JSON.h"

#include <QSignalSpy>
#include <QTest>

using namespace doduvadiv;
using test::AppModelRig;
using test::Reply;

namespace deadlines {

// A recapped meeting that started `daysAgo` before the rig's clock, saying `word`.
MeetingRecord recapped(const AppModelRig &rig, const QString &word, double daysAgo) {
    const QDateTime start = rig.clock->now().addSecs(qint64(-daysAgo * 86400));
    MeetingRecord m(JSON::newUUID(), word, QStringLiteral("zoom"), start, start.addSecs(600), {},
                    {MeetingRecord::Line{0, word + QStringLiteral(" is due soon"), std::nullopt, std::nullopt}}, {},
                    MeetingSummary{}, std::nullopt);
    return m;
}
QString found(const QString &what) {
    return QStringLiteral(R"({"deadlines":[{"what":"%1","date":"2026-12-20"}]})").arg(what);
}
const QString none = QStringLiteral(R"({"deadlines":[]})");

void waitForRun(const Deadlines &d) {
    QTRY_VERIFY_WITH_TIMEOUT(!d.readingDeadlines(), 10000);
}

} // namespace deadlines

class TestDeadlines : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // 29 days old is read, 31 is not; without a recap, the sample meeting
    // and an empty transcript are never read. A found list (empty too) is
    // stored; a failed read leaves the meeting unread; the log counts the
    // meetings tried.
    void readMissing() {
        AppModelRig rig;
        rig.configureProvider();
        auto model = rig.build();
        const MeetingRecord fresh = deadlines::recapped(rig, "Proposal", 29);
        const MeetingRecord quiet = deadlines::recapped(rig, "Quiet", 2);
        const MeetingRecord failing = deadlines::recapped(rig, "Flaky", 3);
        const MeetingRecord old = deadlines::recapped(rig, "Ancient", 31);
        MeetingRecord unrecapped = deadlines::recapped(rig, "Raw", 1);
        unrecapped.summary.reset();
        MeetingRecord sample = deadlines::recapped(rig, "Sample", 1);
        sample.app = QStringLiteral("sample");
        MeetingRecord silent = deadlines::recapped(rig, "Silent", 1);
        silent.transcript = {};
        for (const MeetingRecord &m : {fresh, quiet, failing, old, unrecapped, sample, silent})
            model->meetings()->upsert(m);
        rig.runner->when("Proposal is due", Reply::ok(deadlines::found("Send proposal"), 50));
        rig.runner->when("Quiet is due", Reply::ok(deadlines::none));
        rig.runner->when("Flaky is due", Reply::error("time-out"));
        for (const char *word : {"Ancient", "Raw", "Sample", "Silent"})
            rig.runner->when(QString::fromLatin1(word) + QStringLiteral(" is due"), Reply::ok(deadlines::found("never")));

        QSignalSpy flag(model->deadlines(), &Deadlines::readingDeadlinesChanged);
        model->deadlines()->readMissingDeadlines();
        model->deadlines()->readMissingDeadlines(); // a second call while it runs starts nothing
        deadlines::waitForRun(*model->deadlines());
        QCOMPARE(flag.size(), 2);
        QCOMPARE(rig.runner->state->fastPrompts.size(), 3);
        QCOMPARE(model->meetings()->find(fresh.id)->summary->deadlines->front().what, QStringLiteral("Send proposal"));
        QVERIFY(model->meetings()->find(quiet.id)->summary->deadlines->empty());
        QVERIFY(!model->meetings()->find(failing.id)->summary->deadlines);
        QVERIFY(!model->meetings()->find(old.id)->summary->deadlines);
        QVERIFY(rig.log(*model).contains("deadlines read from 3 earlier meetings: 1 found"));

        // Only the failed one is tried again.
        model->deadlines()->readMissingDeadlines();
        deadlines::waitForRun(*model->deadlines());
        QCOMPARE(rig.runner->state->fastPrompts.size(), 4);
        QVERIFY(rig.runner->state->fastPrompts.last().contains("Flaky"));
    }

    // At most 20 meetings a run, in list order; the next run reads the rest.
    void twentyARun() {
        AppModelRig rig;
        rig.configureProvider();
        auto model = rig.build();
        for (int i = 0; i < 25; ++i)
            model->meetings()->upsert(deadlines::recapped(rig, QStringLiteral("M%1").arg(i), 1 + i * 0.01));
        rig.runner->when("is due", Reply::ok(deadlines::none));
        model->deadlines()->readMissingDeadlines();
        deadlines::waitForRun(*model->deadlines());
        QCOMPARE(rig.runner->state->fastPrompts.size(), 20);
        model->deadlines()->readMissingDeadlines();
        deadlines::waitForRun(*model->deadlines());
        QCOMPARE(rig.runner->state->fastPrompts.size(), 25);
        model->deadlines()->readMissingDeadlines();
        QVERIFY(!model->deadlines()->readingDeadlines());
    }

    // Without a model nothing runs; hiding one deadline hides its id for good.
    void unconfiguredAndHide() {
        AppModelRig rig;
        auto model = rig.build();
        model->meetings()->upsert(deadlines::recapped(rig, "Proposal", 1));
        model->deadlines()->readMissingDeadlines();
        QVERIFY(!model->deadlines()->readingDeadlines());
        QVERIFY(rig.runner->state->fastPrompts.isEmpty());

        Deadline::Item item;
        item.deadline = Deadline{QStringLiteral("  Send Proposal "), QStringLiteral("2026-12-20"), std::nullopt, std::nullopt};
        model->deadlines()->hideDeadline(item);
        QVERIFY(model->settings()->hiddenDeadlines().contains(item.id()));
        QCOMPARE(item.id(), QStringLiteral("send proposal|2026-12-20"));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestDeadlines)
#include "tst_deadlines.moc"
