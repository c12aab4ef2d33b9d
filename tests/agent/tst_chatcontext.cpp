// The Ask prompt (whole prompts against golden files) and the text logic
// around it: follow-ups, search text, attachment budget, the search marker.
#include "agent/ChatContext.h"
#include "base/Clock.h"
#include "memory/LearnedMemory.h"
#include "memory/OrgChart.h"
#include "records/TestRecords.h"

#include <QFile>
#include <QLocale>
#include <QTest>

using namespace doduvadiv;

namespace {
ChatLine chatLine(ChatLine::Role role, const QString &text) {
    return ChatLine(JSON::newUUID(), role, text, test::at(9), std::nullopt);
}

ChatAttachment attachment(const QString &name, ChatAttachment::Kind kind, const QString &text,
                          ChatAttachment::Status status = ChatAttachment::Status::Ready) {
    return ChatAttachment{JSON::newUUID(), name, kind, "/x/" + name, text, status, std::nullopt};
}

// Three meetings: a full one, an older planning call, a newer one without a recap.
std::vector<MeetingRecord> meetings() {
    MeetingRecord full = test::fullRecord();
    full.title = QStringLiteral("Cutover review");
    MeetingRecord planning = test::minimalRecord(QDateTime(QDate(2026, 2, 20), QTime(15, 30), Qt::UTC));
    planning.title = QStringLiteral("Budget planning");
    planning.endedAt = planning.startedAt.addSecs(30 * 60 + 59);
    planning.summary = MeetingSummary{QStringLiteral("..Budget for Q3 set at 40k. Next review in May."), {}, {}, {}, std::nullopt};
    planning.transcript = {test::line(75.9, QStringLiteral("The budget is tight")),
                           test::line(3725, QStringLiteral("Agreed on 40k"))};
    MeetingRecord live = test::minimalRecord(QDateTime(QDate(2026, 3, 3), QTime(8, 0), Qt::UTC));
    live.title = QStringLiteral("Standup");
    live.transcript = {test::line(2, QStringLiteral("Morning all"))};
    return {full, planning, live};
}

QString golden(const QString &name) {
    QFile f(QStringLiteral(DODUVADIV_TEST_SOURCE_DIR "/agent/golden/") + name);
    if (qEnvironmentVariableIsSet("DODUVADIV_WRITE_GOLDEN"))
        return QString();
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("(missing %1)").arg(name);
}

void compareGolden(const QString &text, const QString &name) {
    if (qEnvironmentVariableIsSet("DODUVADIV_WRITE_GOLDEN")) {
        QFile f(QStringLiteral(DODUVADIV_TEST_SOURCE_DIR "/agent/golden/") + name);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
        return;
    }
    const QString expected = golden(name);
    if (text != expected) {
        const QStringList a = text.split('\n'), b = expected.split('\n');
        for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i)
            if (a.value(i) != b.value(i))
                QFAIL(qPrintable(QStringLiteral("line %1:\n got: %2\nwant: %3").arg(i + 1).arg(a.value(i), b.value(i))));
    }
}
} // namespace

class TestChatContext : public QObject {
    Q_OBJECT
    std::shared_ptr<ManualClock> m_clock = std::make_shared<ManualClock>(QDateTime(QDate(2026, 3, 3), QTime(8, 20), Qt::UTC));

private Q_SLOTS:
    void initTestCase() {
        qputenv("TZ", "UTC");
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        Clock::setShared(m_clock);
    }
    void cleanupTestCase() { Clock::setShared(nullptr); }

    void plainPrompt() {
        const auto all = meetings();
        const std::vector<ChatLine> history{chatLine(ChatLine::Role::User, "How much is the Q3 budget?"),
                                            chatLine(ChatLine::Role::Assistant, "40k, set in Budget planning.")};
        LearnedMemory memory;
        memory.facts.push_back({"Ana owns the budget", "Budget planning", test::at(9)});
        const std::vector<ChatAttachment> files{attachment("notes.txt", ChatAttachment::Kind::Text, "budget notes"),
                                                attachment("chart.png", ChatAttachment::Kind::Image, "ignored")};
        WorkItem task;
        task.title = QStringLiteral("Send the budget");
        compareGolden(ChatContext::prompt({.question = "why is that?",
                                           .meetings = all,
                                           .history = history,
                                           .memory = &memory,
                                           .mirnNotes = "2026-02-01: budget frozen",
                                           .profile = UserProfile("Mara", "Finance lead", {}, std::nullopt),
                                           .attachments = files,
                                           .remember = true,
                                           .prepared = "Budget doc v3 (gathered Mar 2)",
                                           .lessons = {"Answers were too long: keep them short and lead with the answer."},
                                           .task = &task}),
                      "plain.txt");
    }

    void livePromptWithAScope() {
        const auto all = meetings();
        const QString text = ChatContext::prompt({.question = "What did we agree on the budget?",
                                                  .meetings = all,
                                                  .scope = &all[1],
                                                  .mirnNotes = QString(3000, 'n'),
                                                  .live = true,
                                                  .remember = true,
                                                  .contextOnly = true,
                                                  .told = "Interview with Acme on Friday",
                                                  .focused = true});
        QVERIFY(text.contains("\n" + QString(2500, 'n') + "\n"));
        compareGolden(text, "live-scope.txt");
    }

