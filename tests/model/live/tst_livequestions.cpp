// Questions typed into the panel during or after a call: one streamed
// answer with the runner and mode the meeting's state calls for.
#include "support/TestMain.h"
#include "support/AppModelRig.h"
#include "support/AnswersRig.h"
#include "base/Error.h"
#include "base/JSON.h"
#include "records/TestRecords.h"

#include <QSignalSpy>
#include <QTest>

using namespace doduvadiv;

namespace tst_livequestions {
using Rig = test::AppModelRig;
using test::AnswersRig;
// One stream call as a runner saw it.
struct Call {
    Purpose purpose;
    LLMMode mode;
    QString prompt;
};

// Answers every stream call with a scripted reply and records the call.
class RecordingRunner : public LLMRunner {
public:
    using LLMRunner::run;
    RecordingRunner(Purpose purpose, std::shared_ptr<QList<Call>> calls, std::shared_ptr<QString> reply)
        : m_purpose(purpose), m_calls(std::move(calls)), m_reply(std::move(reply)) {}
    QCoro::Task<QString> run(QString, LLMMode, CancelToken = CancelToken()) const override { co_return QString(); }
    QCoro::Task<QString> stream(QString prompt, LLMMode mode, ImageInputs, StreamHandler onEvent,
                                CancelToken = CancelToken()) const override {
        // Recorded before the failure check, so a scripted failure still counts as a call.
        m_calls->append(Call{m_purpose, mode, prompt});
        // Copied before the pause, so a test that rewrites the script meanwhile can't change an
        // answer already under way.
        const QString reply = *m_reply;
        // A leading '!' turns the script into a failure: "!The model is down" throws an Error with
        // the text "The model is down".
        if (reply.startsWith(QLatin1Char('!')))
            throw Error(reply.mid(1));
        onEvent(StreamEvent::searching(QStringLiteral("Jira")));
        // The same source again, to show that a repeated search doesn't signal a second status
        // change.
        onEvent(StreamEvent::searching(QStringLiteral("Jira")));
        // Suspends the coroutine so that askLive can return while the answer is still running.
        // Without a pause the whole reply could finish inside askLive, and a check that
        // liveChatting() is true right afterwards would fail.
        auto pause = sleepFor(std::chrono::milliseconds(10));
        co_await std::move(pause);
        // Streams just a prefix, "Anna" for the default reply. The chat line must therefore end up
        // with the returned text and not with what was streamed.
        onEvent(StreamEvent::text(reply.left(4)));
        co_return reply;
    }

private:
    Purpose m_purpose;
    std::shared_ptr<QList<Call>> m_calls;
    std::shared_ptr<QString> m_reply;
};

struct LiveRig : AnswersRig {
    std::shared_ptr<QList<Call>> calls = std::make_shared<QList<Call>>();
    // Tests change the string through *reply. Pointing reply at a new string after construction
    // would have no effect, because the runner factory keeps its own copy of the pointer.
    std::shared_ptr<QString> reply = std::make_shared<QString>(QStringLiteral("Anna said May."));
    LiveRig() {
        withCompatibleProvider();
        auto c = calls;
        auto r = reply;
        // A new runner for each request, stamped with the purpose it was requested for. That is
        // how a recorded call reveals which runner was picked. The lambda captures the shared
        // pointers and not the rig, so runners don't depend on the rig's lifetime.
        runnerFor = [c, r](Purpose p) { return std::make_shared<RecordingRunner>(p, c, r); };
    }
    // Runs the event loop until the answer ends, and gives false after 10 seconds. It is also true
    // at once when no question was ever started, so it doesn't prove by itself that one ran.
    bool answered() {
        return QTest::qWaitFor([&] { return !model->liveQuestions()->liveChatting(); }, 10000);
    }
};

class TestLiveQuestions : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void blankQuestionsAddNothing_data() {
        QTest::addColumn<QString>("question");
        QTest::addColumn<bool>("configured");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("spaces and line breaks") << "  \n\t \r\n " << false;
        // Without a provider a missed blank check would show up as the set-up notice, with one as
        // a question and its answer. Both routes have to stay silent.
        QTest::newRow("blank with a provider") << " \n " << true;
    }
    void blankQuestionsAddNothing() {
        QFETCH(QString, question);
        QFETCH(bool, configured);
        Rig rig;
        if (configured)
            rig.configureProvider();
        auto model = rig.build();
        QSignalSpy chat(model->live(), &LiveMeeting::liveChatChanged);
        model->liveQuestions()->askLive(question);
        QVERIFY(model->live()->liveChat().empty());
        // Rules out a line that is added and then taken away, which the empty list alone would not
        // reveal.
        QCOMPARE(chat.count(), 0);
        QVERIFY(!model->liveQuestions()->liveChatting());
    }

