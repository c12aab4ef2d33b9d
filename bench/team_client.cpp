// The account client's decoding and the team services' text work, each beside
// the baseline it is held to, in one run of this process.
//
// (1) Decoding a 1,000-notice inbox and a 200-member team report (bytes to
//     records) beside QJsonDocument::fromJson of the same bytes.
//     Goal: decoding <= 3 x the parse.
// (2) Discussion::mentions on a 2,000-character comment with 300 people (it
//     runs when the user presses Send). Goal: <= 2 ms.
// (3) Building and encoding the Shares::Recap of a 3-hour meeting with 5,000
//     transcript lines, beside encoding the MeetingRecord itself.
//     Goal: the recap <= 1.5 x the record's encode.
// (4) Decoding a 2,000-term team glossary and a 200-member workspace (with
//     invites and requests) beside QJsonDocument::fromJson of the same bytes.
//     Goal: decoding <= 3 x the parse.
// The first run of each is the headline; the median of 20 more is printed beside it.
#include "timing.h"

#include "records/MeetingRecord.h"
#include "team/AccountClient.h"
#include "team/Discussion.h"
#include "team/Replies.h"
#include "team/Shares.h"
#include "team/TeamInsights.h"
#include "team/TeamTools.h"
#include "team/Teams.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace doduvadiv;

