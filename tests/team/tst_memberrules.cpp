/*
 * Checks the parts of MemberRules that need neither a running server nor a model: which tools an
 * action may use, the name a tool is offered under, the choice of server, the failure texts and
 * the instruction written for the model. The table-driven tests come in pairs, where the slot
 * ending in _data fills the rows and its partner runs once per row. The small builders at the top
 * make rules and servers with defaults, so a test states just what matters to it. Instruction
 * texts are compared exactly, so a change of wording in MemberRules has to be made here as well.
 */
#include "support/TestMain.h"
#include "team/MemberRules.h"

#include <QtTest>

using namespace doduvadiv;

namespace tst_memberrules {

// The ID and the member route are the same for each rule built here; a test varies the action and
// the options. Options are taken by value and moved in, so a brace list and a finished map both
// work.
TeamTools::Rule rule(TeamTools::Action action, QMap<QString, QString> options = {}) {
    TeamTools::Rule r;
    r.id = "r1";
    r.action = action;
    r.options = std::move(options);
    r.via = TeamTools::Rule::Via::Member;
    return r;
}

// The closing block expected at the end of an instruction. It holds single line breaks but no
// blank line, which instructions() needs: it splits the text at blank lines and counts the parts.
const QString rules = "Rules: never delete, close or change anything that already exists; don't message anyone else. Use "
                      "as few tool\ncalls as you can. When you're done, reply with one short line saying what you did "
                      "(e.g. \"Posted to #sales\",\n\"Created PLT-12, PLT-13\"). If you can't do it, reply with one line "
                      "starting with \"FAILED:\" and why.";

// The defaults describe a usable server, enabled and connected, with no catalog ID. It can then be
// recognised by its name alone.
MCPServer server(const QString &name, std::optional<QString> catalog = std::nullopt, bool enabled = true,
                 MCPServer::Status status = MCPServer::Status::Connected) {
    MCPServer s;
    s.name = name;
    s.catalogID = catalog;
    s.enabled = enabled;
    s.status = status;
    return s;
}

class TestMemberRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The action travels through the table as an int, a type Qt's test tables know without
    // registration; allows() casts it back to the enum.
    void allows_data() {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<int>("action");
        QTest::addColumn<bool>("allowed");
        const int slack = int(TeamTools::Action::SlackPost), linear = int(TeamTools::Action::LinearIssue),
                  jira = int(TeamTools::Action::JiraIssue), hubspot = int(TeamTools::Action::HubspotNote);
        // Snake case, dotted and camel case spellings are all accepted for posting, and so are the
        // lookups that find a channel or a user.
        for (const char *t : {"slack_post_message", "chat.postMessage", "list_channels", "lookup_user"})
            QTest::addRow("slack %s", t) << t << slack << true;
        // The last two names contain "post_message" and are still refused, so finding an allowed
        // phrase inside a name isn't enough. Reading history and sending direct messages are
        // refused too.
        for (const char *t : {"slack_delete_message", "conversations_history", "search_messages", "users_admin", "send_dm",
                              "post_message_edit", "CREDIT_post_message"})
            QTest::addRow("slack %s", t) << t << slack << false;
        for (const char *t : {"createJiraIssue", "getVisibleJiraProjects", "getAccessibleAtlassianResources", "lookupJiraAccountId"})
            QTest::addRow("jira %s", t) << t << jira << true;
        // Posting belongs to Slack rules: the answer depends on the action as well as on the
        // tool's name.
        for (const char *t : {"editJiraIssue", "transitionJiraIssue", "post_message"})
            QTest::addRow("jira %s", t) << t << jira << false;
        for (const char *t : {"create_issue", "list_teams", "list_issue_labels"})
            QTest::addRow("linear %s", t) << t << linear << true;
        QTest::addRow("linear update_issue") << "update_issue" << linear << false;
        // A HubSpot rule has to find the company before it can add the note, so a search is
        // allowed here, while search_messages is refused for Slack.
        QTest::addRow("hubspot search_companies") << "search_companies" << hubspot << true;
        QTest::addRow("hubspot add_note") << "add_note" << hubspot << true;
        QTest::addRow("hubspot delete_note") << "delete_note" << hubspot << false;
    }
    void allows() {
        QFETCH(QString, tool);
        QFETCH(int, action);
        QTEST(MemberRules::allows(tool, TeamTools::Action(action)), "allowed");
    }