    void documentPrompt() {
        const auto all = meetings();
        compareGolden(ChatContext::prompt({.question = "Write the budget update",
                                           .meetings = all,
                                           .documentKind = "presentation",
                                           .lookup = "budget"}),
                      "document.txt");
    }

    void emptyAndLiveLimits() {
        const QString empty = ChatContext::prompt({.question = "anything?"});
        QVERIFY(empty.contains("ALL MEETINGS (newest first):\n(no meetings saved yet)\n\nMOST RELEVANT MEETINGS IN DETAIL:\n(none matched)\n\n\n\n\nQUESTION: anything?"));
        std::vector<MeetingRecord> many;
        for (int i = 0; i < 70; ++i) {
            MeetingRecord m = test::minimalRecord(test::at(9).addDays(-i));
            m.title = QStringLiteral("Budget %1").arg(i);
            many.push_back(m);
        }
        const auto count = [](const QString &text, const QString &piece) { return text.count(piece); };
        const QString normal = ChatContext::prompt({.question = "budget", .meetings = many, .remember = true});
        const QString live = ChatContext::prompt({.question = "budget", .meetings = many, .live = true, .remember = true});
        QCOMPARE(count(normal, "\n- \"Budget"), 60);
        QCOMPARE(count(live, "\n- \"Budget"), 12);
        QCOMPARE(count(normal, "\n### "), 3);
        QCOMPARE(count(live, "\n### "), 2);
        QVERIFY(normal.contains("MEMORY: If the user's QUESTION"));
        QVERIFY(!live.contains("MEMORY: If the user's QUESTION"));
    }

    void isFollowUp_data() {
        QTest::addColumn<QString>("question");
        QTest::addColumn<bool>("followUp");
        QTest::newRow("three words") << "why is that?" << true;
        QTest::newRow("no words") << "?!" << false;
        QTest::newRow("question word, no pointer") << "What did we decide about pricing in the budget review?" << false;
        QTest::newRow("pointer in the first five") << "Tell me more about that pricing decision please" << true;
        QTest::newRow("pointer too late") << "Tell me more about the pricing that we set" << false;
        QTest::newRow("continue") << "Continue with the pricing for the enterprise tier" << true;
    }
    void isFollowUp() {
        QFETCH(QString, question);
        QTEST(ChatContext::isFollowUp(question), "followUp");
    }

    void searchText() {
        const std::vector<ChatLine> history{chatLine(ChatLine::Role::User, "Pricing for Acme?"),
                                            chatLine(ChatLine::Role::Assistant, QString(700, 'a')),
                                            chatLine(ChatLine::Role::User, "And the renewal date?")};
        const QString answer600 = QString(600, 'a');
        QCOMPARE(ChatContext::searchText("Who owns billing at Acme these days?", history, false),
                 QStringLiteral("Who owns billing at Acme these days?"));
        QCOMPARE(ChatContext::searchText("why is that for Globex?", history, false),
                 "And the renewal date?\n" + answer600 + "\nfor globex");
        QCOMPARE(ChatContext::searchText("why is that for Globex?", history, true), "And the renewal date?\n" + answer600);
        QCOMPARE(ChatContext::searchText("why is that?", {}, false), QStringLiteral("why is that?"));
    }

    void attachmentsBudget() {
        const QString a(30000, 'a'), b(30000, 'b'), c(30000, 'c');
        const std::vector<ChatAttachment> files{
            attachment("zero.txt", ChatAttachment::Kind::Text, "left out"), attachment("one.pdf", ChatAttachment::Kind::Document, a),
            attachment("pic.png", ChatAttachment::Kind::Image, "x"), attachment("two.m4a", ChatAttachment::Kind::Audio, b),
            attachment("busy.txt", ChatAttachment::Kind::Text, "not ready", ChatAttachment::Status::Processing),
            attachment("three.mp4", ChatAttachment::Kind::Video, c)};
        const QString block = ChatContext::attachmentsBlock(files, 60000);
        QCOMPARE(block, "=== one.pdf (document) ===\n" + a.left(10000) +
                            "\n\n=== pic.png (image (shown to you with the message it came with)) ===\n" +
                            "\n\n=== two.m4a (transcript of audio) ===\n" + b.left(25000) +
                            "\n\n=== three.mp4 (transcript of video) ===\n" + c.left(25000));
        QCOMPARE(ChatContext::attachmentsBlock({}, 60000), QString());
    }

    void mayBeSearchMarker_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("maybe");
        QTest::newRow("empty") << "" << true;
        QTest::newRow("blanks and a start") << " \n [[SE" << true;
        QTest::newRow("marker and more") << "[[SEARCH]] because" << true;
        QTest::newRow("brackets missing") << "[[SEARCHING" << false;
        QTest::newRow("an answer") << "The budget is 40k." << false;
    }
    void mayBeSearchMarker() {
        QFETCH(QString, text);
        QTEST(ChatContext::mayBeSearchMarker(text), "maybe");
    }
};

QTEST_GUILESS_MAIN(TestChatContext)
#include "tst_chatcontext.moc"
