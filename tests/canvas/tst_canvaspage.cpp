/*
 * Runs a canvas page in a real web engine and checks what it shows, saves, blocks and opens.
 * show() loads a page and waits for it, and evaluate() then reads values from the live document.
 * The layout rows share one page that is loaded once and only read; tests that change the
 * document, its links or its saves load their own. Saves and opened links arrive through the event
 * loop, so the tests wait for them instead of checking at once. The whole run needs the private
 * display and the application that runWithCanvas() sets up first.
 */
#include "support/TestMain.h"
#include "agent/Canvas.h"
#include "base/EventLog.h"
#include "canvas/CanvasPage.h"
#include "CanvasTestMain.h"

#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineView>
#include <memory>

using namespace doduvadiv;
using doduvadiv::app::CanvasPage;

namespace {

// An upper limit, not a delay: each wait ends as soon as its condition holds.
constexpr int waitMs = doduvadiv::test::canvasWaitMs;

// A page the way a model writes one. Kept out of the test class, where moc would read it.
QString launchPlan() {
    // The tests find elements by these IDs and rely on their exact content, so page and
    // expectations have to change together. The page's own listener counts only the boxes inside
    // the list, which is why ticking "b" turns its counter from 1 of 2 into 2 of 2, while the
    // boxes in the two sections don't affect it.
    return QStringLiteral(R"HTML(<!doctype html>
<html><head><title>Launch plan</title>
<style>.box { background: #fee; padding: 4px } .framed { border: 1px solid #999 }</style></head>
<body>
<section id="head" style="border: 1px solid red"><h1>Launch plan</h1></section>
<h2>Before Friday <span id="count">1 of 2 done</span></h2>
<ul><li><label><input type="checkbox" id="a" checked> Book room</label></li>
<li><label><input type="checkbox" id="b"> Send invite</label></li></ul>
<p id="overall">3 of 7 done</p>
<table id="costs"><tr><th>Item</th><th>Cost</th></tr><tr><td>Room</td><td>$1,200</td></tr>
<tr><td>Food</td><td>&euro;300</td></tr><tr class="Total"><td>All</td><td>1,500</td></tr></table>
<table id="people"><tr><th>Who</th><th>Role</th></tr><tr><td>Ada</td><td>Lead</td></tr></table>
<table id="wide"><tr><th>Task</th><th>Owner</th><th>Hours</th></tr><tr><td>A</td><td>Ada</td><td>3</td></tr>
<tr><td>B</td><td>Bo</td><td>4.5 k</td></tr><tr><td>Sum of all</td><td></td><td>7.5</td></tr></table>
<details id="steps" open><summary>Next steps</summary><p><span id="stepcount">0 of 1 done</span></p>
<label><input type="checkbox" id="c"> Call Bo</label></details>
<details id="notes"><summary>Notes</summary><p><span>0/1</span></p><label><input type="checkbox" id="d"> Read</label></details>
<div class="box" id="coloured">Still to decide</div>
<div class="framed" id="framed">Framed</div>
<div id="plain">Plain</div>
<p id="links"><a id="web" href="http://127.0.0.1:1/doc">doc</a> <a id="file" href="file:///etc/passwd">file</a>
<a id="blank" target="_blank" href="https://example.test/new">new</a></p>
<script>
document.addEventListener('change', function () {
  document.getElementById('count').textContent = document.querySelectorAll('ul input:checked').length + ' of 2 done';
});
</script>
</body></html>)HTML");
}

// One part without a link and one with. The ampersand and the quotes in the address would break
// the href attribute if they were inserted without escaping.
QList<Canvas::MetaPart> launchMeta() {
    return {{QStringLiteral("Mar 4, 2026"), std::nullopt},
            {QStringLiteral("Standup"), QStringLiteral("https://example.test/m?a=1&b=\"2\"")}};
}

using doduvadiv::test::evaluate;

// The spy is set up before the page is shown, so the signal can't be missed. The result is false
// both when the load times out and when it ends with a failure.
bool show(CanvasPage &page, const QString &html, const QList<Canvas::MetaPart> &meta = {}) {
    QSignalSpy loaded(&page, &CanvasPage::loadFinished);
    page.showCanvas(html, meta);
    return loaded.wait(waitMs) && loaded.first().first().toBool();
}

// The last saved page that matches, or empty.
QString savedMatching(const QSignalSpy &saved, const QRegularExpression &pattern) {
    // Searches from the newest save back, since a page may be saved several times. The index is
    // signed, so the loop ends properly after index 0 and an empty spy is no special case.
    for (qsizetype i = saved.size() - 1; i >= 0; --i)
        if (saved.at(i).first().toString().contains(pattern))
            return saved.at(i).first().toString();
    return {};
}

// evaluate() puts the script after a return, so it has to be one expression: the commas run the
// steps in turn and 'started' is its value. The fetches end later, so their outcomes go into
// window.fetched and window.filed for the test to poll. The image leaves no such mark; only the
// server can tell whether it was requested.
QString fetchScript(quint16 port) {
    return QStringLiteral("(window.fetched = 'pending', fetch('http://127.0.0.1:%1/fetch').then("
                          "function () { window.fetched = 'loaded'; }, function () { window.fetched = 'refused'; }),"
                          " window.filed = 'pending', fetch('file:///etc/hostname').then("
                          "function () { window.filed = 'loaded'; }, function () { window.filed = 'refused'; }),"
                          " (new Image()).src = 'http://127.0.0.1:%1/image', 'started')")
        .arg(port);
}

// Has to equal the address of the "web" link in launchPlan().
QUrl webLink() { return QUrl(QStringLiteral("http://127.0.0.1:1/doc")); }
// Has to equal the address in launchMeta(), quotes included.
QUrl metaLinkURL() { return QUrl(QStringLiteral("https://example.test/m?a=1&b=\"2\"")); }

// A real mouse click on the element, through the view, as a user makes it.
bool clickLink(QWebEngineView &view, CanvasPage &page, const QString &selector) {
    // Asks the page for a point three pixels inside the element's left edge, at half its height.
    // The position is relative to the visible area, so the element has to be in view for the click
    // to reach it.
    const QString where = evaluate(page, "(function (r) { return Math.round(r.left + 3) + ',' + Math.round(r.top + r.height / 2); })"
                                         "(document.querySelector('" + selector + "').getBoundingClientRect())");
    const QStringList xy = where.split(QLatin1Char(','));
    // Text without a comma, such as "(no answer)", does not split into two parts and counts as a
    // failure.
    if (xy.size() != 2)
        return false;
    // The web view takes its input through a child widget, its focus proxy, so a click sent to the
    // view itself would not reach the page.
    QWidget *target = view.focusProxy() ? view.focusProxy() : &view;
    QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(xy[0].toInt(), xy[1].toInt()));
    // True means only that the click was sent. Whether a link was opened is for the caller to
    // check.
    return true;
}

QString loopbackURL(quint16 port, const char *path) {
    return QStringLiteral("http://127.0.0.1:%1/").arg(port) + QLatin1String(path);
}

} // namespace

