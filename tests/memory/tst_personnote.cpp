/*
 * Checks how the free text of a note about a person is read into labelled sections and a role, and
 * how notes are stored as JSON. The tables give the text together with the sections and role
 * expected from it, and one slot checks both readings of the same note. Further slots feed very
 * long texts to the same methods, then break the JSON one key at a time. The last one goes through
 * a file store in a test directory, where load, save and load again must run in that order.
 */
#include "support/TestMain.h"
#include "memory/PersonNote.h"

#include "base/JSON.h"
#include "records/JSONListStore.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QJsonDocument>
#include <QTest>

using namespace doduvadiv;

namespace {
using Sections = std::vector<PersonNote::Section>;

// Just the text varies. The time is fixed in UTC and has no milliseconds, so the JSON text can be
// predicted and a note read back compares equal.
PersonNote note(const QString &about) {
    return PersonNote(QStringLiteral("dana@acme.com"), QStringLiteral("Dana"), about,
                      QDateTime(QDate(2026, 3, 2), QTime(9, 15, 7), Qt::UTC));
}

// Turns sections into lines such as "Role = PM [HR]", so that a failed comparison shows readable
// text. An item that itself held " | " would look like two, which is why the test compares the
// sections themselves as well.
QString describe(const Sections &sections) {
    QStringList out;
    for (const auto &s : sections)
        out << s.label + QStringLiteral(" = ") + s.items.join(QStringLiteral(" | "));
    return out.join(QLatin1Char('\n'));
}
} // namespace

// Lets a table column hold the list of sections. The macro specialises a Qt template, so it has to
// stand outside any namespace.
Q_DECLARE_METATYPE(Sections)

