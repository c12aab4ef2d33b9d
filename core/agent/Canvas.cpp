/*
 * Builds the request that turns an answer into an interactive HTML page, cuts the page out of the
 * model's reply and dresses it for display. sealed puts the content policy in front; prepared
 * seals the page and adds the theme style, the theme script and the save script. The save script
 * posts the page back after a change, still with policy and save script in it, so strip takes
 * these out before a page is sealed again. Style sheet, scripts and strip are tied by two
 * attributes: data-qv for inserted elements and data-qv-k for marks on the page's own.
 */
#include "agent/Canvas.h"

#include "base/Text.h"
#include "records/UserProfile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace doduvadiv {

namespace {

// The ampersand must go first: done last, it would also hit the entities just written and turn
// "&lt;" into "&amp;lt;". Single quotes stay as they are, so the result fits element text and
// attributes in double quotes, not attributes in single quotes.
QString escaped(QString text) {
    text.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    text.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    text.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    text.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
    return text;
}

// Expects a line already trimmed, as worthOffering hands it over. The blank after a dash or star
// is part of the marker, so "**Note**" and "-5 degrees" don't count, while a table row counts by
// its bar alone.
bool isStructured(const QString &line) {
    static const QStringList markers = {QStringLiteral("- "), QStringLiteral("* "), QStringLiteral("• "),
                                        QStringLiteral("|")};
    for (const QString &marker : markers)
        if (line.startsWith(marker))
            return true;
    // "1." counts, "12." does not.
    return line.size() >= 2 && line.at(0).isDigit() && line.at(1) == QLatin1Char('.');
}

// The text between the first <tag…> and the next </tag>, inner tags removed.
QString tagText(const QString &html, const QString &tag) {
    // Looks for the tag without its closing bracket, so that one with attributes is found too; the
    // next bracket then ends the opening tag.
    const qsizetype open = html.indexOf(QLatin1Char('<') + tag, 0, Qt::CaseInsensitive);
    if (open < 0)
        return {};
    const qsizetype openEnd = html.indexOf(QLatin1Char('>'), open);
    if (openEnd < 0)
        return {};
    const qsizetype close = html.indexOf(QStringLiteral("</") + tag + QLatin1Char('>'), openEnd + 1, Qt::CaseInsensitive);
    if (close < 0)
        return {};
    // Takes out the inner tags and keeps their text: a heading "Plan Q3" with "Q3" in bold comes
    // out as "Plan Q3". Entities are not decoded, so "&amp;" stays as written.
    static const QRegularExpression innerTag(QStringLiteral("<[^>]+>"));
    QString text = html.mid(openEnd + 1, close - openEnd - 1);
    text.remove(innerTag);
    return Text::trimmed(text);
}

// Several of these rules feed other code here, so the wording can't change alone. The "3 of 7
// done" form is what the theme script's COUNT pattern recognises and redraws as a bar; a count
// near checkboxes marks the block around them as a card; the h1 is where the source line goes in;
// title() reads the title and h1; and the save script keeps the state the page is told not to
// store.
const QString &rulesText() {
    static const QString text = QStringLiteral(
        "\n\nMake it useful, not decorative:\n"
        "- Things to do become checklists of real checkbox inputs, grouped under headings, each group with a "
        "progress count that updates as boxes are ticked (like \"3 of 7 done\").\n"
        "- Long sections become <details><summary> blocks; the first one open.\n"
        "- Comparisons and lists of items with attributes become tables.\n"
        "- Open questions go in a \"Still to decide\" box at the end.\n"
        "- Keep every fact, name, date and number from the answer. Add nothing that isn't in it.\n"
        "\n"
        "Rules for the page:\n"
        "- Everything inline: one <style>, one <script>, no external files, fonts, images, links to load or network "
        "calls.\n"
        "- Keep styling minimal: the app restyles every canvas in its own look (fonts, colours, spacing), so no "
        "background colours, coloured boxes or brand colours of your own.\n"
        "- Don't open with a sentence about which meeting or date this came from; the app shows the source under "
        "the title.\n"
        "- Every checkbox needs a stable id. Don't store state yourself; the app saves ticked boxes and open "
        "sections.\n"
        "- A <title> and an <h1> with a short name for the canvas.\n"
        "\n"
        "Reply with ONLY the HTML, starting with <!doctype html>.");
    return text;
}

// The body of the metadata script; META is set in front of it.
const char *const themeScriptBody = R"JS(
  var NUMBER = /^[+\-\u2212]?[$\u20AC\u00A3\u00A5]? ?\d[\d,.]* ?(%|[kmb])?$/i;
  var COUNT = /^(\d+)\s*(?:of|\/)\s*(\d+)(?:\s+(?:done|complete|completed|checked|finished))?$/i;
  function text(el) { return (el.textContent || '').replace(/\s+/g, ' ').trim(); }
  function keys(el) { return (el.getAttribute('data-qv-k') || '').split(' ').filter(Boolean); }
  function has(el, key) { return keys(el).indexOf(key) >= 0; }
  function mark(el, key) {
    var k = keys(el);
    if (k.indexOf(key) < 0) { k.push(key); el.setAttribute('data-qv-k', k.join(' ')); }
  }
  function inserted(el) { return !!el.closest('[data-qv]'); }
  function each(root, selector, f) { Array.prototype.forEach.call(root.querySelectorAll(selector), f); }

