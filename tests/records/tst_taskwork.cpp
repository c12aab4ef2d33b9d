// The request that asks the assistant to get a task done.
#include "support/TestMain.h"
#include "base/JSON.h"
#include "records/MeetingRecord.h"
#include "records/TaskWork.h"

#include "records/TestRecords.h"

#include <QTest>

using namespace doduvadiv;

namespace tst_taskwork {
const QString kMeetingA = QStringLiteral("11111111-1111-1111-1111-111111111111");

using test::meeting;

// The request is compared as finished text. The minimal case pins the whole wording, so a changed
// sentence fails there; the full case checks only the parts that vary with the input.
class TestTaskWork : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // With no detail, due date, raised priority or meeting, their lines vanish instead of staying
    // blank. Empty lists are not dropped: no connected sources reads as "none", and no available
    // ones leaves the brackets empty.
    void taskWorkMinimal() {
        WorkItem w(JSON::newUUID(), "Draft the plan", "", std::nullopt, WorkItem::Priority::Normal, std::nullopt,
                   std::nullopt, std::nullopt, QDateTime::currentDateTimeUtc(), false, std::nullopt);
        const QString text = TaskWork::request(w, std::nullopt, {}, {});
        QCOMPARE(text, QString::fromUtf8(
            "Help me get this task done: \u201CDraft the plan\u201D.\n\n"
            "Start the work now. Gather what's needed from my meetings, memory and connected sources, then produce the "
            "result itself, ready for me to use: a draft message or reply, a document, a plan or checklist, or the answer. "
            "Your sources are read-only, so anything that has to be sent, posted or changed, write out for me to do.\n"
            "If you need details only I know, finish with up to 3 short questions under \"To finish this, I need:\".\n"
            "Connected sources: none.\n"
            "If the task needs a source that isn't connected, say which one and why, and add a line <connect>Name</connect> "
            "for it (choose from: )."));
    }

    void taskWorkFull() {
        WorkItem w(JSON::newUUID(), "Send deck", "Ann asked", QString("friday"), WorkItem::Priority::High, kMeetingA,
                   std::nullopt, std::nullopt, QDateTime::currentDateTimeUtc(), false, std::nullopt);
        // 45 names go in and the text must end at S40, so the list offered stops after 40 entries.
        QStringList available;
        for (int i = 1; i <= 45; ++i)
            available << QString("S%1").arg(i);
        MeetingRecord m = meeting(kMeetingA);
        // Noon UTC is 1 December in any zone from 12 hours behind to just under 12 hours ahead.
        m.startedAt = QDateTime(QDate(2026, 12, 1), QTime(12, 0), Qt::UTC);
        // The locale is given so that the month reads "Dec" whatever the machine's settings.
        const QString text = TaskWork::request(w, m, {"Slack", "Drive"}, available, QLocale(QLocale::English));
        const QStringList lines = text.split('\n');
        // The sixth element is the empty line that closes this block, so no further detail may
        // follow the meeting line.
        QCOMPARE(lines.mid(0, 6), QStringList({QString::fromUtf8("Help me get this task done: \u201CSend deck\u201D."),
                                               "Why it's needed: Ann asked", "Due: friday.", "It's high priority.",
                                               QString::fromUtf8("It came from the meeting \u201CWeekly sync\u201D on Dec 1, 2026."), ""}));
        QVERIFY(text.contains("Connected sources: Slack, Drive.\n"));
        QVERIFY(text.endsWith("S39, S40)."));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestTaskWork)
} // namespace tst_taskwork

#include "tst_taskwork.moc"
