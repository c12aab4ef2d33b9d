/*
 * Lays out the sources screen: a header, a dismissible banner, tabs and a stack of pages. Clicks
 * go to the state object, the servers or the settings; their change signals come back to the show
 * methods, which read the current values afresh and set the widgets. Server rows and catalog tiles
 * are made by LazyRows from list models, while connector chips are rebuilt whole. The constructor
 * has to build the pages before the first refresh, because the refresh methods use the pages'
 * widgets without checking that they exist.
 */
#include "screens/sources/MCPSourcesView.h"

#include "model/AppModel.h"
#include "widgets/SettingsForm.h"
#include "screens/sources/CatalogTile.h"
#include "screens/sources/ServerRow.h"
#include "screens/sources/TokenSheet.h"
#include "widgets/BusyIndicator.h"
#include "widgets/CardParts.h"
#include "widgets/FlowLayout.h"
#include "widgets/LazyRows.h"
#include "widgets/LogoView.h"
#include "widgets/Symbols.h"
#include "widgets/TextStyles.h"

#include "mcp/BrandLogos.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace doduvadiv::app {

namespace {
// The values are indexes into the page stack, so they must keep the order in which the constructor
// adds the pages. NoPage, 3, is the blank widget added last.
enum Page { ConnectedPage, ClaudePage, AddPage, NoPage };

// A connector of the coding assistant as a capsule button that switches it.
class ConnectorChip : public QPushButton {
public:
    ConnectorChip(const MCPSource &source, QWidget *parent) : QPushButton(parent), m_source(source) {
        setFlat(true);
        setCursor(Qt::PointingHandCursor);
        setText(source.displayName());
        setAccessibleName(source.displayName());
        // A click must not toggle the button's own look. On or off is drawn from the copied
        // source, and a new state arrives as a new chip from showClaudePage.
        setCheckable(false);
    }
    const MCPSource &source() const { return m_source; }
    // Across: 8 margin, 16 logo, 5 gap, the name, 5 gap, 12 mark, 8 margin, so a name 60 wide
    // gives 114. The height is the taller of logo and text plus 8: a font 14 high gives 24.
    // paintEvent repeats these numbers, so change both together.
    QSize sizeHint() const override {
        const QFontMetrics metrics(TextStyles::caption());
        return {8 + 16 + 5 + metrics.horizontalAdvance(m_source.displayName()) + 5 + 12 + 8,
                std::max(16, metrics.height()) + 8};
    }
    // The minimum equals the hint, so that a layout does not squeeze the chip until its name is
    // cut.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool on = m_source.enabled;
        const QColor tint = NamedColors::color(on ? NamedColor::Green : NamedColor::SecondaryLabel, palette());
        QPainterPath capsule;
        // A corner radius of half the height turns both ends into half circles.
        capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        QColor fill = tint;
        // When off, the tint's own alpha is scaled rather than replaced, so a translucent grey
        // stays in proportion: alpha 0.5 gives a fill of 0.05. When on, the fill is a flat 0.15.
        fill.setAlphaF(on ? 0.15f : 0.1f * tint.alphaF());
        painter.fillPath(capsule, fill);
        const int y = (height() - 16) / 2;
        LogoView::paint(painter, QRectF(8, y, 16, 16), LogoKey::name(m_source.name), m_source.displayName(), palette());
        painter.setFont(TextStyles::caption());
        painter.setPen(tint);
        // Takes 29 off the left and 25 off the right. At the hinted width of 114 that leaves 60,
        // just the measured name.
        const QRect textRect(8 + 16 + 5, 0, width() - (8 + 16 + 5) - 5 - 12 - 8, height());
        painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, m_source.displayName());
        // The target is 12 by 12 in logical units; the device pixel ratio lets the pixmap be made
        // with enough pixels for a dense screen.
        painter.drawPixmap(QRect(width() - 8 - 12, (height() - 12) / 2, 12, 12),
                           Symbols::pixmap(on ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"), 12,
                                           tint, devicePixelRatioF()));
    }