  function metaLine(body) {
    var h1 = body.querySelector('h1');
    if (!META || !h1 || document.getElementById('qv-meta')) return;
    var line = document.createElement('div');
    line.id = 'qv-meta';
    line.setAttribute('data-qv', '');
    line.innerHTML = META;
    h1.insertAdjacentElement('afterend', line);
  }

  function tables(body) {
    each(body, 'table', function (table) {
      if (inserted(table)) return;
      var rows = Array.prototype.slice.call(table.rows);
      var bodyRows = rows.filter(function (r) {
        return Array.prototype.some.call(r.cells, function (c) { return c.tagName === 'TD'; });
      });
      var columns = 0;
      rows.forEach(function (r) { columns = Math.max(columns, r.cells.length); });
      var metric = false;
      for (var c = 1; c < columns; c++) {
        var cells = 0, numeric = 0;
        bodyRows.forEach(function (r) {
          if (!r.cells[c]) return;
          cells++;
          if (NUMBER.test(text(r.cells[c]))) numeric++;
        });
        if (cells === 0 || numeric < 0.6 * cells) continue;
        rows.forEach(function (r) { if (r.cells[c]) mark(r.cells[c], 'num'); });
        if (columns === 2) { mark(table, 'metric'); metric = true; }
      }
      if (columns === 2 && !metric) mark(table, 'pairs');
      bodyRows.forEach(function (r) {
        var first = r.cells[0] ? text(r.cells[0]).toLowerCase() : '';
        if (/total/i.test(r.getAttribute('class') || '') || /^(grand total|total|sum|overall)(?![\w])/.test(first))
          mark(r, 'total');
      });
    });
  }

  function paint(counted, shown, fill) {
    var m = COUNT.exec(text(counted));
    if (!m) return;
    var done = parseInt(m[1], 10), all = parseInt(m[2], 10);
    shown.textContent = done + '/' + all + ' completed';
    fill.style.width = (all > 0 ? Math.min(100, done / all * 100) : 0) + '%';
  }

  function progress(body) {
    var counts = [];
    each(body, '*', function (el) {
      if (el.children.length || inserted(el)) return;
      if (/^(SCRIPT|STYLE|TD|TH|OPTION)$/.test(el.tagName)) return;
      if (COUNT.test(text(el))) counts.push(el);
    });
    counts.forEach(function (counted) {
      mark(counted, 'progress');
      var display = document.createElement('span');
      display.className = 'qv-progress';
      display.setAttribute('data-qv', '');
      var shown = document.createElement('span');
      var bar = document.createElement('span');
      bar.className = 'qv-bar';
      var fill = document.createElement('i');
      bar.appendChild(fill);
      display.appendChild(shown);
      display.appendChild(bar);
      counted.insertAdjacentElement('afterend', display);
      paint(counted, shown, fill);
      new MutationObserver(function () { paint(counted, shown, fill); })
        .observe(counted, { characterData: true, childList: true, subtree: true });

      for (var up = counted.parentElement; up && up !== body; up = up.parentElement) {
        if (!up.querySelector('input[type=checkbox]')) continue;
        if (up.querySelector('h1')) break;
        if (up.tagName === 'DETAILS') {
          var summary = up.querySelector('summary');
          var label = summary ? text(summary) : text(up);
          if (!/action plan|for you|your tasks|next steps/i.test(label)) break;
        }
        mark(up, 'card');
        break;
      }
    });
  }

