// The Ask conversation: its state and file, draft attachments (real files),
// filed conversations, remembered facts and ratings.
#include "support/TestMain.h"
#include "support/AnswersRig.h"

#include "model/ask/AttachmentProcessor.h"

#include "base/JSON.h"
#include "memory/OrgChartStore.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using namespace doduvadiv;
using test::AnswersRig;
using Role = ChatLine::Role;

namespace {
// The default date has whole seconds, the precision of the chat file, so a line keeps its date
// through saving and loading. Each call makes a new id: to pass the same line twice, keep the
// object.
ChatLine line(Role role, const QString &text, const QDateTime &date = QDateTime(QDate(2026, 3, 4), QTime(9, 30, 15), Qt::UTC)) {
    return ChatLine(JSON::newUUID(), role, text, date, std::nullopt);
}
ChatAttachment attachment(ChatAttachment::Status status) {
    ChatAttachment a;
    a.id = JSON::newUUID();
    a.name = QStringLiteral("a.txt");
    a.status = status;
    return a;
}
// An existing file of that name is replaced. The file is closed when the function returns, so the
// bytes are on disk before the path is used.
QString writeFile(const QString &dir, const QString &name, const QByteArray &bytes) {
    const QString path = dir + QLatin1Char('/') + name;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}
// The boss is one of the members, so the loop starts at 1: orgChartCSV(42) is the boss and 41
// people reporting to them. The boss's own manager is left empty.
QByteArray orgChartCSV(int members) {
    QByteArray csv = "name,title,email,manager\n";
    csv += "Boss Person,CEO,boss@example.com,\n";
    for (int i = 1; i < members; ++i)
        csv += QStringLiteral("Person %1,Engineer,p%1@example.com,Boss Person\n").arg(i).toUtf8();
    return csv;
}
// Chat files that do not hold a list of chat lines (kept out of the class for moc).
std::vector<std::pair<const char *, QByteArray>> unreadableChats() {
    // Four ways to fail: no bytes, valid JSON of the wrong shape, JSON that stops midway, and a
    // list whose one line is complete but for its id. The last shows that a single bad line is
    // enough to make the file unreadable.
    return {{"empty", QByteArray()},
            {"an object", QByteArray("{\"id\":\"x\"}")},
            {"truncated", QByteArray("[{\"id\":\"6F0E2C1A-")},
            {"bad UUID", QByteArray("[{\"id\":\"nope\",\"role\":\"user\",\"text\":\"t\",\"date\":\"2026-03-04T09:30:15Z\"}]")}};
}
// A chat file of about 10 MB: 2,000 lines of 5,000 characters.
QByteArray bigChat() {
    // The texts alone are 2,000 × 5,000 = 10,000,000 bytes, since each letter is one byte; ids,
    // roles and dates push the file above the size the test asks for. The letter changes with the
    // line, so a mixed-up order would show.
    QJsonArray lines;
    for (int i = 0; i < 2000; ++i)
        lines.append(ChatLine(JSON::newUUID(), i % 2 ? ChatLine::Role::Assistant : ChatLine::Role::User,
                              QString(5000, QLatin1Char('a' + i % 26)),
                              QDateTime(QDate(2026, 3, 4), QTime(9, 30, 15), Qt::UTC), std::nullopt)
                         .toJson());
    return QJsonDocument(lines).toJson(QJsonDocument::Compact);
}
// Shows the start of a reply, then keeps the answer waiting long past the test's checks.
class StallingRunner : public LLMRunner {
public:
    using LLMRunner::run;
    QCoro::Task<QString> run(QString, LLMMode, CancelToken) const override { co_return QString(); }
    QCoro::Task<QString> stream(QString, LLMMode, ImageInputs, StreamHandler onEvent, CancelToken cancel) const override {
        // These first words are what retiringMidAnswerSavesTheChat waits for and later finds in
        // the file.
        onEvent(StreamEvent::text(QStringLiteral("In Ma")));
        // Twenty seconds, twice as long as that test waits for the first words, so the answer is
        // still open when the model is retired. The pause is given the run's cancel token.
        auto wait = sleepFor(std::chrono::seconds(20), cancel);
        co_await std::move(wait);
        co_return QStringLiteral("In May.");
    }
};
// Waits until no draft attachment is processing.
bool processed(AskChat &chat) {
    // Keeps the event loop turning so that background reading can report back. Gives false after
    // 30 seconds, and true at once when nothing is being processed, so call it after the files
    // were added.
    return QTest::qWaitFor([&] { return !chat.draftIsProcessing(); }, 30000);
}
} // namespace

