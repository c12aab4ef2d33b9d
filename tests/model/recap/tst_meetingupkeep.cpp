// The late recap of interrupted meetings and the personal flag, on a real
// app model with a manual clock.
#include "support/TestMain.h"
#include "support/AppModelRig.h"

#include "base/JSON.h"
#include "records/MeetingStore.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace doduvadiv;
using test::AppModelRig;

namespace upkeep {

// Half an hour long, flagged as interrupted, with one transcript line and no recap: a meeting the
// pass would pick up once it is old enough. Callers choose the end, and the start is counted back
// from it.
MeetingRecord stored(const QString &title, const QDateTime &ended) {
    MeetingRecord m(JSON::newUUID(), title, QStringLiteral("zoom"), ended.addSecs(-1800), ended, {},
                    {MeetingRecord::Line{0, QStringLiteral("we were cut off"), std::nullopt, std::nullopt}}, {},
                    std::nullopt, std::nullopt);
    m.interrupted = true;
    return m;
}

} // namespace upkeep

class TestMeetingUpkeep : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Only a present true flag, no recap, not the live meeting and an end
    // more than 600 s ago make a meeting recapped by the pass.
    void recapPass_data() {
        // The kind names the one thing the test changes in a meeting that would otherwise qualify;
        // "old" changes nothing.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("recapped");
        QTest::newRow("ended 11 minutes ago") << "old" << true;
        QTest::newRow("ended 9 minutes ago") << "recent" << false;
        QTest::newRow("flag absent") << "unflagged" << false;
        QTest::newRow("flag false") << "false" << false;
        QTest::newRow("has a recap") << "recapped" << false;
        QTest::newRow("the live meeting") << "live" << false;
    }
    void recapPass() {
        QFETCH(QString, kind);
        QFETCH(bool, recapped);
        AppModelRig rig;
        rig.configureProvider();
        auto model = rig.build();
        const QDateTime now = rig.clock->now();
        // 540 s and 660 s lie a minute on either side of the 600 s limit. Both are counted from
        // the manual clock, so a slow run can't push a meeting across it.
        MeetingRecord m = upkeep::stored("Cut off", now.addSecs(kind == "recent" ? -540 : -660));
        if (kind == "unflagged")
            m.interrupted.reset();
        if (kind == "false")
            m.interrupted = false;
        if (kind == "recapped")
            m.summary = MeetingSummary{};
        // The stored record takes over the id of the live meeting. It is old and flagged like the
        // first row's, so the id is what has to keep it out.
        if (kind == "live") {
            AppModelRig::beginReplay(*model);
            m.id = model->live()->current()->id;
        }
        model->meetings()->upsert(m);
        // A pass of its own on the model's store, log and recap, with no delay, so the test
        // needn't wait out a start-up pause.
        MeetingUpkeep pass(MeetingUpkeep::Neighbours{.workspace = {.log = model->sharedLog(), .clock = rig.clock, .meetings = model->meetings()}, .live = model->live(), .recap = model->recap(), .delay = std::chrono::milliseconds(0)});
        pass.recapInterruptedMeetings();
        const auto logged = [&] { return rig.log(*model).contains("recap after an interrupted call: Cut off"); };
        // A recap that should come is polled for. One that shouldn't gets 50 ms of running event
        // loop, in which a pass without delay would have shown itself.
        if (recapped) {
            QTRY_VERIFY_WITH_TIMEOUT(logged(), 10000);
        } else {
            QTest::qWait(50);
            QVERIFY(!logged());
        }
    }

    // Absent reads as work; setting false stores an explicit false; an
    // unknown id changes nothing and logs nothing; the live meeting stays.
    void setPersonal() {
        AppModelRig rig;
        auto model = rig.build();
        const MeetingRecord m = upkeep::stored("Dentist", rig.clock->now());
        model->meetings()->upsert(m);
        // The meeting reads as work already, yet the call has to write the flag. The file is
        // checked because a missing key would give an undefined value there, which doesn't equal
        // false.
        model->upkeep()->setPersonal(false, m.id);
        QFile file(model->meetings()->store().path(m.id));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QJsonDocument::fromJson(file.readAll()).object().value("personal"), QJsonValue(false));
        model->upkeep()->setPersonal(true, m.id);
        QCOMPARE(model->meetings()->find(m.id)->personal, std::optional<bool>(true));
        QVERIFY(rig.log(*model).contains("meeting Dentist is now work"));
        QVERIFY(rig.log(*model).contains("meeting Dentist is now personal"));

        AppModelRig::beginReplay(*model);
        // Taken before the call, so the check holds whatever flag the replayed meeting starts
        // with.
        const std::optional<bool> live = model->live()->current()->personal;
        model->upkeep()->setPersonal(true, model->live()->current()->id);
        QCOMPARE(model->live()->current()->personal, live);
        model->upkeep()->setPersonal(true, JSON::newUUID());
        // The two lines are Dentist's, one for each change. A third would mean that the live
        // meeting or the unknown id had been logged.
        QCOMPARE(rig.log(*model).count(" is now "), 2);
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestMeetingUpkeep)
#include "tst_meetingupkeep.moc"
