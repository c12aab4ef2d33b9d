/*
 * Builds a sample week for one user: four meetings, the spaces they are filed under, saved chats
 * and tasks. Dates are computed from the `now` passed in, using local calendar days for meetings
 * and elapsed hours for chats. Call weekMeetings first and pass its result to weekTasks, which
 * picks meetings by position and copies their ids and titles. Space names are what tie
 * weekMeetings to weekSpaces, so both must spell them alike. Nothing is kept between calls, and
 * ids are requested anew from JSON::newUUID on each one.
 */
#include "demo/DemoWeek.h"

#include "base/JSON.h"
#include "demo/DemoCast.h"
#include "demo/DemoTime.h"

namespace doduvadiv::Demo {

using namespace DemoCast;

namespace {

// Passed as the last argument of every record made by meeting().
const QString callEnded = QStringLiteral("Call ended");

// The arguments are taken by value and moved on, so temporaries cost no copy. Empty lists are
// fine: the 1:1 has neither key points, action items nor topics.
MeetingSummary summaryOf(QString text, QStringList keyPoints, QStringList actionItems, QStringList topics) {
    MeetingSummary s;
    s.summary = std::move(text);
    s.keyPoints = std::move(keyPoints);
    s.actionItems = std::move(actionItems);
    s.topics = std::move(topics);
    return s;
}

// A meeting `daysAgo` calendar days back, from one wall time to another.
MeetingRecord meeting(const QDateTime &now, int daysAgo, QTime from, QTime to, QString title, QString app,
                      QStringList attendees, std::vector<MeetingRecord::Line> transcript, std::vector<Hint> hints,
                      MeetingSummary summary) {
    // Start and end are each placed on the calendar day by their own wall time, so the end is not
    // the start plus a duration. Both share one day, which means `to` has to be later than `from`
    // and a meeting can't run past midnight.
    return MeetingRecord(JSON::newUUID(), std::move(title), std::move(app), DemoTime::onDay(now, -daysAgo, from),
                         DemoTime::onDay(now, -daysAgo, to), std::move(attendees), std::move(transcript),
                         std::move(hints), std::move(summary), callEnded);
}

// Builds today's meeting, the only one with a transcript, a review, a score and a follow-up. The
// script supplies the conversation and hints; the rest is fixed text that has to stay in line with
// what the script says.
MeetingRecord standup(const QDateTime &now, const std::vector<Step> &script) {
    std::vector<MeetingRecord::Line> lines;
    std::vector<Hint> hints;
    // Splits the script into two lists. Each keeps its own order, but how speech and hints
    // alternated is lost. A step that is neither a Say nor a Hint adds nothing.
    for (const Step &step : script) {
        // Scripted lines all carry time 0 and have the speaker's name written into the text, with
        // no speaker value set, unlike the two lines added further down.
        if (const Say *say = std::get_if<Say>(&step))
            lines.push_back(MeetingRecord::Line{0, say->speaker + QStringLiteral(": ") + say->text, std::nullopt,
                                                std::nullopt});
        else if (const Hint *hint = std::get_if<Hint>(&step))
            hints.push_back(*hint);
    }
    const MeetingSummary summary = summaryOf(
        QStringLiteral("The ") + webhookProject + QStringLiteral(" retries shipped. ") + migrationProject +
            QStringLiteral(" moves to a dual-write window before the cutover in sprint 42. Legal returned the ") +
            analyticsVendor + QStringLiteral(" DPA with two redlines. The quote service fix rolls out behind the ") +
            checkoutFlag + QStringLiteral(" flag, and the ") + dashboardProject +
            QStringLiteral(" dashboard is ready for review once the SCIM sync keeps the cost center."),
        {QStringLiteral("The ") + migrationProject + QStringLiteral(" cutover stays in sprint 42 if dual-write holds"),
         QStringLiteral("The ") + analyticsVendor + QStringLiteral(" DPA needs a 30-day retention cap"),
         QStringLiteral("Quote service fix goes to 5% first"), QStringLiteral("Q4 key results are due Thursday")},
        {demoUser.first + QStringLiteral(": confirm the ") + migrationProject +
             QStringLiteral(" cutover date with finance"),
         rollbackOwner.first + QStringLiteral(": answer legal's two redlines on the ") + analyticsVendor +
             QStringLiteral(" DPA"),
         dashboardEngineer.first + QStringLiteral(": fix the SCIM cost-center mapping")},
        {migrationProject, analyticsVendor, dashboardProject});

    // `lines` and `hints` are moved from here, so later additions must go to m.transcript and not
    // to `lines`. `summary` is const and is therefore copied.
    MeetingRecord m = meeting(now, 0, QTime(9, 30), QTime(9, 46), QStringLiteral("Platform standup"),
                              QStringLiteral("Zoom"),
                              {standupHost.full(), migrationEngineer.full(), rollbackOwner.full(), dashboardEngineer.full()},
                              std::move(lines), std::move(hints), summary);
    // The user's own answer, marked with Line::you in place of a name in the text. It is appended
    // after the script, so it closes the transcript however long the script is. Times 620 and 640,
    // read as seconds, fall inside the 16-minute meeting.
    m.transcript.push_back(MeetingRecord::Line{
        620, QStringLiteral("Yes, if the dual-write window holds. Dual-write starts Monday and finance reviews on Thursday."),
        MeetingRecord::Line::you, std::nullopt});
    m.transcript.push_back(MeetingRecord::Line{640,
                                               QStringLiteral("The one risk is the 0.3 percent drift in reconciliation, "
                                                              "and ") +
                                                   migrationEngineer.first + QStringLiteral(" is on it."),
                                               MeetingRecord::Line::you, std::nullopt});

    // Reviews the answer added above, so its texts must stay consistent with those two lines. The
    // "10:20" is the first line's time written out: 620 s is 10 minutes and 20 seconds. Changing
    // one means changing the other.
    AnswerReview review;
    review.id = JSON::newUUID();
    review.question = QStringLiteral("Is the ") + migrationProject + QStringLiteral(" cutover still on for next sprint?");
    review.at = QStringLiteral("10:20");
    review.yourAnswer = QStringLiteral("Yes, if dual-write holds; finance reviews Thursday; the drift is the one risk.");
    review.verdict = AnswerReview::Verdict::Strong;
    review.wentWell = {QStringLiteral("Led with a clear yes and the condition"), QStringLiteral("Named the risk and the owner")};
    review.improve = {QStringLiteral("Give the cutover date, not just the sprint")};
    review.betterAnswer = QStringLiteral("Yes: the cutover is Tuesday of sprint 42 if dual-write holds. The one risk is "
                                         "the 0.3% reconciliation drift, which ") +
                          migrationEngineer.first + QStringLiteral(" owns, and finance signs off Thursday.");
    m.reviews = std::vector<AnswerReview>{review};
    m.answerScore = AnswerScore(86, false, std::nullopt,
                                QStringLiteral("Clear, short answers that named the risk and who owns it."), {});
    // Dated `now`, not the end of the meeting. The text uses single asterisks because that is how
    // Slack marks bold, which fits the style set on the draft.
    FollowUpDraft followUp;
    followUp.style = FollowUpDraft::Style::Slack;
    followUp.createdAt = now;
    followUp.text = QStringLiteral("Thanks all. Recap from standup:\n"
                                   "\n"
                                   "*What was decided:*\n"
                                   "• *") +
                    migrationProject +
                    QStringLiteral("*: dual-write runs from Monday and the cutover is still planned for sprint 42. I'll "
                                   "confirm the date with finance.\n"
                                   "• The quote service fix ships behind the ") +
                    checkoutFlag +
                    QStringLiteral(" flag at 5%.\n"
                                   "\n"
                                   "*Who does what by when:*\n"
                                   "• ") +
                    rollbackOwner.first + QStringLiteral(" answers legal's two redlines on the ") + analyticsVendor +
                    QStringLiteral(" DPA (30-day retention cap).\n"
                                   "• Everyone: add your Q4 key results to the planning doc by Thursday.");
    m.followUp = followUp;
    return m;
}

} // namespace

// The profile is demoUser. None of the attendee lists below names that person: they hold the other
// people in the call.
QString profileName() { return demoUser.full(); }
QString profileRole() { return QStringLiteral("Engineering manager"); }

// The result is ordered newest first, from today back to three days ago. weekTasks relies on these
// positions: 0 standup, 1 planning, 2 design review, 3 the 1:1.
std::vector<WeekMeeting> weekMeetings(const QDateTime &now, const std::vector<Step> &script) {
    const QString platformTeam = QStringLiteral("Platform team");
    // Yesterday, 14:00 to 14:52. The empty braces after the attendees are the transcript: this
    // meeting and the two after it are known by summary and hints alone.
    MeetingRecord planning = meeting(
        now, 1, QTime(14, 0), QTime(14, 52), QStringLiteral("Q4 planning"), QStringLiteral("Google Meet"),
        {standupHost.full(), planningAttendee.full(), rollbackOwner.full()}, {},
        {internalHint(QStringLiteral("North Star"), QStringLiteral("This year's company goal: 40% of payments settled same day."),
                  70, QStringLiteral("Notion · 2026 strategy"))},
        summaryOf(QStringLiteral("We agreed three Q4 bets: same-day settlement, the ") + dashboardProject +
                      QStringLiteral(" rollout and SOC 2 evidence automation. Hiring two engineers is approved."),
                  {}, {demoUser.first + QStringLiteral(": draft the same-day settlement milestones")}, {}));
    // Its action item returns as a task in weekTasks, with the product and flag names taken from
    // the cast in both places so they change together.
    MeetingRecord design = meeting(
        now, 2, QTime(11, 0), QTime(11, 38), QStringLiteral("Design review: checkout"), QStringLiteral("Zoom"),
        {designReviewer.full(), migrationEngineer.full()}, {},
        {internalHint(oneTapCheckout,
                  QStringLiteral("One-tap checkout for returning customers, rolled out behind the ") + checkoutFlag +
                      QStringLiteral(" flag."),
                  72, QStringLiteral("Figma · Checkout v3"))},
        summaryOf(QStringLiteral("Checkout v3 keeps the one-page flow. ") + oneTapCheckout +
                      QStringLiteral(" launches to returning customers first."),
                  {}, {demoUser.first + QStringLiteral(": share the ") + oneTapCheckout +
                       QStringLiteral(" rollout plan with support")},
                  {}));
    // Has no hints either, and its summary lists no action item, although weekTasks still ties a
    // finished task to it.
    MeetingRecord oneToOne = meeting(
        now, 3, QTime(16, 0), QTime(16, 28), QStringLiteral("1:1 with ") + standupHost.first, QStringLiteral("Zoom"),
        {standupHost.full()}, {}, {},
        summaryOf(QStringLiteral("We talked about the on-call load of ") + demoUser.first +
                      QStringLiteral("'s team and the promotion case for ") + migrationEngineer.first +
                      QStringLiteral("."),
                  {}, {}, {}));
    // Each record is paired with the name of its space; nullopt leaves the 1:1 unfiled. The moves
    // avoid one copy into the braces, but a vector still copies its elements out of an initializer
    // list, so WeekMeeting has to stay copyable.
    return {
        {standup(now, script), platformTeam},
        {std::move(planning), QStringLiteral("Planning")},
        {std::move(design), platformTeam},
        {std::move(oneToOne), std::nullopt},
    };
}

// The names must equal the strings used in weekMeetings, "Platform team" and "Planning", because
// the meetings there carry a name and not one of these ids.
std::vector<Space> weekSpaces() {
    return {
        Space{JSON::newUUID(), QStringLiteral("Platform team"), QStringLiteral("Standups, migrations and releases"),
              QStringLiteral("indigo")},
        Space{JSON::newUUID(), QStringLiteral("Planning"), QStringLiteral("Quarterly goals and reviews"),
              QStringLiteral("orange")},
    };
}

std::vector<SavedChat> weekChats(const QDateTime &now) {
    // Each question comes with its age in hours, newest first. Fractions are allowed, which is why
    // the type is double: 0.1 is six minutes, 26 is just over a day and 120 is five days.
    const std::pair<QString, double> asked[] = {
        {QStringLiteral("What was my most recent meeting about?"), 0.1},
        {QStringLiteral("Draft a follow-up email for the Q4 planning call"), 26},
        {QStringLiteral("Who owns the ") + dashboardProject + QStringLiteral(" dashboard?"), 50},
        {QStringLiteral("Summarize this week's meetings in 5 bullets"), 120},
    };
    std::vector<SavedChat> chats;
    for (const auto &[question, hours] : asked) {
        // Converted to whole milliseconds before subtracting, so 0.1 hours becomes 360000 ms and
        // is not rounded down to zero hours.
        const QDateTime date = now.addMSecs(-qint64(hours * 3600 * 1000));
        const ChatLine user(JSON::newUUID(), ChatLine::Role::User, question, date, std::nullopt);
        // The answer is just an ellipsis. It has the same date as the question, so only the order
        // in the list tells which came first.
        const ChatLine reply(JSON::newUUID(), ChatLine::Role::Assistant, QStringLiteral("\u2026"), date, std::nullopt);
        // The chat takes over the id of its first line, and the question doubles as its second
        // field, so the text is stored both there and in the user's line.
        chats.push_back(SavedChat{user.id, question, std::nullopt, date, {user, reply}});
    }
    return chats;
}

std::vector<WorkItem> weekTasks(const QDateTime &now, const std::vector<WeekMeeting> &meetings) {
    // Makes one task and links it to a meeting by index. `meetings` and `now` are captured by
    // reference, which is fine because the lambda is used only within this function.
    const auto task = [&](QString title, QString context, std::optional<QString> due, WorkItem::Priority priority,
                          std::size_t meetingIndex, bool done) {
        std::optional<QString> meetingID, meetingTitle;
        // An index past the end leaves both meeting fields empty instead of reading out of range,
        // so a shorter or empty list still gives all five tasks, some or all of them unlinked.
        if (meetingIndex < meetings.size()) {
            meetingID = meetings[meetingIndex].record.id;
            meetingTitle = meetings[meetingIndex].record.title;
        }
        // A finished task is stamped yesterday at 10:00 local time, which is later than the 1:1 it
        // came from three days back. Open tasks keep no completion time.
        std::optional<QDateTime> doneAt;
        if (done)
            doneAt = DemoTime::onDay(now, -1, QTime(10, 0));
        return WorkItem(JSON::newUUID(), std::move(title), std::move(context), std::move(due), priority, meetingID,
                        meetingTitle, std::nullopt, now, done, doneAt);
    };
    using P = WorkItem::Priority;
    // Due dates are free text, not dates: "Thursday" and "Next week" stay the same whatever day
    // `now` falls on.
    const QString thursday = QStringLiteral("Thursday");
    // The first, third and fourth tasks restate action items from the summaries of meetings 0, 1
    // and 2, so edit them together. Only the last task is done. Reordering weekMeetings would
    // attach these tasks to the wrong meetings without any error.
    return {
        task(QStringLiteral("Confirm the ") + migrationProject + QStringLiteral(" cutover date with finance"),
             QStringLiteral("Dual-write starts Monday; finance signs off Thursday."), thursday, P::High, 0, false),
        task(QStringLiteral("Add your Q4 key results to the planning doc"),
             standupHost.first + QStringLiteral(" asked everyone to add theirs before Thursday."), thursday, P::Normal, 0,
             false),
        task(QStringLiteral("Draft the same-day settlement milestones"), QStringLiteral("One of the three Q4 bets."),
             QStringLiteral("Next week"), P::Normal, 1, false),
        task(QStringLiteral("Share the ") + oneTapCheckout + QStringLiteral(" rollout plan with support"),
             QStringLiteral("Returning customers first."), std::nullopt, P::Normal, 2, false),
        task(QStringLiteral("Send ") + migrationEngineer.first + QStringLiteral("'s promotion case to the panel"),
             QStringLiteral("From the 1:1."), std::nullopt, P::Normal, 3, true),
    };
}

} // namespace doduvadiv::Demo
