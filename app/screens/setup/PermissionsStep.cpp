#include "screens/setup/PermissionsStep.h"

#include "model/AppModel.h"
#include "widgets/SetupParts.h"
#include "screens/setup/StepHeader.h"
#include "widgets/TextStyles.h"

#include <QCheckBox>
#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace doduvadiv::app {

PermissionsStep::PermissionsStep(AppModel &model, QWidget *parent)
    : QWidget(parent), m_model(&model), m_allow(new QPushButton(allowTitle, this)), m_line(new ProblemLine(this)),
      m_autoStart(new QCheckBox(autoStartTitle, this)) {
    SetupParts::makeProminent(m_allow);
    // As wide as its title: without a result beside it, it would take the whole row.
    m_allow->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(new StepHeader(title, subtitle, this));
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(m_allow, 0, Qt::AlignVCenter);
    row->addWidget(m_line, 1, Qt::AlignVCenter);
    column->addLayout(row);
    column->addWidget(SetupParts::caption(permissionHelp, this));
    column->addSpacing(8);
    column->addWidget(m_autoStart);
    column->addWidget(new ToneLabel(whereText, TextStyles::callout(), NamedColor::SecondaryLabel, this));
    column->addStretch(1);

    m_autoStart->setChecked(model.settings()->autoDetect());
    connect(m_autoStart, &QCheckBox::toggled, this, [this](bool on) {
        if (m_model && m_model->settings()->autoDetect() != on)
            m_model->settings()->setAutoDetect(on);
    });
    connect(model.settings(), &AppSettings::autoDetectChanged, this, [this] {
        if (m_model)
            m_autoStart->setChecked(m_model->settings()->autoDetect());
    });
    connect(m_allow, &QPushButton::clicked, this, &PermissionsStep::test);
}

void PermissionsStep::test() {
    if (!m_model || m_checking)
        return;
    // The last outcome stays in view while the new check runs.
    m_checking = true;
    refresh();
    QCoro::connect(m_model->live()->testAudioAccess(), this, [this](std::optional<QString> problem) {
        m_checking = false;
        m_ok = !problem.has_value();
        m_result = problem.value_or(allowed);
        refresh();
        Q_EMIT checked();
    });
}

void PermissionsStep::refresh() {
    m_allow->setText(m_checking ? askingTitle : allowTitle);
    m_allow->setEnabled(!m_checking);
    if (!m_result)
        m_line->clear();
    else if (m_ok)
        m_line->showSuccess(*m_result);
    else
        m_line->showProblem(*m_result);
}

} // namespace doduvadiv::app
