/*
 * Checks a text index from the bottom up: splitting text into terms, stemming them, counting them
 * per document and scoring the documents against a query. Each stage rests on the ones before it,
 * so a change to the stop list or to a suffix rule also shifts the counts, lengths and scores
 * expected further down. The count and score tests share one pair of documents. The last pair of
 * slots feeds in damaged or huge text and asks only that the calls finish with one score per
 * document.
 */
#include "support/TestMain.h"
#include "records/TextMatch.h"

#include "support/TestEnv.h"

#include <QTest>
#include <cmath>

using namespace doduvadiv;

namespace {
std::vector<TextMatch::Document> budgetAndHiring() {
    return {
        {QStringLiteral("Budget review"), QStringLiteral("We reviewed the budget and the hiring plan.")},
        {QStringLiteral("Hiring"), QStringLiteral("Interviews for the hiring plan start Monday.")},
    };
}
} // namespace

class TestTextMatch : public QObject {
    Q_OBJECT
    test::TestEnv env;

private Q_SLOTS:
    // Words of fewer than three characters are kept only if they have a digit, so "q3" and "5"
    // stay while "pm" and "cd" go. Hyphens inside a word remain; outer ones are cut off.
    void terms_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("terms");
        QTest::newRow("mixed") << "Q3 OKRs, re-org & the roadmap's status"
                               << QStringList{"q3", "okrs", "re-org", "roadmap", "statu"};
        QTest::newRow("only hyphens") << "--- - --" << QStringList{};
        QTest::newRow("hyphen around one letter") << "-x-" << QStringList{};
        QTest::newRow("hyphens around q3") << "--q3--" << QStringList{"q3"};
        QTest::newRow("lone digit kept, pm dropped") << "5 pm" << QStringList{"5"};
        // The order matters: "meeting" is a stop word and goes, while "meetings" is not and
        // becomes "meet". Stemming first would let both through as "meet".
        QTest::newRow("stop words before stemming") << "meeting meetings" << QStringList{"meet"};
        // The apostrophe cuts before the stop-word test, so "what's" leaves "what", itself a stop word.
        QTest::newRow("apostrophes cut first") << "it's what's done" << QStringList{"done"};
        QTest::newRow("repeats kept") << "Budget budget BUDGET" << QStringList{"budget", "budget", "budget"};
        QTest::newRow("slashes and dots cut") << "ci/cd v2.1 api.example" << QStringList{"v2", "1", "api", "example"};
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("only stop and short words") << "the and of" << QStringList{};
        // A combining accent belongs to its letter: one word, not two.
        QTest::newRow("decomposed accent") << QString::fromUtf8("Cafe\xCC\x81s") << QStringList{QString::fromUtf8("cafe\xCC\x81")};
                QTest::newRow("non-latin letters") << QString::fromUtf8("日本語 ab") << QStringList{QString::fromUtf8("日本語")};
        QTest::newRow("emoji separates") << QString::fromUtf8("alpha\xF0\x9F\x9A\x80omega") << QStringList{"alpha", "omega"};
    }
    void terms() {
        QFETCH(QString, text);
        QFETCH(QStringList, terms);
        QCOMPARE(TextMatch::terms(text), terms);
    }

    // A suffix is cut only if enough of the word is left: "sings" without "ings" would be "s", so
    // the plain s rule applies and gives "sing". Words of four characters or with a digit are
    // untouched. The last row has 6 code units but 4 characters, so it stays whole.
    void stem_data() {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("stem");
        QTest::newRow("ies") << "companies" << "company";
        QTest::newRow("es after x") << "boxes" << "box";
        QTest::newRow("es after ch") << "matches" << "match";
        QTest::newRow("es after sh") << "wishes" << "wish";
        QTest::newRow("es after ss") << "classes" << "class";
        QTest::newRow("es otherwise keeps e") << "notes" << "note";
        QTest::newRow("ings") << "meetings" << "meet";
        QTest::newRow("ed") << "reported" << "report";
        QTest::newRow("ly") << "quickly" << "quick";
        // The doubled n stays. A stem need not be a word, since documents and queries are cut the
        // same way.
        QTest::newRow("ing") << "running" << "runn";
        QTest::newRow("s") << "status" << "statu";
        QTest::newRow("ingly") << "surprisingly" << "surpris";
        QTest::newRow("edly") << "reportedly" << "report";
        QTest::newRow("short base falls through to s") << "sings" << "sing";
        QTest::newRow("four characters unchanged") << "used" << "used";
        QTest::newRow("digits unchanged") << "fy2015s" << "fy2015s";
        QTest::newRow("no suffix") << "budget" << "budget";
        QTest::newRow("no suffix applies") << "things" << "thing";
        // The length limits count characters, not code units.
        QTest::newRow("combining marks count with their letter") << QString::fromUtf8("e\xCC\x81" "e\xCC\x81" "es") << QString::fromUtf8("e\xCC\x81" "e\xCC\x81" "es");
    }
    void stem() {
        QFETCH(QString, word);
        QFETCH(QString, stem);
        QCOMPARE(TextMatch::stem(word), stem);
    }

    void stopListIsTheFixedOne() {
        // Catches an added or dropped word, which could change lengths and scores.
        QCOMPARE(TextMatch::stop().size(), 42);
        QVERIFY(TextMatch::stop().contains(QStringLiteral("what's")));
        QVERIFY(!TextMatch::stop().contains(QStringLiteral("meetings")));
    }

    // Title words weigh double: "budget" has 2 from the title and 1 from the body, and so has
    // "review", with "reviewed" stemmed into it. The length is the sum of the counts, 3 + 3 + 1 +
    // 1 = 8, with stop words left out.
    void indexOfTheWorkedExample() {
        TextMatch index(budgetAndHiring());
        QCOMPARE(index.size(), size_t(2));
        QHash<QString, int> first{{"review", 3}, {"budget", 3}, {"hir", 1}, {"plan", 1}};
        QHash<QString, int> second{{"interview", 1}, {"hir", 3}, {"plan", 1}, {"start", 1}, {"monday", 1}};
        QCOMPARE(index.counts(0), first);
        QCOMPARE(index.counts(1), second);
        QCOMPARE(index.lengths(), (std::vector<double>{8, 7}));
        QCOMPARE(index.averageLength(), 7.5);
        QCOMPARE(index.documentFrequency("hir"), 2);
        QCOMPARE(index.documentFrequency("budget"), 1);
    }

    // The values fit BM25 with k1 = 1.2 and b = 0.75. For "budget" the idf is ln 2, the count 3
    // and the length 8 against an average of 7.5: 0.6931 * 3 * 2.2 / (3 + 1.26) = 1.0739. The
    // terms of "hiring plan" are in both documents, so each gets the floor idf of 0.25.
    void scores_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<double>("first");
        QTest::addColumn<double>("second");
        QTest::newRow("budget") << "budget" << 1.0739 << 0.0;
        QTest::newRow("repeated term counts once") << "budget budget" << 1.0739 << 0.0;
        QTest::newRow("both terms at the idf floor") << "hiring plan" << 0.4867 << 0.6556;
        QTest::newRow("stop words only") << "the and of" << 0.0 << 0.0;
        QTest::newRow("empty") << "" << 0.0 << 0.0;
        QTest::newRow("unknown word") << "zebra" << 0.0 << 0.0;
    }
    void scores() {
        QFETCH(QString, query);
        QFETCH(double, first);
        QFETCH(double, second);
        auto s = TextMatch(budgetAndHiring()).scores(query);
        QCOMPARE(s.size(), size_t(2));
        // The table holds four decimals, so the allowed difference is half a unit of the last one.
        QVERIFY2(std::fabs(s[0] - first) < 5e-5, qPrintable(QString::number(s[0], 'f', 6)));
        QVERIFY2(std::fabs(s[1] - second) < 5e-5, qPrintable(QString::number(s[1], 'f', 6)));
        if (second == 0.0)
            QCOMPARE(s[1], 0.0); // exactly zero, not merely small
    }

    void emptyCollectionGivesNoScores() {
        TextMatch empty{std::vector<TextMatch::Document>{}};
        QVERIFY(empty.scores(QStringLiteral("budget")).empty());
        // With no documents there is no mean, and the average is given as 1, not 0.
        QCOMPARE(empty.averageLength(), 1.0);
        QVERIFY(TextMatch().scores(QString()).empty());
    }

    void titleOnlyDocumentCountsTwice() {
        TextMatch index({{QStringLiteral("Budget"), QString()}});
        QCOMPARE(index.lengths(), std::vector<double>{2});
        QCOMPARE(index.counts(0).value("budget"), 2);
    }

    void idfAboveAndAtTheFloor() {
        // One document of length 1 (= the average): the term part is exactly 1, so the score is the idf.
        TextMatch single({{QString(), QStringLiteral("budget")}});
        // The idf here is ln(1 + 0.5 / 1.5) = ln(4 / 3). With the word in both of two documents it
        // would be ln(1 + 0.5 / 2.5), about 0.18, which the floor lifts to 0.25.
        QVERIFY(std::fabs(single.scores(QStringLiteral("budget"))[0] - std::log(4.0 / 3.0)) < 1e-12);
        TextMatch both({{QString(), QStringLiteral("budget")}, {QString(), QStringLiteral("budget")}});
        auto s = both.scores(QStringLiteral("budget"));
        QVERIFY(std::fabs(s[0] - 0.25) < 1e-12);
        QVERIFY(std::fabs(s[1] - 0.25) < 1e-12);
    }

    // Text from anywhere (transcripts, notes, pasted files) must never break the index.
    void hostileText_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("invalid utf-8") << QString::fromUtf8("ab\xff\xfe\xc3(q3 \xed\xa0\x80 plan");
        QTest::newRow("lone surrogates") << QString(QChar(0xD800)) + "budget" + QChar(0xDC00) + QChar(0xD83D);
        // The length is passed because the text has a NUL inside, where reading would otherwise
        // stop; 15 takes in the literal's closing NUL as well.
        QTest::newRow("nul and controls") << QString::fromLatin1("bud\0get\x01\x02 plan", 15);
        QTest::newRow("huge one token") << QString(300000, QLatin1Char('a'));
        QTest::newRow("huge hyphens") << QString(200000, QLatin1Char('-'));
        QTest::newRow("stacked combining marks") << "a" + QString(5000, QChar(0x0301)) + " budget";
        QTest::newRow("zero-width joiners") << QString::fromUtf8("plan\u200d\u200d\u200dning budget");
    }
    // No score is pinned, just one value per document. The result of the bare terms call at the
    // end is ignored: it only has to return.
    void hostileText() {
        QFETCH(QString, text);
        TextMatch index({{text, text}, {QStringLiteral("Budget"), text}});
        QCOMPARE(index.scores(text).size(), size_t(2));
        QCOMPARE(index.scores(QStringLiteral("budget plan")).size(), size_t(2));
        TextMatch::terms(text);
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestTextMatch)
#include "tst_textmatch.moc"