  function transparent(colour) {
    return !colour || colour === 'transparent' || /^rgba\(.*,\s*0(\.0+)?\)$/.test(colour);
  }

  function cards(body) {
    each(body, 'div, section, aside, article, fieldset', function (el) {
      if (has(el, 'flat') || has(el, 'card')) return;
      if (el.closest('table, summary, label, [data-qv]')) return;
      var style = getComputedStyle(el);
      if (style.display.indexOf('inline') === 0) return;
      var framed = ['Top', 'Right', 'Bottom', 'Left'].every(function (side) {
        return parseFloat(style['border' + side + 'Width']) > 0 && style['border' + side + 'Style'] !== 'none';
      });
      if (!transparent(style.backgroundColor) || framed) mark(el, 'card');
    });
  }

  function run() {
    var body = document.body;
    if (!body) return;
    metaLine(body);
    each(body, '*', function (el) {
      if (el.tagName !== 'TABLE' && el.tagName !== 'DETAILS' && el.querySelector('h1')) mark(el, 'flat');
    });
    tables(body);
    progress(body);
    cards(body);
  }

  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', run, { once: true });
  else run();
})();
</script>)JS";

// Ticks and typed text live in DOM properties, which outerHTML leaves out, so save first writes
// them into attributes and text. It then cleans a clone, not the live page, of inserted elements
// and marks, and posts that. Without a "canvas" message handler it stops before the clone. The
// listeners use the capture phase because "toggle" doesn't bubble. Typing is saved after 600 ms
// without further input. The first lines must stay equal to saveScriptOpening, by which strip
// finds this script.
const char *const saveScriptText = R"JS(<script>
(function () {
  function save() {
    Array.prototype.forEach.call(document.querySelectorAll('input[type=checkbox]'), function (box) {
      if (box.checked) box.setAttribute('checked', '');
      else box.removeAttribute('checked');
    });
    Array.prototype.forEach.call(document.querySelectorAll(
      'input:not([type]), input[type=text], input[type=search], input[type=email], input[type=url], ' +
      'input[type=tel], input[type=number], input[type=date]'), function (field) {
      field.setAttribute('value', field.value);
    });
    Array.prototype.forEach.call(document.querySelectorAll('textarea'), function (area) {
      area.textContent = area.value;
    });
    var handlers = window.webkit && window.webkit.messageHandlers;
    if (!handlers || !handlers.canvas) return;
    var copy = document.documentElement.cloneNode(true);
    Array.prototype.forEach.call(copy.querySelectorAll('[data-qv]'), function (el) { el.remove(); });
    Array.prototype.forEach.call(copy.querySelectorAll('[data-qv-k]'), function (el) {
      el.removeAttribute('data-qv-k');
    });
    copy.removeAttribute('data-qv-k');
    handlers.canvas.postMessage('<!doctype html>\n' + copy.outerHTML);
  }
  var typing = null;
  document.addEventListener('change', save, true);
  document.addEventListener('toggle', save, true);
  document.addEventListener('input', function () {
    clearTimeout(typing);
    typing = setTimeout(save, 600);
  }, true);
})();
</script>)JS";

