/*
 * Exercises follow-up drafting, draft editing and glossary guides without a real model or meeting
 * store. Rig hands FollowUps lambdas that read and write Rig's own members, and a loopback HTTP
 * server answers for the model. A draft runs from draftFollowUp through the prompt lambda and the
 * runner to that server, then back through upsert into the meetings vector, where the tests look
 * for it. Replies have to be enqueued before the draft starts, and the draftEnded signal marks the
 * end of a draft that came to nothing as well as of one that was stored.
 */
#include "model/aftercall/FollowUps.h"

#include "base/Settings.h"
#include "llm/OpenAIChat.h"
#include "llm/ToolLoopRunner.h"
#include "support/LoopbackServer.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>

using namespace doduvadiv;
using namespace doduvadiv::test;

namespace {
// Shared by the meeting and by two of the three work items, so the filter on meeting has something
// to match.
const QString id = QStringLiteral("0F0E0D0C-0B0A-4908-8706-050403020100");

// One streamed answer: the whole text comes in a single delta, then an empty delta with the finish
// reason "stop" and the [DONE] line close the stream.
ScriptedResponse reply(const QString &text) {
    return ScriptedResponse::events({chatCompletionsDelta({{"role", "assistant"}, {"content", text}}),
                                     chatCompletionsDelta(QJsonObject(), "stop") + "data: [DONE]\n\n"});
}

// Carries a recap because drafting refuses to start without one, and no follow-up, so tests that
// need an earlier draft put it in themselves.
MeetingRecord recapped() {
    MeetingRecord m;
    m.id = id;
    m.title = QStringLiteral("Pricing review");
    m.startedAt = QDateTime(QDate(2026, 3, 4), QTime(12, 0), Qt::UTC);
    m.summary = MeetingSummary();
    m.summary->summary = QStringLiteral("Annual billing moves to Q3.");
    return m;
}

// Gets a new ID on each call, so two tasks with the same title still differ.
WorkItem task(const QString &title, const QString &meeting, bool done) {
    WorkItem w;
    w.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    w.title = title;
    w.meetingID = meeting;
    w.done = done;
    return w;
}
} // namespace

class TestFollowUps : public QObject {
    Q_OBJECT

    struct Rig {
        // Members are built in the order declared: env has to come before made and log, which both
        // use its root.
        TestEnv env;
        // Run as an initializer so that the folder exists by the time the event log is built on
        // it.
        bool made = QDir().mkpath(env.root());
        LoopbackServer model;
        std::shared_ptr<EventLog> log = std::make_shared<EventLog>(env.root());
        std::vector<MeetingRecord> meetings{recapped()};
        // Counts calls to upsert, not changes made to the vector by the tests.
        int saves = 0;
        QStringList promptedTasks;
        std::optional<FollowUpDraft::Style> promptedStyle;
        std::vector<ArchiveItem> archive;
        std::optional<QString> guideTeam;
        // Declared last so that it is destroyed first, while the members its lambdas reach through
        // this are still alive.
        std::unique_ptr<FollowUps> followUps;