namespace {

// Both figures are in milliseconds. They stay apart because the first run can pay for cold caches
// and one-time setup that the later runs no longer meet.
struct Timing {
    double first = 0;
    double median = 0;
};

// Calls work runs + 1 times, 21 by default, so work must be repeatable and anything it adds up
// grows with each call. runs must be at least 1, because the median is read from the list of later
// runs.
Timing timed(const std::function<void()> &work, int runs = 20) {
    const auto once = [&] {
        QElapsedTimer t;
        t.start();
        work();
        return double(t.nsecsElapsed()) / 1e6;
    };
    Timing out;
    out.first = once();
    std::vector<double> rest;
    for (int i = 0; i < runs; ++i)
        rest.push_back(once());
    std::sort(rest.begin(), rest.end());
    // With 20 sorted values this takes index 10, the eleventh smallest. It is the upper of the two
    // middle values, not their average.
    out.median = rest[rest.size() / 2];
    return out;
}

// The same index gives the same address and name each time, so people who appear in several
// payloads, or in the mention list, match one another.
QJsonObject person(int i) {
    return {{"email", QStringLiteral("person%1@team.test").arg(i)}, {"name", QStringLiteral("Person Number %1").arg(i)}};
}

// The values repeat in cycles: 1,000 notices share 50 share ids and 40 actors, so each actor
// appears 25 times, while the ids and texts stay distinct.
QByteArray inboxBytes() {
    QJsonArray notices;
    const char *kinds[] = {"mention", "comment", "assign", "done"};
    for (int i = 0; i < 1000; ++i)
        notices.append(QJsonObject{{"id", QStringLiteral("notice-%1").arg(i)},
                                   {"kind", kinds[i % 4]},
                                   {"shareId", QStringLiteral("share-%1").arg(i % 50)},
                                   {"title", QStringLiteral("Weekly pricing review %1").arg(i % 50)},
                                   {"workspace", "team-1"},
                                   {"actor", person(i % 40)},
                                   {"text", QStringLiteral("@Person Number 3 can you look at the second tier before Friday? %1").arg(i)},
                                   {"created", "2026-03-02T09:15:07.123Z"},
                                   {"read", i % 3 == 0}});
    return QJsonDocument(QJsonObject{{"notifications", notices}, {"unread", 667}, {"emails", true}}).toJson(QJsonDocument::Compact);
}

// The member figures come from the index, while the totals are fixed numbers that aren't added up
// from the member rows.
QByteArray reportBytes() {
    QJsonArray members, weekly;
    for (int i = 0; i < 200; ++i)
        members.append(QJsonObject{{"email", person(i).value("email")}, {"name", person(i).value("name")},
                                   {"role", i == 0 ? "owner" : "member"}, {"lastActive", "2026-03-08T10:00:00.5Z"},
                                   {"sharesMeetingCounts", i % 2 == 0}, {"meetings", i}, {"minutes", 30 * i},
                                   {"shared", i % 7}, {"comments", i % 11}, {"guides", i % 3}, {"actionItems", i % 13},
                                   {"actionItemsDone", i % 5}});
    // The number of rows matches the "weeks" value of 12 written below, so change the two
    // together.
    for (int w = 0; w < 12; ++w)
        weekly.append(QJsonObject{{"week", "2026-03-02"}, {"meetings", 40 + w}, {"minutes", 1200}, {"shared", 9},
                                  {"comments", 30}, {"activeMembers", 150}});
    // meetingsPerMember agrees with its neighbours: 500 meetings / 200 members = 2.5.
    const QJsonObject totals{{"members", 200}, {"activeMembers", 150}, {"reportingMembers", 100}, {"meetings", 500},
                             {"minutes", 15000}, {"meetingsPerMember", 2.5}, {"shared", 90}, {"comments", 300},
                             {"guides", 12}, {"terms", 80}, {"actionItems", 140}, {"actionItemsDone", 60}};
    return QJsonDocument(QJsonObject{{"weeks", 12}, {"since", "2025-12-15"}, {"totals", totals}, {"weekly", weekly},
                                     {"members", members}})
        .toJson(QJsonDocument::Compact);
}

// Each term carries two nested people, so 2,000 terms hold 4,000 person objects. The cycles differ
// in length: term 35 was added by person 35 and updated by person 5.
QByteArray glossaryBytes() {
    QJsonArray terms;
    for (int i = 0; i < 2000; ++i)
        terms.append(QJsonObject{{"id", QStringLiteral("term-%1").arg(i)},
                                 {"term", QStringLiteral("Term %1").arg(i)},
                                 {"meaning", QStringLiteral("What term %1 means to the team, in a sentence or two of plain words.").arg(i)},
                                 {"addedBy", person(i % 40)},
                                 {"updatedBy", person(i % 30)},
                                 {"canDelete", i % 2 == 0}});
    return QJsonDocument(QJsonObject{{"terms", terms}}).toJson(QJsonDocument::Compact);
}

// Member 0 is the owner, 1 to 4 are admins and the other 195 are plain members. "you" marks member
// 3, an admin, which agrees with the workspace's own role of "admin".
QByteArray workspaceBytes() {
    QJsonArray members, invites, requests;
    for (int i = 0; i < 200; ++i)
        members.append(QJsonObject{{"email", person(i).value("email")}, {"name", person(i).value("name")},
                                   {"role", i == 0 ? "owner" : (i < 5 ? "admin" : "member")}, {"you", i == 3}});
    for (int i = 0; i < 20; ++i) {
        invites.append(QJsonObject{{"email", QStringLiteral("new%1@team.test").arg(i)}, {"role", "member"}});
        // The name is present but empty, unlike the members' names, so the payload holds both
        // forms.
        requests.append(QJsonObject{{"email", QStringLiteral("ask%1@team.test").arg(i)}, {"name", ""}});
    }
    return QJsonDocument(QJsonObject{{"id", "team-1"}, {"name", "Core"}, {"role", "admin"}, {"domain", "team.test"},
                                     {"domainJoin", "request"}, {"members", members}, {"invites", invites},
                                     {"requests", requests}})
        .toJson(QJsonDocument::Compact);
}

MeetingRecord longMeeting() {
    MeetingRecord r;
    r.id = QStringLiteral("0F2C6A9E-4B1D-4C39-9E0B-2A7F1D3C5B88");
    r.title = QStringLiteral("Quarterly planning");
    r.app = QStringLiteral("zoom");
    r.startedAt = QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
    r.endedAt = r.startedAt.addSecs(3 * 3600);
    for (int i = 0; i < 12; ++i)
        r.attendees << QStringLiteral("Person %1 (p%1@team.test)").arg(i);
    std::vector<MeetingRecord::Line> lines;
    for (int i = 0; i < 5000; ++i)
        lines.push_back(MeetingRecord::Line::of(
            i * 2.16, QStringLiteral("This is what was said in line %1, about the roadmap and the hiring plan for the quarter.").arg(i),
            i % 3 == 0 ? std::optional<QString>(QStringLiteral("You")) : std::nullopt,
            i % 3 == 1 ? std::optional<QString>(QStringLiteral("Ann")) : std::nullopt));
    // Moved, so the 5,000 lines aren't copied; lines must not be read after this.
    r.transcript = std::move(lines);
    for (int i = 0; i < 40; ++i) {
        Hint h;
        // Padding the index to four digits keeps each id at full length and distinct: hint 7 ends
        // in 0007, which completes the last group of twelve characters.
        h.id = QStringLiteral("0F2C6A9E-4B1D-4C39-9E0B-2A7F1D3C%1").arg(i, 4, 10, QLatin1Char('0'));
        h.term = QStringLiteral("Term %1").arg(i);
        h.explanation = QStringLiteral("What term %1 means in a sentence or two.").arg(i);
        r.hints.push_back(h);
    }
    // The values are matched by position, so their order has to follow the order MeetingSummary
    // expects.
    r.summary = MeetingSummary{QStringLiteral("The quarter's plan."), {QStringLiteral("Hire two")}, {QStringLiteral("Ann: plan")},
                               {QStringLiteral("Roadmap")}, std::nullopt};
    return r;
}

void report(const char *what, const Timing &t) { std::printf("  %-44s first %8.3f ms, median %8.3f ms\n", what, t.first, t.median); }

// The work beside its baseline, the first run and the median each held to `goal` x the baseline.
void ratio(const Timing &work, const Timing &baseline, double goal) {
    // First is divided by first and median by median, so cold runs are never set against warm
    // ones. With work at 6 and 5 ms and a baseline of 2.5 and 2 ms, the ratios are 2.4 and 2.5. A
    // baseline of 0 gives infinity or NaN, and neither passes the comparison below.
    const double first = work.first / baseline.first, median = work.median / baseline.median;
    // The test uses the unrounded ratios, so 3.004 prints as 3.00 and still misses a goal of 3.
    std::printf("  ratio first %.2f, median %.2f (goal <= %.1f): %s\n", first, median, goal,
                bench::met(first <= goal && median <= goal));
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    std::printf("team_client\n");

    // The payloads are built before any timer starts, so making them doesn't count towards
    // decoding.
    const QByteArray inbox = inboxBytes();
    const QByteArray insights = reportBytes();
    std::printf("(1) decoding beside the parse (goal: decoding <= 3 x parse)\n");
    // Collects a size from nearly every timed result and feeds the exit code, so the compiler
    // can't drop the work as unused.
    size_t sink = 0;
    const Timing inboxDecode = timed([&] { sink += Discussion::Inbox::fromReply(inbox).notifications.size(); });
    // The size is only the number of top-level keys, 3 for the inbox. It uses the result without
    // walking the notices, so the baseline stays close to the bare parse.
    const Timing inboxParse = timed([&] { sink += size_t(QJsonDocument::fromJson(inbox).object().size()); });
    report("inbox, 1,000 notices: decode", inboxDecode);
    report("inbox: QJsonDocument::fromJson", inboxParse);
    ratio(inboxDecode, inboxParse, 3);
    const Timing reportDecode =
        timed([&] { sink += TeamInsights::Report::fromReply(insights).members.size(); });
    const Timing reportParse = timed([&] { sink += size_t(QJsonDocument::fromJson(insights).object().size()); });
    report("report, 200 members: decode", reportDecode);
    report("report: QJsonDocument::fromJson", reportParse);
    ratio(reportDecode, reportParse, 3);

    std::printf("(2) mentions (goal: <= 2 ms)\n");
    std::vector<Teams::Person> people;
    for (int i = 0; i < 300; ++i)
        people.push_back({person(i).value("email").toString(), person(i).value("name").toString()});
    QString comment;
    // The current length picks the people: the first pass names person 0, the second starts at
    // length 66 and names person 66 twice. At 274 the two differ, Person Number 274 and @person24.
    // The remainders keep both indexes inside the 300 people.
    while (comment.size() < 2000)
        comment += QStringLiteral("@Person Number %1 please check the numbers, and @person%2 the deck. ").arg(comment.size() % 300).arg(comment.size() % 250);
    // The loop stops past 2,000, so this cuts the text to the exact length, possibly in the middle
    // of a sentence.
    comment.truncate(2000);
    // Declared outside the lambda so the last run's result is still there to be counted below.
    QStringList found;
    const Timing mentions = timed([&] { found = Discussion::mentions(comment, people); });
    report("2,000 characters, 300 people", mentions);
    std::printf("  goal <= 2 ms: %s\n", bench::met(mentions.first <= 2 && mentions.median <= 2));
    std::printf("  %lld addresses found\n", static_cast<long long>(found.size()));

    std::printf("(3) a 3-hour meeting, 5,000 lines (goal: recap <= 1.5 x the record's encode)\n");
    const MeetingRecord meeting = longMeeting();
    // Read once before timing, so each run builds the recap from the same moment and the clock
    // call isn't measured.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const Timing recap = timed([&] {
        sink += size_t(QJsonDocument(Shares::Recap::of(meeting, true, QStringLiteral("Mia"), now).toJson())
                           .toJson(QJsonDocument::Compact)
                           .size());
    });
    const Timing record = timed([&] { sink += size_t(QJsonDocument(meeting.toJson()).toJson(QJsonDocument::Compact).size()); });
    report("recap: build and encode", recap);
    // The stages below hand their results on through built and recapJson, so they must run in this
    // order. Each is timed on its own after the full runs above, so their figures needn't add up
    // to the recap's.
    Shares::Recap built;
    QJsonObject recapJson;
    report("  of which: build", timed([&] { built = Shares::Recap::of(meeting, true, QStringLiteral("Mia"), now); }));
    report("  of which: to a JSON object", timed([&] { recapJson = built.toJson(); }));
    report("  of which: to bytes", timed([&] { sink += size_t(QJsonDocument(recapJson).toJson(QJsonDocument::Compact).size()); }));
    report("record: encode", record);
    // The record already exists, so it has no build stage, only the object and the bytes.
    QJsonObject recordJson;
    report("  of which: to a JSON object", timed([&] { recordJson = meeting.toJson(); }));
    report("  of which: to bytes", timed([&] { sink += size_t(QJsonDocument(recordJson).toJson(QJsonDocument::Compact).size()); }));
    ratio(recap, record, 1.5);

    std::printf("(4) team records beside the parse (goal: decoding <= 3 x parse)\n");
    const QByteArray glossary = glossaryBytes();
    const QByteArray workspace = workspaceBytes();
    // The key must be the one glossaryBytes() puts its array under.
    const Timing glossaryDecode = timed([&] {
        sink += AccountClient::listIn<TeamTools::Term>(glossary, QStringLiteral("terms"), QStringLiteral("Glossary")).size();
    });
    const Timing glossaryParse = timed([&] { sink += size_t(QJsonDocument::fromJson(glossary).object().size()); });
    report("glossary, 2,000 terms: decode", glossaryDecode);
    report("glossary: QJsonDocument::fromJson", glossaryParse);
    ratio(glossaryDecode, glossaryParse, 3);
    const Timing workspaceDecode =
        timed([&] { sink += AccountClient::recordIn<Teams::Workspace>(workspace).members.size(); });
    const Timing workspaceParse = timed([&] { sink += size_t(QJsonDocument::fromJson(workspace).object().size()); });
    report("workspace, 200 members: decode", workspaceDecode);
    report("workspace: QJsonDocument::fromJson", workspaceParse);
    ratio(workspaceDecode, workspaceParse, 3);
    // The exit code depends on sink alone. A missed goal shows in the printed lines and not here,
    // so a script has to read the output.
    return sink == 0 ? 1 : 0;
}
