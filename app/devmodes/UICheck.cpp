/*
 * Opens a window with a message bubble, a Markdown answer and a composer, works them through
 * selections, menus, the clipboard and key events, and logs what it sees. run() shows the window
 * and, after a delay, has check() go through it, writes the log to a file, then tries a
 * translation and writes the log again. These steps share one State, which callbacks in the
 * harness also update. The steps of check() build on one another: the text, selection, focus and
 * clipboard left by one are what the next expects.
 */
#include "devmodes/UICheck.h"

#include "richtext/ComposerField.h"
#include "richtext/MarkdownView.h"
#include "richtext/MenuTextView.h"
#include "richtext/RichSelectableText.h"
#include "richtext/TextActions.h"
#include "richtext/TranslatePopover.h"
#include "screens/settings/CalendarSettings.h"
#include "widgets/Fonts.h"
#include "widgets/NamedColors.h"

#include "base/AppPaths.h"
#include "base/Text.h"
#include "markup/MessageMarkup.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QHash>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

#include <memory>

namespace doduvadiv::app {

// The check's own helpers, apart from the other files built with this one.
namespace uicheck {
namespace {

// Lives as long as the program and is not reset here, so a second check adds its lines after the
// first one's. The windows delete themselves when closed, which turns these pointers null.
struct State {
    QPointer<QWidget> window;
    QPointer<QWidget> calendarWindow;
    QStringList log;
    int sent = 0;
    bool wholeCopied = false;
};
State &state() {
    static State s;
    return s;
}

constexpr int checkDelayMs = 1500;
const QString reportName = QStringLiteral("ui-check.txt");

// A rounded plate behind one child, padded 10 on every side.
class Plate : public QWidget {
  public:
    Plate(QWidget *child, std::function<QColor(const QPalette &)> fill, qreal radius, QWidget *parent)
        : QWidget(parent), m_fill(std::move(fill)), m_radius(radius) {
        // The layout makes the plate the parent of the child, which is why the harness can create
        // the bubble and the composer without a parent.
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(10, 10, 10, 10);
        layout->addWidget(child);
    }

  protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), m_radius, m_radius);
        // The colour is worked out from the palette at each paint, so it follows a palette change.
        p.fillPath(path, m_fill(palette()));
    }

  private:
    std::function<QColor(const QPalette &)> m_fill;
    qreal m_radius;
};

QString boolText(bool b) {
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

// A stretch of text in document positions, the end not included: {0, 4} covers positions 0 to 3
// and end() is 4.
struct Range {
    int location = 0;
    int length = 0;
    int end() const { return location + length; }
    bool operator==(const Range &) const = default;
    QString text() const { return QStringLiteral("{%1, %2}").arg(location).arg(length); }
};

// selectionStart() is never behind selectionEnd(), whichever way the selection was made, so the
// length is not negative. A bare caret gives length 0.
Range selectionOf(const MenuTextView *view) {
    const QTextCursor c = view->textCursor();
    return {c.selectionStart(), c.selectionEnd() - c.selectionStart()};
}

// The anchor goes to the start and the caret to the end. The range has to lie within the document,
// as the cursor does not move to a position outside it.
void select(MenuTextView *view, Range r) {
    QTextCursor c(view->document());
    c.setPosition(r.location);
    c.setPosition(r.end(), QTextCursor::KeepAnchor);
    view->setTextCursor(c);
}

// The length of the plain text serves as the last caret position, one character to a position.
void caretAtEnd(MenuTextView *view) {
    const int length = int(view->toPlainText().size());
    select(view, {length, 0});
}

// Depth first, a parent before its children, keeping our own text views.
QList<MenuTextView *> views(QWidget *root) {
    QList<MenuTextView *> out;
    // A null root gives an empty list. If the window was closed before check() runs, it therefore
    // finds no composer, logs that and returns.
    if (!root)
        return out;
    if (auto *view = qobject_cast<MenuTextView *>(root))
        out.append(view);
    // Children can be layouts and other objects that are not widgets, so each is cast before going
    // down into it.
    for (QObject *child : root->children())
        if (auto *widget = qobject_cast<QWidget *>(child))
            out.append(views(widget));
    return out;
}

// Where a right click lands: the middle of the selection, else (4, 4); viewport coordinates.
QPoint clickPoint(const MenuTextView *view) {
    const QTextCursor selection = view->textCursor();
    if (selection.selectionEnd() - selection.selectionStart() < 1)
        return {4, 4};
    QTextCursor first(view->document());
    first.setPosition(selection.selectionStart());
    QTextCursor last(view->document());
    last.setPosition(selection.selectionEnd());
    // The caret rectangles at both ends, joined, span a selection that lies on one line, so their
    // centre falls inside the selected text.
    return view->cursorRect(first).united(view->cursorRect(last)).center();
}

// The menu a right click would open; it is never shown or run.
std::unique_ptr<QMenu> rightClick(MenuTextView *view) {
    // The caller owns the menu through the pointer returned. A view that builds none yields an
    // empty menu, so callers need no null test.
    QMenu *menu = view->buildMenu(clickPoint(view));
    return std::unique_ptr<QMenu>(menu ? menu : new QMenu);
}

QString withoutMnemonics(const QString &text) {
    QString out;
    // Text after a tab is the shortcut and is cut off. A single "&" marks the mnemonic and is
    // dropped, while "&&" keeps one: "&Copy\tCtrl+C" gives "Copy" and "A && B" gives "A & B". An
    // "&" at the very end stays.
    const QString shown = text.section(QLatin1Char('\t'), 0, 0);
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (shown.at(i) == QLatin1Char('&') && i + 1 < shown.size())
            ++i;
        out.append(shown.at(i));
    }
    return out;
}