    // A character that isn't an ASCII letter, a digit or an underscore becomes one underscore,
    // behind the prefix "t_". Different tools can therefore end up under the same offered name.
    void offeredNames_data() {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QString>("offered");
        QTest::newRow("plain") << "post_message" << "t_post_message";
        QTest::newRow("space and bang") << "post message!" << "t_post_message_";
        QTest::newRow("dot") << "chat.postMessage" << "t_chat_postMessage";
        // The accented letter takes two bytes in UTF-8 but gives a single underscore: characters
        // are replaced, not bytes.
        QTest::newRow("letters outside ASCII") << QString::fromUtf8("créer_ticket") << "t_cr_er_ticket";
        // The limit includes the prefix: 2 characters of "t_" and 62 of the 70 letters make 64.
        QTest::newRow("cut to 64") << QString(70, u'a') << "t_" + QString(62, u'a');
    }
    void offeredNames() {
        QFETCH(QString, tool);
        QTEST(MemberRules::offeredName(tool), "offered");
    }

    void servers() {
        using K = TeamTools::Kind;
        // The order matters. The first two entries match Slack by name, but one is disabled and
        // the other has failed, so both are passed over. "Work chat" matches through its catalog
        // ID alone, whatever the case, and is taken before the later "slack two".
        const std::vector<MCPServer> list{server("Slack (old)", std::nullopt, false),
                                          server("My Slack", std::nullopt, true, MCPServer::Status::Failed),
                                          server("Work chat", QStringLiteral("SLACK-official")),
                                          server("slack two"),
                                          server("Atlassian Cloud"),
                                          server("HubSpot CRM")};
        QCOMPARE(MemberRules::server(K::Slack, list)->name, "Work chat");
        // A Jira server is recognised by the name Atlassian; the word Jira doesn't occur in the
        // list.
        QCOMPARE(MemberRules::server(K::Jira, list)->name, "Atlassian Cloud");
        QCOMPARE(MemberRules::server(K::Hubspot, list)->name, "HubSpot CRM");
        // With no matching server the result is empty, so a caller has to test it before reading
        // through it.
        QVERIFY(!MemberRules::server(K::Linear, list));
        QVERIFY(!MemberRules::server(K::Slack, {}));
    }

    // The first two kinds put the service's name into a fixed sentence, while a refusal passes its
    // text on unchanged. The integration tests compare the same wording after a whole run.
    void failures() {
        QCOMPARE(MemberRules::Failure::notConnected("Slack").description(), "Slack isn't connected in Doduvadiv on this computer");
        QCOMPARE(MemberRules::Failure::noTool("Jira").description(), "Jira on this computer has no tool for this rule");
        QCOMPARE(MemberRules::Failure::refused("channel not found").description(), "channel not found");
    }

    void slackRecapInstruction() {
        const MemberRules::Event event{"Pricing review", "Ann", "We agreed on tiers.", {"Send the deck", "Book the room"}};
        // The channel option "sales" appears as "#sales", and the person who shared the recap is
        // named in the task line, not in the context block.
        QCOMPARE(MemberRules::instruction(rule(TeamTools::Action::SlackPost, {{"channel", "sales"}}), event),
                 "You act for the user in their own Slack account. Do exactly this one thing, nothing else:\n"
                 "Post one message to the Slack channel #sales with the meeting title, who shared it (Ann), the recap in a "
                 "sentence or two, and the action items as a list.\n\n"
                 "Meeting: Pricing review\nRecap: We agreed on tiers.\nAction items:\n- Send the deck\n- Book the room\n\n" +
                     rules);
    }

