#include "support/AppModelRig.h"

#include <QSignalSpy>

using namespace doduvadiv;
using Rig = test::AppModelRig;

class TestLiveQuestions : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void blankQuestionsAddNothing_data() {
        QTest::addColumn<QString>("question");
        QTest::addColumn<bool>("configured");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("spaces and line breaks") << "  \n\t \r\n " << false;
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
        model->liveQuestions()->setLiveChatting(true);
        model->liveQuestions()->askLive(QStringLiteral("and the budget?"));
        QVERIFY(model->live()->liveChat().empty()); // not even the set-up notice
    }
};

QTEST_GUILESS_MAIN(TestLiveQuestions)
#include "tst_livequestions.moc"
