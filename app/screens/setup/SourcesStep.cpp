/*
 * Shows the sources step for the chosen back end. SourcesStep picks one of three bodies and swaps
 * it when the provider changes. In ClaudeSourcesList a filtering proxy over SourceListModel drives
 * the row widgets, so that m_rowWidgets matches the connected sources row for row, while the
 * servers object's signals redraw the status line and the captions. A row's switch and the Refresh
 * button only pass a request to the servers object; the widgets change when signals arrive.
 */
#include "screens/setup/SourcesStep.h"

#include "model/AppModel.h"
#include "model/sources/SourceListModel.h"
#include "widgets/CursorSourcesInfo.h"
#include "widgets/SetupParts.h"
#include "screens/setup/StepHeader.h"
#include "widgets/SourceRow.h"
#include "widgets/BusyIndicator.h"
#include "widgets/TextStyles.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QVBoxLayout>

namespace doduvadiv::app {

namespace {
bool connected(const MCPSource &source) { return source.status == MCPSource::Status::Connected; }
} // namespace

ClaudeSourcesList::ClaudeSourcesList(AppModel &model, QWidget *parent)
    : QWidget(parent), m_model(&model), m_busy(new BusyIndicator(12, this)),
      m_status(new ToneLabel(QString(), TextStyles::callout(), NamedColor::SecondaryLabel, this)),
      m_refresh(new QPushButton(QStringLiteral("Refresh"), this)), m_rowsColumn(new QVBoxLayout),
      m_list(new SourceListModel(model.servers(), this)), m_connected(new QSortFilterProxyModel(this)),
      m_more(SetupParts::caption(QString(), this)), m_none(SetupParts::caption(noneText, this)) {
    m_status->setWordWrap(false);
    tintRefresh();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *statusRow = new QHBoxLayout;
    statusRow->setSpacing(6);
    statusRow->addWidget(m_busy, 0, Qt::AlignVCenter);
    statusRow->addWidget(m_status, 0, Qt::AlignVCenter);
    statusRow->addStretch(1);
    statusRow->addWidget(m_refresh, 0, Qt::AlignVCenter);
    column->addLayout(statusRow);
    m_rowsColumn->setSpacing(0);
    column->addLayout(m_rowsColumn);
    column->addWidget(m_more);
    column->addWidget(m_none);
    column->addStretch(1);

    m_connected->setSourceModel(m_list);
    m_connected->setFilterRole(SourceListModel::ConnectedRole);
    // The proxy compares the role's value as a string, and QVariant turns a true bool into "true".
    m_connected->setFilterFixedString(QStringLiteral("true"));
    // Insertion is handled after the fact because insertRows() reads the new rows from the proxy.
    // Removal needs only the row numbers, so it can run while the rows still exist.
    connect(m_connected, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) { insertRows(first, last); });
    connect(m_connected, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex &, int first, int last) { removeRows(first, last); });
    connect(m_connected, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &from, const QModelIndex &to) { changeRows(from.row(), to.row()); });
    // A reset, a new layout or a move gives no simple range to patch, so the widgets are all made
    // again.
    connect(m_connected, &QAbstractItemModel::modelReset, this, &ClaudeSourcesList::resetRows);
    connect(m_connected, &QAbstractItemModel::layoutChanged, this, &ClaudeSourcesList::resetRows);
    connect(m_connected, &QAbstractItemModel::rowsMoved, this, &ClaudeSourcesList::resetRows);
    // Rows the list held before the connections above sent no signal here, so they are drawn once
    // by hand.
    resetRows();

    SourcesAndServers *servers = model.servers();
    connect(m_refresh, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->servers()->refreshSources();
    });
    connect(servers, &SourcesAndServers::sourcesChanged, this, &ClaudeSourcesList::updateStatus);
    connect(servers, &SourcesAndServers::refreshingSourcesChanged, this, &ClaudeSourcesList::updateStatus);
    updateStatus();
}

QLabel *ClaudeSourcesList::statusText() const { return m_status; }
QLabel *ClaudeSourcesList::moreCaption() const { return m_more; }
QLabel *ClaudeSourcesList::noneCaption() const {
    return m_none;
}

void ClaudeSourcesList::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // The model ignores a request while one runs.
    if (m_model && m_model->servers()->sources().isEmpty())
        m_model->servers()->refreshSources();
}

void ClaudeSourcesList::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    // The icon is a pixmap painted in one colour, so it has to be painted again when the
    // appearance changes.
    if (event->type() == QEvent::PaletteChange)
        tintRefresh();
}

void ClaudeSourcesList::tintRefresh() {
    m_refresh->setIcon(QIcon(SetupParts::symbol(QStringLiteral("arrow.clockwise"), 14,
                                                NamedColors::color(NamedColor::Label, palette()), devicePixelRatioF())));
}

