/*
 * Checks the made-up records that fill the demo: the live script, past and coming meetings, a
 * canvas, quiz rounds, customers, server replies and a team report. The builders that need a time
 * are given it as an argument, so one fixed moment makes every relative date exact. Many checks
 * compare one record with another, because the demo's parts quote and link each other: the week is
 * built from the script, tasks point at the week's meetings, and the study guide names terms from
 * the quiz progress. The test methods share nothing but that moment, so they can run in any order.
 */
#include "support/TestMain.h"
#include "demo/DemoCast.h"
#include "demo/DemoPrep.h"
#include "demo/DemoSceneRecords.h"
#include "demo/DemoScript.h"
#include "demo/DemoServerRecords.h"
#include "demo/DemoTeam.h"
#include "demo/DemoWeek.h"

#include <QJsonDocument>
#include <QTest>
#include <numeric>

using namespace doduvadiv;

namespace tst_demorecords {

// Fixed and in UTC, so the expected dates depend neither on the day of the run nor on the
// machine's time zone or daylight saving.
const QDateTime kNow(QDate(2026, 5, 6), QTime(10, 0), Qt::UTC);

// The id is passed twice and so serves as the title too. A test that needs a meeting to be found
// by its title has to set one, as canvasLinksTheStandup does.
MeetingRecord meetingAt(const QString &id, const QDateTime &start) {
    return MeetingRecord(id, id, QStringLiteral("Zoom"), start, start.addSecs(600), {}, {}, {}, std::nullopt, std::nullopt);
}

// Positive for a date in the past, with the fraction kept: 4 hours 48 minutes before kNow gives
// 0.2. One day is 86400000 milliseconds.
double daysBefore(const QDateTime &date) { return double(date.msecsTo(kNow)) / 86400000.0; }

class TestDemoRecords : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void scriptCounts() {
        const std::vector<Demo::Step> &script = Demo::script();
        QCOMPARE(script.size(), std::size_t(22));
        int says = 0, hints = 0, answers = 0, pauses = 0;
        double paused = 0;
        for (const Demo::Step &step : script) {
            // holds_alternative gives a bool, which adds 1 for a match and 0 otherwise.
            says += std::holds_alternative<Demo::Say>(step);
            hints += std::holds_alternative<Hint>(step);
            answers += std::holds_alternative<SuggestedAnswer>(step);
            if (const auto *pause = std::get_if<Demo::Pause>(&step)) {
                ++pauses;
                paused += pause->seconds;
            }
        }
        // The four counts add up to the script's 22 steps (6 + 4 + 1 + 11), so a step of some
        // further kind would not go unnoticed.
        QCOMPARE(says, 6);
        QCOMPARE(hints, 4);
        QCOMPARE(answers, 1);
        QCOMPARE(pauses, 11);
        // The pauses are summed as doubles, where decimal fractions aren't exact, hence the small
        // tolerance.
        QVERIFY(qAbs(paused - 30.4) < 1e-9);
        // Every other step is a pause, and the answer card is the question's.
        for (std::size_t i = 1; i < script.size(); i += 2)
            QVERIFY(std::holds_alternative<Demo::Pause>(script[i]));
        // Content sits at the even places, with a pause between: question at 18, pause at 19,
        // answer at 20. std::get throws if another kind of step is there, so steps added or moved
        // in the script mean new indices here.
        const auto &question = std::get<Demo::Say>(script[18]);
        const auto &answer = std::get<SuggestedAnswer>(script[20]);
        QCOMPARE(answer.question, question.text);
        QCOMPARE(question.speaker, DemoCast::standupHost.first);
        QVERIFY(question.text.startsWith(DemoCast::demoUser.first + ", "));
        QCOMPARE(answer.status, SuggestedAnswer::Status::Ready);
        QVERIFY(answer.forYou());
        QCOMPARE(answer.trail->size(), 3);
        QCOMPARE(std::get<Demo::Say>(script[10]).text,
                 "I'll gate the quote service fix behind the " + DemoCast::checkoutFlag + " flag, five percent first.");
        // Built once: the hints keep their ids from read to read.
        QCOMPARE(std::get<Hint>(Demo::script()[4]).id, std::get<Hint>(script[4]).id);
        const auto &h1 = std::get<Hint>(script[4]);
        QCOMPARE(h1.term, DemoCast::migrationProject);
        QCOMPARE(h1.status, Hint::Status::Workspace);
        // The answer cites the very source shown earlier with the first hint, so the two have to
        // be changed together.
        QCOMPARE(answer.sources.last(), *h1.source);
    }

