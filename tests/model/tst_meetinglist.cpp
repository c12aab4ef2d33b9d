/*
 * Checks how the meeting list orders, saves and announces its records. The tests change a list
 * through upsert or replaceMeetings, then compare the ids in memory with the files on disk. To
 * prove that a call wrote a file, two of them delete the file first and look for it afterwards.
 * The last one goes through a whole model to see which folder its list writes to.
 */
#include "model/AppModel.h"

#include "base/AppPaths.h"
#include "records/TestRecords.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

using namespace doduvadiv;

namespace {
const QString idA = QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E");
const QString idB = QStringLiteral("7C9E6679-7425-40DE-944B-E07FC1F90AE7");
const QString idC = QStringLiteral("2C1F4D3E-5A6B-4C7D-8E9F-0A1B2C3D4E5F");

// Only the day differs between the records, so the day alone decides which is newest.
MeetingRecord startingAt(const QString &id, int day) {
    MeetingRecord m = test::meeting(id, {QStringLiteral("hello")});
    m.startedAt = QDateTime(QDate(2026, 12, day), QTime(9, 0), Qt::UTC);
    return m;
}

QStringList ids(const MeetingList &list) {
    QStringList out;
    for (const MeetingRecord &m : list.meetings())
        out.append(m.id);
    return out;
}
} // namespace

class TestMeetingList : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void upsertPutsANewMeetingFirstAndKeepsAKnownOneInPlace() {
        test::TestEnv env;
        MeetingList list(env.path(QStringLiteral("meetings")));
        QSignalSpy changed(&list, &MeetingList::meetingsChanged);
        QVERIFY(list.upsert(startingAt(idA, 10)));
        QVERIFY(list.upsert(startingAt(idB, 12)));
        // Older than both, yet first: a new record goes to the front.
        QVERIFY(list.upsert(startingAt(idC, 1)));
        QCOMPARE(ids(list), (QStringList{idC, idB, idA}));

        MeetingRecord renamed = startingAt(idB, 12);
        renamed.title = QStringLiteral("Renamed");
        const QString file = list.store().path(idB);
        QFile::remove(file);
        QVERIFY(list.upsert(renamed));
        QCOMPARE(ids(list), (QStringList{idC, idB, idA}));
        QCOMPARE(list.find(idB)->title, QStringLiteral("Renamed"));
        QVERIFY(QFileInfo::exists(file)); // saved again
        // Three new records and one rename: four upserts, one signal each.
        QCOMPARE(changed.count(), 4);

        // A fresh load reads them back newest first.
        MeetingList again(env.path(QStringLiteral("meetings")));
        again.load();
        // Days 12, 10 and 1 give B, A, C. The C, B, A of the first list came from the order of
        // insertion, which a load does not bring back.
        QCOMPARE(ids(again), (QStringList{idB, idA, idC}));
    }

    void replaceMeetingsSavesOnlyKnownRecords() {
        test::TestEnv env;
        MeetingList list(env.path(QStringLiteral("meetings")));
        list.upsert(startingAt(idA, 10));
        // With A's file gone, finding exactly that file at the end shows that the call wrote A
        // again and wrote nothing for B, which the list did not hold.
        QFile::remove(list.store().path(idA));
        MeetingRecord changedA = startingAt(idA, 10);
        changedA.personal = true;
        list.replaceMeetings({changedA, startingAt(idB, 11)});
        QCOMPARE(ids(list), QStringList{idA});
        QCOMPARE(list.find(idA)->personal, std::optional<bool>(true));
        QCOMPARE(QDir(list.store().directory()).entryList(QDir::Files), QStringList{idA + QStringLiteral(".json")});
    }

    // A model's stores stay on the folder it was built on, even when the
    // active workspace changes under it (a late recap of a retired model).
    void storesStayOnTheModelsFolder() {
        test::TestEnv env;
        AppModel model{AppServices{}};
        const QString folder = model.folder();
        AppPaths::setActiveWorkspace(QStringLiteral("0123456789abcdef"));
        // Makes sure the switch really moved the active folder; otherwise the two file checks
        // below would look at the same place.
        QVERIFY(AppPaths::supportDirectory() != folder);
        model.meetings()->upsert(startingAt(idA, 10));
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/meetings/") + idA + QStringLiteral(".json")));
        QVERIFY(!QFileInfo::exists(AppPaths::meetingsDirectory() + QLatin1Char('/') + idA + QStringLiteral(".json")));
        // The active workspace is process-wide, so it is reset for later tests.
        AppPaths::setActiveWorkspace(std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestMeetingList)
#include "tst_meetinglist.moc"
