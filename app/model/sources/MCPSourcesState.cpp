/*
 * Turns the shared server lists, the stored settings and what the user types into the rows, counts
 * and signals a screen reads. The constructor puts two filtered groups over one server model and
 * one section per category over one catalog model, and refilter() then hands every section the
 * search text and the ids to hide. Connect actions run as coroutines through finishAction(), which
 * writes their outcome to the banner; an empty result clears it. The token sheet and the custom
 * form are changed through functions that signal after each change.
 */
#include "model/sources/MCPSourcesState.h"

#include "model/settings/AppSettings.h"

namespace doduvadiv {

// tabFromRawValue() inverts this by trying every tab, so a stored text is spelled only here; a new
// tab needs a case here and a place in that loop.
QString MCPSourcesState::rawValue(Tab tab) {
    switch (tab) {
    case Tab::Connected: return QStringLiteral("connected");
    case Tab::Claude: return QStringLiteral("claude");
    case Tab::Add: return QStringLiteral("add");
    }
    return QStringLiteral("connected");
}

// Compares exactly: "add" gives Add, while "Add" or an empty text gives nullopt, which tab() turns
// into Connected.
std::optional<MCPSourcesState::Tab> MCPSourcesState::tabFromRawValue(const QString &raw) {
    for (Tab tab : {Tab::Connected, Tab::Claude, Tab::Add})
        if (rawValue(tab) == raw)
            return tab;
    return std::nullopt;
}

const QStringList &MCPSourcesState::compactCategories() {
    static const QStringList categories{QStringLiteral("Docs & knowledge"), QStringLiteral("Projects & tickets"),
                                        QStringLiteral("Chat & support"), QStringLiteral("Sales & CRM"),
                                        QStringLiteral("Engineering")};
    return categories;
}

// The groups are built on m_list, so it has to be declared before them in the class. The catalog's
// callback uses this object's m_servers and m_settings, which are also initialized earlier.
MCPSourcesState::MCPSourcesState(SourcesAndServers *servers, AppSettings *settings, bool compact, QObject *parent)
    : QObject(parent), m_servers(servers), m_settings(settings), m_compact(compact),
      m_list(new MCPServerListModel(servers, this)), m_attention(new ServerGroup(m_list, false, this)),
      m_connected(new ServerGroup(m_list, true, this)),
      m_catalog(new CatalogListModel(
          servers, [this](const CatalogEntry &entry) { return claudeConnector(entry).has_value(); }, this)) {
    QStringList categories = compact ? compactCategories() : QStringList();
    // The full form takes each category where it first appears: entries in categories A, B, A give
    // the sections A, B.
    if (!compact)
        for (const CatalogEntry &entry : CatalogEntry::all())
            if (!categories.contains(entry.category))
                categories.append(entry.category);
    for (const QString &category : std::as_const(categories))
        m_sections.append(new CatalogSection(m_catalog, category, this));
    refilter();
    // Connecting a service hides its tile; the counts follow every list change.
    auto follow = [this] {
        refilter();
        Q_EMIT countsChanged();
    };
    QObject::connect(servers, &SourcesAndServers::mcpServersChanged, this, follow);
    QObject::connect(servers, &SourcesAndServers::mcpServerChanged, this, follow);
    QObject::connect(servers, &SourcesAndServers::sourcesChanged, this, &MCPSourcesState::countsChanged);
    QObject::connect(settings, &AppSettings::sourcesTabChanged, this, &MCPSourcesState::tabChanged);
    // The setting enters claudeConnector() for every entry, so every catalog row may change with
    // it.
    QObject::connect(settings, &AppSettings::useClaudeConnectorsChanged, m_catalog, &CatalogListModel::viaClaudeChanged);
}

MCPSourcesState::Tab MCPSourcesState::tab() const {
    return tabFromRawValue(m_settings ? m_settings->sourcesTab() : QString()).value_or(Tab::Connected);
}

// Emits nothing itself; tabChanged arrives through the settings signal wired in the constructor.
void MCPSourcesState::setTab(Tab tab) {
    if (m_settings)
        m_settings->setSourcesTab(rawValue(tab));
}

std::optional<MCPSourcesState::Tab> MCPSourcesState::selectedSegment() const {
    const Tab now = tab();
    if (now == Tab::Claude && !SourcesAndServers::claudeToolInstalled())
        return std::nullopt;
    return now;
}

// With one server connected and on, one connected but off and one waiting for sign-in, this gives
// 1 and foundCount() gives 3.
qsizetype MCPSourcesState::inUseCount() const {
    qsizetype count = 0;
    for (const MCPServer &server : m_servers->mcpServers())
        count += server.status == MCPServer::Status::Connected && server.enabled ? 1 : 0;
    return count;
}

qsizetype MCPSourcesState::foundCount() const { return m_servers->mcpServers().size(); }

qsizetype MCPSourcesState::claudeCount() const {
    qsizetype count = 0;
    for (const MCPSource &source : m_servers->sources())
        count += source.status == MCPSource::Status::Connected && source.enabled ? 1 : 0;
    return count;
}

// Counts the rows left after filtering, so it follows the search as well; setSearch() announces
// that with searchChanged, not countsChanged.
qsizetype MCPSourcesState::catalogCount() const {
    qsizetype count = 0;
    for (const CatalogSection *section : m_sections)
        count += section->rowCount();
    return count;
}

void MCPSourcesState::setSearch(const QString &search) {
    if (search == m_search)
        return;
    m_search = search;
    refilter();
    Q_EMIT searchChanged();
}

// Only a connected server hides its catalog entry, even when it is switched off; one that failed
// its check leaves the tile in place for another try.
void MCPSourcesState::refilter() {
    QSet<QString> hidden;
    for (const MCPServer &server : m_servers->mcpServers())
        if (server.status == MCPServer::Status::Connected && server.catalogID)
            hidden.insert(*server.catalogID);
    for (CatalogSection *section : std::as_const(m_sections))
        section->setFilter(m_search, hidden);
}

void MCPSourcesState::setMessage(std::optional<QString> message) {
    if (message == m_message)
        return;
    m_message = std::move(message);
    Q_EMIT messageChanged();
}

std::optional<MCPSource> MCPSourcesState::claudeConnector(const CatalogEntry &entry) const {
    return m_servers->claudeConnector(entry, m_settings && m_settings->useClaudeConnectors());
}

// The coroutine gets everything as parameters, because captures would die with the lambda object
// while the task waits. `then` runs only if this object still exists, which is what lets
// addCustom() capture `this`.
void MCPSourcesState::finishAction(QCoro::Task<std::optional<QString>> task,
                                   std::function<void(const std::optional<QString> &)> then) {
    auto run = [](QPointer<MCPSourcesState> self, QCoro::Task<std::optional<QString>> task,
                  std::function<void(const std::optional<QString> &)> then) -> QCoro::Task<void> {
        const std::optional<QString> result = co_await std::move(task);
        if (!self)
            co_return;
        // The last action to finish decides the banner; a success clears it.
        self->setMessage(result);
        if (then)
            then(result);
    };
    auto running = run(QPointer<MCPSourcesState>(this), std::move(task), std::move(then));
    Q_UNUSED(running);
}

void MCPSourcesState::connectEntry(const CatalogEntry &entry) {
    setMessage(std::nullopt);
    switch (entry.auth.kind) {
    case CatalogEntry::Auth::Kind::Token:
        openSheet(entry);
        return;
    case CatalogEntry::Auth::Kind::OwnURL:
        editCustom([&](Custom &c) {
            c.name = entry.name;
            c.address.clear();
            c.hint = entry.auth.help;
            c.expanded = true;
        });
        return;
    case CatalogEntry::Auth::Kind::OAuth:
    case CatalogEntry::Auth::Kind::Open:
        finishAction(m_servers->connectCatalog(entry, std::nullopt));
        return;
    }
}

void MCPSourcesState::openSheet(const CatalogEntry &entry) {
    m_sheet = Sheet{};
    m_sheet.entry = entry;
    Q_EMIT sheetChanged();
}

// Signals even when the edit changes nothing, so a sheetChanged listener that calls it again would
// recurse.
void MCPSourcesState::editSheet(const std::function<void(Sheet &)> &edit) {
    edit(m_sheet);
    Q_EMIT sheetChanged();
}

void MCPSourcesState::closeTokenSheet() {
    m_sheet = Sheet{};
    Q_EMIT sheetChanged();
}

void MCPSourcesState::connectSheet() {
    if (!m_sheet.entry || !m_sheet.canConnect())
        return;
    // closeTokenSheet() resets m_sheet, so the typed values have to be copied out first.
    const Sheet typed = m_sheet;
    // Nothing typed stays behind, whatever the connect says.
    closeTokenSheet();
    if (typed.useOwnApp) {
        const MCPOAuth::Client client(typed.clientID, typed.clientSecret.isEmpty()
                                                          ? std::nullopt
                                                          : std::optional<QString>(typed.clientSecret));
        finishAction(m_servers->connect(*typed.entry, client));
    } else {
        finishAction(m_servers->connectCatalog(*typed.entry, typed.token));
    }
}

void MCPSourcesState::editCustom(const std::function<void(Custom &)> &edit) {
    edit(m_custom);
    Q_EMIT customChanged();
}

// An address of blanks passes the check here: addCustomServer() finds no words in it and returns
// enterAddress for the banner, and the fields stay for another try.
void MCPSourcesState::addCustom() {
    if (m_custom.address.isEmpty() || m_custom.adding)
        return;
    // Set before the connect starts, so a second call returns early until the callback clears it.
    editCustom([](Custom &c) { c.adding = true; });
    finishAction(m_servers->addCustomServer(m_custom.name, m_custom.address, m_custom.token),
                 [this](const std::optional<QString> &result) {
                     editCustom([&](Custom &c) {
                         c.adding = false;
                         // Connected: the form empties and moves back below the catalog, still open.
                         if (!result) {
                             c.name.clear();
                             c.address.clear();
                             c.token.clear();
                             c.hint.reset();
                         }
                     });
                 });
}

} // namespace doduvadiv