    void salesCall() {
        const MeetingRecord call = Demo::salesCall(kNow);
        // From kNow, 10:00 on 6 May, this is 26 hours back; the call then lasts 34 minutes.
        QCOMPARE(call.startedAt, QDateTime(QDate(2026, 5, 5), QTime(8, 0), Qt::UTC));
        QCOMPARE(*call.endedAt, QDateTime(QDate(2026, 5, 5), QTime(8, 34), Qt::UTC));
        QCOMPARE(call.attendees.size(), 2);
        QCOMPARE(call.reviews->size(), std::size_t(3));
        QCOMPARE(call.reviews->at(2).verdict, AnswerReview::Verdict::Missed);
        // A missed question has no answer of the user's to show, so the text is empty.
        QVERIFY(call.reviews->at(2).yourAnswer.isEmpty());
        QCOMPARE(call.answerScore->score, qint64(82));
        QCOMPARE(call.followUp->style, FollowUpDraft::Style::Email);
        QVERIFY(call.followUp->text.endsWith("Best,\n" + DemoCast::demoUser.first));
        // The stored form reads back the same.
        QCOMPARE(MeetingRecord::fromJson(call.toJson()), call);
    }

    void canvasLinksTheStandup() {
        // Without a meeting titled "Platform standup" the canvas is still built, but links to
        // nothing.
        QVERIFY(Demo::canvas(kNow, {meetingAt("A", kNow)}).meetingIDs.isEmpty());
        MeetingRecord standup = meetingAt("S", kNow);
        standup.title = "Platform standup";
        // A second meeting with the same title: only the first in the list, S, may be linked.
        MeetingRecord later = standup;
        later.id = "T";
        const ArchiveItem canvas = Demo::canvas(kNow, {meetingAt("A", kNow), standup, later});
        QCOMPARE(canvas.meetingIDs, QStringList{"S"});
        QCOMPARE(canvas.kind, ArchiveItem::Kind::Canvas);
        // The number three occurs in the opening badge, in the count of boxes and in the string
        // the page's script puts together. A box added to the page means changing all of them, and
        // canvasBadge as well.
        QVERIFY(canvas.html->contains("0 of 3 done"));
        QCOMPARE(canvas.html->count("type=\"checkbox\""), 3);
        QVERIFY(canvas.html->contains("' of 3 done'"));
        QCOMPARE(Demo::canvasBadge(2), QString("2 of 3 done"));
        // The request has a passage in curly quotation marks, and the closing one is its last
        // character.
        QVERIFY(canvas.request.contains(u'\u201C') && canvas.request.endsWith(u'\u201D'));
    }

    // The scene records that other code reads back through its own parsers.
    void sceneRecordsReadBack() {
        const PersonNote note = Demo::personNote("tomas@x.example", "Tomas", kNow);
        // The sections are parsed from the note itself, so its wording must keep the form the
        // parser expects. role() has to find the text of the first one.
        const auto sections = note.sections();
        QCOMPARE(sections.size(), std::size_t(3));
        QCOMPARE(sections[0].label, QString("Role"));
        QCOMPARE(sections[2].label, QString("With you"));
        QCOMPARE(note.role(), std::optional<QString>("Staff engineer, Payments platform"));

        const OrgChart chart = Demo::peopleOrgChart(kNow);
        QCOMPARE(chart.members.size(), std::size_t(5));
        // The manager is looked up within the chart: the fifth member's has to resolve to another
        // member, while the first stands at the top and has none.
        const auto manager = chart.manager(chart.members[4]);
        QVERIFY(manager);
        QCOMPARE(manager->name, DemoCast::migrationEngineer.full());
        QVERIFY(!chart.manager(chart.members[0]));

        const auto servers = Demo::mcpServers();
        QCOMPARE(servers.size(), std::size_t(4));
        for (const MCPServer &s : servers) {
            QVERIFY(s.url() && s.url()->startsWith("https://"));
            // Equality after a round trip covers every field that the comparison looks at, so one
            // lost in the JSON shows up here.
            QCOMPARE(MCPServer::fromJSON(s.toJSON()), s);
        }
        QVERIFY(servers[1].isUsable());
        QCOMPARE(servers[3].status, MCPServer::Status::NeedsSignIn);
        // A server still waiting for sign-in lists no tools and carries no status detail.
        QVERIFY(servers[3].tools.isEmpty() && !servers[3].statusDetail);

        // myRecipe() is called twice, so besides surviving the round trip, two separate builds
        // have to compare equal.
        QCOMPARE(Recipe::fromJson(Demo::myRecipe().toJson()), Demo::myRecipe());
        QCOMPARE(Demo::teamRecipe().origin, Recipe::Origin::Team);
        QCOMPARE(Demo::teamRecipe().author, std::optional<QString>(DemoCast::rollbackOwner.full()));
        // The answers must hold the markup itself: a fenced block marked "message" here, and an
        // open task item at the start of a line in the status answer.
        QVERIFY(Demo::draftExchange().answer.contains("```message\n"));
        QVERIFY(Demo::statusExchange().answer.contains("\n- [ ] "));
    }

