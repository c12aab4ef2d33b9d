/*
 * Checks the rules of sharing and mentioning as plain functions, from values to a value, without a
 * model or server. The first half decides what the share form shows, which link mode is sent, what
 * the form starts with and who may mark an item done. The second half follows a mention:
 * mentionQuery() reads the draft, suggestions() offers people, insertMention() completes the text,
 * and Discussion::mentions() and mentionRanges() find the handles in it. Most cases are table
 * rows, so a changed rule shows up as one named row.
 */
#include "support/TestMain.h"
#include "model/team/SharingRules.h"

#include <QTest>

using namespace doduvadiv;
using namespace doduvadiv::SharingRules;

namespace tst_sharingrules {

using People = std::vector<Teams::Person>;
using Ranges = QList<QPair<qsizetype, qsizetype>>;

// The order matters: an empty query offers the first six, which leaves out Gus and Hal. Bob has no
// name and is found by address only. Hal's address starts with "ann" although his name does not
// contain it. A new entry matching "lee", "cy n", "bob@", "ann" or "corp" would change the rows of
// suggest_data().
const People people{{"ann@x.test", "Ann Lee"},  {"bob@x.test", ""},       {"cy@x.test", "Cy Ng"},
                    {"dee@x.test", "Dee"},      {"eve@x.test", "Eve"},    {"fay@x.test", "Fay"},
                    {"gus@x.test", "Gus"},      {"ann@corp.test", "Hal"}};

// Keeps the order of the list, so comparing the result checks the order of the people as well as
// who is in it.
QStringList emails(const People &list) {
    QStringList out;
    for (const Teams::Person &p : list)
        out << p.email;
    return out;
}

// Only the two addresses vary, since the rows of markDone_data() differ in nothing else about an
// assignment.
Discussion::Assignment assignment(const QString &to, const QString &by) {
    return Discussion::Assignment{"item", {to, ""}, {by, ""}, false};
}

class TestSharingRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The checks rank personal first, then the missing recap, then the sign-in. Signed out without
    // a recap therefore gives NoRecap: signing in would not produce anything to share.
    void content_data() {
        QTest::addColumn<bool>("personal");
        QTest::addColumn<bool>("recap");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<ShareContent>("content");
        QTest::newRow("personal wins over everything") << true << true << true << ShareContent::Personal;
        QTest::newRow("personal without a recap, signed out") << true << false << false << ShareContent::Personal;
        QTest::newRow("work, recap, signed in: the form") << false << true << true << ShareContent::Form;
        QTest::newRow("work, recap, signed out: sign in") << false << true << false << ShareContent::SignIn;
        QTest::newRow("no recap, signed in") << false << false << true << ShareContent::NoRecap;
        QTest::newRow("no recap, signed out") << false << false << false << ShareContent::NoRecap;
    }
    void content() {
        QFETCH(bool, personal);
        QFETCH(bool, recap);
        QFETCH(bool, signedIn);
        QFETCH(ShareContent, content);
        QCOMPARE(shareContent(personal, recap, signedIn), content);
    }

    void link_data() {
        QTest::addColumn<Shares::LinkMode>("requested");
        QTest::addColumn<bool>("hasLink");
        QTest::addColumn<Shares::LinkMode>("sent");
        QTest::addColumn<bool>("closes");
        QTest::newRow("keep without a link makes one") << Shares::LinkMode::Keep << false << Shares::LinkMode::New << false;
        // The address may be stored on another computer only: still live, kept.
        QTest::newRow("keep with a link keeps it") << Shares::LinkMode::Keep << true << Shares::LinkMode::Keep << true;
        QTest::newRow("new stays new") << Shares::LinkMode::New << true << Shares::LinkMode::New << false;
        QTest::newRow("off stays off") << Shares::LinkMode::Off << false << Shares::LinkMode::Off << true;
    }
    void link() {
        QFETCH(Shares::LinkMode, requested);
        QFETCH(bool, hasLink);
        QFETCH(Shares::LinkMode, sent);
        QFETCH(bool, closes);
        QCOMPARE(effectiveLink(requested, hasLink), sent);
        // Asked about the mode sent, not the one requested. Keep without a link is sent as New and
        // gives false; asking about Keep would give true.
        QCOMPARE(closesAfter(sent), closes);
    }

    void inputs_data() {
        QTest::addColumn<std::optional<Shares::Mine>>("share");
        QTest::addColumn<ShareInputs>("inputs");
        // The two booleans of a share come back in the same order as the last two of ShareInputs,
        // so the form starts with what was saved.
        Shares::Mine team{"s1", "M", QString("other-team"), true, false, std::nullopt};
        Shares::Mine linkOnly{"s2", "M", std::nullopt, false, true, 1.0e12};
        QTest::newRow("never shared: the active team") << std::optional<Shares::Mine>() << ShareInputs{"active", false, false};
        QTest::newRow("shared with another team: that team") << std::optional(team) << ShareInputs{"other-team", true, false};
        QTest::newRow("link-only share: no team") << std::optional(linkOnly) << ShareInputs{std::nullopt, false, true};
    }
    void inputs() {
        QFETCH(std::optional<Shares::Mine>, share);
        QFETCH(ShareInputs, inputs);
        QCOMPARE(initialInputs(share, QString("active")), inputs);
        // With neither a share nor an active team there is nothing to preselect, and the workspace
        // stays unset.
        if (!share)
            QCOMPARE(initialInputs(share, std::nullopt).workspace, std::nullopt);
    }

