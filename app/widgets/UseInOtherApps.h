#pragma once

#include "net/ProcessRunner.h"

#include <QSet>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;

namespace doduvadiv::app {

class BusyIndicator;

// Adds this program, as a read-only MCP server, to other AI applications: one
// button per supported application and "Copy settings" for any other. Main thread.
class UseInOtherApps : public QWidget {
    Q_OBJECT
public:
    static inline const QString intro = QStringLiteral(
        "Let Claude, Claude Code or Cursor read your meetings, recaps, tasks, glossary and documents, so you can work "
        "with them there. Read-only, and it all stays on this computer.");

    // The command-line tool is told through `runner`.
    explicit UseInOtherApps(ProcessRunner runner, QWidget *parent = nullptr);

    // The program other applications start: the entry program bin/doduvadiv
    // beside this installation, never the desktop process's own file.
    static QString commandPath();

    QList<QPushButton *> appButtons() const { return m_buttons; }
    QPushButton *copyButton() const { return m_copy; }
    QLabel *message() const { return m_message; }
    bool working() const { return m_working.has_value(); }

private:
    void showState();

    ProcessRunner m_runner;
    QSet<QString> m_added;
    std::optional<QString> m_working;
    QList<QPushButton *> m_buttons;
    BusyIndicator *m_busy;
    QLabel *m_message;
    QPushButton *m_copy;
};

} // namespace doduvadiv::app