    void withoutABackEndOnlyTheSetUpNoticeIsAdded() {
        Rig rig;
        auto model = rig.build();
        QVERIFY(!model->providers()->isConfigured());
        Rig::beginReplay(*model);
        model->liveQuestions()->askLive(QStringLiteral("  what did Anna say?\n"));
        const std::vector<ChatLine> &chat = model->live()->liveChat();
        // One line in total: the question itself is not kept when nothing can answer it.
        QCOMPARE(chat.size(), size_t(1));
        QCOMPARE(chat.front().role, ChatLine::Role::Assistant);
        QCOMPARE(chat.front().text, QStringLiteral("Connect an AI first (Profile & Settings › AI)."));
        QCOMPARE(chat.front().date, rig.clock->now());
        QVERIFY(JSON::isUUID(chat.front().id));
        QVERIFY(!model->liveQuestions()->liveChatting());
    }

    void aQuestionWhileOneRunsIsDropped() {
        Rig rig;
        auto model = rig.build();
        // Sets the busy flag by hand, so no runner is needed. This rig has no provider either, so
        // the empty chat shows that the busy check comes before the set-up check.
        model->liveQuestions()->setLiveChatting(true);
        model->liveQuestions()->askLive(QStringLiteral("and the budget?"));
        QVERIFY(model->live()->liveChat().empty()); // not even the set-up notice
    }