// The !important rules are there to win over the page's own styling. Against page rules that are
// !important as well and equally specific, the later sheet wins, which is why themeStyleAt cares
// about position. Colours go through variables, so the light scheme replaces just those. The words
// matched in data-qv-k (flat, card, progress, pairs, metric, num, total) are set by the theme
// script and must be renamed in both places; "progress" hides the page's own count, since the
// script shows a bar beside it.
const char *const themeStyleText = R"CSS(<style data-qv>
:root {
  --qv-bg: #18191D; --qv-text: #D4D6DF; --qv-strong: #F0F0F3; --qv-muted: #8A8F9E; --qv-hair: #262830;
  --qv-head: #30323A; --qv-total: #3A3D4A; --qv-card: #1E2026; --qv-card-line: #282A33; --qv-accent: #A99BFF;
  --qv-code: #202228; --qv-hover: rgba(255, 255, 255, 0.03);
  color-scheme: dark;
}
@media (prefers-color-scheme: light) {
  :root {
    --qv-bg: #FFFFFF; --qv-text: #33353D; --qv-strong: #111216; --qv-muted: #6B7080; --qv-hair: #E8E9ED;
    --qv-head: #D6D8DE; --qv-total: #C3C6CE; --qv-card: #F7F7F9; --qv-card-line: #E4E5EA; --qv-accent: #6E5BE0;
    --qv-code: #F1F1F4; --qv-hover: rgba(0, 0, 0, 0.03);
    color-scheme: light;
  }
}
html { background: var(--qv-bg) !important; }
body {
  background: var(--qv-bg) !important; color: var(--qv-text) !important;
  font: 14.5px/1.6 system-ui, -apple-system, "Segoe UI", "Cantarell", "Noto Sans", "DejaVu Sans", sans-serif !important;
  max-width: 720px !important; margin: 0 auto !important; padding: 48px 40px 72px !important;
  box-sizing: border-box;
}
*, *::before, *::after { box-shadow: none !important; text-shadow: none !important; }
h1, h2, h3, h4 { color: var(--qv-strong) !important; background: none !important; border: none !important; }
h1 { font-size: 26px !important; font-weight: 700 !important; line-height: 1.25 !important; margin: 0 0 8px !important; }
h2 { font-size: 17px !important; font-weight: 600 !important; margin: 40px 0 12px !important; }
h3 { font-size: 15px !important; font-weight: 600 !important; margin: 24px 0 8px !important; }
p, li { color: var(--qv-text); }
ul, ol { padding-left: 22px; }
li { margin: 4px 0; }
label:hover, li:hover { background: var(--qv-hover); }
a { color: var(--qv-accent) !important; text-decoration: none !important; }
a:hover { text-decoration: underline !important; }
code { background: var(--qv-code) !important; color: var(--qv-strong) !important; border-radius: 4px; padding: 1px 5px;
  font-family: ui-monospace, "DejaVu Sans Mono", monospace; font-size: 0.9em; }
pre { background: var(--qv-card) !important; border: 1px solid var(--qv-card-line) !important; border-radius: 8px !important;
  padding: 14px 18px !important; overflow-x: auto; }
pre code { background: none !important; padding: 0; }
blockquote { margin: 16px 0; padding: 0 0 0 14px; border-left: 2px solid var(--qv-head); color: var(--qv-muted); }
hr { border: none; border-top: 1px solid var(--qv-hair); margin: 32px 0; }
input[type=checkbox], input[type=radio] { accent-color: var(--qv-accent); margin-right: 8px; }
input, textarea, select, button { font: inherit; color: inherit; }
input:not([type=checkbox]):not([type=radio]), textarea, select {
  background: var(--qv-card); border: 1px solid var(--qv-card-line); border-radius: 6px; padding: 4px 8px; }
::-webkit-scrollbar { width: 8px; height: 8px; }
::-webkit-scrollbar-thumb { background: var(--qv-head); border-radius: 4px; }

[data-qv-k~="flat"] { background: none !important; border: none !important; border-radius: 0 !important;
  padding: 0 !important; margin-left: 0 !important; margin-right: 0 !important; max-width: none !important; width: auto !important; }
[data-qv-k~="card"] { background: var(--qv-card) !important; border: 1px solid var(--qv-card-line) !important;
  border-radius: 8px !important; padding: 20px 24px !important; margin: 32px 0 !important; }
[data-qv-k~="card"] [data-qv-k~="card"] { background: none !important; border: none !important; padding: 0 !important;
  margin: 16px 0 !important; }
[data-qv-k~="card"] h2 { display: flex; justify-content: space-between; align-items: baseline; margin-top: 0 !important; }
[data-qv-k~="progress"] { display: none !important; }
.qv-progress { display: inline-flex; align-items: center; gap: 8px; margin-left: 10px; font-size: 12px;
  font-weight: 400; color: var(--qv-muted); vertical-align: middle; }
