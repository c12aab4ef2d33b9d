#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class QAction;
class QMenu;

namespace doduvadiv {
class AppModel;
}

namespace doduvadiv::app {

class ComposerField;
class MarkdownView;
class RichSelectableText;

// A self-check of the app's own text views on a real window: a harness with a
// user bubble, a Markdown answer holding a message card, and the composer,
// driven as a user would (selection, right click, copy, paste, Return and
// Shift-Return, the translate popover, guarded replacement, undo), then one
// translation through the connected AI. Each observation is a line of
// "ui-check.txt"; the check never decides pass or fail. One run per process;
// main thread.
class UICheck {
  public:
    // The harness: bubble, answer and composer in a column 560 wide.
    class Harness : public QWidget {
      public:
        static inline const QString startText = QStringLiteral("Hola equipo, el sandbox ya est\u00e1 listo");
        static const QString &answerMarkdown();

        explicit Harness(QWidget *parent = nullptr);
        QString input() const { return m_input; }
        RichSelectableText *bubble() const { return m_bubble; }
        MarkdownView *answer() const { return m_answer; }
        ComposerField *composer() const { return m_composer; }

      private:
        QString m_input = startText;
        RichSelectableText *m_bubble = nullptr;
        MarkdownView *m_answer = nullptr;
        ComposerField *m_composer = nullptr;
    };

    // Opens the harness window, runs the check 1.5 s later and writes lines 1
    // to 23 to "ui-check.txt" in `out`, then rewrites it there with the
    // translation's line last. Returns at once.
    static void run(const QString &out);
    // A window showing the calendar settings alone.
    static void showCalendarSettings(AppModel &model);

    static const QStringList &log();
    static int sent();
    static bool wholeCopied();
    static QWidget *window();
    static QWidget *calendarWindow();

    // Where the report goes: `out`, or the per-user private folder without one.
    static QString folder(const QString &out);
    // Menu items as the report writes them: separators "|", "(off)" for a
    // disabled item and "▸" for a submenu glued to the title, without "&"
    // mnemonics and "\t" shortcuts.
    static QString titles(const QMenu *menu);
    // Each item's selector name ("copy:", …; "-" for none), a submenu's first
    // three items' names after it in brackets.
    static QString actions(const QMenu *menu);
    static QString selectorName(const QAction *action);
    // Asks the menu to bring its items up to date, as before it is shown.
    static void validate(QMenu *menu);
    // A quoted literal: backslash escapes for quotes, backslashes, \n, \t and \r.
    static QString quoted(const QString &text);

  private:
    static void check(QWidget *window);
};

} // namespace doduvadiv::app
