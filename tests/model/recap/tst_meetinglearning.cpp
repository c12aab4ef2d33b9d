/*
 * Checks what follows a finished recap: the sentence made from it, the save of the workspace's
 * memory and the hand-over to a fake command-line tool. The tests that run learning build a rig in
 * which settings, log, memory and learner are wired together over one private folder. The memory
 * file is there as soon as learn returns, while the tool's answer comes later through recapSaved.
 * So the file is checked at once, and the signal and the log are waited for.
 */
#include "support/TestMain.h"
#include "model/recap/MeetingLearning.h"

#include "model/settings/AppSettings.h"
#include "model/meetings/WorkspaceData.h"
#include "model/memory/WorkspaceMemory.h"

#include "memory/MirnRig.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace doduvadiv;

namespace tst_meetinglearning {
// The date, title and summary reappear word for word in the head string of recapText_data, so a
// change here must be made there too. Key points, action items and hints are left empty for the
// tests to fill.
MeetingRecord recapped() {
    MeetingRecord m;
    m.id = QStringLiteral("0F0E0D0C-0B0A-4908-8706-050403020100");
    m.title = QStringLiteral("Pricing review");
    m.startedAt = QDateTime(QDate(2026, 3, 4), QTime(12, 0));
    MeetingSummary s;
    s.summary = QStringLiteral("Annual billing moves to Q3.");
    m.summary = s;
    return m;
}

class TestMeetingLearning : public QObject {
    Q_OBJECT

    // The workspace's memory and settings on a private folder, the fake tool where a user installs it.
    struct Rig {
        // The order of the members matters. The folder is made before the log, data and memory
        // receive its path, and the learner comes last because it points to the log, settings and
        // memory. Destruction runs the other way, so what is pointed to outlives its users.
        test::MirnRig mirn;
        bool made = QDir().mkpath(mirn.env.root());
        QString tool = mirn.place(QStringLiteral("mirn"), QStringLiteral(".local/bin/mirn"));
        std::shared_ptr<EventLog> log = std::make_shared<EventLog>(mirn.env.root());
        AppSettings settings;
        WorkspaceData data{mirn.env.root()};
        WorkspaceMemory memory{mirn.env.root(), std::nullopt, log, &settings, &data};
        MeetingLearning learning{MeetingLearning::Neighbours{.workspace = {.log = log, .settings = &settings, .memory = &memory}}};

        Rig() {
            // Both switches have to be on for a recap to reach the tool. Tests that want one off
            // change it after the rig is built.
            settings.setUseMirn(true);
            settings.setSaveRecapsToMirn(true);
        }
        QString memoryFile() const { return mirn.env.root() + QStringLiteral("/memory.json"); }
        // An unreadable or absent log reads as empty text, so the polling checks try again instead
        // of failing at the first look.
        QString logText() const {
            QFile file(log->path());
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        }
    };

private Q_SLOTS:
    // The recap text holds a date in words. A fixed locale makes it "Mar 4, 2026" whatever the
    // machine is set to.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void recapText_data() {
        QTest::addColumn<QStringList>("keyPoints");
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QStringList>("hintSources"); // "term=source" or "term"
        QTest::addColumn<QString>("text");
        const QString head = QStringLiteral("Mar 4, 2026 meeting \"Pricing review\": Annual billing moves to Q3.");
        QTest::newRow("summary only") << QStringList() << QStringList() << QStringList{"ARR"} << head;
        // ARR and CAC have a source and are listed as explained; NRR has none and is left out. In
        // the row above, ARR without a source adds no such section at all, and empty lists leave
        // no heading behind.
        QTest::newRow("everything")
            << QStringList{"Q3 switch", "Discount cap"} << QStringList{"Ana: send deck"}
            << QStringList{"ARR=glossary", "NRR", "CAC=web"}
            << head + " Key points: Q3 switch; Discount cap Action items: Ana: send deck Terms explained: ARR, CAC";
    }
    void recapText() {
        QFETCH(QStringList, keyPoints);
        QFETCH(QStringList, actions);
        QFETCH(QStringList, hintSources);
        QFETCH(QString, text);
        MeetingRecord m = recapped();
        m.summary->keyPoints = keyPoints;
        m.summary->actionItems = actions;
        for (const QString &h : hintSources) {
            Hint hint;
            hint.term = h.section('=', 0, 0);
            // "ARR=glossary" gives the term ARR and the source glossary. A bare "NRR" keeps the
            // source a new Hint starts with.
            if (h.contains('='))
                hint.source = h.section('=', 1);
            m.hints.push_back(hint);
        }
        QCOMPARE(MeetingLearning::recapText(m), text);
    }

