/*
 * Runs one operation on a live meeting and checks the exact row signals its four list models send,
 * so that views can follow without rebuilding. The data table names an operation and what it
 * should cause; the same name looks the code up in operations(), which acts on a fresh Fixture.
 * The Fixture fills the meeting before it connects its recorders, so the signals it collects come
 * from the operation alone. A second test reads rows through the models' roles, to show that their
 * order and values match the meeting.
 */
#include "support/TestMain.h"
#include "model/live/AnswerListModel.h"
#include "model/live/HintListModel.h"
#include "model/live/LiveChatModel.h"
#include "model/live/TranscriptModel.h"

#include "hints/HintEvent.h"
#include "support/LiveRig.h"

#include <QAbstractItemModelTester>

using namespace doduvadiv;
using test::LiveRig;

namespace {

// Takes a new id on each call, so two hints with the same term are still different hints to the
// models. The explanation is built from the term: "Kafka" gives "what Kafka means".
Hint hint(const QString &term) {
    Hint h;
    h.id = JSON::newUUID();
    h.term = term;
    h.explanation = QStringLiteral("what ") + term + QStringLiteral(" means");
    return h;
}

// Leaves askedTo at its default, which rowsReadTheMeeting relies on: an answer made here reads as
// being for you until a test sets another addressee.
SuggestedAnswer answer(const QString &question) {
    return SuggestedAnswer(JSON::newUUID(), question, QStringLiteral("Say it plainly."), {}, {},
                           SuggestedAnswer::Status::Drafting, 5);
}

// The time stays null because the checks read just the text and the role of a chat line.
ChatLine chatLine(ChatLine::Role role, const QString &text) {
    return ChatLine(JSON::newUUID(), role, text, QDateTime(), std::nullopt);
}

// A meeting under way with one row in each list, its four models checked by
// Qt's model tester, and every row signal they send written down as
// "<list> <signal> <first row>".
struct Fixture {
    // Declared first so that it is destroyed last: the testers below watch models reached through
    // the rig and must go before them.
    LiveRig rig;
    Hint kafka = hint(QStringLiteral("Kafka"));
    SuggestedAnswer ship = answer(QStringLiteral("When do we ship?"));
    ChatLine question = chatLine(ChatLine::Role::User, QStringLiteral("who is Anna?"));
    // Filled by the slots that watch() connects, in the order the signals arrive. Qt defines this
    // name as a macro unless the build sets QT_NO_KEYWORDS, so the member depends on that setting.
    QStringList signals;
    // Held by pointer because a QObject can be neither copied nor moved when the vector grows. The
    // testers get no parent, so the vector is their owner.
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;

    // The meeting has to begin first, since lines and hints that come without one are not kept.
    // The watching comes last, so the setup itself leaves no entries and an operation starts from
    // counts of {1, 1, 1, 1}.
    Fixture() {
        rig.live->begin(QStringLiteral("replay"), false, false);
        rig.finalLine(QStringLiteral("we moved to Kafka"));
        rig.live->apply(HintEvent::makeHint(kafka));
        rig.live->apply(HintEvent::makeAnswer(ship));
        rig.live->appendChatLine(question);
        watch(QStringLiteral("lines"), rig.live->lineModel());
        watch(QStringLiteral("hints"), rig.live->hintModel());
        watch(QStringLiteral("answers"), rig.live->answerModel());
        watch(QStringLiteral("chat"), rig.live->chatModel());
    }
    // Connects the tester before the recorders, so the model's own consistency is checked on a
    // signal before that signal is written down.
    void watch(const QString &name, QAbstractItemModel *model) {
        // In QtTest mode a broken model contract, such as a wrong row count after an insert, fails
        // the running test instead of only printing a warning.
        testers.push_back(
            std::make_unique<QAbstractItemModelTester>(model, QAbstractItemModelTester::FailureReportingMode::QtTest));
        // Makes a slot for one kind of signal. The name is captured by value because the slot
        // outlives this call, while the kind may stay a bare pointer since literals are passed. Qt
        // lets the slot take fewer arguments than the signal sends, so the last row is dropped.
        const auto note = [this, name](const char *what) {
            return [this, name, what](const QModelIndex &, int first) {
                signals.append(name + QLatin1Char(' ') + QLatin1String(what) + QLatin1Char(' ') + QString::number(first));
            };
        };
        QObject::connect(model, &QAbstractItemModel::rowsInserted, model, note("inserted"));
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, model, note("removed"));
        // This signal carries two indexes instead of a parent and row numbers, so the top row is
        // taken out and handed to the common slot. A change over several rows is written once,
        // under its first row.
        QObject::connect(model, &QAbstractItemModel::dataChanged, model,
                         [note](const QModelIndex &from, const QModelIndex &) { note("changed")(QModelIndex(), from.row()); });
        QObject::connect(model, &QAbstractItemModel::modelReset, model,
                         [this, name] { signals.append(name + QStringLiteral(" reset")); });
    }
    // Asks the models and not the meeting record, so after the end it still tells what a view
    // would show.
    QList<int> counts() const {
        return {rig.live->lineModel()->rowCount(), rig.live->hintModel()->rowCount(), rig.live->answerModel()->rowCount(),
                rig.live->chatModel()->rowCount()};
    }
};

