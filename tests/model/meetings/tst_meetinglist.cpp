#include "support/TestMain.h"
#include "model/AppModel.h"
#include "support/ModelDoubles.h"

#include "base/AppPaths.h"
#include "base/JSON.h"
#include "records/TestRecords.h"
#include "support/FilesCannotGrow.h"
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

MeetingRecord startingAt(const QString &id, int day) {
    MeetingRecord m = test::meeting(id, {QStringLiteral("hello")});
    m.startedAt = QDateTime(QDate(2026, 12, day), QTime(9, 0), Qt::UTC);
    return m;
}

QByteArray contents(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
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
        QCOMPARE(changed.count(), 4);

        // A fresh load reads them back newest first.
        MeetingList again(env.path(QStringLiteral("meetings")));
        again.load();
        QCOMPARE(ids(again), (QStringList{idB, idA, idC}));
    }

    void replaceMeetingsSavesOnlyKnownRecords() {
        test::TestEnv env;
        MeetingList list(env.path(QStringLiteral("meetings")));
        list.upsert(startingAt(idA, 10));
        QFile::remove(list.store().path(idA));
        MeetingRecord changedA = startingAt(idA, 10);
        changedA.personal = true;
        list.replaceMeetings({changedA, startingAt(idB, 11)});
        QCOMPARE(ids(list), QStringList{idA});
        QCOMPARE(list.find(idA)->personal, std::optional<bool>(true));
        QCOMPARE(QDir(list.store().directory()).entryList(QDir::Files), QStringList{idA + QStringLiteral(".json")});
    }

    // Records saved elsewhere replace the first meeting of their id in place,
    // whether a few or many arrive; one no longer listed is not brought back.
    void showSavedReplacesInPlace_data() {
        QTest::addColumn<int>("count");
        QTest::newRow("a few") << 3;
        QTest::newRow("many") << int(MeetingList::fewRecords) + 8;
    }
    void showSavedReplacesInPlace() {
        QFETCH(int, count);
        test::TestEnv env;
        MeetingList list(env.path(QStringLiteral("meetings")));
        std::vector<MeetingRecord> listed;
        for (int i = 0; i < 40; ++i)
            listed.push_back(startingAt(JSON::newUUID(), 1 + i % 28));
        listed.push_back(listed[1]); // the same id twice: only the first is shown
        list.setMeetings(listed);
        QSignalSpy replacedRows(&list, &MeetingList::meetingReplaced);
        std::vector<MeetingRecord> saved;
        for (int i = 0; i < count - 1; ++i) {
            MeetingRecord m = listed[size_t(1 + i)];
            m.title = QStringLiteral("Saved %1").arg(i);
            saved.push_back(m);
        }
        saved.push_back(startingAt(JSON::newUUID(), 3)); // removed meanwhile
        const std::vector<MeetingRecord> replaced = list.showSaved(saved);
        QCOMPARE(replaced.size(), size_t(count - 1));
        QCOMPARE(replacedRows.size(), count - 1);
        QCOMPARE(list.meetings().size(), listed.size());
        for (int i = 0; i < count - 1; ++i) {
            QCOMPARE(replacedRows[i][0].toInt(), 1 + i);
            QCOMPARE(list.meetings()[size_t(1 + i)].title, QStringLiteral("Saved %1").arg(i));
            QCOMPARE(replaced[size_t(i)].title, listed[size_t(1 + i)].title);
        }
        QCOMPARE(list.meetings().back().title, listed.back().title);
        QCOMPARE(list.meetings()[0].title, listed[0].title);
    }

    // A snapshot is the list as it was: later changes go to a copy, and only
    // the changed record gets a new stamp. Without a snapshot held, the list
    // changes in place.
    void snapshotsKeepTheListAsItWas() {
        test::TestEnv env;
        MeetingList list(env.path(QStringLiteral("meetings")));
        list.setMeetings({startingAt(idA, 10), startingAt(idB, 12)});
        const std::vector<MeetingRecord> *inPlace = &list.meetings();
        list.upsert(startingAt(idA, 11));
        QCOMPARE(&list.meetings(), inPlace);

        const MeetingSnapshotPtr before = list.snapshot();
        QCOMPARE(before->stamps.size(), size_t(2));
        QVERIFY(before->stamps[0] != before->stamps[1]);
        MeetingRecord renamed = startingAt(idB, 12);
        renamed.title = QStringLiteral("Renamed");
        list.upsert(renamed);
        list.upsert(startingAt(idC, 1));
        list.replaceMeetings({startingAt(idA, 9)});

        QCOMPARE(before->meetings.size(), size_t(2));
        QCOMPARE(before->meetings[0].startedAt, startingAt(idA, 11).startedAt);
        QCOMPARE(before->meetings[1].title, startingAt(idB, 12).title);
        const MeetingSnapshotPtr after = list.snapshot();
        QCOMPARE(&after->meetings, &list.meetings());
        QCOMPARE(ids(list), (QStringList{idC, idA, idB}));
        QCOMPARE(after->stamps.size(), size_t(3));
        QCOMPARE(list.find(idB)->title, QStringLiteral("Renamed"));
        QCOMPARE(list.find(idA)->startedAt, startingAt(idA, 9).startedAt);
        // Every changed or new record has a stamp never seen before.
        QCOMPARE(QSet<quint64>(after->stamps.begin(), after->stamps.end()).size(), 3);
        for (quint64 stamp : after->stamps)
            QVERIFY(std::find(before->stamps.begin(), before->stamps.end(), stamp) == before->stamps.end());

        // An unchanged record keeps its stamp.
        const MeetingSnapshotPtr held = list.snapshot();
        list.upsert(startingAt(idC, 2));
        QCOMPARE(list.snapshot()->stamps[1], held->stamps[1]);
        QCOMPARE(list.snapshot()->stamps[2], held->stamps[2]);
        QVERIFY(list.snapshot()->stamps[0] != held->stamps[0]);
    }

    // The store lends the list the records it shows, and a load takes them
    // back from it (their lines are the same, not read again). An edit whose
    // save failed shows until the list is read again, which shows the file.
    void aFailedSaveShowsTheEditUntilTheListIsReadAgain_data() {
        QTest::addColumn<bool>("byUpsert");
        QTest::addColumn<bool>("readElsewhere");
        QTest::newRow("upsert") << true << false;
        QTest::newRow("replaceMeetings") << false << false;
        QTest::newRow("upsert, read elsewhere") << true << true;
        QTest::newRow("replaceMeetings, read elsewhere") << false << true;
    }
    void aFailedSaveShowsTheEditUntilTheListIsReadAgain() {
        QFETCH(bool, byUpsert);
        QFETCH(bool, readElsewhere);
        test::TestEnv env;
        MeetingList list(env.path(QStringLiteral("meetings")));
        QVERIFY(list.upsert(startingAt(idA, 10)));
        QVERIFY(list.upsert(startingAt(idB, 12)));
        list.load();
        const MeetingRecord stored = *list.find(idA);
        const std::vector<MeetingRecord::Line> *lines = &list.find(idB)->transcript.lines();
        list.load();
        QCOMPARE(&list.find(idB)->transcript.lines(), lines);

        const QByteArray file = contents(list.store().path(idA));
        MeetingRecord edited = stored;
        edited.title = QStringLiteral("Edited");
        {
            const test::FilesCannotGrow full;
            if (byUpsert)
                QVERIFY(!list.upsert(edited));
            else
                list.replaceMeetings({edited});
        }
        QCOMPARE(list.find(idA)->title, QStringLiteral("Edited"));
        QCOMPARE(contents(list.store().path(idA)), file);
        if (readElsewhere) {
            // A read elsewhere takes the file's version again, and a record
            // saved elsewhere is shown, which lends the whole list: the edit
            // is not taken for what the file holds.
            QCOMPARE(list.store().all()[1], stored);
            const std::optional<MeetingRecord> b =
                list.store().update(idB, [](MeetingRecord m) -> std::optional<MeetingRecord> {
                    m.personal = true;
                    return m;
                });
            QVERIFY(b);
            list.showSaved({*b});
            lines = &list.find(idB)->transcript.lines();
        }
        list.load();
        QCOMPARE(ids(list), (QStringList{idB, idA}));
        QCOMPARE(*list.find(idA), stored);
        QCOMPARE(list.find(idB)->personal, readElsewhere ? std::optional<bool>(true) : std::nullopt);
        QCOMPARE(&list.find(idB)->transcript.lines(), lines);

        // Saved once the disk has room again, the edit is what the list reads back.
        QVERIFY(list.upsert(edited));
        list.load();
        QCOMPARE(list.find(idA)->title, QStringLiteral("Edited"));
        QCOMPARE(MeetingStore(list.store().directory()).all()[1], *list.find(idA));
    }

    // A model's stores stay on the folder it was given, whichever workspace
    // the process opens meanwhile (a late recap of a retired model).
    void storesStayOnTheModelsFolder() {
        test::TestEnv env;
        AppModel model{AppPaths::dataFolder(QStringLiteral("0123456789abcdef")), AppServices{}};
        QVERIFY(test::started(model));
        const QString folder = model.folder();
        QCOMPARE(folder, env.path(QStringLiteral("workspaces/0123456789abcdef")));
        model.meetings()->upsert(startingAt(idA, 10));
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/meetings/") + idA + QStringLiteral(".json")));
        QVERIFY(!QFileInfo::exists(env.path(QStringLiteral("meetings/")) + idA + QStringLiteral(".json")));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestMeetingList)
#include "tst_meetinglist.moc"