// Each test reads the page from outside through scripts, or watches its signals and its link
// opener. Nothing here looks into CanvasPage itself.
class TestCanvasPage : public QObject {
    Q_OBJECT
private:
    // Shared by all the layout rows to avoid a slow load for each, so their scripts must not
    // change the document.
    std::unique_ptr<CanvasPage> m_shown;

private Q_SLOTS:
    // If this load fails, QTest skips the remaining tests, so no row runs without a page.
    void initTestCase() {
        m_shown = std::make_unique<CanvasPage>();
        QVERIFY(show(*m_shown, launchPlan(), launchMeta()));
    }
    void cleanupTestCase() { m_shown.reset(); }

    // The look: what the theme script marked and inserted, read from the live page.
    void layout_data() {
        // Scripts return text, so an attribute that isn't set reads as "null" in the expected
        // column.
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("expected");
        QTest::newRow("meta line right under the h1")
            << "document.querySelector('h1').nextElementSibling.id" << "qv-meta";
        // textContent joins the parts without a gap, so whatever separates them on screen is not
        // text. The linked part ends in an arrow.
        QTest::newRow("meta parts") << "document.getElementById('qv-meta').textContent"
                                    << QString::fromUtf8("Mar 4, 2026Standup ↗");
        // getAttribute() gives the decoded value, so this shows that the ampersand and quotes
        // survived being written as HTML.
        QTest::newRow("meta link kept whole") << "document.querySelector('#qv-meta a').getAttribute('href')"
                                              << "https://example.test/m?a=1&b=\"2\"";
        // A column counts as numeric even with currency signs and thousands separators: $1,200,
        // €300 and 1,500. The header cell is marked along with it, which makes four.
        QTest::newRow("num on the numeric column, header included")
            << "Array.from(document.querySelectorAll('#costs tr')).map(function (r) { return "
               "r.cells[1].getAttribute('data-qv-k'); }).join()"
            << "num,num,num,num";
        QTest::newRow("first column never num") << "document.querySelector('#costs td').getAttribute('data-qv-k')"
                                                << "null";
        // Both tables have two columns; what differs is whether the second one holds numbers.
        QTest::newRow("numeric two-column table is metric") << "document.getElementById('costs').getAttribute('data-qv-k')"
                                                            << "metric";
        QTest::newRow("other two-column table is pairs") << "document.getElementById('people').getAttribute('data-qv-k')"
                                                         << "pairs";
        // The row's first word is "All", so the mark has to come from its class, which is matched
        // despite the capital T.
        QTest::newRow("total by class") << "document.querySelector('#costs tr:last-child').getAttribute('data-qv-k')"
                                        << "total";
        // This row has no class; "Sum" at the start of its first cell is enough.
        QTest::newRow("total by first word") << "document.querySelector('#wide tr:last-child').getAttribute('data-qv-k')"
                                             << "total";
        // "4.5 k" does not stop the hours from being numeric. A table with three columns gets
        // neither of the two table kinds.
        QTest::newRow("wide table: hours num, owner not")
            << "document.querySelector('#wide tr:nth-child(2) td:nth-child(3)').getAttribute('data-qv-k') + ' ' + "
               "document.querySelector('#wide tr:nth-child(2) td:nth-child(2)').getAttribute('data-qv-k') + ' ' + "
               "document.getElementById('wide').getAttribute('data-qv-k')"
            << "num null null";
        // The count stays in the document but is hidden, as the bar right after it takes its
        // place.
        QTest::newRow("count hidden") << "document.getElementById('overall').getAttribute('data-qv-k') + ' ' + "
                                         "getComputedStyle(document.getElementById('overall')).display"
                                      << "progress none";
        // 3 of 7 is 42.857 percent, which toFixed(2) rounds to 42.86.
        QTest::newRow("bar for 3 of 7 done")
            << "document.getElementById('overall').nextElementSibling.className + ' ' + "
               "document.querySelector('#overall + .qv-progress > span').textContent + ' ' + "
               "parseFloat(document.querySelector('#overall + .qv-progress .qv-bar > i').style.width).toFixed(2)"
            << "qv-progress 3/7 completed 42.86";
        // Both sections hold a checkbox, so having one does not make a card; the next row shows a
        // checklist under "Notes" left alone.
        QTest::newRow("checklist under next steps is a card") << "document.getElementById('steps').getAttribute('data-qv-k')"
                                                              << "card";
        QTest::newRow("other checklist section stays plain") << "document.getElementById('notes').getAttribute('data-qv-k')"
                                                             << "null";
        // Either a background colour or a border makes a box a card. The third has neither and
        // gets no mark.
        QTest::newRow("coloured, framed and plain boxes")
            << "['coloured', 'framed', 'plain'].map(function (id) { return "
               "String(document.getElementById(id).getAttribute('data-qv-k')); }).join()"
            << "card,card,null";
        // This section has a border and would pass for a card, but holding the page's main heading
        // makes it flat instead.
        QTest::newRow("box holding the h1 is flat") << "document.getElementById('head').getAttribute('data-qv-k')"
                                                    << "flat";
        QTest::newRow("the page is a quiet column") << "getComputedStyle(document.body).maxWidth" << "720px";
        // The page posts its saves through this object, so it has to exist in the live page.
        QTest::newRow("the save handler is there")
            << "typeof window.webkit.messageHandlers.canvas.postMessage" << "function";
    }
    void layout() {
        QFETCH(QString, script);
        QFETCH(QString, expected);
        QCOMPARE(evaluate(*m_shown, script), expected);
    }

