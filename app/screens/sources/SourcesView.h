#pragma once

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;

namespace doduvadiv {
class AppModel;
}

namespace doduvadiv::app {

class BusyIndicator;
class FormSection;
class SettingsForm;
class MCPSourcesView;
class SourceRow;

// "Public web": the switch for searching the internet, enabled only for the
// providers whose built-in search the agent can use. Main thread.
class WebSearchSection : public QWidget {
    Q_OBJECT
public:
    static inline const QString noSearch = QStringLiteral(
        "Your AI has no web search Doduvadiv can use. Choose Gemini, Claude or OpenAI with your own key, or Claude "
        "Code, in Settings › AI.");

    explicit WebSearchSection(AppModel &model, QWidget *parent = nullptr);
    QCheckBox *toggle() const { return m_toggle; }
    QLabel *caption() const { return m_caption; }

private:
    void follow();

    QPointer<AppModel> m_model;
    QCheckBox *m_toggle;
    QLabel *m_caption;
};

// The main window's Sources section: the MCP servers screen for a provider
// that uses an API, else the coding assistant's sources in groups with a
// switch each. Keeps no state of its own. Main thread.
class SourcesView : public QWidget {
    Q_OBJECT
public:
    // The Claude connectors settings page (an outside page; its address is not confirmed by the service).
    static inline const QString connectorsPage = QStringLiteral("https://claude.ai/settings/connectors");
    static inline const QString noSourcesText = QStringLiteral(
        "No sources yet. With Claude Code, hints search the connectors and MCP servers you've set up in Claude. "
        "Connect one there (Settings › Connectors, or /mcp in Claude Code), then press Refresh.");

    explicit SourcesView(AppModel &model, QWidget *parent = nullptr);

    // Present with an API provider.
    MCPSourcesView *servers() const;
    QLabel *statusText() const { return m_status; }
    // The section that says why the coding assistant's screen lists no sources; absent when it has some.
    QWidget *noSources() const { return m_noSources; }
    QPushButton *refreshButton() const { return m_refresh; }
    // The section headers shown, in order.
    QStringList sectionHeaders() const;
    // The rows of a source section, by its header.
    QList<SourceRow *> rows(const QString &header) const;

private:
    void rebuild();
    void showStatus();

    QPointer<AppModel> m_model;
    QScrollArea *m_scroll;
    QPointer<MCPSourcesView> m_servers;
    QPointer<QLabel> m_status;
    QPointer<QPushButton> m_refresh;
    QPointer<BusyIndicator> m_busy;
    QPointer<QWidget> m_noSources;
    QPointer<SettingsForm> m_form;
    int m_kind = -1;
};

} // namespace doduvadiv::app