    // The task line (the instruction's second line) and the context block by rule and event.
    void instructions_data() {
        QTest::addColumn<int>("action");
        QTest::addColumn<QVariantMap>("options");
        QTest::addColumn<bool>("assigned");
        QTest::addColumn<bool>("withAssignee");
        QTest::addColumn<QString>("task");
        QTest::addColumn<QString>("context");
        const int slack = int(TeamTools::Action::SlackPost), linear = int(TeamTools::Action::LinearIssue),
                  jira = int(TeamTools::Action::JiraIssue), hubspot = int(TeamTools::Action::HubspotNote);
        // An empty channel falls back to a phrase without "#", and a missing assignee becomes
        // "someone".
        QTest::newRow("slack item, no assignee, no channel")
            << slack << QVariantMap{{"channel", ""}} << true << false
            << "Post one short message to the Slack channel the channel named in the rule: Ann assigned someone the action "
               "item \"Send the deck\" from Pricing review."
            << "Meeting: Pricing review\nAction items:\n- Send the deck";
        QTest::newRow("slack item, channel kept as typed")
            << slack << QVariantMap{{"channel", "#ops"}} << true << true
            << "Post one short message to the Slack channel ##ops: Ann assigned Bo the action item \"Send the deck\" from "
               "Pricing review."
            << "Meeting: Pricing review\nAction items:\n- Send the deck";
        // When both options are present, teamName wins and "T-1" doesn't appear. A known assignee
        // adds the last sentence of the task.
        QTest::newRow("linear teamName over team")
            << linear << QVariantMap{{"teamName", "Platform"}, {"team", "T-1"}} << false << true
            << "Create one Linear issue per action item below in the team \"Platform\". Title: the action item. Description: "
               "that it came from the meeting \"Pricing review\" in Doduvadiv. Assign it to Bo if you can find them."
            << "Meeting: Pricing review\nRecap: Tiers.\nAction items:\n- A\n- B";
        // Without a type option the issue type is Task, and without an assignee the sentence about
        // assigning is left out.
        QTest::newRow("jira default type, no assignee")
            << jira << QVariantMap{{"project", "OPS"}} << false << false
            << "Create one Jira issue (type Task) per action item below in project OPS. Summary: the action item. "
               "Description: that it came from the meeting \"Pricing review\" in Doduvadiv."
            << "Meeting: Pricing review\nRecap: Tiers.\nAction items:\n- A\n- B";
        QTest::newRow("hubspot") << hubspot << QVariantMap() << false << false
                                 << "Find the HubSpot company named in the meeting title. If one clearly matches, add a note "
                                    "to it with the meeting title, the recap and the action items. If none matches, don't "
                                    "create anything and reply \"No matching company\"."
                                 << "Meeting: Pricing review\nRecap: Tiers.\nAction items:\n- A\n- B";
    }
    void instructions() {
        QFETCH(int, action);
        QFETCH(QVariantMap, options);
        QFETCH(bool, assigned);
        QFETCH(bool, withAssignee);
        QMap<QString, QString> opts;
        for (auto it = options.cbegin(); it != options.cend(); ++it)
            opts.insert(it.key(), it.value().toString());
        // The items A and B stay in the event for assigned rows too, yet the expected context
        // lists just "Send the deck": a single assigned item takes the place of the list.
        MemberRules::Event event{"Pricing review", "Ann", assigned ? "" : "Tiers.", {"A", "B"}};
        if (assigned)
            event.item = "Send the deck";
        if (withAssignee)
            event.assignee = "Bo";
        const QString text = MemberRules::instruction(rule(TeamTools::Action(action), opts), event);
        // The three parts are the opening with the task, the context, and the closing rules. A
        // blank line inside one of them would raise the count and fail here.
        const QStringList parts = text.split("\n\n");
        QCOMPARE(parts.size(), 3);
        // Field 1 onwards drops the fixed opening line and leaves the task.
        QTEST(parts[0].section('\n', 1), "task");
        QTEST(parts[1], "context");
        QCOMPARE(parts[2], rules.section("\n\n", 0));
    }

    // With no recap, items or options, the context shrinks to the title line and the headings for
    // the absent parts are dropped. The title's own line break remains, which makes three line
    // breaks before the rules.
    void bareEvent() {
        const QString text = MemberRules::instruction(rule(TeamTools::Action::JiraIssue), {"Standup", "Ann", "", {}});
        QVERIFY(text.contains("in project . Summary"));
        QVERIFY(text.contains("\n\nMeeting: Standup\n\n\nRules:"));
        QVERIFY(!text.contains("Recap: "));
        QVERIFY(!text.contains("Action items:"));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestMemberRules)
} // namespace tst_memberrules

#include "tst_memberrules.moc"
