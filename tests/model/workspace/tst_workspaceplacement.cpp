// Moving meetings between two local workspaces on the real disk, and the
// suggestion that a meeting belongs in the other one.
#include "support/TestMain.h"
#include "support/AnswersRig.h"
#include "support/FolderPermissions.h"

#include "base/JSON.h"
#include "memory/MemoryStore.h"
#include "records/MeetingStore.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace doduvadiv;
using test::AnswersRig;

namespace placement {

Hint hint(const QString &term) {
    Hint h;
    h.id = JSON::newUUID();
    h.term = term;
    h.explanation = QStringLiteral("what ") + term + QStringLiteral(" means");
    h.unfamiliarity = 80;
    h.reason = QStringLiteral("rare");
    return h;
}

// Each text becomes one transcript line without a speaker or other details. The Kestrel hint is
// added whatever the lines say, so learning from any of these meetings has a term to work with.
MeetingRecord meeting(const QString &title, const QStringList &lines) {
    const QDateTime start(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
    std::vector<MeetingRecord::Line> transcript;
    for (const QString &text : lines)
        transcript.push_back(MeetingRecord::Line{0, text, std::nullopt, std::nullopt});
    MeetingRecord m(JSON::newUUID(), title, QStringLiteral("zoom"), start, start.addSecs(600), {}, transcript,
                    {hint(QStringLiteral("Kestrel"))}, std::nullopt, std::nullopt);
    // A random id that no space in the model has. It is there so that a move has a space to clear.
    m.spaceID = JSON::newUUID();
    return m;
}

// The meeting id decides whether a task travels with a move; std::nullopt ties it to no meeting.
WorkItem task(const QString &title, std::optional<QString> meetingID, std::optional<QString> space = std::nullopt) {
    return WorkItem(JSON::newUUID(), title, QString(), std::nullopt, WorkItem::Priority::Normal, std::move(meetingID),
                    std::nullopt, std::move(space), QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC), false,
                    std::nullopt);
}

QStringList taskTitles(const std::vector<WorkItem> &items) {
    QStringList out;
    for (const WorkItem &t : items)
        out << t.title;
    return out;
}

// Memory that knows the given terms but lists no learned meetings. Terms go in under termKey, the
// key form LearnedMemory itself defines, not under the raw text.
LearnedMemory memoryWith(const QStringList &terms) {
    LearnedMemory memory;
    for (const QString &t : terms)
        memory.terms.insert(LearnedMemory::termKey(t), LearnedMemory::Term{t, QStringLiteral("m"), QStringLiteral("s"), 1,
                                                                           QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC)});
    return memory;
}

// A model on the first workspace with one stored meeting that has learned
// memory and two tasks (one filed in a space), and a second workspace that
// was never opened.
struct Fixture {
    AnswersRig rig;
    // Points at the model that rig.build() returned by reference; the fixture doesn't delete it.
    AppModel *model;
    LocalWorkspace target;
    QString there;
    MeetingRecord stored;
    Fixture() {
        model = &rig.build();
        target = LocalWorkspaces::add();
        // Renames only this copy, which is the one handed to move(). That is why messages and the
        // log say "Client", while suggestion() sees the name "New workspace" for an added one.
        target.name = QStringLiteral("Client");
        // Only the path is worked out here. The folder doesn't exist yet, which
        // moveCarriesEverything() checks before it starts.
        there = *WorkspacePlacement::folder(target);
        stored = placement::meeting(QStringLiteral("Kestrel review"), {QStringLiteral("we talk about Kestrel")});
        // Set before the upsert so the stored meeting carries a suggestion, which a successful
        // move must remove.
        stored.suggestedWorkspace = target.id;
        model->meetings()->upsert(stored);
        // learned() is copied, taught the meeting and handed back through keep(); changing the
        // copy alone would leave the model's memory as it was.
        LearnedMemory here = model->memory()->learned();
        here.learn(stored);
        model->memory()->keep(here);
        // One task without a meeting, one of the stored meeting and one of some other meeting:
        // only "Goes" may move. It also has a space, which must be dropped on the way.
        model->data()->setWorkItems({placement::task(QStringLiteral("Stays"), std::nullopt),
                                     placement::task(QStringLiteral("Goes"), stored.id, JSON::newUUID()),
                                     placement::task(QStringLiteral("Other meeting's"), JSON::newUUID())});
        // Written out explicitly because storedHere() reads the task list back from disk, not from
        // the model.
        model->data()->taskStore().save(model->data()->workItems());
    }
    // True only if the meeting is still whole on this side: in the list, as a file, in the learned
    // memory and with all three tasks on disk in their first order. The failed and refused moves
    // both end with this check.
    bool storedHere() const {
        return model->meetings()->find(stored.id) && QFile::exists(model->meetings()->store().path(stored.id)) &&
               model->memory()->learned().learnedMeetings.contains(stored.id) &&
               taskTitles(model->data()->taskStore().load()) ==
                   QStringList({"Stays", "Goes", "Other meeting's"});
    }
};

} // namespace placement