using Operation = std::function<void(Fixture &)>;

// The operations of the table, by row name.
const QMap<QString, Operation> &operations() {
    // Built once, on first use. The lambdas capture nothing and get their state from the Fixture,
    // which keeps the table rows independent of one another. A key must match its data row name
    // letter for letter.
    static const QMap<QString, Operation> ops{
        {"a call line is appended", [](Fixture &f) { f.rig.finalLine(QStringLiteral("and it works")); }},
        {"your own line goes in by its time",
         [](Fixture &f) {
             f.rig.clock->advance(10);
             f.rig.mine(QStringLiteral("I agree with that")); // heard at 10 s, kept after the echo wait
             f.rig.clock->advance(5);
             f.rig.finalLine(QStringLiteral("then we ship")); // 15 s
             // The sentence is held back first, so the event loop has to run until it is in.
             // Returning sooner would leave just the call line's signal to compare.
             QTRY_COMPARE(f.rig.live->current()->transcript.size(), size_t(3));
         }},
        {"a new hint comes first", [](Fixture &f) { f.rig.live->apply(HintEvent::makeHint(hint(QStringLiteral("Flink")))); }},
        {"an updated hint changes its row",
         [](Fixture &f) {
             // The copy keeps the id, and the id is what leads the update to row 0.
             Hint changed = f.kafka;
             changed.explanation = QStringLiteral("a distributed log");
             f.rig.live->apply(HintEvent::makeUpdated(changed));
         }},
        {"research changes its hint's row",
         [](Fixture &f) {
             f.rig.live->editHint(f.rig.live->current()->id, f.kafka.id,
                                  [](Hint &h) { h.research = HintResearch{QStringLiteral("A log"), {}, {}, {}, {}}; });
         }},
        {"a withdrawn hint leaves", [](Fixture &f) { f.rig.live->apply(HintEvent::makeWithdrawn(f.kafka)); }},
        {"a known term's hint leaves", [](Fixture &f) { f.rig.live->removeHint(f.kafka.id); }},
        {"an unknown hint changes nothing",
         [](Fixture &f) {
             // Its id is in no list. Neither the update nor the withdrawal may add or remove a
             // row, and the edit that would clear a term must find nothing to edit.
             const Hint other = hint(QStringLiteral("Spark"));
             f.rig.live->apply(HintEvent::makeUpdated(other));
             f.rig.live->apply(HintEvent::makeWithdrawn(other));
             f.rig.live->editHint(f.rig.live->current()->id, other.id, [](Hint &h) { h.term.clear(); });
         }},
        {"research for another meeting changes nothing",
         [](Fixture &f) { f.rig.live->editHint(JSON::newUUID(), f.kafka.id, [](Hint &h) { h.term.clear(); }); }},
        {"a new answer comes first", [](Fixture &f) { f.rig.live->apply(HintEvent::makeAnswer(answer(QStringLiteral("Who owns it?")))); }},
        {"a streamed answer changes its row",
         [](Fixture &f) {
             SuggestedAnswer a = f.ship;
             a.opener = QStringLiteral("Friday");
             f.rig.live->apply(HintEvent::makeAnswerUpdated(a));
             // Sends a change of its own, although this answer already counts as yours; hence two
             // entries for this operation.
             f.rig.live->apply(HintEvent::makeAnswerForYou(a.id));
         }},
        {"a dismissed answer leaves", [](Fixture &f) { f.rig.live->removeAnswer(f.ship.id); }},
        {"a chat answer is appended, then streamed",
         [](Fixture &f) {
             // Row 0 is the question, so the reply lands in row 1. It starts empty and gets its
             // text afterwards, as a streamed reply does.
             const ChatLine reply = chatLine(ChatLine::Role::Assistant, QString());
             f.rig.live->appendChatLine(reply);
             f.rig.live->setChatText(reply.id, QStringLiteral("Anna leads the platform team."));
             f.rig.live->setChatText(reply.id, QStringLiteral("Anna leads the platform team.")); // unchanged
         }},
        {"a correction replaces the meeting's lists",
         [](Fixture &f) { f.rig.live->applyToCurrent(Correction{JSON::newUUID(), QStringLiteral("moved"), QStringLiteral("migrated"), {}}); }},
        {"a title leaves the lists alone",
         [](Fixture &f) { f.rig.live->editCurrent([](MeetingRecord &m) { m.title = QStringLiteral("Planning"); }); }},
        {"the end shows the ended meeting's hints and answers",
         [](Fixture &f) { f.rig.live->stop(QStringLiteral("Stopped manually"), false, false); }},
        {"after the end, updates and removals reach the ended meeting's rows",
         [](Fixture &f) {
             // Ending the meeting resets several lists. Those entries are cleared so that the
             // comparison covers what comes after.
             f.rig.live->stop(QStringLiteral("Stopped manually"), false, false);
             f.signals.clear();
             Hint changed = f.kafka;
             changed.explanation = QStringLiteral("a distributed log");
             f.rig.live->apply(HintEvent::makeUpdated(changed));
             // No meeting is current any more, so the research has to name the ended one by its id
             // to be accepted.
             f.rig.live->editHint(f.rig.live->lastEnded()->id, f.kafka.id,
                                  [](Hint &h) { h.research = HintResearch{QStringLiteral("A log"), {}, {}, {}, {}}; });
             f.rig.live->removeAnswer(f.ship.id);
         }},
        {"a new meeting empties every list",
         [](Fixture &f) {
             f.rig.live->stop(QStringLiteral("Stopped manually"), false, false);
             f.signals.clear();
             f.rig.live->begin(QStringLiteral("replay"), false, false);
         }},
    };
    return ops;
}

} // namespace