// Each test has its own rig and therefore its own files. A restart is played by retiring the model
// and building another on the same rig, which then reads what the first one wrote. An AskChat
// reference belongs to the model it came from and must be fetched again after such a rebuild.
class TestAskChat : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void writesNotifyOnlyOnChange() {
        AnswersRig rig;
        AskChat &chat = *rig.build().askChat();
        QSignalSpy status(&chat, &AskChat::chatStatusChanged);
        // The status is empty to begin with, so clearing it changes nothing and no signal is sent.
        chat.setChatStatus(std::nullopt);
        QCOMPARE(status.size(), 0);
        chat.setChatStatus(QStringLiteral("Searching your tools…"));
        chat.setChatStatus(QStringLiteral("Searching your tools…"));
        QCOMPARE(status.size(), 1);
        chat.setChatStatus(std::nullopt);
        QCOMPARE(status.size(), 2);

        QSignalSpy lines(&chat, &AskChat::chatChanged);
        // Kept in a variable because line() makes new ids: building the two lines afresh for the
        // second call would be a change.
        const std::vector<ChatLine> two = {line(Role::User, "q"), line(Role::Assistant, "a")};
        chat.setChat(two);
        chat.setChat(two);
        QCOMPARE(lines.size(), 1);
        // Neither the same text nor an unknown id may notify, so the count stays at 1 until the
        // text of an existing line really changes.
        chat.setChatText(QStringLiteral("a"), two[1].id); // same text
        chat.setChatText(QStringLiteral("b"), JSON::newUUID()); // no such line
        QCOMPARE(lines.size(), 1);
        chat.setChatText(QStringLiteral("b"), two[1].id);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(chat.chat()[1].text, QStringLiteral("b"));
    }

    void draftIsProcessing_data() {
        QTest::addColumn<QList<int>>("statuses");
        QTest::addColumn<bool>("processing");
        QTest::newRow("empty") << QList<int>{} << false;
        // The numbers are the values of ChatAttachment::Status: 0 processing, 1 ready, 2 failed.
        // Reordering that enum would change what these rows test.
        QTest::newRow("processing and ready") << QList<int>{0, 1} << true;
        // A failed attachment counts as finished; otherwise one bad file would keep the draft
        // processing for good.
        QTest::newRow("ready and failed") << QList<int>{1, 2} << false;
    }
    void draftIsProcessing() {
        QFETCH(QList<int>, statuses);
        QFETCH(bool, processing);
        AnswersRig rig;
        AskChat &chat = *rig.build().askChat();
        std::vector<ChatAttachment> draft;
        for (int s : statuses)
            draft.push_back(attachment(ChatAttachment::Status(s)));
        chat.setChatDraft(draft);
        QCOMPARE(chat.draftIsProcessing(), processing);
    }

    void savedCompactWithWholeSecondsAndReadBack() {
        AnswersRig rig;
        QString scope = JSON::newUUID();
        {
            // The block ends the life of this reference together with the model it belongs to.
            AskChat &chat = *rig.build().askChat();
            // The 750 milliseconds are there to be dropped: 09:30:15.750 is written as 09:30:15,
            // cut and not rounded up. The text has an emoji and Arabic letters to show that they
            // survive the file.
            ChatLine q = line(Role::User, QStringLiteral("When is the launch? 🚀 متى"),
                              QDateTime(QDate(2026, 3, 4), QTime(9, 30, 15, 750), Qt::UTC));
            chat.setChat({q, line(Role::Assistant, "In May.")});
            chat.setChatScope(scope);
            chat.saveChat();
            rig.model->retire();
        }
        const QByteArray bytes = rig.env().readFile(QStringLiteral("chat.json"));
        // Compact JSON has no line breaks between its elements, and neither text contains one.
        QVERIFY(!bytes.contains('\n'));
        QVERIFY(bytes.contains("\"2026-03-04T09:30:15Z\""));
        AppModel &again = rig.build();
        QCOMPARE(again.askChat()->chat().size(), size_t(2));
        QCOMPARE(again.askChat()->chat()[0].date, QDateTime(QDate(2026, 3, 4), QTime(9, 30, 15), Qt::UTC));
        QCOMPARE(again.askChat()->chat()[0].text, QStringLiteral("When is the launch? 🚀 متى"));
        // The scope was set before saving, yet a new start begins without one.
        QVERIFY(!again.askChat()->chatScope());
    }

    // An unreadable file starts an empty chat and is kept aside before the first save.
    void unreadableFileIsKeptAside_data() {
        QTest::addColumn<QByteArray>("content");
        for (const auto &[name, content] : unreadableChats())
            QTest::newRow(name) << content;
    }
    void unreadableFileIsKeptAside() {
        QFETCH(QByteArray, content);
        AnswersRig rig;
        // Written before the model is built, because that is when the chat is read.
        rig.env().writeFile(QStringLiteral("chat.json"), content);
        AskChat &chat = *rig.build().askChat();
        QVERIFY(chat.chat().empty());
        // The file is replaced only by a save, so one line is added and saved to bring about the
        // moment when the old bytes must be moved aside.
        chat.appendLine(line(Role::User, "q"));
        chat.saveChat();
        const QStringList aside = QDir(rig.env().root()).entryList({QStringLiteral("chat.json.unreadable-*")});
        // Checked before first() is used. The search is by pattern, as the end of the name is not
        // known here. The row with an empty file expects a copy as well, although there is nothing
        // in it.
        QCOMPARE(aside.size(), 1);
        QCOMPARE(rig.env().readFile(aside.first()), content);
        QVERIFY(rig.log().contains(QStringLiteral("error: chat.json was unreadable, kept as ")));
        // The new file holds just the added line; nothing was rescued from the unreadable one.
        QCOMPARE(JSON::readFile(rig.env().path(QStringLiteral("chat.json"))).document.array().size(), 1);
    }

    // A 10 MB file is read whole and saved back whole; cut short, it is kept aside.
    void bigFileLoadsOrIsKeptAside_data() {
        QTest::addColumn<bool>("cut");
        QTest::newRow("whole") << false;
        QTest::newRow("cut short") << true;
    }
    void bigFileLoadsOrIsKeptAside() {
        QFETCH(bool, cut);
        AnswersRig rig;
        QByteArray content = bigChat();
        QVERIFY(content.size() > 10'000'000);
        // Cutting 100 bytes removes the closing bracket and part of the last line. Nearly all
        // lines are still intact, but the whole is no longer valid JSON.
        if (cut)
            content.chop(100);
        rig.env().writeFile(QStringLiteral("chat.json"), content);
        AskChat &chat = *rig.build().askChat();
        // All or nothing: the cut file gives an empty chat, not the 1,999 lines that could still
        // be read.
        QCOMPARE(chat.chat().size(), size_t(cut ? 0 : 2000));
        chat.appendLine(line(Role::User, "q"));
        chat.saveChat();
        const QStringList aside = QDir(rig.env().root()).entryList({QStringLiteral("chat.json.unreadable-*")});
        QCOMPARE(aside.size(), cut ? 1 : 0);
        if (cut)
            QCOMPARE(rig.env().readFile(aside.first()), content);
        const QJsonArray saved = JSON::readFile(rig.env().path(QStringLiteral("chat.json"))).document.array();
        // A whole file keeps its 2,000 lines and gains the new one; after a cut file, the new line
        // stands alone.
        QCOMPARE(saved.size(), cut ? 1 : 2001);
        // Index 1999 is the last of the old lines. 1999 = 76 × 26 + 23, and the letter 23 places
        // after "a" is "x".
        if (!cut)
            QCOMPARE(saved[1999].toObject()[QStringLiteral("text")].toString(), QString(5000, QLatin1Char('x')));
    }

    // Retiring the model while an answer is written keeps the chat as it
    // stands in the model's own file; with no answer running nothing is written.
    void retiringMidAnswerSavesTheChat() {
        AnswersRig rig;
        rig.withCompatibleProvider();
        const auto stalling = std::make_shared<StallingRunner>();
        // The same stalling runner answers for every purpose. It is set before the build so that
        // the model gets it.
        rig.runnerFor = [stalling](Purpose) -> LLMRunnerPtr { return stalling; };
        AppModel &model = rig.build();
        // First the case without an answer: this model is retired before anything was asked, so
        // there must be no file.
        model.retire();
        QVERIFY(!QFile::exists(rig.env().path(QStringLiteral("chat.json"))));
        // A fresh model for the second half. The reference named model is not used after this
        // point.
        rig.build();
        AskChat &chat = *rig.model->askChat();
        rig.model->askPipeline()->ask(QStringLiteral("When is the launch?"));
        // Two lines, the question and the answer begun so far. Only when the partial text is in
        // place is there something unfinished to retire.
        QVERIFY(QTest::qWaitFor([&] { return chat.chat().size() == 2 && chat.chat()[1].text == QStringLiteral("In Ma"); },
                                10000));
        QVERIFY(chat.chatting());
        QVERIFY(!QFile::exists(rig.env().path(QStringLiteral("chat.json")))); // one save per question, at its end
        // The answer is still waiting, so this call is what must write the file, with the text
        // that had arrived.
        rig.model->retire();
        const QJsonArray saved = JSON::readFile(rig.env().path(QStringLiteral("chat.json"))).document.array();
        QCOMPARE(saved.size(), 2);
        QCOMPARE(saved[0].toObject()[QStringLiteral("text")].toString(), QStringLiteral("When is the launch?"));
        QCOMPARE(saved[1].toObject()[QStringLiteral("text")].toString(), QStringLiteral("In Ma"));
        rig.model.reset();
    }

    void failedWriteIsLogged() {
        AnswersRig rig;
        AskChat &chat = *rig.build().askChat();
        // The temporary file's place is taken by a folder holding a file.
        QDir().mkpath(rig.env().path(QStringLiteral("chat.json.saving/x")));
        chat.appendLine(line(Role::User, "q"));
        chat.saveChat();
        // A blocked path makes the save fail whatever rights the test runs with, which taking away
        // write permission would not do for every user.
        QVERIFY2(rig.log().contains(QStringLiteral("error: couldn't save chat.json: ")), qPrintable(rig.log()));
        // A failed save costs nothing in memory: the line stays in the chat.
        QCOMPARE(chat.chat().size(), size_t(1));
    }

    void attachmentsAreCopiedAndRead() {
        AnswersRig rig;
        AskChat &chat = *rig.build().askChat();
        const QString dir = rig.env().tempDir();
        // All 256 byte values, the zero byte included. The same content goes out as blob.bin and
        // as binary.txt, and only the first is turned away, so the name decides what is taken.
        QByteArray binary;
        for (int i = 0; i < 256; ++i)
            binary.append(char(i));
        QSignalSpy draftChanges(&chat, &AskChat::chatDraftChanged);
        const QStringList notTaken = chat.addAttachments(
            {writeFile(dir, "notes.md", "Launch notes: \U0001F44D\U0001F3FD May.\n"), writeFile(dir, "blob.bin", binary),
             writeFile(dir, "latin.txt", "caf\xe9\n"), writeFile(dir, "empty.txt", ""),
             writeFile(dir, "binary.txt", binary), dir + QStringLiteral("/gone.txt"), dir});
        // Refused files are given back by name without their folder: an unsupported type, a
        // missing file and a directory. The other four are taken.
        QCOMPARE(notTaken, (QStringList{"blob.bin", "gone.txt", QFileInfo(dir).fileName()}));
        // All taken files show at once, in the order given.
        QCOMPARE(draftChanges.count(), 1);
        // Checked before the event loop runs again, so the draft shows the files while none has
        // been read yet.
        QCOMPARE(chat.chatDraft().size(), size_t(4));
        QVERIFY(chat.draftIsProcessing());
        QVERIFY(processed(chat));
        const std::vector<ChatAttachment> &draft = chat.chatDraft();
        QCOMPARE(draft[0].name, QStringLiteral("notes.md"));
        QCOMPARE(draft[0].text, QStringLiteral("Launch notes: \U0001F44D\U0001F3FD May.\n"));
        // The first eight characters of the id go before the name in the copy's path, which keeps
        // two attachments with the same file name apart.
        QVERIFY(draft[0].path.startsWith(AttachmentProcessor::directory(rig.env().root()) + QLatin1Char('/') + draft[0].id.left(8) + "-"));
        QCOMPARE(draft[1].text, QStringLiteral("café\n")); // not UTF-8: read as Latin-1
        // An empty file is accepted into the draft at first and fails only when it is read.
        QCOMPARE(draft[2].status, ChatAttachment::Status::Failed);
        QCOMPARE(draft[2].error, AttachmentProcessor::noTextFound);
        QCOMPARE(draft[3].status, ChatAttachment::Status::Ready);
        // Bytes that are not UTF-8 are read as Latin-1, where each byte is one character: 256
        // bytes, 256 characters, the zero byte among them.
        QCOMPARE(draft[3].text.size(), 256);
        // The 21 below is 14 for "Launch notes: ", 1 for the thumb, 5 for " May." and 1 for the
        // line break. Counting QString units would give 24, as the thumb and its skin tone take
        // two each.
        const QString log = rig.log();
        // Counted as the user sees characters: the thumb with its skin tone is one.
        QVERIFY(log.contains(QStringLiteral("chat attachment text ready: notes.md (21 chars)")));
        QVERIFY(log.contains(QStringLiteral("chat attachment text failed: empty.txt (0 chars)")));
    }

    // A sent file far larger than the chat file may be keeps only what the
    // prompt takes of it: the conversation still reads at the next start.
    void longAttachmentKeepsTheChatReadable() {
        AnswersRig rig;
        rig.withCompatibleProvider();
        AskChat &chat = *rig.build().askChat();
        QByteArray words;
        // Numbered lines make every part of the file different, so the comparison at the end can
        // tell that the start was kept and not some other piece.
        for (int i = 0; words.size() < 20 * 1000 * 1000; ++i)
            words += "line " + QByteArray::number(i) + '\n';
        QCOMPARE(chat.addAttachments({writeFile(rig.env().tempDir(), "server.log", words)}), QStringList());
        QVERIFY(processed(chat));
        rig.model->askPipeline()->ask(QStringLiteral("What does the log say?"));
        // Both conditions are needed: the question's line and the answer's line are there, and the
        // answer has ended, so the conversation has been saved.
        QVERIFY(QTest::qWaitFor([&] { return chat.chat().size() == 2 && !chat.chatting(); }, 20000));
        rig.model->retire();
        // Reading the chat back with a new model is the real check: a file beyond what may be read
        // would leave it empty.
        rig.build();
        const std::vector<ChatLine> &lines = rig.model->askChat()->chat();
        QCOMPARE(lines.size(), size_t(2));
        // Guards the front() below, as a line may have no attachments at all.
        QVERIFY(lines[0].attachments && lines[0].attachments->size() == 1);
        const QString kept = lines[0].attachments->front().text;
        // Exactly the limit: the file was longer, so the text is cut there and not merely
        // shortened to somewhere below it.
        QCOMPARE(kept.size(), AttachmentProcessor::keptCharacters);
        QVERIFY(QString::fromUtf8(words).startsWith(kept));
        QVERIFY2(!rig.log().contains(QStringLiteral("unreadable")), qPrintable(rig.log()));
    }

    void removedWhileProcessingStaysRemoved() {
        AnswersRig rig;
        AskChat &chat = *rig.build().askChat();
        chat.addAttachments({writeFile(rig.env().tempDir(), "a.txt", "first"),
                             writeFile(rig.env().tempDir(), "b.txt", "second")});
        // Taken before the event loop runs again, so the file is removed while it is still being
        // processed.
        const QString removed = chat.chatDraft()[0].id;
        chat.removeDraftAttachment(removed);
        // Looks at the remaining draft only, so it says nothing about the removed file; its log
        // line is waited for separately.
        QVERIFY(processed(chat));
        // The removed file's reading ends too (its line is written with its result), and puts nothing back.
        QTRY_VERIFY_WITH_TIMEOUT(rig.log().contains(QStringLiteral("chat attachment text ready: a.txt (5 chars)")), 30000);
        QCOMPARE(chat.chatDraft().size(), size_t(1));
        QCOMPARE(chat.chatDraft()[0].name, QStringLiteral("b.txt"));
    }

    // The file is gone before it is copied (the copy is made in the background,
    // after the draft shows it): that attachment fails with the reason, the
    // others are read, and asking is possible again.
    void fileGoneBeforeItIsCopied() {
        AnswersRig rig;
        AskChat &chat = *rig.build().askChat();
        const QString first = writeFile(rig.env().tempDir(), "a.txt", "first");
        QCOMPARE(chat.addAttachments({first, writeFile(rig.env().tempDir(), "b.txt", "second")}), QStringList());
        QCOMPARE(chat.chatDraft().size(), size_t(2));
        QCOMPARE(chat.chatDraft()[0].name, QStringLiteral("a.txt"));
        // Copying starts on the next turn of the event loop.
        QVERIFY(QFile::remove(first));
        QVERIFY(processed(chat));
        QCOMPARE(chat.chatDraft().size(), size_t(2));
        // The failed file keeps its place in the draft, so the user can see which one it was and
        // why.
        QCOMPARE(chat.chatDraft()[0].status, ChatAttachment::Status::Failed);
        QVERIFY(chat.chatDraft()[0].error && chat.chatDraft()[0].error->startsWith(QStringLiteral("Couldn't copy a.txt")));
        // The path was assigned in advance, but a failed copy leaves no file there.
        QVERIFY(!QFile::exists(chat.chatDraft()[0].path));
        QCOMPARE(chat.chatDraft()[1].status, ChatAttachment::Status::Ready);
        QCOMPARE(chat.chatDraft()[1].text, QStringLiteral("second"));
        QVERIFY(QFile::exists(chat.chatDraft()[1].path));
        QVERIFY(rig.log().contains(QStringLiteral("chat attachment text failed: a.txt (0 chars)")));
    }

    void orgChartAttachmentReplacesTheChart() {
        AnswersRig rig;
        AppModel &model = rig.build();
        AskChat &chat = *model.askChat();
        const QByteArray csv = orgChartCSV(42);
        // An empty result means that no file was refused.
        QVERIFY(chat.addAttachments({writeFile(rig.env().tempDir(), "org.csv", csv)}).isEmpty());
        QVERIFY(processed(chat));
        const ChatAttachment &a = chat.chatDraft()[0];
        // The note comes before the file's text, which follows whole. The number in it counts
        // people, the boss included, not lines of the file: the heading line is left out.
        QCOMPARE(a.text, QStringLiteral("[Doduvadiv saved this org chart for People: 42 people with titles and "
                                        "managers.]\n") + QString::fromUtf8(csv));
        // Read from disk with a store of its own, so this checks the saved file; the checks
        // through people() cover what the running model holds.
        const std::optional<OrgChart> stored = OrgChartStore(rig.env().path(QStringLiteral("org.json"))).load();
        QVERIFY(stored);
        QCOMPARE(stored->members.size(), size_t(42));
        // One importer: People's chart is the new one at once, named after the attachment.
        QVERIFY(model.people()->orgChart());
        QCOMPARE(model.people()->orgChart()->members.size(), size_t(42));
        QCOMPARE(model.people()->orgChart()->source, QStringLiteral("org.csv"));
        QVERIFY(rig.log().contains(QStringLiteral("org chart imported: 42 people from org.csv")));
        // The logged count is that of the file without the note in front of it. The CSV is plain
        // ASCII, so its size in bytes is also its number of characters.
        QVERIFY(rig.log().contains(QStringLiteral("chat attachment text ready: org.csv (%1 chars)").arg(csv.size())));
    }

    void filingKeepsOneCopyOfEachConversation() {
        AnswersRig rig;
        AskChat &chat = *rig.build().askChat();
        // A conversation without a question from the user is not worth filing, so the list stays
        // empty.
        chat.setChat({line(Role::Assistant, "Connect an AI first (Profile & Settings › AI).")});
        chat.keepCurrentChat();
        QVERIFY(chat.pastChats().empty());
        // 51 conversations against a limit of 50: numbers 0 to 50 are filed, newest first, and
        // number 0 drops out. Each round makes lines with new ids, so each counts as a
        // conversation of its own.
        for (int i = 0; i < 51; ++i) {
            chat.setChat({line(Role::User, QStringLiteral("question %1").arg(i)), line(Role::Assistant, "a")});
            chat.keepCurrentChat();
        }
        QCOMPARE(chat.pastChats().size(), size_t(50));
        QCOMPARE(chat.pastChats().front().title, QStringLiteral("question 50"));
        QCOMPARE(chat.pastChats().back().title, QStringLiteral("question 1"));
        // The same conversation again: one entry, at the front, with the longer lines.
        std::vector<ChatLine> lines = chat.chat();
        // Copied from the current chat, so the earlier lines keep their ids. The date of the new
        // line becomes the date of the filed entry.
        lines.push_back(line(Role::User, "more", QDateTime(QDate(2026, 3, 5), QTime(8, 0), Qt::UTC)));
        chat.setChat(lines);
        chat.keepCurrentChat();
        // Still 50: the longer version took the place of the shorter one and pushed nothing out.
        QCOMPARE(chat.pastChats().size(), size_t(50));
        QCOMPARE(chat.pastChats().front().lines.size(), size_t(3));
        QCOMPARE(chat.pastChats().front().date, QDateTime(QDate(2026, 3, 5), QTime(8, 0), Qt::UTC));
        // The comma runs retire() to its end before the next model is built, so the new one finds
        // the filed conversations on disk.
        AppModel &again = (rig.model->retire(), rig.build());
        QCOMPARE(again.askChat()->pastChats().size(), size_t(50));
    }

    void openingFilesTheCurrentAndDropsTheTask() {
        AnswersRig rig;
        AskChat &chat = *rig.build().askChat();
        const QString scope = JSON::newUUID();
        chat.setChat({line(Role::User, "first")});
        chat.setChatScope(scope);
        // Filed while the scope is set, so the scope is part of what openChat must bring back.
        chat.keepCurrentChat();
        const QString firstID = chat.pastChats().front().id;
        chat.setChat({line(Role::User, "second")});
        chat.setChatScope(std::nullopt);
        // A task and a draft belong to the conversation being left. Both are set here so that
        // their absence after openChat means something.
        chat.setChatTaskID(JSON::newUUID());
        chat.setChatDraft({attachment(ChatAttachment::Status::Ready)});
        chat.openChat(firstID);
        QCOMPARE(chat.chat()[0].text, QStringLiteral("first"));
        QCOMPARE(chat.chatScope(), std::optional<QString>(scope));
        QVERIFY(!chat.chatTaskID());
        QVERIFY(chat.chatDraft().empty());
        // The opened conversation leaves the list and the one that was open enters it, so the
        // number stays at 1 and no conversation is in both places.
        QCOMPARE(chat.pastChats().size(), size_t(1));
        QCOMPARE(chat.pastChats()[0].title, QStringLiteral("second"));
        // Opening saves at once: no saveChat() was called in this test.
        QVERIFY(rig.env().readFile(QStringLiteral("chat.json")).contains("first"));
        chat.openChat(JSON::newUUID()); // unknown: nothing
        QCOMPARE(chat.chat()[0].text, QStringLiteral("first"));
    }

    void askAboutStartsAScopedConversation() {
        AnswersRig rig;
        AskChat &chat = *rig.build().askChat();
        QSignalSpy wanted(&chat, &AskChat::askWanted);
        const QString meeting = JSON::newUUID();
        chat.setChat({line(Role::User, "before")});
        // The open conversation is filed and an empty one with the meeting as its scope takes its
        // place.
        chat.askAbout(meeting);
        QVERIFY(chat.chat().empty());
        QCOMPARE(chat.chatScope(), std::optional<QString>(meeting));
        QCOMPARE(chat.pastChats().size(), size_t(1));
        chat.appendLine(line(Role::User, "about it"));
        chat.askAbout(meeting); // already scoped: kept
        QCOMPARE(chat.chat().size(), size_t(1));
        // The signal is sent for the second call too, although that one leaves the conversation
        // alone.
        QCOMPARE(wanted.size(), 2);
    }

    void rememberedFactsReachMemoryAndMirn() {
        AnswersRig rig;
        rig.withMirn();
        Settings::setValue(QStringLiteral("useMirn"), true);
        AppModel &model = rig.build();
        AskChat &chat = *model.askChat();
        const ChatLine answer = line(Role::Assistant, "ok");
        chat.setChat({answer});
        // An empty list of facts leaves the mark unset, which differs from a mark holding an empty
        // list.
        chat.rememberFromChat({}, answer.id);
        QVERIFY(!chat.chat()[0].remembered);
        chat.rememberFromChat({QStringLiteral("Ann owns billing"), QStringLiteral("The launch is in May")}, answer.id);
        QCOMPARE(chat.chat()[0].remembered, std::optional<QStringList>(QStringList{"Ann owns billing", "The launch is in May"}));
        QCOMPARE(model.memory()->learned().facts.size(), size_t(2));
        // These facts come from no meeting, so a fixed name stands where the meeting's title would
        // be.
        QCOMPARE(model.memory()->learned().facts[0].meeting, AskChat::toldToAsk);
        // Memory is on disk right after the call, before the external tool has been waited for.
        QCOMPARE(MemoryStore(rig.env().path(QStringLiteral("memory.json"))).load().facts.size(), size_t(2));
        // The tool runs in the background and each fact is logged when it was saved, so two lines
        // mean that both calls are done and can be counted.
        QVERIFY(QTest::qWaitFor([&] { return rig.log().count(QStringLiteral("saved chat fact to mirn")) == 2; }, 10000));
        int remembers = 0;
        // Calls with other commands are passed over. value() gives an empty string for a missing
        // argument, so a short call fails the comparison and does not crash.
        for (const QStringList &args : rig.tools.calls())
            if (args.value(0) == QLatin1String("remember")) {
                ++remembers;
                QCOMPARE(args.value(5), QStringLiteral("chat"));
            }
        QCOMPARE(remembers, 2);
        // A line that is gone: memory only.
        chat.rememberFromChat({QStringLiteral("A third fact")}, JSON::newUUID());
        QCOMPARE(model.memory()->learned().facts.size(), size_t(3));
    }

    // Memory keeps the fact even when the tool refuses it; the refusal is logged.
    void mirnRefusingAFactIsLogged() {
        AnswersRig rig;
        rig.withMirn();
        // Set before the model is built and the fact is passed on, so the one remember call meets
        // the refusal.
        rig.tools.set("FAKE_MIRN_REMEMBER", "fail");
        Settings::setValue(QStringLiteral("useMirn"), true);
        AppModel &model = rig.build();
        const ChatLine answer = line(Role::Assistant, "ok");
        model.askChat()->setChat({answer});
        model.askChat()->rememberFromChat({QStringLiteral("Ann owns billing")}, answer.id);
        QCOMPARE(model.memory()->learned().facts.size(), size_t(1));
        // Waits for the error first; only then does the missing success line below prove anything.
        QVERIFY(QTest::qWaitFor(
            [&] { return rig.log().contains(QStringLiteral("error: couldn't save a chat fact to mirn")); }, 10000));
        QVERIFY(!rig.log().contains(QStringLiteral("saved chat fact to mirn")));
    }

    void ratingsAreKeptAndLogged() {
        AnswersRig rig;
        AskChat &chat = *rig.build().askChat();
        // An answer with no question before it, for the case where a rating has no question to
        // record.
        const ChatLine orphan = line(Role::Assistant, "hello");
        const ChatLine q = line(Role::User, "When is the launch?");
        const ChatLine a = line(Role::Assistant, "May.");
        chat.setChat({orphan, q, a});
        // An unknown id writes nothing at all: neither the ratings file nor the chat file comes
        // into being.
        chat.rate(JSON::newUUID(), ChatLine::Rating::Up, std::nullopt, std::nullopt);
        QVERIFY(!QFile::exists(rig.env().path(AnswerFeedbackStore::fileName)));
        QVERIFY(!QFile::exists(rig.env().path(QStringLiteral("chat.json"))));

        // Four ratings and four records: a changed mind and even the same rating again are each
        // added, and earlier ones are not replaced.
        chat.rate(a.id, ChatLine::Rating::Down, AnswerFeedback::Reason::TooLong, QStringLiteral("shorter"));
        chat.rate(a.id, ChatLine::Rating::Up, std::nullopt, std::nullopt);
        chat.rate(a.id, ChatLine::Rating::Up, std::nullopt, std::nullopt);
        chat.rate(orphan.id, ChatLine::Rating::Down, std::nullopt, std::nullopt);
        QCOMPARE(chat.answerFeedback().size(), size_t(4));
        // The question is the user's line before the rated answer. The orphan has none, so its
        // record holds an empty one.
        QCOMPARE(chat.answerFeedback()[0].question, QStringLiteral("When is the launch?"));
        QCOMPARE(chat.answerFeedback()[3].question, QString());
        // Clearing saves the line but records nothing.
        chat.rate(a.id, std::nullopt, std::nullopt, std::nullopt);
        QCOMPARE(chat.answerFeedback().size(), size_t(4));
        // Index 2 is the answer rated first and cleared last.
        QVERIFY(!chat.chat()[2].rating);
        QCOMPARE(rig.env().readFile(QStringLiteral("chat.json")).count("\"rating\""), 1); // the orphan's
        const QString log = rig.log();
        QCOMPARE(log.count(QStringLiteral("answer rated ")), 4);
        QVERIFY(log.contains(QStringLiteral("answer rated down (tooLong)")));
        // The file agrees with the list in memory, so the cleared rating took no record away from
        // either.
        QCOMPARE(AnswerFeedbackStore(rig.env().path(AnswerFeedbackStore::fileName)).load().size(), size_t(4));
    }

    void retryQuestion_data() {
        QTest::addColumn<int>("reason"); // -1: none
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("asked");
        const QString base = QStringLiteral("Try again: When is the launch?");
        const QString wrong = QStringLiteral("\n\nWhat was wrong with the last answer: ");
        // This reason has no text of its own, so without a note the part about what was wrong is
        // left out altogether.
        QTest::newRow("other, no note") << int(AnswerFeedback::Reason::Other) << QString() << base;
        QTest::newRow("note only") << -1 << QStringLiteral("use the plan") << base + wrong + "use the plan";
        QTest::newRow("blank note") << -1 << QStringLiteral(" \t ") << base;
        // The reason's sentence comes first, then a space, then the note.
        QTest::newRow("too long and a note")
            << int(AnswerFeedback::Reason::TooLong) << QStringLiteral("two lines")
            << base + wrong + "Answers were too long: keep them short and lead with the answer. two lines";
    }
    void retryQuestion() {
        QFETCH(int, reason);
        QFETCH(QString, note);
        QFETCH(QString, asked);
        AnswersRig rig;
        AskChat &chat = *rig.build().askChat();
        const ChatLine orphan = line(Role::Assistant, "hi");
        const ChatLine a = line(Role::Assistant, "May.");
        chat.setChat({orphan, line(Role::User, "When is the launch?"), a});
        const std::optional<AnswerFeedback::Reason> r =
            reason < 0 ? std::nullopt : std::optional<AnswerFeedback::Reason>(AnswerFeedback::Reason(reason));
        // Only an empty note becomes "none" here. The row with blanks is passed on as a note, so
        // it is retryQuestion that must see there is nothing in it.
        const std::optional<QString> n = note.isEmpty() ? std::nullopt : std::optional<QString>(note);
        QCOMPARE(chat.retryQuestion(a.id, r, n), std::optional<QString>(asked));
        // With no question before the answer there is nothing to repeat, and retry() then leaves
        // the three lines as they are.
        QVERIFY(!chat.retryQuestion(orphan.id, r, n));
        chat.retry(orphan.id, r, n); // nothing to ask
        QCOMPARE(chat.chat().size(), size_t(3));
    }

    // A retry asks again: the chat shows "Try again", the model gets the
    // question with what was wrong, and the earlier answer stays.
    void retryAsksAgain() {
        AnswersRig rig;
        rig.withCompatibleProvider();
        // The rule matches the question as retryQuestion builds it, so the reply "Early May." by
        // itself shows that this text reached the model.
        rig.fast->when(QStringLiteral("Try again: When is the launch?"), test::Reply::ok(QStringLiteral("Early May.")));
        AppModel &model = rig.build();
        AskChat &chat = *model.askChat();
        const ChatLine a = line(Role::Assistant, "May.");
        chat.setChat({line(Role::User, "When is the launch?"), a});
        chat.retry(a.id, AnswerFeedback::Reason::TooLong, QStringLiteral("one line"));
        QVERIFY(chat.chat().size() >= 3); // the question's line is added at once
        QVERIFY(QTest::qWaitFor([&] { return !chat.chatting(); }, 20000));
        // The old question and answer, then "Try again" and the new answer: nothing was replaced.
        QCOMPARE(chat.chat().size(), size_t(4));
        QCOMPARE(chat.chat()[1].text, QStringLiteral("May."));
        QCOMPARE(chat.chat()[2].role, Role::User);
        QCOMPARE(chat.chat()[2].text, AskChat::tryAgain);
        QCOMPARE(chat.chat()[3].text, QStringLiteral("Early May."));
        const QString asked = QStringLiteral("Try again: When is the launch?\n\nWhat was wrong with the last answer: "
                                             "Answers were too long: keep them short and lead with the answer. one line");
        // Exactly one streamed prompt: the retry asks the model once. It must hold the full text
        // with reason and note, which the chat itself does not show.
        const QStringList prompts = rig.fast->state->streamPrompts.filter(QStringLiteral("Try again:"));
        QCOMPARE(prompts.size(), 1);
        QVERIFY2(prompts[0].contains(asked), qPrintable(prompts[0]));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestAskChat)
#include "tst_askchat.moc"