private:
    MCPSource m_source;
};

QLabel *secondary(const QString &text, const QFont &font, QWidget *parent) {
    return toneText(text, font, NamedColor::SecondaryLabel, true, parent);
}
} // namespace

MCPSourcesView::MCPSourcesView(AppModel &model, bool compact, QWidget *parent)
    : QWidget(parent), m_model(&model),
      m_state(new MCPSourcesState(model.servers(), model.settings(), compact, this)) {
    SourcesAndServers *servers = model.servers();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);

    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    m_scanning = new BusyIndicator(12, this);
    header->addWidget(m_scanning, 0, Qt::AlignVCenter);
    m_header = toneText(QString(), TextStyles::callout(), NamedColor::SecondaryLabel, false, this);
    header->addWidget(m_header, 1, Qt::AlignVCenter);
    m_scan = static_cast<QPushButton *>(symbolButton(QStringLiteral("arrow.clockwise"),
                                                     QStringLiteral("Scan this computer"), this));
    connect(m_scan, &QPushButton::clicked, servers, &SourcesAndServers::scanServers);
    header->addWidget(m_scan, 0, Qt::AlignVCenter);
    column->addLayout(header);

    m_bannerRow = new QWidget(this);
    auto *banner = new QHBoxLayout(m_bannerRow);
    banner->setContentsMargins(0, 0, 0, 0);
    banner->setSpacing(6);
    const QColor orange = NamedColors::color(NamedColor::Orange, palette());
    banner->addWidget(CardParts::symbol(QStringLiteral("exclamationmark.triangle.fill"), 12, orange, m_bannerRow), 0,
                      Qt::AlignTop);
    m_bannerText = CardParts::text(QString(), TextStyles::caption(), orange, true, m_bannerRow);
    m_bannerText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    banner->addWidget(m_bannerText, 1, Qt::AlignTop);
    auto *dismiss = new SymbolButton(QStringLiteral("xmark"), 10, NamedColor::SecondaryLabel, m_bannerRow);
    dismiss->setAccessibleName(QStringLiteral("Dismiss"));
    // Clears the message in the state instead of hiding the row. The row goes away through
    // messageChanged and showBanner, so state and screen agree.
    connect(dismiss, &QAbstractButton::clicked, m_state, [this] { m_state->setMessage(std::nullopt); });
    banner->addWidget(dismiss, 0, Qt::AlignTop);
    column->addWidget(m_bannerRow);

    auto *segments = new QHBoxLayout;
    segments->setSpacing(0);
    m_tabs = new QButtonGroup(this);
    // Each button's id is its Tab value. That lets idClicked cast the id straight back to a Tab
    // and lets segment() find the button for a tab.
    for (Tab tab : {Tab::Connected, Tab::Claude, Tab::Add}) {
        auto *button = new QPushButton(this);
        button->setCheckable(true);
        m_tabs->addButton(button, int(tab));
        segments->addWidget(button);
    }
    segments->addStretch(1);
    // idClicked comes from clicks, not from setChecked, so showTabs can check a segment without
    // calling setTab again.
    connect(m_tabs, &QButtonGroup::idClicked, m_state, [this](int id) { m_state->setTab(Tab(id)); });
    column->addLayout(segments);

    m_pages = new QStackedWidget(this);
    m_pages->addWidget(buildConnectedPage());
    m_pages->addWidget(buildClaudePage());
    m_pages->addWidget(buildAddPage());
    m_pages->addWidget(new QWidget(m_pages));
    column->addWidget(m_pages);
    column->addStretch(1);

    // The connected page is refreshed too, because its empty notice is held back while a scan
    // runs.
    connect(servers, &SourcesAndServers::scanningServersChanged, this, [this] {
        showHeader();
        showConnectedPage();
    });
    connect(servers, &SourcesAndServers::refreshingSourcesChanged, this, &MCPSourcesView::showClaudePage);
    connect(servers, &SourcesAndServers::sourcesChanged, this, &MCPSourcesView::showClaudePage);
    connect(model.settings(), &AppSettings::useClaudeConnectorsChanged, this, &MCPSourcesView::showClaudePage);
    // Header, tab titles and the connected page's groups all depend on the counts, so they are
    // refreshed together.
    connect(m_state, &MCPSourcesState::countsChanged, this, [this] {
        showHeader();
        showTabs();
        showConnectedPage();
    });
    connect(m_state, &MCPSourcesState::tabChanged, this, &MCPSourcesView::showTabs);
    connect(m_state, &MCPSourcesState::messageChanged, this, &MCPSourcesView::showBanner);
    connect(m_state, &MCPSourcesState::sheetChanged, this, &MCPSourcesView::followSheet);
    connect(m_state, &MCPSourcesState::customChanged, this, &MCPSourcesView::placeCustomForm);
    // The signals report later changes only, so each part is filled once by hand here.
    // placeCustomForm is needed as well: until it runs, the custom form is in no layout.
    showHeader();
    showBanner();
    showTabs();
    showConnectedPage();
    showClaudePage();
    placeCustomForm();
}