    void prepRecords() {
        const UpcomingMeeting event = Demo::upcoming(kNow).front();
        const MeetingBriefing briefing = Demo::briefing(event, kNow);
        QCOMPARE(briefing.id, QString("demo-1"));
        // The briefing starts bare, with none of the parts that can be added to it later.
        QVERIFY(!briefing.notified && !briefing.talkingPoints && !briefing.deckID && !briefing.quiz);
        // Its open task is the seeded week's first.
        QVERIFY(briefing.text.endsWith("- " + Demo::weekTasks(kNow, Demo::weekMeetings(kNow, {}))[0].title));
        // 720 seconds: the talking points date from 12 minutes before now.
        QCOMPARE(Demo::talkingPointsAt(kNow), kNow.addSecs(-720));

        const ArchiveItem deck = Demo::deck(event, kNow);
        QCOMPARE(deck.kind, ArchiveItem::Kind::Presentation);
        // Five separator lines make six slides, since the first slide has none before it.
        QCOMPARE(deck.markdown.count("\n---\n"), 5);
        QCOMPARE(deck.slides().size(), 6);
        QVERIFY(deck.slides().first().startsWith("# " + event.title));
        // Each call makes a deck with a new id, so a caller that wants to refer to a deck has to
        // keep the one it got.
        QVERIFY(Demo::deck(event, kNow).id != deck.id);

        const auto quiz = Demo::prepQuiz();
        QCOMPARE(quiz.size(), std::size_t(3));
        // `correct` is an index into the options, so reordering them means changing it too.
        QVERIFY(quiz[0].isPrep() && quiz[0].options[quiz[0].correct] == "Sprint 42");
        QCOMPARE(quiz[2].kind, Quiz::Kind::Explain);

        const auto rounds = Demo::quizHistory(kNow);
        QCOMPARE(rounds.size(), std::size_t(4));
        QCOMPARE(std::count_if(rounds.begin(), rounds.end(), [](const Quiz::Round &r) { return r.isPrep(); }), 1);
        QCOMPARE(rounds[2].eventID, std::optional<QString>("old"));
        QCOMPARE(rounds[2].title, std::optional<QString>("Finance sync"));
        QCOMPARE(rounds[1].answers[0].score, std::optional<qint64>(45));
        QCOMPARE(rounds[3].answers[0].score, std::optional<qint64>(82));
        QCOMPARE(rounds[0].date, kNow.addDays(-6));

        const Quiz::ProgressMap progress = Demo::quizProgress(kNow);
        QCOMPARE(progress.size(), std::size_t(4));
        // Progress is stored under a key derived from the term and not under the term as
        // displayed, so each lookup has to go through termKey.
        const auto key = [](const QString &t) { return Demo::termKey(t); };
        QCOMPARE(progress.at(key(DemoCast::migrationProject)).attempts, qint64(3));
        QCOMPARE(progress.at(key(DemoCast::migrationProject)).correct, qint64(1));
        QCOMPARE(progress.at(key(DemoCast::migrationProject)).streak, qint64(1));
        QCOMPARE(progress.at(key(DemoCast::dashboardProject)).streak, qint64(0));
        QVERIFY(progress.at(key(DemoCast::analyticsVendor + " DPA")).missing);
        // Compares in both directions: the checkout flag's term must be ready, and no other may
        // be.
        for (const auto &[k, p] : progress)
            QCOMPARE(p.ready(), k == key(DemoCast::checkoutFlag));

        const StudyGuide guide = Demo::studyGuide(kNow);
        QCOMPARE(guide.focus.size(), 2);
        // The guide's focus entries are already in key form; a display name would not be found in
        // the map.
        QVERIFY(progress.count(guide.focus[0]) && progress.count(guide.focus[1]));
        // 50400 seconds are 14 hours, which puts the review at 20:00 the evening before.
        QCOMPARE(Demo::dailyReview(kNow).date, kNow.addSecs(-50400));
    }

