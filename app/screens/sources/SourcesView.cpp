/*
 * Shows the sources that hints may search, on a page that rebuild assembles for the kind of AI
 * provider in use: the server screen for an API provider, otherwise a status line and grouped
 * source rows. A provider change goes to rebuild, which keeps the page if the kind is the same,
 * while a source change forces a new page except on the API one. Refresh progress and errors go to
 * showStatus, which only updates the status line. The switches write to the model, and the widgets
 * are set from what the model holds.
 */
#include "screens/sources/SourcesView.h"

#include "model/kit/Counted.h"
#include "model/AppModel.h"
#include "widgets/SettingsForm.h"
#include "widgets/UseInOtherApps.h"
#include "widgets/CursorSourcesInfo.h"
#include "screens/sources/MCPSourcesView.h"
#include "widgets/SourceRow.h"
#include "widgets/BusyIndicator.h"
#include "widgets/CardParts.h"
#include "widgets/LinkOpener.h"
#include "widgets/TextStyles.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace doduvadiv::app {

namespace {
const QString readOnlyNote =
    QStringLiteral("Only read-only tools (search, get, list, read) are allowed. Nothing is ever sent, posted or changed.");

// Having no provider counts as unusable, as do OpenAICompatible and Cursor; any other provider
// value passes.
bool webSearchUsable(const std::optional<AIProvider> &provider) {
    return provider && provider->value() != AIProvider::OpenAICompatible && provider->value() != AIProvider::Cursor;
}

// Puts a page's own opening text above the shared read-only note, so both kinds of page state the
// same rule. The parent owns the returned box.
QWidget *intro(const QString &first, QWidget *parent) {
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(toneText(first, TextStyles::callout(), NamedColor::Label, true, box));
    column->addWidget(toneText(readOnlyNote, TextStyles::callout(), NamedColor::SecondaryLabel, true, box));
    return box;
}
} // namespace

// The switch writes straight to the settings, and follow brings the stored value and the
// provider's abilities back into the widgets. The closing call to follow gives the caption its
// first text, as it is created empty.
WebSearchSection::WebSearchSection(AppModel &model, QWidget *parent) : QWidget(parent), m_model(&model) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_toggle = new QCheckBox(QStringLiteral("Search the web"), this);
    column->addWidget(m_toggle);
    m_caption = helpText(QString(), this);
    column->addWidget(m_caption);
    connect(m_toggle, &QCheckBox::toggled, model.settings(), &AppSettings::setSearchTheWeb);
    connect(model.settings(), &AppSettings::agentRevisionChanged, this, &WebSearchSection::follow);
    connect(model.providers(), &ProviderSettings::providerChanged, this, &WebSearchSection::follow);
    follow();
}

// Runs on a change of either the settings or the provider and sets the switch, its enabled state
// and the caption together, so they cannot disagree.
void WebSearchSection::follow() {
    if (!m_model)
        return;
    const bool usable = webSearchUsable(m_model->providers()->provider());
    {
        // Blocked because setChecked would otherwise send the value just read back to
        // setSearchTheWeb.
        const QSignalBlocker quiet(m_toggle);
        m_toggle->setChecked(m_model->settings()->searchTheWeb());
    }
    // Disabled, the switch leaves the stored value as it is.
    m_toggle->setEnabled(usable);
    m_caption->setText(usable ? QStringLiteral("When your own sources don't have the answer, or you ask it to research "
                                               "something online (a company, a product, a person's public role, news), "
                                               "Doduvadiv looks it up on the public internet with your AI's built-in "
                                               "search and says which facts came from the web. Your sources are always "
                                               "searched first. Only the search words are sent, never the transcript.")
                              : noSearch);
}