    void tickedBoxIsSavedClean() {
        // Needs its own page: ticking a box changes the document that the layout rows read.
        CanvasPage page;
        QVERIFY(show(page, launchPlan(), launchMeta()));
        QSignalSpy saved(&page, &CanvasPage::saved);
        QCOMPARE(evaluate(page, "document.getElementById('b').click(), 'ticked'"), QStringLiteral("ticked"));
        // The open section's toggle at load may post too: look for the ticked page.
        const QRegularExpression ticked("<input type=\"checkbox\" id=\"b\" checked=\"\">");
        // A click changes the box's state but not its checked attribute. The saved markup contains
        // the attribute only if the save writes the current state into it.
        QTRY_VERIFY_WITH_TIMEOUT(!savedMatching(saved, ticked).isEmpty(), waitMs);
        const QString stored = savedMatching(saved, ticked);
        QVERIFY(stored.startsWith("<!doctype html>\n<html>"));
        QVERIFY(stored.contains(QRegularExpression("<input type=\"checkbox\" id=\"a\" checked=\"\">")));
        // None of what was added for showing may be stored: not the marks, the meta line, the
        // content policy or the save script. Otherwise it would pile up each time the page is
        // shown and saved again.
        QVERIFY(!stored.contains("data-qv"));
        QVERIFY(!stored.contains("qv-meta"));
        QVERIFY(!stored.contains("Content-Security-Policy"));
        QVERIFY(!stored.contains(Canvas::saveScriptOpening()));
        // The page's own style and script stay; it shows again as it was left.
        QVERIFY(stored.contains(".framed { border: 1px solid #999 }"));
        QVERIFY(stored.contains("document.addEventListener('change'"));
        // Stripping a stored page once more changes nothing, so it can be repeated without harm.
        QCOMPARE(Canvas::strip(stored), stored);

        // The page's own counter changed: the bar follows it.
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(page, "document.querySelector('#count + .qv-progress > span').textContent"),
                                  QStringLiteral("2/2 completed"), waitMs);