// Stacks title and subtitle over the content and makes the content a child of the new box,
// whatever parent it had. Hiding the returned box therefore hides heading and content together.
QWidget *MCPSourcesView::group(const QString &title, const QString &subtitle, QWidget *content, QWidget *parent) {
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(toneText(title, TextStyles::headline(), NamedColor::Label, true, box));
    titles->addWidget(secondary(subtitle, TextStyles::caption(), box));
    column->addLayout(titles);
    content->setParent(box);
    column->addWidget(content);
    return box;
}

// Makes both server groups and the empty notice in one column; showConnectedPage later decides
// which of them are seen.
QWidget *MCPSourcesView::buildConnectedPage() {
    auto *page = new QWidget(this);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);
    SourcesAndServers *servers = m_model->servers();
    // The rows keep this callback and the next. The guarded pointer turns a call made after the
    // state is gone into nothing.
    auto message = [state = QPointer<MCPSourcesState>(m_state)](std::optional<QString> text) {
        if (state)
            state->setMessage(std::move(text));
    };
    auto askToken = [state = QPointer<MCPSourcesState>(m_state)](CatalogEntry entry) {
        if (state)
            state->openSheet(entry);
    };
    // Capturing by reference is fine here because rowsOf is called only within this function. The
    // two lambdas inside it are kept by the rows after the return, so they must capture by value.
    auto rowsOf = [&](ServerGroup *groupModel, bool showConnected) {
        // The model comes last: the rows are made and measured once, at their spacing.
        LazyRows *rows = LazyRows::column(
            nullptr, MCPServerListModel::IDRole, 0,
            [=](int row, QWidget *parent) -> QWidget * {
                return new ServerRow(servers, groupModel->server(row), showConnected, message, askToken, parent);
            },
            [=](QWidget *widget, int row) {
                // Gives an existing row the model's current server and busy flag instead of making
                // a new widget. The cast holds because the maker above creates nothing but
                // ServerRow.
                auto *serverRow = static_cast<ServerRow *>(widget);
                serverRow->setServer(groupModel->server(row));
                serverRow->setBusy(groupModel->index(row, 0).data(MCPServerListModel::BusyRole).toBool());
            },
            page);
        rows->setRowSpacing(6);
        rows->setModel(groupModel);
        return rows;
    };
    m_attentionRows = rowsOf(m_state->attention(), true);
    m_attentionGroup = group(attentionTitle, QStringLiteral("Sign in once to use them here."), m_attentionRows, page);
    // In the full screen the rows under "Connected" carry no chip of their own.
    m_connectedRows = rowsOf(m_state->connected(), m_state->compact());
    m_connectedGroup = group(QStringLiteral("Connected"), QStringLiteral("Hints search these with read-only tools."),
                             m_connectedRows, page);
    column->addWidget(m_attentionGroup);
    column->addWidget(m_connectedGroup);
    m_emptyBox = new QWidget(page);
    auto *empty = new QVBoxLayout(m_emptyBox);
    empty->setContentsMargins(0, 0, 0, 0);
    empty->setSpacing(8);
    m_empty = secondary(emptyText, TextStyles::callout(), m_emptyBox);
    empty->addWidget(m_empty);
    auto *add = new QPushButton(QStringLiteral("Add a source"), m_emptyBox);
    // Goes through the state like a click on a segment, so tabChanged moves both the checked
    // segment and the page.
    connect(add, &QPushButton::clicked, m_state, [this] { m_state->setTab(Tab::Add); });
    empty->addWidget(add, 0, Qt::AlignLeft);
    column->addWidget(m_emptyBox);
    column->addStretch(1);
    return page;
}