        Rig() {
            followUps = std::make_unique<FollowUps>(FollowUps::Services{
                .log = log,
                .clock = {},
                .isConfigured = [] { return true; },
                .meetings = [this]() -> const std::vector<MeetingRecord> & { return meetings; },
                .upsert =
                    [this](const MeetingRecord &m) {
                        // Counted before the lookup, so even an attempt to save a deleted meeting
                        // would show up in saves.
                        ++saves;
                        // Replaces a stored meeting but never adds one, so a deleted meeting
                        // cannot come back by this road.
                        for (MeetingRecord &stored : meetings)
                            if (stored.id == m.id)
                                stored = m;
                        return true;
                    },
                .workItems =
                    [] {
                        // One open task of the meeting, one done, and one open task of another
                        // meeting: just "Send deck" may reach the prompt.
                        return std::vector<WorkItem>{task("Send deck", id, false), task("Old", id, true),
                                                     task("Elsewhere", "OTHER", false)};
                    },
                .profile = {},
                .summaryRunner =
                    [this] {
                        return std::make_shared<ToolLoopRunner>(
                            std::make_shared<OpenAIChat>(model.url("/v1").toString(), QString()), "fast", "smart",
                            QList<MCPServer>());
                    },
                .prompt =
                    [this](const MeetingRecord &m, const std::vector<WorkItem> &tasks, FollowUpDraft::Style style,
                           const UserProfile &) {
                        promptedTasks.clear();
                        for (const WorkItem &t : tasks)
                            promptedTasks << t.title;
                        promptedStyle = style;
                        return QStringLiteral("Draft a follow-up for ") + m.title;
                    },
                .meetingsIn =
                    [this](const std::optional<QString> &space) {
                        // No space means all meetings. With a space given, a meeting that has none
                        // does not match.
                        std::vector<MeetingRecord> out;
                        for (const MeetingRecord &m : meetings)
                            if (!space || m.spaceID == space)
                                out.push_back(m);
                        return out;
                    },
                .spaces = [] { Space s;
                    s.id = "S1";
                    s.name = "Payments";
                    return std::vector<Space>{s}; },
                .guideMarkdown =
                    [this](const std::vector<TermEntry> &entries, const std::optional<QString> &team, const QDateTime &) {
                        guideTeam = team;
                        // The term count goes last so that a test can read it off the end of the
                        // markdown.
                        return "# " + team.value_or("Team") + " glossary\n\n" + QString::number(entries.size()) + " terms";
                    },
                .archive = [this]() -> const std::vector<ArchiveItem> & { return archive; },
                .setArchive = [this](std::vector<ArchiveItem> a) { archive = std::move(a); },
            });
        }
        // The spy is set up before the call so that an early signal is not lost. If the draft was
        // refused or is already over, there is nothing to wait for and the wait would just time
        // out.
        void draft(std::optional<FollowUpDraft::Style> style = std::nullopt) {
            QSignalSpy ended(followUps.get(), &FollowUps::draftEnded);
            followUps->draftFollowUp(id, style);
            if (followUps->draftingFollowUp().contains(id))
                QVERIFY(ended.wait(10000));
        }
        QString logText() const {
            QFile file(log->path());
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        }
    };

private Q_SLOTS:
    // "slack" means Slack, anything else e-mail, and the setting is written back.
    void styleIsSettledAndKept_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("given"); // -1 none
        QTest::addColumn<QString>("used");
        QTest::newRow("slack") << QVariant("slack") << -1 << "slack";
        QTest::newRow("nothing stored") << QVariant() << -1 << "email";
        QTest::newRow("junk text") << QVariant("teams") << -1 << "email";
        QTest::newRow("wrong type") << QVariant(7) << -1 << "email";
        // The stored "email" loses to the style passed in and is overwritten, so the setting reads
        // "slack" afterwards.
        QTest::newRow("given wins") << QVariant("email") << int(FollowUpDraft::Style::Slack) << "slack";
    }
    void styleIsSettledAndKept() {
        QFETCH(QVariant, stored);
        QFETCH(int, given);
        QFETCH(QString, used);
        Rig rig;
        Settings::setValue(FollowUps::styleKey, stored);
        // The spaces in front and the line break behind have to be gone from the stored text,
        // while the dash must survive the trip through the server.
        rig.model.enqueue(reply("  Thanks all — billing moves to Q3.\n"));
        // -1 stands for no style passed, which leaves the choice to the setting.
        rig.draft(given < 0 ? std::nullopt : std::optional(FollowUpDraft::Style(given)));
        QCOMPARE(Settings::value(FollowUps::styleKey).toString(), used);
        QCOMPARE(FollowUpDraft::rawValue(rig.meetings[0].followUp->style), used);
        QCOMPARE(rig.meetings[0].followUp->text, QStringLiteral("Thanks all — billing moves to Q3."));
        QCOMPARE(rig.promptedTasks, QStringList{"Send deck"}); // open tasks of this meeting only
    }

    void oneDraftAtATimeAndOnlyWithARecap() {
        Rig rig;
        Settings::setValue(FollowUps::styleKey, "email");
        rig.model.enqueue(reply("First draft."));
        QSignalSpy ended(rig.followUps.get(), &FollowUps::draftEnded);
        rig.followUps->draftFollowUp(id);
        // No event loop runs between the two calls, so the first draft is still under way and this
        // one has to be dropped whole, its style included.
        rig.followUps->draftFollowUp(id, FollowUpDraft::Style::Slack);
        QCOMPARE(Settings::value(FollowUps::styleKey).toString(), QStringLiteral("email"));
        QVERIFY(ended.wait(10000));
        QCOMPARE(rig.model.requests().size(), 1);

        // Without a recap the call must leave no trace: nothing is marked as drafting, and Slack
        // does not replace the stored "email".
        rig.meetings[0].summary.reset();
        rig.followUps->draftFollowUp(id, FollowUpDraft::Style::Slack);
        QVERIFY(rig.followUps->draftingFollowUp().isEmpty());
        QCOMPARE(Settings::value(FollowUps::styleKey).toString(), QStringLiteral("email"));
    }

    // A blank reply, a failure or a meeting deleted meanwhile keep what was there.
    void nothingStoredWhenNothingCame_data() {
        QTest::addColumn<QString>("what");
        QTest::newRow("blank") << "blank";
        QTest::newRow("failure") << "failure";
        QTest::newRow("deleted") << "deleted";
    }
    void nothingStoredWhenNothingCame() {
        QFETCH(QString, what);
        Rig rig;
        // Put straight into the vector, not through upsert, so saves stays at 0.
        rig.meetings[0].followUp = FollowUpDraft{FollowUpDraft::Style::Email, "Earlier", QDateTime::currentDateTimeUtc()};
        if (what == "failure")
            rig.model.enqueue(ScriptedResponse::json(R"({"error":{"message":"overloaded"}})", 500));
        else
            rig.model.enqueue(reply(what == "blank" ? " \n " : "New draft"));
        QSignalSpy ended(rig.followUps.get(), &FollowUps::draftEnded);
        rig.followUps->draftFollowUp(id);
        // The draft has started but its reply is not handled until events run, so it comes in for
        // a meeting that is gone.
        if (what == "deleted")
            rig.meetings.clear();
        QVERIFY(ended.wait(10000));
        QCOMPARE(rig.saves, 0);
        QVERIFY(rig.followUps->draftingFollowUp().isEmpty());
        if (what != "deleted")
            QCOMPARE(rig.meetings[0].followUp->text, QStringLiteral("Earlier"));
        // The log line may reach the file after the signal, so it is polled for.
        if (what == "failure")
            QTRY_VERIFY(rig.logText().contains("follow-up draft failed: "));
    }

    // Every term of the space's meetings, filed as a new document each time.
    void glossaryGuide() {
        Rig rig;
        MeetingRecord withTerms = recapped();
        withTerms.spaceID = QStringLiteral("S1");
        Hint h;
        h.term = QStringLiteral("ARR");
        h.explanation = QStringLiteral("Annual recurring revenue");
        withTerms.hints.push_back(h);
        rig.meetings = {withTerms};
        const QString first = rig.followUps->makeGlossaryGuide(QStringLiteral("S1"));
        QCOMPARE(rig.guideTeam, std::optional<QString>("Payments"));
        QCOMPARE(rig.archive.size(), size_t(1));
        QCOMPARE(rig.archive[0].title, QStringLiteral("Payments glossary"));
        QCOMPARE(rig.archive[0].kind, ArchiveItem::Kind::Document);
        QCOMPARE(rig.archive[0].request, QStringLiteral("Glossary guide for new joiners"));
        QCOMPARE(rig.archive[0].meetingIDs, QStringList{id});
        QCOMPARE(rig.archive[0].spaceID, std::optional<QString>("S1"));
        // All meetings: no team, and the space of the first meeting.
        const QString second = rig.followUps->makeGlossaryGuide(std::nullopt);
        // The same meeting gives a second document with its own ID, not an update of the first.
        QVERIFY(second != first);
        QCOMPARE(rig.archive.size(), size_t(2));
        // guideTeam still held "Payments" from the first guide, so an empty value proves that the
        // second call passed no team.
        QCOMPARE(rig.guideTeam, std::optional<QString>());
        QCOMPARE(rig.archive[1].spaceID, std::optional<QString>("S1"));
        // A space without meetings still gets a guide.
        rig.followUps->makeGlossaryGuide(QStringLiteral("EMPTY"));
        QVERIFY(rig.archive[2].markdown.endsWith("0 terms"));
    }

    void editing() {
        Rig rig;
        rig.followUps->editFollowUp(id, "No draft yet");
        QCOMPARE(rig.saves, 0);
        const QDateTime at = QDateTime(QDate(2026, 3, 4), QTime(13, 0), Qt::UTC);
        rig.meetings[0].followUp = FollowUpDraft{FollowUpDraft::Style::Slack, "Hi all", at};
        rig.followUps->editFollowUp(id, "Hi all");
        QCOMPARE(rig.saves, 0);
        // Empty text is an edit, not a removal: the draft stays, with its style and its time of
        // creation.
        rig.followUps->editFollowUp(id, "");
        QCOMPARE(rig.saves, 1);
        QCOMPARE(rig.meetings[0].followUp->text, QString());
        QCOMPARE(rig.meetings[0].followUp->createdAt, at);
        QCOMPARE(rig.meetings[0].followUp->style, FollowUpDraft::Style::Slack);
    }
};

QTEST_GUILESS_MAIN(TestFollowUps)
#include "tst_followups.moc"