// sendEvent() delivers at once, so the caller can read the effect on the next line, and the events
// can live on the stack. With no target nothing is sent, and the caller's comparison then shows
// it.
void sendReturn(QWidget *target, Qt::KeyboardModifiers modifiers) {
    if (!target)
        return;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, modifiers, QStringLiteral("\r"));
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, modifiers, QStringLiteral("\r"));
    QApplication::sendEvent(target, &release);
}

void writeReport(const QString &out) {
    QSaveFile file(UICheck::folder(out) + QLatin1Char('/') + reportName);
    if (!file.open(QIODevice::WriteOnly))
        return;
    // The whole log is written each time, so the second report replaces the first and still holds
    // its lines.
    const QByteArray bytes = state().log.join(QLatin1Char('\n')).toUtf8();
    if (file.write(bytes) == bytes.size())
        file.commit();
}

// The folder is taken by value because the coroutine goes on after the caller's timer function has
// returned; a reference could dangle by then.
QCoro::Task<void> translationCheck(QString out) {
    QElapsedTimer clock;
    clock.start();
    if (!TextActions::shared().model()) {
        state().log << QStringLiteral("translation: no model");
    } else {
        const TextActions::TranslationOutcome outcome =
            co_await TextActions::settledTranslation(UICheck::Harness::startText, QStringLiteral("English"));
        // The time covers the whole wait, with one decimal: 1234 ms is logged as "1.2s". Without a
        // translation the error text is logged instead.
        state().log << (outcome.translation ? QStringLiteral("translation (") +
                                                  QString::asprintf("%.1f", double(clock.elapsed()) / 1000) +
                                                  QStringLiteral("s): ") + *outcome.translation
                                            : QStringLiteral("translation error: ") + outcome.error);
    }
    // Into the check's own folder, whatever follows it on the command line.
    writeReport(out);
}

} // namespace
} // namespace uicheck

const QString &UICheck::Harness::answerMarkdown() {
    // check() depends on this wording: it finds the answer by "Missing links", selects "approval
    // ticket", looks for the message card by "*Sandbox update*" and uses the quoted last note to
    // see that no "> " is shown. Change the two together.
    static const QString text = QStringLiteral(
        "Here's the update for #eng-sandbox, ready to post.\n"
        "\n"
        "### Recommended message\n"
        "\n"
        "```message\n"
        "*Sandbox update*\n"
        "\u2022 v0.5.1 is live and smoke tests are green\n"
        "\u2022 v0.6.0 is waiting for approval, see "
        "<https://releases.example.com/sandbox/checklists/2026/v0-6-0/approval-rollout-2|release checklist>\n"
        "```\n"
        "\n"
        "### Missing links or details\n"
        "\n"
        "- The approval ticket for v0.6.0 wasn't in the results, so it isn't linked.\n"
        "\n"
        "> Older notes said v0.5.0; the newer standup says v0.5.1.\n"
        "\n"
        "Couldn't confirm whether the tracker was updated.");
    return text;
}

