/*
 * Checks how attendee entries and meeting records become a list of people, and what is then done
 * with that list: finding one person, choosing whom to look up, and writing the prompt for a
 * look-up. The small builders at the top fill in the fields a test doesn't care about, so each
 * test spells out just the values it depends on. Slots ending in _data fill a table, which Qt Test
 * feeds row by row to the slot of the same name without the suffix. The other slots build their
 * own input. Times come from constants rather than the clock, and no slot relies on state left by
 * another.
 */
#include "support/TestMain.h"
#include "memory/PeopleIndex.h"

#include "base/JSON.h"
#include "calendar/UpcomingMeeting.h"
#include "records/MeetingRecord.h"
#include "records/UserProfile.h"
#include "records/WorkItem.h"

#include <QTest>

using namespace doduvadiv;

namespace {
using Attendee = PeopleIndex::Attendee;
// Fixed and in UTC, so that day and second offsets from it are exact on every machine, with no
// daylight-saving jump between them.
const QDateTime now(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);

// The end is derived as 30 minutes after the start, and the title falls back to "Sync". The title
// can be changed afterwards on the returned copy, as lookupPrompt does.
MeetingRecord meeting(const QString &id, const QDateTime &start, const QStringList &attendees,
                      const QString &title = QStringLiteral("Sync")) {
    MeetingRecord m(id, title, "zoom", start, start.addSecs(1800), attendees, {}, {}, std::nullopt, std::nullopt);
    return m;
}

WorkItem task(const QString &id, const QString &title, const QString &context = {}, bool done = false) {
    return WorkItem(id, title, context, std::nullopt, WorkItem::Priority::Normal, std::nullopt, std::nullopt,
                    std::nullopt, now, done, std::nullopt);
}

// Leaving out the addresses passes nullopt, which isn't the same value as an empty set. Tests that
// recognise the user by address must pass a set.
UserProfile profile(const QString &name, std::optional<QSet<QString>> emails = std::nullopt) {
    return UserProfile(name, QString(), {}, std::move(emails));
}

// The trailing {} leaves openTaskIDs empty. Person is filled by position, so a field added or
// moved in the struct has to be followed here.
Person person(const QString &id, const QString &name, std::optional<QString> email, QStringList meetings,
              QDateTime lastMet) {
    return Person{id, name, std::move(email), std::move(meetings), std::move(lastMet), {}};
}

UpcomingMeeting upcoming(const QDateTime &start, const QStringList &attendees) {
    UpcomingMeeting u;
    u.id = JSON::newUUID();
    u.title = "Call";
    u.start = start;
    u.end = start.addSecs(1800);
    u.attendees = attendees;
    return u;
}

// Keeps the order of the input, so comparing the result checks the sorting as well as who is in
// the list.
QStringList ids(const std::vector<Person> &people) {
    QStringList out;
    for (const auto &p : people)
        out << p.id;
    return out;
}
} // namespace

