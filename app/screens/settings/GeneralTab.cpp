/*
 * Builds the page section by section, in the order shown, all in the constructor. The account,
 * language, sync and support parts are widgets with their own logic that get the model or just the
 * services they need. What is put together here is the name and role form, bound to the user's
 * profile, and the row that opens the setup guide again.
 */
#include "screens/settings/GeneralTab.h"

#include "screens/settings/LanguageSettings.h"
#include "screens/settings/SupportSection.h"
#include "screens/settings/SyncSettings.h"

#include "base/AppPaths.h"
#include "model/AppModel.h"
#include "widgets/ProfileFields.h"
#include "widgets/TextStyles.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace doduvadiv::app {

GeneralTab::GeneralTab(AppModel &model, const ScreenTable &screens, QWidget *parent)
    : SettingsForm(parent), m_model(&model) {
    // Comes from the screen table as a plain QWidget, so this code doesn't depend on its type.
    m_account = screens.accountSignIn(model, this);
    addSection(QStringLiteral("Account"))->addRow(m_account);

    FormSection *about = addSection(QStringLiteral("About you"));
    auto *fields = new QWidget(about);
    auto *grid = new QFormLayout(fields);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_name = new QLineEdit(fields);
    m_name->setObjectName(QStringLiteral("name"));
    m_role = new QLineEdit(fields);
    m_role->setObjectName(QStringLiteral("role"));
    m_role->setPlaceholderText(rolePlaceholder);
    grid->addRow(QStringLiteral("Name"), m_name);
    grid->addRow(QStringLiteral("Role"), m_role);
    about->addRow(fields);
    about->addRow(helpText(roleHelp));
    // Needs both fields to exist; from here on the binding, not this class, moves text between
    // them and the model's data.
    bindProfileFields(m_name, m_role, model.data());

    addSection(QStringLiteral("Language"))->addRow(new LanguageSettings(model, this));

    // Whether a meeting is live is passed as a function, so it is asked at the moment it matters
    // and not fixed when the tab is built.
    addSection(QStringLiteral("Sync"))
        ->addRow(new SyncSettings({.sync = model.sync(),
                                   .settings = model.settings(),
                                   .meetingIsLive = [live = model.live()] { return live->isActive(); },
                                   .dataRoot = AppPaths::rootDirectory(),
                                   .askFolder = {}},
                                  this));

    FormSection *setup = addSection(QStringLiteral("Setup"));
    auto *row = new QWidget(setup);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(toneText(setupTitle, TextStyles::callout(QFont::Medium), NamedColor::Label, false, row));
    texts->addWidget(helpText(setupHelp, row));
    // The stretch of 1 gives the texts the spare width and leaves the button at its natural size.
    line->addLayout(texts, 1);
    m_runSetup = symbolButton(QStringLiteral("arrow.counterclockwise"), QStringLiteral("Run setup again"), row);
    m_runSetup->setObjectName(QStringLiteral("runSetup"));
    line->addWidget(m_runSetup, 0, Qt::AlignVCenter);
    setup->addRow(row);
    // The model is held weakly, so a click after it is gone does nothing.
    connect(m_runSetup, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            m_model->setupWindow().show(true);
    });

    addWidget(new SupportSection(model.services().openURL, this));
}

} // namespace doduvadiv::app