.qv-bar { display: inline-block; width: 40px; height: 3px; border-radius: 2px; background: var(--qv-hair); overflow: hidden; }
.qv-bar > i { display: block; height: 100%; width: 0; background: var(--qv-accent); }

table { width: 100% !important; border-collapse: collapse !important; border: none !important; margin: 16px 0 !important;
  background: none !important; }
th, td { border: none !important; border-bottom: 1px solid var(--qv-hair) !important; padding: 8px 10px !important;
  text-align: left; vertical-align: top; background: none !important; }
th { text-transform: uppercase; font-size: 11px !important; font-weight: 600 !important; letter-spacing: 0.04em;
  color: var(--qv-muted) !important; border-bottom-color: var(--qv-head) !important; }
table[data-qv-k~="pairs"] tr > :first-child { width: 29%; min-width: 180px; }
table[data-qv-k~="metric"] { max-width: 420px; }
[data-qv-k~="num"] { text-align: right !important; font-variant-numeric: tabular-nums; }
tr[data-qv-k~="total"] > * { font-weight: 600 !important; color: var(--qv-strong) !important;
  border-top: 1px solid var(--qv-total) !important; }

details { margin: 32px 0 0; }
details > summary { list-style: none; cursor: pointer; position: relative; padding-left: 20px;
  font-size: 17px; font-weight: 600; color: var(--qv-strong); }
details > summary::-webkit-details-marker { display: none; }
details > summary::before { content: ""; position: absolute; left: 2px; top: 0.55em; width: 6px; height: 6px;
  border-right: 1.5px solid var(--qv-muted); border-bottom: 1.5px solid var(--qv-muted);
  transform: rotate(-45deg); transition: transform 0.15s; }
details[open] > summary::before { transform: rotate(45deg); }

#qv-meta { color: var(--qv-muted); font-size: 13px; margin: 0 0 36px; display: flex; flex-wrap: wrap; }
#qv-meta > span + span::before { content: "\00B7"; margin: 0 8px; }
#qv-meta a { color: var(--qv-muted) !important; }
</style>)CSS";

} // namespace

// Starts from nothing allowed, then admits inline styles and scripts, which the page and the added
// blocks need, and images and fonts from data URLs. form-action is named on its own because
// default-src doesn't cover it. strip finds this element by its http-equiv attribute, so that part
// must keep its exact spelling.
const QString &Canvas::contentSecurityPolicy() {
    static const QString text = QStringLiteral(
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'; "
        "script-src 'unsafe-inline'; img-src data:; font-src data:; form-action 'none'\">");
    return text;
}

// Must match the beginning of saveScriptText character for character, line breaks and indentation
// included. If the two drift apart, strip no longer finds the script and each save and reload adds
// one more copy to the page.
const QString &Canvas::saveScriptOpening() {
    static const QString text = QStringLiteral("<script>\n(function () {\n  function save()");
    return text;
}

const QString &Canvas::saveScript() {
    static const QString text = QString::fromUtf8(saveScriptText);
    return text;
}

const QString &Canvas::themeStyle() {
    static const QString text = QString::fromUtf8(themeStyleText);
    return text;
}

// Says yes from four structured lines or 900 characters on: three bullets in 899 characters are
// not enough, a fourth bullet or one more character is.
bool Canvas::worthOffering(const QString &answer) {
    // The pair of carriage return and line feed stands first so that it counts as one break and
    // not as two with an empty line between them.
    static const QRegularExpression lineBreak(QStringLiteral("\\r\\n|[\\n\\r\\x{0085}\\x{2028}\\x{2029}]"));
    int structured = 0;
    // Blanks are trimmed first, so indented bullets of a nested list count as well.
    for (const QString &line : answer.split(lineBreak))
        if (isStructured(Text::trimmedBlanks(line)))
            ++structured;
    return structured > 3 || Text::characterCount(answer) > 899;
}

