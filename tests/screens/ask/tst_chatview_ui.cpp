// The Ask screen on a real app model and the real model client on a loopback
// server: the start page (plain, scoped, recents), asking, the composer with
// really processed attachments, a streaming answer, and the answer's actions.
#include "support/TestMain.h"
#include "screens/ask/AskRig.h"

#include "model/ask/ChatLineModel.h"
#include "richtext/ComposerField.h"
#include "richtext/MarkdownView.h"
#include "screens/ask/AnswerActions.h"
#include "screens/ask/AttachmentChip.h"
#include "screens/ask/ChatRows.h"
#include "screens/ask/ComposerCard.h"
#include "widgets/SpringFade.h"
#include "widgets/LazyRows.h"
#include "window/MainView.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>

using namespace doduvadiv;
using namespace doduvadiv::app;
using doduvadiv::test::AskRig;
using doduvadiv::test::ReceivedRequest;
using doduvadiv::test::ScriptedResponse;
using doduvadiv::test::chatCompletionsDelta;
using doduvadiv::test::chatCompletionsReply;
using Role = ChatLine::Role;

namespace tst_chatview_ui {

// Drives the chat view with clicks, keys and drops, and checks the widgets together with the model
// behind them. Each test builds its own rig and calls seeded() before show(), because the view is
// made from the model that seeded() builds. Questions travel over a loopback server, so what
// depends on a reply is polled up to this limit in milliseconds, while what a click changes
// directly is mostly compared at once. Tests that need a special reply replace the rig's handler
// before they ask.
constexpr int wait = 30000;

// Titles come from the accessible names, in the order shown, so a comparison checks order as well
// as content.
QStringList rowTitles(const ChatView &v) {
    QStringList out;
    for (QWidget *w : v.recentRows())
        out << w->accessibleName();
    return out;
}
// With equal titles the first row wins; null means no row has that title.
QWidget *rowTitled(const ChatView &v, const QString &title) {
    for (QWidget *w : v.recentRows())
        if (w->accessibleName() == title)
            return w;
    return nullptr;
}
// The list is laid out first so that a line just added has its widget by the time it is asked for.
// Callers cast the result to the bubble they expect and check it, since row 0 is the question and
// row 1 its answer.
QWidget *rowWidget(ChatView &v, int row) {
    v.conversation()->layoutNow();
    return v.conversation()->widgetForRow(row);
}
// Leaving the function closes the file and flushes it, so the path returned names a complete file.
// An existing file is overwritten.
QString writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}
// Drops files on the screen as a file manager does.
void drop(ChatView &v, const QStringList &paths) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString &p : paths)
        urls << QUrl::fromLocalFile(p);
    data.setUrls(urls);
    const QPointF at(v.width() / 2.0, v.height() / 2.0);
    // Both events go straight to the view with no real drag session. sendEvent returns only after
    // the view has handled the event, so the mime data can live on this function's stack.
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&v, &enter);
    // A failed QVERIFY returns from this helper only; the calling test runs on with the failure
    // recorded.
    QVERIFY(v.dropTargeted());
    QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&v, &dropped);
    QVERIFY(!v.dropTargeted());
}
// The tests lean on this text's shape: its heading becomes an artifact's title, and as a whole it
// earns the canvas offer that the rig's one-sentence answer does not get.
QString listAnswer() {
    return QStringLiteral("# Launch plan\n\n- Book the venue\n- Send invites\n- Print badges\n- Test the stream\n\n"
                          "Everything else **can wait**.");
}

// Qt Test runs each private slot as a test of its own. No slot relies on what another left behind,
// so they can be reordered or run singly.
class TestChatView : public QObject {
    Q_OBJECT

private Q_SLOTS:

    // No earlier work: the greeting, four starter questions; one asked at once
    // brings the conversation, and New chat files it among the recents.
    void startPageAsksAStarterQuestion() {
        AskRig rig;
        rig.seeded();
        ChatView &v = rig.show();
        QCOMPARE(v.face(), ChatView::Face::Start);
        QCOMPARE(v.greetingLabel()->text(), QStringLiteral("Hi Ada, ask anything"));
        // With no conversation there is nothing to file yet; the button is enabled once the first
        // answer is in.
        QVERIFY(!v.newChatButton()->isEnabled());
        QCOMPARE(v.recentsTitle()->text(), QStringLiteral("Try asking"));
        QCOMPARE(rowTitles(v), AskRules::starterQuestions(false));
        QVERIFY(v.seeAllButton()->isHidden());
        QCOMPARE(v.composer(true)->memoryBadge()->accessibleName(), QStringLiteral("Built-in memory"));
        QCOMPARE(v.composer(true)->field()->placeholder(), QStringLiteral("What did we decide this week?"));
        QVERIFY(!v.composer(true)->sendButton()->isEnabled());
        test::saveShot(&v, "ask-start");
        v.setPalette(test::darkPalette());
        test::saveShot(&v, "ask-start-dark");
        // An empty palette drops the dark one set above, so the later shots are light again.
        v.setPalette(QPalette());

        const QString question = AskRules::starterQuestions(false).at(1);
        QTest::mouseClick(rowTitled(v, question), Qt::LeftButton);
        // The waits follow the reply's path: the page turns to the conversation, the model stops
        // answering, then the list holds question and answer. Reading the bubbles sooner could
        // find a partial answer.
        QTRY_COMPARE_WITH_TIMEOUT(v.face(), ChatView::Face::Conversation, wait);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.model->askChat()->chatting(), wait);
        QTRY_COMPARE_WITH_TIMEOUT(v.lines()->rowCount(), 2, wait);
        auto *user = qobject_cast<UserBubble *>(rowWidget(v, 0));
        auto *answer = qobject_cast<AnswerBubble *>(rowWidget(v, 1));
        QVERIFY(user && answer);
        QCOMPARE(user->text(), question);
        QCOMPARE(answer->markdown()->markdown(), rig.answer);
        QVERIFY(answer->actions()->isVisibleTo(answer));
        QVERIFY(answer->canvasText().isEmpty()); // a short answer is offered no canvas
        QVERIFY(v.newChatButton()->isEnabled());
        QVERIFY(v.disclaimer()->isVisible());
        QCOMPARE(v.composer(false)->field()->placeholder(), QStringLiteral("Ask anything"));
        test::saveShot(&v, "ask-conversation");

