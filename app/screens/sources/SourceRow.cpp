#include "screens/sources/SourceRow.h"

#include "widgets/CardParts.h"
#include "widgets/Chip.h"
#include "widgets/TextStyles.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace doduvadiv::app {

namespace {
QString statusLabel(MCPSource::Status status) {
    switch (status) {
    case MCPSource::Status::Connected:
        return QStringLiteral("Connected");
    case MCPSource::Status::NeedsAuth:
        return QStringLiteral("Needs sign-in");
    case MCPSource::Status::Failed:
        return QStringLiteral("Failed");
    case MCPSource::Status::NotConfigured:
        return QStringLiteral("Not configured");
    case MCPSource::Status::Unknown:
        break;
    }
    return QStringLiteral("Unknown");
}
} // namespace

QString SourceRow::detail(const MCPSource &source) {
    if (source.status != MCPSource::Status::Connected)
        return statusLabel(source.status);
    return source.tools.size() == 1 ? QStringLiteral("1 read-only tool")
                                    : QStringLiteral("%1 read-only tools").arg(source.tools.size());
}

SourceRow::SourceRow(const MCPSource &source, std::function<void(bool)> toggle, QWidget *parent)
    : QWidget(parent), m_name(source.name) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(10);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(CardParts::line(source.displayName(), TextStyles::body(), NamedColors::color(NamedColor::Label, palette()), this));
    texts->addWidget(CardParts::line(detail(source), TextStyles::caption(),
                                     NamedColors::color(NamedColor::SecondaryLabel, palette()), this));
    row->addLayout(texts, 1);
    if (toggle) {
        m_switch = new QCheckBox(this);
        m_switch->setChecked(source.enabled);
        m_switch->setAccessibleName(source.displayName());
        connect(m_switch, &QCheckBox::toggled, this, [toggle = std::move(toggle)](bool on) { toggle(on); });
        row->addWidget(m_switch);
    } else {
        const bool connected = source.status == MCPSource::Status::Connected;
        row->addWidget(new Chip(statusLabel(source.status),
                                NamedColors::color(connected ? NamedColor::Green : NamedColor::Orange, palette()),
                                std::nullopt, this));
    }
}

} // namespace doduvadiv::app
