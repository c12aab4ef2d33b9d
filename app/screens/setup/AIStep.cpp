#include "screens/setup/AIStep.h"

#include "model/AppModel.h"
#include "screens/setup/StepHeader.h"

#include <QVBoxLayout>

namespace doduvadiv::app {

AIStep::AIStep(AppModel &model, QWidget *parent) : QWidget(parent), m_model(&model) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(new StepHeader(title, subtitle, this));
}

void AIStep::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (m_model && !m_model->providers()->provider())
        m_model->providers()->setProvider(AIProvider(AIProvider::Hosted));
}

} // namespace doduvadiv::app
