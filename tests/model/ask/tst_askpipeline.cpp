// The road of one Ask question: the guards, the fast memory-only pass and
// the agent, and what is done with the reply. Scripted runners for the
// table cases; the real OpenAI-compatible client against a loopback server
// streaming server-sent events for the wire.
#include "support/TestMain.h"
#include "support/AnswersRig.h"

#include "model/ask/AttachmentProcessor.h"
#include "model/people/PeopleNotes.h"

#include "agent/ChatContext.h"
#include "llm/ResilientRunner.h"
#include "base/JSON.h"
#include "support/LoopbackServer.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

using namespace doduvadiv;
using test::AnswersRig;
using test::Reply;
using Role = ChatLine::Role;

namespace doduvadiv {
// Writes a static of AskPipeline, so a value set here applies to the whole process and outlasts
// the test that set it; cleanup() puts it back to 1.
class AskPipelineTestSeam {
public:
    static void setTimeScale(double scale) { AskPipeline::s_timeScale = scale; }
};
} // namespace doduvadiv

namespace {
// What the callbacks of one answering call saw.
struct Seen {
    // Texts in the order they arrived, repeats and empty strings included. An empty string stands
    // for the shown text being wiped, so it must not be filtered out.
    QStringList updates;
    QStringList statuses; // "-" for a cleared status
    int fastPrompts = 0;
    int fullPrompts = 0;
    // The three callbacks capture this, so a Seen must stay where it is until the answering call
    // has ended. The tests keep it as a local and wait for the answer before they read it.
    AskPipeline::PromptBuilder prompt() {
        return [this](bool contextOnly) {
            (contextOnly ? fastPrompts : fullPrompts)++;
            // Two distinct texts, so a runner's recorded prompts show which of the two was sent to
            // it.
            return contextOnly ? QStringLiteral("FAST PROMPT") : QStringLiteral("FULL PROMPT");
        };
    }
    AskPipeline::Status status() {
        // A cleared status arrives as nullopt. Mapping it to a dash keeps it apart from a status
        // that is an empty string, and keeps its place among the others.
        return [this](std::optional<QString> s) { statuses << s.value_or(QStringLiteral("-")); };
    }
    AskPipeline::Update update() {
        return [this](QString t) { updates << t; };
    }
};

// Records the images of each stream call; answers with a fixed text.
class ImageRunner : public LLMRunner {
public:
    using LLMRunner::run;
    // Held through a shared pointer because stream() is const: the pointer cannot change there,
    // but the list it points to can.
    std::shared_ptr<QList<ImageInputs>> seen = std::make_shared<QList<ImageInputs>>();
    // This override would hide the base class's other run overloads; the using line above brings
    // them back. The tests here look only at what stream() records.
    QCoro::Task<QString> run(QString, LLMMode, CancelToken = CancelToken()) const override { co_return QString(); }
    // The arguments are taken by value because this is a coroutine: they are kept in its frame and
    // stay valid even if the caller's own copies go away.
    QCoro::Task<QString> stream(QString, LLMMode, ImageInputs images, StreamHandler,
                                CancelToken = CancelToken()) const override {
        seen->append(images);
        // The stream handler is never called, so the text reaches the caller only as the return
        // value.
        co_return QStringLiteral("A chart.");
    }
};

// One server-sent event carrying a piece of the reply. Unlike the pieces of the scripted runners,
// which repeat the text so far, it holds only the new characters.
QByteArray delta(const QString &content) { return test::chatCompletionsDelta(QJsonObject{{"content", content}}); }
// The event that ends a chat completions stream. The blank line is part of it, since server-sent
// events are separated by one.
QByteArray done() { return "data: [DONE]\n\n"; }

// Reads the chat back from disk rather than from the model, so a test can tell what was saved from
// what is merely shown.
std::vector<ChatLine> chatOf(const AnswersRig &rig) {
    return JSON::Reader::decodeArray<ChatLine>(JSON::readFile(rig.env().path(QStringLiteral("chat.json"))).document.array(),
                                              QStringLiteral("chat"));
}
// Waits for the answer to end.
bool answered(AppModel &model) {
    // Spins the event loop until the running state clears, for at most 15 s. It returns true at
    // once if no answer is running, so call it after ask(), which sets that state before it
    // returns.
    return QTest::qWaitFor([&] { return !model.askChat()->chatting(); }, 15000);
}
// Odd questions and replies (kept out of the class for moc).
QString hundredFacts() {
    // The facts are numbered so that no two are alike; a shorter list of remembered facts then
    // comes from the limit and not from dropped duplicates.
    QString block = QStringLiteral("Noted.\n<remember>\n");
    for (int i = 0; i < 100; ++i)
        block += QStringLiteral("- Fact number %1 about the launch\n").arg(i);
    return block + QStringLiteral("</remember>");
}
// Ten characters 5000 times over, so a reply of 50,000 characters that begins with the marker.
QString endlessMarker() { return QStringLiteral("[[SEARCH]]").repeated(5000); }
} // namespace