    void week() {
        const auto week = Demo::weekMeetings(kNow, Demo::script());
        QCOMPARE(week.size(), std::size_t(4));
        const MeetingRecord &standup = week[0].record;
        // The script's six spoken lines and the user's own two make eight.
        QCOMPARE(standup.transcript.size(), std::size_t(8));
        // Another person's line carries the name at the front of its text, and its speaker field
        // stays unset.
        QVERIFY(standup.transcript[0].text.startsWith(DemoCast::standupHost.first + ": "));
        QVERIFY(!standup.transcript[0].speaker);
        // The seventh line is one of the user's own, at a fixed time in the call.
        QVERIFY(standup.transcript[6].isYou() && standup.transcript[6].time == 620);
        QCOMPARE(standup.hints.size(), std::size_t(4));
        // The script's hints are carried over into the record, but its suggested answer is not.
        QVERIFY(!standup.answers);
        QCOMPARE(standup.summary->actionItems.size(), 3);
        QCOMPARE(week[0].space, std::optional<QString>("Platform team"));
        QCOMPARE(week[1].space, std::optional<QString>("Planning"));
        QCOMPARE(week[2].space, std::optional<QString>("Platform team"));
        QVERIFY(!week[3].space);
        QCOMPARE(week[3].record.title, "1:1 with " + DemoCast::standupHost.first);
        for (const auto &m : week)
            QCOMPARE(m.record.endReason, std::optional<QString>("Call ended"));

        // Without a script the standup keeps only the user's two lines.
        const auto bare = Demo::weekMeetings(kNow, {});
        QCOMPARE(bare[0].record.transcript.size(), std::size_t(2));
        QVERIFY(bare[0].record.hints.empty());

        const auto spaces = Demo::weekSpaces();
        QCOMPARE(spaces.size(), std::size_t(2));
        QCOMPARE(spaces[0].name, QString("Platform team"));
        // A space's colour has to be one of those that Space offers.
        QVERIFY(Space::colors().contains(spaces[0].color) && Space::colors().contains(spaces[1].color));

        const auto chats = Demo::weekChats(kNow);
        QCOMPARE(chats.size(), std::size_t(4));
        for (std::size_t i = 0; i < chats.size(); ++i) {
            QCOMPARE(chats[i].lines.size(), std::size_t(2));
            // A chat takes its id from its first line, so the two must stay equal.
            QCOMPARE(chats[i].id, chats[i].lines[0].id);
            QCOMPARE(chats[i].lines[1].text, QString(u'\u2026'));
            // Newest first, with no two chats sharing a date. The first has no earlier neighbour
            // to compare with.
            if (i > 0)
                QVERIFY(chats[i].date < chats[i - 1].date);
        }
        QCOMPARE(chats[0].date, kNow.addSecs(-360));

        // The tasks take their meeting ids from the week passed in, so the checks below compare
        // against that same week and not a fresh one.
        const auto tasks = Demo::weekTasks(kNow, week);
        QCOMPARE(tasks.size(), std::size_t(5));
        QCOMPARE(std::count_if(tasks.begin(), tasks.end(), [](const WorkItem &t) { return t.done; }), 1);
        // The one finished task is the last, and it must also say when it was done.
        QVERIFY(tasks[4].done && tasks[4].doneAt);
        QCOMPARE(tasks[0].priority, WorkItem::Priority::High);
        QCOMPARE(tasks[0].meetingID, std::optional<QString>(standup.id));
        QCOMPARE(tasks[3].meetingTitle, std::optional<QString>("Design review: checkout"));
        QCOMPARE(tasks[4].meetingID, std::optional<QString>(week[3].record.id));
    }

