/*
 * Checks that a term is found and replaced as a whole word, with its signs read as plain text. The
 * rows of contains_data go through contains() one by one with the default case rule, which ignores
 * case; caseAndReplace covers the case-sensitive search, replacement and the positions found. A
 * letter, digit or combining accent that touches the term rules a match out, while a full stop or
 * comma after it does not.
 */
#include "support/TestMain.h"
#include "base/TermMatch.h"

#include <QTest>

using namespace doduvadiv;

class TestTermMatch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void contains_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("term");
        QTest::addColumn<bool>("expected");
        QTest::newRow("c++ mid sentence") << "we write C++ daily" << "C++" << true;
        QTest::newRow("c++ at end") << "we write c++" << "C++" << true;
        QTest::newRow("c not c++") << "we write C daily" << "C++" << false;
        QTest::newRow("dotnet") << "ported to .NET." << ".NET" << true;
        QTest::newRow("dotnet glued") << "ported to ASP.NETCore" << ".NET" << false;
        QTest::newRow("word inside word") << "the okrs are due" << "OKR" << false;
        QTest::newRow("digits glue") << "api2 is out" << "API" << false;
        QTest::newRow("accent glue") << QString::fromUtf8("caf\u00e9") << "caf" << false;
        QTest::newRow("combining accent glue") << QString::fromUtf8("cafe\xCC\x81") << "cafe" << false;
        QTest::newRow("phrase") << "Node.js, really" << "node.js" << true;
        QTest::newRow("regex characters") << "costs (USD) today" << "(USD)" << true;
        QTest::newRow("blank term") << "anything" << "  " << false;
    }
    void contains() {
        QFETCH(QString, text);
        QFETCH(QString, term);
        QFETCH(bool, expected);
        QCOMPARE(TermMatch::contains(text, term), expected);
    }

    void caseAndReplace() {
        QVERIFY(!TermMatch::contains("okr", "OKR", TermMatch::Case::Sensitive));
        QCOMPARE(TermMatch::replaceAll("cube and Cube and cubes", "cube", "Kube"), QString("Kube and Kube and cubes"));
        QCOMPARE(TermMatch::replaceAll("x", "y", "z"), QString("x"));
        // Neither "$1" as the term nor "\0" as the new text may act as a pattern or a
        // back-reference.
        QCOMPARE(TermMatch::replaceAll("a $1 b", "$1", "\\0"), QString("a \\0 b"));
        const auto found = TermMatch::occurrences("C++ and c++", "c++");
        QCOMPARE(found.size(), size_t(2));
        // The second match starts at 8: three characters of "C++", then " and ".
        QCOMPARE(found[1].first, qsizetype(8));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestTermMatch)
#include "tst_termmatch.moc"