// The answer comes first among the parameters but after the question in the text. Both are plain
// strings, so swapped arguments would compile and mislabel the two. A blank profile name becomes
// "the user", which keeps the first sentence whole.
QString Canvas::prompt(const QString &content, const QString &question, const UserProfile &profile) {
    const QString name = Text::isBlank(profile.name) ? QStringLiteral("the user") : profile.name;
    return QStringLiteral("Turn this answer into an interactive canvas: one self-contained HTML page ") + name +
           QStringLiteral(" can work through and come back to.\n\nWHAT THEY ASKED: ") + question +
           QStringLiteral("\nTHE ANSWER:\n") + content + rulesText();
}

// Drops whatever the model wrote around the page, such as a greeting or a code fence. With the
// doctype at 12 and the closing html tag, 7 characters long, at 100, the slice runs from 12 to
// 107.
std::optional<QString> Canvas::extractHTML(const QString &reply) {
    // Case-insensitive search in the reply itself: a lower-cased copy can differ
    // in length ("İ" becomes two code units) and would shift the slice.
    qsizetype start = reply.indexOf(QStringLiteral("<!doctype html"), 0, Qt::CaseInsensitive);
    // The html tag is the second choice, for a reply without a doctype; sealed writes a doctype in
    // front anyway.
    if (start < 0)
        start = reply.indexOf(QStringLiteral("<html"), 0, Qt::CaseInsensitive);
    if (start < 0)
        return std::nullopt;
    static const QString closing = QStringLiteral("</html>");
    // Takes the last closing tag, so one quoted earlier inside a script doesn't cut the page
    // short. Without a closing tag, as when the reply broke off, everything up to the end is kept.
    const qsizetype last = reply.lastIndexOf(closing, -1, Qt::CaseInsensitive);
    const qsizetype end = last < 0 ? reply.size() : last + closing.size();
    // Happens when the sole closing tag stands before the page: found at 5 it ends at 12, and a
    // page starting at 40 would give a negative length.
    if (start >= end)
        return std::nullopt;
    return reply.mid(start, end - start);
}

// An empty or missing title element leads on to the h1, and when that has no text either, to the
// fallback, which is returned uncut.
QString Canvas::title(const QString &html, const QString &fallback) {
    for (const QString &tag : {QStringLiteral("title"), QStringLiteral("h1")}) {
        const QString text = tagText(html, tag);
        if (!text.isEmpty())
            return Text::prefix(text, 80);
    }
    return fallback;
}

// Undoes what sealed and prepared add, for pages that come back from storage or display. A page
// without any of it passes through unchanged.
QString Canvas::strip(const QString &html) {
    static const QRegularExpression policy(QStringLiteral("<meta http-equiv=\"Content-Security-Policy\"[^>]*>"));
    // The back-reference pairs a style with a style end and a script with a script end, and the
    // lazy middle stops at the first one. It matches the bare data-qv as written here. A browser
    // writes that attribute out with an empty value, but the save script has already removed those
    // elements from the copy it posts.
    static const QRegularExpression insertedBlock(QStringLiteral("<(style|script) data-qv>[\\s\\S]*?</\\1>"));
    QString page = html;
    page.remove(policy);
    page.remove(insertedBlock);
    static const QString closing = QStringLiteral("</script>");
    // Goes on until no save script is left, so a page that has gathered several copies loses them
    // all.
    for (;;) {
        const qsizetype open = page.indexOf(saveScriptOpening());
        if (open < 0)
            break;
        const qsizetype close = page.indexOf(closing, open + saveScriptOpening().size());
        // Without an end tag nothing can be cut out, and going on would find the same opening
        // forever.
        if (close < 0)
            break;
        // The length takes in the end tag: an opening at 100 and an end tag at 900, 9 characters
        // long, remove 809 characters.
        page.remove(open, close + closing.size() - open);
    }
    return page;
}

// Strips first, so a page sealed before gets one policy and not two. The doctype is taken off and
// written again because it must stay in front of the policy: with an element before it a browser
// falls back to quirks mode. The policy follows at once because, given in a meta element, it
// doesn't govern content that comes before it.
QString Canvas::sealed(const QString &html) {
    static const QRegularExpression doctype(QStringLiteral("^\\s*<!doctype[^>]*>"),
                                            QRegularExpression::CaseInsensitiveOption);
    QString page = strip(html);
    page.remove(doctype);
    return QStringLiteral("<!doctype html>") + contentSecurityPolicy() + page;
}

