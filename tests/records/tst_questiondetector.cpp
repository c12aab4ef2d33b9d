/*
 * Pins how QuestionDetector reads a line of speech: whether it may hold a question, whether it
 * names the user, whether it hands the user the turn, and whom a question is meant for. The checks
 * differ in strictness, and the tables make that visible: a name buried in a longer word is enough
 * for mightBeQuestion but not for namesUser. A slot with a partner of the same name plus _data
 * runs once for each row of that partner. The fixture keeps no state between rows, so rows can be
 * added or moved freely.
 */
#include "support/TestMain.h"
#include "records/QuestionDetector.h"

#include <QTest>

using namespace doduvadiv;
using Addressee = SuggestedAnswer::Addressee;
using OptText = std::optional<QString>;
using OptBool = std::optional<bool>;
using OptAddressee = std::optional<Addressee>;
// The test tables carry their values as QVariant, so each optional type must be a declared
// metatype before addColumn and QFETCH can use it. The macro has to stand at global scope, outside
// the namespace below.
Q_DECLARE_METATYPE(OptText)
Q_DECLARE_METATYPE(OptBool)
Q_DECLARE_METATYPE(OptAddressee)

namespace {
// A short first name has 4 letters, a long one 6.
const QString kShort = QStringLiteral("Nora Lind");
// Six letters are enough for one misheard letter to be forgiven, as Marcos for Marcus, while Nara
// does not pass for Nora.
const QString kLong = QStringLiteral("Marcus Lind");
const QString kUser = QStringLiteral("Nora Lind");
} // namespace