// Makes the fixed controls only. The checkbox value, the chips and what is shown come from
// showClaudePage, which the constructor calls once the pages exist.
QWidget *MCPSourcesView::buildClaudePage() {
    auto *content = new QWidget(this);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *row = new QHBoxLayout;
    m_useConnectors = new QCheckBox(QStringLiteral("Use my Claude connectors"), content);
    AppSettings *settings = m_model->settings();
    connect(m_useConnectors, &QCheckBox::toggled, settings, &AppSettings::setUseClaudeConnectors);
    row->addWidget(m_useConnectors);
    row->addStretch(1);
    m_refreshing = new BusyIndicator(12, content);
    row->addWidget(m_refreshing, 0, Qt::AlignVCenter);
    m_refresh = static_cast<QPushButton *>(symbolButton(QStringLiteral("arrow.clockwise"), QStringLiteral("Refresh"), content));
    connect(m_refresh, &QPushButton::clicked, m_model->servers(), &SourcesAndServers::refreshSources);
    row->addWidget(m_refresh, 0, Qt::AlignVCenter);
    column->addLayout(row);
    m_noConnectors = secondary(
        QStringLiteral("No connectors found. Connect them in Claude (Settings › Connectors), then press Refresh."),
        TextStyles::caption(), content);
    column->addWidget(m_noConnectors);
    m_chips = new QWidget(content);
    // The layout installs itself on m_chips, so no pointer is kept; showClaudePage reaches it
    // through layout().
    new FlowLayout(m_chips, 6);
    column->addWidget(m_chips);
    column->addStretch(1);
    return group(QStringLiteral("Your Claude connectors"),
                 QStringLiteral("Gmail, Calendar, Drive and the other connectors you set up in Claude, looked up "
                                "through Claude Code (read-only). No extra sign-in."),
                 content, this);
}

