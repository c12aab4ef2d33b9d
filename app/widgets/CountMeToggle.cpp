/*
 * Shows a check box with a help text under it and passes each change of the box on to UsageCount.
 */
#include "widgets/CountMeToggle.h"

#include "widgets/SettingsForm.h"
#include "telemetry/UsageCount.h"

#include <QCheckBox>
#include <QPointer>
#include <QVBoxLayout>

namespace doduvadiv::app {

CountMeToggle::CountMeToggle(UsageCount &usage, QWidget *parent)
    : QWidget(parent), m_toggle(new QCheckBox(label, this)) {
    setObjectName(QStringLiteral("countMeToggle"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    // Set before the connection below, so showing the stored consent does not count as a change.
    m_toggle->setChecked(UsageCount::enabled());
    column->addWidget(m_toggle, 0, Qt::AlignLeft);
    column->addWidget(helpText(explanation, this));
    // Guarded, as the usage object may be gone before this widget; a toggle then does nothing.
    QPointer<UsageCount> target(&usage);
    connect(m_toggle, &QCheckBox::toggled, this, [target](bool on) {
        if (target)
            target->setEnabled(on);
    });
}

} // namespace doduvadiv::app
