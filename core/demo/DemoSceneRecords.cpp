/*
 * Builds sample data for a demo workspace: a finished sales call, a note on a colleague, an org
 * chart, two question-and-answer pairs, a list of MCP servers, an HTML canvas and two recipes.
 * Names of people, projects and customers come from DemoCast and are spliced into literal text, so
 * a changed cast name carries through the records that use it. Three file-local helpers fill the
 * repeated parts, and the public functions return finished values without storing them. Dates are
 * worked out from the caller's now. The canvas also takes the meetings, because it links to one of
 * them by title.
 */
#include "demo/DemoSceneRecords.h"

#include "base/JSON.h"
#include "demo/DemoCast.h"
#include "mcp/CatalogEntry.h"

namespace doduvadiv::Demo {

using namespace DemoCast;

namespace {

// Fills one AnswerReview for salesCall and gives it a new id. The strings and lists are taken by
// value and moved into the record, so a temporary passed by the caller isn't copied again. An
// empty yourAnswer goes with the Missed verdict, where there was no reply to quote.
AnswerReview review(QString question, QString at, QString yourAnswer, AnswerReview::Verdict verdict,
                    QStringList wentWell, QStringList improve, QString betterAnswer) {
    AnswerReview r;
    r.id = JSON::newUUID();
    r.question = std::move(question);
    r.at = std::move(at);
    r.yourAnswer = std::move(yourAnswer);
    r.verdict = verdict;
    r.wentWell = std::move(wentWell);
    r.improve = std::move(improve);
    r.betterAnswer = std::move(betterAnswer);
    return r;
}

// Turns a cast member into an org chart entry. The name comes from person.full(), and
// peopleOrgChart passes manager as the full() of another person, so the manager text equals the
// name field of that person's own entry. Pass nullopt for someone with no team or no manager.
OrgChart::Member member(const Person &person, QString title, QString department, std::optional<QString> team,
                        std::optional<QString> manager) {
    OrgChart::Member m;
    m.name = person.full();
    m.title = std::move(title);
    m.email = teamEmail(person);
    m.department = std::move(department);
    m.team = std::move(team);
    m.manager = std::move(manager);
    return m;
}

// Builds an enabled server entry with a new id, auth set to none, and the tools, origins and
// status it is given. Only the URL is looked up, by catalogID, so the transport follows the
// catalogue and not a second copy of the address here.
MCPServer server(const QString &catalogID, QString name, QStringList origins, QStringList tools,
                 MCPServer::Status status, std::optional<QString> detail) {
    MCPServer s;
    s.id = JSON::newUUID();
    s.name = std::move(name);
    QString url;
    // There is no break, so if two entries shared an id the later one would win. With no match url
    // stays a null string, and that is what Transport::ofURL receives; an id passed in by
    // mcpServers therefore has to exist in the catalogue for the entry to get a real address.
    for (const CatalogEntry &entry : CatalogEntry::all())
        if (entry.id == catalogID)
            url = entry.url;
    s.transport = MCPServer::Transport::ofURL(url);
    s.auth = MCPServer::Auth::none();
    s.origins = std::move(origins);
    s.catalogID = catalogID;
    s.enabled = true;
    s.tools = std::move(tools);
    s.status = status;
    s.statusDetail = std::move(detail);
    return s;
}

} // namespace

// Builds the call in stages: summary, attendees, then the record itself, and after construction
// the reviews, score and follow-up, which are assigned as fields. The wording of these parts
// agrees on the same facts, such as SSO on the 14th, pricing on Thursday and replies within 4
// business hours, so a changed fact has to be changed wherever it appears.
MeetingRecord salesCall(const QDateTime &now) {
    const Customer &customer = largestCustomer();
    // The first contact is the person the summary and the e-mail speak of, so the customer must
    // have at least one contact; there is no fallback for an empty list.
    const Person &contact = customer.contacts.at(0);
    // 93,600 seconds is 26 × 3,600, and the 2,040 seconds added further down are 34 × 60. A now of
    // 15:00 on Wednesday gives a call from 13:00 to 13:34 on Tuesday.
    const QDateTime start = now.addSecs(-93600);

    MeetingSummary summary;
    summary.summary = customer.name + QStringLiteral(" wants to renew for another year if SSO ships this quarter. ") +
                      contact.first +
                      QStringLiteral(" asked us to match a competitor's price and for a named support contact.");
    summary.keyPoints = {QStringLiteral("Renewal depends on SSO shipping this quarter"),
                         QStringLiteral("Price match asked for, not agreed"),
                         customer.name + QStringLiteral(" needs a support contact for export issues")};
    summary.actionItems = {demoUser.first + QStringLiteral(": send ") + contact.first + QStringLiteral(" the SSO timeline"),
                           demoUser.first + QStringLiteral(": share the support SLA")};
    summary.topics = {QStringLiteral("Renewal"), QStringLiteral("SSO"), QStringLiteral("Support")};

    QStringList attendees;
    for (const Person &p : customer.contacts)
        attendees << p.full();
    MeetingRecord record(JSON::newUUID(), customer.name + QStringLiteral(" renewal"), QStringLiteral("Zoom"), start,
                         start.addSecs(2040), attendees, {}, {}, summary, QStringLiteral("Call ended"));

    // One review for each of the verdicts Okay, Strong and Missed. The times read as minutes and
    // seconds into the call, in rising order, and have to stay within its 34 minutes; the last is
    // 27:30. The Strong review has nothing to improve and the Missed one nothing that went well,
    // so those lists are empty.
    record.reviews = std::vector<AnswerReview>{
        review(QStringLiteral("Can you match the price we were quoted elsewhere?"), QStringLiteral("12:40"),
               QStringLiteral("We can look at it, I'll check with my manager."), AnswerReview::Verdict::Okay,
               {QStringLiteral("Didn't discount on the spot")},
               {QStringLiteral("Anchor on the 30-day rollout and the support tier before you talk price")},
               QStringLiteral("Before price: we roll out in 30 days and you get a named support lead. If that's worth "
                              "it to you, I can bring a number to Thursday.")),
        review(QStringLiteral("When does SSO ship?"), QStringLiteral("18:05"),
               QStringLiteral("On the 14th. ") + rollbackOwner.first +
                   QStringLiteral(" owns it, and I can set up a call with her."),
               AnswerReview::Verdict::Strong,
               {QStringLiteral("Clear date and owner"), QStringLiteral("Offered a call with the product lead")}, {},
               QStringLiteral("SSO ships on the 14th. ") + rollbackOwner.first +
                   QStringLiteral(" owns it; I'll set up 20 minutes with her this week.")),
        review(QStringLiteral("Who do we call if the export breaks?"), QStringLiteral("27:30"), QString(),
               AnswerReview::Verdict::Missed, {}, {QStringLiteral("Name the support channel and the response time")},
               QStringLiteral("Email support@ or your shared Slack channel; we answer within 4 business hours, and ") +
                   dashboardEngineer.first + QStringLiteral(" is your named contact.")),
    };
    // The one improvement listed here repeats the text of the Missed review above, so the overall
    // score and the single answer give the same advice. Edit both together.
    record.answerScore =
        AnswerScore(82, false, std::nullopt,
                    QStringLiteral("Clear on the product, softer on price. One support question went unanswered."),
                    {QStringLiteral("Name the support channel and the response time")});
    FollowUpDraft followUp;
    followUp.style = FollowUpDraft::Style::Email;
    // Stamped with now and not with the end of the call, which puts the draft 25 hours and 26
    // minutes after the call ended.
    followUp.createdAt = now;
    followUp.text = QStringLiteral("Hi ") + contact.first +
                    QStringLiteral(",\n\nThanks for today. As promised: SSO ships on the 14th, and here's our support "
                                   "SLA. For export issues, email support or use our shared Slack channel; we answer "
                                   "within 4 business hours.\n\nI'll bring pricing options to Thursday.\n\nBest,\n") +
                    demoUser.first;
    record.followUp = followUp;
    return record;
}

// The caller's personID and name are passed straight through, while the about text doesn't depend
// on them. It speaks of a man who is a staff engineer, so it suits only a person of that
// description. Claims are followed by their source in square brackets, and the labels Role, Works
// on and With you split the text into parts.
PersonNote personNote(const QString &personID, const QString &name, const QDateTime &now) {
    const QString about =
        QStringLiteral("Role: Staff engineer, Payments platform [Slack profile] "
                       "Works on: the ") +
        migrationProject + QStringLiteral(" settlement migration [Jira PLAT-412], the dual-write window before the "
                                          "cutover [Notion · ") +
        migrationProject + QStringLiteral(" migration plan], and ") + checkoutFlag +
        QStringLiteral(" rollouts [Confluence · Release process]. "
                       "With you: He agreed to write the rollback plan finance asked for [Slack · #finance-eng]. You "
                       "both own the reconciliation drift fix on the old ledger schema [Jira PLAT-412]. He reviews "
                       "your cutover checklist [Notion].");
    return PersonNote(personID, name, about, now);
}

// Managers are named by text, so each manager has to be a member of the same list for the chain to
// join up. From the bottom it runs dashboardEngineer, migrationEngineer, standupHost,
// planningAttendee, with rollbackOwner beside migrationEngineer under standupHost. The first two
// entries have no team, and only the first has no manager.
OrgChart peopleOrgChart(const QDateTime &now) {
    const QString engineering = QStringLiteral("Engineering");
    const QString payments = QStringLiteral("Payments platform");
    return OrgChart(
        {
            member(planningAttendee, QStringLiteral("CEO"), QStringLiteral("Exec"), std::nullopt, std::nullopt),
            member(standupHost, QStringLiteral("VP of Engineering"), engineering, std::nullopt,
                   planningAttendee.full()),
            member(migrationEngineer, QStringLiteral("Staff engineer"), engineering, payments, standupHost.full()),
            member(rollbackOwner, QStringLiteral("Senior engineer"), engineering, payments, standupHost.full()),
            member(dashboardEngineer, QStringLiteral("Engineer"), engineering, payments, migrationEngineer.full()),
        },
        QStringLiteral("Rippling"), now);
}

// The answer is one Markdown string joined around cast names, so the line breaks in the literals
// are part of its structure: each heading and bullet must start its own line. The last bullet uses
// the task-list form with an empty box. Sprint 42, the 0.3% drift and the Thursday review also
// appear in the scripted meeting, so keep the two in step.
AskExchange statusExchange() {
    return {QStringLiteral("What did we decide about ") + migrationProject +
                QStringLiteral(" this week, and what's still open?"),
            QStringLiteral("### Decided\n"
                           "- **Cutover stays in sprint 42**, as long as the dual-write window holds (Platform standup, "
                           "today).\n"
                           "- **Dual-write starts on Monday**; finance reviews on **Thursday**.\n"
                           "\n"
                           "### Still open\n"
                           "- **0.3% reconciliation drift** on the old ledger schema; ") +
                migrationEngineer.first +
                QStringLiteral(" owns it.\n"
                               "- Finance asked for a **rollback plan** before signing off.\n"
                               "\n"
                               "### Your tasks\n"
                               "- [ ] Confirm the ") +
                migrationProject + QStringLiteral(" cutover date with finance (due Thursday)")};
}

// The message sits in a fenced block marked message inside the Markdown answer. The text within
// the fence uses Slack's own markup: single asterisks for bold, underscores for italics, and angle
// brackets with a bar for a link, address first and label second. The project name is lower-cased
// for the address only.
AskExchange draftExchange() {
    return {QStringLiteral("Draft a DM to ") + standupHost.first + QStringLiteral(" with the cutover docs"),
            QStringLiteral("### Recommended message\n\n```message\nHi ") + standupHost.first +
                QStringLiteral(", here are the docs for review:\n\n"
                               "• *Cutover plan:* <https://docs.") +
                companyDomain + QStringLiteral("/") + migrationProject.toLower() + QStringLiteral("-cutover|") +
                migrationProject +
                QStringLiteral(" cutover plan (Q4)>\n"
                               "• *Rollout checklist:* the steps for _dual-write_ and the `ledger_v2` switch\n```")};
}

// Three servers are connected and carry one tool and a line of detail; the fourth needs sign-in,
// so its tool list is empty and its detail is nullopt. The first argument is the catalogue id that
// server() looks up. The tool counts in the detail are plain text, not derived from the tools
// list.
std::vector<MCPServer> mcpServers() {
    using S = MCPServer::Status;
    return {
        server(QStringLiteral("linear"), QStringLiteral("Linear"), {QStringLiteral("Cursor")},
               {QStringLiteral("search_issues")}, S::Connected, QStringLiteral("12 read-only of 30 tools")),
        server(QStringLiteral("notion"), QStringLiteral("Notion"), {QStringLiteral("Claude Code"), QStringLiteral("Cursor")},
               {QStringLiteral("search")}, S::Connected, QStringLiteral("9 read-only of 18 tools")),
        server(QStringLiteral("sentry"), QStringLiteral("Sentry"), {QStringLiteral("VS Code")},
               {QStringLiteral("find_issues")}, S::Connected, QStringLiteral("7 read-only of 15 tools")),
        server(QStringLiteral("figma"), QStringLiteral("Figma"), {QStringLiteral("Windsurf")}, {}, S::NeedsSignIn,
               std::nullopt),
    };
}

// The total of 3 is the number of checkboxes in the canvas plan. The page starts with the text of
// canvasBadge(0), and its script writes the same wording after recounting the ticked boxes on each
// change, so alter all of them together. done is printed as given, without a limit.
QString canvasBadge(int done) { return QString::number(done) + QStringLiteral(" of 3 done"); }

// Fills the archive item's fields first and its page last. The title goes unescaped into the
// item's own fields and escaped into the page, so a cast name containing an ampersand would not
// upset the HTML.
ArchiveItem canvas(const QDateTime &now, const std::vector<MeetingRecord> &meetings) {
    const QString title = migrationProject + QStringLiteral(" cutover readiness");
    const QString project = migrationProject.toHtmlEscaped();
    ArchiveItem item;
    item.id = JSON::newUUID();
    item.title = title;
    item.kind = ArchiveItem::Kind::Canvas;
    item.markdown = title;
    item.request = QStringLiteral("Start working on \u201CConfirm the ") + migrationProject +
                   QStringLiteral(" cutover date\u201D");
    item.createdAt = now;
    // The title match is exact and case-sensitive. Stopping at the first hit means the order of
    // meetings decides which standup is linked; with no hit, meetingIDs keeps its default.
    for (const MeetingRecord &m : meetings)
        if (m.title == QStringLiteral("Platform standup")) {
            item.meetingIDs = {m.id};
            break;
        }
    // The page carries its styles and script inline. The multi-string arg() fills %1 to %4 in one
    // pass, so a percent sign inside a name isn't taken for another placeholder, as it could be
    // with chained calls. %1 appears twice, in the title and the heading. A literal percent sign
    // in the page must not be followed by a digit; "100%;" and "0.3% of" are left alone. The
    // ticket total is typed in, not computed: 7 + 4 + 3 + 1 = 15.
    item.html =
        QStringLiteral(
            "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>%1</title>\n<style>\n"
            ":root { --bg: #0F172A; --text: #E2E8F0; --muted: #94A3B8; --border: #334155; --accent: #38BDF8; "
            "--box: #1E293B; }\n"
            "body { background: var(--bg); color: var(--text); font-family: system-ui, sans-serif; font-size: 15px; "
            "line-height: 1.6; max-width: 860px; margin: 0 auto; padding: 3rem 2rem; }\n"
            "p.intro { color: var(--muted); }\n"
            "details { border: 1px solid var(--border); border-radius: 8px; margin: 1rem 0; }\n"
            "summary { font-weight: bold; cursor: pointer; padding: .6rem 1rem; list-style: none; }\n"
            "summary::before { content: \"\\25B6\"; color: var(--accent); margin-right: .5rem; }\n"
            "details[open] summary::before { content: \"\\25BC\"; }\n"
            "details > div { border-top: 1px solid var(--border); padding: .6rem 1rem; }\n"
            "table { width: 100%; border-collapse: collapse; }\n"
            "th, td { border: 1px solid var(--border); padding: .4rem .6rem; text-align: left; }\n"
            "tr.total td { background: var(--box); font-weight: bold; color: var(--accent); }\n"
            ".group { border: 1px solid var(--border); background: var(--box); border-radius: 8px; padding: 1rem; "
            "margin: 1rem 0; }\n"
            ".badge { color: var(--accent); font-size: 13px; margin-left: .5rem; }\n"
            ".group label { display: block; }\n"
            ".decide { background: #2A2411; border: 1px solid #8C7320; border-radius: 8px; padding: 1rem; }\n"
            "</style>\n</head>\n<body>\n<h1>%1</h1>\n"
            "<p class=\"intro\">Where the %2 ledger migration stands before the sprint 42 cutover, and what is left "
            "to sign off with finance.</p>\n"
            "<details open><summary>1. Open risks</summary><div>\n<table>\n"
            "<tr><th>Risk</th><th>What it means</th></tr>\n"
            "<tr><td>Reconciliation drift</td><td>0.3% of entries differ between the old and new ledgers, mostly FX "
            "rounding on multi-currency payouts.</td></tr>\n"
            "<tr><td>No rollback plan yet</td><td>Finance won't sign off until there is a written way back to the old "
            "ledger within one business day.</td></tr>\n"
            "<tr><td>Dual-write latency</td><td>About 40 ms at p95; fine for payouts, tight for card "
            "authorisations.</td></tr>\n"
            "</table>\n</div></details>\n"
            "<details open><summary>2. Tickets by status</summary><div>\n<table>\n"
            "<tr><th>Ticket status</th><th>Count</th></tr>\n"
            "<tr><td>To do</td><td>7</td></tr>\n<tr><td>In progress</td><td>4</td></tr>\n"
            "<tr><td>In review</td><td>3</td></tr>\n<tr><td>Blocked</td><td>1</td></tr>\n"
            "<tr class=\"total\"><td>Total open tickets</td><td>15</td></tr>\n"
            "</table>\n</div></details>\n"
            "<div class=\"group\" id=\"plan\"><strong>Action plan (for you)</strong><span class=\"badge\" "
            "id=\"badge\">0 of 3 done</span>\n"
            "<label><input type=\"checkbox\"> Confirm the cutover date with finance (due Thursday)</label>\n"
            "<label><input type=\"checkbox\"> Ask %3 for the rollback runbook draft</label>\n"
            "<label><input type=\"checkbox\"> Share the drift report with %4</label>\n"
            "</div>\n"
            "<div class=\"decide\"><strong>Still to decide</strong>\n<ul><li>Whether card authorisations stay on the "
            "old ledger for one more sprint.</li></ul>\n</div>\n"
            "<script>\n"
            "const boxes = document.querySelectorAll('#plan input[type=checkbox]');\n"
            "boxes.forEach(function (box) {\n"
            "  box.addEventListener('change', function () {\n"
            "    let done = 0;\n"
            "    boxes.forEach(function (b) { if (b.checked) done++; });\n"
            "    document.getElementById('badge').textContent = done + ' of 3 done';\n"
            "  });\n"
            "});\n"
            "</script>\n</body>\n</html>\n")
            .arg(title.toHtmlEscaped(), project, migrationEngineer.first.toHtmlEscaped(),
                 rollbackOwner.first.toHtmlEscaped());
    return item;
}

// The id is a constant and not a new UUID, so repeated calls describe the same recipe. Origin Mine
// goes with canDelete true, and author keeps its default.
Recipe myRecipe() {
    Recipe r;
    r.id = QStringLiteral("demo-board");
    r.name = QStringLiteral("Board update");
    r.description = QStringLiteral("Metrics, wins and risks for the monthly board email.");
    r.prompt = QStringLiteral("Draft my monthly board update from this month's meetings.");
    r.symbol = QStringLiteral("building.columns");
    r.category = Recipe::Category::Week;
    r.origin = Recipe::Origin::Mine;
    r.canDelete = true;
    return r;
}

// The reverse of myRecipe in ownership: origin Team, a cast member as author, and canDelete false.
// The project name goes into both the name and the prompt, so the label and the request speak of
// the same cutover.
Recipe teamRecipe() {
    Recipe r;
    r.id = QStringLiteral("demo-cutover");
    r.name = migrationProject + QStringLiteral(" cutover status");
    r.description = QStringLiteral("Where the cutover stands, from every meeting about it.");
    r.prompt = QStringLiteral("Summarize where the ") + migrationProject + QStringLiteral(" cutover stands.");
    r.symbol = QStringLiteral("person.2");
    r.category = Recipe::Category::Week;
    r.origin = Recipe::Origin::Team;
    r.author = rollbackOwner.full();
    r.canDelete = false;
    return r;
}

} // namespace doduvadiv::Demo
