// Sources from Ask: the names offered to the model, starting work on a task,
// and connecting a catalog entry (real keyring, scripted MCP pool).
#include "support/TestMain.h"
#include "support/AnswersRig.h"

#include "base/JSON.h"
#include "mcp/MCPSecrets.h"
#include "records/Keychain.h"
#include "support/RefusingWrites.h"
#include "support/ScriptedMCPPool.h"

#include <QSignalSpy>
#include <QTest>

using namespace doduvadiv;
using test::AnswersRig;

namespace {
MCPServer server(const QString &name, bool connected, QStringList tools) {
    MCPServer s;
    s.id = JSON::newUUID();
    s.name = name;
    s.transport = MCPServer::Transport::ofURL(QStringLiteral("https://") + name.toLower() + QStringLiteral(".example.com/mcp"));
    s.enabled = true;
    s.status = connected ? MCPServer::Status::Connected : MCPServer::Status::Failed;
    s.tools = std::move(tools);
    return s;
}
// The source counterpart of server(): enabled and Connected in each case, so a test can leave one
// out of the names by its name or tools, not by its state.
MCPSource source(const QString &name, QStringList tools) {
    MCPSource s;
    s.name = name;
    s.enabled = true;
    s.status = MCPSource::Status::Connected;
    s.tools = std::move(tools);
    return s;
}
// Looks twice: an entry that brings its own URL wins, and one without is taken if the first pass
// finds none. The result is empty when the catalog has no entry of that kind, so a caller that
// dereferences it straight away counts on there being one.
std::optional<CatalogEntry> entryOf(CatalogEntry::Auth::Kind kind) {
    for (const CatalogEntry &e : CatalogEntry::all())
        if (e.auth.kind == kind && !e.url.isEmpty())
            return e;
    for (const CatalogEntry &e : CatalogEntry::all())
        if (e.auth.kind == kind)
            return e;
    return std::nullopt;
}
// Stage and done are set apart from each other, so a row has to pass a pair that fits together, as
// Done with true. An empty stage leaves the item to status() to judge by.
WorkItem task(std::optional<WorkItem::Status> stage, bool done) {
    WorkItem t;
    t.id = JSON::newUUID();
    t.title = QStringLiteral("Send the deck");
    t.createdAt = QDateTime::currentDateTimeUtc();
    t.stage = stage;
    t.done = done;
    return t;
}
} // namespace

