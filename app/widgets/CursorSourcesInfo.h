#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

namespace doduvadiv::app {

// What Cursor searches: the servers of Cursor's own configuration, read each
// time the view is built. Main thread.
class CursorSourcesInfo : public QWidget {
    Q_OBJECT
public:
    static inline const QString explanation =
        QStringLiteral("With Cursor, hints search the MCP servers you've set up in Cursor (~/.cursor/mcp.json), in "
                       "Cursor's read-only Ask mode.");
    static inline const QString noServers =
        QStringLiteral("No MCP servers found in Cursor yet. Add them in Cursor › Settings › MCP.");

    explicit CursorSourcesInfo(QWidget *parent = nullptr);
    // The chips' names, in order; empty when the text about none is shown.
    QStringList names() const { return m_names; }

private:
    QStringList m_names;
};

} // namespace doduvadiv::app