QWidget *MCPSourcesView::buildAddPage() {
    auto *page = new QWidget(this);
    m_addColumn = new QVBoxLayout(page);
    m_addColumn->setContentsMargins(0, 0, 0, 0);
    m_addColumn->setSpacing(18);
    // Made here but not yet placed: placeCustomForm puts it above or below the catalog.
    m_custom = new CustomServerForm(m_state, page);

    auto *catalog = new QWidget(page);
    // Maximum keeps the catalog from growing past its size hint, so spare height goes to the
    // stretch at the end of the page.
    catalog->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto *column = new QVBoxLayout(catalog);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    m_search = new QLineEdit(catalog);
    m_search->setPlaceholderText(QStringLiteral("Search services"));
    m_search->setAccessibleName(QStringLiteral("Search services"));
    m_search->setClearButtonEnabled(true);
    m_search->setMaximumWidth(260);
    // Only the state hears the search text. The section boxes below react to their models' row
    // signals, not to the field.
    connect(m_search, &QLineEdit::textChanged, m_state, &MCPSourcesState::setSearch);
    column->addWidget(m_search, 0, Qt::AlignLeft);
    for (CatalogSection *section : m_state->sections()) {
        auto *box = new QWidget(catalog);
        auto *sectionColumn = new QVBoxLayout(box);
        sectionColumn->setContentsMargins(0, 2, 0, 0);
        sectionColumn->setSpacing(6);
        sectionColumn->addWidget(
            toneText(section->category(), TextStyles::caption(QFont::DemiBold), NamedColor::SecondaryLabel, false, box));
        QPointer<MCPSourcesState> state(m_state);
        LazyRows *tiles = LazyRows::column(
            nullptr, CatalogListModel::IDRole, 0,
            [section, state](int row, QWidget *parent) -> QWidget * {
                const QModelIndex at = section->index(row, 0);
                // A copy, because the click handler below keeps the entry and may run long after
                // this row number has come to mean another service.
                const CatalogEntry entry = section->entry(row);
                return new CatalogTile(entry, at.data(CatalogListModel::BusyRole).toBool(),
                                       at.data(CatalogListModel::ViaClaudeRole).toBool(),
                                       [state, entry] {
                                           if (state)
                                               state->connectEntry(entry);
                                       },
                                       parent);
            },
            [section](QWidget *widget, int row) {
                const QModelIndex at = section->index(row, 0);
                // Only the two flags are refreshed. The entry and the click action stay as they
                // were made, so a tile serves one service for its whole life.
                static_cast<CatalogTile *>(widget)->setState(at.data(CatalogListModel::BusyRole).toBool(),
                                                             at.data(CatalogListModel::ViaClaudeRole).toBool());
            },
            box);
        // Wide enough for a service's whole name (Salesforce, incident.io) beside its logo.
        tiles->setGrid({.minCell = 250, .spacing = 8, .alignLeft = true});
        tiles->setModel(section);
        sectionColumn->addWidget(tiles);
        column->addWidget(box);
        // Boxes are appended in the order of sections(), so index n means the same category in
        // both lists; shownCategories relies on this.
        m_sectionBoxes.append(box);
        m_sectionTiles.append(tiles);
        // A section without rows loses its heading too. When the last row is removed, rowsRemoved
        // finds a count of 0 and hides the whole box. With the box as context, the connections end
        // when it is deleted.
        auto showSection = [box, section] { CardParts::setShown(box, section->rowCount() > 0); };
        connect(section, &QAbstractItemModel::rowsInserted, box, showSection);
        connect(section, &QAbstractItemModel::rowsRemoved, box, showSection);
        connect(section, &QAbstractItemModel::modelReset, box, showSection);
        connect(section, &QAbstractItemModel::layoutChanged, box, showSection);
        // No signal has reached the new connections yet, so the first state is set directly.
        box->setVisible(section->rowCount() > 0);
    }
    m_addColumn->addWidget(group(QStringLiteral("Popular"), popularSubtitle, catalog, page));
    m_addColumn->addStretch(1);
    return page;
}

// Moves the form only when its place is wrong. The column starts as catalog, stretch; without a
// hint the form goes in at 1, giving catalog, form, stretch. When a hint comes, it is taken out
// and put back at 0.
void MCPSourcesView::placeCustomForm() {
    // A hint (a service that needs the company's own address) brings the form above the catalog.
    const int wanted = m_state->custom().hint ? 0 : 1;
    // Gives -1 while the form is in no layout. That matches neither wanted index, so the first
    // call always inserts it.
    const int now = m_addColumn->indexOf(m_custom);
    if (now == wanted)
        return;
    m_addColumn->removeWidget(m_custom);
    m_addColumn->insertWidget(wanted, m_custom);
}

