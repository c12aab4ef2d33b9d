/*
 * Checks how Discussion::mentions turns the handles after at signs into the addresses of the
 * people meant. A person can be named by name or by the part of the address before the at sign.
 * Longer handles are tried first and use up their text, so the result follows the order of the
 * handles tried, not of the text, and holds an address once. One table runs against a fixed group
 * of people, the other builds a single unusual person per row.
 */
#include "support/TestMain.h"
#include "team/Discussion.h"

#include <QtTest>

using namespace doduvadiv;

namespace tst_mentions {

// "Ann" is the beginning of "Ann Berg", and Bo's address starts with "kim", so a match by name and
// one by address can be told apart.
std::vector<Teams::Person> people() {
    return {{"ann@team.test", "Ann"},
            {"annberg@team.test", "Ann Berg"},
            {"kim@team.test", "Bo"},
            {"gwen@team.test", "Gwendolyn"}};
}

class TestMentions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void mentions_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("no at sign") << "Ann and Bo" << QStringList();
        QTest::newRow("name, any case") << "thanks @ANN" << QStringList{"ann@team.test"};
        QTest::newRow("address part") << "@kim can you?" << QStringList{"kim@team.test"};
        QTest::newRow("name and address part once") << "@Bo @kim" << QStringList{"kim@team.test"};
        // A letter or digit right after the name makes it another word. The rows below show that
        // punctuation, a hyphen or the end of the text closes a handle.
        QTest::newRow("letter follows") << "@Annabel" << QStringList();
        QTest::newRow("digit follows") << "@Ann2" << QStringList();
        QTest::newRow("comma") << "@Ann, hi" << QStringList{"ann@team.test"};
        QTest::newRow("full stop") << "ask @Ann." << QStringList{"ann@team.test"};
        QTest::newRow("hyphen") << "@Ann-ish" << QStringList{"ann@team.test"};
        QTest::newRow("end of text") << "ask @Ann" << QStringList{"ann@team.test"};
        // The text used by "Ann Berg" isn't looked at again, so the shorter "Ann" finds nothing in
        // it.
        QTest::newRow("longer name claims its text") << "@Ann Berg" << QStringList{"annberg@team.test"};
        QTest::newRow("longer first, then the short") << "@Ann Berg and @Ann" << QStringList({"annberg@team.test", "ann@team.test"});
        // Gwendolyn's handle is the longer one, so she comes first although Bo is named earlier.
        QTest::newRow("longer handle tried first") << "@Bo then @Gwendolyn" << QStringList({"gwen@team.test", "kim@team.test"});
        QTest::newRow("three times, once") << "@Ann @ann @ANN" << QStringList{"ann@team.test"};
        QTest::newRow("word before the at sign") << "hey@Ann" << QStringList{"ann@team.test"};
        // This character takes two UTF-16 units, and the matcher has to join them to see a letter.
        // The emoji in the next row is no letter and ends the handle.
        QTest::newRow("a letter outside the BMP follows") << "@Ann\U0001D400" << QStringList();
        QTest::newRow("an emoji outside the BMP follows") << "@Ann\U0001F600" << QStringList{"ann@team.test"};
    }
    void mentions() {
        QFETCH(QString, text);
        QTEST(Discussion::mentions(text, people()), "expected");
    }

    void edgePeople_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QStringList>("expected");
        // "é" precomposed in the text, "e" + combining acute in the name.
        QTest::newRow("canonically equivalent") << QString::fromUtf8("@Ren\u00e9!") << QString::fromUtf8("Rene\u0301")
                                                << "rene@team.test" << QStringList{"rene@team.test"};
        // The accent belongs to the letter before it, so the text says another name than "Rene".
        QTest::newRow("combining mark after a match") << QString::fromUtf8("@Rene\u0301") << "Rene" << "r@team.test"
                                                      << QStringList();
        // An empty handle has to be skipped, or a bare at sign would mention this person.
        QTest::newRow("empty name and address") << "@ hello @" << "" << "" << QStringList();
        QTest::newRow("address of only at signs") << "@x" << "" << "@@" << QStringList();
        // The leading at sign is passed over and "first" serves as the handle, while the address
        // is returned whole.
        QTest::newRow("address with two at signs") << "@first" << "" << "@first@host" << QStringList{"@first@host"};
        QTest::newRow("locale-free lower-casing") << QString::fromUtf8("@\u0130ris") << QString::fromUtf8("\u0130ris")
                                                  << "iris@team.test" << QStringList{"iris@team.test"};
    }
    void edgePeople() {
        QFETCH(QString, text);
        QFETCH(QString, name);
        QFETCH(QString, email);
        QTEST(Discussion::mentions(text, {{email, name}}), "expected");
    }

    void sharedAddressAndNoPeople() {
        // Two different names lead to one address, which is still listed once.
        QCOMPARE(Discussion::mentions("@Ann @Anna", {{"a@team.test", "Ann"}, {"a@team.test", "Anna"}}),
                 QStringList{"a@team.test"});
        QVERIFY(Discussion::mentions("@Ann", {}).isEmpty());
        // A long comment with many people is still read whole.
        QString longText = QString(100'000, u'x') + " @Gwendolyn";
        QCOMPARE(Discussion::mentions(longText, people()), QStringList{"gwen@team.test"});
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestMentions)
} // namespace tst_mentions

#include "tst_mentions.moc"
