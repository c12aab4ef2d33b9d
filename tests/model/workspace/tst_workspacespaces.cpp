// Spaces, space suggestions and tasks on a real app model: what each
// operation changes, what it writes and which rows it reports.
#include "support/TestMain.h"
#include "support/AppModelRig.h"

#include "base/JSON.h"
#include "model/meetings/TaskListModel.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace doduvadiv;
using test::AppModelRig;

namespace spaces {

const QDateTime start(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);

MeetingRecord meeting(const QString &title, std::optional<QString> space, QStringList attendees = {}) {
    MeetingRecord m(JSON::newUUID(), title, QStringLiteral("zoom"), start, start.addSecs(600), std::move(attendees), {},
                    {}, std::nullopt, std::nullopt);
    m.spaceID = std::move(space);
    return m;
}
WorkItem task(const QString &title, std::optional<QString> meetingID, std::optional<QString> space) {
    return WorkItem(JSON::newUUID(), title, QString(), std::nullopt, WorkItem::Priority::Normal, std::move(meetingID),
                    std::nullopt, std::move(space), start, false, std::nullopt);
}
Space space(const QString &name, const QString &about = {}) { return Space{JSON::newUUID(), name, about, QString()}; }
QStringList taskTitles(const std::vector<WorkItem> &items) {
    QStringList out;
    for (const WorkItem &t : items)
        out << t.title;
    return out;
}

// One model with two spaces, a meeting in the first with a task from it, a
// task typed in that space, and an artifact in it.
struct Fixture {
    AppModelRig rig;
    std::unique_ptr<AppModel> model = rig.build();
    Space sales = space("Sales"), support = space("Support");
    MeetingRecord call = meeting("Pricing call", sales.id);
    Fixture() {
        model->data()->setSpaces({sales, support});
        model->data()->spaceStore().save(model->data()->spaces());
        model->meetings()->upsert(call);
        model->data()->setWorkItems({task("From the call", call.id, sales.id), task("Typed", std::nullopt, sales.id),
                                     task("Loose", std::nullopt, std::nullopt)});
        ArchiveItem a;
        a.id = JSON::newUUID();
        a.title = QStringLiteral("Deck");
        a.kind = ArchiveItem::Kind::Document;
        a.createdAt = start;
        a.spaceID = sales.id;
        a.meetingIDs = {call.id};
        model->data()->setArchive({a});
    }
    WorkspaceItems &items() const { return *model->workspaceItems(); }
    // The task list is written off the main thread: once that write has landed.
    bool written(const QString &name) const {
        model->data()->taskStore().waitForWrites();
        return QFile::exists(rig.env.path(name));
    }
};

} // namespace spaces


