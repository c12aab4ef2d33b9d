/*
 * Fills the settings form with the version, update and feedback buttons, usage switches and the
 * place where the data is stored. All rows are made in the constructor, and which of them appear
 * depends on the services the model has at that moment and on the `admin` flag. Telemetry is
 * optional, and so is each part taken from it, so every such row is guarded by a null check. The
 * feedback, release and folder buttons look the model up again when clicked and do nothing if it
 * is gone.
 */
#include "screens/settings/AboutTab.h"

#include "screens/settings/AdminStatsView.h"
#include "widgets/CountMeToggle.h"
#include "screens/settings/LabelledRow.h"
#include "widgets/ShareUsageToggle.h"
#include "screens/settings/UpdateButton.h"
#include "widgets/UpdateCheckDialog.h"

#include "model/settings/Feedback.h"
#include "telemetry/Analytics.h"
#include "telemetry/AppUpdater.h"
#include "telemetry/UsageCount.h"

#include "model/AppModel.h"
#include "model/settings/AppVersion.h"
#include "model/settings/SupportAddresses.h"
#include "widgets/TextStyles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace doduvadiv::app {

AboutTab::AboutTab(AppModel &model, QWidget *parent, bool admin) : SettingsForm(parent), m_model(&model) {
    const bool demo = model.services().demo;

    FormSection *about = addSection(QStringLiteral("About"));
    auto *version = new QLabel(AppVersion::label(demo), this);
    version->setObjectName(QStringLiteral("version"));
    version->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    about->addRow(labelledRow(QStringLiteral("Version"), version, this));
    // An empty text means that no warning applies, and then no row is added.
    const QString warning = copyWarning(AppVersion::isInstalledCopy(), demo, AppVersion::programDirectory());
    if (!warning.isEmpty()) {
        QLabel *line = toneText(warning, TextStyles::caption(), NamedColor::Orange, true, this);
        line->setObjectName(QStringLiteral("copyWarning"));
        about->addRow(line);
    }
    auto *buttons = new QWidget(this);
    auto *buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    TelemetrySink *telemetry = model.services().telemetry.get();
    // Null both without telemetry and when telemetry has no updater; either way the two update
    // buttons below are left out.
    AppUpdater *updater = telemetry ? telemetry->updater() : nullptr;
    if (updater) {
        // The click handlers hold the bare updater pointer, so the updater has to live as long as
        // these buttons.
        buttonRow->addWidget(new UpdateButton(*updater, [updater] { UpdateCheckDialog::open(updater->controller()); }, buttons),
                             0, Qt::AlignVCenter);
        // The manual check is offered only in the installed copy, while the UpdateButton is added
        // for any copy that has an updater.
        if (AppVersion::isInstalledCopy()) {
            auto *check = new QPushButton(QStringLiteral("Check for Updates…"), buttons);
            check->setObjectName(QStringLiteral("checkForUpdates"));
            connect(check, &QPushButton::clicked, this, [updater] { UpdateCheckDialog::open(updater->controller()); });
            buttonRow->addWidget(check, 0, Qt::AlignVCenter);
        }
    }
    auto *feedback = new QPushButton(QStringLiteral("Send Feedback…"), this);
    feedback->setObjectName(QStringLiteral("feedback"));
    feedback->setToolTip(QStringLiteral("Writes an email to ") + SupportAddresses::email +
                         QStringLiteral(" with your version filled in"));
    connect(feedback, &QPushButton::clicked, this, [this] {
        if (m_model)
            Feedback::compose(m_model->services().openURL);
    });
    buttonRow->addWidget(feedback, 0, Qt::AlignVCenter);
    buttonRow->addStretch(1);
    about->addRow(buttons);
    auto *releases = new QPushButton(QStringLiteral("Releases and what's new"), this);
    releases->setObjectName(QStringLiteral("releases"));
    releases->setFlat(true);
    releases->setCursor(Qt::PointingHandCursor);
    QPalette link = releases->palette();
    // A flat button coloured like a link: only its text role changes, resolved against its own
    // palette.
    link.setColor(QPalette::ButtonText, NamedColors::color(NamedColor::Link, link));
    releases->setPalette(link);
    connect(releases, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->services().openURL(QUrl(SupportAddresses::releaseNotes));
    });
    about->addRow(leadingRow(releases, this));
    // The switch needs a live UsageCount to act on, so without one the row is left out instead of
    // being shown disabled.
    if (UsageCount *usage = telemetry ? telemetry->usageCount() : nullptr)
        about->addRow(new CountMeToggle(*usage, this));
    if (Analytics *analytics = telemetry ? telemetry->analytics() : nullptr)
        about->addRow(new ShareUsageToggle(*analytics, this));
    // Both conditions are tested before addSection runs, so a missing UsageCount leaves no empty
    // "Admin" section behind.
    if (UsageCount *usage = telemetry ? telemetry->usageCount() : nullptr; admin && usage)
        addSection(QStringLiteral("Admin"))->addRow(new AdminStatsView(*usage, this));

    // The sync settings join "Data" with cloud sync.
    FormSection *data = addSection(QStringLiteral("Data"));
    // Read once, so the label and the button below keep naming the same folder for the life of the
    // tab.
    const QString folder = model.folder();
    auto *stored = new QLabel(folder, this);
    stored->setObjectName(QStringLiteral("stored"));
    stored->setTextInteractionFlags(Qt::TextSelectableByMouse);
    data->addRow(labelledRow(QStringLiteral("Stored on this computer"), stored, this));
    auto *show = new QPushButton(QStringLiteral("Show in Files"), this);
    show->setObjectName(QStringLiteral("showInFiles"));
    // The folder is captured by value because the click comes long after the constructor's local
    // is gone. fromLocalFile turns the path into a file URL; a bare path would carry no scheme.
    connect(show, &QPushButton::clicked, this, [this, folder] {
        if (m_model)
            m_model->services().openURL(QUrl::fromLocalFile(folder));
    });
    data->addRow(leadingRow(show, this));
}

// AppVersion decides whether the copy counts as outside, by returning a folder or nothing. For a
// returned "/tmp/build" the line reads "This copy isn't the installed one: /tmp/build".
QString AboutTab::copyWarning(bool installed, bool demo, const QString &programDirectory) {
    const QString folder = AppVersion::outsideFolder(installed, demo, programDirectory);
    return folder.isEmpty() ? QString() : notInstalled + folder;
}

} // namespace doduvadiv::app