SourcesView::SourcesView(AppModel &model, QWidget *parent) : QWidget(parent), m_model(&model) {
    setWindowTitle(QStringLiteral("Sources"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    column->addWidget(m_scroll);
    connect(model.providers(), &ProviderSettings::providerChanged, this, &SourcesView::rebuild);
    connect(model.servers(), &SourcesAndServers::sourcesChanged, this, [this] {
        // The groups follow the sources; the server screen follows them itself.
        if (m_kind > 0) {
            // No provider gives kind -1, so rebuild gets past its check for an unchanged kind and
            // makes a new page.
            m_kind = -1;
            rebuild();
        }
    });
    // These two signals change only the status line, so the page and its scroll position stay as
    // they are.
    connect(model.servers(), &SourcesAndServers::refreshingSourcesChanged, this, &SourcesView::showStatus);
    connect(model.servers(), &SourcesAndServers::sourcesErrorChanged, this, &SourcesView::showStatus);
    rebuild();
}

// Builds a complete new page off screen, swaps it into the scroll area and only then disposes of
// the old one. It does nothing when the kind of page is unchanged, so a caller that wants fresh
// rows must reset m_kind first.
void SourcesView::rebuild() {
    if (!m_model)
        return;
    const std::optional<AIProvider> provider = m_model->providers()->provider();
    const bool api = provider && provider->usesAPI();
    const bool cursor = provider && provider->value() == AIProvider::Cursor;
    // 0 is the API page, 2 the Cursor page and 1 the rest. With no provider, api and cursor are
    // both false, so the kind is 1.
    const int kind = api ? 0 : cursor ? 2 : 1;
    // Moving from one API provider to another stops here, which leaves the server screen and its
    // widgets in place.
    if (kind == m_kind)
        return;
    m_kind = kind;
    // The old page lives on until its deferred deletion, so these guarded pointers would not clear
    // themselves in time. On the API page, which sets no status widgets, showStatus would
    // otherwise go on updating the old ones.
    m_servers = nullptr;
    m_status = nullptr;
    m_refresh = nullptr;
    m_busy = nullptr;
    m_noSources = nullptr;
    auto *page = new QWidget;
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(24, 20, 24, 24);
    auto *form = new SettingsForm(page);
    outer->addWidget(form);
    outer->addStretch(1);
    if (api) {
        form->addSection(QString())->addRow(intro(QStringLiteral("Hints search these sources when a term looks "
                                                                 "company-specific, when you expand a hint, and in "
                                                                 "answer mode."),
                                                  form));
        m_servers = new MCPSourcesView(*m_model, false, form);
        form->addSection(QString())->addRow(m_servers);
    } else {
        FormSection *first = form->addSection(QString());
        first->addRow(intro(QStringLiteral("Hints search these sources when a term looks company-specific, and when "
                                           "you expand a hint."),
                            form));
        auto *status = new QWidget(form);
        auto *row = new QHBoxLayout(status);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        m_busy = new BusyIndicator(12, status);
        row->addWidget(m_busy, 0, Qt::AlignVCenter);
        m_status = CardParts::text(QString(), TextStyles::callout(), NamedColors::color(NamedColor::SecondaryLabel, palette()), true, status);
        // Caps a long error at two lines plus 2 pixels, so that it cannot push the sources down: a
        // line spacing of 18 gives a height of 38.
        m_status->setMaximumHeight(QFontMetrics(TextStyles::callout()).lineSpacing() * 2 + 2);
        row->addWidget(m_status, 1, Qt::AlignVCenter);
        // The cast is unchecked and relies on symbolButton creating a QPushButton.
        m_refresh = static_cast<QPushButton *>(symbolButton(QStringLiteral("arrow.clockwise"), QStringLiteral("Refresh"), status));
        connect(m_refresh, &QPushButton::clicked, m_model->servers(), &SourcesAndServers::refreshSources);
        row->addWidget(m_refresh, 0, Qt::AlignVCenter);
        first->addRow(status);
        if (cursor)
            form->addSection(QStringLiteral("Cursor's MCP servers"))->addRow(new CursorSourcesInfo(form));
    }
    // This section listens to the provider itself, so it stays right even when a provider change
    // keeps the page.
    form->addSection(QStringLiteral("Public web"))->addRow(new WebSearchSection(*m_model, form));
    if (!api) {
        QList<MCPSource> enabled, available, needsConnection;
        for (const MCPSource &source : m_model->servers()->sources()) {
            // The status is tested before the enabled flag, so a source that is switched on but
            // has failed is listed with those that need connecting, not under "In use".
            if (source.status != MCPSource::Status::Connected)
                needsConnection.append(source);
            else
                (source.enabled ? enabled : available).append(source);
        }
        // An empty group adds no section, so its header does not appear either.
        auto sourceSection = [&](const QString &title, const QList<MCPSource> &sources) {
            if (sources.isEmpty())
                return;
            FormSection *section = form->addSection(title);
            for (const MCPSource &source : sources) {
                // The callback outlives this loop and the local lists, so it holds its own copy of
                // the name and a guarded model pointer, not a reference to source.
                const QString name = source.name;
                section->addRow(new SourceRow(source, [model = m_model, name](bool on) {
                    if (model)
                        model->servers()->setSource(name, on);
                }, section));
            }
        };
        sourceSection(QStringLiteral("In use"), enabled);
        sourceSection(QStringLiteral("Connected, not used for hints"), available);
        // What to do in Claude, and the way there.
        auto connectInClaude = [this](const QString &text, const QFont &font, QWidget *parent) {
            auto *footer = new QWidget(parent);
            auto *row = new QHBoxLayout(footer);
            row->setContentsMargins(0, 0, 0, 0);
            row->addWidget(toneText(text, font, NamedColor::SecondaryLabel, true, footer), 1);
            auto *link = new QPushButton(QStringLiteral("Open Claude connectors"), footer);
            link->setFlat(true);
            link->setCursor(Qt::PointingHandCursor);
            connect(link, &QPushButton::clicked, this, [] { LinkOpener::open(QUrl(connectorsPage)); });
            row->addWidget(link, 0, Qt::AlignVCenter);
            return footer;
        };
        if (!needsConnection.isEmpty()) {
            FormSection *section = form->addSection(QStringLiteral("Needs connecting in Claude"));
            // The empty callback makes the row show a status chip in place of a switch, since the
            // source cannot be used until it is connected.
            for (const MCPSource &source : needsConnection)
                section->addRow(new SourceRow(source, {}, section));
            section->layout()->addWidget(
                connectInClaude(QStringLiteral("Connect these in Claude (Settings › Connectors), "
                                               "or run /mcp in Claude Code, then press Refresh."),
                                TextStyles::caption(), section));
        }
        // Nothing to list: without a word, the screen would look broken.
        if (provider && provider->value() == AIProvider::ClaudeCode && m_model->servers()->sources().isEmpty()) {
            FormSection *section = form->addSection(QStringLiteral("Your Claude sources"));
            section->addRow(connectInClaude(noSourcesText, TextStyles::callout(), section));
            m_noSources = section;
        }
    }
    // Shown under the sources until the settings window has its own place for it.
    form->addSection(QStringLiteral("Use Doduvadiv in other AI apps"))->addRow(new UseInOtherApps(ProcessRunner(m_model->folder()), form));
    // setWidget would delete the page it replaces at once, so the old page is taken out first and
    // deleted later. A rebuild may start from a signal of a widget on that page, such as a row's
    // switch, and that widget must last until its handler returns.
    QWidget *old = m_scroll->takeWidget();
    m_scroll->setWidget(page);
    m_form = form;
    if (old)
        old->deleteLater();
    // Fills the new page's empty status line; on the API page it returns at once because m_status
    // is null.
    showStatus();
}

// Chooses one text in a fixed order: a running refresh, then an error, then the counts. An error
// from an earlier reading is therefore hidden while a new one runs.
void SourcesView::showStatus() {
    if (!m_model || !m_status)
        return;
    const SourcesAndServers *servers = m_model->servers();
    const bool refreshing = servers->refreshingSources();
    m_busy->setVisible(refreshing);
    m_refresh->setEnabled(!refreshing);
    // While the first reading runs, "none yet" would be premature.
    if (m_noSources)
        m_noSources->setVisible(!refreshing);
    QPalette colors = m_status->palette();
    if (refreshing) {
        m_status->setText(QStringLiteral("Checking your Claude connections… (about a minute)"));
    } else if (servers->sourcesError()) {
        m_status->setText(*servers->sourcesError());
        colors.setColor(QPalette::WindowText, NamedColors::color(NamedColor::Red, colors));
    } else {
        // Only sources that are both enabled and connected count. With two such sources of 4 tools
        // and 1 tool, and a failed one of 3, inUse is 2 and tools is 5.
        qsizetype inUse = 0, tools = 0;
        for (const MCPSource &source : servers->sources())
            if (source.enabled && source.status == MCPSource::Status::Connected) {
                ++inUse;
                tools += source.tools.size();
            }
        m_status->setText(counted(inUse, u"source", u"sources") + QStringLiteral(" in use · ") + counted(tools, u"tool", u"tools"));
    }
    // The label keeps its palette between calls, so the red of an earlier error has to be undone
    // here. An old error during a new refresh also gets the quiet colour, because the text is then
    // the progress message.
    if (!servers->sourcesError() || refreshing)
        colors.setColor(QPalette::WindowText, NamedColors::color(NamedColor::SecondaryLabel, colors));
    m_status->setPalette(colors);
}

MCPSourcesView *SourcesView::servers() const { return m_servers; }

// Sections added with an empty title, such as the opening one, are left out. The result is empty
// until the first page has been built.
QStringList SourcesView::sectionHeaders() const {
    QStringList out;
    if (!m_form)
        return out;
    for (const FormSection *section : m_form->findChildren<FormSection *>(Qt::FindDirectChildrenOnly))
        if (!section->header()->text().isEmpty())
            out.append(section->header()->text());
    return out;
}

// Finds rows at any depth inside the section. A header that is not on the page, or a section
// without source rows such as "Public web", gives an empty list.
QList<SourceRow *> SourcesView::rows(const QString &header) const {
    if (!m_form)
        return {};
    if (const FormSection *section = m_form->section(header))
        return section->findChildren<SourceRow *>();
    return {};
}

} // namespace doduvadiv::app
