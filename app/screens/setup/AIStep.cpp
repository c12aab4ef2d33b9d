#include "screens/setup/AIStep.h"

#include "model/AppModel.h"
#include "screens/setup/AIProviderPicker.h"
#include "screens/setup/StepHeader.h"

#include <QVBoxLayout>

namespace doduvadiv::app {

AIStep::AIStep(AppModel &model, const ScreenTable &screens, QWidget *parent) : QWidget(parent), m_model(&model) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(new StepHeader(title, subtitle, this));
    // Chosen before the picker is built, so it starts on that choice (its show comes before the step's).
    chooseDefault();
    // The picker does the choosing, the key and the check; the step adds nothing inside it.
    m_picker = new AIProviderPicker(model, screens, this);
    column->addWidget(m_picker);
    column->addStretch(1);
}

void AIStep::chooseDefault() {
    if (m_model && !m_model->providers()->provider())
        m_model->providers()->setProvider(AIProvider(AIProvider::Hosted));
}

void AIStep::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    chooseDefault();
}

} // namespace doduvadiv::app