class TestPersonNote : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // Labels are found in any letter case, even in mid-line, and come out in one spelling. In the
    // first row, "the ledger migration [Jira A-1], the cutover plan [Notion]" is cut at the comma
    // after the source, while the comma in "Staff engineer, Payments" follows no bracket and
    // stays. The role is the same text without its source.
    void sections_data() {
        QTest::addColumn<QString>("about");
        QTest::addColumn<Sections>("expected");
        QTest::addColumn<std::optional<QString>>("role");

        QTest::newRow("one paragraph with sources")
            << QStringLiteral(
                   "Role: Staff engineer, Payments [Slack profile] Works on: the ledger migration [Jira A-1], "
                   "the cutover plan [Notion] With you: You both own the drift fix [Jira A-1].")
            << Sections{{"Role", {"Staff engineer, Payments [Slack profile]"}},
                        {"Works on", {"the ledger migration [Jira A-1]", "the cutover plan [Notion]"}},
                        {"With you", {"You both own the drift fix [Jira A-1]."}}}
            << std::optional<QString>(QStringLiteral("Staff engineer, Payments"));
        // Text ahead of the first label belongs to no section and is dropped. Bullets and
        // asterisks around a label are not part of it, nor is the blank before the colon in "WITH
        // YOU :".
        QTest::newRow("bold, lower case and bulleted labels, bullet lines")
            << QStringLiteral(
                   "Here is what I found.\n**Role:** Designer [HR]\n- works on:\n- Search revamp [Jira S-2]\n"
                   "* Icons [Figma]\n• WITH YOU :\n  • Weekly sync [Calendar]")
            << Sections{{"Role", {"Designer [HR]"}},
                        {"Works on", {"Search revamp [Jira S-2]", "Icons [Figma]"}},
                        {"With you", {"Weekly sync [Calendar]"}}}
            << std::optional<QString>(QStringLiteral("Designer"));
        // The section keeps its full stop, but the role loses it: "Lead." becomes "Lead".
        QTest::newRow("a label glued to a word is text")
            << QStringLiteral("MyRole: nothing. Role: Lead.") << Sections{{"Role", {"Lead."}}}
            << std::optional<QString>(QStringLiteral("Lead"));
        QTest::newRow("label after a closing bracket")
            << QStringLiteral("Role: PM [HR]With you: a shared doc [Drive]")
            << Sections{{"Role", {"PM [HR]"}}, {"With you", {"a shared doc [Drive]"}}}
            << std::optional<QString>(QStringLiteral("PM"));
        QTest::newRow("label right after a full stop")
            << QStringLiteral("Role: PM [HR].Works on: billing [Jira]")
            << Sections{{"Role", {"PM [HR]."}}, {"Works on", {"billing [Jira]"}}}
            << std::optional<QString>(QStringLiteral("PM"));
        // A sentence end cuts when a capital or an opening quote follows, so "too! lower" stays
        // whole. After a source a comma cuts even without a blank, as in "[B],more", and a joining
        // "and" is dropped.
        QTest::newRow("prose cut at sentence ends and after sources with and")
            << QStringLiteral(
                   "Works on: Ships the API. \"Quotes\" start here. \u201CCurly\u201D too! lower stays [A], and "
                   "next one [B],more")
            << Sections{{"Works on",
                         {"Ships the API.", "\"Quotes\" start here.", "\u201CCurly\u201D too! lower stays [A]",
                          "next one [B]", "more"}}}
            << std::optional<QString>();
        QTest::newRow("one sentence without sources is one point")
            << QStringLiteral("With you: nothing shared yet") << Sections{{"With you", {"nothing shared yet"}}}
            << std::optional<QString>();
        // The body is nothing but bullets and blanks, so no item is left. The section goes too,
        // rather than staying with an empty list.
        QTest::newRow("empty role body drops the section")
            << QStringLiteral("Role:  - * \nWorks on: x [A]") << Sections{{"Works on", {"x [A]"}}}
            << std::optional<QString>();
        // Taking out the source leaves no text, so there is no role, although the section keeps
        // its item.
        QTest::newRow("role that is only a source")
            << QStringLiteral("Role: [Slack profile]") << Sections{{"Role", {"[Slack profile]"}}}
            << std::optional<QString>();
        // Sections with the same label aren't merged, and the role is read from the first.
        QTest::newRow("repeated label makes two sections")
            << QStringLiteral("Role: A\nRole: B") << Sections{{"Role", {"A"}}, {"Role", {"B"}}}
            << std::optional<QString>(QStringLiteral("A"));
        QTest::newRow("no labels") << QStringLiteral("Nothing was found about Dana.") << Sections{}
                                   << std::optional<QString>();
        // The closed "[Slack]" is taken out and the gap shrinks to one blank. "[ops" has no
        // closing bracket and counts as plain text.
        QTest::newRow("unclosed bracket stays in the role")
            << QStringLiteral("Role: Lead [Slack] of [ops") << Sections{{"Role", {"Lead [Slack] of [ops"}}}
            << std::optional<QString>(QStringLiteral("Lead of [ops"));
    }
    void sections() {
        QFETCH(QString, about);
        QFETCH(Sections, expected);
        QFETCH(std::optional<QString>, role);
        const PersonNote n = note(about);
        QCOMPARE(describe(n.sections()), describe(expected));
        QCOMPARE(n.sections(), expected);
        QCOMPARE(n.role(), role);
    }

    // Bullets and blanks go from the front as one mixed run, and blanks from the end. A dash
    // further in is text. A line break isn't part of the run, so "-\nx" loses just its dash.
    void clean_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected");
        QTest::newRow("bullets and blanks") << QStringLiteral("  - * • point \t") << QStringLiteral("point");
        QTest::newRow("inner dash stays") << QStringLiteral("a - b") << QStringLiteral("a - b");
        QTest::newRow("only bullets") << QStringLiteral("-*•") << QString();
        QTest::newRow("line break after a bullet stays") << QStringLiteral("-\nx") << QStringLiteral("\nx");
    }
    void clean() {
        QFETCH(QString, line);
        QFETCH(QString, expected);
        QCOMPARE(PersonNote::clean(line), expected);
    }

    // A megabyte of hostile text (long blank runs, brackets, bullets): a
    // quadratic reading would run into the test's time-out.
    void hugeNotesStayFast() {
        const QString blanks(500000, QLatin1Char(' '));
        // Each text repeats one thing the reader has to scan: blanks, brackets opened long before
        // they close, empty bullets, or the beginnings of 300,000 short sentences. A search that
        // starts over at every character would show up here.
        const QStringList hostile = {
            QStringLiteral("Role: x") + blanks + QStringLiteral("y [a]") + blanks,
            QStringLiteral("Role: ") + QString(250000, QLatin1Char('[')) + QString(250000, QLatin1Char(']')),
            QStringLiteral("Works on: ") + QStringLiteral("- \n").repeated(300000),
            QStringLiteral("Works on: a.") + blanks + QStringLiteral("b]") + blanks + QStringLiteral(", and") + blanks,
            QStringLiteral("-") + QString(1000000, QLatin1Char('\t')) + QStringLiteral("Role:x"),
            QStringLiteral("Role: ") + QString(1000000, QLatin1Char('-')),
            QStringLiteral("With you: ") + QStringLiteral(". A").repeated(300000),
        };
        // The results are thrown away, as finishing in time is the test. The check after the loop
        // makes sure that the first text is also read correctly.
        for (const QString &about : hostile) {
            const PersonNote n = note(about);
            (void)n.sections();
            (void)n.role();
        }
        const PersonNote blanks1 = note(QStringLiteral("Role: x") + blanks + QStringLiteral("y [a]") + blanks);
        // Just the source and the blanks around it go. The 500,000 blanks between "x" and "y" are
        // inside the role and must stay.
        QCOMPARE(blanks1.role(), QStringLiteral("x") + blanks + QStringLiteral("y"));
    }

    void jsonRoundTripAndStrictKeys() {
        const PersonNote n = note(QStringLiteral("Role: PM"));
        const QJsonObject o = n.toJson();
        // QJsonObject returns its keys sorted, so this list is alphabetical, whatever order toJson
        // adds them in.
        QCOMPARE(o.keys(), (QStringList{"about", "gatheredAt", "id", "name"}));
        QCOMPARE(o.value("gatheredAt").toString(), QStringLiteral("2026-03-02T09:15:07Z"));
        QCOMPARE(PersonNote::fromJson(o), n);
        // Every round works on fresh copies with one key damaged, so the error can come from that
        // key alone. The number 5 is the wrong type for all four and must be refused, not turned
        // into text.
        for (const QString &key : o.keys()) {
            QJsonObject missing = o;
            missing.remove(key);
            QVERIFY_THROWS_EXCEPTION(DecodeError, PersonNote::fromJson(missing));
            QJsonObject wrong = o;
            wrong.insert(key, 5);
            QVERIFY_THROWS_EXCEPTION(DecodeError, PersonNote::fromJson(wrong));
        }
    }

    // people.json with one bad note loads as empty, and the first save keeps
    // the damaged file aside instead of overwriting it.
    void peopleFileWithOneBadNote() {
        test::TestEnv env;
        // The note beside this one is valid, yet the load below must return nothing: one missing
        // key rejects the whole list.
        QJsonObject bad = note(QStringLiteral("x")).toJson();
        bad.remove(QStringLiteral("gatheredAt"));
        const QByteArray damaged = QJsonDocument(QJsonArray{note(QStringLiteral("Role: PM")).toJson(), bad}).toJson();
        env.writeFile(QStringLiteral("people.json"), damaged);
        JSONListStore<PersonNote> store(env.root(), QStringLiteral("people.json"));
        QVERIFY(store.load().empty());

        const std::vector<PersonNote> notes{note(QStringLiteral("Role: Lead"))};
        QVERIFY(store.save(notes));
        QCOMPARE(store.load(), notes);
        // The pattern leaves the end of the name open, so the test doesn't depend on what the
        // store appends. The count must be checked before first(), which needs a list that isn't
        // empty. The copy has to match the damaged file byte for byte.
        const QStringList aside = QDir(env.root()).entryList({QStringLiteral("people.json.unreadable-*")}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QCOMPARE(env.readFile(aside.first()), damaged);
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestPersonNote)
#include "tst_personnote.moc"