    // The memory is saved every time; the tool gets the recap only when it
    // is on for recaps and the meeting is a work meeting with a summary.
    void whoGetsTheRecap_data() {
        QTest::addColumn<bool>("useMirn");
        QTest::addColumn<bool>("recaps");
        QTest::addColumn<bool>("personal");
        QTest::addColumn<bool>("summary");
        QTest::addColumn<bool>("sent");
        QTest::newRow("work meeting") << true << true << false << true << true;
        // This row and those below change one condition of the first row, so each shows that its
        // condition alone stops the sending.
        QTest::newRow("personal") << true << true << true << true << false;
        QTest::newRow("no summary") << true << true << false << false << false;
        QTest::newRow("recaps off") << true << false << false << true << false;
        QTest::newRow("tool off") << false << true << false << true << false;
    }
    void whoGetsTheRecap() {
        QFETCH(bool, useMirn);
        QFETCH(bool, recaps);
        QFETCH(bool, personal);
        QFETCH(bool, summary);
        QFETCH(bool, sent);
        Rig rig;
        rig.settings.setUseMirn(useMirn);
        rig.settings.setSaveRecapsToMirn(recaps);
        MeetingRecord m = recapped();
        m.personal = personal;
        if (!summary)
            m.summary.reset();
        QSignalSpy saved(&rig.learning, &MeetingLearning::recapSaved);
        rig.learning.learn(m);
        // No waiting here: the save is part of learn itself and doesn't depend on whether the tool
        // gets the recap.
        QVERIFY(QFile::exists(rig.memoryFile()));
        // Saved again by the second learning, which changes nothing.
        QVERIFY(QFile::remove(rig.memoryFile()));
        rig.learning.learn(m);
        QVERIFY(QFile::exists(rig.memoryFile()));
        QVERIFY(rig.memory.learned().learnedMeetings.contains(m.id));
        if (!sent) {
            // That nothing happens can't be polled for, so the test gives a signal half a second
            // to turn up and then checks that the tool was not called.
            QVERIFY(!saved.wait(500));
            QVERIFY(rig.mirn.calls().isEmpty());
            return;
        }
        // Two signals for two calls of learn: a meeting that was already learned is sent again.
        QTRY_COMPARE_WITH_TIMEOUT(saved.size(), 2, 20000);
        QCOMPARE(saved.at(0).at(0).toBool(), true);
        // The whole text travels as one argument, spaces and quotation marks included.
        QVERIFY(rig.mirn.calls().contains(QStringList({"remember", MeetingLearning::recapText(m), "--workspace",
                                                        "meetings", "--anchor", "meetings"})));
        QTRY_VERIFY(rig.logText().contains("saved recap to mirn: Pricing review"));
    }

    void toolFailureIsOneLogLine() {
        Rig rig;
        // Makes the fake tool's remember command fail, so it has to be set before learn.
        rig.mirn.set("FAKE_MIRN_REMEMBER", "fail");
        QSignalSpy saved(&rig.learning, &MeetingLearning::recapSaved);
        rig.learning.learn(recapped());
        // recapSaved comes after a failure too, with false as its argument, so a listener must
        // look at the value.
        QVERIFY(saved.wait(20000));
        QCOMPARE(saved.at(0).at(0).toBool(), false);
        QTRY_VERIFY(rig.logText().contains("error: couldn't save recap to mirn"));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestMeetingLearning)
} // namespace tst_meetinglearning

#include "tst_meetinglearning.moc"
