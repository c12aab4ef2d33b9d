// The Ask conversation's rows on a real conversation: hidden empty answers,
// the status row, a streamed chunk as one change of the last row, resets.
#include "support/TestMain.h"
#include "support/AnswersRig.h"

#include "model/ask/ChatLineModel.h"

#include "base/JSON.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace doduvadiv;
using test::AnswersRig;

namespace tst_chatlinemodel {

using Role = ChatLine::Role;
using Kind = ChatLineModel::Kind;

ChatLine line(Role role, const QString &text) {
    return ChatLine(JSON::newUUID(), role, text, QDateTime(QDate(2026, 3, 4), QTime(9, 30), Qt::UTC), std::nullopt);
}

QStringList ids(const ChatLineModel &m) {
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r)
        out << m.data(m.index(r), ChatLineModel::IdRole).toString();
    return out;
}

class TestChatLineModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void answerPassesThroughItsLooks() {
        AnswersRig rig;
        AskChat &chat = *rig.build().askChat();
        ChatLineModel model(&chat);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);

        const ChatLine question = line(Role::User, "When is the launch?");
        const ChatLine answer = line(Role::Assistant, "");
        chat.setChatting(true);
        QCOMPARE(ids(model), QStringList{ChatLineModel::statusID}); // no line yet: the status row alone
        chat.appendLine(question);
        chat.appendLine(answer);
        // The empty answer stays hidden; the status row stands in for it.
        QCOMPARE(ids(model), QStringList({question.id, ChatLineModel::statusID}));
        QCOMPARE(model.data(model.index(1), ChatLineModel::TextRole).toString(), QString::fromUtf8("Reading your meetings\u2026"));

        // First words: the answer's row comes in, the status row goes.
        chat.setChatText("In", answer.id);
        QCOMPARE(ids(model), QStringList({question.id, answer.id}));
        QCOMPARE(model.kind(1), Kind::Assistant);

        // Later chunks change the last row only.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy grew(&model, &ChatLineModel::lastTextGrew);
        chat.setChatText("In May", answer.id);
        chat.setChatText("In May, on the 4th.", answer.id);
        QCOMPARE(changed.count(), 2);
        for (const auto &args : changed) {
            QCOMPARE(args.at(0).toModelIndex().row(), 1);
            QCOMPARE(args.at(1).toModelIndex().row(), 1);
        }
        QCOMPARE(inserted.count(), 0);
        QCOMPARE(reset.count(), 0);
        QCOMPARE(grew.count(), 2);
        QCOMPARE(model.line(1)->text, QStringLiteral("In May, on the 4th."));

        // A status set under the growing answer shows the row again, with its text.
        chat.setChatStatus(QStringLiteral("Searching Linear…"));
        QCOMPARE(ids(model), QStringList({question.id, answer.id, ChatLineModel::statusID}));
        QCOMPARE(model.data(model.index(2), Qt::DisplayRole).toString(), QStringLiteral("Searching Linear…"));
        chat.endReply();
        QCOMPARE(ids(model), QStringList({question.id, answer.id}));
    }

    void replacedConversationResets() {
        AnswersRig rig;
        AskChat &chat = *rig.build().askChat();
        chat.setChat({line(Role::User, "q1"), line(Role::Assistant, ""), line(Role::Assistant, "a1")});
        ChatLineModel model(&chat);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.rowCount(), 2); // an empty answer of an old conversation never shows
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        chat.startFreshChat();
        QCOMPARE(reset.count(), 1);
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(chat.pastChats().size(), size_t(1));
        chat.openChat(chat.pastChats().front().id);
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.rowOf(chat.chat().back().id), 1);
    }

    // A question asked through the pipeline reaches the rows in order.
    void askedQuestionShows() {
        AnswersRig rig;
        rig.smart->state->stream.push_back(test::Reply::streamed("The launch is in May.", {4, 10}));
        rig.fast->state->stream.push_back(test::Reply::streamed("The launch is in May.", {4, 10}));
        AppModel &app = rig.withCompatibleProvider().build();
        ChatLineModel model(app.askChat());
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        app.askPipeline()->ask(QStringLiteral("When is the launch?"));
        QTRY_VERIFY(!app.askChat()->chatting());
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.kind(0), Kind::User);
        QCOMPARE(model.line(1)->text, app.askChat()->chat().back().text);
        QVERIFY(!model.line(1)->text.isEmpty());
    }
};

} // namespace tst_chatlinemodel

using tst_chatlinemodel::TestChatLineModel;
DODUVADIV_TEST_GUILESS_MAIN(TestChatLineModel)
#include "tst_chatlinemodel.moc"
