/*
 * Shows one source as a row: its name above a detail text, followed by either a switch or a status
 * chip. The constructor settles which of the two it is by whether a toggle callback was given, and
 * setSource later refreshes the same row in place. The detail text and the chip both take their
 * wording from statusLabel. A palette change goes through changeEvent to tint, which recolours the
 * two texts.
 */
#include "screens/sources/SourceRow.h"

#include "widgets/CardParts.h"
#include "widgets/Chip.h"
#include "widgets/TextStyles.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QSignalBlocker>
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
    // Unknown breaks out to here and there is no default case, so a compiler can warn when a new
    // status has no label.
    return QStringLiteral("Unknown");
}
} // namespace

// Tools are counted only for a connected source: 1 tool gives the singular text, while 0 and 3
// give "0 read-only tools" and "3 read-only tools".
QString SourceRow::detail(const MCPSource &source) {
    if (source.status != MCPSource::Status::Connected)
        return statusLabel(source.status);
    return source.tools.size() == 1 ? QStringLiteral("1 read-only tool")
                                    : QStringLiteral("%1 read-only tools").arg(source.tools.size());
}

SourceRow::SourceRow(const MCPSource &source, std::function<void(bool)> toggle, QWidget *parent)
    : QWidget(parent), m_name(source.name) {
    auto *row = m_row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(10);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    m_title = CardParts::line(source.displayName(), TextStyles::body(), NamedColors::color(NamedColor::Label, palette()), this);
    m_detail = CardParts::line(detail(source), TextStyles::caption(),
                               NamedColors::color(NamedColor::SecondaryLabel, palette()), this);
    texts->addWidget(m_title);
    texts->addWidget(m_detail);
    row->addLayout(texts, 1);
    if (toggle) {
        m_switch = new QCheckBox(this);
        // Set before the signal is connected, so showing the stored state does not call the
        // callback.
        m_switch->setChecked(source.enabled);
        m_switch->setAccessibleName(source.displayName());
        connect(m_switch, &QCheckBox::toggled, this, [toggle = std::move(toggle)](bool on) { toggle(on); });
        row->addWidget(m_switch);
    } else {
        setSource(source);
    }
}

void SourceRow::setSource(const MCPSource &source) {
    m_title->setText(source.displayName());
    m_detail->setText(detail(source));
    if (m_switch) {
        // Without the block, a refresh would come back through toggled as if the user had flipped
        // the switch.
        const QSignalBlocker quiet(m_switch);
        m_switch->setChecked(source.enabled);
        m_switch->setAccessibleName(source.displayName());
        return;
    }
    const bool connected = source.status == MCPSource::Status::Connected;
    // The chip is replaced, not updated; deleting the old one also takes it out of the row's
    // layout.
    delete m_chip;
    m_chip = new Chip(statusLabel(source.status),
                      NamedColors::color(connected ? NamedColor::Green : NamedColor::Orange, palette()), std::nullopt, this);
    m_row->addWidget(m_chip);
}

void SourceRow::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        tint();
}

// The texts' colours follow the appearance (light or dark).
void SourceRow::tint() {
    for (const auto &[label, tone] : {std::pair{m_title, NamedColor::Label}, std::pair{m_detail, NamedColor::SecondaryLabel}}) {
        const QColor wanted = NamedColors::color(tone, palette());
        // A label that already has the wanted colour is skipped, which spares it a palette change
        // and a repaint.
        if (label->palette().color(QPalette::WindowText) == wanted)
            continue;
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, wanted);
        label->setPalette(p);
    }
}

} // namespace doduvadiv::app