class TestAskPipeline : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls this after each test function and data row, also when a check failed and left
    // the function early, so a shortened time scale cannot leak into the next row.
    void cleanup() { AskPipelineTestSeam::setTimeScale(1); }

    // The model closes while a question's meetings are being chosen: the
    // choice still ends, from the transcripts themselves, and nothing crashes.
    void choosingOutlivesItsModel() {
        AnswersRig rig;
        AppModel &model = rig.build();
        // Only the middle meeting has the word in its title and transcript. The two standups are
        // there to be left out, so the right choice is exactly one.
        for (int i = 0; i < 3; ++i) {
            MeetingRecord m;
            m.id = JSON::newUUID();
            m.title = i == 1 ? QStringLiteral("Launch plan") : QStringLiteral("Standup %1").arg(i);
            m.startedAt = QDateTime::currentDateTimeUtc().addDays(-i);
            m.endedAt = m.startedAt.addSecs(600);
            m.transcript.push_back(MeetingRecord::Line::of(5, i == 1 ? "the launch moves to May" : "nothing new",
                                                           std::nullopt, std::nullopt));
            model.meetings()->upsert(m);
        }
        // Started but not yet waited for: the task has to be pending while the model goes away
        // below.
        auto choosing = model.askPipeline()->chooseMeetings(QStringLiteral("launch"), false);
        // The model is retired before it is destroyed. From the reset on, the reference taken
        // above is dangling, so the checks use only the returned choice.
        rig.model->retire();
        rig.model.reset();
        const ChatContext::MeetingChoice chosen = AnswersRig::wait(std::move(choosing));
        QCOMPARE(chosen.detailed.size(), size_t(1));
        QCOMPARE(chosen.detailed[0].title, QStringLiteral("Launch plan"));
    }

    // The fast pass never shows what may still be the search marker.
    void fastFirst_data() {
        // Each piece is the whole text so far and not an addition to it: "The", then "The launch".
        QTest::addColumn<QStringList>("pieces"); // streamed by the fast pass, 5 ms apart
        QTest::addColumn<QString>("fastReply");  // "!x": fails with x
        QTest::addColumn<QStringList>("updates");
        QTest::addColumn<QStringList>("statuses");
        QTest::addColumn<bool>("searched");
        QTest::addColumn<QString>("text");
        const QString agent = QStringLiteral("From your wiki.");
        const QString searching = AskPipeline::searchingTools;
        // Two pieces and the final reply make three updates. The status is cleared once for each
        // piece shown while streaming, and the final text adds no further clearing, hence two
        // dashes.
        QTest::newRow("answered") << QStringList{"The", "The launch"} << "The launch is in May."
                                  << QStringList{"The", "The launch", "The launch is in May."}
                                  << QStringList{"-", "-"} << false << "The launch is in May.";
        // Each piece could still grow into the marker, so none is shown. Once it is complete the
        // status turns to searching, an empty update wipes the text, and the agent's answer
        // follows.
        QTest::newRow("marker split") << QStringList{"[", "[[SEA", "[[SEARCH]]"} << "[[SEARCH]]"
                                      << QStringList{"", agent} << QStringList{searching} << true << agent;
        // It is enough that the reply begins with the marker; the words after it are dropped and
        // not shown.
        QTest::newRow("marker then words") << QStringList{"[[SEARCH]] let me"} << "[[SEARCH]] let me look"
                                           << QStringList{"", agent} << QStringList{searching} << true << agent;
        // Leading spaces do not count when the text is compared with the marker, so this piece is
        // held back like one without them.
        QTest::newRow("spaces before the marker") << QStringList{"  [[SEA"} << "  [[SEARCH]]"
                                                  << QStringList{"", agent} << QStringList{searching} << true << agent;
        // The piece is held back while more could follow. The reply then ends without completing
        // the marker, so the held text is the answer and is shown once, with no status before it.
        QTest::newRow("a beginning of the marker is an answer")
            << QStringList{"[[SEA"} << "[[SEA" << QStringList{"[[SEA"} << QStringList{} << false << "[[SEA";
        // At this level an empty reply that succeeded is an answer and does not start the agent.
        // With the real client an empty reply arrives as a failure instead, see
        // realClientEmptyReplySearches.
        QTest::newRow("empty reply is an answer") << QStringList{} << "" << QStringList{""} << QStringList{} << false << "";
        // A failed fast pass takes the same road as the marker: searching status, empty update,
        // agent. The error goes to the log and not to the user.
        QTest::newRow("fails") << QStringList{} << "!the server hung up" << QStringList{"", agent}
                               << QStringList{searching} << true << agent;
        // The second piece ends inside the opening tag. The unfinished tag is cut off as well, so
        // that piece shows as "Noted." again, and the final reply makes it three times.
        QTest::newRow("remember block never shows")
            << QStringList{"Noted.", "Noted.\n<remem"} << "Noted.\n<remember>\n- Ann owns billing\n</remember>"
            << QStringList{"Noted.", "Noted.", "Noted."} << QStringList{"-", "-"} << false << "Noted.";
    }
    void fastFirst() {
        QFETCH(QStringList, pieces);
        QFETCH(QString, fastReply);
        QFETCH(QStringList, updates);
        QFETCH(QStringList, statuses);
        QFETCH(bool, searched);
        QFETCH(QString, text);
        test::TestEnv env;
        QDir().mkpath(env.root());
        auto log = std::make_shared<EventLog>(env.root());
        auto fast = std::make_shared<test::FakeRunner>();
        auto agent = std::make_shared<test::FakeRunner>();
        // The exclamation mark only selects the failing kind and is cut off: "!the server hung up"
        // becomes an error with the text "the server hung up".
        Reply reply = fastReply.startsWith('!') ? Reply::error(fastReply.mid(1)) : Reply::ok(fastReply, 5);
        reply.pieces = pieces;
        reply.delayMs = 5;
        fast->state->stream.push_back(reply);
        // Scripted for each row, though only the searching rows use it. Where the fast pass
        // answers, the agent's text must not turn up in the updates.
        agent->state->stream.push_back(Reply::ok(QStringLiteral("From your wiki.")));
        Seen seen;
        // Called without a model: the runners, the log and the callbacks are handed in, so nothing
        // else of the app takes part.
        const AnswerRecord answer = AnswersRig::wait(AskPipeline::fastFirst(
            AskPipeline::Runners{fast, agent, log}, seen.prompt(), {}, seen.status(), seen.update()));
        QCOMPARE(seen.updates, updates);
        QCOMPARE(seen.statuses, statuses);
        QCOMPARE(answer.searched, searched);
        QCOMPARE(answer.text, text);
        QCOMPARE(seen.fastPrompts, 1);
        // The full prompt is built only when the agent is really needed, so an answered fast pass
        // must not have asked for it.
        QCOMPARE(seen.fullPrompts, searched ? 1 : 0);
        QCOMPARE(fast->state->streamPrompts, QStringList{"FAST PROMPT"});
        if (fastReply.startsWith('!')) {
            // Flushed first so that the entry is in the file before it is read back.
            log->flush();
            QVERIFY(env.readFile(QStringLiteral("events.log"))
                        .contains("fast answer failed, searching instead: the server hung up"));
        }
        // The block is hidden from the text but not lost: its lines come back as facts, without
        // the leading dash.
        if (text == QLatin1String("Noted."))
            QCOMPARE(answer.facts, QStringList{"Ann owns billing"});
    }

    void imagesGoStraightToTheAgent() {
        test::TestEnv env;
        auto fast = std::make_shared<test::FakeRunner>();
        auto agent = std::make_shared<ImageRunner>();
        Seen seen;
        // The bytes are no real picture. They only have to reach the agent unchanged, which the
        // last check compares.
        const ImageInputs images{ImageInput{QByteArray("png"), QStringLiteral("image/png"), QUrl()}};
        const AnswerRecord answer = AnswersRig::wait(
            AskPipeline::fastFirst(AskPipeline::Runners{fast, agent, std::make_shared<EventLog>(env.root())},
                                   seen.prompt(), images, seen.status(), seen.update()));
        // Counts as searched although no marker was seen, because the agent gave the answer. With
        // no fast pass to switch from, there is no searching status either.
        QVERIFY(answer.searched);
        QCOMPARE(seen.fastPrompts, 0);
        QCOMPARE(seen.statuses, QStringList());
        QCOMPARE(agent->seen->size(), 1);
        QCOMPARE(agent->seen->first(), images);
    }

    void firstWordsLimitFollowsTheProvider_data() {
        QTest::addColumn<QString>("provider");
        // In seconds: how long a runner may take to begin its answer before the fallback steps in.
        QTest::addColumn<double>("within");
        QTest::newRow("none") << "" << 45.0;
        QTest::newRow("claude code") << "claudeCode" << 45.0;
        QTest::newRow("cursor") << "cursor" << 45.0;
        QTest::newRow("openai") << "openai" << 20.0;
    }
    void firstWordsLimitFollowsTheProvider() {
        QFETCH(QString, provider);
        QFETCH(double, within);
        AnswersRig rig;
        // Set before build(), so the model finds the provider when it comes up. The empty row
        // leaves the setting untouched to cover the case with none chosen.
        if (!provider.isEmpty())
            Settings::setValue(QStringLiteral("aiProvider"), provider);
        AppModel &model = rig.build();
        auto chat = std::dynamic_pointer_cast<const ResilientRunner>(model.askPipeline()->resilientRunner(Purpose::Chat));
        // The cast gives null for any other kind of runner, so this check must come before the
        // limit is read.
        QVERIFY(chat && chat->fallback);
        QCOMPARE(chat->firstWordsWithin, within);
        // Hints get a resilient runner too, but one with no second runner to fall back on.
        auto hints = std::dynamic_pointer_cast<const ResilientRunner>(model.askPipeline()->resilientRunner(Purpose::Hints));
        QVERIFY(hints && !hints->fallback);
    }

    // Nothing changes for a blank question, a running answer or a file still being read.
    void guardsChangeNothing_data() {
        QTest::addColumn<QString>("question");
        QTest::addColumn<int>("draft"); // -1 none, else a status
        QTest::addColumn<bool>("chatting");
        QTest::newRow("blank") << " \n\t " << -1 << false;
        // One unfinished file holds back even a proper question.
        QTest::newRow("file still processing") << "What is this?" << int(ChatAttachment::Status::Processing) << false;
        QTest::newRow("answer running") << "What is this?" << -1 << true;
        // A failed file does not count as something to ask about, so the question is as empty as
        // without it. Compare imageTypeFromContent, where a ready file alone is enough.
        QTest::newRow("blank with only a failed file") << "" << int(ChatAttachment::Status::Failed) << false;
    }
    void guardsChangeNothing() {
        QFETCH(QString, question);
        QFETCH(int, draft);
        QFETCH(bool, chatting);
        AnswersRig rig;
        // A provider is set up so that the notice for a missing one cannot be what stops the
        // question.
        rig.withCompatibleProvider();
        AppModel &model = rig.build();
        AskChat &chat = *model.askChat();
        if (draft >= 0) {
            ChatAttachment a;
            a.id = JSON::newUUID();
            a.status = ChatAttachment::Status(draft);
            chat.setChatDraft({a});
        }
        // Set by hand with no answer behind it; the guard looks only at this state.
        chat.setChatting(chatting);
        model.askPipeline()->ask(question);
        // Checked right after the call, without running the event loop. The draft must survive
        // too, so that nothing the user attached is lost.
        QVERIFY(chat.chat().empty());
        QCOMPARE(chat.chatDraft().size(), size_t(draft >= 0 ? 1 : 0));
        QVERIFY(!model.settings()->firstRunDone(QStringLiteral("ask")));
    }

    void notConfiguredShowsTheSetUpNotice() {
        // No provider is set up on this rig, which is the whole case.
        AnswersRig rig;
        AppModel &model = rig.build();
        AskChat &chat = *model.askChat();
        ChatAttachment ready;
        ready.id = JSON::newUUID();
        ready.status = ChatAttachment::Status::Ready;
        chat.setChatDraft({ready});
        model.askPipeline()->ask(QStringLiteral("When is the launch?"));
        QCOMPARE(chat.chat().size(), size_t(1));
        QCOMPARE(chat.chat()[0].role, Role::Assistant);
        QCOMPARE(chat.chat()[0].text, QStringLiteral("Connect an AI first (Profile & Settings › AI)."));
        // The draft stays, so the same file can be sent once an AI is connected. The notice is
        // shown but not written to disk.
        QCOMPARE(chat.chatDraft().size(), size_t(1));
        QVERIFY(!chat.chatting());
        QVERIFY(!QFile::exists(rig.env().path(QStringLiteral("chat.json"))));
        // Reaching the notice counts as having used Ask, unlike the guards above, which leave this
        // mark unset.
        QVERIFY(model.settings()->firstRunDone(QStringLiteral("ask")));
    }

    void answerStreamsIntoTheChatAndIsSavedOnce() {
        AnswersRig rig;
        rig.withCompatibleProvider();
        rig.fast->state->stream.push_back(Reply::streamed(
            QStringLiteral("In May.\n<remember>\n- The launch moved to May\n- Ann owns billing\n</remember>"), {3, 7}, 5));
        AppModel &model = rig.build();
        LearnedMemory memory;
        // Ends with a full stop while the reply's line has none. The two must still count as the
        // same fact, or it would be remembered twice.
        memory.remember({QStringLiteral("Ann owns billing.")}, QStringLiteral("Planning"), model.now());
        model.memory()->setLearned(memory);
        AskChat &chat = *model.askChat();
        chat.setChat({ChatLine(JSON::newUUID(), Role::User, QStringLiteral("earlier"), model.now(), std::nullopt)});
        QSignalSpy chatting(&chat, &AskChat::chattingChanged);
        model.askPipeline()->ask(QStringLiteral("  Who owns billing, and when is the launch?  "), std::nullopt);
        // At once: the message and the running state (the answer line follows the
        // memory notes, here at hand), nothing on disk.
        QCOMPARE(chat.chat()[1].role, Role::User);
        QCOMPARE(chat.chat()[1].text, QStringLiteral("Who owns billing, and when is the launch?"));
        QVERIFY(chat.chatting());
        QVERIFY(chat.chatDraft().empty());
        QVERIFY(!QFile::exists(rig.env().path(QStringLiteral("chat.json"))));
        QVERIFY(answered(model));
        // One change when the answer starts and one when it ends; more would mean the running
        // state flickered.
        QCOMPARE(chatting.size(), 2);
        QCOMPARE(chat.chat().size(), size_t(3));
        QCOMPARE(chat.chat()[2].text, QStringLiteral("In May."));
        // Only the fact memory does not hold yet.
        QCOMPARE(chat.chat()[2].remembered, std::optional<QStringList>(QStringList{"The launch moved to May"}));
        QVERIFY(!chat.chatStatus());
        const std::vector<ChatLine> saved = chatOf(rig);
        QCOMPARE(saved.size(), size_t(3));
        QCOMPARE(saved[2].text, QStringLiteral("In May."));
        QCOMPARE(saved[2].remembered, chat.chat()[2].remembered);
        // The history the prompt got is the chat before the question.
        const QString prompt = rig.fast->state->streamPrompts.value(0);
        QVERIFY(prompt.contains(QStringLiteral("earlier")));
        // The fast prompt has to name the marker, as that is how the fast model is told what to
        // reply when it cannot answer.
        QVERIFY(prompt.contains(ChatContext::searchMarker));
    }

    void agentFailureEndsInTheErrorLine() {
        AnswersRig rig;
        rig.withCompatibleProvider();
        // The marker hands the question to the agent, whose error is then the one the user sees.
        rig.fast->state->stream.push_back(Reply::ok(QStringLiteral("[[SEARCH]]")));
        rig.smart->state->stream.push_back(Reply::error(QStringLiteral("The model is down")));
        AppModel &model = rig.build();
        model.askPipeline()->ask(QStringLiteral("What did the wiki say?"));
        QVERIFY(answered(model));
        AskChat &chat = *model.askChat();
        QCOMPARE(chat.chat().back().text, AskPipeline::failedPrefix + QStringLiteral("The model is down"));
        QVERIFY(!chat.chatStatus());
        // The error line is saved like an answer, so the file holds the question and the failure.
        QCOMPARE(chatOf(rig).size(), size_t(2));
    }

    void documentRequestIsFiled() {
        AnswersRig rig;
        rig.withCompatibleProvider();
        // Scripted on the smart runner only: a document request goes there directly.
        rig.smart->state->stream.push_back(Reply::ok(QStringLiteral("# Launch deck\n\n---\n\nMay")));
        AppModel &model = rig.build();
        model.askPipeline()->ask(QStringLiteral("Make slides about the launch plan"));
        QVERIFY(answered(model));
        QVERIFY(rig.fast->state->streamPrompts.isEmpty()); // no fast pass
        const std::vector<ChatLine> &lines = model.askChat()->chat();
        QCOMPARE(lines.size(), size_t(3));
        QCOMPARE(lines[2].text, QStringLiteral("Saved to Artifacts as “Launch deck”."));
        // The kind follows from the word slides in the question, while the title comes from the
        // reply's heading, as the question says "launch plan" and not "Launch deck".
        QCOMPARE(model.data()->archive().front().kind, ArchiveItem::Kind::Presentation);
        QCOMPARE(model.data()->archive().front().title, QStringLiteral("Launch deck"));
        // As a task request it is an ordinary question.
        rig.fast->state->stream.push_back(Reply::ok(QStringLiteral("Sure.")));
        // The last argument marks the same words as a task request. The archive then stays at one
        // item and the fast pass runs for the first time.
        model.askPipeline()->ask(QStringLiteral("Make slides about the launch plan"), std::nullopt, true);
        QVERIFY(answered(model));
        QCOMPARE(model.data()->archive().size(), size_t(1));
        QCOMPARE(rig.fast->state->streamPrompts.size(), 1);
    }

    void taskUpdateRewordsTheTask() {
        AnswersRig rig;
        rig.withCompatibleProvider();
        const QString block = QStringLiteral("Done.\n<task-update>\ntitle: Send the deck to Ann\n</task-update>");
        rig.fast->state->stream.push_back(Reply::ok(block));
        // Queued twice, once for each of the two questions below.
        rig.fast->state->stream.push_back(Reply::ok(block));
        AppModel &model = rig.build();
        WorkItem task;
        task.id = JSON::newUUID();
        task.title = QStringLiteral("Send the deck");
        task.createdAt = model.now();
        model.data()->setWorkItems({task});
        // Ties the chat to the task; the update block itself names none, only the new title.
        model.askChat()->setChatTaskID(task.id);
        model.askPipeline()->ask(QStringLiteral("It goes to Ann"));
        QVERIFY(answered(model));
        QCOMPARE(model.data()->workItems()[0].title, QStringLiteral("Send the deck to Ann"));
        QCOMPARE(model.askChat()->chat().back().taskUpdated, std::optional<QString>("Send the deck to Ann"));
        QCOMPARE(model.askChat()->chat().back().text, QStringLiteral("Done."));
        // The same block again changes nothing.
        model.askPipeline()->ask(QStringLiteral("Yes, Ann"));
        QVERIFY(answered(model));
        // The title already matches, so the line carries no update mark and the log still has a
        // single entry.
        QVERIFY(!model.askChat()->chat().back().taskUpdated);
        QCOMPARE(rig.log().count(QStringLiteral("task reworded from chat: Send the deck → Send the deck to Ann")), 1);
    }

    // The media type comes from the file's bytes, not its name.
    void imageTypeFromContent() {
        AnswersRig rig;
        rig.withCompatibleProvider();
        auto images = std::make_shared<ImageRunner>();
        // The same runner serves each purpose, so the pictures are recorded whichever one the
        // pipeline asks for.
        rig.runnerFor = [images](Purpose) { return images; };
        AppModel &model = rig.build();
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(Qt::red);
        std::optional<ChatAttachment> pasted = AttachmentProcessor::importImage(picture, model.folder());
        QVERIFY(pasted);
        // Dropping four characters removes the dot and a three-letter ending, so a name ending in
        // .png now ends in .jpg while the bytes stay PNG.
        const QString renamed = pasted->path.chopped(4) + QStringLiteral(".jpg");
        QVERIFY(QFile::rename(pasted->path, renamed));
        pasted->path = renamed;
        // Ready as it is (processing would re-encode it as a JPEG).
        pasted->status = ChatAttachment::Status::Ready;
        model.askChat()->setChatDraft({*pasted});
        model.askPipeline()->ask(QString());
        QVERIFY(answered(model));
        // With no typed text but a ready file, the question is replaced by a fixed one, so the
        // chat does not show an empty line.
        QCOMPARE(model.askChat()->chat()[0].text, AskPipeline::attachmentsOnlyQuestion);
        QCOMPARE(images->seen->size(), 1);
        QCOMPARE(images->seen->first().size(), 1);
        QCOMPARE(images->seen->first()[0].mediaType, QStringLiteral("image/png"));
    }

    // The real client: the marker split across events, tags across chunks.
    void realClientOverServerSentEvents() {
        test::LoopbackServer http;
        // The first response answers the fast pass. Neither event holds the whole marker, so it is
        // recognised only once the pieces are joined.
        http.enqueue(test::ScriptedResponse::events({delta("[[SEA"), delta("RCH]]"), done()}, 5));
        // The second response answers the agent. The opening tag is cut in two, and neither half
        // may be left in the shown text.
        http.enqueue(test::ScriptedResponse::events(
            {delta("The roadmap is in Jira.\n<conn"), delta("ect>Jira</connect>"), done()}, 5));
        AnswersRig rig;
        rig.withCompatibleProvider(http.url(QStringLiteral("/v1")).toString());
        // With false the scripted runners stay out and the model talks to the loopback server
        // through its own client.
        AppModel &model = rig.build(false);
        QSignalSpy texts(model.askChat(), &AskChat::chatChanged);
        model.askPipeline()->ask(QStringLiteral("Where is the roadmap?"));
        QVERIFY(answered(model));
        const ChatLine &answer = model.askChat()->chat().back();
        QCOMPARE(answer.text, QStringLiteral("The roadmap is in Jira."));
        QCOMPARE(answer.connect, std::optional<QStringList>(QStringList{"Jira"}));
        QCOMPARE(http.requests().size(), 2);
        // The model names in the two request bodies prove the order: fast tier first, smart tier
        // after the marker.
        QVERIFY(http.requests()[0].body.contains("fast-model"));
        QVERIFY(http.requests()[1].body.contains("smart-model"));
    }

    // Whatever is typed is kept as typed; whatever comes back ends the
    // answer, clears the running state and is saved once.
    void oddQuestionsAndReplies_data() {
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("fastReply");
        QTest::addColumn<QString>("agentReply");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("remembered");
        const QString rtl = QStringLiteral("متى يبدأ الإطلاق؟ ‏When?");
        const QString emoji = QStringLiteral("Launch 🚀 in May? 👩🏽‍💻");
        // 4 characters times 262,144 is 1,048,576. The trailing space is trimmed because ask()
        // trims as well, and the test compares the stored question exactly.
        QTest::newRow("1 MB question") << QStringLiteral("why ").repeated(256 * 1024).trimmed() << "Because." << "" << "Because." << 0;
        QTest::newRow("right to left") << rtl << "في مايو." << "" << "في مايو." << 0;
        QTest::newRow("emoji") << emoji << "Yes 🚀" << "" << "Yes 🚀" << 0;
        // The agent's reply is its answer, whatever it holds.
        QTest::newRow("endless marker from both") << "Where?" << endlessMarker() << endlessMarker() << endlessMarker() << 0;
        QTest::newRow("a hundred facts") << "Note these" << hundredFacts() << "" << "Noted." << 5; // at most five are taken
        QTest::newRow("HTML") << "Show me" << "<b>Bold</b> <script>alert(1)</script>" << ""
                              << "<b>Bold</b> <script>alert(1)</script>" << 0;
    }
    void oddQuestionsAndReplies() {
        QFETCH(QString, question);
        QFETCH(QString, fastReply);
        QFETCH(QString, agentReply);
        QFETCH(QString, shown);
        QFETCH(int, remembered);
        AnswersRig rig;
        rig.withCompatibleProvider();
        rig.fast->state->stream.push_back(Reply::ok(fastReply));
        // Rows without an agent reply must be settled by the fast pass, so the smart runner gets
        // nothing to say.
        if (!agentReply.isEmpty())
            rig.smart->state->stream.push_back(Reply::ok(agentReply));
        AppModel &model = rig.build();
        model.askPipeline()->ask(question);
        QVERIFY(answered(model));
        const AskChat &chat = *model.askChat();
        QVERIFY(!chat.chatStatus());
        QCOMPARE(chat.chat().size(), size_t(2));
        QCOMPARE(chat.chat()[0].text, question);
        const ChatLine &answer = chat.chat()[1];
        QCOMPARE(answer.text, shown);
        // A line without remembered facts holds nullopt and not an empty list; value_or makes both
        // count as 0.
        QCOMPARE(answer.remembered.value_or(QStringList()).size(), remembered);
        const std::vector<ChatLine> saved = chatOf(rig);
        QCOMPARE(saved.size(), size_t(2));
        QCOMPARE(saved[0].text, question);
        QCOMPARE(saved[1].text, answer.text);
    }

    // An empty reply is retried once, then taken as a failed fast pass.
    void realClientEmptyReplySearches() {
        test::LoopbackServer http;
        // Two empty streams use up the first try and the retry of the fast pass; the third
        // response is the agent's. Hence three requests, the last one naming the smart model.
        http.enqueue(test::ScriptedResponse::events({done()}));
        http.enqueue(test::ScriptedResponse::events({done()}));
        http.enqueue(test::ScriptedResponse::events({delta("From the agent."), done()}));
        AnswersRig rig;
        rig.withCompatibleProvider(http.url(QStringLiteral("/v1")).toString());
        AppModel &model = rig.build(false);
        model.askPipeline()->ask(QStringLiteral("Where is the roadmap?"));
        QVERIFY(answered(model));
        QCOMPARE(model.askChat()->chat().back().text, QStringLiteral("From the agent."));
        QCOMPARE(http.requests().size(), 3);
        QVERIFY(http.requests()[2].body.contains("smart-model"));
        // Only the beginning is compared, as the wording of the reason is not what is tested here.
        QVERIFY(rig.log().contains(QStringLiteral("fast answer failed, searching instead: ")));
    }

    // The prompt's org chart is the one the model holds, not a fresh read of the file.
    void promptCarriesTheModelsOrgChart() {
        AnswersRig rig;
        rig.withCompatibleProvider();
        rig.fast->state->stream.push_back(Reply::ok(QStringLiteral("Boss Person.")));
        AppModel &model = rig.build();
        const QString csv = rig.env().tempDir() + QStringLiteral("/org.csv");
        QFile file(csv);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The manager column refers to people by name. Boss Person has none and so stands at the
        // top.
        file.write("name,title,email,manager\nBoss Person,CEO,boss@example.com,\n"
                   "Dana Reyes,Engineer,dana@example.com,Boss Person\n"
                   "Lee Park,Designer,lee@example.com,Boss Person\n");
        file.close();
        QVERIFY(AnswersRig::wait(model.people()->importOrgChart(csv)));
        // Removing the file leaves the model's own copy as the only source. The check on the
        // removal also proves that the import had written the file.
        QVERIFY(QFile::remove(rig.env().path(QStringLiteral("org.json"))));
        model.askPipeline()->ask(QStringLiteral("Who does Dana Reyes report to?"));
        QVERIFY(answered(model));
        const QString prompt = rig.fast->state->streamPrompts.value(0);
        QVERIFY2(prompt.contains(QStringLiteral("ORG CHART")) && prompt.contains(QStringLiteral("Dana Reyes")),
                 qPrintable(prompt.right(2000)));
    }

    void realClientFailureAndStall_data() {
        QTest::addColumn<bool>("stall");
        QTest::newRow("HTTP 500") << false;
        QTest::newRow("agent stalls, the fast tier answers") << true;
    }
    void realClientFailureAndStall() {
        QFETCH(bool, stall);
        // Set before the model is built and the question asked, so the short limits hold for the
        // whole run.
        AskPipelineTestSeam::setTimeScale(0.02); // 20 s → 0.4 s
        test::LoopbackServer http;
        http.enqueue(test::ScriptedResponse::events({delta("[[SEARCH]]"), done()}));
        if (stall) {
            // A line starting with a colon is a comment in server-sent events: the connection is
            // alive, but no words of an answer have come.
            test::ScriptedResponse silent = test::ScriptedResponse::events({": waiting\n\n"});
            // The connection then stays open and silent, so only the first-words limit can end the
            // wait. The next queued response serves the fallback.
            silent.stallAfterChunks = true;
            http.enqueue(silent);
            http.enqueue(test::ScriptedResponse::events({delta("From the fast tier."), done()}));
        } else {
            // The agent's request fails outright instead, and the question must end in the error
            // line.
            http.enqueue(test::ScriptedResponse::json(R"({"error":{"message":"upstream broke"}})", 500));
        }
        AnswersRig rig;
        rig.withCompatibleProvider(http.url(QStringLiteral("/v1")).toString());
        AppModel &model = rig.build(false);
        model.askPipeline()->ask(QStringLiteral("Where is the roadmap?"));
        QVERIFY(answered(model));
        // For the failure only the prefix and some text after it are required; the client decides
        // the exact wording.
        const QString text = model.askChat()->chat().back().text;
        if (stall)
            QCOMPARE(text, QStringLiteral("From the fast tier."));
        else
            QVERIFY2(text.startsWith(AskPipeline::failedPrefix) && text.size() > AskPipeline::failedPrefix.size(),
                     qPrintable(text));
        QVERIFY(!model.askChat()->chatStatus());
    }
};

// No GUI application is created; the one picture used is a QImage, which can do without. The moc
// include below is needed because the Q_OBJECT class is defined in this source file and not in a
// header.
DODUVADIV_TEST_GUILESS_MAIN(TestAskPipeline)
#include "tst_askpipeline.moc"