    // A team or a true third argument is enough to save. A true first argument blocks saving even
    // when both are given.
    void canSaveNeedsATarget() {
        QVERIFY(!canSave(false, std::nullopt, false));
        QVERIFY(canSave(false, QString("t"), false));
        QVERIFY(canSave(false, std::nullopt, true));
        QVERIFY(!canSave(true, QString("t"), true));
    }

    // The assignee, the assigner and the owner may mark an item done, but the owner only once it
    // is assigned to somebody. Addresses are compared exactly, so "TO@x" is not "to@x".
    void markDone_data() {
        QTest::addColumn<std::optional<Discussion::Assignment>>("a");
        QTest::addColumn<QString>("me");
        QTest::addColumn<bool>("may");
        const auto a = std::optional(assignment("to@x", "by@x"));
        QTest::newRow("assignee") << a << "to@x" << true;
        QTest::newRow("assigner") << a << "by@x" << true;
        QTest::newRow("owner, assigned by another to a third") << a << "owner@x" << true;
        QTest::newRow("anyone else") << a << "other@x" << false;
        QTest::newRow("letter case counts") << a << "TO@x" << false;
        QTest::newRow("unassigned, even the owner") << std::optional<Discussion::Assignment>() << "owner@x" << false;
        QTest::newRow("no account: nobody") << a << "" << false;
        // The comparison is plain equality, so an empty user matches an empty assignee; in the row
        // above the same empty user matches nobody.
        QTest::newRow("no account, an empty assignee address")
            << std::optional(assignment("", "by@x")) << "" << true;
    }
    void markDone() {
        QFETCH(std::optional<Discussion::Assignment>, a);
        QFETCH(QString, me);
        QFETCH(bool, may);
        QCOMPARE(mayMarkDone(a, me, "owner@x"), may);
    }

    // The query is the lower-cased text after the last @. That @ must start the draft or follow
    // white space, and the text may hold one space, no line break and at most 30 characters. No
    // value means no query at all, while an empty one means that an @ was just typed.
    void query_data() {
        QTest::addColumn<QString>("draft");
        QTest::addColumn<std::optional<QString>>("query");
        using Q = std::optional<QString>;
        QTest::newRow("no @") << "hello" << Q();
        QTest::newRow("only @") << "@" << Q("");
        QTest::newRow("after a space, at the end") << "hi @" << Q("");
        QTest::newRow("lower-cased") << "hi @AnN" << Q("ann");
        QTest::newRow("inside a word: an address") << "mail ann@x" << Q();
        QTest::newRow("after a line break") << "hi\n@an" << Q("an");
        QTest::newRow("after a tab") << "hi\t@an" << Q("an");
        QTest::newRow("one space") << "@ann le" << Q("ann le");
        QTest::newRow("two spaces") << "@ann lee x" << Q();
        QTest::newRow("line break in the query") << "@ann\nx" << Q();
        QTest::newRow("30 characters") << "@" + QString(30, 'a') << Q(QString(30, 'a'));
        QTest::newRow("31 characters") << "@" + QString(31, 'a') << Q();
        // Emoji of two code units each count once.
        QTest::newRow("30 emoji") << "@" + QString("\U0001F600").repeated(30) << Q(QString("\U0001F600").repeated(30));
        QTest::newRow("the last @ counts") << "@ann and @bo" << Q("bo");
        // The last @ follows a letter, so there is no query. The rule does not fall back to the
        // first @, although "ann x@y" after it has just one space.
        QTest::newRow("a finished mention then an address") << "@ann x@y" << Q();
    }
    void query() {
        QFETCH(QString, draft);
        QFETCH(std::optional<QString>, query);
        QCOMPARE(mentionQuery(draft), query);
    }