// During a scan the scanning text replaces the counts and the button is disabled, so a second scan
// cannot be started from it. Otherwise the text reads, for example, "3 in use · 5 found or added".
void MCPSourcesView::showHeader() {
    const bool scanning = m_model && m_model->servers()->scanningServers();
    CardParts::setShown(m_scanning, scanning);
    m_header->setText(scanning ? scanningText
                               : QStringLiteral("%1 in use · %2 found or added")
                                     .arg(m_state->inUseCount())
                                     .arg(m_state->foundCount()));
    m_scan->setEnabled(!scanning);
}

// With no message the text is emptied as well as the row hidden, so an old warning does not linger
// in the label.
void MCPSourcesView::showBanner() {
    const std::optional<QString> &message = m_state->message();
    m_bannerText->setText(message.value_or(QString()));
    CardParts::setShown(m_bannerRow, message.has_value());
}

// Sets titles, checked segment, page and stack height in one pass, for changes of tab and of
// counts alike.
void MCPSourcesView::showTabs() {
    segment(Tab::Connected)->setText(QStringLiteral("Connected · %1").arg(m_state->connectedCount()));
    segment(Tab::Claude)->setText(QStringLiteral("Claude connectors · %1").arg(m_state->claudeCount()));
    segment(Tab::Add)->setText(QStringLiteral("Add a source"));
    CardParts::setShown(segment(Tab::Claude), SourcesAndServers::claudeToolInstalled());
    const std::optional<Tab> selected = m_state->selectedSegment();
    if (selected) {
        // The group is exclusive, so checking this segment unchecks the previous one.
        segment(*selected)->setChecked(true);
    } else {
        // A stored Claude tab without the tool: no segment, no content.
        m_tabs->setExclusive(false);
        // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted while
        // all are cleared and then restored for the next click.
        for (QAbstractButton *button : m_tabs->buttons())
            button->setChecked(false);
        m_tabs->setExclusive(true);
    }
    // No selection is tested first, since the other branches read the optional's value.
    m_pages->setCurrentIndex(!selected                ? NoPage
                             : *selected == Tab::Claude ? ClaudePage
                             : *selected == Tab::Add    ? AddPage
                                                        : ConnectedPage);
    // The stack is as tall as the page shown, not as its tallest page.
    for (int n = 0; n < m_pages->count(); ++n) {
        // The stack takes the largest height hint among its pages but counts an Ignored one as
        // zero. With pages of 300, 120 and 900, showing the second gives 120.
        const QSizePolicy::Policy vertical = n == m_pages->currentIndex() ? QSizePolicy::Preferred : QSizePolicy::Ignored;
        m_pages->widget(n)->setSizePolicy(QSizePolicy::Preferred, vertical);
    }
    // Makes the outer layout ask the stack for its new height.
    m_pages->updateGeometry();
}

// The empty notice needs both groups without rows and no scan running; otherwise it would claim
// there is nothing while servers are still being looked for.
void MCPSourcesView::showConnectedPage() {
    const bool attention = m_state->attention()->rowCount() > 0;
    const bool connected = m_state->connected()->rowCount() > 0;
    CardParts::setShown(m_attentionGroup, attention);
    CardParts::setShown(m_connectedGroup, connected);
    CardParts::setShown(m_emptyBox, !attention && !connected && !m_model->servers()->scanningServers());
}

