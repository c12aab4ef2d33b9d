// The meetings the screens and Ask work from, by space.
#include "support/TestMain.h"
#include "support/AnswersRig.h"

#include "base/JSON.h"

#include <QTest>

using namespace doduvadiv;
using test::AnswersRig;

namespace {
// Every meeting starts at the same moment, so the A, B, C order the test expects can't come from
// the dates. The space isn't a constructor argument and is set afterwards; std::nullopt leaves the
// meeting in no space.
MeetingRecord meeting(const QString &title, std::optional<QString> space) {
    const QDateTime start(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
    MeetingRecord m(JSON::newUUID(), title, QStringLiteral("zoom"), start, start.addSecs(600), {}, {}, {},
                    std::nullopt, std::nullopt);
    m.spaceID = std::move(space);
    return m;
}
ArchiveItem artifact(const QString &title) {
    ArchiveItem a;
    a.id = JSON::newUUID();
    a.title = title;
    a.markdown = QStringLiteral("# ") + title;
    a.kind = ArchiveItem::Kind::Document;
    a.createdAt = QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
    return a;
}
// Reduces a list to its titles in list order, so one QCOMPARE checks both what is in it and how it
// is ordered.
QStringList titles(const std::vector<ArchiveItem> &items) {
    QStringList out;
    for (const ArchiveItem &a : items)
        out.append(a.title);
    return out;
}
QStringList titles(const std::vector<MeetingRecord> &meetings) {
    QStringList out;
    for (const MeetingRecord &m : meetings)
        out.append(m.title);
    return out;
}
} // namespace

class TestWorkspaceItems : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void meetingsBySpace() {
        AnswersRig rig;
        AppModel &model = rig.build();
        const QString sales = JSON::newUUID();
        const QString empty = JSON::newUUID();
        model.data()->setSpaces({Space{sales, QStringLiteral("Sales"), QString(), QString()},
                                 Space{empty, QStringLiteral("Empty"), QString(), QString()}});
        // B sits between the two sales meetings without a space: the filter has to skip it and
        // still give A before C.
        model.meetings()->setMeetings({meeting(QStringLiteral("A"), sales), meeting(QStringLiteral("B"), std::nullopt),
                                       meeting(QStringLiteral("C"), sales)});
        const WorkspaceItems &items = *model.workspaceItems();
        QCOMPARE(titles(items.visibleMeetings()->meetings), (QStringList{"A", "B", "C"}));
        // No space asked for means no filter, not "meetings without a space"; that reading would
        // give B alone.
        QCOMPARE(titles(items.meetings(std::nullopt)), (QStringList{"A", "B", "C"}));
        QCOMPARE(titles(items.meetings(sales)), (QStringList{"A", "C"}));
        // A known space with nothing filed in it gives an empty list and doesn't fall back to all
        // meetings.
        QVERIFY(items.meetings(empty).empty());
        QCOMPARE(items.space(sales)->name, QStringLiteral("Sales"));
        QVERIFY(!items.space(std::nullopt));
        QVERIFY(!items.space(JSON::newUUID()));
    }

    // The first space with the id; none without an id or for an unknown one.
    void spaceById_data() {
        QTest::addColumn<int>("id"); // -2: none, -1: unknown, else the index of the space asked for
        QTest::addColumn<QString>("name"); // empty: no space
        QTest::newRow("no id") << -2 << "";
        QTest::newRow("unknown id") << -1 << "";
        QTest::newRow("found") << 1 << "Support";
        QTest::newRow("two with one id: the first") << 0 << "Sales";
    }
    void spaceById() {
        QFETCH(int, id);
        QFETCH(QString, name);
        AnswersRig rig;
        AppModel &model = rig.build();
        const QString sales = JSON::newUUID();
        // The first and third share one id, so asking for index 0 has two matches and only the
        // name tells which one came back.
        const std::vector<Space> spaces = {Space{sales, QStringLiteral("Sales"), QString(), QString()},
                                           Space{JSON::newUUID(), QStringLiteral("Support"), QString(), QString()},
                                           Space{sales, QStringLiteral("Sales again"), QString(), QString()}};
        model.data()->setSpaces(spaces);
        // The negative markers are handled first, so the cast to size_t only sees a real index: 1
        // gives the id of Support, -1 a new id that no space has.
        const std::optional<QString> asked = id == -2   ? std::nullopt
                                             : id == -1 ? std::optional<QString>(JSON::newUUID())
                                                        : std::optional<QString>(spaces[size_t(id)].id);
        const std::optional<Space> found = model.workspaceItems()->space(asked);
        // A missing space becomes an empty name, which is what the two rows without a match
        // expect. Every space here has a name, so the two cases can't be confused.
        QCOMPARE(found ? found->name : QString(), name);
    }

    // Deleting keeps every other artifact in order and rewrites "archive.json",
    // also for an id that matches nothing; a chat line naming the canvas keeps it.
    void deleteArchiveItem_data() {
        QTest::addColumn<int>("which"); // -1: an unknown id
        QTest::addColumn<QStringList>("left");
        QTest::newRow("first") << 0 << QStringList{"B", "C"};
        QTest::newRow("middle") << 1 << QStringList{"A", "C"};
        QTest::newRow("unknown id") << -1 << QStringList{"A", "B", "C"};
    }
    void deleteArchiveItem() {
        QFETCH(int, which);
        QFETCH(QStringList, left);
        AnswersRig rig;
        AppModel &model = rig.build();
        const std::vector<ArchiveItem> all = {artifact("A"), artifact("B"), artifact("C")};
        model.data()->setArchive(all);
        ChatLine line(JSON::newUUID(), ChatLine::Role::Assistant, QStringLiteral("Saved."), model.now(), std::nullopt);
        // The line points at B, so the "middle" row deletes the very artifact the chat names.
        line.canvasID = all[1].id;
        model.askChat()->setChat({line});
        // setArchive changes only the list in memory. With no file beforehand, the load below can
        // find A, B and C in the "unknown id" row only if the delete call wrote them.
        QVERIFY(!QFile::exists(rig.env().path(QStringLiteral("archive.json"))));
        model.workspaceItems()->deleteArchiveItem(which < 0 ? JSON::newUUID() : all[size_t(which)].id);
        QCOMPARE(titles(model.data()->archive()), left);
        QCOMPARE(titles(model.data()->archiveStore().load()), left);
        // Links aren't cleared: after the "middle" row the line still holds B's id, though only A
        // and C are left.
        QCOMPARE(model.askChat()->chat()[0].canvasID, std::optional<QString>(all[1].id));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestWorkspaceItems)
#include "tst_workspaceitems.moc"
