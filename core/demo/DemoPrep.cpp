/*
 * Builds one consistent story for the demo: a cutover meeting with its preparation material, and a
 * practice history around the same project and vendor. The records are separate values that share
 * no object, so they agree through repeated wording, figures and ticket numbers; changing a fact
 * in one means changing it in the others. Names come from DemoCast, and times are offsets from the
 * `now` passed in. Practice records are tied together by the keys termKey makes, which appear in
 * the quiz answers, the progress map and the study guide's focus.
 */
#include "demo/DemoPrep.h"

#include "base/JSON.h"
#include "demo/DemoCast.h"

namespace doduvadiv::Demo {

using namespace DemoCast;

namespace {

// Source tags that talkingPoints puts behind a claim, here "[Notion · Keystone cutover runbook]".
// They are functions because the project name is joined in at run time.
QString runbookTag() { return QStringLiteral("[Notion · ") + migrationProject + QStringLiteral(" cutover runbook]"); }
QString planTag() { return QStringLiteral("[Notion · ") + migrationProject + QStringLiteral(" migration plan]"); }
// A practised term as well as a label: its key "quantaview dpa" links the quiz rounds, the
// progress map and the study guide, so a change of wording here moves all three together.
QString vendorDPA() { return analyticsVendor + QStringLiteral(" DPA"); }
// The full wording of the vendor term, given as what was missing from the wrong answer in the
// first practice round.
QString vendorAgreement() {
    return QStringLiteral("Data Processing Agreement with ") + analyticsVendor + QStringLiteral(", the analytics vendor");
}

// An answer about a practised term, keyed by termKey so that it meets the same term's progress
// entry. Callers give a score with Explain answers and none with Choice answers. The prep round in
// quizHistory builds its answer directly, because its key is a question's key and not a
// lower-cased term.
Quiz::Answer answer(const QString &term, Quiz::Kind kind, bool right, std::optional<qint64> score,
                    std::optional<QString> missing) {
    return Quiz::Answer{termKey(term), term, kind, right, score, std::move(missing)};
}

} // namespace

// QString::toLower ignores the system locale, so "Keystone" gives "keystone" on any machine. Terms
// that differ just in case share one key.
QString termKey(const QString &term) { return term.toLower(); }

// The review tells of the same cutover as the meeting material. Sprint 42 and sprint 40 stand in
// two separate lists, the new plan and the one it replaced, and talkingPoints reports the same
// move from 40 to 42.
DailyReview dailyReview(const QDateTime &now) {
    // Each call makes a new id, so two calls give two distinct reviews. The time is 14 hours back:
    // a seed at 09:00 dates the review 19:00 the evening before.
    return DailyReview(
        JSON::newUUID(), now.addSecs(-50400), {QStringLiteral("Platform standup"), migrationProject + QStringLiteral(" sync")},
        QStringLiteral("The standup and the ") + migrationProject +
            QStringLiteral(" sync settled the cutover plan: dual-write starts Monday and finance wants a rollback plan "
                           "first."),
        {QStringLiteral("The ") + migrationProject + QStringLiteral(" cutover is planned for sprint 42"),
         rollbackOwner.first + QStringLiteral(" owns the rollback plan"),
         QStringLiteral("Finance signs off after the rollback review")},
        {QStringLiteral("The ") + migrationProject + QStringLiteral(" cutover is planned for sprint 40")},
        {DailyReview::TermFix{QStringLiteral("Dual-write"),
                              QStringLiteral("Writing every ledger entry to the old and new schema during the ") +
                                  migrationProject + QStringLiteral(" migration")}},
        {QStringLiteral("Kubernetes"), QStringLiteral("Feature flag")},
        {QStringLiteral("Don't hint infrastructure terms: ") + demoUser.first +
             QStringLiteral(" runs the platform team."),
         QStringLiteral("In standups, answer cards lead with ticket status and the blocker.")},
        {});
}

// Only the id, title, start and attendees follow the event. The text is about the cutover whatever
// event is passed, so the caller has to choose one that suits it.
MeetingBriefing briefing(const UpcomingMeeting &event, const QDateTime &now) {
    // Markdown, joined from literals around the project name. Sprint 42, the 0.3% drift and
    // PLAT-412 come back in the talking points and the deck, and the first two are also right
    // answers in prepQuiz.
    const QString text =
        QStringLiteral("## What this meeting is for\n"
                       "Agree the ") +
        migrationProject +
        QStringLiteral(" cutover date with finance before dual-write starts on Monday.\n"
                       "\n"
                       "## Where things stand\n"
                       "- The dual-write window is ready and the cutover is planned for **sprint 42** (Notion · ") +
        migrationProject +
        QStringLiteral(" migration plan)\n"
                       "- Reconciliation still shows **0.3% drift** on the old ledger schema (Jira · PLAT-412)\n"
                       "- Finance wants a rollback plan before signing off (Slack · #finance-eng)\n"
                       "\n"
                       "## Likely questions for you\n"
                       "- What happens to payouts during the cutover?\n"
                       "- How long would a rollback take?\n"
                       "\n"
                       "## Your open tasks\n"
                       "- Confirm the ") +
        migrationProject + QStringLiteral(" cutover date with finance");
    // The arguments are positional. The id must be the event's own, as it is what ties the
    // briefing to its meeting.
    return MeetingBriefing(event.id, event.title, event.start, event.attendees, text, now, false);
}

// Takes neither event nor clock, so each call gives the same text. The minutes in the numbered
// headings add up to 3 + 8 + 8 + 3 = 22; a changed section should keep a total that fits the
// meeting. The drift figures form one scale: 1.1% before, 0.3% now, roll back above 0.5%, success
// under 0.1%. The deck repeats all four.
QString talkingPoints() {
    return QStringLiteral("**Attendees:** ") + migrationEngineer.full() + QStringLiteral(" (owns the ledger migration), ") +
           rollbackOwner.full() +
           QStringLiteral(" (rollback plan), Finance (sign-off)\n"
                          "\n"
                          "## 1. Why we're here (3 min)\n"
                          "Agree the ") +
           migrationProject +
           QStringLiteral(" cutover date and what finance needs before dual-write starts on Monday. Leave with a date "
                          "and an owner for every open item.\n"
                          "\n"
                          "## 2. Where the migration stands (8 min)\n"
                          "- Dual-write window is built and tested in staging [Jira PLAT-398]\n"
                          "- Reconciliation still shows **0.3% drift** on the old ledger schema, down from 1.1% on Oct "
                          "28 [Jira PLAT-412]\n"
                          "- Cutover planned for **sprint 42**; it moved from sprint 40 after the drift was found "
                          "[Doduvadiv · Platform standup, Oct 30]\n"
                          "\n"
                          "## 3. The cutover runbook (8 min)\n"
                          "1. Freeze payouts for 20 minutes at 06:00 UTC ") +
           runbookTag() +
           QStringLiteral("\n"
                          "2. Switch reads to the new schema, keep dual-write for 48 hours\n"
                          "3. Reconcile hourly; roll back if drift passes 0.5% ") +
           runbookTag() +
           QStringLiteral("\n"
                          "\n"
                          "## Decisions needed\n"
                          "- Cutover date: Tuesday of sprint 42 or the Thursday after (**Finance**)\n"
                          "- Rollback threshold: 0.5% drift or any missed payout (**") +
           rollbackOwner.full() +
           QStringLiteral("**)\n"
                          "\n"
                          "## Timeline and how we'll measure success\n"
                          "- Rollback rehearsal by Friday [Jira PLAT-415]; cutover in sprint 42\n"
                          "- Success: zero missed payouts, drift under 0.1% after 48 hours ") +
           planTag() +
           QStringLiteral("\n"
                          "\n"
                          "## 4. Close (3 min)\n"
                          "Recap the date, the threshold and the owners; follow up in #finance-eng the same day.\n"
                          "\n"
                          "## Prep notes for you\n"
                          "**Objections to expect:**\n"
                          "- \"What happens to payouts during the cutover?\" → A 20-minute freeze at 06:00 UTC, the "
                          "lowest-volume hour ") +
           runbookTag() +
           QStringLiteral("\n"
                          "- \"How long would a rollback take?\" → Under 15 minutes in staging; the rehearsal on Friday "
                          "confirms it [Jira PLAT-415]\n"
                          "\n"
                          "**Loose ends to tidy up first:**\n"
                          "- PLAT-415 (rollback rehearsal) is still in Backlog; move it to the sprint [Jira PLAT-415]\n"
                          "- Finance's question in #finance-eng from Tuesday is unanswered [Slack · #finance-eng, Nov 4]");
}

// Twelve minutes back, one minute before the deck's time of 660 s, so the slides appear to be made
// after the talking points they condense.
QDateTime talkingPointsAt(const QDateTime &now) { return now.addSecs(-720); }

// Names the places the preparation draws on. Jira, Notion and Slack match the source tags within
// the briefing and the talking points, so a tag for a new source needs an entry here too.
QStringList briefingSources() {
    return {QStringLiteral("Your memory"), QStringLiteral("Past meetings"), QStringLiteral("Jira"),
            QStringLiteral("Notion"), QStringLiteral("Slack")};
}

// The slide form of talkingPoints, with the same sections cut down to bullets. Title and request
// follow the event, while the slides themselves are fixed apart from the rollback owner's name.
ArchiveItem deck(const UpcomingMeeting &event, const QDateTime &now) {
    ArchiveItem item;
    // A new id on each call, so calling twice for one event gives two separate archive items.
    item.id = JSON::newUUID();
    item.title = event.title;
    item.kind = ArchiveItem::Kind::Presentation;
    // A "---" line with a blank line on either side parts the slides. Five of them make six
    // slides, because the "#" title shares the first slide with "Why we're here". Adding a slide
    // takes one more separator, and none belongs after the last.
    item.markdown = QStringLiteral("# ") + event.title +
                    QStringLiteral("\n"
                                   "\n"
                                   "## Why we're here\n"
                                   "- Agree the cutover date with finance\n"
                                   "- Agree the rollback threshold\n"
                                   "- Leave with an owner for every open item\n"
                                   "\n---\n\n"
                                   "## Where the migration stands\n"
                                   "- Dual-write tested in staging (PLAT-398)\n"
                                   "- Drift down to 0.3% from 1.1% (PLAT-412)\n"
                                   "- Cutover planned for sprint 42\n"
                                   "\n---\n\n"
                                   "## The cutover runbook\n"
                                   "- 20-minute payout freeze at 06:00 UTC\n"
                                   "- Reads switch to the new schema\n"
                                   "- Hourly reconciliation, roll back above 0.5%\n"
                                   "\n---\n\n"
                                   "## Decisions needed\n"
                                   "- Cutover date — Finance\n"
                                   "- Rollback threshold — ") +
                    rollbackOwner.full() +
                    QStringLiteral("\n"
                                   "\n---\n\n"
                                   "## Timeline and success\n"
                                   "- Rollback rehearsal by Friday (PLAT-415)\n"
                                   "- Zero missed payouts, drift under 0.1% after 48 h\n"
                                   "\n---\n\n"
                                   "## Sources\n"
                                   "- Jira, Notion, Slack, earlier meetings\n");
    item.request = QStringLiteral("Slides for ") + event.title;
    // Eleven minutes back, so the deck is already finished when the demo opens.
    item.createdAt = now.addSecs(-660);
    return item;
}

// The questions test facts stated in the briefing text, so a reader of the briefing can answer
// them. The keys "prep:demo:0" to "prep:demo:2" mark them as prep questions, apart from the
// lower-cased terms of ordinary practice.
std::vector<Quiz::Question> prepQuiz() {
    using Quiz::Kind;
    // For a Choice question the number after the options is the zero-based place of the right one,
    // and the answer text repeats that option. In the first, index 1 is "Sprint 42", the second of
    // four. Reordering options means changing the index as well. The Explain question has no
    // options, so its index of 0 points at nothing.
    return {
        Quiz::Question(Kind::Choice, QStringLiteral("prep:demo:0"), QStringLiteral("Cutover"), QStringLiteral("Sprint 42"),
                       {QStringLiteral("Sprint 40"), QStringLiteral("Sprint 42"), QStringLiteral("Next quarter"),
                        QStringLiteral("After the audit")},
                       1, QStringLiteral("When is the ") + migrationProject + QStringLiteral(" cutover planned?")),
        Quiz::Question(Kind::Choice, QStringLiteral("prep:demo:1"), QStringLiteral("Reconciliation"),
                       QStringLiteral("0.3% drift on the old ledger schema"),
                       {QStringLiteral("No drift since Friday"), QStringLiteral("0.3% drift on the old ledger schema"),
                        QStringLiteral("3% drift on payouts"), QStringLiteral("Drift only in staging")},
                       1, QStringLiteral("What does reconciliation still show?")),
        Quiz::Question(Kind::Explain, QStringLiteral("prep:demo:2"), QStringLiteral("Finance's condition"),
                       QStringLiteral("A rollback plan before they sign off on the cutover"), {}, 0,
                       QStringLiteral("What does finance want before signing off?")),
    };
}

// The rounds show a learner improving on the project: wrong by choice, then wrong at 45 in own
// words, then right at 82. The vendor term stays wrong in both rounds that ask it. studyGuide
// draws its advice from this course.
std::vector<Quiz::Round> quizHistory(const QDateTime &now) {
    using Quiz::Kind;
    using Quiz::Mode;
    const QString project = migrationProject;
    const QString flag = checkoutFlag;
    const QString dashboard = dashboardProject;
    // The offsets are 6, 3, 2 and 1 days before now, and the list must stay in that order. The
    // third round is a meeting's prep quiz: it carries two more arguments than the practice
    // rounds, and its answer uses the key of the first prepQuiz question.
    return {
        Quiz::Round(now.addSecs(-518400), Mode::Choice,
                    {answer(project, Kind::Choice, false, std::nullopt, QStringLiteral("The internal settlement service")),
                     answer(flag, Kind::Choice, true, std::nullopt, std::nullopt),
                     answer(vendorDPA(), Kind::Choice, false, std::nullopt, vendorAgreement())}),
        Quiz::Round(now.addSecs(-259200), Mode::Mixed,
                    {answer(project, Kind::Explain, false, 45, QStringLiteral("It still runs on the old ledger schema")),
                     answer(flag, Kind::Choice, true, std::nullopt, std::nullopt),
                     answer(dashboard, Kind::Choice, true, std::nullopt, std::nullopt)}),
        Quiz::Round(now.addSecs(-172800), Mode::Mixed,
                    {Quiz::Answer{QStringLiteral("prep:demo:0"), QStringLiteral("Cutover"), Kind::Choice, false,
                                  std::nullopt, QStringLiteral("Sprint 42")}},
                    QStringLiteral("old"), QStringLiteral("Finance sync")),
        Quiz::Round(now.addSecs(-86400), Mode::Explain,
                    {answer(project, Kind::Explain, true, 82, std::nullopt),
                     answer(flag, Kind::Explain, true, 90, std::nullopt),
                     answer(vendorDPA(), Kind::Explain, false, 50,
                            QStringLiteral("The 30-day retention cap legal asked for"))}),
    };
}

// Progress is written out separately and not computed from quizHistory. The project, vendor and
// flag entries repeat the right and wrong answers of those rounds, so a changed answer there needs
// the same change here.
Quiz::ProgressMap quizProgress(const QDateTime &now) {
    // Starts from empty progress and records the answers from first to last, each at the same
    // `now`. The order matters to the story: false, false, true ends on a success.
    const auto recorded = [&](std::initializer_list<bool> answers) {
        Quiz::Progress p;
        for (bool right : answers)
            p.record(right, now);
        return p;
    };
    Quiz::ProgressMap map;
    map[termKey(migrationProject)] = recorded({false, false, true});
    // Held in a variable so that the missing detail can be added before the entry is copied into
    // the map. The sentence is the one from the vendor answer in the latest round.
    Quiz::Progress vendor = recorded({false, false});
    vendor.missing = QStringLiteral("The 30-day retention cap legal asked for");
    map[termKey(vendorDPA())] = vendor;
    map[termKey(dashboardProject)] = recorded({true, false});
    map[termKey(checkoutFlag)] = recorded({true, true, true});
    return map;
}

// Dated an hour back, later than the newest round of a day ago, so the guide can speak of all four
// rounds.
StudyGuide studyGuide(const QDateTime &now) {
    StudyGuide guide;
    guide.createdAt = now.addSecs(-3600);
    // Keys, not display names, in the order in which the text lists the two terms: vendor first,
    // then project. Both keys also exist in quizProgress.
    guide.focus = {termKey(vendorDPA()), termKey(migrationProject)};
    // The text uses the display names. Its 45% and 82% are the two Explain scores for the project
    // in quizHistory and must change with them, just as "30 days" echoes the retention cap named
    // there as missing.
    guide.text =
        QStringLiteral("You remember **what a system is called** but often leave out the detail that makes it "
                       "specific. Vendor agreements are your weakest area; your own-words answers on ") +
        migrationProject +
        QStringLiteral(" went from 45% to 82%.\n"
                       "\n"
                       "**Focus on**\n"
                       "- **") +
        vendorDPA() + QStringLiteral("**: the data agreement with ") + analyticsVendor +
        QStringLiteral(", the analytics vendor. Remember \"30 days, EU only\".\n"
                       "- **") +
        migrationProject +
        QStringLiteral("**: the settlement service, still on the old ledger schema, which is why it needs "
                       "dual-write.\n"
                       "- **Cutover date**: sprint 42. Finance will ask about it on Monday.\n"
                       "\n"
                       "**Next practice**: a round in your own words on ") +
        vendorDPA() + QStringLiteral(" and ") + migrationProject + QStringLiteral(" before the finance sync.");
    return guide;
}

} // namespace doduvadiv::Demo
