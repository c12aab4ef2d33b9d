// The MCP servers screen (full and compact), its token sheet and custom
// server form, and the Sources screen per provider kind, on a real app model.
#include "support/TestMain.h"
#include "screens/sources/CatalogTile.h"
#include "screens/sources/MCPSourcesView.h"
#include "screens/sources/ServerRow.h"
#include "widgets/SourceRow.h"
#include "screens/sources/SourcesView.h"
#include "screens/sources/TokenSheet.h"

#include "base/JSON.h"
#include "base/Settings.h"
#include "model/AppModel.h"
#include "support/AppModelRig.h"
#include "support/TestEnv.h"
#include "support/UiShots.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include "widgets/CardParts.h"
#include <QTest>

using namespace doduvadiv;
using namespace doduvadiv::app;
using Tab = MCPSourcesState::Tab;

namespace {

// A private home, so no configuration of this machine's user is scanned.
struct Home {
    // The folder is deleted together with Home, so files a test writes here last for that test
    // alone.
    QTemporaryDir dir;
    // Initialised before the constructor's body runs, so it holds the real HOME and not the
    // private one.
    QByteArray saved = qgetenv("HOME");
    Home() { qputenv("HOME", dir.path().toUtf8()); }
    // The tests declare Home before the rig and the model. Those are destroyed first, while HOME
    // still points to the private folder.
    ~Home() { qputenv("HOME", saved); }
};

// Each call makes a new id, so two servers of one name remain two. The default address is port 1
// of this computer, where no MCP server is expected to answer.
MCPServer server(const QString &name, MCPServer::Status status, const QString &url = QStringLiteral("http://127.0.0.1:1/mcp")) {
    MCPServer s;
    s.id = JSON::newUUID();
    s.name = name;
    s.transport = MCPServer::Transport::ofURL(url);
    s.status = status;
    s.origins = {QStringLiteral("Custom")};
    return s;
}

// Status and enabled are set apart from each other, because a connected source can be switched off
// and one that needs signing in can be switched on.
MCPSource source(const QString &name, MCPSource::Status status, bool enabled, QStringList tools) {
    MCPSource s;
    s.name = name;
    s.status = status;
    s.enabled = enabled;
    s.tools = std::move(tools);
    return s;
}

// The screen in a window of a set width, shown and laid out.
template <typename View> void showAt(View &view, int width = 760) {
    view.resize(width, 900);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCoreApplication::processEvents();
    // The height the content wants is known only after a layout at this width, so the window is
    // fitted in a second pass, with 40 to spare.
    view.resize(width, view.sizeHint().height() + 40);
    QCoreApplication::processEvents();
}

// Looks through the rows that need attention first, then the connected ones, and gives nullptr if
// neither has the name. A row may be replaced when its server changes group, so ask again after
// such a change.
ServerRow *rowNamed(const MCPSourcesView &view, const QString &name) {
    for (bool connected : {false, true})
        for (ServerRow *row : view.rows(connected))
            if (row->server().name == name)
                return row;
    return nullptr;
}

// Lists the menu in its order and marks disabled items, so one comparison covers both: "Check
// again (off)".
QStringList menuItems(ServerRow *row) {
    QStringList out;
    for (QAction *a : row->moreMenu()->actions())
        out << a->text() + (a->isEnabled() ? QString() : QStringLiteral(" (off)"));
    return out;
}

} // namespace