class TestWorkspacePlacement : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Into a workspace never opened: its folders and files are made; the
    // meeting keeps its id and file name without space or suggestion; its
    // task goes to the end of the target's list without a space; here the
    // meeting, its learned memory and its task are gone.
    void moveCarriesEverything_data() {
        QTest::addColumn<bool>("targetHasTasks");
        QTest::newRow("never-opened workspace") << false;
        QTest::newRow("workspace with tasks of its own") << true;
    }
    void moveCarriesEverything() {
        QFETCH(bool, targetHasTasks);
        placement::Fixture f;
        QVERIFY(!QDir(f.there).exists());
        // The save has to succeed although the folder was just shown to be missing, so in this row
        // the workspace already has a folder when the move begins.
        if (targetHasTasks)
            QVERIFY(JSONListStore<WorkItem>::onFile(f.there + "/tasks.json").save({placement::task("Theirs", std::nullopt)}));
        // No value means no error. refusedMoves() gets the same answer when nothing moves, so the
        // checks below have to prove the move itself.
        QCOMPARE(f.model->placement()->move(f.stored.id, f.target), std::nullopt);

        // A store of its own on the target folder, so what is compared comes from the files there
        // and not from the open model.
        const MeetingStore there(f.there + "/meetings");
        const std::vector<MeetingRecord> moved = there.all();
        QCOMPARE(moved.size(), std::size_t(1));
        QCOMPARE(moved[0].id, f.stored.id);
        QVERIFY(QFile::exists(f.there + "/meetings/" + f.stored.id + ".json"));
        QVERIFY(!moved[0].spaceID && !moved[0].suggestedWorkspace);
        QCOMPARE(moved[0].transcript.size(), f.stored.transcript.size());
        QVERIFY(MemoryStore(f.there + "/memory.json").load().learnedMeetings.contains(f.stored.id));
        const std::vector<WorkItem> theirs = JSONListStore<WorkItem>::onFile(f.there + "/tasks.json").load();
        QCOMPARE(placement::taskTitles(theirs), targetHasTasks ? QStringList({"Theirs", "Goes"}) : QStringList({"Goes"}));
        // "Goes" is last in both rows and started with a space id, so this shows the id was
        // cleared, not merely absent.
        QVERIFY(!theirs.back().spaceID);

        QVERIFY(!f.model->meetings()->find(f.stored.id));
        QVERIFY(!QFile::exists(f.model->meetings()->store().path(f.stored.id)));
        QVERIFY(!f.model->memory()->learned().learnedMeetings.contains(f.stored.id));
        // The line before checks the memory held by the model; this one reads the file again, so a
        // removal that was never saved would show.
        QVERIFY(!MemoryStore(f.rig.env().path("memory.json")).load().learnedMeetings.contains(f.stored.id));
        QCOMPARE(placement::taskTitles(f.model->data()->workItems()), QStringList({"Stays", "Other meeting's"}));
        QCOMPARE(placement::taskTitles(f.model->data()->taskStore().load()), QStringList({"Stays", "Other meeting's"}));
        QVERIFY(f.rig.log().contains("workspace: moved Kestrel review to Client"));
    }

    // Anything there that cannot be written or read stops the move: the
    // meeting stays here whole, the user gets the reason, the log says it,
    // and nothing of it is left there.
    void failedMoveLosesNothing_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("reason");
        QTest::newRow("read-only meetings folder") << "readonly" << "its file couldn't be written to “Client”.";
        // The meeting is written, the memory beside it is not: the meeting is taken back.
        QTest::newRow("read-only workspace folder") << "readonly root" << "the memory of “Client” couldn't be saved.";
        QTest::newRow("meetings is a file") << "file" << "its file couldn't be written to “Client”.";
        QTest::newRow("binary memory file") << "memory" << "the memory file of “Client” can't be read.";
        QTest::newRow("binary task list") << "tasks" << "the task list of “Client” can't be read.";
    }
    void failedMoveLosesNothing() {
        QFETCH(QString, setup);
        QFETCH(QString, reason);
        placement::Fixture f;
        QVERIFY(QDir().mkpath(f.there));
        const QByteArray binary("\x00\xff\xfe garbage \x01", 14);
        // Root writes into read-only folders; this thread keeps to their modes.
        std::optional<test::FolderPermissionsApply> permissions;
        // "readonly" locks the meetings folder itself, "readonly root" the workspace folder around
        // it. The other setups never use this path.
        const QString readOnly = f.there + (setup == "readonly" ? "/meetings" : "");
        if (setup.startsWith("readonly")) {
            // Made for both read-only setups. With "readonly root" it stays writable, so the
            // meeting file can be written before saving the memory fails.
            QVERIFY(QDir().mkpath(f.there + "/meetings"));
            // Reading and entering stay allowed, creating files doesn't. The folders have to exist
            // before this, as none could be added afterwards.
            QVERIFY(QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
            permissions.emplace();
            // Proves the lock works for this thread. Without it, the move could simply succeed and
            // the row would fail for a misleading reason.
            QFile probe(readOnly + "/probe");
            QVERIFY2(!probe.open(QIODevice::WriteOnly), "a read-only folder took a file");
        } else if (setup == "file") {
            // A plain file takes the name the meetings folder needs, so no folder can be made
            // there.
            QFile file(f.there + "/meetings");
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not a folder");
        } else {
            QFile file(f.there + (setup == "memory" ? "/memory.json" : "/tasks.json"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(binary);
        }
        const std::optional<QString> error = f.model->placement()->move(f.stored.id, f.target);
        // The limits and the mode are undone before the first check below, because a failing
        // QCOMPARE or QVERIFY returns at once and would leave the folder locked.
        permissions.reset();
        if (setup.startsWith("readonly"))
            QFile::setPermissions(readOnly, QFileDevice::Permissions(0x7700));
        QCOMPARE(error, std::optional<QString>(QStringLiteral("Couldn't move “Kestrel review”: ") + reason));
        QVERIFY(f.storedHere());
        QVERIFY(f.rig.log().contains("error: " + *error));
        QVERIFY(!QFile::exists(f.there + "/meetings/" + f.stored.id + ".json"));
        // An unreadable file must keep its exact bytes, not be replaced by a new list. No meetings
        // folder may appear either: the move has to stop without leaving even an empty one.
        if (setup == "memory" || setup == "tasks") {
            QFile file(f.there + (setup == "memory" ? "/memory.json" : "/tasks.json"));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), binary);
            QVERIFY(!QFile::exists(f.there + "/meetings"));
        }
        // Only the "memory" setup puts this file there itself; in the others its presence would
        // mean a failed move left learned memory behind.
        if (setup != "memory")
            QVERIFY(!QFile::exists(f.there + "/memory.json"));
    }

    // Moving to the active workspace, an unknown meeting, or into a
    // workspace whose id is no workspace's changes nothing here.
    void refusedMoves() {
        placement::Fixture f;
        const LocalWorkspace here{.id = {}, .name = QStringLiteral("Personal"), .email = {}, .autoName = true};
        // Both of these moves are passed over without an error, so the return value looks like
        // success; storedHere() below shows that nothing changed.
        QCOMPARE(f.model->placement()->move(f.stored.id, here), std::nullopt);
        QCOMPARE(f.model->placement()->move(JSON::newUUID(), f.target), std::nullopt);
        // Joined to a path as it is, this id would climb out of its parent folder. The move must
        // report an error, and no folder "x" may turn up.
        const LocalWorkspace climbing{.id = QStringLiteral("../x"), .name = QStringLiteral("X"), .email = {}, .autoName = true};
        QVERIFY(f.model->placement()->move(f.stored.id, climbing)->startsWith("Couldn't move “Kestrel review”: "));
        QVERIFY(f.storedHere());
        QVERIFY(!QDir(f.rig.env().path("x")).exists());
    }

    // A meeting that sounds like the other workspace gets its id and a log
    // line; Keep Here drops it again. Personal and sample meetings, and a
    // computer with one workspace, get none.
    void suggestion_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("suggested");
        QTest::newRow("sounds like the other workspace") << "work" << true;
        QTest::newRow("its file no longer reads as a meeting") << "unreadable" << true;
        QTest::newRow("personal meeting") << "personal" << false;
        QTest::newRow("sample meeting") << "sample" << false;
        QTest::newRow("other workspace never learned anything") << "empty" << false;
        QTest::newRow("one workspace only") << "alone" << false;
    }
    void suggestion() {
        QFETCH(QString, kind);
        QFETCH(bool, suggested);
        AnswersRig rig;
        AppModel &model = rig.build();
        // The two lines hold all four terms the other workspace knows: kubernetes, terraform,
        // canary and webhook.
        MeetingRecord m = placement::meeting(QStringLiteral("Infra sync"),
                                  {QStringLiteral("the kubernetes cluster and terraform plan"),
                                   QStringLiteral("a canary for the webhook")});
        m.personal = kind == "personal" ? std::optional<bool>(true) : std::nullopt;
        if (kind == "sample")
            m.app = QStringLiteral("sample");
        model.meetings()->upsert(m);
        // The file is spoiled after the upsert, so the model still has the meeting in its list
        // while the disk copy can't be read.
        if (kind == "unreadable") {
            QFile file(model.meetings()->store().path(m.id));
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write("{ not a meeting") > 0);
        }
        // "alone" adds no second workspace; "empty" adds one but gives it no memory file, so there
        // are no terms to match.
        if (kind != "alone") {
            LocalWorkspace other = LocalWorkspaces::add();
            if (kind != "empty")
                QVERIFY(MemoryStore(*WorkspacePlacement::folder(other) + "/memory.json")
                            .save(placement::memoryWith({"kubernetes", "terraform", "canary", "webhook"})));
        }
        // The check is asynchronous, so it has to finish before the list and the log are looked
        // at.
        AnswersRig::wait(model.placement()->suggestPlacement(m.id));
        const MeetingRecord *after = model.meetings()->find(m.id);
        QCOMPARE(after->suggestedWorkspace.has_value(), suggested);
        QCOMPARE(rig.log().contains("workspace: Infra sync sounds like New workspace, offered to move it"), suggested);
        if (suggested) {
            // Read back through a new store. In the "unreadable" row this also shows that the
            // suggestion writes the whole meeting again, over the broken file.
            QCOMPARE(*MeetingStore(model.meetings()->store().directory()).all().front().suggestedWorkspace,
                     *after->suggestedWorkspace);
            model.placement()->keepHere(m.id);
            // Looked up again, since "after" was fetched before keepHere() changed the meeting.
            QVERIFY(!model.meetings()->find(m.id)->suggestedWorkspace);
        }
    }

    // Each stored recap asks for a suggestion.
    void recapAsksForPlacement() {
        AnswersRig rig;
        // The recap mentions none of the terms the other workspace knows; those are in the
        // transcript.
        rig.smart->when("", test::Reply::ok(R"({"summary":"Infra talk","keyPoints":[],"actionItems":[],"topics":[]})"));
        AppModel &model = rig.withCompatibleProvider().build();
        MeetingRecord m = placement::meeting(QStringLiteral("Infra sync"), {QStringLiteral("kubernetes terraform canary webhook")});
        model.meetings()->upsert(m);
        LocalWorkspace other = LocalWorkspaces::add();
        QVERIFY(MemoryStore(*WorkspacePlacement::folder(other) + "/memory.json")
                    .save(placement::memoryWith({"kubernetes", "terraform", "canary", "webhook"})));
        // The spy is set up before summarize() so the signal can't be missed. Nothing here calls
        // suggestPlacement() directly: the recap has to set it off.
        QSignalSpy checked(model.placement(), &WorkspacePlacement::placementChecked);
        model.recap()->summarize(m.id);
        QTRY_VERIFY_WITH_TIMEOUT(!checked.isEmpty(), 10000);
        // Compares the id itself, where suggestion() only checks that there is one.
        QCOMPARE(model.meetings()->find(m.id)->suggestedWorkspace, std::optional<QString>(other.id));
    }

    // Deleting removes the file and the list entry, nothing else.
    void deleteMeeting() {
        placement::Fixture f;
        f.model->placement()->deleteMeeting(f.stored.id);
        QVERIFY(!f.model->meetings()->find(f.stored.id));
        QVERIFY(!QFile::exists(f.model->meetings()->store().path(f.stored.id)));
        // Unlike a move, deleting leaves "Goes" in the list although its meeting is gone, and the
        // learned memory still counts the meeting.
        QCOMPARE(f.model->data()->workItems().size(), std::size_t(3));
        QVERIFY(f.model->memory()->learned().learnedMeetings.contains(f.stored.id));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestWorkspacePlacement)
#include "tst_workspaceplacement.moc"