        // New chat keeps the typed text and files the conversation.
        v.composer(false)->field()->setFocus();
        QTest::keyClicks(v.composer(false)->field(), "half typed");
        QCOMPARE(v.input(), QStringLiteral("half typed"));
        QTest::mouseClick(v.newChatButton(), Qt::LeftButton);
        QCOMPARE(v.face(), ChatView::Face::Start);
        QCOMPARE(v.input(), QStringLiteral("half typed"));
        // The start page and the conversation each have their own composer, but they share one
        // input text. Words typed into composer(false) therefore appear in composer(true) after
        // New chat.
        QCOMPARE(v.composer(true)->field()->text(), QStringLiteral("half typed"));
        QCOMPARE(v.recentsTitle()->text(), QStringLiteral("Recents"));
        // One filed chat is enough to replace all the starter questions.
        QCOMPARE(rowTitles(v), QStringList{question});
        QCOMPARE(v.recentRows().first()->accessibleDescription(), QStringLiteral("now"));
        // 25 hours is just over one day, so the first chat's age goes from "now" to "1d". The chat
        // filed next is newer and takes the first row, which leaves the older one at last().
        rig.clock->advance(25 * 3600);
        rig.fileChat(QStringLiteral("refresh"), rig.clock->now()); // any change lists them again
        QCOMPARE(v.recentRows().last()->accessibleDescription(), QStringLiteral("1d"));
    }

    // Scoped to a meeting: its greeting, questions and placeholder; the scope
    // menu lists the first twenty meetings and starts a chat about one.
    void scopedStartPage() {
        AskRig rig;
        AppModel &m = rig.seeded();
        QString weekly;
        // Meeting i starts i + 1 days before December 14, so "Weekly sync" (i = 0) falls on
        // December 13 and "Meeting 19" on November 24. Adding them in this order leaves Meeting i
        // at index i of the model's list.
        for (int i = 24; i >= 0; --i) { // oldest first: a new meeting goes to the front
            const MeetingRecord r = AskRig::meeting(i ? QStringLiteral("Meeting %1").arg(i) : QStringLiteral("Weekly sync"),
                                                    AskRig::now.addDays(-1 - i));
            // Ids are made at random, so the one to scope to has to be caught as its meeting is
            // created.
            if (!i)
                weekly = r.id;
            m.meetings()->upsert(r);
        }
        m.askChat()->setChatScope(weekly);
        ChatView &v = rig.show();
        QCOMPARE(v.greetingLabel()->text(), QString::fromUtf8("Ask about \u201CWeekly sync\u201D"));
        QCOMPARE(rowTitles(v), AskRules::starterQuestions(true));
        QCOMPARE(v.composer(true)->field()->placeholder(), QStringLiteral("What was decided?"));
        QCOMPARE(v.composer(true)->scopeButton()->text(), QStringLiteral("Weekly sync"));
        test::saveShot(&v, "ask-start-scoped");

        const QStringList entries = v.composer(true)->scopeEntries();
        // One entry for everything, one empty separator and twenty meetings make 22. The five
        // oldest of the 25, Meeting 20 to Meeting 24, are left out.
        QCOMPARE(entries.size(), 22);
        QCOMPARE(entries.at(0), QStringLiteral("All meetings and history"));
        QCOMPARE(entries.at(1), QString());
        QCOMPARE(entries.at(2), QString::fromUtf8("Weekly sync \u00B7 Dec 13, 2026"));
        QCOMPARE(entries.at(21), QString::fromUtf8("Meeting 19 \u00B7 Nov 24, 2026"));
        // Meetings start at entry 2, so entry 3 is the meeting at index 1, "Meeting 1". Changing
        // the order or number of the leading entries shifts this offset.
        v.composer(true)->chooseScopeEntry(3);
        QCOMPARE(m.askChat()->chatScope(), m.meetings()->meetings().at(1).id);
        QCOMPARE(v.greetingLabel()->text(), QString::fromUtf8("Ask about \u201CMeeting 1\u201D"));

        // A scope whose meeting is gone reads as no scope.
        m.askChat()->setChatScope(JSON::newUUID());
        // The greeting, the scope button and the questions must all fall back together, although
        // the model still holds the unknown id.
        QCOMPARE(v.greetingLabel()->text(), QStringLiteral("Hi Ada, ask anything"));
        QCOMPARE(v.composer(true)->scopeButton()->text(), QStringLiteral("All meetings"));
        QCOMPARE(rowTitles(v), AskRules::starterQuestions(false));
    }

    // Five rows, then twenty with "See all"; a chat opens in Ask, an artifact on the Artifacts screen.
    void recentsOpenChatsAndArtifacts() {
        AskRig rig;
        AppModel &m = rig.seeded();
        // Question i is dated i + 1 hours before noon, so "Question 0" is the newest chat and
        // shows "1h".
        for (int i = 0; i < 4; ++i)
            rig.fileChat(QStringLiteral("Question %1").arg(i), AskRig::now.addSecs(-3600 * (i + 1)));
        const ArchiveItem doc = m.workspaceItems()->saveToArchive("# Plan\nbody", ArchiveItem::Kind::Document, "plan", {},
                                                                  std::nullopt);
        // One second sets the two artifacts apart in time, so the deck sorts before the plan for
        // certain.
        rig.clock->advance(1);
        m.workspaceItems()->saveToArchive("deck", ArchiveItem::Kind::Presentation, "A deck for the board", {}, std::nullopt);
        ChatView &v = rig.show();
        // Four chats and two artifacts make six items. The view knows all six, but shows five rows
        // until "See all" is pressed.
        QCOMPARE(v.recentItems().size(), size_t(6));
        QCOMPARE(v.recentRows().size(), 5);
        QCOMPARE(v.seeAllButton()->text(), QStringLiteral("See all"));
        QCOMPARE(rowTitles(v).mid(0, 3), QStringList({"A deck for the board", "Plan", "Question 0"}));
        QCOMPARE(v.recentRows().at(2)->accessibleDescription(), QStringLiteral("1h"));
        test::saveShot(&v, "ask-start-recents");
        QTest::mouseClick(v.seeAllButton(), Qt::LeftButton);
        QCOMPARE(v.recentRows().size(), 6);
        QCOMPARE(v.seeAllButton()->text(), QStringLiteral("Show less"));
        QVERIFY(v.recentsFade()->isRunning()); // the list eases into its new length

        // The rig shows the chat view alone, so opening an artifact only sets the model's focus
        // and the section in nav. The view stays in place, and the next click can still reach its
        // rows.
        QTest::mouseClick(rowTitled(v, "Plan"), Qt::LeftButton);
        QCOMPARE(m.workspaceItems()->archiveFocus(), std::optional<QString>(doc.id));
        QCOMPARE(rig.nav.shownSection(), MainNavigation::Section::Archive);

        // An opened chat moves from the past chats into the current one, which takes the count
        // from four to three.
        QTest::mouseClick(rowTitled(v, "Question 2"), Qt::LeftButton);
        QCOMPARE(v.face(), ChatView::Face::Conversation);
        QCOMPARE(m.askChat()->chat().front().text, QStringLiteral("Question 2"));
        QCOMPARE(m.askChat()->pastChats().size(), size_t(3)); // the opened one left the list
    }

    // Files really read: chips while reading, then ready (thumbnail), failed
    // (its error), a file that could not be taken, and removal.
    void composerAttachments() {
        if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
            QSKIP("ffmpeg is not installed");
        AskRig rig;
        rig.seeded();
        QTemporaryDir dir;
        const QString text = writeFile(dir.filePath("notes.txt"), "Launch on May 4.\n");
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(QColor(40, 120, 220));
        const QString png = dir.filePath("picture.png");
        QVERIFY(picture.save(png));
        const QString video = dir.filePath("silent clip.mp4");
        QProcess ffmpeg;
        // The only input is a generated colour picture, so the clip has no audio track. That is
        // what makes its transcription fail later in the test.
        ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "color=c=blue:s=64x48:d=1", "-pix_fmt",
                                "yuv420p", video});
        QVERIFY(ffmpeg.waitForFinished(60000));
        QCOMPARE(ffmpeg.exitCode(), 0);
        // The length is given because the data begins with a zero byte; read as a C string it
        // would be empty.
        const QString binary = writeFile(dir.filePath("blob.bin"), QByteArray("\x00\x01\x02", 3));
        ChatView &v = rig.show();
        ComposerCard *card = v.composer(true);

        drop(v, {text, png, video, binary});
        QCOMPARE(card->skippedLabel()->text(), QStringLiteral("Can't read: blob.bin"));
        QVERIFY(card->skippedLabel()->isVisible());
        // Four files were dropped, but the unreadable one gets only the notice, not a chip.
        QCOMPARE(card->chips().size(), 3);
        QStringList statuses;
        // The statuses are read straight after the drop, before this test lets the event loop
        // turn, so the files still count as being read. Chips stand in the order of the dropped
        // paths.
        for (AttachmentChip *c : card->chips())
            statuses << c->statusText();
        QCOMPARE(statuses, QStringList({"Reading\u2026", "Reading\u2026", "Transcribing\u2026"}));
        QVERIFY(!card->sendButton()->isEnabled());
        QCOMPARE(card->sendButton()->toolTip(), QString::fromUtf8("Still reading your files\u2026"));
        test::saveShot(&v, "ask-chips-reading");

        // Sending while files are read keeps the question.
        QTest::keyClicks(card->field(), "What is in these?");
        // Return must obey the same rule as the disabled button: while a file is being read
        // nothing is sent, and the typed question stays for later.
        QTest::keyClick(card->field(), Qt::Key_Return);
        QCOMPARE(v.input(), QStringLiteral("What is in these?"));
        QVERIFY(rig.model->askChat()->chat().empty());

        // Reading the video takes outside tools, so this wait is longer than the others.
        QTRY_VERIFY_WITH_TIMEOUT(!rig.model->askChat()->draftIsProcessing(), 120000);
        const QList<AttachmentChip *> chips = card->chips();
        // An empty status means ready. The text file's chip then carries the words read from it as
        // its tooltip, which shows that the content arrived and not just the name.
        QCOMPARE(chips.at(0)->statusText(), QString());
        QVERIFY(!chips.at(0)->failedMark());
        QCOMPARE(chips.at(0)->toolTip(), QStringLiteral("Launch on May 4.\n"));
        // The thumbnail is made on the pool; the kind's symbol shows until then.
        QTRY_VERIFY_WITH_TIMEOUT(chips.at(1)->showsThumbnail(), wait);
        QVERIFY(chips.at(2)->failedMark());
        QCOMPARE(chips.at(2)->failedTooltip(), QStringLiteral("This video has no audio track that can be read"));
        QCOMPARE(chips.at(2)->nameText(), QStringLiteral("silent clip.mp4"));
        // Only reading blocks sending. The failed clip is still among the chips here, and the
        // button is enabled all the same.
        QVERIFY(card->sendButton()->isEnabled());
        test::saveShot(&v, "ask-chips-done");

        QTest::mouseClick(chips.at(2)->removeButton(), Qt::LeftButton);
        // Removal has to reach the model's draft as well as the card, or the removed file would
        // still go with the question. Counts are taken from the card afresh, since the list
        // fetched above still names the removed chip.
        QCOMPARE(rig.model->askChat()->chatDraft().size(), size_t(2));
        QCOMPARE(card->chips().size(), 2);
        // The question goes with the ready files; the notice and the field are cleared.
        QTest::mouseClick(card->sendButton(), Qt::LeftButton);
        // Input and notice are cleared by the click itself, while the turn to the conversation may
        // come later and is polled.
        QCOMPARE(v.input(), QString());
        QVERIFY(v.skipped().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(v.face(), ChatView::Face::Conversation, wait);
        // The conversation's composer shows no notice, nor the start page's once it is back in view.
        QVERIFY(v.composer(false)->skippedLabel()->isHidden());
        QVERIFY(v.composer(false)->chips().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!rig.model->askChat()->chatting(), wait);
        auto *user = qobject_cast<UserBubble *>(rowWidget(v, 0));
        QVERIFY(user);
        QCOMPARE(user->chips().size(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(user->chips().at(1)->showsThumbnail(), wait);
        // A sent file can no longer be taken back, so its chip has no remove button at all and the
        // getter gives null.
        QVERIFY(!user->chips().at(1)->removeButton());
        test::saveShot(&v, "ask-sent-with-files");
        // The start page's composer catches up when it comes back into view.
        v.newChat();
        QCOMPARE(v.face(), ChatView::Face::Start);
        // This is the same card that took the drop; the start page keeps its composer while the
        // conversation is shown, so old chips could linger on it.
        QVERIFY(card->skippedLabel()->isHidden());
        QVERIFY(card->chips().isEmpty());
    }

    // An answer still streaming shows its words but no actions and no canvas offer.
    void streamingAnswer() {
        AskRig rig;
        rig.seeded();
        rig.llm.setHandler([](const ReceivedRequest &) {
            // One event carries the first 60 characters, which end inside the third list item at
            // "- Print badge". The server then stalls without finishing, so the answer stays in
            // progress for the rest of the test.
            ScriptedResponse r = ScriptedResponse::events(
                {chatCompletionsDelta({{"role", "assistant"}, {"content", listAnswer().left(60)}})});
            r.stallAfterChunks = true;
            return r;
        });
        ChatView &v = rig.show();
        v.send(QStringLiteral("Plan the launch"));
        QTRY_COMPARE_WITH_TIMEOUT(v.lines()->rowCount(), 2, wait);
        // The answer's row can exist before its first words, so a count of two rows does not yet
        // mean there is text.
        QTRY_VERIFY_WITH_TIMEOUT(!rig.model->askChat()->chat().back().text.isEmpty(), wait);
        QVERIFY(rig.model->askChat()->chatting());
        auto *answer = qobject_cast<AnswerBubble *>(rowWidget(v, 1));
        QVERIFY(answer);
        // The bubble may show the words a little after the model has them, hence a second wait on
        // the widget.
        QTRY_VERIFY_WITH_TIMEOUT(answer->markdown()->markdown().startsWith("# Launch plan"), wait);
        QVERIFY(!answer->actions()->isVisibleTo(answer));
        QVERIFY(answer->canvasText().isEmpty());
        QVERIFY(!v.composer(false)->sendButton()->isEnabled());
        // Return while answering keeps the next question.
        QTest::keyClicks(v.composer(false)->field(), "next");
        QTest::keyClick(v.composer(false)->field(), Qt::Key_Return);
        QCOMPARE(v.input(), QStringLiteral("next"));
        test::saveShot(&v, "ask-streaming");
    }

    // A new line eases the list to its end; a growing answer follows at once.
    void keepingTheEndInView() {
        AskRig rig;
        AppModel &m = rig.seeded();
        std::vector<ChatLine> lines;
        // Eight questions with long answers overflow the window, so there is something to scroll.
        for (int i = 0; i < 8; ++i) {
            lines.push_back(AskRig::line(Role::User, QStringLiteral("Question %1").arg(i)));
            lines.push_back(AskRig::line(Role::Assistant, listAnswer()));
        }
        m.askChat()->setChat(lines);
        ChatView &v = rig.show();
        QTRY_COMPARE_WITH_TIMEOUT(v.face(), ChatView::Face::Conversation, wait);
        // The spy is set before the new line is added, so the start of the easing cannot be
        // missed.
        QSignalSpy easing(v.scrollEase(), &QAbstractAnimation::stateChanged);
        // The scroll bar is reached through the animation that moves it. The cast is unchecked and
        // holds only as long as that animation's target is a scroll bar.
        QScrollBar *bar = v.scrollEase()->targetObject() ? static_cast<QScrollBar *>(v.scrollEase()->targetObject())
                                                        : nullptr;
        QVERIFY(bar);
        // Until the rows are laid out the maximum is 0, and the final check would then pass
        // without any scrolling.
        QTRY_VERIFY_WITH_TIMEOUT(bar->maximum() > 0, wait);
        // Starting at the top means the end can only be reached if the view really moves.
        bar->setValue(0);

        lines.push_back(AskRig::line(Role::User, QStringLiteral("One more")));
        // The first sixteen lines keep their ids, so against the earlier list this is one line
        // added at the end.
        m.askChat()->setChat(lines);
        QTRY_VERIFY_WITH_TIMEOUT(!easing.isEmpty(), wait);
        // stateChanged gives the new state as its first argument, so the first signal must
        // announce the start.
        QCOMPARE(easing.first().first().value<QAbstractAnimation::State>(), QAbstractAnimation::Running);
        // The value changes all through the easing, so it is compared only once the animation has
        // stopped.
        QTRY_COMPARE_WITH_TIMEOUT(v.scrollEase()->state(), QAbstractAnimation::Stopped, wait);
        QCOMPARE(bar->value(), bar->maximum());
    }

    // Copy, copy as image, ratings with the popover, the canvas offer and saving to the artifacts.
    void answerActions() {
        AskRig rig;
        AppModel &m = rig.seeded();
        // Seventy characters go past the 60 allowed for a fallback title, while the artifact's
        // request must still keep all of them.
        const ChatLine question = AskRig::line(Role::User, QString(70, QLatin1Char('q')));
        ChatLine answer = AskRig::line(Role::Assistant, listAnswer());
        answer.remembered = QStringList{"Venue is booked", "Badges print Friday", "Stream on Vimeo"};
        answer.connect = QStringList{"Linear"};
        answer.taskUpdated = QStringLiteral("Book the venue");
        m.askChat()->setChat({question, answer});
        ChatView &v = rig.show(1000, 900);
        auto *bubble = qobject_cast<AnswerBubble *>(rowWidget(v, 1));
        QVERIFY(bubble);
        QCOMPARE(bubble->canvasText(), QStringLiteral("Turn this into a canvas? Make canvas"));
        QCOMPARE(bubble->rememberedLabel()->text(), QStringLiteral("Saved 3 things to memory"));
        // Three remembered facts give the "3" in the label and one tooltip line each.
        QCOMPARE(bubble->rememberedLabel()->toolTip().split('\n').size(), 3);
        QCOMPARE(bubble->taskLabel()->text(), QStringLiteral("Task updated: Book the venue"));
        QVERIFY(bubble->rememberedLabel()->isVisible() && bubble->taskLabel()->isVisible());
        QCOMPARE(bubble->connectButtons().size(), 1);
        QCOMPARE(bubble->connectButtons().first()->text(), QStringLiteral("Connect Linear"));
        test::saveShot(&v, "ask-answer");
        AnswerActions *actions = bubble->actions();

        // Copy: the Markdown source, a check mark that goes away by itself.
        QTest::mouseClick(actions->copyButton(), Qt::LeftButton);
        QCOMPARE(QApplication::clipboard()->text(), listAnswer());
        QCOMPARE(actions->symbolOf(actions->copyButton()), QStringLiteral("checkmark"));
        QTest::mouseClick(actions->imageButton(), Qt::LeftButton);
        // Only one button carries the check mark at a time: copying the image puts the first
        // button's own symbol back at once, without waiting for its time to run out.
        QCOMPARE(actions->symbolOf(actions->copyButton()), QStringLiteral("doc.on.doc"));
        QCOMPARE(actions->symbolOf(actions->imageButton()), QStringLiteral("checkmark"));
        QCOMPARE(QApplication::clipboard()->image().width(), 1120);
        // No click clears the mark; the test has to let time pass until no button counts as
        // copied.
        QTRY_COMPARE_WITH_TIMEOUT(actions->copied(), std::optional<QString>(), wait);

        // Good answer, and again to clear it.
        QTest::mouseClick(actions->upButton(), Qt::LeftButton);
        QCOMPARE(m.askChat()->chat().back().rating, std::optional(ChatLine::Rating::Up));
        QCOMPARE(actions->symbolOf(actions->upButton()), QStringLiteral("hand.thumbsup.fill"));
        QTest::mouseClick(actions->upButton(), Qt::LeftButton);
        QCOMPARE(m.askChat()->chat().back().rating, std::nullopt);

        // Bad answer: the popover; a reason, a padded note, Send.
        QTest::mouseClick(actions->downButton(), Qt::LeftButton);
        QVERIFY(actions->askingWhy());
        WhatWasWrong *pop = actions->popover();
        QTRY_VERIFY(pop->isVisible());
        QCOMPARE(pop->reasonChips().size(), 5);
        QTest::mouseClick(pop->reasonChips().at(2), Qt::LeftButton);
        // The chosen reason is held by the actions until Send, and only then goes into the
        // feedback record.
        QCOMPARE(actions->reason(), std::optional(AnswerFeedback::Reason::TooLong));
        pop->noteField()->setPlainText(QStringLiteral("  needs numbers  "));
        test::saveShot(pop, "ask-what-was-wrong");
        QTest::mouseClick(pop->sendButton(), Qt::LeftButton);
        QVERIFY(!actions->askingWhy());
        QCOMPARE(m.askChat()->chat().back().rating, std::optional(ChatLine::Rating::Down));
        const AnswerFeedback &fb = m.askChat()->answerFeedback().back();
        QCOMPARE(fb.reason, std::optional(AnswerFeedback::Reason::TooLong));
        // The spaces around the note are trimmed before it is stored.
        QCOMPARE(fb.note, std::optional<QString>(QStringLiteral("needs numbers")));
        // Sending also clears the choice, so the next "bad answer" does not start with this
        // reason.
        QCOMPARE(actions->reason(), std::nullopt);
        // Taken before the next click to show that withdrawing a rating adds no record and leaves
        // the earlier one in place.
        const size_t feedback = m.askChat()->answerFeedback().size();
        // Bad answer again clears the rating, without the popover or a record.
        QTest::mouseClick(actions->downButton(), Qt::LeftButton);
        QVERIFY(!actions->askingWhy());
        QCOMPARE(m.askChat()->chat().back().rating, std::nullopt);
        QCOMPARE(m.askChat()->answerFeedback().size(), feedback);

        // Saving to the artifacts twice: two artifacts, the question's first 60 characters as fallback title.
        bubble->saveToArtifacts(false);
        bubble->saveToArtifacts(true);
        const auto &archive = m.data()->archive();
        QCOMPARE(archive.size(), size_t(2));
        // New artifacts go to the front, so index 0 is the presentation saved second and index 1
        // the document saved first.
        QCOMPARE(archive.at(0).kind, ArchiveItem::Kind::Presentation);
        QCOMPARE(archive.at(1).title, QStringLiteral("Launch plan")); // its own heading
        QCOMPARE(archive.at(0).request, question.text);
        QVERIFY(archive.at(0).id != archive.at(1).id);
        // The chat has no meeting scope, so the artifact is tied to neither a meeting nor a space.
        QVERIFY(archive.at(0).meetingIDs.isEmpty() && !archive.at(0).spaceID);

        // Elaborate asks with its display text, and waits while an answer is written.
        QTest::mouseClick(actions->elaborateButton(), Qt::LeftButton);
        // At least three, not exactly: the question is the third line, and its answer may already
        // have been added as the fourth.
        QTRY_VERIFY_WITH_TIMEOUT(m.askChat()->chat().size() >= 3, wait);
        QCOMPARE(m.askChat()->chat().at(2).text, QStringLiteral("Elaborate"));
        QTRY_VERIFY_WITH_TIMEOUT(!m.askChat()->chatting(), wait);
    }

    // The canvas offer turns into "Making a canvas…", then "Open canvas", which opens the Artifacts screen.
    void canvasOffer() {
        AskRig rig;
        AppModel &m = rig.seeded();
        rig.llm.setHandler([](const ReceivedRequest &) {
            // The reply is a whole HTML page, since this handler answers the request that makes
            // the canvas.
            return chatCompletionsReply(QStringLiteral("<!DOCTYPE html><html><head><title>Launch board</title></head>"
                                                       "<body><input type=checkbox> Venue</body></html>"));
        });
        m.askChat()->setChat({AskRig::line(Role::User, "Plan the launch"), AskRig::line(Role::Assistant, listAnswer())});
        ChatView &v = rig.show();
        auto *bubble = qobject_cast<AnswerBubble *>(rowWidget(v, 1));
        QVERIFY(bubble);
        QTest::mouseClick(bubble->canvasButton(), Qt::LeftButton);
        // The answer's id is marked as in the making by the click itself, before any reply can
        // arrive.
        QVERIFY(m.workspaceItems()->makingCanvas().contains(m.askChat()->chat().back().id));
        // The finished canvas is recorded on the chat line first; the bubble's label follows from
        // the model, so each gets its own wait.
        QTRY_VERIFY_WITH_TIMEOUT(m.askChat()->chat().back().canvasID.has_value(), wait);
        QTRY_COMPARE_WITH_TIMEOUT(bubble->canvasText(), QStringLiteral("Open canvas"), wait);
        const QString canvas = *m.askChat()->chat().back().canvasID;
        // Clearing the focus first means the check below can only pass if the click on "Open
        // canvas" sets it.
        m.workspaceItems()->setArchiveFocus(std::nullopt);
        QTest::mouseClick(bubble->canvasButton(), Qt::LeftButton);
        QCOMPARE(m.workspaceItems()->archiveFocus(), std::optional(canvas));
        QCOMPARE(rig.nav.shownSection(), MainNavigation::Section::Archive);
        // Deleted, the canvas is offered again.
        m.workspaceItems()->deleteArchiveItem(canvas);
        QTRY_COMPARE_WITH_TIMEOUT(bubble->canvasText(), QStringLiteral("Turn this into a canvas? Make canvas"), wait);
    }
};

} // namespace tst_chatview_ui

using tst_chatview_ui::TestChatView;
// The moc include below is needed because the test class is declared in this source file and not
// in a header.
DODUVADIV_TEST_MAIN(TestChatView)
#include "tst_chatview_ui.moc"