    void customers() {
        // Given out of order: A is the newest, then B, then C.
        const std::vector<MeetingRecord> meetings{meetingAt("B", kNow.addDays(-2)), meetingAt("C", kNow.addDays(-5)),
                                                  meetingAt("A", kNow.addDays(-1))};
        const auto companies = Demo::customerCompanies(meetings, kNow);
        QCOMPARE(companies.size(), std::size_t(7));
        // A week with fewer meetings than a company's row lists each once.
        QCOMPARE(companies[0].meetingIDs, (QStringList{"A", "B", "C"}));
        // The second company starts one meeting further on and wraps round to the newest: B, C,
        // then A.
        QCOMPARE(companies[1].meetingIDs, (QStringList{"B", "C", "A"}));
        QCOMPARE(companies[6].meetingIDs, QStringList{"A"});
        QCOMPARE(companies[0].people.size(), std::size_t(2));
        QCOMPARE(companies[0].name(), DemoCast::largestCustomer().name);
        QVERIFY(companies[0].people[0].email.endsWith("@" + companies[0].domain));

        // Turns a company's dates into days before now, rounded to a tenth. Without the rounding,
        // a fraction such as 9.2 might differ in its last bits and fail the exact list comparison.
        const auto days = [](const CustomerCalls::Company &c) {
            QList<double> out;
            for (const QDateTime &d : c.meetingDates)
                out << std::round(daysBefore(d) * 10) / 10;
            return out;
        };
        // Dates recur at a fixed gap for each company: 15 days here (9, 24, 39), and 9 days in the
        // next line, from 0.2 up to 45.2.
        QCOMPARE(days(companies[2]), (QList<double>{9, 24, 39}));
        QCOMPARE(days(companies[0]), (QList<double>{0.2, 9.2, 18.2, 27.2, 36.2, 45.2}));
        QCOMPARE(companies[2].lastMeeting, companies[2].meetingDates.first());

        // The dates come from the demo's own pattern and not from the meetings given, so with no
        // meetings the links are empty while the history remains.
        for (const auto &c : Demo::customerCompanies({}, kNow)) {
            QVERIFY(c.meetingIDs.isEmpty());
            QVERIFY(!c.meetingDates.isEmpty());
        }
    }

    // Every server text the demo writes, read through the decoders of real replies.
    void serverTextsDecode() {
        const auto recaps = Demo::recaps(kNow);
        QCOMPARE(recaps.size(), std::size_t(6));
        QCOMPARE(recaps[0].id, QString("0000000000000001"));
        // One recap of the six is the user's own, and the checks below expect it at index 3.
        QCOMPARE(std::count_if(recaps.begin(), recaps.end(), [](const Shares::Listed &r) { return r.mine; }), 1);
        QCOMPARE(recaps[3].title, QString("Platform standup"));
        QVERIFY(recaps[3].mine);
        QCOMPARE(std::count_if(recaps.begin(), recaps.end(), [](const Shares::Listed &r) { return r.withTranscript; }), 2);
        // 26 hours back is 08:00 the day before, the same start as the sales call's.
        QCOMPARE(*recaps[1].startDate(), kNow.addSecs(-26 * 3600));

        const TeamTools::Rules rules = Demo::rules(kNow);
        QCOMPARE(rules.rules.size(), std::size_t(2));
        QCOMPARE(rules.rules[0].via, TeamTools::Rule::Via::Workspace);
        QCOMPARE(rules.rules[1].options.value("teamName"), QString("Platform (PLT)"));
        QCOMPARE(rules.runs.size(), std::size_t(1));
        QVERIFY(rules.runs[0].ok && rules.runs[0].detail.isEmpty());

        const auto guides = Demo::guides(kNow);
        QCOMPARE(guides.size(), std::size_t(2));
        QCOMPARE(*guides[0].linkExpiryDate(), kNow.addDays(25));
        QVERIFY(guides[0].linkOpen());
        // The second guide shows the bare case: no link, hence no expiry, and no body.
        QVERIFY(!guides[1].hasLink && !guides[1].linkExpires && !guides[1].body);
        QCOMPARE(*guides[1].updatedDate(), kNow.addSecs(-90 * 3600));

        const Teams::Overview overview = Demo::teams();
        QCOMPARE(overview.workspaces.size(), std::size_t(1));
        QCOMPARE(overview.workspaces[0].members, qint64(6));
        const Teams::Workspace team = Demo::openTeam();
        QCOMPARE(team.members.size(), std::size_t(6));
        // The account's own entry comes first, and its address must match the one the demo is
        // signed in with.
        QVERIFY(team.members[0].you && team.members[0].email == Demo::teamAccountEmail());
        QCOMPARE(team.members[1].role, Teams::Role::Owner);
        QCOMPARE(team.domainJoin, Teams::DomainJoin::Request);
        // Both lists are unset, which is a different state from being present but empty.
        QVERIFY(!team.invites && !team.requests);

        const Discussion::Inbox inbox = Demo::inbox(kNow);
        QCOMPARE(inbox.notifications.size(), std::size_t(2));
        QCOMPARE(inbox.notifications[0].kind, Discussion::Notice::Kind::Mention);
        QCOMPARE(*inbox.notifications[1].createdDate(), kNow.addSecs(-18000));
        QCOMPARE(inbox.unread, qint64(1));
        const auto assigned = Demo::assigned();
        QCOMPARE(assigned.size(), std::size_t(1));
        // The assigned item and the first notification speak of the same thing, so their titles
        // must match.
        QCOMPARE(assigned[0].title, inbox.notifications[0].title);

        const auto glossary = Demo::teamGlossary();
        QCOMPARE(glossary.size(), std::size_t(7));
        // The ids are numbered in hexadecimal: 64 to 6a is 100 to 106, seven terms in all.
        QCOMPARE(glossary.front().id, QString("0000000000000064"));
        QCOMPARE(glossary.back().id, QString("000000000000006a"));

        // With an id only that guide is returned; std::nullopt gives the whole list of two.
        const auto writing = Demo::teamGuides(kNow, QString("guide-writing"));
        QCOMPARE(writing.size(), std::size_t(1));
        QCOMPARE(writing[0].title, QString("Sales onboarding: merchant accounts"));
        QCOMPARE(Demo::teamGuides(kNow, std::nullopt).size(), std::size_t(2));
        QCOMPARE(Demo::teamOrgChart(kNow).members.size(), std::size_t(7));
    }

