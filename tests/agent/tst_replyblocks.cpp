// The memory and task blocks cut out of Ask replies, whole and while streaming.
#include "support/TestMain.h"
#include "agent/ReplyBlocks.h"

#include <QTest>

using namespace doduvadiv;

// Lets parse_data use the optional as a column type and QFETCH read it back. The macro specializes
// a Qt template, so it stands outside any namespace and spells the type out in full.
Q_DECLARE_METATYPE(std::optional<doduvadiv::TaskUpdate>)

class TestReplyBlocks : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The visible text comes out trimmed, and a tail that could be the start of a tag is held back
    // until more of the reply decides it.
    void split_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("visible");
        QTest::addColumn<QStringList>("facts");
        QTest::newRow("no block") << "Plain answer.\n" << "Plain answer." << QStringList();
        QTest::newRow("tag arriving") << "Answer.\n\n<rem" << "Answer." << QStringList();
        // The last "<" could open a tag and goes; the first is followed by a blank, can't be one,
        // and stays.
        QTest::newRow("lone <") << "a < b <" << "a < b" << QStringList();
        // A block without its end tag is read up to the end of the reply, so facts are found in a
        // reply that was cut off. Both "-" and "•" count as bullets.
        QTest::newRow("block unclosed") << "Ok.\n<remember>\n- Ana leads Atlas\n• Launch moved to June" << "Ok."
                                        << QStringList{"Ana leads Atlas", "Launch moved to June"};
        QTest::newRow("text after a closed block is hidden")
            << "Ok.<remember>\n* Ana leads Atlas *\n</remember>\nsecret tail" << "Ok." << QStringList{"Ana leads Atlas"};
        // "ok" is too short to be a fact and doesn't use up one of the five places, nor does the
        // blank line. Of the seven facts left, f6 and f7 fall away.
        QTest::newRow("short bullets dropped, five kept")
            << "x<remember>\n- ok\n- f1 a\n\n- f2 a\n- f3 a\n\t- f4 a\n- f5 a\n- f6 a\n- f7 a\n</remember>" << "x"
            << QStringList{"f1 a", "f2 a", "f3 a", "f4 a", "f5 a"};
        // Taking the task block out first joins "Done." and " More."; the memory block is then cut
        // from that joined text.
        QTest::newRow("task block removed first")
            << "Done.<task-update>\ntitle: Send it\n</task-update> More.<remember>\n- Ana leads Atlas\n</remember>"
            << "Done. More." << QStringList{"Ana leads Atlas"};
        QTest::newRow("task tag arriving") << "Done.\n<task-upd" << "Done." << QStringList();
        QTest::newRow("tag with different case is text") << "A <Remember> B" << "A <Remember> B" << QStringList();
    }
    void split() {
        QFETCH(QString, reply);
        QFETCH(QString, visible);
        QFETCH(QStringList, facts);
        const RememberBlock::Split s = RememberBlock::split(reply);
        QCOMPARE(s.visible, visible);
        QCOMPARE(s.facts, facts);
    }

    // strip works more loosely than split: it trims nothing and leaves a single "<" at the end,
    // which split removes itself. From two matching characters on, as in "<t", the tail goes.
    void stripOnItsOwn_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("expected");
        QTest::newRow("lone < stays") << "a <" << "a <";
        QTest::newRow("two characters go") << "a <t" << "a ";
        QTest::newRow("unclosed drops the rest") << "a <task-update>\ntitle: x" << "a ";
        // The blanks on both sides of the block stay, hence two of them between a and b.
        QTest::newRow("closed keeps the tail, untrimmed") << "a <task-update>x</task-update> b " << "a  b ";
    }
    void stripOnItsOwn() {
        QFETCH(QString, reply);
        QFETCH(QString, expected);
        QCOMPARE(TaskUpdate::strip(reply), expected);
    }

    // Streaming: every prefix of a reply shows no part of a tag.
    void noTagShowsWhileStreaming() {
        // The visible sentence holds neither "<" nor "title", so either one showing up must have
        // leaked from a block.
        const QString reply = QStringLiteral("Sure — noted.\n<task-update>\ntitle: Email Ana\n</task-update>\n"
                                             "<remember>\n- Ana leads Atlas\n</remember>");
        // Runs from the empty text to the whole reply, both included, so each tag is cut at each
        // of its characters once.
        for (qsizetype n = 0; n <= reply.size(); ++n) {
            const QString visible = RememberBlock::split(reply.left(n)).visible;
            QVERIFY2(!visible.contains(QLatin1Char('<')) && !visible.contains(QStringLiteral("title")),
                     qPrintable(QString::number(n) + ": " + visible));
        }
        QCOMPARE(RememberBlock::split(reply).visible, QStringLiteral("Sure — noted."));
    }

    void newFacts() {
        const QString known = QStringLiteral("- ANA LEADS ATLAS since May\n- budget is 40k");
        // A fact is known when it appears inside the known text, whatever its case and without its
        // full stop: "Ana leads Atlas." is found in "ANA LEADS ATLAS since May". A new fact is
        // returned as written, full stop included.
        QCOMPARE(RememberBlock::newFacts({"Ana leads Atlas.", "Budget is 40k", "Launch moved to June."}, known),
                 QStringList{"Launch moved to June."});
    }

    // A sentence counts when it has enough words, doesn't open with a question word and isn't
    // followed by a question mark. The rows have three words as too few and five as enough; files
    // make the answer true whatever the text.
    void mayContainFacts_data() {
        QTest::addColumn<QString>("question");
        QTest::addColumn<bool>("hasFiles");
        QTest::addColumn<bool>("expected");
        QTest::newRow("statement") << "My manager moved the launch to June." << false << true;
        QTest::newRow("question word") << "What did my manager say about pricing yesterday" << false << false;
        QTest::newRow("followed by ?") << "We moved the launch to June?" << false << false;
        QTest::newRow("files") << "hi" << true << true;
        QTest::newRow("short") << "Thanks a lot." << false << false;
        QTest::newRow("second sentence counts") << "Summarize it. Ana's team owns billing now" << false << true;
        // Three words as long as the apostrophes hold them together; split there they would be
        // five, and the answer would be true.
        QTest::newRow("apostrophes keep words") << "I'm Ana's lead" << false << false;
    }
    void mayContainFacts() {
        QFETCH(QString, question);
        QFETCH(bool, hasFiles);
        QFETCH(bool, expected);
        QCOMPARE(RememberBlock::mayContainFacts(question, hasFiles), expected);
    }

    void parse_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<std::optional<TaskUpdate>>("expected");
        QTest::newRow("none") << "answer" << std::optional<TaskUpdate>();
        QTest::newRow("title and due") << "x<task-update>\ntitle: Email Ana the deck\ndue: Friday\n</task-update>"
                                       << std::optional(TaskUpdate{"Email Ana the deck", std::nullopt, "Friday"});
        // A field without a value is taken as not given, and a block that sets no field is the
        // same as no block.
        QTest::newRow("empty title only") << "<task-update>\ntitle:   \n</task-update>" << std::optional<TaskUpdate>();
        // The key ends at the first colon, so "Second: with colon" keeps its own. Case, bullets
        // and blanks around the key don't matter, the later title replaces the first, and "owner"
        // is no known key and is passed over.
        QTest::newRow("capitals, bullets, context, later wins, unclosed")
            << "<task-update>\n- Title: First\n* TITLE : Second: with colon\ncontext: for the board\nowner: me"
            << std::optional(TaskUpdate{"Second: with colon", "for the board", std::nullopt});
        QTest::newRow("leading colon is dropped") << "<task-update>\n:title: x y\n</task-update>"
                                                  << std::optional(TaskUpdate{"x y", std::nullopt, std::nullopt});
        // The title after the end tag is plain text and isn't read, so the due date is the one
        // field set.
        QTest::newRow("block is over at its end") << "<task-update>\ndue: Mon\n</task-update>\ntitle: not this"
                                                  << std::optional(TaskUpdate{std::nullopt, std::nullopt, "Mon"});
    }
    void parse() {
        QFETCH(QString, reply);
        QFETCH(std::optional<TaskUpdate>, expected);
        QCOMPARE(TaskUpdate::parse(reply), expected);
    }

    void taskInstructionAndApplying() {
        WorkItem task;
        task.title = QStringLiteral("Send deck");
        task.context = QStringLiteral("for Acme");
        task.due = QStringLiteral("Friday");
        task.id = QStringLiteral("T");
        const QString text = TaskUpdate::instruction(task);
        QVERIFY(text.startsWith("TASK: This conversation is about the user's task \"Send deck\" (for Acme), due Friday. If the user's QUESTION"));
        QVERIFY(text.endsWith("</task-update>\nOnly from what the user just said; leave the block out when the task didn't change."));
        // Without context and due date the brackets and the ", due" part go too, and the sentence
        // closes right after the title.
        task.context.clear();
        task.due.reset();
        QVERIFY(TaskUpdate::instruction(task).startsWith("TASK: This conversation is about the user's task \"Send deck\". If"));

        // A field the update doesn't set keeps the task's value, here the title, and the id stays,
        // so the result is still the same task.
        const WorkItem changed = TaskUpdate{std::nullopt, "for the board", "Mon"}.applied(task);
        QCOMPARE(changed.title, task.title);
        QCOMPARE(changed.context, QStringLiteral("for the board"));
        QCOMPARE(changed.due, std::optional<QString>("Mon"));
        QCOMPARE(changed.id, task.id);
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestReplyBlocks)
#include "tst_replyblocks.moc"
