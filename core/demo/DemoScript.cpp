/*
 * Supplies the timed content of a demo meeting and a short list of calendar entries. buildScript
 * lays out speech, hints, one suggested answer and the pauses between them as a flat list of
 * variants in playing order; script() builds that list once and hands out the same one. upcoming()
 * is separate and is worked out anew from the time it is given. The script's hints go through
 * internalHint, so they share one reason, status and time.
 */
#include "demo/DemoScript.h"

#include "base/JSON.h"
#include "demo/DemoCast.h"
#include "demo/DemoTime.h"

namespace doduvadiv::Demo {

using namespace DemoCast;

// All three meetings are offsets from one base, so they come out in order of start and don't
// overlap. If nextHalfHour gives 15:00, the cutover review runs 15:00 to 15:30, the vendor call
// 17:00 to 17:30 (7,200 to 9,000 seconds) and the standup 09:00 to 09:15 the next day (64,800
// seconds is 18 hours). The ids are constants, so they stay the same from one call to the next.
std::vector<UpcomingMeeting> upcoming(const QDateTime &now) {
    const QDateTime base = DemoTime::nextHalfHour(now);
    UpcomingMeeting cutover;
    cutover.id = QStringLiteral("demo-1");
    cutover.title = migrationProject + QStringLiteral(" cutover review");
    cutover.start = base;
    cutover.end = base.addSecs(1800);
    cutover.attendees = {migrationEngineer.full(), QStringLiteral("Finance")};
    cutover.calendar = QStringLiteral("Work");
    cutover.joinURL = QStringLiteral("https://zoom.us/j/0");
    cutover.organizedByMe = true;
    cutover.notes = QStringLiteral("Agree the cutover date and the rollback plan with finance.");

    UpcomingMeeting vendor;
    vendor.id = QStringLiteral("demo-2");
    vendor.title = analyticsVendor + QStringLiteral(" contract call");
    vendor.start = base.addSecs(7200);
    vendor.end = base.addSecs(9000);
    vendor.attendees = {rollbackOwner.full(), analyticsVendor};
    vendor.calendar = QStringLiteral("Work");
    vendor.joinURL = QStringLiteral("https://meet.google.com/demo");

    UpcomingMeeting standup;
    standup.id = QStringLiteral("demo-3");
    standup.title = QStringLiteral("Platform standup");
    standup.start = base.addSecs(64800);
    standup.end = base.addSecs(65700);
    standup.attendees = {standupHost.full(), migrationEngineer.full(), rollbackOwner.full(), dashboardEngineer.full()};
    standup.calendar = QStringLiteral("Work");
    return {cutover, vendor, standup};
}

// Two calls with the same arguments give hints with different ids. The script's hints keep theirs
// only because script() holds on to the list it built.
Hint internalHint(QString term, QString explanation, qint64 unfamiliarity, QString source) {
    Hint h;
    h.id = JSON::newUUID();
    h.term = std::move(term);
    h.explanation = std::move(explanation);
    h.unfamiliarity = unfamiliarity;
    h.reason = QStringLiteral("Internal name");
    h.source = std::move(source);
    h.status = Hint::Status::Workspace;
    h.time = 0;
    return h;
}

namespace {

// A name is spoken first and its hint follows 1.4 seconds later, with 3.2 or 3.4 seconds to read
// it before the next line. Steps hold no start times, so a changed pause shifts everything after
// it. The pauses add up to 30.4 seconds: 2.2, three times 4.6, then 4.8, 1.6 and 8.0.
std::vector<Step> buildScript() {
    const QString planSource = QStringLiteral("Notion · ") + migrationProject + QStringLiteral(" migration plan");
    // Used both in the suggested answer and as the host's last line, so what is asked aloud and
    // what is answered match word for word.
    const QString question = demoUser.first + QStringLiteral(", is the ") + migrationProject +
                             QStringLiteral(" cutover still on for next sprint?");

    SuggestedAnswer answer(JSON::newUUID(), question, QStringLiteral("Yes, if the dual-write window holds."),
                           {QStringLiteral("Dual-write starts Monday; cutover is planned for sprint 42"),
                            QStringLiteral("Risk: reconciliation report still shows 0.3% drift"),
                            QStringLiteral("Owner: ") + migrationEngineer.first +
                                QStringLiteral(", review with finance on Thursday")},
                           {QStringLiteral("Jira · PLAT-412"), planSource}, SuggestedAnswer::Status::Ready, 0);
    // The question opens with the demo user's first name, so the answer is addressed to You. The
    // trail ends with the same two sources passed to the constructor above; change them in both
    // places.
    answer.askedTo = SuggestedAnswer::Addressee::You;
    answer.trail = QStringList{QStringLiteral("Your memory · ") + migrationProject, QStringLiteral("Jira · PLAT-412"),
                               planSource};

    // Order alone ties a hint to its line, since a Hint step doesn't name the speech it belongs
    // to. The final pause leaves 8 seconds after the answer before the list ends.
    return {
        Say{standupHost.first, QStringLiteral("Morning, everyone. Quick round today. ") + migrationEngineer.first +
                                   QStringLiteral(", do you want to start?")},
        Pause{2.2},
        Say{migrationEngineer.first, QStringLiteral("Sure. The ") + webhookProject +
                                         QStringLiteral(" webhook retries are done. Next up is the ") +
                                         migrationProject + QStringLiteral(" migration.")},
        Pause{1.4},
        internalHint(migrationProject,
                   QStringLiteral("The internal settlement service. It still runs on the old ledger schema, so moving "
                                  "it needs a dual-write window before the cutover."),
                   88, planSource),
        Pause{3.2},
        Say{rollbackOwner.first, QStringLiteral("The DPA with ") + analyticsVendor +
                                     QStringLiteral(" is back from legal with two redlines.")},
        Pause{1.4},
        internalHint(analyticsVendor + QStringLiteral(" DPA"),
                   QStringLiteral("Data Processing Agreement with ") + analyticsVendor +
                       QStringLiteral(", the analytics vendor. Legal asked for a 30-day retention cap and an EU-only "
                                      "subprocessor list."),
                   82, QStringLiteral("Slack · #legal-vendors")),
        Pause{3.2},
        Say{rollbackOwner.first, QStringLiteral("I'll gate the quote service fix behind the ") + checkoutFlag +
                                     QStringLiteral(" flag, five percent first.")},
        Pause{1.4},
        internalHint(checkoutFlag,
                   QStringLiteral("The team's feature-flag service. Rollouts start at 5% and widen after a day "
                                  "without errors."),
                   76, QStringLiteral("Confluence · Release process")),
        Pause{3.2},
        Say{dashboardEngineer.first, QStringLiteral("The ") + dashboardProject +
                                         QStringLiteral(" dashboard is ready, but the SCIM sync drops the cost center.")},
        Pause{1.4},
        internalHint(dashboardProject,
                   QStringLiteral("The ops dashboard built on the data warehouse; it replaced the nightly CSV export."),
                   84, QStringLiteral("Jira · OPS-88")),
        Pause{3.4},
        Say{standupHost.first, question},
        Pause{1.6},
        answer,
        Pause{8.0},
    };
}

} // namespace

// The local static is initialised on the first call; if several threads arrive together, one
// builds the list and the others wait. The ids made in buildScript therefore stay the same until
// the process ends, and the returned reference stays valid as long.
const std::vector<Step> &script() {
    static const std::vector<Step> steps = buildScript();
    return steps;
}

} // namespace doduvadiv::Demo