    void teamReportAddsUp() {
        const TeamInsights::Report report = Demo::teamReport(kNow);
        QCOMPARE(report.weeks, qint64(8));
        QCOMPARE(report.weekly.size(), std::size_t(8));
        QCOMPARE(report.members.size(), std::size_t(6));
        // The column is passed as a pointer to member, so one lambda adds up any figure of either
        // the weeks or the members. The qint64 start value keeps the sum in 64 bits.
        const auto sum = [](const auto &list, auto member) {
            return std::accumulate(list.begin(), list.end(), qint64(0),
                                   [&](qint64 total, const auto &x) { return total + x.*member; });
        };
        using W = TeamInsights::Report::Week;
        using M = TeamInsights::Report::Member;
        QCOMPARE(sum(report.weekly, &W::meetings), qint64(246));
        QCOMPARE(sum(report.weekly, &W::minutes), qint64(9348));
        QCOMPARE(sum(report.weekly, &W::shared), qint64(53));
        QCOMPARE(sum(report.weekly, &W::comments), qint64(106));
        QCOMPARE(sum(report.members, &M::actionItems), qint64(71));
        QCOMPARE(sum(report.members, &M::actionItemsDone), qint64(53));
        // The totals must equal the sums just checked: meetings and minutes over the weeks, action
        // items over the members. Changing one week's figure therefore means changing the total
        // with it.
        QCOMPARE(report.totals.meetings, qint64(246));
        QCOMPARE(report.totals.minutes, qint64(9348));
        QCOMPARE(report.totals.actionItems, qint64(71));
        QCOMPARE(sum(report.members, &M::guides), qint64(1));
        // The weeks run from oldest to newest: the first is the report's start, and the last is
        // the week that holds kNow.
        QCOMPARE(report.since, report.weekly.front().week);
        QCOMPARE(report.weekly.back().week, TeamInsights::weekStart(kNow));
        QCOMPARE(*report.members[4].lastActiveDate(), kNow.addSecs(-26 * 3600));
        // A week later every label moves on by one week.
        const TeamInsights::Report later = Demo::teamReport(kNow.addDays(7));
        // Stops one short, because the later report's last week has no counterpart in the first.
        // Eight weeks give seven pairs.
        for (std::size_t i = 0; i + 1 < later.weekly.size(); ++i)
            QCOMPARE(later.weekly[i].week, report.weekly[i + 1].week);
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestDemoRecords)
} // namespace tst_demorecords

#include "tst_demorecords.moc"
