/*
 * Checks how an ArchiveItem gets a title and slides from markdown, how a request is recognised as
 * asking for a document, and how items are read from and written to JSON. The text rules are
 * tables, in which each row gives an input and the expected result. The JSON tests start from one
 * valid object, change a key or two in a copy, and expect either an equal object back or a
 * DecodeError.
 */
#include "support/TestMain.h"
#include "records/ArchiveItem.h"

#include "base/JSON.h"
#include "support/TestEnv.h"

#include <QTest>

using namespace doduvadiv;
using Kind = ArchiveItem::Kind;

// The request table has a column of this type, and Qt Test keeps column values by their meta type.
// The macro specialises a Qt template, so it stands outside any namespace.
Q_DECLARE_METATYPE(std::optional<ArchiveItem::Kind>)

namespace {
// Holds just the required keys, which strictReading_data removes one by one. Values must stay in
// the form toJson writes, such as upper-case ids and a UTC date ending in Z, because a test
// compares the written object with this one as a whole.
QJsonObject itemJson() {
    return QJsonObject{
        {"id", "11111111-2222-4333-8444-555555555555"},
        {"title", "Q3 plan"},
        {"kind", "presentation"},
        {"markdown", "# Q3 plan\n---\nSlide two"},
        {"request", "make slides for the Q3 plan"},
        {"createdAt", "2026-03-02T09:15:07Z"},
        {"meetingIDs", QJsonArray{"AAAAAAAA-2222-4333-8444-555555555555"}},
    };
}
} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data runs first and fills the rows,
// then its partner runs once for each row.
class TestArchiveItem : public QObject {
    Q_OBJECT
    test::TestEnv env;

private Q_SLOTS:
    // The rows fix the rule that only the first line with text can give the title, and only if,
    // once trimmed, it is a number sign, a blank and some text. In "Intro\n# Later heading" the
    // first such line is "Intro", so the fallback is used.
    void title_data() {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("title");
        QTest::newRow("blank lines then indented heading") << "\n \n  # Q3 plan  \nbody" << "Q3 plan";
        QTest::newRow("tabs trimmed") << "\t# Plan\t\t" << "Plan";
        QTest::newRow("first line not a heading") << "Intro\n# Later heading" << "fallback";
        QTest::newRow("second-level heading") << "## Details" << "fallback";
        QTest::newRow("no blank after number sign") << "#Title" << "fallback";
        QTest::newRow("number sign and blanks only") << "#   " << "fallback";
        QTest::newRow("empty") << "" << "fallback";
        QTest::newRow("only blank lines") << "\n  \n\t\n" << "fallback";
        // Trimming has to know Unicode blanks too: here a no-break space leads and an ideographic
        // space trails.
        QTest::newRow("no-break spaces are blanks") << QString::fromUtf8("\u00a0# Plan\u3000") << "Plan";
    }
    void title() {
        QFETCH(QString, markdown);
        QFETCH(QString, title);
        QCOMPARE(ArchiveItem::titleOf(markdown, QStringLiteral("fallback")), title);
    }

    // A line separates slides only if it is exactly three dashes once blanks and tabs around it
    // are gone. Two or four dashes stay in the slide as text.
    void slides_data() {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QStringList>("slides");
        QTest::newRow("two slides") << "A\n---\nB" << QStringList{"A", "B"};
        QTest::newRow("separator with blanks and tabs") << "A\n \t---  \nB" << QStringList{"A", "B"};
        QTest::newRow("four dashes is text") << "A\n----\nB" << QStringList{"A\n----\nB"};
        QTest::newRow("two dashes is text") << "A\n--\nB" << QStringList{"A\n--\nB"};
        QTest::newRow("no separator") << "# Deck\n\n- point" << QStringList{"# Deck\n\n- point"};
        QTest::newRow("blank slide dropped") << "A\n---\n\n  \n---\nB" << QStringList{"A", "B"};
        // Separators at either end or side by side would leave empty slides, and those are
        // dropped, so five parts come out as two slides.
        QTest::newRow("separators first, last and doubled") << "---\nA\n---\n---\nB\n---" << QStringList{"A", "B"};
        // Only the outer ends of a slide are trimmed. The indent before "B" is inside the slide
        // and stays, while the blanks after it go.
        QTest::newRow("slide trimmed") << "\n  A\n  B  \n\n---\nC" << QStringList{"A\n  B", "C"};
        QTest::newRow("empty") << "" << QStringList{};
    }
    void slides() {
        QFETCH(QString, markdown);
        QFETCH(QStringList, slides);
        ArchiveItem item;
        item.markdown = markdown;
        QCOMPARE(item.slides(), slides);
    }