        // Opening a section saves at once too.
        QCOMPARE(evaluate(page, "document.getElementById('notes').open = true, 'opened'"), QStringLiteral("opened"));
        // The pattern names the "notes" section, so a save caused by the section that was open
        // from the start does not satisfy it.
        QTRY_VERIFY_WITH_TIMEOUT(!savedMatching(saved, QRegularExpression("<details id=\"notes\" open=\"\">")).isEmpty(),
                                 waitMs);
    }

    void requestsAndNavigationsAreRefused() {
        QTcpServer server;
        // Without a port given, the system picks a free one, so parallel runs don't collide.
        QVERIFY(server.listen(QHostAddress::LocalHost));
        const quint16 port = server.serverPort();
        CanvasPage page;
        QList<QUrl> opened;
        page.setLinkOpener([&opened](const QUrl &url) { opened.append(url); });
        QVERIFY(show(page, launchPlan()));
        // Kept to show at the end that the page is still at its own address.
        const QUrl own = page.url();

        QCOMPARE(evaluate(page, fetchScript(port)), QStringLiteral("started"));
        // The server never answers, so a request that got through would stay 'pending' and run
        // into the timeout; only a refusal passes.
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(page, "window.fetched"), QStringLiteral("refused"), waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(page, "window.filed"), QStringLiteral("refused"), waitMs);
        // A refused window.open() returns null, which evaluate() turns into text.
        QCOMPARE(evaluate(page, "window.open('" + loopbackURL(port, "window") + "')"), QStringLiteral("null"));
        // A script's navigation and its clicks on links are no user's clicks.
        QCOMPARE(evaluate(page, "location.href = '" + loopbackURL(port, "navigate") + "', "
                                "document.getElementById('web').click(), document.getElementById('blank').click(), "
                                "'moved'"),
                 QStringLiteral("moved"));
        // There is no signal for something that doesn't happen, so this gives a wrongly allowed
        // navigation time to show itself.
        QTest::qWait(500);
        QCOMPARE(evaluate(page, "document.getElementById('b') !== null"), QStringLiteral("true"));
        QCOMPARE(page.url(), own);
        QVERIFY(opened.isEmpty());
        // Nothing here accepts connections, so one made by any of the attempts, the image
        // included, would still be pending.
        QVERIFY(!server.hasPendingConnections());
    }

    void clickedLinksGoToTheOpener() {
        CanvasPage page;
        QList<QUrl> opened;
        page.setLinkOpener([&opened](const QUrl &url) { opened.append(url); });
        QWebEngineView view;
        view.setPage(&page);
        // Tall enough to show the links without scrolling, as clickLink() needs them in view.
        view.resize(900, 2000);
        view.show();
        // Mouse clicks need a window that is on screen, so this comes before the page is loaded
        // and clicked.
        QVERIFY(QTest::qWaitForWindowExposed(&view, waitMs));
        QVERIFY(show(page, launchPlan(), launchMeta()));
        // A file link clicked goes nowhere; the web link and the meta line's link go out.
        for (const char *id : {"file", "web"})
            QVERIFY(clickLink(view, page, QString::fromLatin1("#") + QLatin1String(id)));
        // Two clicks, one opened address. Waiting for it before the next click also settles the
        // order compared below.
        QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, waitMs);
        QVERIFY(clickLink(view, page, "#qv-meta a"));
        QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 2, waitMs);
        QCOMPARE(opened, (QList<QUrl>{webLink(), metaLinkURL()}));
        // The document is still there, so the clicks were handed to the opener and did not replace
        // the page.
        QCOMPARE(evaluate(page, "document.getElementById('b') !== null"), QStringLiteral("true"));
        view.setPage(nullptr);
    }

    void oversizedPostIsDroppedAndLogged() {
        QTemporaryDir folder;
        auto log = std::make_shared<EventLog>(folder.path());
        // Sends the shared log to a temporary folder so that the test can read the file.
        EventLog::setShared(log);
        CanvasPage page;
        QVERIFY(show(page, "<!doctype html><html><body><h1>Quiet</h1></body></html>"));
        QSignalSpy saved(&page, &CanvasPage::saved);
        // The large one first: posts arrive in order, so once the small one is
        // here the large one has been dealt with.
        QCOMPARE(evaluate(page, "window.webkit.messageHandlers.canvas.postMessage("
                                "'<!doctype html>' + 'x'.repeat(6 * 1024 * 1024)), "
                                "window.webkit.messageHandlers.canvas.postMessage('<!doctype html><p>small'), 'posted'"),
                 QStringLiteral("posted"));
        QTRY_VERIFY_WITH_TIMEOUT(!saved.isEmpty(), waitMs);
        // The page has no sections or boxes that could post by themselves, so the single save is
        // the small one.
        QCOMPARE(saved.size(), 1);
        QCOMPARE(saved.first().first().toString(), QStringLiteral("<!doctype html><p>small"));
        // Gets the log lines into the file before it is read.
        log->flush();
        QFile file(log->path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The size is 6 × 1024 × 1024 = 6,291,456 characters plus the 15 of the doctype, 6,291,471
        // in all.
        QVERIFY(file.readAll().contains("canvas: dropped a saved page of 6291471 bytes (more than 5 MB)"));
        // Later tests must not write to a log whose folder is removed when this test ends.
        EventLog::setShared(nullptr);
    }

    void largePagesAreServed() {
        // setHtml would refuse this; the scheme serves it.
        CanvasPage page;
        // 3 MiB of text is under the 5 MB limit for saves but over the 2 MB that setHtml() can
        // take.
        const QString big = "<!doctype html><html><body><h1>Big</h1><p>" + QString(3 * 1024 * 1024, 'x') +
                            "</p></body></html>";
        QVERIFY(show(page, big, {{"Today", std::nullopt}}));
        // The full length shows that nothing was cut off, and the meta line below that a large
        // page still gets its additions.
        QCOMPARE(evaluate(page, "document.querySelector('p').textContent.length"), QString::number(3 * 1024 * 1024));
        QCOMPARE(evaluate(page, "document.getElementById('qv-meta').textContent"), QStringLiteral("Today"));
    }
};

// Wraps the template in a plain function for the macro. The web view needs a QApplication and a
// display, so this file doesn't use the main without a GUI that the calendar tests use.
int runCanvaspage(int argc, char **argv) { return doduvadiv::test::runWithCanvas<TestCanvasPage>(argc, argv); }

DODUVADIV_TEST_FUNCTION(runCanvaspage)

#include "tst_canvaspage.moc"