UICheck::Harness::Harness(QWidget *parent) : QWidget(parent) {
    // The same width that run() gives the window, so the harness fills it from side to side.
    setFixedWidth(560);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);
    column->setAlignment(Qt::AlignTop | Qt::AlignLeft);

    m_bubble = new RichSelectableText;
    // White text on the accent colour, set on the bubble's own palette so that the other widgets
    // keep theirs.
    QPalette light = m_bubble->palette();
    light.setColor(QPalette::Window, NamedColors::color(NamedColor::Accent, light));
    light.setColor(QPalette::WindowText, Qt::white);
    light.setColor(QPalette::Text, Qt::white);
    m_bubble->setPalette(light);
    m_bubble->setContent({.kind = RichText::Content::Kind::Message,
                          .text = QStringLiteral("Draft the Sandbox update for Slack"),
                          .size = Fonts::size(QApplication::font())});
    m_bubble->source = TextSource{};
    column->addWidget(new uicheck::Plate(
        m_bubble,
        [](const QPalette &p) {
            QColor c = NamedColors::color(NamedColor::Accent, p);
            c.setAlphaF(0.85f);
            return c;
        },
        16, this));

    m_answer = new MarkdownView(this);
    m_answer->setScale(1.0);
    m_answer->setSoftBreaks(true);
    TextSource answerSource;
    // The action only raises a flag and leaves the clipboard alone; check() triggers the menu item
    // and reads the flag to see that the callback was reached.
    answerSource.messageActions = {
        MessageAction{QStringLiteral("Copy whole answer"), [] { uicheck::state().wholeCopied = true; }}};
    m_answer->setSource(answerSource);
    m_answer->setMarkdown(answerMarkdown());
    column->addWidget(m_answer);

    m_composer = new ComposerField;
    m_composer->setPlaceholder(QStringLiteral("Ask anything"));
    m_composer->setFont(QApplication::font());
    m_composer->setMaxLines(8);
    // The plate shows through the field.
    QPalette clear = m_composer->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    m_composer->setPalette(clear);
    // The text is set before the signals are connected, so putting it in does not run the handlers
    // below.
    m_composer->setText(m_input);
    connect(m_composer, &ComposerField::textEdited, this, [this](const QString &text) { m_input = text; });
    // Sending is only counted and the field is not cleared, which is why check() expects the same
    // text after Return.
    connect(m_composer, &ComposerField::sendRequested, this, [] { ++uicheck::state().sent; });
    column->addWidget(new uicheck::Plate(
        m_composer,
        [](const QPalette &p) {
            QColor c = p.color(QPalette::WindowText);
            c.setAlphaF(0.05f);
            return c;
        },
        12, this));
    m_composer->requestFocus();
}

void UICheck::run(const QString &out) {
    auto *window = new QWidget(nullptr, Qt::Window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QStringLiteral("UI check"));
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    // The window keeps its size; the harness lays itself out at the top.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->addWidget(new Harness(window), 0, Qt::AlignTop | Qt::AlignLeft);
    window->setGeometry(200, 200, 560, 760);
    window->show();
    window->raise();
    window->activateWindow();
    uicheck::state().window = window;

    // The delay lets the event loop show and lay out the window before check() asks for focus and
    // caret positions. The window is read from the state when the timer fires, so one closed
    // meanwhile arrives as null, not as a dangling pointer.
    QTimer::singleShot(uicheck::checkDelayMs, qApp, [out] {
        check(uicheck::state().window);
        uicheck::writeReport(out);
        // Not before the file holds the check's lines: the translation adds its line and writes again.
        QCoro::connect(uicheck::translationCheck(out), qApp, [] {});
    });
}