class TestQuestionDetector : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstName() {
        QCOMPARE(QuestionDetector::firstName("  Nora  Lind"), QString("nora"));
        QCOMPARE(QuestionDetector::firstName("   "), QString());
        // A tab does not separate names, so the whole text comes back as the first name, in lower
        // case.
        QCOMPARE(QuestionDetector::firstName("Nora\tLind"), QString("nora\tlind"));
    }

    void mightBeQuestion_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("expected");
        QTest::newRow("question mark") << "ship it?" << kShort << true;
        // A name counts here even inside another word; namesUser refuses the same "Noras".
        QTest::newRow("name inside a longer word") << "the Noras team shipped" << kShort << true;
        // There is no question mark and no user name, yet the line passes, so this check lets some
        // plain statements through.
        QTest::newRow("described") << "she described the plan" << kShort << true;
        QTest::newRow("explained") << "it was explained" << kShort << true;
        QTest::newRow("statement") << "the build is green" << kShort << false;
        QTest::newRow("near miss long name") << "marcos shipped it" << kLong << true;
        QTest::newRow("phrase what's") << "what's your take" << kShort << true;
        // A one-letter name is ignored, otherwise the word "n" would count as a mention.
        QTest::newRow("one letter name") << "n did it" << "N" << false;
        QTest::newRow("empty name with phrase") << "can you check" << "" << true;
    }
    void mightBeQuestion() {
        QFETCH(QString, line);
        QFETCH(QString, user);
        QFETCH(bool, expected);
        QCOMPARE(QuestionDetector::mightBeQuestion(line, user), expected);
    }

    void namesUser_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("expected");
        // The 's is set aside before comparing, which leaves "nora".
        QTest::newRow("short with 's") << "Nora's point is fair" << kShort << true;
        QTest::newRow("short near miss") << "Nara said so" << kShort << false;
        QTest::newRow("short inside word") << "Noras said so" << kShort << false;
        QTest::newRow("long one letter changed") << "Marcos, thoughts" << kLong << true;
        // The first letter must match: Parcus is one letter away from Marcus, just as Marcos is,
        // but fails.
        QTest::newRow("long first letter changed") << "Parcus, thoughts" << kLong << false;
        // A changed letter is forgiven, an added one is not: seven letters against six.
        QTest::newRow("long one letter added") << "Marcuss, thoughts" << kLong << false;
        // A digit ends the word, which leaves "marcus" as an exact match.
        QTest::newRow("digits separate") << "marcus2 ok" << kLong << true;
        QTest::newRow("empty name") << "anyone" << "" << false;
        QTest::newRow("spaces name") << "anyone" << "   " << false;
        QTest::newRow("one letter") << "a b c" << "A" << false;
    }
    void namesUser() {
        QFETCH(QString, line);
        QFETCH(QString, user);
        QFETCH(bool, expected);
        QCOMPARE(QuestionDetector::namesUser(line, user), expected);
    }

    // Four characters are refused even on an exact match, six pass with one letter changed and
    // case ignored, and a missing letter is not forgiven.
    void mentionsNeedsFiveCharacters() {
        QVERIFY(!QuestionDetector::mentions("nora", "nora"));
        QVERIFY(QuestionDetector::mentions("Marcus", "hey MARKUS"));
        QVERIFY(!QuestionDetector::mentions("marcus", "marcu"));
    }

    void callsUserForUpdate_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("expected");
        QTest::newRow("you're up") << "Nora, you're up." << kShort << true;
        QTest::newRow("bare name") << "Nora?" << kShort << true;
        QTest::newRow("thanks") << "Thanks Nora" << kShort << true;
        QTest::newRow("over to you") << "Over to you Nora" << kShort << true;
        QTest::newRow("curly apostrophe") << QString::fromUtf8("Nora, you\u2019re up") << kShort << true;
        // This line has six words, so the length limit does not reject it; being named in a report
        // is not a call to speak.
        QTest::newRow("report") << "Nora said the build is green" << kShort << false;
        // The limit is six words: the next row only drops "ok" from this line, and the result
        // flips.
        QTest::newRow("seven words") << "ok so now Nora over to you" << kShort << false;
        QTest::newRow("six words") << "so now Nora over to you" << kShort << true;
        // The possessive depends on the length of the name: "Nora's turn" fails and "Marcus's
        // turn" passes, although namesUser accepts "Nora's".
        QTest::newRow("short name's turn") << "Nora's turn" << kShort << false;
        QTest::newRow("long name's turn") << "Marcus's turn" << kLong << true;
        QTest::newRow("long misheard") << "Markus, go ahead" << kLong << true;
        QTest::newRow("not named") << "you're up" << kShort << false;
        QTest::newRow("one letter") << "A, you're up" << "A" << false;
    }
    void callsUserForUpdate() {
        QFETCH(QString, line);
        QFETCH(QString, user);
        QFETCH(bool, expected);
        QCOMPARE(QuestionDetector::callsUserForUpdate(line, user), expected);
    }

    void hostileLines() {
        const QStringList lines{QString(), QString(QChar(0xD800)) + "Nora" + QChar(0xDC00), QString(50000, QChar('a')) + " nora?",
                                QString::fromUtf8("N\u0301ora, you\u2019re up"), QString(QChar(0xDFFF))};
        // The results are dropped on purpose: the loop shows only that each call returns for a
        // null string, unpaired surrogates, a detached accent and a very long line.
        for (const QString &l : lines) {
            QuestionDetector::mightBeQuestion(l, kLong);
            QuestionDetector::callsUserForUpdate(l, kShort);
            // The same text serves as asked name, latest line and user name at once.
            QuestionDetector::addressee(QString("you"), l, true, l, l, false);
        }
        // The name and the question mark come after 50,000 letters, so a scan that stopped early
        // would fail here.
        QVERIFY(QuestionDetector::mightBeQuestion(lines[2], kShort));
    }

    void addressee_data() {
        QTest::addColumn<OptText>("askedTo");
        QTest::addColumn<OptText>("askedName");
        QTest::addColumn<OptBool>("directed");
        QTest::addColumn<QString>("latest");
        QTest::addColumn<bool>("active");
        QTest::addColumn<OptAddressee>("expected");
        const OptText none;
        const OptBool unknown;
        // The word is compared without regard to case, and a latest line that names the user
        // settles it even when active is false.
        QTest::newRow("YOU named") << OptText("YOU") << none << unknown << "Nora, thoughts?" << false << OptAddressee(Addressee::You);
        // Without the name in the latest line, "you" is believed only while active is true; the
        // next row differs in nothing but that flag.
        QTest::newRow("you not named, idle") << OptText("you") << none << unknown << "thoughts?" << false << OptAddressee(Addressee::Unclear);
        QTest::newRow("you not named, active") << OptText("you") << none << unknown << "thoughts?" << true << OptAddressee(Addressee::You);
        QTest::newRow("everyone") << OptText("everyone") << none << unknown << "thoughts?" << true << OptAddressee(Addressee::Everyone);
        QTest::newRow("room, named") << OptText("room") << none << unknown << "nora?" << false << OptAddressee(Addressee::You);
        // Naming the user turns a question to the room into You, as in the row above, but does not
        // overrule "someone else".
        QTest::newRow("someone else, named") << OptText("someone else") << none << unknown << "Nora and Tim?" << false << OptAddressee(Addressee::Other);
        QTest::newRow("unclear") << OptText("unclear") << none << unknown << "hm?" << false << OptAddressee(Addressee::Unclear);
        // Another person's name overrules both "you" and the active flag; in the next row the
        // latest line names the user, and that overrules the other name in turn.
        QTest::newRow("asked another person") << OptText("you") << OptText(" Tim ") << unknown << "Tim?" << true << OptAddressee(Addressee::Other);
        QTest::newRow("asked another, latest names user") << OptText("you") << OptText("Tim") << unknown << "Tim, Nora?" << false << OptAddressee(Addressee::You);
        QTest::newRow("asked name is the user") << OptText("user") << OptText("nora lind") << unknown << "so?" << false << OptAddressee(Addressee::Unclear);
        // When askedTo is missing, a line naming the user is not enough: without directed being
        // true the result is an empty optional, which is distinct from Unclear.
        QTest::newRow("absent, not directed") << none << none << unknown << "Nora?" << true << OptAddressee();
        QTest::newRow("absent, directed false") << none << none << OptBool(false) << "Nora?" << true << OptAddressee();
        QTest::newRow("absent, directed") << none << none << OptBool(true) << "so?" << false << OptAddressee(Addressee::Unclear);
        // The word is not trimmed, so " you" is not recognised and counts as absent; directed then
        // decides, as the next row shows.
        QTest::newRow("blank before you") << OptText(" you") << none << OptBool(false) << "Nora?" << true << OptAddressee();
        QTest::newRow("blank before you, directed") << OptText(" you") << none << OptBool(true) << "Nora?" << false << OptAddressee(Addressee::You);
    }
    void addressee() {
        QFETCH(OptText, askedTo);
        QFETCH(OptText, askedName);
        QFETCH(OptBool, directed);
        QFETCH(QString, latest);
        QFETCH(bool, active);
        QFETCH(OptAddressee, expected);
        QCOMPARE(QuestionDetector::addressee(askedTo, askedName, directed, latest, kUser, active), expected);
    }
};

// The Q_OBJECT class is defined in this .cpp, so the moc output has to be included after it for
// the test to link.
DODUVADIV_TEST_GUILESS_MAIN(TestQuestionDetector)
#include "tst_questiondetector.moc"