class TestWorkspaceSpaces : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A deleted space leaves its meeting, tasks and artifact in no space; the
    // three list files are written, the space's row goes and the tasks'
    // and the artifact's rows change in place.
    void deleteSpace() {
        spaces::Fixture f;
        QSignalSpy removed(f.model->data(), &WorkspaceData::spaceRemoved);
        QSignalSpy taskRows(f.model->data(), &WorkspaceData::workItemChanged);
        QSignalSpy artifactRows(f.model->data(), &WorkspaceData::artifactChanged);
        QSignalSpy resets(f.model->data(), &WorkspaceData::workItemsReset);
        QSignalSpy reminders(&f.items(), &WorkspaceItems::tasksSaved);
        f.items().deleteSpace(f.sales.id);
        QCOMPARE(f.model->data()->spaces().size(), std::size_t(1));
        QCOMPARE(removed.size(), 1);
        QCOMPARE(removed[0][1].toInt(), 0);
        QVERIFY(!f.model->meetings()->find(f.call.id)->spaceID);
        QVERIFY(!MeetingStore(f.model->meetings()->store().directory()).all().front().spaceID);
        for (const WorkItem &t : f.model->data()->taskStore().load())
            QVERIFY(!t.spaceID);
        QVERIFY(!f.model->data()->archiveStore().load().front().spaceID);
        QCOMPARE(f.model->data()->spaceStore().load().size(), std::size_t(1));
        QCOMPARE(taskRows.size(), 2);
        QCOMPARE(artifactRows.size(), 1);
        QCOMPARE(resets.size(), 0);
        QCOMPARE(reminders.size(), 1);
    }

    // Filing a meeting files the tasks that came from it, and taking it out
    // takes them out; other tasks and the artifact made from it keep their
    // space. An unknown meeting changes and writes nothing.
    void moveMeeting_data() {
        QTest::addColumn<int>("to"); // 0: the other space, 1: no space, 2: unknown meeting
        QTest::addColumn<QStringList>("inSupport");
        QTest::newRow("into another space") << 0 << QStringList{"From the call"};
        QTest::newRow("out of any space") << 1 << QStringList{};
        QTest::newRow("unknown meeting") << 2 << QStringList{};
    }
    void moveMeeting() {
        QFETCH(int, to);
        QFETCH(QStringList, inSupport);
        spaces::Fixture f;
        const std::optional<QString> target = to == 0 ? std::optional<QString>(f.support.id) : std::nullopt;
        f.items().move(to == 2 ? JSON::newUUID() : f.call.id, target);
        QCOMPARE(spaces::taskTitles(f.items().tasks(f.support.id)), inSupport);
        QCOMPARE(f.model->meetings()->find(f.call.id)->spaceID,
                 to == 2 ? std::optional<QString>(f.sales.id) : target);
        QCOMPARE(spaces::taskTitles(f.items().tasks(f.sales.id)),
                 to == 2 ? QStringList({"From the call", "Typed"}) : QStringList({"Typed"}));
        QCOMPARE(f.model->data()->archive().front().spaceID, std::optional<QString>(f.sales.id));
        QCOMPARE(f.written("tasks.json"), to != 2);
        if (to != 2)
            QCOMPARE(spaces::taskTitles(f.model->data()->taskStore().load()), spaces::taskTitles(f.model->data()->workItems()));
    }

    // An edited space replaces the stored one in place; one that is not in
    // the list is not added, but the file is written either way.
    void updateSpace() {
        spaces::Fixture f;
        QFile::remove(f.rig.env.path("spaces.json"));
        QSignalSpy changed(f.model->data(), &WorkspaceData::spaceChanged);
        Space renamed = f.support;
        renamed.name = QStringLiteral("Help desk");
        f.items().updateSpace(renamed);
        f.items().updateSpace(spaces::space("New"));
        QCOMPARE(f.model->data()->spaces().size(), std::size_t(2));
        QCOMPARE(f.model->data()->spaceStore().load()[1].name, QStringLiteral("Help desk"));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed[0][0].toString(), f.support.id);
    }

    // A meeting like the ones in a space is offered that space until the
    // user dismisses it; a meeting filed since (a new list revision) counts
    // for the next card. "File all" files one after the other, so two
    // meetings that only resemble each other end in the same space.
    void suggestions() {
        AppModelRig rig;
        auto model = rig.build();
        WorkspaceItems &items = *model->workspaceItems();
        const Space team = spaces::space("Platform");
        model->data()->setSpaces({team, spaces::space("Hiring")});
        const QStringList people{"ana@x.test", "bo@x.test", "cy@x.test"};
        const MeetingRecord member = spaces::meeting("Weekly", team.id, people);
        const MeetingRecord first = spaces::meeting("Retro", std::nullopt, people);
        model->meetings()->upsert(member);
        model->meetings()->upsert(first);
        QCOMPARE(items.spaceSuggestion(first)->space.id, team.id);
        QCOMPARE(items.spaceSuggestion(first)->space.id, team.id); // kept for this revision

        const MeetingRecord second = spaces::meeting("Retro notes", std::nullopt, {"dee@x.test", "eve@x.test"});
        model->meetings()->upsert(second);
        QVERIFY(!items.spaceSuggestion(second));
        items.acceptAllSpaceSuggestions({first, second});
        QCOMPARE(model->meetings()->find(first.id)->spaceID, std::optional<QString>(team.id));
        QCOMPARE(model->meetings()->find(second.id)->spaceID, std::nullopt);

        const MeetingRecord third = spaces::meeting("Retro", std::nullopt, people);
        model->meetings()->upsert(third);
        model->settings()->dismissSpaceSuggestion(third.id);
        QVERIFY(!items.spaceSuggestion(third));
        items.acceptAllSpaceSuggestions({third});
        QVERIFY(!model->meetings()->find(third.id)->spaceID);
    }

    // "File all" in one run: the first filed meeting makes the second one's case.
    void fileAllChains() {
        AppModelRig rig;
        auto model = rig.build();
        const Space team = spaces::space("Platform", "sync infrastructure");
        model->data()->setSpaces({team});
        const MeetingRecord a = spaces::meeting("Platform sync", std::nullopt, {"ana@x.test", "bo@x.test"});
        const MeetingRecord b = spaces::meeting("Sync", std::nullopt, {"ana@x.test", "bo@x.test"});
        model->meetings()->upsert(a);
        model->meetings()->upsert(b);
        QVERIFY(!model->workspaceItems()->spaceSuggestion(b));
        model->workspaceItems()->acceptAllSpaceSuggestions({a, b});
        QCOMPARE(model->meetings()->find(a.id)->spaceID, std::optional<QString>(team.id));
        QCOMPARE(model->meetings()->find(b.id)->spaceID, std::optional<QString>(team.id));
    }

    // A card still showing a meeting as it was before it was filed: the
    // meeting is no member of its own space, so alone there it suggests nothing.
    void staleCopyOfFiledMeeting() {
        AppModelRig rig;
        auto model = rig.build();
        const Space team = spaces::space("Platform");
        model->data()->setSpaces({team});
        const MeetingRecord stale = spaces::meeting("Weekly", std::nullopt, {"ana@x.test", "bo@x.test"});
        model->meetings()->upsert(stale);
        QVERIFY(!model->workspaceItems()->spaceSuggestion(stale));
        model->workspaceItems()->move(stale.id, team.id);
        QVERIFY(!model->workspaceItems()->spaceSuggestion(stale));
        // With a second filed meeting like it, the same copy is offered the space.
        model->meetings()->upsert(spaces::meeting("Weekly sync", team.id, {"ana@x.test", "bo@x.test"}));
        QCOMPARE(model->workspaceItems()->spaceSuggestion(stale)->space.id, team.id);
    }

    // Tasks of a space leave out tasks in no space; without a space every
    // task is listed. Deleting one removes its row and rewrites the file;
    // an unknown id still writes it.
    void tasksAndDelete() {
        spaces::Fixture f;
        QCOMPARE(spaces::taskTitles(f.items().tasks(std::nullopt)).size(), 3);
        QVERIFY(!spaces::taskTitles(f.items().tasks(f.sales.id)).contains("Loose"));
        TaskListModel list(f.model->data());
        QSignalSpy rows(&list, &QAbstractItemModel::rowsRemoved);
        const QString typed = f.model->data()->workItems()[1].id;
        f.items().deleteTask(typed);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0][1].toInt(), 1);
        QCOMPARE(list.rowCount(), 2);
        QCOMPARE(spaces::taskTitles(f.model->data()->taskStore().load()), QStringList({"From the call", "Loose"}));
        QFile::remove(f.rig.env.path("tasks.json"));
        f.items().deleteTask(JSON::newUUID());
        QVERIFY(f.written("tasks.json"));
        QCOMPARE(list.rowCount(), 2);
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestWorkspaceSpaces)
#include "tst_workspacespaces.moc"