void ClaudeSourcesList::insertRows(int first, int last) {
    for (int row = first; row <= last; ++row) {
        // A proxy row is not a list row: with sources 0 and 2 connected out of three, proxy row 1
        // maps to list row 2.
        const MCPSource &source = m_list->source(m_connected->mapToSource(m_connected->index(row, 0)).row());
        // The switch's callback keeps the name, since row numbers shift as other sources come and
        // go.
        const QString name = source.name;
        auto *widget = new SourceRow(source, [this, name](bool on) {
            if (m_model)
                m_model->servers()->setSource(name, on);
        }, this);
        // Rows go in from low to high, so each one's number is its final index in both the widget
        // list and the layout.
        m_rowWidgets.insert(row, widget);
        m_rowsColumn->insertWidget(row, widget);
        // A child added to a parent that is already visible stays hidden until it is shown.
        widget->show();
    }
}

void ClaudeSourcesList::removeRows(int first, int last) {
    // From the last row down, so the numbers of the rows still to go do not shift: removing 1 to 2
    // takes row 2, then row 1.
    for (int row = last; row >= first; --row) {
        SourceRow *widget = m_rowWidgets.takeAt(row);
        m_rowsColumn->removeWidget(widget);
        // Deletion waits for the event loop, so the row is hidden now to disappear at once.
        widget->hide();
        // Later: the row may be the one whose switch is being pressed.
        widget->deleteLater();
    }
}

void ClaudeSourcesList::changeRows(int first, int last) {
    // The second bound keeps the index inside the widget list if the change covers rows that have
    // no widget.
    for (int row = first; row <= last && row < m_rowWidgets.size(); ++row)
        m_rowWidgets[row]->setSource(m_list->source(m_connected->mapToSource(m_connected->index(row, 0)).row()));
}

void ClaudeSourcesList::resetRows() {
    // The old rows are counted from the widgets, because the proxy already holds the new content
    // by now.
    if (!m_rowWidgets.isEmpty())
        removeRows(0, int(m_rowWidgets.size()) - 1);
    if (const int count = m_connected->rowCount(); count > 0)
        insertRows(0, count - 1);
}

void ClaudeSourcesList::updateStatus() {
    if (!m_model)
        return;
    const SourcesAndServers *servers = m_model->servers();
    const bool refreshing = servers->refreshingSources();
    qsizetype inUse = 0;
    qsizetype notConnected = 0;
    // A source that is connected but switched off counts in neither total. With two on, one off
    // and one not connected, the texts say "2 in use" and "1 more need signing in".
    for (const MCPSource &source : servers->sources()) {
        if (!connected(source))
            ++notConnected;
        else if (source.enabled)
            ++inUse;
    }
    m_busy->setVisible(refreshing);
    m_status->setText(refreshing ? readingText : QStringLiteral("%1 in use").arg(inUse));
    m_refresh->setEnabled(!refreshing);
    m_more->setText(QStringLiteral("%1 more need signing in. Connect them in Claude, then press Refresh.").arg(notConnected));
    m_more->setVisible(notConnected > 0);
    // Without a word, an empty list looks like a fault.
    m_none->setVisible(!refreshing && servers->sources().isEmpty());
}

SourcesStep::SourcesStep(AppModel &model, const ScreenTable &screens, QWidget *parent)
    : QWidget(parent), m_model(&model), m_screens(screens) {
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(14);
    m_column->addWidget(new StepHeader(title, subtitle, this));
    // The stretch is added before any body exists; rebuild() then inserts the body at index 1,
    // between the header and this stretch.
    m_column->addStretch(1);
    connect(model.providers(), &ProviderSettings::providerChanged, this, &SourcesStep::rebuild);
    rebuild();
}

void SourcesStep::rebuild() {
    if (!m_model)
        return;
    const std::optional<AIProvider> provider = m_model->providers()->provider();
    // 0: Cursor's servers, 1: the coding assistant's sources, 2: the server manager.
    const int kind = provider && provider->value() == AIProvider::Cursor       ? 0
                     : provider && provider->value() == AIProvider::ClaudeCode ? 1
                                                                               : 2;
    // A provider change within the same kind keeps the body and what it shows. No provider counts
    // as kind 2, and m_bodyKind starts at -1, which matches no kind, so the first call builds a
    // body.
    if (kind == m_bodyKind)
        return;
    m_bodyKind = kind;
    // The old body goes first, which also takes it out of the column and leaves index 1 free for
    // the new one.
    delete m_body.data();
    if (kind == 0)
        m_body = new CursorSourcesInfo(this);
    else if (kind == 1)
        m_body = new ClaudeSourcesList(*m_model, this);
    else
        m_body = m_screens.mcpSources(*m_model, true, this);
    // Without a body the step shows its header alone.
    if (m_body) {
        m_column->insertWidget(1, m_body);
        m_body->show();
    }
}

} // namespace doduvadiv::app