class TestPeopleIndex : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // An address counts when it is the whole entry or stands in the last parentheses. With no name
    // beside it, the name comes from the part before the at-sign: "mary-jo.van_dyke" has its
    // separators turned into blanks and each word's first letter raised, giving "Mary Jo Van
    // Dyke". The other letters keep their case, hence "JSMITH", while the address itself is
    // lowered.
    void parse_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("name");
        QTest::addColumn<std::optional<QString>>("email");
        const auto none = std::optional<QString>();
        QTest::newRow("name and mixed-case address") << " Dana Ortiz ( Dana.Ortiz@Acme.COM )\n"
                                                     << "Dana Ortiz" << std::optional<QString>("dana.ortiz@acme.com");
        QTest::newRow("address alone in parentheses")
            << "(mary-jo.van_dyke@x.com)"
            << "Mary Jo Van Dyke" << std::optional<QString>("mary-jo.van_dyke@x.com");
        QTest::newRow("parentheses without an address") << "Dana Ortiz (Sales)"
                                                        << "Dana Ortiz (Sales)" << none;
        QTest::newRow("angle brackets are not read") << "Dana Ortiz <dana@acme.com>"
                                                     << "Dana Ortiz <dana@acme.com>" << none;
        QTest::newRow("bare address") << "JSMITH@Acme.com"
                                      << "JSMITH" << std::optional<QString>("jsmith@acme.com");
        QTest::newRow("last parentheses count") << "A (x) B (b@y.io)"
                                                << "A (x) B" << std::optional<QString>("b@y.io");
        QTest::newRow("empty") << ""
                               << "" << none;
        QTest::newRow("blank") << " \n\t "
                               << "" << none;
        QTest::newRow("()") << "()"
                            << "()" << none;
        // Nothing stands before the at-sign here, so there is no local part to make a name from,
        // and the expected name is the address itself.
        QTest::newRow("(@)") << "(@)"
                             << "@" << std::optional<QString>("@");
        // The name ends at the first at-sign: cutting at the second would leave "a@" to work with.
        // The address keeps both.
        QTest::newRow("double at-sign") << "a@@b.com"
                                        << "A" << std::optional<QString>("a@@b.com");
        QTest::newRow("other scripts") << "Мария Иванова (Maria@Example.RU)"
                                       << "Мария Иванова" << std::optional<QString>("maria@example.ru");
        QTest::newRow("other-script address") << "山田@例え.jp"
                                              << "山田" << std::optional<QString>("山田@例え.jp");
    }
    void parse() {
        QFETCH(QString, entry);
        QFETCH(QString, name);
        QFETCH(std::optional<QString>, email);
        // The extra parentheses keep the comma inside the braces from being read as a separator
        // between macro arguments.
        QCOMPARE(PeopleIndex::parse(entry), (Attendee{name, email}));
    }

    // Either the name or the address is enough to make a group. Words are matched whole: "Roomba"
    // isn't a room and "allison" isn't "all", yet "Roomba Team" is a group through its second
    // word. Domains match whole or after a dot, so eu.zoom.us counts and notzoom.us doesn't.
    void isGroup_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<std::optional<QString>>("email");
        QTest::addColumn<bool>("group");
        // Wraps the text in the exact type of the email column. Qt Test checks each streamed value
        // against its column's type, so a plain string would not be accepted there.
        const auto e = [](const char *s) { return std::optional<QString>(QString::fromUtf8(s)); };
        QTest::newRow("team-sync: a group word") << "Sync" << e("team-sync@acme.com") << true;
        QTest::newRow("allison is a person") << "Allison" << e("allison@acme.com") << false;
        QTest::newRow("all-hands") << "" << e("all-hands@acme.com") << true;
        QTest::newRow("fragment inside a local part") << "Ops" << e("ops-NoReply-bot@acme.com") << true;
        QTest::newRow("Room 4B") << "Room 4B" << std::optional<QString>() << true;
        QTest::newRow("Roomba Team") << "Roomba Team" << std::optional<QString>() << true;
        QTest::newRow("Roomba") << "Roomba" << std::optional<QString>() << false;
        QTest::newRow("resource calendar") << "Board room" << e("c_123@resource.calendar.google.com") << true;
        QTest::newRow("booking service") << "Jo" << e("jo@calendly.com") << true;
        QTest::newRow("service subdomain") << "Jo" << e("jo@eu.zoom.us") << true;
        QTest::newRow("look-alike domain") << "Jo" << e("jo@notzoom.us") << false;
        QTest::newRow("domain not alone") << "Jo" << e("jo@calendly.com@x") << false;
    }
    void isGroup() {
        QFETCH(QString, name);
        QFETCH(std::optional<QString>, email);
        QFETCH(bool, group);
        QCOMPARE(PeopleIndex::isGroup(name, email), group);
    }

    // The user is recognised by name or by address. A profile that holds just "Dana" covers "Dana
    // Ortiz" but not "Danae Ortiz", because whole words are compared. The name inside an address
    // counts at gmail.com and not at acme.com, where "danaortiz1987" may be a colleague with the
    // same name. An empty profile name must match nobody.
    void isMe_data() {
        QTest::addColumn<QString>("profileName");
        QTest::addColumn<QString>("name");
        QTest::addColumn<std::optional<QString>>("email");
        QTest::addColumn<bool>("me");
        const auto none = std::optional<QString>();
        const auto e = [](const char *s) { return std::optional<QString>(QString::fromUtf8(s)); };
        QTest::newRow("first name and surname") << "Dana"
                                                << "Dana Ortiz" << none << true;
        QTest::newRow("lower case") << "Dana"
                                    << "dana" << none << true;
        QTest::newRow("longer first name") << "Dana"
                                           << "Danae Ortiz" << none << false;
        QTest::newRow("consumer address with the name") << "Dana Ortiz"
                                                        << "D" << e("danaortiz1987@gmail.com") << true;
        QTest::newRow("company address with the name") << "Dana Ortiz"
                                                       << "D" << e("danaortiz1987@acme.com") << false;
        QTest::newRow("short runs never match") << "Al Li"
                                                << "X" << e("al.li@gmail.com") << false;
        QTest::newRow("profile address") << ""
                                         << "X" << e("Me@Acme.com") << true;
        QTest::newRow("no profile name") << ""
                                         << "Dana" << none << false;
    }
    void isMe() {
        QFETCH(QString, profileName);
        QFETCH(QString, name);
        QFETCH(std::optional<QString>, email);
        QFETCH(bool, me);
        // This address is present in every row, so a row that expects false must not use it in any
        // letter case. The capitals differ from those in the "profile address" row to show that
        // both sides are compared without regard to case.
        const UserProfile p = profile(profileName, QSet<QString>{"me@ACME.com"});
        QCOMPARE(PeopleIndex::isMe(name, email, p), me);
    }

    // The optional last argument adds one more address that belongs to the user. The second check
    // repeats the call without it, which shows that the match came from that argument and not from
    // the name "X" or the empty profile.
    void isMeWithAFurtherAddress() {
        QVERIFY(PeopleIndex::isMe("X", QString("Other@x.io"), profile(""), QString("other@X.io")));
        QVERIFY(!PeopleIndex::isMe("X", QString("other@x.io"), profile("")));
    }

    void build() {
        const QDateTime t1 = now.addDays(-10), t2 = now.addDays(-5), t3 = now.addDays(-1);
        // Given out of date order on purpose: the result must not depend on how the caller sorted
        // the meetings. M2 names Ana twice by the same address, which must add the meeting to her
        // list just once.
        const std::vector<MeetingRecord> meetings{
            meeting("M1", t1, {"Ana Alvarez (ana@acme.com)", "Bob", "Sam One (sam1@x.io)", "Me Myself (me@acme.com)"}),
            meeting("M3", t3, {"Ana A. (ANA@acme.com)", "Room 4B", "", "Al Bo (al@x.io)"}),
            meeting("M2", t2, {"Ana (ana@acme.com)", "ana@acme.com", "bob", "Sam Two (sam2@x.io)", "Bob (bob@x.io)"}),
        };
        // T1 names Ana in its title and T4 in its context, so both places are searched, in any
        // letter case. T3 is done and must not turn up as an open task.
        const std::vector<WorkItem> tasks{task("T1", "Send Ana the deck"), task("T2", "Ask sam", "and al"),
                                          task("T3", "Bob review", "", true), task("T4", "Plan", "with ana and bob")};
        const auto people = PeopleIndex::build(meetings, tasks, profile("Me", QSet<QString>{"me@acme.com"}));
        // Newest meeting first, then plain name order; the same human by address
        // and by name only is two people.
        QCOMPARE(ids(people), (QStringList{"al@x.io", "ana@acme.com", "bob@x.io", "sam2@x.io", "bob", "sam1@x.io"}));
        // Needs an id that is in the list, since the iterator is dereferenced without a test. The
        // comparison of ids above has to stay ahead of it: when that fails, QCOMPARE leaves the
        // slot before any look-up here.
        const auto byId = [&](const QString &id) {
            return *std::find_if(people.begin(), people.end(), [&](const Person &p) { return p.id == id; });
        };
        const Person ana = byId("ana@acme.com");
        QCOMPARE(ana.name, "Ana A."); // from the newest meeting
        QCOMPARE(ana.meetingIDs, (QStringList{"M3", "M2", "M1"}));
        QCOMPARE(ana.lastMet, t3);
        QCOMPARE(ana.openTaskIDs, (QStringList{"T1", "T4"}));
        // The spelling follows the newest meeting for people without an address too: M2 has "bob",
        // the older M1 has "Bob".
        QCOMPARE(byId("bob").name, "bob");
        QCOMPARE(byId("bob").meetingIDs, (QStringList{"M2", "M1"}));
        QCOMPARE(byId("bob").openTaskIDs, QStringList());       // two people named Bob
        QCOMPARE(byId("al@x.io").openTaskIDs, QStringList());   // "Al": two letters
        QCOMPARE(byId("sam1@x.io").openTaskIDs, QStringList()); // two people named Sam
        QCOMPARE(byId("al@x.io").initials(), "AB");
        QCOMPARE(byId("al@x.io").firstName(), "Al");
        // A name of blanks has no words to take letters from, and must give an empty text.
        QCOMPARE(person("x", "  ", std::nullopt, {}, now).initials(), QString());
    }

    // All three were met at the same moment, so the name alone decides. The ids are lowered and
    // would sort as al, bo, cy, so the expected order also shows that the name is compared and not
    // the id.
    void equalLastMetSortsByName() {
        const auto people = PeopleIndex::build({meeting("M", now, {"bo", "Cy", "Al"})}, {}, profile(""));
        QCOMPARE(ids(people), (QStringList{"al", "cy", "bo"})); // plain order: upper case first
    }

    // An address is tried first and the name after it. Both people are called Ana, so each search
    // by name must give the first in the list. For " ana. " the blanks, the full stop and the
    // letter case are ignored, and the second person's id "ana" gets no preference. Without a
    // match the result is empty.
    void find() {
        const std::vector<Person> people{person("a@x.io", "Ana", QString("a@x.io"), {}, now),
                                         person("ana", "Ana", std::nullopt, {}, now)};
        QCOMPARE(PeopleIndex::find("A (a@x.io)", people)->id, "a@x.io");
        QCOMPARE(PeopleIndex::find("Ana (zz@x.io)", people)->id, "a@x.io"); // no address match: the first by name
        QCOMPARE(PeopleIndex::find(" ana. ", people)->id, "a@x.io");
        QVERIFY(!PeopleIndex::find("Bob", people));
    }

    void toLookUp() {
        // 604800 seconds are 7 days of 86400 seconds, the age at which a note still counts as
        // fresh for someone with a call coming up.
        const QDateTime week = now.addSecs(-604800);
        // Each person differs in one condition: the number of past meetings, the age of a note, or
        // the time of the next call. Late and Once have a single meeting and no call that is near
        // enough, so they are never expected in a result.
        const std::vector<Person> people{
            person("soon@x.io", "Soon", QString("soon@x.io"), {"M1"}, now.addDays(-1)),
            person("fresh@x.io", "Fresh", QString("fresh@x.io"), {"M1", "M2"}, now.addDays(-2)),
            person("often@x.io", "Often", QString("often@x.io"), {"M1", "M2"}, now.addDays(-3)),
            person("oftener@x.io", "Oftener", QString("oftener@x.io"), {"M1", "M2", "M3"}, now.addDays(-1)),
            person("late@x.io", "Late", QString("late@x.io"), {"M1"}, now.addDays(-1)),
            person("once@x.io", "Once", QString("once@x.io"), {"M1"}, now.addDays(-1)),
        };
        const std::vector<PersonNote> notes{
            PersonNote("fresh@x.io", "Fresh", "x", week.addDays(-30)), // the newer note of the two counts
            PersonNote("fresh@x.io", "Fresh", "x", week),              // exactly 7 days: still fresh
            PersonNote("often@x.io", "Often", "x", now.addDays(-29)),
        };
        // Soon and Oftener share the call in two hours, which names Oftener first, but Soon is
        // also in the call that began 30 minutes ago and ends exactly at now. Soon is expected
        // first. Attendees who aren't in the people list, such as "Nobody", add nothing to the
        // result.
        const std::vector<UpcomingMeeting> calendar{
            upcoming(now.addSecs(129600), {"Late (late@x.io)"}), // exactly 36 hours ahead: not soon
            upcoming(now.addSecs(7200), {"Oftener (oftener@x.io)", "Soon (soon@x.io)", "Fresh (fresh@x.io)"}),
            upcoming(now.addSecs(-1800), {"Soon (soon@x.io)", "Me (me@x.io)", "team@x.io", "Nobody (no@x.io)"}),
        };
        const UserProfile me = profile("Me", QSet<QString>{"me@x.io"});
        // Fresh is held back by the note of exactly 7 days, and Often, who has no call ahead, by
        // one of 29 days. With the notes gone, the next check expects both, after the two who were
        // already there.
        QCOMPARE(ids(PeopleIndex::toLookUp(people, notes, calendar, me, now, 10)),
                 (QStringList{"soon@x.io", "oftener@x.io"}));
        QCOMPARE(ids(PeopleIndex::toLookUp(people, {}, calendar, me, now, 10)),
                 (QStringList{"soon@x.io", "oftener@x.io", "fresh@x.io", "often@x.io"}));
        // The limit cuts the ordered list from the front, so the most pressing person stays, and a
        // limit of 0 gives an empty list.
        QCOMPARE(ids(PeopleIndex::toLookUp(people, {}, calendar, me, now, 1)), (QStringList{"soon@x.io"}));
        QCOMPARE(ids(PeopleIndex::toLookUp(people, {}, calendar, me, now, 0)), QStringList());
    }

    void lookupPrompt() {
        const QDateTime local(QDate(2025, 3, 4), QTime(12, 0)); // local noon: the date in any zone's own day
        std::vector<MeetingRecord> meetings;
        // Seven meetings, two more than the prompt may list: the expected text stops at "Sync 4".
        for (int i = 0; i < 7; ++i)
            meetings.push_back(
                meeting(QStringLiteral("M%1").arg(i), local.addDays(i), {}, QStringLiteral("Sync %1").arg(i)));
        meetings.push_back(meeting("Other", local, {}));
        // A cleared title on a meeting whose app is "manual" must come out as "Untitled meeting",
        // not as a bullet with just a date.
        meetings[1].title.clear();
        meetings[1].app = "manual";
        // The ids run from newest to oldest, while the expected bullets start at "Sync 0": the
        // prompt follows the order of the meetings passed in, not that of this list.
        const Person dana = person("dana@acme.com", "Dana Ortiz", QString("dana@acme.com"),
                                   {"M6", "M5", "M4", "M3", "M2", "M1", "M0"}, local);
        // The whole prompt is compared, line breaks included, so a change to its wording has to be
        // made here as well.
        const QString expected =
            "Look up one of Sam's colleagues in the user's connected work tools (read-only; never send, post or edit "
            "anything).\n"
            "At most 4 searches: their profile in the HR system, Slack or the directory, and recent tickets, docs or "
            "threads they're on.\n\n"
            "PERSON: Dana Ortiz <dana@acme.com>\n"
            "FROM THE ORG CHART (use for Role, and for who they report to): Dana Ortiz, PM [hr.csv org chart]\n"
            "MEETINGS TOGETHER:\n"
            "- Sync 0 (Mar 4, 2025)\n- Untitled meeting (Mar 5, 2025)\n- Sync 2 (Mar 6, 2025)\n"
            "- Sync 3 (Mar 7, 2025)\n- Sync 4 (Mar 8, 2025)\n\n"
            "Write at most 120 words of Markdown, no preamble, in exactly this shape (each label on its own line, one "
            "point per bullet):\n"
            "Role: their title and team, and who they report to if found\n"
            "Works on:\n- what they own or are busy with now\n"
            "With you:\n- a recent thread, ticket or decision you share\n"
            "Every fact names its source in brackets, like [Slack profile] or [Jira PLAT-412]. Nothing invented; leave "
            "out\n"
            "a line you found nothing for. If nothing at all was found, write one line saying so.";
        QCOMPARE(
            PeopleIndex::lookupPrompt(dana, meetings, profile("Sam"), QString("Dana Ortiz, PM [hr.csv org chart]")),
            expected);

        // The bare case: no address drops the angle brackets, no org chart text drops that line,
        // and an empty profile name turns into "the user's". All eight meetings are passed in, but
        // none is among this person's ids, so the list must read "none recorded".
        const Person loner = person("lo", "Lo", std::nullopt, {}, local);
        const QString bare = PeopleIndex::lookupPrompt(loner, meetings, profile(""));
        QVERIFY(bare.startsWith("Look up one of the user's colleagues"));
        QVERIFY(bare.contains("\n\nPERSON: Lo\nMEETINGS TOGETHER:\nnone recorded\n\nWrite at most"));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestPeopleIndex)
#include "tst_peopleindex.moc"