    // A request counts when it opens with an asking phrase and also contains a document word.
    // Words for a presentation win over words for a document, as in "a deck and a memo".
    void request_data() {
        QTest::addColumn<QString>("request");
        QTest::addColumn<std::optional<Kind>>("kind");
        // Qt Test checks each value's type against its column, so the rows spell out the optional,
        // even when it is empty.
        QTest::newRow("one-pager") << "Write a one-pager on pricing" << std::optional(Kind::Document);
        QTest::newRow("can you make slides") << "can you make slides for Monday" << std::optional(Kind::Presentation);
        QTest::newRow("deck wins over memo") << "Please build a deck and a memo" << std::optional(Kind::Presentation);
        QTest::newRow("canvas is a document") << "make a canvas of the roadmap" << std::optional(Kind::Document);
        QTest::newRow("email to") << "draft an email to finance" << std::optional(Kind::Document);
        QTest::newRow("doc needs a trailing blank") << "make a doc" << std::optional<Kind>();
        QTest::newRow("doc with trailing blank") << "make a doc for the team" << std::optional(Kind::Document);
        QTest::newRow("verb not at the start") << "I wrote a report" << std::optional<Kind>();
        QTest::newRow("leading blank") << " write a memo" << std::optional<Kind>();
        QTest::newRow("no document word") << "create a shopping list" << std::optional<Kind>();
        // Matching is by plain text, not whole words: "builder" passes as "build" and "briefing"
        // as "brief".
        QTest::newRow("builder begins with build") << "builder report" << std::optional(Kind::Document);
        QTest::newRow("briefing contains brief") << "Prepare my briefing" << std::optional(Kind::Document);
        QTest::newRow("put together") << "Could you PUT TOGETHER a status update" << std::optional<Kind>();
        QTest::newRow("please put together") << "please put together a status update" << std::optional(Kind::Document);
        QTest::newRow("empty") << "" << std::optional<Kind>();
    }
    void request() {
        QFETCH(QString, request);
        QFETCH(std::optional<Kind>, kind);
        QCOMPARE(ArchiveItem::looksLikeDocumentRequest(request), kind);
    }

    // Pins the order of the kinds and their spelling in JSON. Reading is case-sensitive, so
    // "Document" is no kind.
    void kinds() {
        QCOMPARE(ArchiveItem::allKinds.size(), size_t(3));
        QStringList raw;
        for (Kind k : ArchiveItem::allKinds)
            raw << ArchiveItem::rawValue(k);
        QCOMPARE(raw, (QStringList{"document", "presentation", "canvas"}));
        QVERIFY(!ArchiveItem::kindFromRawValue("Document"));
    }

    // Comparing the whole object shows that an unset optional leaves no key at all, not even a
    // null one.
    void absentOptionalsWriteNoKey() {
        ArchiveItem item = ArchiveItem::fromJson(itemJson());
        QVERIFY(!item.spaceID && !item.html);
        QCOMPARE(item.kind, Kind::Presentation);
        QCOMPARE(item.createdAt, QDateTime(QDate(2026, 3, 2), QTime(9, 15, 7), Qt::UTC));
        QCOMPARE(item.toJson(), itemJson());
    }

    void optionalsRoundTrip() {
        QJsonObject o = itemJson();
        o["kind"] = "canvas";
        o["spaceID"] = "BBBBBBBB-2222-4333-8444-555555555555";
        o["html"] = "<html><body>x</body></html>";
        // An empty list is still a required key, so it must be written back as an empty array and
        // not be left out.
        o["meetingIDs"] = QJsonArray{};
        ArchiveItem item = ArchiveItem::fromJson(o);
        QCOMPARE(item.spaceID, std::optional<QString>("BBBBBBBB-2222-4333-8444-555555555555"));
        QVERIFY(item.meetingIDs.isEmpty());
        QCOMPARE(item.toJson(), o);
        QCOMPARE(ArchiveItem::fromJson(item.toJson()), item);
    }

    // Null is accepted for an optional key but is not written back, so reading and writing such an
    // object drops the key.
    void nullOptionalsReadAsAbsent() {
        QJsonObject o = itemJson();
        o["spaceID"] = QJsonValue::Null;
        o["html"] = QJsonValue::Null;
        ArchiveItem item = ArchiveItem::fromJson(o);
        QVERIFY(!item.spaceID && !item.html);
        QVERIFY(!item.toJson().contains("html"));
    }

    void strictReading_data() {
        QTest::addColumn<QJsonObject>("object");
        for (const char *key : {"id", "title", "kind", "markdown", "request", "createdAt", "meetingIDs"}) {
            QJsonObject o = itemJson();
            o.remove(key);
            QTest::newRow(qPrintable(QStringLiteral("without %1").arg(key))) << o;
        }
        // Each call changes a fresh copy, so a row has one fault only. Since itemJson has no
        // spaceID or html, those rows add the key: an optional may be absent or null, but not of a
        // wrong form.
        auto with = [](const char *key, QJsonValue v) {
            QJsonObject o = itemJson();
            o[key] = v;
            return o;
        };
        QTest::newRow("kind video") << with("kind", "video");
        QTest::newRow("kind in capitals") << with("kind", "Document");
        QTest::newRow("date not ISO") << with("createdAt", "yesterday");
        QTest::newRow("date as number") << with("createdAt", 12345);
        QTest::newRow("meeting id not a UUID") << with("meetingIDs", QJsonArray{"nope"});
        QTest::newRow("meeting ids not a list") << with("meetingIDs", "AAAAAAAA-2222-4333-8444-555555555555");
        QTest::newRow("space id not a UUID") << with("spaceID", "x");
        QTest::newRow("html a number") << with("html", 3);
    }
    void strictReading() {
        QFETCH(QJsonObject, object);
        QVERIFY_THROWS_EXCEPTION(DecodeError, ArchiveItem::fromJson(object));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestArchiveItem)
#include "tst_archiveitem.moc"