void UICheck::check(QWidget *window) {
    QStringList &log = uicheck::state().log;
    QClipboard *clipboard = QApplication::clipboard();
    const QList<MenuTextView *> own = uicheck::views(window);
    log << QStringLiteral("read-only text views: ") + QString::number(own.size());

    MenuTextView *answer = nullptr;
    for (MenuTextView *view : own)
        if (view->toPlainText().contains(QStringLiteral("Missing links"))) {
            answer = view;
            break;
        }
    if (answer) {
        const QString expected = QStringLiteral("approval ticket");
        const qsizetype found = answer->toPlainText().indexOf(expected);
        // If the phrase starts at 40, the range is {40, 15}. If it is missing, the range is {0, 0}
        // and the check goes on, so the lines that follow record the mismatch.
        const uicheck::Range r = found < 0 ? uicheck::Range{} : uicheck::Range{int(found), int(expected.size())};
        answer->setFocus(Qt::OtherFocusReason);
        uicheck::select(answer, r);
        // focusWidget() names the child that has the focus or would get it on activation, so this
        // does not depend on the desktop having made the window active.
        log << QStringLiteral("range ") + r.text() + QStringLiteral(" set ") + uicheck::selectionOf(answer).text() +
                   QStringLiteral(" first responder ") + uicheck::boolText(window->focusWidget() == answer);

        std::unique_ptr<QMenu> menu = uicheck::rightClick(answer);
        validate(menu.get());
        log << QStringLiteral("answer menu: ") + titles(menu.get());
        log << QStringLiteral("actions: ") + actions(menu.get());
        log << QStringLiteral("answer selection kept after menu: ") +
                   uicheck::boolText(uicheck::selectionOf(answer) == r);

        QAction *whole = nullptr;
        // Titles may carry mnemonic marks, so these are removed before the comparison.
        for (QAction *item : menu->actions())
            if (!item->isSeparator() &&
                uicheck::withoutMnemonics(item->text()) == QStringLiteral("Copy whole answer")) {
                whole = item;
                break;
            }
        // An item without an object name counts as missing, even when its title matches.
        if (whole && selectorName(whole) != QStringLiteral("-")) {
            whole->trigger();
            log << QStringLiteral("whole-answer action runs: ") + uicheck::boolText(uicheck::state().wholeCopied);
        } else {
            log << QStringLiteral("whole-answer action missing");
        }
        // Goes by selector names, which come from the actions' object names, so the wording of the
        // titles does not matter.
        bool cutOrPaste = false;
        for (const QAction *item : menu->actions())
            cutOrPaste = cutOrPaste || selectorName(item) == QStringLiteral("cut:") ||
                         selectorName(item) == QStringLiteral("paste:");
        log << QStringLiteral("answer has no Cut/Paste: ") + uicheck::boolText(!cutOrPaste);

        // Emptied first, so that text left from earlier cannot pass for a successful copy. The
        // selection still has to be the phrase at this point.
        clipboard->clear();
        answer->copy();
        const QMimeData *copied = clipboard->mimeData();
        QStringList types;
        // The clipboard may hand back no data object; the formats then count as none and the line
        // says false.
        for (const QString &type : copied ? copied->formats() : QStringList())
            types << QLatin1Char('"') + type + QLatin1Char('"');
        log << QStringLiteral("copy is plain text: ") +
                   uicheck::boolText(copied && copied->hasText() && clipboard->text() == expected) +
                   QStringLiteral(" types=[") + types.join(QStringLiteral(", ")) + QLatin1Char(']');

        bool marker = false;
        // Every text view in the window is searched, not just the answer.
        for (const MenuTextView *view : own)
            marker = marker || view->toPlainText().contains(QStringLiteral("> "));
        log << QStringLiteral("answer has no '>' markers: ") + uicheck::boolText(!marker);
        log << QStringLiteral("answer is read-only: ") + uicheck::boolText(answer->isReadOnly());

        // The popover takes a start and an end, not a start and a length: {40, 15} is passed as 40
        // and 55.
        TranslatePopover::show(answer, r.location, r.end(), QStringLiteral("German"));
        log << QStringLiteral("selection kept with popover open: ") +
                   uicheck::boolText(uicheck::selectionOf(answer) == r);

        const QString noted = answer->toPlainText();
        // The expected text is the one selected above, so it is not a changed text that speaks
        // against replacing here but the read-only view. The text is compared as well, in case the
        // call refuses and still edits.
        const bool replaced =
            TranslatePopover::replaceIfUnchanged(answer, r.location, r.end(), expected, QStringLiteral("X"));
        log << QStringLiteral("replace refused in read-only answer: ") +
                   uicheck::boolText(!replaced && answer->toPlainText() == noted);
    }

    // The card shows its message formatted: "*Sandbox update*" reads as bold "Sandbox update".
    const QString cardMarkup = QStringLiteral("*Sandbox update*");
    const QString cardShown = MessageMarkup::plainText(cardMarkup);
    // Both the raw and the plain form are accepted, so a card that fails to format its message is
    // still found. The first match ends the search; without one no line is logged.
    for (const MenuTextView *view : own) {
        const QString text = view->toPlainText();
        if (text.startsWith(cardMarkup) || text.startsWith(cardShown)) {
            // "Missing" comes from the heading after the message and the backticks from its fence,
            // so either would mean the card took in more than the message.
            const bool onlyMessage = !text.contains(QStringLiteral("Missing")) && !text.contains(QStringLiteral("```"));
            log << QStringLiteral("draft card holds only the message: ") + uicheck::boolText(onlyMessage);
            break;
        }
    }

    MenuTextView *composer = nullptr;
    // The composer is recognised as the first text view that can be edited.
    for (MenuTextView *view : uicheck::views(window))
        if (!view->isReadOnly()) {
            composer = view;
            break;
        }
    if (!composer) {
        log << QStringLiteral("no composer found");
        return;
    }
    // The composer's text has to begin with "Hola": these four characters are selected here and
    // replaced further down.
    const uicheck::Range hola{0, 4};
    composer->setFocus(Qt::OtherFocusReason);
    uicheck::select(composer, hola);
    clipboard->clear();
    // Put there before the menus are built, so that Paste has something to offer; the same "x" is
    // pasted below.
    clipboard->setText(QStringLiteral("x"));
    {
        std::unique_ptr<QMenu> menu = uicheck::rightClick(composer);
        validate(menu.get());
        log << QStringLiteral("composer menu: ") + titles(menu.get());
    }
    log << QStringLiteral("composer selection kept after menu: ") +
               uicheck::boolText(uicheck::selectionOf(composer) == hola);
    // The second menu is built with a bare caret, to log how the items differ when nothing is
    // selected.
    uicheck::caretAtEnd(composer);
    {
        std::unique_ptr<QMenu> menu = uicheck::rightClick(composer);
        validate(menu.get());
        log << QStringLiteral("composer menu, no selection: ") + titles(menu.get());
    }

    uicheck::caretAtEnd(composer);
    const QString t0 = composer->toPlainText();
    composer->paste();
    log << QStringLiteral("paste at cursor: ") + uicheck::boolText(composer->toPlainText() == t0 + QStringLiteral("x"));

    // If the composer held "Hola", it now reads "Holax" and, after Shift+Return, "Holax" with a
    // line break. Later comparisons use this text, so a step added in between must not edit the
    // field.
    const QString withBreak = t0 + QStringLiteral("x\n");
    // The key goes to whichever child has the focus, as a real one would; the composer was given
    // it above.
    uicheck::sendReturn(window->focusWidget(), Qt::ShiftModifier);
    log << QStringLiteral("shift-return adds a new line: ") + uicheck::boolText(composer->toPlainText() == withBreak) +
               QStringLiteral(" (") + Text::suffix(quoted(composer->toPlainText()), 12) + QLatin1Char(')');

    // The counter runs on across checks, so the value before the key is kept and an increase of
    // exactly one is expected.
    const int s0 = uicheck::state().sent;
    uicheck::sendReturn(window->focusWidget(), Qt::NoModifier);
    log << QStringLiteral("return sends: ") + uicheck::boolText(uicheck::state().sent == s0 + 1) +
               QStringLiteral(", text unchanged: ") + uicheck::boolText(composer->toPlainText() == withBreak);

    TranslatePopover::show(composer, hola.location, hola.end(), QStringLiteral("English"));
    log << QStringLiteral("composer text unchanged with popover open: ") +
               uicheck::boolText(composer->toPlainText() == withBreak);

    // The range still holds "Hola" while the call claims to expect another word, as if the user
    // had edited the text during the translation.
    const bool stale = TranslatePopover::replaceIfUnchanged(composer, hola.location, hola.end(),
                                                            QStringLiteral("Adi\u00f3s"), QStringLiteral("Hello"));
    log << QStringLiteral("replace refused when the text changed: ") + uicheck::boolText(!stale);

    // The refused call left the text as it was, so the same range now matches and the replacement
    // should go through.
    const bool replaced = TranslatePopover::replaceIfUnchanged(composer, hola.location, hola.end(),
                                                               QStringLiteral("Hola"), QStringLiteral("Hello"));
    log << QStringLiteral("replace in composer: ") + uicheck::boolText(replaced) + QStringLiteral(" \u2192 ") +
               Text::prefix(composer->toPlainText(), 12) + QStringLiteral(" selected ") +
               uicheck::selectionOf(composer).text();

    // A single undo is made, so "Hola" comes back only if the replacement was recorded as one
    // step. With nothing to undo the text stays replaced and the line says false.
    if (composer->document()->isUndoAvailable())
        composer->document()->undo();
    log << QStringLiteral("undo restores: ") +
               uicheck::boolText(composer->toPlainText().startsWith(QStringLiteral("Hola")));
}

