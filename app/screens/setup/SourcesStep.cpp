#include "screens/setup/SourcesStep.h"

#include "model/AppModel.h"
#include "screens/setup/SetupParts.h"
#include "screens/setup/StepHeader.h"
#include "screens/sources/SourceRow.h"
#include "widgets/BusyIndicator.h"
#include "widgets/Chip.h"
#include "widgets/FlowLayout.h"
#include "widgets/TextStyles.h"

#include "llm/CursorCLI.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace doduvadiv::app {

namespace {
bool connected(const MCPSource &source) { return source.status == MCPSource::Status::Connected; }
} // namespace

ClaudeSourcesList::ClaudeSourcesList(AppModel &model, QWidget *parent)
    : QWidget(parent), m_model(&model), m_busy(new BusyIndicator(12, this)),
      m_status(new ToneLabel(QString(), TextStyles::callout(), NamedColor::SecondaryLabel, this)),
      m_refresh(new QPushButton(QStringLiteral("Refresh"), this)), m_rowsColumn(new QVBoxLayout),
      m_more(SetupParts::caption(QString(), this)) {
    m_status->setWordWrap(false);
    m_refresh->setIcon(QIcon(SetupParts::symbol(QStringLiteral("arrow.clockwise"), 14,
                                                NamedColors::color(NamedColor::Label, palette()), devicePixelRatioF())));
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
    column->addStretch(1);

    SourcesAndServers *servers = model.servers();
    connect(m_refresh, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->servers()->refreshSources();
    });
    connect(servers, &SourcesAndServers::sourcesChanged, this, &ClaudeSourcesList::update);
    connect(servers, &SourcesAndServers::refreshingSourcesChanged, this, &ClaudeSourcesList::update);
    update();
}

QLabel *ClaudeSourcesList::statusText() const { return m_status; }
QLabel *ClaudeSourcesList::moreCaption() const { return m_more; }

QList<SourceRow *> ClaudeSourcesList::rows() const {
    QList<SourceRow *> out;
    for (const QString &name : m_order)
        out << m_rows.value(name);
    return out;
}

void ClaudeSourcesList::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // The model ignores a request while one runs.
    if (m_model && m_model->servers()->sources().isEmpty())
        m_model->servers()->refreshSources();
}

void ClaudeSourcesList::update() {
    if (!m_model)
        return;
    const SourcesAndServers *servers = m_model->servers();
    const bool refreshing = servers->refreshingSources();
    qsizetype inUse = 0;
    qsizetype notConnected = 0;
    QList<QString> order;
    // Rows are kept by name, so a switch being pressed is not rebuilt under the pointer.
    QHash<QString, SourceRow *> kept;
    for (const MCPSource &source : servers->sources()) {
        if (!connected(source)) {
            ++notConnected;
            continue;
        }
        inUse += source.enabled ? 1 : 0;
        if (kept.contains(source.name))
            continue; // the first of a name
        SourceRow *row = m_rows.take(source.name);
        if (row && row->toggle()->isChecked() != source.enabled) {
            delete row;
            row = nullptr;
        }
        if (!row) {
            const QString name = source.name;
            row = new SourceRow(source, [this, name](bool on) {
                if (m_model)
                    m_model->servers()->setSource(name, on);
            }, this);
        }
        kept.insert(source.name, row);
        order << source.name;
    }
    qDeleteAll(m_rows);
    m_rows = kept;
    m_order = order;
    for (const QString &name : m_order) {
        // Taken out and put back at the end: the layout follows the list's order.
        m_rowsColumn->removeWidget(m_rows.value(name));
        m_rowsColumn->addWidget(m_rows.value(name));
        m_rows.value(name)->show();
    }
    m_busy->setVisible(refreshing);
    m_status->setText(refreshing ? readingText : QStringLiteral("%1 in use").arg(inUse));
    m_refresh->setEnabled(!refreshing);
    m_more->setText(QStringLiteral("%1 more need signing in. Connect them in Claude, then press Refresh.").arg(notConnected));
    m_more->setVisible(notConnected > 0);
}

CursorSourcesInfo::CursorSourcesInfo(QWidget *parent) : QWidget(parent), m_names(CursorCLI::configuredServers()) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new ToneLabel(explanation, TextStyles::callout(), NamedColor::Label, this));
    if (m_names.isEmpty()) {
        column->addWidget(new ToneLabel(noServers, TextStyles::body(), NamedColor::SecondaryLabel, this));
        column->addStretch(1);
        return;
    }
    auto *chips = new QWidget(this);
    auto *flow = new FlowLayout(chips, 6);
    for (const QString &name : m_names)
        flow->addWidget(new Chip(name, NamedColors::color(NamedColor::SecondaryLabel, palette()),
                                 QStringLiteral("server.rack"), chips));
    column->addWidget(chips);
    column->addStretch(1);
}

SourcesStep::SourcesStep(AppModel &model, QWidget *parent) : QWidget(parent), m_model(&model) {
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(14);
    m_column->addWidget(new StepHeader(title, subtitle, this));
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
    if (kind == m_bodyKind)
        return;
    m_bodyKind = kind;
    delete m_body.data();
    if (kind == 0)
        m_body = new CursorSourcesInfo(this);
    else if (kind == 1)
        m_body = new ClaudeSourcesList(*m_model, this);
    else
        m_body = nullptr; // the compact server manager comes with the sources screens
    if (m_body) {
        m_column->insertWidget(1, m_body);
        m_body->show();
    }
}

} // namespace doduvadiv::app