    // A person matches when the name contains the query, in any case, or the address begins with
    // it. Matches keep the list's order and stop at six.
    void suggest_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("offered");
        QTest::newRow("empty: the first six")
            << "" << QStringList{"ann@x.test", "bob@x.test", "cy@x.test", "dee@x.test", "eve@x.test", "fay@x.test"};
        QTest::newRow("inside a name") << "lee" << QStringList{"ann@x.test"};
        QTest::newRow("a name with a space") << "cy n" << QStringList{"cy@x.test"};
        QTest::newRow("nameless: by address") << "bob@" << QStringList{"bob@x.test"};
        // Hal's name lacks "ann", yet the address begins with it.
        QTest::newRow("address prefix") << "ann" << QStringList{"ann@x.test", "ann@corp.test"};
        QTest::newRow("address in the middle does not count") << "corp" << QStringList{};
    }
    void suggest() {
        QFETCH(QString, query);
        QFETCH(QStringList, offered);
        QCOMPARE(emails(suggestions(people, query)), offered);
    }

    void mentionableLeavesOutTheUser() {
        // The user is recognised by exact address: "ME@x" stays in the list when the user is
        // "me@x". With an empty user address, the person with an empty address is left out.
        QCOMPARE(emails(mentionable({{"me@x", "Me"}, {"a@x", "A"}, {"ME@x", "Me too"}}, "me@x")),
                 QStringList({"a@x", "ME@x"}));
        QCOMPARE(mentionable({{"", "nameless"}}, "").size(), size_t(0));
    }

    // What stands before the last @ is kept; the rest is replaced by @, the handle and a space, so
    // that typing can go on. The handle is the name, or the address's local part when there is no
    // name.
    void insert_data() {
        QTest::addColumn<QString>("draft");
        QTest::addColumn<Teams::Person>("person");
        QTest::addColumn<std::optional<QString>>("result");
        using R = std::optional<QString>;
        QTest::newRow("completes the query") << "thanks @an" << Teams::Person{"ann@x", "Ann Lee"} << R("thanks @Ann Lee ");
        QTest::newRow("nameless: the address's local part") << "@b" << Teams::Person{"bob@x", ""} << R("@bob ");
        // Split at @, the address gives an empty piece, "odd" and "x". Taking the first piece as
        // it is would insert a bare @.
        QTest::newRow("address starting with @: first non-empty piece") << "@" << Teams::Person{"@odd@x", ""} << R("@odd ");
        // The cut goes to the end of the draft, even across a line break, where mentionQuery()
        // would report no query.
        QTest::newRow("drops what follows the last @") << "a @x\ny" << Teams::Person{"c@x", "Cy"} << R("a @Cy ");
        QTest::newRow("no @: nothing") << "plain" << Teams::Person{"c@x", "Cy"} << R();
    }
    void insert() {
        QFETCH(QString, draft);
        QFETCH(Teams::Person, person);
        QFETCH(std::optional<QString>, result);
        QCOMPARE(insertMention(draft, person), result);
    }

    // What insertion writes is what the mention rule finds: names with
    // spaces, local parts, and the longer handle winning.
    void insertedMentionsAreFound_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("full name wins over the local part") << "@Ann Lee hi" << QStringList{"ann@x"};
        QTest::newRow("first word and a comma: the local part") << "@ann, hi" << QStringList{"annie@x"};
        QTest::newRow("first word and more letters: nobody") << "@annx" << QStringList{};
    }
    void insertedMentionsAreFound() {
        QFETCH(QString, text);
        QFETCH(QStringList, found);
        // "ann", the local part of ann@y, also fits the start of "@Ann Lee ", so this list checks
        // that the longer handle wins and only ann@x is found.
        const People two{{"ann@x", "Ann Lee"}, {"ann@y", ""}};
        // Here "ann" is the local part of ann@x and at the same time the name of annie@x. "@ann,
        // hi" must go to annie@x, and "@Ann Lee hi" to ann@x.
        People withLocal{{"ann@x", "Ann Lee"}, {"annie@x", "ann"}};
        QCOMPARE(Discussion::mentions(text, withLocal), found);
        QCOMPARE(Discussion::mentions(*insertMention("@a", two[0]), two), QStringList{"ann@x"});
    }

    // A range is a start and a length, with the @ included: in "hi @ann lee!" the name is 8 long
    // from 3 and its first word 4 long from 3. Ranges may overlap, and they come handle by handle,
    // not by position: for "@ann @Ann Lee" the full name at 5 precedes the "@ann" at 0.
    void ranges_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QStringList>("mentions");
        QTest::addColumn<Ranges>("ranges");
        QTest::newRow("name and its first word, any case") << "hi @ann lee!" << QStringList{"ann@x"} << Ranges{{3, 8}, {3, 4}};
        QTest::newRow("the local part too, after the name")
            << "@ann @Ann Lee" << QStringList{"ann@x"} << Ranges{{5, 8}, {0, 4}, {5, 4}};
        QTest::newRow("not mentioned: plain") << "@Bob" << QStringList{"ann@x"} << Ranges{};
        // Looser than Discussion::mentions(), which finds nobody in "@annx": who is mentioned is
        // already settled by the list passed in, so the prefix is enough here.
        QTest::newRow("followed by letters still emphasised") << "@bobby" << QStringList{"bob@x"} << Ranges{{0, 4}};
        // Positions count in the raw text, where "<b>" takes up three characters.
        QTest::newRow("markup is text") << "<b>@bob</b>" << QStringList{"bob@x"} << Ranges{{3, 4}};
    }
    void ranges() {
        QFETCH(QString, body);
        QFETCH(QStringList, mentions);
        QFETCH(Ranges, ranges);
        const People all{{"ann@x", "Ann Lee"}, {"bob@x", ""}};
        Ranges got;
        for (const auto &[start, length] : mentionRanges(body, mentions, all))
            got.append({start, length});
        QCOMPARE(got, ranges);
    }
};

} // namespace tst_sharingrules

using tst_sharingrules::TestSharingRules;
DODUVADIV_TEST_GUILESS_MAIN(TestSharingRules)
#include "tst_sharingrules.moc"
