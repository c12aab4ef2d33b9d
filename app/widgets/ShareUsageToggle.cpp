/*
 * Puts the consent checkbox above its explanation and passes each later toggle to the Analytics
 * object, which must outlive this widget.
 */
#include "widgets/ShareUsageToggle.h"

#include "widgets/SettingsForm.h"
#include "telemetry/Analytics.h"

#include <QCheckBox>
#include <QVBoxLayout>

namespace doduvadiv::app {

ShareUsageToggle::ShareUsageToggle(Analytics &analytics, QWidget *parent)
    : QWidget(parent), m_toggle(new QCheckBox(label, this)) {
    setObjectName(QStringLiteral("shareUsageToggle"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    // Set before the connection below, so showing the stored consent does not write it back
    // through setEnabled.
    m_toggle->setChecked(Analytics::enabled());
    column->addWidget(m_toggle, 0, Qt::AlignLeft);
    column->addWidget(helpText(explanation, this));
    connect(m_toggle, &QCheckBox::toggled, this, [&analytics](bool on) { analytics.setEnabled(on); });
}

} // namespace doduvadiv::app