// Only shows the page: nothing is checked or logged. Each call opens another window, and the state
// remembers the newest.
void UICheck::showCalendarSettings(AppModel &model) {
    auto *window = new QWidget(nullptr, Qt::Window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QStringLiteral("Calendars check"));
    auto *layout = new QVBoxLayout(window);
    auto *section = new QGroupBox(QStringLiteral("Calendars"), window);
    auto *inner = new QVBoxLayout(section);
    inner->addWidget(new CalendarSettings(&model, section));
    layout->addWidget(section);
    // Takes up the spare height, which keeps the group at the top.
    layout->addStretch(1);
    window->setGeometry(240, 200, 620, 640);
    window->show();
    window->raise();
    // Not activated: the window comes forward without taking the keyboard.
    uicheck::state().calendarWindow = window;
}

// This is the live list, not a copy: the translation's line is added some time after check() has
// returned.
const QStringList &UICheck::log() {
    return uicheck::state().log;
}
int UICheck::sent() {
    return uicheck::state().sent;
}
bool UICheck::wholeCopied() {
    return uicheck::state().wholeCopied;
}
// Null before run() and again once the window has been closed.
QWidget *UICheck::window() {
    return uicheck::state().window;
}
QWidget *UICheck::calendarWindow() {
    return uicheck::state().calendarWindow;
}

