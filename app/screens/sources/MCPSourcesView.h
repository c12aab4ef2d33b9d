/*
 * Shows MCP servers on stacked pages switched by a button group of tabs, beside a header label, a
 * scan button and a banner. The build functions return widgets, while the show functions take no
 * arguments and return nothing, so what they display has to come from state this object can reach.
 * That state lives in MCPSourcesState and in an AppModel held by a guarded pointer. The public
 * getters hand out the inner widgets themselves, not copies.
 */
#pragma once

#include "model/sources/MCPSourcesState.h"

#include <QPointer>
#include <QWidget>

// Forward declarations are enough for types used here as pointers. MCPSourcesState is included in
// full because its nested Tab type is named below.
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace doduvadiv {
class AppModel;
}

namespace doduvadiv::app {

class BusyIndicator;
class CatalogTile;
class CustomServerForm;
class LazyRows;
class ServerRow;
class TokenSheet;

// The MCP servers screen: what is connected, what needs the user, the coding
// assistant's connectors and the catalog of services to add. Full in the
// Sources screen, compact in setup's sources step. Main thread.
class MCPSourcesView : public QWidget {
    Q_OBJECT
public:
    using Tab = MCPSourcesState::Tab;
    static inline const QString scanningText =
        QStringLiteral("Looking for MCP servers in Claude, Cursor, VS Code, Windsurf, Gemini and Antigravity…");
    static inline const QString emptyText =
        QStringLiteral("Nothing connected yet. Scan this computer for servers you already use, or add one.");
    static inline const QString attentionTitle = QStringLiteral("Found on this computer, not connected yet");
    static inline const QString popularSubtitle = QStringLiteral(
        "Connect a service your team uses. Sign-in happens in your browser; tokens stay in your keyring.");

    // `compact` has no field and no setter here: it is chosen once, at construction.
    MCPSourcesView(AppModel &model, bool compact, QWidget *parent = nullptr);

    MCPSourcesState *state() const { return m_state; }
    QLabel *headerText() const { return m_header; }
    QPushButton *scanButton() const { return m_scan; }
    QLabel *banner() const { return m_bannerText; }
    QPushButton *segment(Tab tab) const;
    QWidget *currentPage() const;
    QLabel *emptyState() const { return m_empty; }
    QLineEdit *searchField() const { return m_search; }
    CustomServerForm *customForm() const { return m_custom; }
    // Defined out of line because TokenSheet is incomplete here, and reading it from the QPointer
    // needs the full type.
    TokenSheet *tokenSheet() const;
    // The rows of a group: the ones that need the user, or the connected ones.
    QList<ServerRow *> rows(bool connected) const;
    // The list is returned by value, so it does not follow later changes, and its raw pointers do
    // not notice a deleted tile.
    QList<CatalogTile *> tiles() const;
    // The headings of the catalog sections shown.
    QStringList shownCategories() const;
    QList<QPushButton *> connectorChips() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *group(const QString &title, const QString &subtitle, QWidget *content, QWidget *parent);
    QWidget *buildConnectedPage();
    QWidget *buildClaudePage();
    QWidget *buildAddPage();
    void showHeader();
    void showBanner();
    void showTabs();
    void showConnectedPage();
    void showClaudePage();
    void placeCustomForm();
    void followSheet();

    // Turns null when the AppModel is destroyed, so test it before use, even though the
    // constructor takes a reference.
    QPointer<AppModel> m_model;
    // From here through m_pages the pointers have no default value: the constructor has to set
    // each one before anything reads it.
    MCPSourcesState *m_state;
    BusyIndicator *m_scanning;
    QLabel *m_header;
    QPushButton *m_scan;
    QWidget *m_bannerRow;
    QLabel *m_bannerText;
    QButtonGroup *m_tabs;
    QStackedWidget *m_pages;
    // These start null, so code that runs before their page is built can tell that they are
    // absent.
    QWidget *m_attentionGroup = nullptr;
    QWidget *m_connectedGroup = nullptr;
    LazyRows *m_attentionRows = nullptr;
    LazyRows *m_connectedRows = nullptr;
    QWidget *m_emptyBox = nullptr;
    QLabel *m_empty = nullptr;
    QCheckBox *m_useConnectors = nullptr;
    BusyIndicator *m_refreshing = nullptr;
    QPushButton *m_refresh = nullptr;
    QLabel *m_noConnectors = nullptr;
    QWidget *m_chips = nullptr;
    QLineEdit *m_search = nullptr;
    QVBoxLayout *m_addColumn = nullptr;
    CustomServerForm *m_custom = nullptr;
    QList<QWidget *> m_sectionBoxes;
    QList<LazyRows *> m_sectionTiles;
    // Clears itself when the sheet is destroyed, so no dangling pointer stays behind.
    QPointer<TokenSheet> m_sheet;
};

} // namespace doduvadiv::app