// QTest runs a slot once per row of the slot with the same name and the ending _data, so the table
// and the check below belong together.
class TestLiveListModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each operation of the live meeting, and the row signals its models send;
    // counts are lines, hints, answers and chat lines afterwards.
    void operationsBecomeRowSignals_data() {
        // The whole list is compared, order included, so a surplus signal fails a row just as a
        // missing one does.
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QList<int>>("counts");
        QTest::newRow("a call line is appended") << QStringList{"lines inserted 1"} << QList<int>{2, 1, 1, 1};
        // The call line of 15 s goes in at row 1 first. Then the sentence heard at 10 s is put
        // before it and takes row 1 too, pushing it to row 2.
        QTest::newRow("your own line goes in by its time")
            << QStringList{"lines inserted 1", "lines inserted 1"} << QList<int>{3, 1, 1, 1};
        QTest::newRow("a new hint comes first") << QStringList{"hints inserted 0"} << QList<int>{1, 2, 1, 1};
        QTest::newRow("an updated hint changes its row") << QStringList{"hints changed 0"} << QList<int>{1, 1, 1, 1};
        QTest::newRow("research changes its hint's row") << QStringList{"hints changed 0"} << QList<int>{1, 1, 1, 1};
        QTest::newRow("a withdrawn hint leaves") << QStringList{"hints removed 0"} << QList<int>{1, 0, 1, 1};
        QTest::newRow("a known term's hint leaves") << QStringList{"hints removed 0"} << QList<int>{1, 0, 1, 1};
        QTest::newRow("an unknown hint changes nothing") << QStringList{} << QList<int>{1, 1, 1, 1};
        QTest::newRow("research for another meeting changes nothing") << QStringList{} << QList<int>{1, 1, 1, 1};
        QTest::newRow("a new answer comes first") << QStringList{"answers inserted 0"} << QList<int>{1, 1, 2, 1};
        QTest::newRow("a streamed answer changes its row")
            << QStringList{"answers changed 0", "answers changed 0"} << QList<int>{1, 1, 1, 1};
        QTest::newRow("a dismissed answer leaves") << QStringList{"answers removed 0"} << QList<int>{1, 1, 0, 1};
        // The text is set twice but changes once: setting the same text again must stay silent.
        QTest::newRow("a chat answer is appended, then streamed")
            << QStringList{"chat inserted 1", "chat changed 1"} << QList<int>{1, 1, 1, 2};
        // The corrected word stands in the transcript line alone, yet the hints and answers are
        // reset as well, because the lists are replaced as a whole. The chat takes no part.
        QTest::newRow("a correction replaces the meeting's lists")
            << QStringList{"lines reset", "hints reset", "answers reset"} << QList<int>{1, 1, 1, 1};
        QTest::newRow("a title leaves the lists alone") << QStringList{} << QList<int>{1, 1, 1, 1};
        // The meeting under way goes (empty lists), then the ended one shows; its chat stays.
        QTest::newRow("the end shows the ended meeting's hints and answers")
            << QStringList{"lines reset", "hints reset", "answers reset", "hints reset", "answers reset"}
            << QList<int>{0, 1, 1, 1};
        QTest::newRow("after the end, updates and removals reach the ended meeting's rows")
            << QStringList{"hints changed 0", "hints changed 0", "answers removed 0"} << QList<int>{0, 1, 0, 1};
        // Here the chat is reset too. It outlives the end of its meeting and goes when the next
        // one begins.
        QTest::newRow("a new meeting empties every list")
            << QStringList{"lines reset", "hints reset", "answers reset", "chat reset"} << QList<int>{0, 0, 0, 0};
    }
    void operationsBecomeRowSignals() {
        QFETCH(QStringList, expected);
        QFETCH(QList<int>, counts);
        Fixture f;
        // Checked before the lookup below, because a missing name would give an empty function,
        // and calling that throws.
        QVERIFY(operations().contains(QString::fromUtf8(QTest::currentDataTag())));
        operations().value(QString::fromUtf8(QTest::currentDataTag()))(f);
        QCOMPARE(f.signals, expected);
        QCOMPARE(f.counts(), counts);
    }

    // Rows read the meeting's lists in their order, newest hints and answers first.
    void rowsReadTheMeeting() {
        Fixture f;
        // Makes the next line start at 3 s, the value TimeRole must give back.
        f.rig.clock->advance(3);
        f.rig.finalLine(QStringLiteral("and it works"));
        const Hint flink = hint(QStringLiteral("Flink"));
        f.rig.live->apply(HintEvent::makeHint(flink));
        SuggestedAnswer forAnna = answer(QStringLiteral("Anna, is it done?"));
        // Makes this answer someone else's, so the two answers give different values for
        // ForYouRole further down.
        forAnna.askedTo = SuggestedAnswer::Addressee::Other;
        f.rig.live->apply(HintEvent::makeAnswer(forAnna));

        TranscriptModel *lines = f.rig.live->lineModel();
        QCOMPARE(lines->data(lines->index(1)).toString(), QStringLiteral("and it works"));
        QCOMPARE(lines->data(lines->index(1), TranscriptModel::TimeRole).toDouble(), 3.0);
        QVERIFY(lines->data(lines->index(1), TranscriptModel::SpeakerRole).isNull());
        QVERIFY(!lines->data(lines->index(2)).isValid()); // past the end

        HintListModel *hints = f.rig.live->hintModel();
        QCOMPARE(hints->data(hints->index(0)).toString(), QStringLiteral("Flink"));
        // Flink came later and took row 0, so Kafka is now found in row 1, by index and by id
        // alike.
        QCOMPARE(hints->data(hints->index(1), LiveListModel::IdRole).toString(), f.kafka.id);
        QCOMPARE(hints->rowOf(f.kafka.id), 1);
        // An id that is in no row gives -1 and not a valid row.
        QCOMPARE(hints->rowOf(JSON::newUUID()), -1);
        QCOMPARE(hints->hint(1).term, QStringLiteral("Kafka"));

        AnswerListModel *answers = f.rig.live->answerModel();
        QCOMPARE(answers->data(answers->index(0)).toString(), QStringLiteral("Anna, is it done?"));
        QCOMPARE(answers->data(answers->index(0), AnswerListModel::ForYouRole).toBool(), false);
        QCOMPARE(answers->data(answers->index(1), AnswerListModel::ForYouRole).toBool(), true);

        LiveChatModel *chat = f.rig.live->chatModel();
        QCOMPARE(chat->data(chat->index(0)).toString(), QStringLiteral("who is Anna?"));
        QCOMPARE(chat->data(chat->index(0), LiveChatModel::FromUserRole).toBool(), true);
        // The id role belongs to the common base, so a view can ask the hint list and the chat
        // list for it in the same way.
        QCOMPARE(chat->roleNames().value(LiveListModel::IdRole), QByteArray("id"));
    }
};

// The moc file included below holds the meta-object through which QTest finds the slots. It has to
// come after the class, whose full definition it needs.
DODUVADIV_TEST_GUILESS_MAIN(TestLiveListModel)
#include "tst_livelistmodel.moc"