// The folder is not created here; if it does not exist, writeReport() cannot open its file and
// returns without a report.
QString UICheck::folder(const QString &out) {
    return out.isEmpty() ? AppPaths::privateTempDirectory() : out;
}

QString UICheck::titles(const QMenu *menu) {
    QStringList parts;
    for (const QAction *item : menu->actions()) {
        if (item->isSeparator()) {
            parts << QStringLiteral("|");
            continue;
        }
        QString part = uicheck::withoutMnemonics(item->text());
        if (!item->isEnabled())
            part += QStringLiteral("(off)");
        if (item->menu())
            part += QStringLiteral("\u25b8");
        parts << part;
    }
    return parts.join(QStringLiteral(", "));
}

QString UICheck::selectorName(const QAction *action) {
    // The standard text-edit items by their object names; ours are named after their selectors.
    static const QHash<QString, QString> standard{
        {QStringLiteral("edit-undo"), QStringLiteral("undo:")},
        {QStringLiteral("edit-redo"), QStringLiteral("redo:")},
        {QStringLiteral("edit-cut"), QStringLiteral("cut:")},
        {QStringLiteral("edit-copy"), QStringLiteral("copy:")},
        {QStringLiteral("edit-paste"), QStringLiteral("paste:")},
        {QStringLiteral("edit-delete"), QStringLiteral("delete:")},
        {QStringLiteral("select-all"), QStringLiteral("selectAll:")},
        {QStringLiteral("link-copy"), QStringLiteral("copyLinkLocation:")},
    };
    // A missing action, a separator and an action without a name all give "-", the value check()
    // and actions() test for.
    if (!action || action->isSeparator() || action->objectName().isEmpty())
        return QStringLiteral("-");
    // A name not in the table is returned unchanged; "edit-copy" becomes "copy:".
    return standard.value(action->objectName(), action->objectName());
}

QString UICheck::actions(const QMenu *menu) {
    QStringList parts;
    for (const QAction *item : menu->actions()) {
        QString part = selectorName(item);
        if (const QMenu *sub = item->menu()) {
            QStringList names;
            // The first three entries are taken before the unnamed ones are left out, so
            // separators among them make the list shorter than three.
            for (const QAction *subItem : sub->actions().mid(0, 3))
                if (const QString name = selectorName(subItem); name != QStringLiteral("-"))
                    names << name;
            part += QLatin1Char('[') + names.join(QLatin1Char(' ')) + QLatin1Char(']');
        }
        parts << part;
    }
    return parts.join(QStringLiteral(", "));
}

// The menus are never opened, so the signal is sent by hand; handlers that enable items or fill
// submenus on opening then run before titles() and actions() read the menu.
void UICheck::validate(QMenu *menu) {
    Q_EMIT menu->aboutToShow();
}

// Escapes quotes, backslashes, line breaks, tabs and carriage returns, so a text with a line break
// still takes one line in the report. Other characters pass through as they are.
QString UICheck::quoted(const QString &text) {
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"':
            out += QStringLiteral("\\\"");
            break;
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\t':
            out += QStringLiteral("\\t");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        default:
            out += c;
        }
    }
    return out + QLatin1Char('"');
}

} // namespace doduvadiv::app
