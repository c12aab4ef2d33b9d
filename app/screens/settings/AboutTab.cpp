#include "screens/settings/AboutTab.h"

#include "screens/settings/LabelledRow.h"

#include "model/AppModel.h"
#include "model/settings/AppVersion.h"
#include "model/settings/SupportAddresses.h"
#include "widgets/TextStyles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace doduvadiv::app {

AboutTab::AboutTab(AppModel &model, QWidget *parent) : SettingsForm(parent), m_model(&model) {
    const bool demo = model.services().demo;

    FormSection *about = addSection(QStringLiteral("About"));
    auto *version = new QLabel(AppVersion::label(demo), this);
    version->setObjectName(QStringLiteral("version"));
    version->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    about->addRow(labelledRow(QStringLiteral("Version"), version, this));
    const QString warning = copyWarning(AppVersion::isInstalledCopy(), demo, AppVersion::programDirectory());
    if (!warning.isEmpty()) {
        QLabel *line = toneText(warning, TextStyles::caption(), NamedColor::Orange, true, this);
        line->setObjectName(QStringLiteral("copyWarning"));
        about->addRow(line);
    }
    // The update buttons join this row with the updater.
    auto *feedback = new QPushButton(QStringLiteral("Send Feedback…"), this);
    feedback->setObjectName(QStringLiteral("feedback"));
    feedback->setToolTip(QStringLiteral("Writes an email to ") + SupportAddresses::email +
                         QStringLiteral(" with your version filled in"));
    connect(feedback, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->services().openURL(SupportAddresses::feedbackURL());
    });
    about->addRow(leadingRow(feedback, this));
    auto *releases = new QPushButton(QStringLiteral("Releases and what's new"), this);
    releases->setObjectName(QStringLiteral("releases"));
    releases->setFlat(true);
    releases->setCursor(Qt::PointingHandCursor);
    QPalette link = releases->palette();
    link.setColor(QPalette::ButtonText, NamedColors::color(NamedColor::Link, link));
    releases->setPalette(link);
    connect(releases, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->services().openURL(QUrl(SupportAddresses::releaseNotes));
    });
    about->addRow(leadingRow(releases, this));
    // The two counting switches join "About" with usage counting; "Admin" with its statistics view.

    // The sync settings join "Data" with cloud sync.
    FormSection *data = addSection(QStringLiteral("Data"));
    const QString folder = model.folder();
    auto *stored = new QLabel(folder, this);
    stored->setObjectName(QStringLiteral("stored"));
    stored->setTextInteractionFlags(Qt::TextSelectableByMouse);
    data->addRow(labelledRow(QStringLiteral("Stored on this computer"), stored, this));
    auto *show = new QPushButton(QStringLiteral("Show in Files"), this);
    show->setObjectName(QStringLiteral("showInFiles"));
    connect(show, &QPushButton::clicked, this, [this, folder] {
        if (m_model)
            m_model->services().openURL(QUrl::fromLocalFile(folder));
    });
    data->addRow(leadingRow(show, this));
}

QString AboutTab::copyWarning(bool installed, bool demo, const QString &programDirectory) {
    if (installed || demo)
        return {};
    return notInstalled + programDirectory;
}

} // namespace doduvadiv::app