class TestAskSources : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Both rows use the same servers and sources, so the extra "Slack" comes from the provider
    // alone.
    void connectedNames_data() {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("hosted interface") << "openai" << QStringList{"Wiki", "Jira"};
        QTest::newRow("command-line assistant") << "claudeCode" << QStringList{"Wiki", "Jira", "Slack"};
    }
    void connectedNames() {
        QFETCH(QString, provider);
        QFETCH(QStringList, names);
        AnswersRig rig;
        // Set before build(), so the provider is in place when the model is made.
        Settings::setValue(QStringLiteral("aiProvider"), provider);
        AppModel &model = rig.build();
        // One server for each case: Wiki is connected and has a tool, Empty is connected without
        // tools, and Down has a tool but failed. Wiki is the one expected among the names.
        model.servers()->setMCPServers({server("Wiki", true, {"search"}), server("Empty", true, {}),
                                        server("Down", false, {"search"})});
        // "claude.ai Jira" is expected as plain "Jira", Slack has no tools and is expected for the
        // command-line assistant alone, and Wiki repeats a server's name and must be listed once.
        model.servers()->setSources({source(QStringLiteral("claude.ai Jira"), {"mcp__jira__find"}),
                                     source(QStringLiteral("Slack"), {}), source(QStringLiteral("Wiki"), {"x"})});
        // The comparison covers the order too: the server's name first, then those of the sources
        // in the order they were set.
        QCOMPARE(model.askSources()->connectedSourceNames(), names);
        // Two of the three sources count here whichever provider is set, unlike the names above.
        QCOMPARE(model.askSources()->claudeConnectors().size(), 2);
    }

    // The "after" column is the status once work has started: an item without a stage or already
    // done goes to InProgress, while one in review stays where it is.
    void startWorkOpensATaskConversation_data() {
        QTest::addColumn<int>("stage"); // -1 none
        QTest::addColumn<bool>("done");
        QTest::addColumn<int>("after");
        QTest::newRow("no stage") << -1 << false << int(WorkItem::Status::InProgress);
        QTest::newRow("done") << int(WorkItem::Status::Done) << true << int(WorkItem::Status::InProgress);
        QTest::newRow("in review") << int(WorkItem::Status::InReview) << false << int(WorkItem::Status::InReview);
    }
    void startWorkOpensATaskConversation() {
        QFETCH(int, stage);
        QFETCH(bool, done);
        QFETCH(int, after);
        AnswersRig rig;
        rig.withCompatibleProvider();
        // The reply is queued before startWork(), which sends a request by itself.
        rig.fast->state->stream.push_back(test::Reply::ok(QStringLiteral("First step: open the deck.")));
        AppModel &model = rig.build();
        // The table carries the stage as an int, so a negative one becomes an empty optional and
        // the others are cast back to the enum.
        const WorkItem t = task(stage < 0 ? std::nullopt : std::optional<WorkItem::Status>(WorkItem::Status(stage)), done);
        model.data()->setWorkItems({t});
        AskChat &chat = *model.askChat();
        // An earlier chat with a scope of its own gives startWork() something to put away: the
        // chat must end up among the past ones, and the scope must be gone.
        chat.setChat({ChatLine(JSON::newUUID(), ChatLine::Role::User, QStringLiteral("old"), model.now(), std::nullopt)});
        chat.setChatScope(JSON::newUUID());
        model.askSources()->startWork(t);
        // Read back from the model's list, since t is a constant copy that keeps its first status.
        QCOMPARE(int(model.data()->workItems()[0].status()), after);
        QCOMPARE(chat.pastChats().size(), size_t(1));
        QVERIFY(!chat.chatScope());
        QCOMPARE(chat.chatTaskID(), std::optional<QString>(t.id));
        QCOMPARE(chat.chat()[0].text, QStringLiteral("Start working on “Send the deck”"));
        // The checks above ran without waiting, so startWork() has to set up the conversation
        // before it returns. Only the answer comes later, through the event loop.
        QVERIFY(QTest::qWaitFor([&] { return !chat.chatting(); }, 10000));
        QVERIFY(rig.fast->state->streamPrompts.value(0).contains(QStringLiteral("Send the deck")));
    }

    // Each entry is refused for what it lacks: the token entry gets an empty text, and the own-URL
    // entry gets a text that doesn't help it. Neither may leave a server or a connecting id
    // behind.
    void connectNeedsWhatTheEntryAsksFor() {
        AnswersRig rig;
        AppModel &model = rig.build();
        const std::optional<CatalogEntry> token = entryOf(CatalogEntry::Auth::Kind::Token);
        const std::optional<CatalogEntry> own = entryOf(CatalogEntry::Auth::Kind::OwnURL);
        QVERIFY(token && own);
        QCOMPARE(AnswersRig::wait(model.servers()->connectCatalog(*token, QString())), std::optional<QString>(SourcesAndServers::pasteToken));
        QCOMPARE(AnswersRig::wait(model.servers()->connectCatalog(*own, QStringLiteral("t"))),
                 std::optional<QString>(SourcesAndServers::ownURLMessage(own->name)));
        QVERIFY(model.servers()->mcpServers().isEmpty());
        QVERIFY(model.servers()->connectingIDs().isEmpty());
        // From a chat offer the text only reaches the log.
        model.askSources()->connectSource(own->name.toUpper());
        QVERIFY(QTest::qWaitFor([&] { return rig.log().contains(QStringLiteral("couldn't connect ") + own->name +
                                                                 QStringLiteral(": ") + SourcesAndServers::ownURLMessage(own->name)); }, 5000));
        // The spy starts after the own-URL attempt, so it counts just the next two calls: a name
        // the catalog doesn't have and an entry that needs a token. Each must emit the signal
        // once.
        QSignalSpy sources(model.askSources(), &AskSources::sourcesWanted);
        model.askSources()->connectSource(QStringLiteral("No Such Service Anywhere"));
        model.askSources()->connectSource(token->name);
        QCOMPARE(sources.size(), 2);
    }

    // A token the keyring refused is no connection: its text comes back and
    // no server is stored or tried.
    void refusedTokenFailsTheConnection() {
        if (!test::servicePromised(QStringLiteral("keyring")))
            QSKIP("needs the Secret Service (scripts/with-services)");
        auto pool = std::make_shared<ScriptedMCPPool>();
        MCPPool::setShared(pool);
        AnswersRig rig;
        AppModel &model = rig.build();
        const CatalogEntry entry = *entryOf(CatalogEntry::Auth::Kind::Token);
        const auto real = Keychain::backend();
        // Wrapped around the real backend, so the connection gets as far as storing its token and
        // fails there.
        Keychain::setBackend(std::make_shared<test::RefusingWrites>(real));
        const std::optional<QString> failure = AnswersRig::wait(model.servers()->connectCatalog(entry, QStringLiteral("tok-1")));
        // Both globals are put back before the first check: a failed QCOMPARE returns from the
        // method at once and would leave them set for the next test.
        Keychain::setBackend(real);
        MCPPool::setShared(nullptr);
        QCOMPARE(failure, std::optional<QString>(QStringLiteral("Couldn't keep the token in the keyring.")));
        QVERIFY(model.servers()->mcpServers().isEmpty());
        QVERIFY(model.servers()->connectingIDs().isEmpty());
        QVERIFY(!rig.log().contains(QStringLiteral("connected ") + entry.name));
    }

    // Connecting the same entry twice must replace the token under the first server's id rather
    // than add a second server.
    void tokenEntryReusesItsServer() {
        if (!test::servicePromised(QStringLiteral("keyring")))
            QSKIP("needs the Secret Service (scripts/with-services)");
        auto pool = std::make_shared<ScriptedMCPPool>();
        MCPPool::setShared(pool);
        AnswersRig rig;
        AppModel &model = rig.build();
        const CatalogEntry entry = *entryOf(CatalogEntry::Auth::Kind::Token);
        QSignalSpy connecting(model.servers(), &SourcesAndServers::connectingIDsChanged);
        const std::optional<QString> first = AnswersRig::wait(model.servers()->connectCatalog(entry, QStringLiteral("tok-1")));
        QCOMPARE(model.servers()->mcpServers().size(), 1);
        // A copy, so its id is still at hand after the second connection, to look up "tok-2" where
        // "tok-1" was.
        const MCPServer stored = model.servers()->mcpServers()[0];
        QCOMPARE(stored.catalogID, std::optional<QString>(entry.id));
        QCOMPARE(stored.auth, MCPServer::Auth::token());
        QCOMPARE(MCPSecrets::token(model.keychain(), stored.id), std::optional<QString>(QStringLiteral("tok-1")));
        AnswersRig::wait(model.servers()->connectCatalog(entry, QStringLiteral("tok-2")));
        QCOMPARE(model.servers()->mcpServers().size(), 1);
        QCOMPARE(MCPSecrets::token(model.keychain(), stored.id), std::optional<QString>(QStringLiteral("tok-2")));
        // Two connections with two changes each, as when an id goes in at the start and comes out
        // at the end: 2 × 2 = 4.
        QCOMPARE(connecting.size(), 4);
        QVERIFY(rig.log().contains(QStringLiteral("connected ") + entry.name + QStringLiteral(": ")));
        Q_UNUSED(first);
        MCPPool::setShared(nullptr);
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestAskSources)
#include "tst_asksources.moc"