// Runs the real views on a model from AppModelRig. The order of the set-up matters: Home and the
// environment first, then the rig, the stored settings and the model, and the view last. Tests put
// servers and sources straight into model->servers() and read back what the view shows. Those that
// change the stored tab write "connected" again at their end, so that the next test starts from a
// known tab.
class TestSourcesScreens : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test and drops a value from the machine's environment or from a test that
    // stopped before its own clean-up.
    void init() { qunsetenv("CLAUDE_CLI"); }

    // With nothing configured, showing the screen scans once; the empty
    // state appears only when nothing was found.
    void emptyScreenScans() {
        Home home;
        test::AppModelRig rig;
        rig.configureProvider();
        auto model = rig.build();
        // The second argument chooses the form: false for the full screen, true for the compact
        // one.
        MCPSourcesView view(*model, false);
        showAt(view);
        // The scan runs in the background, so the counts are read only after it has ended.
        QTRY_VERIFY(!model->servers()->scanningServers());
        QCOMPARE(view.headerText()->text(), QStringLiteral("0 in use · 0 found or added"));
        QVERIFY(view.emptyState()->isVisible());
        QCOMPARE(view.segment(Tab::Connected)->text(), QStringLiteral("Connected · 0"));
        test::saveShot(&view, QStringLiteral("mcpsources-empty"));
        // "Add a source" goes to the catalog, and the tab is kept.
        QPushButton *add = nullptr;
        // Searches the current page alone, so a button with the same text on another page cannot
        // be picked.
        for (QPushButton *b : view.currentPage()->findChildren<QPushButton *>())
            if (b->text() == QLatin1String("Add a source"))
                add = b;
        QVERIFY(add);
        QTest::mouseClick(add, Qt::LeftButton);
        // The click has to reach the stored setting as well as the segment, so that the screen
        // opens on this tab next time.
        QCOMPARE(model->settings()->sourcesTab(), QStringLiteral("add"));
        QVERIFY(view.segment(Tab::Add)->isChecked());
        Settings::setValue(QStringLiteral("sourcesTab"), QStringLiteral("connected"));
    }

    // While a scan checks what it found, the header says so and the empty
    // state waits; a server found on this computer needs the user.
    void scanInProgress() {
        Home home;
        QTcpServer silent; // accepts, never answers
        // No port is given, so the system picks a free one, and the configuration below is written
        // with that number.
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        // The configuration has to exist before the view is shown, since showing it starts the
        // scan that reads it.
        QDir().mkpath(home.dir.path() + QStringLiteral("/.cursor"));
        QFile config(home.dir.path() + QStringLiteral("/.cursor/mcp.json"));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(QStringLiteral("{\"mcpServers\":{\"wiki\":{\"url\":\"http://127.0.0.1:%1/mcp\"}}}")
                         .arg(silent.serverPort())
                         .toUtf8());
        // Closing writes the buffered text out; the scan could otherwise find an empty file.
        config.close();
        test::AppModelRig rig;
        rig.configureProvider();
        auto model = rig.build();
        MCPSourcesView view(*model, false);
        showAt(view);
        // The check of the found server is still waiting for an answer from the silent one, which
        // keeps the scan open for the lines that follow.
        QVERIFY(model->servers()->scanningServers());
        QCOMPARE(view.headerText()->text(), MCPSourcesView::scanningText);
        QVERIFY(!view.scanButton()->isEnabled());
        QVERIFY(!view.emptyState()->isVisible());
        QCOMPARE(view.rows(false).size(), 1);
        QCOMPARE(view.rows(false)[0]->shownChip(), QStringLiteral("Checking…"));
        test::saveShot(&view, QStringLiteral("mcpsources-scanning"));
        silent.close();
        // The check may have to run into its own time limit, hence the long wait.
        QTRY_VERIFY_WITH_TIMEOUT(!model->servers()->scanningServers(), 60000);
        // A server that was found stays listed although its check failed: 1 found, 0 in use.
        QCOMPARE(view.rows(false).size(), 1);
        QVERIFY(!view.emptyState()->isVisible());
        QCOMPARE(view.headerText()->text(), QStringLiteral("0 in use · 1 found or added"));
    }

    // Servers that need the user stand above the connected ones; chips,
    // details, counts and menus follow each server's state.
    void attentionAndConnected() {
        Home home;
        test::AppModelRig rig;
        rig.configureProvider();
        auto model = rig.build();
        MCPServer docs = server(QStringLiteral("Docs"), MCPServer::Status::Connected, QStringLiteral("https://mcp.notion.com/mcp"));
        docs.statusDetail = QStringLiteral("3 read-only of 5 tools");
        docs.catalogID = QStringLiteral("notion");
        docs.origins = {QStringLiteral("Catalog")};
        // Connected but switched off: it counts under "Connected" but not as in use.
        MCPServer off = server(QStringLiteral("Quiet"), MCPServer::Status::Connected);
        off.enabled = false;
        off.origins = {QStringLiteral("Cursor"), QStringLiteral("VS Code")};
        MCPServer github = server(QStringLiteral("GitHub"), MCPServer::Status::NeedsSignIn, QStringLiteral("https://api.githubcopilot.com/mcp"));
        github.catalogID = QStringLiteral("github");
        github.origins = {QStringLiteral("Catalog")};
        MCPServer broken = server(QStringLiteral("Broken"), MCPServer::Status::Failed);
        broken.statusDetail = QStringLiteral("Connection refused");
        // Unknown and switched off, in contrast to Waiting below, which is Unknown and switched
        // on.
        MCPServer local = server(QStringLiteral("Local files"), MCPServer::Status::Unknown);
        local.transport = MCPServer::Transport::ofStdio(QStringLiteral("/usr/local/bin/npx"), {QStringLiteral("-y"), QStringLiteral("files")});
        local.enabled = false;
        local.origins = {QStringLiteral("Claude")};
        MCPServer waiting = server(QStringLiteral("Waiting"), MCPServer::Status::Unknown, QStringLiteral("not a url"));
        // The order matters: Broken is at index 3, and the update further down replaces list[3].
        model->servers()->setMCPServers({docs, off, github, broken, local, waiting});
        MCPSourcesView view(*model, false);
        showAt(view);
        QVERIFY(!model->servers()->scanningServers()); // a list that has servers is not scanned on show
        // Docs alone is both connected and switched on; the second number counts the whole list.
        QCOMPARE(view.headerText()->text(), QStringLiteral("1 in use · 6 found or added"));
        QCOMPARE(view.segment(Tab::Connected)->text(), QStringLiteral("Connected · 2"));
        // GitHub, Broken, Local files and Waiting. Docs and Quiet are the two connected ones.
        QCOMPARE(view.rows(false).size(), 4);
        QCOMPARE(view.rows(true).size(), 2);
        QVERIFY(!view.emptyState()->isVisible());

        ServerRow *d = rowNamed(view, QStringLiteral("Docs"));
        QCOMPARE(d->shownChip(), QString()); // under "Connected" in the full screen
        QCOMPARE(d->shownDetail(), QStringLiteral("3 read-only of 5 tools"));
        QVERIFY(d->useSwitch()->isVisible() && d->useSwitch()->isChecked());
        QCOMPARE(menuItems(d), (QStringList{"Check again", "Remove"}));
        ServerRow *q = rowNamed(view, QStringLiteral("Quiet"));
        // Docs, from the catalog, offers Remove; Quiet, found in Cursor and VS Code, offers Use
        // instead.
        QCOMPARE(menuItems(q), (QStringList{"Check again", "Use"}));
        QCOMPARE(q->shownDetail(), QStringLiteral("127.0.0.1"));
        ServerRow *g = rowNamed(view, QStringLiteral("GitHub"));
        QCOMPARE(g->shownChip(), QStringLiteral("Needs sign-in"));
        QCOMPARE(g->signInButton()->text(), QStringLiteral("Add token"));
        // There is nothing to switch on until the server is signed in, so the button stands
        // without the switch.
        QVERIFY(!g->useSwitch()->isVisible());
        QCOMPARE(rowNamed(view, QStringLiteral("Broken"))->shownChip(), QStringLiteral("Couldn't connect"));
        QCOMPARE(rowNamed(view, QStringLiteral("Broken"))->shownDetail(), QStringLiteral("Connection refused"));
        ServerRow *l = rowNamed(view, QStringLiteral("Local files"));
        QCOMPARE(l->shownChip(), QString()); // a switched-off command is never checked
        // The program's name is taken from its path, /usr/local/bin/npx giving npx, and the
        // arguments are left out.
        QCOMPARE(l->shownDetail(), QStringLiteral("Runs npx on this computer"));
        QCOMPARE(menuItems(l), (QStringList{"Check again (off)", "Use"}));
        // Unknown and switched on reads as a check under way, while Local files, also Unknown but
        // off, carries no chip.
        QCOMPARE(rowNamed(view, QStringLiteral("Waiting"))->shownChip(), QStringLiteral("Checking…"));
        // No host can be read from this address, so it is shown as it was typed.
        QCOMPARE(rowNamed(view, QStringLiteral("Waiting"))->shownDetail(), QStringLiteral("not a url"));
        test::saveShot(&view, QStringLiteral("mcpsources-attention-connected"));

        // The connected catalog service leaves the catalog.
        QVERIFY(!view.state()->sections().isEmpty());
        // Docs carries the catalog id "notion", which is why that tile must be gone.
        for (CatalogTile *tile : view.tiles())
            QVERIFY(tile->entry().id != QLatin1String("notion"));
        // A check result changes its own row, in place.
        ServerRow *before = rowNamed(view, QStringLiteral("Broken"));
        // A copy keeps the id, so the model sees the same server with a new status and not another
        // server.
        MCPServer fixed = broken;
        fixed.status = MCPServer::Status::Connected;
        fixed.statusDetail = QStringLiteral("1 read-only of 1 tools");
        QList<MCPServer> list = model->servers()->mcpServers();
        list[3] = fixed;
        model->servers()->setMCPServers(list);
        // Broken moves over from the rows that need attention, which makes 2 + 1 = 3.
        QTRY_COMPARE(view.rows(true).size(), 3);
        // The change of group gives the server a new row, so the old pointer is compared but not
        // used. Rows that did not change have to live on: g, fetched before the update, is clicked
        // next.
        QVERIFY(rowNamed(view, QStringLiteral("Broken")) != before);
        // Docs and now Broken are in use; Quiet is connected but still off, and the total stays at
        // 6.
        QCOMPARE(view.headerText()->text(), QStringLiteral("2 in use · 6 found or added"));
        // "Add token" opens the sheet for the server's catalog entry.
        QTest::mouseClick(g->signInButton(), Qt::LeftButton);
        QTRY_VERIFY(view.tokenSheet());
        // The way from row to sheet goes through the server's catalogID, "github", and not through
        // its name.
        QCOMPARE(view.state()->sheet().entry->id, QStringLiteral("github"));
        view.state()->closeTokenSheet();
        // Removal drops the row.
        QTest::qWait(0);
        model->servers()->removeServer(docs.id);
        // Quiet and Broken are left.
        QTRY_COMPARE(view.rows(true).size(), 2);
    }

    // The catalog searched, the own-address form, and the token sheet in both modes.
    void catalogSheetAndForm() {
        Home home;
        test::AppModelRig rig;
        rig.configureProvider();
        auto model = rig.build();
        // With a server in the list, showing the screen does not start a scan. Weather has no
        // catalog id, so no tile is taken out and the full count can be expected below.
        model->servers()->setMCPServers({server(QStringLiteral("Weather"), MCPServer::Status::Connected)});
        // Set before the view is built, so that it opens on the catalog.
        model->settings()->setSourcesTab(QStringLiteral("add"));
        MCPSourcesView view(*model, false);
        showAt(view, 820);
        QCOMPARE(view.tiles().size(), int(CatalogEntry::all().size()));
        QVERIFY(view.shownCategories().size() > 5);
        // Typed in lower case while the category is written "CRM", so the search has to ignore
        // case.
        QTest::keyClicks(view.searchField(), QStringLiteral("crm"));
        QVERIFY(view.shownCategories().contains(QStringLiteral("Sales & CRM")));
        int sales = 0;
        for (const CatalogEntry &e : CatalogEntry::all())
            sales += e.category == QLatin1String("Sales & CRM") ? 1 : 0;
        // At least, not exactly: entries of this category match through the category's name, and
        // others may match through their name or blurb.
        QVERIFY(view.tiles().size() >= sales);
        // The count above shows that enough tiles are there; this loop shows that none is there
        // without a reason.
        for (CatalogTile *tile : view.tiles()) {
            const CatalogEntry &e = tile->entry();
            QVERIFY((e.name + ' ' + e.blurb + ' ' + e.category).contains(QStringLiteral("crm"), Qt::CaseInsensitive));
        }
        test::saveShot(&view, QStringLiteral("mcpsources-catalog-crm"));
        // Nothing matches: only the title, subtitle and search field stay.
        view.searchField()->setText(QStringLiteral("zzzz no such"));
        QVERIFY(view.shownCategories().isEmpty());
        // One blank matches every entry.
        view.searchField()->setText(QStringLiteral(" "));
        QCOMPARE(view.tiles().size(), int(CatalogEntry::all().size()));
        // The complete catalog has to be back, because the next step looks for one tile among
        // them.
        view.searchField()->clear();

        // An own-address service: no network, the form opens above the catalog with its hint.
        const auto own = std::find_if(CatalogEntry::all().begin(), CatalogEntry::all().end(),
                                      [](const CatalogEntry &e) { return e.auth.kind == CatalogEntry::Auth::Kind::OwnURL; });
        // Checked before own is dereferenced. Comparing iterators from separate calls relies on
        // all() returning a reference to one and the same list.
        QVERIFY(own != CatalogEntry::all().end());
        // An old message is put there to see that the click below clears it.
        view.state()->setMessage(QStringLiteral("old"));
        for (CatalogTile *tile : view.tiles())
            if (tile->entry().id == own->id) {
                QCOMPARE(tile->button()->text(), QStringLiteral("Add address"));
                QTest::mouseClick(tile->button(), Qt::LeftButton);
            }
        QVERIFY(!view.state()->message());
        QVERIFY(view.customForm()->expanded());
        // The form is filled from the catalog entry: its name in the field, its help text as the
        // hint.
        QCOMPARE(view.customForm()->nameField()->text(), own->name);
        QCOMPARE(view.customForm()->hint()->text(), own->auth.help);
        QVERIFY(!view.customForm()->connectButton()->isEnabled()); // empty address
        // A single blank is enough to enable the button, which looks at whether the field is
        // empty. Turning a blank address down is left to the model.
        QTest::keyClicks(view.customForm()->addressField(), QStringLiteral(" "));
        QVERIFY(view.customForm()->connectButton()->isEnabled());
        test::saveShot(&view, QStringLiteral("mcpsources-custom-form"));
        // A blank address: the model's answer in the banner; the form keeps what was typed.
        QTest::mouseClick(view.customForm()->connectButton(), Qt::LeftButton);
        // The answer arrives after the click has returned, so the banner is polled.
        QTRY_COMPARE(view.banner()->text(), SourcesAndServers::enterAddress);
        QVERIFY(view.banner()->isVisible());
        QCOMPARE(view.customForm()->addressField()->text(), QStringLiteral(" "));
        QVERIFY(view.customForm()->hint()->isVisible());

        // A token service: the sheet, window-modal, in token mode.
        const auto token = std::find_if(CatalogEntry::all().begin(), CatalogEntry::all().end(),
                                        [](const CatalogEntry &e) { return e.auth.kind == CatalogEntry::Auth::Kind::Token && e.appSetupURL; });
        // The entry has to have a set-up address for own apps too, because the sheet's second mode
        // is tried further down.
        QVERIFY(token != CatalogEntry::all().end());
        view.state()->connectEntry(*token);
        QTRY_VERIFY(view.tokenSheet() && view.tokenSheet()->isVisible());
        TokenSheet *sheet = view.tokenSheet();
        // Window-modal blocks the window the sheet belongs to, not the application's other
        // windows.
        QCOMPARE(sheet->windowModality(), Qt::WindowModal);
        QVERIFY(!sheet->connectButton()->isEnabled());
        QVERIFY(sheet->shownTexts().contains(TokenSheet::storedOnly));
        QVERIFY(sheet->shownTexts().contains(token->auth.help));
        // Two blanks, so that this token can be told from the single blank typed as client id
        // later.
        QTest::keyClicks(sheet->tokenField(), QStringLiteral("  "));
        QVERIFY(sheet->connectButton()->isEnabled()); // blanks count
        test::saveShot(sheet, QStringLiteral("tokensheet-token"));
        // Own-app mode keeps the token typed in the other mode until the sheet closes.
        QTest::mouseClick(sheet->modeButton(true), Qt::LeftButton);
        QCOMPARE(sheet->connectButton()->text(), QStringLiteral("Sign in"));
        // The token typed before does not count in this mode; the button waits for a client id.
        QVERIFY(!sheet->connectButton()->isEnabled());
        QVERIFY(sheet->shownTexts().contains(QStringLiteral("Register an app with %1").arg(token->name)));
        QTest::keyClicks(sheet->clientIDField(), QStringLiteral(" "));
        QVERIFY(sheet->connectButton()->isEnabled());
        // The token outlives the change of mode because it is kept in the state and not in the
        // field.
        QCOMPARE(view.state()->sheet().token, QStringLiteral("  "));
        test::saveShot(sheet, QStringLiteral("tokensheet-ownapp"));
        // Cancel clears everything and resets the mode.
        QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
        // No entry means that the sheet is closed. The state is empty as soon as the click
        // returns, while the widget goes a little later and is polled for below.
        QVERIFY(!view.state()->sheet().entry);
        QCOMPARE(view.state()->sheet().token, QString());
        QCOMPARE(view.state()->sheet().clientID, QString());
        QVERIFY(!view.state()->sheet().useOwnApp);
        QTRY_VERIFY(!view.tokenSheet());
        Settings::setValue(QStringLiteral("sourcesTab"), QStringLiteral("connected"));
    }

    // The sheet's connect closes and clears it first; a token the keyring keeps connects.
    void sheetConnectClearsFirst() {
        Home home;
        test::AppModelRig rig;
        rig.configureProvider();
        auto model = rig.build();
        model->servers()->setMCPServers({server(QStringLiteral("Weather"), MCPServer::Status::Connected)});
        // The view is not shown here; its state does the work without a window.
        MCPSourcesView view(*model, false);
        CatalogEntry entry;
        // Made by hand, so the outcome depends on no real service, and the address leads to port 1
        // of this computer.
        entry.id = QStringLiteral("local");
        entry.name = QStringLiteral("Local");
        entry.url = QStringLiteral("http://127.0.0.1:1/mcp");
        entry.auth = {CatalogEntry::Auth::Kind::Token, QStringLiteral("Paste it")};
        view.state()->openSheet(entry);
        view.state()->editSheet([](MCPSourcesState::Sheet &s) { s.token = QStringLiteral("tok"); });
        view.state()->connectSheet();
        // Checked straight after connectSheet() without waiting: the sheet is cleared before the
        // connection has an answer.
        QVERIFY(!view.state()->sheet().entry);
        QCOMPARE(view.state()->sheet().token, QString());
        // The message appears only when the attempt has ended, so the checks after it see the
        // final list.
        QTRY_VERIFY_WITH_TIMEOUT(view.state()->message(), 20000);
        // Nothing answers there: the server stays listed for another try.
        QVERIFY(std::any_of(model->servers()->mcpServers().begin(), model->servers()->mcpServers().end(),
                            [](const MCPServer &s) { return s.catalogID == QStringLiteral("local"); }));
        // A failed attempt must not leave the server marked as connecting.
        QVERIFY(model->servers()->connectingIDs().isEmpty());
    }

    // Compact: the five fixed categories only, in their order.
    void compactShowsFiveCategories() {
        Home home;
        test::AppModelRig rig;
        rig.configureProvider();
        auto model = rig.build();
        // Unknown, so that it stands among the rows that need attention and carries a chip.
        model->servers()->setMCPServers({server(QStringLiteral("Weather"), MCPServer::Status::Unknown)});
        model->settings()->setSourcesTab(QStringLiteral("add"));
        MCPSourcesView view(*model, true);
        showAt(view, 620);
        // Compares the lists as a whole, so an extra category, a missing one or another order
        // fails.
        QCOMPARE(view.shownCategories(), MCPSourcesState::compactCategories());
        // At the setup step's width every service's name shows whole.
        showAt(view, 588);
        QTRY_VERIFY(!view.findChildren<CatalogTile *>().isEmpty());
        for (CatalogTile *tile : view.findChildren<CatalogTile *>()) {
            // Hidden tiles need not have been laid out, so their names may be cut and prove
            // nothing.
            if (!tile->isVisible())
                continue;
            // Takes the first OneLineLabel found in the tile, which has to be the one with the
            // service's name.
            auto *name = tile->findChild<OneLineLabel *>();
            QVERIFY(name);
            // shownText() is what fits on the line; it equals the entry's name only if nothing was
            // cut off.
            QCOMPARE(name->shownText(), tile->entry().name);
        }
        showAt(view, 620);
        // The attention rows carry their chip in both forms.
        view.state()->setTab(Tab::Connected);
        // The rows are looked at on the Connected tab, so the tab is changed first and changed
        // back for the picture.
        QCOMPARE(rowNamed(view, QStringLiteral("Weather"))->shownChip(), QStringLiteral("Checking…"));
        view.state()->setTab(Tab::Add);
        test::saveShot(&view, QStringLiteral("mcpsources-compact"));
        Settings::setValue(QStringLiteral("sourcesTab"), QStringLiteral("connected"));
    }

    // "sourcesTab": junk reads as Connected; a stored Claude tab without the tool selects nothing.
    void storedTab_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("tool");
        // The column holds plain numbers, since a Tab has no value for "none selected".
        QTest::addColumn<int>("selected"); // -1: none
        QTest::newRow("junk") << "sideways" << false << int(Tab::Connected);
        QTest::newRow("empty") << "" << false << int(Tab::Connected);
        // The stored tab is a valid one, but its segment is hidden, and the screen does not fall
        // back to another.
        QTest::newRow("claude without the tool") << "claude" << false << -1;
        QTest::newRow("claude with the tool") << "claude" << true << int(Tab::Claude);
        QTest::newRow("add") << "add" << false << int(Tab::Add);
    }
    void storedTab() {
        QFETCH(QString, stored);
        QFETCH(bool, tool);
        QFETCH(int, selected);
        Home home;
        // Set before the model is built, so that it is in place whenever the tool is looked for. A
        // path that does not exist states outright that the tool is missing.
        qputenv("CLAUDE_CLI", tool ? test::fakeProgram(QStringLiteral("claude")).toUtf8() : QByteArray("/nonexistent/claude"));
        test::AppModelRig rig;
        rig.configureProvider();
        // Written to the settings before the model exists, as if an earlier run had left it there.
        Settings::setValue(QStringLiteral("sourcesTab"), stored);
        auto model = rig.build();
        model->servers()->setMCPServers({server(QStringLiteral("Weather"), MCPServer::Status::Unknown)});
        MCPSourcesView view(*model, false);
        // isHidden() and not isVisible(): the view is not shown here, so isVisible() would be
        // false for the segment in any case.
        QCOMPARE(view.segment(Tab::Claude)->isHidden(), !tool);
        if (selected < 0) {
            for (Tab tab : {Tab::Connected, Tab::Claude, Tab::Add})
                QVERIFY(!view.segment(tab)->isChecked());
            // With no segment selected there is no page either, so code that uses currentPage()
            // has to expect null.
            QVERIFY(!view.currentPage());
        } else {
            QVERIFY(view.segment(Tab(selected))->isChecked());
        }
        Settings::setValue(QStringLiteral("sourcesTab"), QStringLiteral("connected"));
        qunsetenv("CLAUDE_CLI");
    }

    // The Claude tab: every connected connector as a chip; a click switches it.
    void claudeConnectorsTab() {
        Home home;
        qputenv("CLAUDE_CLI", test::fakeProgram(QStringLiteral("claude")).toUtf8());
        test::AppModelRig rig;
        rig.configureProvider();
        auto model = rig.build();
        model->servers()->setMCPServers({server(QStringLiteral("Weather"), MCPServer::Status::Connected)});
        model->servers()->setSources({source(QStringLiteral("claude.ai Gmail"), MCPSource::Status::Connected, true, {"a"}),
                                      source(QStringLiteral("claude.ai Linear"), MCPSource::Status::Connected, false, {}),
                                      source(QStringLiteral("plugin:engineering:github"), MCPSource::Status::Connected, true, {}),
                                      source(QStringLiteral("claude.ai Asana"), MCPSource::Status::NeedsAuth, true, {})});
        model->settings()->setSourcesTab(QStringLiteral("claude"));
        QTRY_VERIFY_WITH_TIMEOUT(!model->servers()->refreshingSources(), 20000); // the start-up's refresh
        // The start-up's refresh can replace the list, so it is set again once that refresh is
        // over.
        model->servers()->setSources({source(QStringLiteral("claude.ai Gmail"), MCPSource::Status::Connected, true, {"a"}),
                                      source(QStringLiteral("claude.ai Linear"), MCPSource::Status::Connected, false, {}),
                                      source(QStringLiteral("plugin:engineering:github"), MCPSource::Status::Connected, true, {}),
                                      source(QStringLiteral("claude.ai Asana"), MCPSource::Status::NeedsAuth, true, {})});
        MCPSourcesView view(*model, false);
        showAt(view);
        // Gmail and the github plugin count. Linear is switched off and Asana still needs signing
        // in.
        QCOMPARE(view.segment(Tab::Claude)->text(), QStringLiteral("Claude connectors · 2"));
        QStringList chips;
        for (QPushButton *chip : view.connectorChips())
            chips << chip->text();
        // The chip drops the "claude.ai " prefix and turns plugin:engineering:github into "Github
        // (engineering plugin)". Linear has a chip although it is off, and Asana has none because
        // it is not connected.
        QCOMPARE(chips, (QStringList{"Gmail", "Linear", "Github (engineering plugin)"}));
        test::saveShot(&view, QStringLiteral("mcpsources-claude"));
        // The chips follow the order of the list, so the first one is Gmail, sources()[0].
        QTest::mouseClick(view.connectorChips().at(0), Qt::LeftButton);
        QVERIFY(!model->servers()->sources()[0].enabled);
        // Of the two in use the plugin is left. The model changes at once, the label a moment
        // later, hence the polling.
        QTRY_COMPARE(view.segment(Tab::Claude)->text(), QStringLiteral("Claude connectors · 1"));
        // Connectors off: the toggle row only; the count stays.
        model->settings()->setUseClaudeConnectors(false);
        QVERIFY(view.connectorChips().isEmpty());
        QCOMPARE(view.segment(Tab::Claude)->text(), QStringLiteral("Claude connectors · 1"));
        // Turned on again, with the tab and the variable below, so that later tests do not start
        // from this test's choices.
        model->settings()->setUseClaudeConnectors(true);
        Settings::setValue(QStringLiteral("sourcesTab"), QStringLiteral("connected"));
        qunsetenv("CLAUDE_CLI");
    }

    // The Sources screen follows the provider: the servers screen for an API,
    // the grouped sources otherwise.
    void sourcesScreenPerProvider() {
        Home home;
        test::AppModelRig rig;
        rig.configureProvider();
        auto model = rig.build();
        model->servers()->setMCPServers({server(QStringLiteral("Weather"), MCPServer::Status::Connected)});
        // One source for each case: with tools, without tools, switched off and failed.
        model->servers()->setSources({source(QStringLiteral("claude.ai Gmail"), MCPSource::Status::Connected, true, {"a", "b"}),
                                      source(QStringLiteral("claude.ai Notion"), MCPSource::Status::Connected, true, {}),
                                      source(QStringLiteral("Docs search"), MCPSource::Status::Connected, false, {}),
                                      source(QStringLiteral("claude.ai Asana"), MCPSource::Status::Failed, true, {})});
        SourcesView view(*model);
        showAt(view, 780);
        // servers() is the embedded servers screen and is null when the provider has none.
        QVERIFY(view.servers());
        QCOMPARE(view.sectionHeaders(), (QStringList{"Public web", "Use Doduvadiv in other AI apps"}));
        test::saveShot(&view, QStringLiteral("sources-api"));

        model->providers()->setProvider(AIProvider(AIProvider::ClaudeCode));
        // The open screen rebuilds itself within setProvider(), so it is checked without waiting.
        QVERIFY(!view.servers());
        QCOMPARE(view.sectionHeaders(), (QStringList{"Public web", "In use", "Connected, not used for hints",
                                                     "Needs connecting in Claude", "Use Doduvadiv in other AI apps"}));
        // Gmail and Notion are connected and on, with 2 + 0 = 2 tools. Docs search is off and
        // Asana failed.
        QCOMPARE(view.statusText()->text(), QStringLiteral("2 sources in use · 2 tools"));
        QCOMPARE(SourceRow::detail(model->servers()->sources()[0]), QStringLiteral("2 read-only tools"));
        QCOMPARE(SourceRow::detail(model->servers()->sources()[1]), QStringLiteral("No read-only tools found"));
        // A source that is not connected has no tools to count, so its detail is its full name.
        QCOMPARE(SourceRow::detail(model->servers()->sources()[3]), QStringLiteral("claude.ai Asana"));
        QCOMPARE(SourceRow::statusText(MCPSource::Status::Failed), QStringLiteral("Failed to connect"));
        QCOMPARE(view.rows(QStringLiteral("Needs connecting in Claude")).size(), 1);
        // A source that still needs connecting has no switch, so toggle() is null there and must
        // be checked before use.
        QVERIFY(!view.rows(QStringLiteral("Needs connecting in Claude"))[0]->toggle());
        test::saveShot(&view, QStringLiteral("sources-claudecode"));
        // Switching a source off moves it to the other group.
        view.rows(QStringLiteral("In use"))[0]->toggle()->click();
        // The click was on Gmail, the first row, and Notion remains.
        QTRY_COMPARE(view.rows(QStringLiteral("In use")).size(), 1);
        // Docs search was there already, and Gmail joins it.
        QCOMPARE(view.rows(QStringLiteral("Connected, not used for hints")).size(), 2);
        // The start is enough to check the new number and the singular "source"; a failure prints
        // the whole line.
        QVERIFY2(view.statusText()->text().startsWith(QStringLiteral("1 source in use · ")),
                 qPrintable(view.statusText()->text()));

        model->providers()->setProvider(AIProvider(AIProvider::Cursor));
        QVERIFY(view.sectionHeaders().contains(QStringLiteral("Cursor's MCP servers")));
        // With Cursor its servers stand above "Public web", which came first for the other two
        // providers.
        QCOMPARE(view.sectionHeaders().indexOf(QStringLiteral("Cursor's MCP servers")), 0);
        auto *web = view.findChild<WebSearchSection *>();
        // The section stays on the screen with its switch disabled, and the caption says why.
        QVERIFY(web && !web->toggle()->isEnabled());
        QCOMPARE(web->caption()->text(), WebSearchSection::noSearch);
        test::saveShot(&view, QStringLiteral("sources-cursor"));
    }

    // With Claude Code and nothing read from it, the screen says what its
    // sources are and where to connect one, until one arrives.
    void claudeCodeWithoutSourcesSaysWhy() {
        Home home;
        test::AppModelRig rig;
        auto model = rig.build();
        // The rig's provider is not configured here; Claude Code is chosen on the finished model,
        // before the view is built.
        model->providers()->setProvider(AIProvider(AIProvider::ClaudeCode));
        SourcesView view(*model);
        showAt(view, 780);
        // noSources() is null once there are sources, so the pointer is tested before its
        // visibility.
        QVERIFY(view.noSources() && view.noSources()->isVisible());
        QCOMPARE(view.sectionHeaders(),
                 (QStringList{"Public web", "Your Claude sources", "Use Doduvadiv in other AI apps"}));
        QStringList texts;
        // The block gives no direct access to its text, so the labels' texts are collected and
        // printed together if the expected one is missing.
        for (QLabel *l : view.noSources()->findChildren<QLabel *>())
            texts << l->text();
        QVERIFY2(texts.contains(SourcesView::noSourcesText), qPrintable(texts.join('|')));
        QVERIFY(view.noSources()->findChild<QPushButton *>());
        test::saveShot(&view, QStringLiteral("sources-claudecode-none"));

        model->servers()->setSources(
            {source(QStringLiteral("claude.ai Gmail"), MCPSource::Status::Connected, true, {"a"})});
        // The block is taken away and not just hidden, as the null pointer shows, and its header
        // has to go with it.
        QTRY_VERIFY(!view.noSources());
        QVERIFY(!view.sectionHeaders().contains(QStringLiteral("Your Claude sources")));
    }
};

DODUVADIV_TEST_MAIN(TestSourcesScreens)
#include "tst_sourcesscreens_ui.moc"
