#include "screens/setup/ProfileStep.h"

#include "model/AppModel.h"
#include "widgets/SetupParts.h"
#include "screens/setup/StepHeader.h"
#include "widgets/ProfileFields.h"
#include "widgets/TextStyles.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

namespace doduvadiv::app {

ProfileStep::ProfileStep(AppModel &model, const ScreenTable &screens, QWidget *parent)
    : QWidget(parent), m_model(&model), m_name(new QLineEdit(this)), m_role(new QLineEdit(this)) {
    m_name->setObjectName(QStringLiteral("name"));
    m_role->setObjectName(QStringLiteral("role"));
    m_role->setPlaceholderText(rolePlaceholder);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(new StepHeader(title, subtitle, this));

    auto *fields = new QGroupBox(this);
    auto *form = new QFormLayout(fields);
    form->addRow(QStringLiteral("Name"), m_name);
    form->addRow(QStringLiteral("Role"), m_role);
    column->addWidget(fields);
    auto *section = new QGroupBox(QStringLiteral("Answer mode"), this);
    auto *inside = new QVBoxLayout(section);
    m_answerMode = screens.answerModeToggle(model, section);
    inside->addWidget(m_answerMode);
    column->addWidget(section);
    column->addStretch(1);

    bindProfileFields(m_name, m_role, model.data());
}


} // namespace doduvadiv::app
