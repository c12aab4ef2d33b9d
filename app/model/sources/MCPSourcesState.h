#pragma once

#include "model/sources/MCPServerListModel.h"

#include <QObject>
#include <QPointer>

#include <optional>

namespace doduvadiv {

class AppSettings;

// What the MCP servers screen keeps besides the app model: its tab (stored
// as "sourcesTab"), the search, the banner, the token sheet's and custom
// form's fields, the server groups and catalog sections it lists, and the
// counts it shows. The screen draws it; tests drive it without widgets. Main thread.
class MCPSourcesState : public QObject {
    Q_OBJECT
public:
    enum class Tab { Connected, Claude, Add };
    static QString rawValue(Tab tab);
    static std::optional<Tab> tabFromRawValue(const QString &raw);
    // The categories of the compact form, in order.
    static const QStringList &compactCategories();

    // `ask` connects catalog entries with a token or none.
    MCPSourcesState(SourcesAndServers *servers, AppSettings *settings, bool compact,
                    QObject *parent = nullptr);

    bool compact() const { return m_compact; }
    SourcesAndServers *servers() const { return m_servers; }
    AppSettings *settings() const { return m_settings; }

    // The stored tab; junk reads as Connected.
    Tab tab() const;
    void setTab(Tab tab);
    // The segment to select: none for a stored Claude tab while the tool is missing.
    std::optional<Tab> selectedSegment() const;

    // The header's "in use" (connected and on) and "found or added" (all) numbers.
    qsizetype inUseCount() const;
    qsizetype foundCount() const;
    // The first segment's number: connected servers, on or off.
    qsizetype connectedCount() const { return m_connected->rowCount(); }
    // The Claude segment's number: connected sources that are on.
    qsizetype claudeCount() const;

    ServerGroup *attention() const { return m_attention; }
    ServerGroup *connected() const { return m_connected; }
    MCPServerListModel *serverList() const { return m_list; }
    const QList<CatalogSection *> &sections() const { return m_sections; }
    // Entries offered over all sections.
    qsizetype catalogCount() const;

    const QString &search() const { return m_search; }
    void setSearch(const QString &search);

    const std::optional<QString> &message() const { return m_message; }
    void setMessage(std::optional<QString> message);

    // The coding assistant's connector behind a catalog entry.
    std::optional<MCPSource> claudeConnector(const CatalogEntry &entry) const;

    // A catalog tile's button: the token sheet, the custom form with a hint,
    // or a connect whose failure goes to the banner.
    void connectEntry(const CatalogEntry &entry);

    // The token sheet.
    struct Sheet {
        std::optional<CatalogEntry> entry; // open exactly while set
        bool useOwnApp = false;
        QString token;
        QString clientID;
        QString clientSecret;
        // Empty means a length of zero: blanks count.
        bool canConnect() const { return useOwnApp ? !clientID.isEmpty() : !token.isEmpty(); }
    };
    const Sheet &sheet() const { return m_sheet; }
    void openSheet(const CatalogEntry &entry);
    void editSheet(const std::function<void(Sheet &)> &edit);
    void closeTokenSheet();
    // Closes and clears the sheet first, then connects with what was typed.
    void connectSheet();

    // The custom server form.
    struct Custom {
        QString name;
        QString address;
        QString token;
        bool adding = false;
        std::optional<QString> hint;
        bool expanded = false;
    };
    const Custom &custom() const { return m_custom; }
    void editCustom(const std::function<void(Custom &)> &edit);
    void addCustom();

Q_SIGNALS:
    void tabChanged();
    void countsChanged();
    void messageChanged();
    void sheetChanged();
    void customChanged();
    void searchChanged();

private:
    void refilter();
    void finishAction(QCoro::Task<std::optional<QString>> task, std::function<void(const std::optional<QString> &)> then = {});

    QPointer<SourcesAndServers> m_servers;
    QPointer<AppSettings> m_settings;
    bool m_compact;
    MCPServerListModel *m_list;
    ServerGroup *m_attention;
    ServerGroup *m_connected;
    CatalogListModel *m_catalog;
    QList<CatalogSection *> m_sections;
    QString m_search;
    std::optional<QString> m_message;
    Sheet m_sheet;
    Custom m_custom;
};

} // namespace doduvadiv