// Gives the page as it is shown, always built from a sealed copy. Both scripts go in before the
// last closing body tag, or at the very end when there is none, so the page's elements stand ahead
// of them.
QString Canvas::prepared(const QString &html, const QList<MetaPart> &meta) {
    QString page = sealed(html);
    const qsizetype styleAt = themeStyleAt(page);
    // The style goes in once: here with the scripts when themeStyleAt found no early place,
    // otherwise further down at that place.
    const QString insertion = (styleAt < 0 ? themeStyle() : QString()) + themeScript(meta) + saveScript();
    const qsizetype body = page.lastIndexOf(QStringLiteral("</body>"), -1, Qt::CaseInsensitive);
    if (body < 0)
        page.append(insertion);
    else
        page.insert(body, insertion);
    // Done after the insertion at the end. With the closing body tag behind the opening one, that
    // insertion leaves styleAt valid; the other way round, the added sheet would have shifted the
    // index in body.
    if (styleAt >= 0)
        page.insert(styleAt, themeStyle());
    return page;
}

// Finds the place right behind the opening body tag, where the sheet comes ahead of the body's
// content. -1 means that there is no such tag or that a style or link element follows it, and
// prepared then puts the sheet at the end of the page.
qsizetype Canvas::themeStyleAt(const QString &page) {
    // The body's opening tag, its quoted attribute values skipped.
    static const QRegularExpression bodyTag(QStringLiteral("<body(?:[\\s/][^>\"']*(?:(?:\"[^\"]*\"|'[^']*')[^>\"']*)*)?>"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch opening = bodyTag.match(page);
    if (!opening.hasMatch())
        return -1;
    const qsizetype at = opening.capturedEnd();
    // Our sheet must still come after every sheet of the page's own.
    static const QRegularExpression sheet(QStringLiteral("<(style|link)[\\s/>]"),
                                          QRegularExpression::CaseInsensitiveOption);
    // Looks from the body's start on, so sheets in the head don't matter. Any link element counts,
    // and so does such text inside a script; the cost of a needless match is just the later place.
    return sheet.match(page, at).hasMatch() ? -1 : at;
}

// Builds the source line as HTML, which the theme script puts below the h1 through innerHTML;
// hence the escaping of texts and links here. Without parts META is an empty string and no line is
// added. The dots between the parts come from the style sheet.
QString Canvas::themeScript(const QList<MetaPart> &meta) {
    QString parts;
    for (const MetaPart &part : meta) {
        if (part.link)
            parts += QStringLiteral("<span><a href=\"") + escaped(*part.link) + QStringLiteral("\">") +
                     escaped(part.text) + QStringLiteral(" ↗</a></span>");
        else
            parts += QStringLiteral("<span>") + escaped(part.text) + QStringLiteral("</span>");
    }
    // One JSON string value: the array's only element, brackets cut off.
    QString value = QString::fromUtf8(QJsonDocument(QJsonArray{parts}).toJson(QJsonDocument::Compact));
    // QJsonDocument holds an array or an object, not a bare string, so the string travels in an
    // array: ["a"] loses its brackets and leaves "a" with its quotes, ready to stand as a
    // JavaScript literal.
    if (value.size() >= 2 && value.startsWith(QLatin1Char('[')) && value.endsWith(QLatin1Char(']')))
        value = value.mid(1, value.size() - 2);
    else
        value = QStringLiteral("\"\"");
    // Never lets the value close the script element.
    value.replace(QStringLiteral("</"), QStringLiteral("<\\/"));
    // Opens the function that the last lines of themeScriptBody close, so the two must change
    // together. The bare data-qv in the opening tag is what strip looks for and what keeps it from
    // being taken for the save script. In the body, run marks the blocks around an h1 as flat
    // before cards looks for framed blocks, since cards passes over anything already marked flat
    // or card.
    return QStringLiteral("<script data-qv>\n(function () {\n  var META = ") + value + QLatin1Char(';') +
           QString::fromUtf8(themeScriptBody);
}

} // namespace doduvadiv