// Redraws the whole connectors page from the servers and the setting. It serves three signals and
// the constructor, so it must not depend on which of them called it.
void MCPSourcesView::showClaudePage() {
    if (!m_model)
        return;
    const SourcesAndServers *servers = m_model->servers();
    const bool use = m_model->settings()->useClaudeConnectors();
    {
        // Without the blocker, setChecked would emit toggled and send the value back into the
        // settings it was just read from.
        const QSignalBlocker quiet(m_useConnectors);
        m_useConnectors->setChecked(use);
    }
    const bool refreshing = servers->refreshingSources();
    // Spinner and refresh button take turns, so a refresh cannot be asked for here while one is
    // running.
    CardParts::setShown(m_refreshing, refreshing);
    CardParts::setShown(m_refresh, !refreshing);
    QList<MCPSource> connected;
    // Sources with another status get no chip, so the "No connectors found" note can show even
    // when the source list is not empty.
    for (const MCPSource &source : servers->sources())
        if (source.status == MCPSource::Status::Connected)
            connected.append(source);
    CardParts::setShown(m_noConnectors, use && connected.isEmpty() && !refreshing);
    CardParts::setShown(m_chips, use);
    // A handful of chips: rebuilt whole when the sources change.
    qDeleteAll(m_chips->findChildren<QPushButton *>(Qt::FindDirectChildrenOnly));
    // The old chips are already deleted at this point, so switching connectors off leaves none
    // behind.
    if (!use)
        return;
    for (const MCPSource &source : connected) {
        auto *chip = new ConnectorChip(source, m_chips);
        // Name and flag are copied for the click handler, which asks for the opposite of what the
        // chip was drawn with: a chip shown as on sends false.
        const QString name = source.name;
        const bool enabled = source.enabled;
        connect(chip, &QPushButton::clicked, this, [this, name, enabled] {
            if (m_model)
                m_model->servers()->setSource(name, !enabled);
        });
        m_chips->layout()->addWidget(chip);
    }
}

// The test of m_sheet keeps it to one sheet: a sheetChanged that arrives while one is open does
// nothing. The sheet deletes itself on closing, so m_sheet has to become null with it before
// another can open.
void MCPSourcesView::followSheet() {
    const bool open = m_state->sheet().entry.has_value();
    if (open && !m_sheet) {
        m_sheet = new TokenSheet(m_state, this);
        m_sheet->setAttribute(Qt::WA_DeleteOnClose);
        m_sheet->open();
    }
}

// Each show that finds no servers starts a scan; once some are known, showing the view again
// starts none.
void MCPSourcesView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // On show, not on every repaint: an empty list is looked for once.
    if (m_model && m_model->servers()->mcpServers().isEmpty())
        m_model->servers()->scanServers();
}

TokenSheet *MCPSourcesView::tokenSheet() const { return m_sheet; }

// The cast holds because the constructor puts only QPushButtons into the group, one for each of
// the three tabs.
QPushButton *MCPSourcesView::segment(Tab tab) const { return static_cast<QPushButton *>(m_tabs->button(int(tab))); }

// Gives null for the blank page, so a caller can tell "no content" from a real page.
QWidget *MCPSourcesView::currentPage() const { return m_pages->currentIndex() == NoPage ? nullptr : m_pages->currentWidget(); }

// Goes by the row widgets that exist now, not by the model, so the list can be shorter than the
// group's row count.
QList<ServerRow *> MCPSourcesView::rows(bool connected) const {
    QList<ServerRow *> out;
    for (QWidget *widget : (connected ? m_connectedRows : m_attentionRows)->liveWidgets())
        out.append(static_cast<ServerRow *>(widget));
    return out;
}

// Collects section by section in the order the sections were built; here too only tiles that exist
// now are included.
QList<CatalogTile *> MCPSourcesView::tiles() const {
    QList<CatalogTile *> out;
    for (const LazyRows *rows : m_sectionTiles)
        for (QWidget *widget : rows->liveWidgets())
            out.append(static_cast<CatalogTile *>(widget));
    return out;
}

// isHidden looks at the box's own flag, so the categories are right even while another tab is in
// front.
QStringList MCPSourcesView::shownCategories() const {
    QStringList out;
    for (qsizetype n = 0; n < m_sectionBoxes.size(); ++n)
        if (!m_sectionBoxes[n]->isHidden())
            out.append(m_state->sections()[n]->category());
    return out;
}

// Searches exactly as showClaudePage does when it deletes the chips, so the returned pointers are
// good only until its next run.
QList<QPushButton *> MCPSourcesView::connectorChips() const {
    return m_chips->findChildren<QPushButton *>(Qt::FindDirectChildrenOnly);
}

} // namespace doduvadiv::app