    void runnerAndModeFollowTheMeeting_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("purpose");
        // Enums travel as int, so the columns need no enum types and a mismatch prints as plain
        // numbers.
        QTest::addColumn<int>("mode");
        QTest::newRow("during the call") << "live" << int(Purpose::Hints) << int(LLMMode::Fast);
        QTest::newRow("after a work call") << "ended" << int(Purpose::Chat) << int(LLMMode::Workspace);
        // Differs from the row above only in the personal flag, which moves the mode from
        // Workspace to Fast while the purpose stays Chat.
        QTest::newRow("after a personal call") << "personal" << int(Purpose::Chat) << int(LLMMode::Fast);
        QTest::newRow("no meeting") << "none" << int(Purpose::Chat) << int(LLMMode::Workspace);
    }
    void runnerAndModeFollowTheMeeting() {
        QFETCH(QString, state);
        QFETCH(int, purpose);
        QFETCH(int, mode);
        LiveRig rig;
        AppModel &model = rig.build();
        if (state == QLatin1String("live")) {
            model.live()->begin(QStringLiteral("replay"), false, false);
        } else if (state != QLatin1String("none")) {
            // The meeting the panel still shows after the call.
            MeetingRecord ended = test::meeting(JSON::newUUID(), {"we talked about the launch"});
            ended.personal = state == QLatin1String("personal");
            model.live()->replaceLastEnded(ended);
        }
        // Attached before the question is asked, because the runner sends its search events before
        // it first suspends, possibly while askLive is still on the stack.
        QSignalSpy status(model.liveQuestions(), &LiveQuestions::liveChatStatusChanged);
        model.liveQuestions()->askLive(QStringLiteral("  What did Anna say?\n"));
        QVERIFY(model.liveQuestions()->liveChatting());
        QVERIFY(rig.answered());
        QCOMPARE(rig.calls->size(), 1);
        QCOMPARE(int(rig.calls->at(0).purpose), purpose);
        QCOMPARE(int(rig.calls->at(0).mode), mode);
        const std::vector<ChatLine> &chat = model.live()->liveChat();
        QCOMPARE(chat.size(), size_t(2));
        // The question is stored trimmed: the leading spaces and the final line break are gone.
        QCOMPARE(chat[0].text, QStringLiteral("What did Anna say?"));
        QCOMPARE(chat[1].text, QStringLiteral("Anna said May."));
        // Two searches of one source set the status once; the text clears it.
        QCOMPARE(status.size(), 2);
        // Two signals could also mean two different statuses were set; this shows that the last
        // change was the clearing.
        QVERIFY(!model.liveQuestions()->liveChatStatus());
    }

    void replyBlocksNeverShowAndFactsAreKept() {
        LiveRig rig;
        *rig.reply = QStringLiteral("Ask Jira.\n<connect>Jira</connect>\n<remember>\n- Anna owns the launch\n</remember>");
        AppModel &model = rig.build();
        model.liveQuestions()->askLive(QStringLiteral("Who owns the launch?"));
        QVERIFY(rig.answered());
        // Both tagged blocks are cut, along with the line break left in front of them.
        QCOMPARE(model.live()->liveChat().back().text, QStringLiteral("Ask Jira."));
        QVERIFY(!model.live()->liveChat().back().remembered);
        // The list item "- Anna owns the launch" becomes one fact, stored without its dash.
        QCOMPARE(model.memory()->learned().facts.size(), size_t(1));
        QCOMPARE(model.memory()->learned().facts[0].text, QStringLiteral("Anna owns the launch"));
    }

    void failureShowsTheError() {
        LiveRig rig;
        *rig.reply = QStringLiteral("!The model is down");
        AppModel &model = rig.build();
        model.liveQuestions()->askLive(QStringLiteral("What did Anna say?"));
        // The busy flag has to drop after a failure too, or this wait times out and later
        // questions would be dropped.
        QVERIFY(rig.answered());
        const std::vector<ChatLine> &chat = model.live()->liveChat();
        // The question stays in the chat and the error takes the place of the answer.
        QCOMPARE(chat.size(), size_t(2));
        QCOMPARE(chat[1].text, QStringLiteral("Sorry, that didn't work: The model is down"));
        QVERIFY(!model.liveQuestions()->liveChatStatus());
    }

    // The history holds every earlier line but never the question itself.
    void historyIsTheConversationBefore() {
        LiveRig rig;
        AppModel &model = rig.build();
        model.liveQuestions()->askLive(QStringLiteral("first question xyzzy"));
        // The first answer must be finished before the second question, which would otherwise be
        // dropped as asked while one runs.
        QVERIFY(rig.answered());
        model.liveQuestions()->askLive(QStringLiteral("second question plugh"));
        QVERIFY(rig.answered());
        QCOMPARE(rig.calls->size(), 2);
        // The made-up word marks the question. A count of 2 would mean the history had picked up
        // the question being asked as well.
        QCOMPARE(rig.calls->at(0).prompt.count(QStringLiteral("xyzzy")), 1);
        QVERIFY(rig.calls->at(1).prompt.contains(QStringLiteral("xyzzy")));
        // Earlier answers belong to the history too, not just the earlier questions.
        QVERIFY(rig.calls->at(1).prompt.contains(QStringLiteral("Anna said May.")));
        QCOMPARE(rig.calls->at(1).prompt.count(QStringLiteral("plugh")), 1);
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestLiveQuestions)
} // namespace tst_livequestions

#include "tst_livequestions.moc"
