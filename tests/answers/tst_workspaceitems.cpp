// The meetings the screens and Ask work from, by space.
#include "AnswersRig.h"

#include "base/JSON.h"

#include <QTest>

using namespace doduvadiv;
using test::AnswersRig;

namespace {
// Only the title and the space vary, and each record gets a fresh id. Without a space the meeting
// belongs to none.
MeetingRecord meeting(const QString &title, std::optional<QString> space) {
    const QDateTime start(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
    MeetingRecord m(JSON::newUUID(), title, QStringLiteral("zoom"), start, start.addSecs(600), {}, {}, {},
                    std::nullopt, std::nullopt);
    m.spaceID = std::move(space);
    return m;
}
// Keeps the order of the input, so comparing titles checks the order as well as the selection.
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
        // B, which has no space, stands between the two Sales meetings, so the filter has to skip
        // it and still keep A before C.
        model.meetings()->setMeetings({meeting(QStringLiteral("A"), sales), meeting(QStringLiteral("B"), std::nullopt),
                                       meeting(QStringLiteral("C"), sales)});
        const WorkspaceItems &items = *model.workspaceItems();
        QCOMPARE(titles(items.visibleMeetings()->meetings), (QStringList{"A", "B", "C"}));
        // No space given means no filter, not "meetings without a space": B comes back together
        // with A and C.
        QCOMPARE(titles(items.meetings(std::nullopt)), (QStringList{"A", "B", "C"}));
        QCOMPARE(titles(items.meetings(sales)), (QStringList{"A", "C"}));
        // A space that exists but holds no meetings gives an empty list and does not fall back to
        // all of them.
        QVERIFY(items.meetings(empty).empty());
        QCOMPARE(items.space(sales)->name, QStringLiteral("Sales"));
        QVERIFY(!items.space(std::nullopt));
        // An id that matches no space gives nothing, just like no id at all, so callers must check
        // before using the result.
        QVERIFY(!items.space(JSON::newUUID()));
    }
};

QTEST_GUILESS_MAIN(TestWorkspaceItems)
#include "tst_workspaceitems.moc"
