#pragma once

#include "mcp/CatalogEntry.h"
#include "mcp/MCPServer.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

namespace doduvadiv {
class SourcesAndServers;
}

namespace doduvadiv::app {

class BusyIndicator;
class LogoView;
class OneLineLabel;

// The rounded, faintly tinted ground of a server row or a catalog tile.
void paintRowGround(QWidget *widget);

// One configured MCP server: logo, name, state chip, where it came from, a
// detail line, and the controls its state allows. Keeps no state: every
// change goes through the model; results go to the screen's banner. Main thread.
class ServerRow : public QWidget {
    Q_OBJECT
public:
    static inline const QString useTip = QStringLiteral("Use this server for hints");

    ServerRow(SourcesAndServers *servers, MCPServer server, bool showConnected,
              std::function<void(std::optional<QString>)> setMessage, std::function<void(CatalogEntry)> askToken,
              QWidget *parent = nullptr);

    // The catalog entry of a server added from a token service.
    static std::optional<CatalogEntry> tokenEntry(const MCPServer &server);
    // The state chip's text; empty: no chip.
    static QString chipText(const MCPServer &server, bool showConnected);
    static QString detail(const MCPServer &server);

    const MCPServer &server() const { return m_server; }
    void setServer(const MCPServer &server);
    void setBusy(bool busy);

    // For tests: what is shown.
    QString shownChip() const;
    QString shownDetail() const;
    QPushButton *signInButton() const { return m_signIn; }
    QCheckBox *useSwitch() const { return m_use; }
    QMenu *moreMenu() const { return m_menu; }
    bool busyShown() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    void rebuildMenu();

    QPointer<SourcesAndServers> m_servers;
    MCPServer m_server;
    bool m_showConnected;
    bool m_busy = false;
    std::function<void(std::optional<QString>)> m_setMessage;
    std::function<void(CatalogEntry)> m_askToken;
    QHBoxLayout *m_titleLine;
    QLabel *m_name;
    QWidget *m_chip = nullptr;
    QHBoxLayout *m_tagLine;
    QList<QWidget *> m_tags;
    OneLineLabel *m_detail;
    BusyIndicator *m_spinner;
    QPushButton *m_signIn;
    QCheckBox *m_use;
    QToolButton *m_more;
    QMenu *m_menu;
    LogoView *m_logo = nullptr;
    QHBoxLayout *m_row;
};

} // namespace doduvadiv::app
