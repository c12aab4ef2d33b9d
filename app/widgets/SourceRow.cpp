/*
 * Builds and updates one row: logo, two lines of text and, at the end, either a switch or a status
 * chip. Whether a toggle function is passed to the constructor decides which, for the life of the
 * row. detail() and statusText() turn a source's state into text, and setSource() puts a new state
 * into the row. The stored name and the logo stay as first built, so setSource() must be given the
 * same source. On a palette change tint() recolours the two texts.
 */
#include "widgets/SourceRow.h"

#include "widgets/CardParts.h"
#include "widgets/Chip.h"
#include "widgets/LogoView.h"
#include "widgets/TextStyles.h"

#include "mcp/BrandLogos.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace doduvadiv::app {

QString SourceRow::statusText(MCPSource::Status status) {
    switch (status) {
    case MCPSource::Status::NeedsAuth: return QStringLiteral("Needs sign-in");
    case MCPSource::Status::Failed: return QStringLiteral("Failed to connect");
    case MCPSource::Status::NotConfigured: return QStringLiteral("Not configured");
    case MCPSource::Status::Connected:
    case MCPSource::Status::Unknown: break;
    }
    return QStringLiteral("Unknown");
}

QString SourceRow::detail(const MCPSource &source) {
    // Connection is tested first, so a source that is switched on but failed still shows its raw
    // name. Connected and on with three tools, it reads "3 read-only tools".
    if (source.status != MCPSource::Status::Connected)
        return source.name;
    if (source.enabled)
        return source.tools.isEmpty() ? QStringLiteral("No read-only tools found")
                                      : QStringLiteral("%1 read-only tools").arg(source.tools.size());
    if (SourceCatalog::isKnowledgeSource(source.name))
        return QStringLiteral("Recommended for hints");
    return source.name;
}

SourceRow::SourceRow(const MCPSource &source, std::function<void(bool)> toggle, QWidget *parent)
    : QWidget(parent), m_name(source.name) {
    auto *row = m_row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(12);
    m_logo = new LogoView(LogoKey::name(source.name), source.displayName(), 30, this);
    row->addWidget(m_logo, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = CardParts::line(source.displayName(), TextStyles::body(QFont::Medium), NamedColors::color(NamedColor::Label, palette()), this);
    m_detail = CardParts::line(detail(source), TextStyles::caption(),
                               NamedColors::color(NamedColor::SecondaryLabel, palette()), this);
    texts->addWidget(m_title);
    texts->addWidget(m_detail);
    row->addLayout(texts, 1);
    if (toggle) {
        m_switch = new QCheckBox(this);
        // Set before connecting, so the starting state does not call toggle.
        m_switch->setChecked(source.enabled);
        m_switch->setAccessibleName(source.displayName());
        connect(m_switch, &QCheckBox::toggled, this, [toggle = std::move(toggle)](bool on) { toggle(on); });
        row->addWidget(m_switch);
    } else {
        // With no switch, setSource goes on to build the first chip.
        setSource(source);
    }
}

void SourceRow::setSource(const MCPSource &source) {
    m_title->setText(source.displayName());
    m_detail->setText(detail(source));
    if (m_switch) {
        // setChecked would otherwise emit toggled and pass this update on as if the user had made
        // it.
        const QSignalBlocker quiet(m_switch);
        m_switch->setChecked(source.enabled);
        m_switch->setAccessibleName(source.displayName());
        return;
    }
    const bool failed = source.status == MCPSource::Status::Failed;
    // Null on the first call, which delete accepts. Deleting the old chip also takes it out of the
    // layout, so the new one takes its place at the end.
    delete m_chip;
    m_chip = new Chip(statusText(source.status),
                      NamedColors::color(failed ? NamedColor::Red : NamedColor::Orange, palette()), std::nullopt, this);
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
        // An unchanged colour skips setPalette and the change event it sends.
        if (label->palette().color(QPalette::WindowText) == wanted)
            continue;
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, wanted);
        label->setPalette(p);
    }
}

} // namespace doduvadiv::app
