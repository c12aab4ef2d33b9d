/*
 * Shows the sync switch, the chosen folder and a status row, and passes the user's actions on to
 * the settings and the sync controller. Apart from the folder problem text, what is shown is read
 * again from the model by refresh(), which runs at the end of construction, after a folder is
 * picked and on the change signals of both objects. A picked folder goes through chooseFolder(),
 * which either stores it or returns the text shown as the problem.
 */
#include "screens/settings/SyncSettings.h"

#include "widgets/SettingsForm.h"

#include "base/Settings.h"
#include "model/settings/AppSettings.h"
#include "model/sync/SyncController.h"
#include "sync/CloudSync.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace doduvadiv::app {

namespace {
const QString syncFolderKey = QStringLiteral("syncFolder");

// Resolves symbolic links and dot segments so that two spellings of one folder compare equal.
// canonicalFilePath() is empty for a path that does not exist; the cleaned absolute path is used
// then.
QString canonical(const QString &path) {
    const QString c = QFileInfo(path).canonicalFilePath();
    return c.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : c;
}
// True for the folder itself and for what lies below it. The added slash keeps siblings apart:
// /data/app2 starts with /data/app but not with /data/app/.
bool within(const QString &path, const QString &folder) {
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}
} // namespace

SyncSettings::SyncSettings(Neighbours neighbours, QWidget *parent) : QWidget(parent), m_n(std::move(neighbours)) {
    if (!m_n.askFolder)
        m_n.askFolder = [](QWidget *parent) {
            return QFileDialog::getExistingDirectory(parent, QStringLiteral("Choose the sync folder"));
        };
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    m_switch = new QCheckBox(switchTitle, this);
    m_switch->setObjectName(QStringLiteral("syncSwitch"));
    layout->addWidget(m_switch);
    layout->addWidget(helpText(explanation, this));

    auto *folderRow = new QHBoxLayout;
    folderRow->setSpacing(6);
    m_folder = helpText(QString(), this);
    m_folder->setObjectName(QStringLiteral("syncFolder"));
    m_folder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    folderRow->addWidget(m_folder, 1);
    auto *choose = new QPushButton(QStringLiteral("Choose…"), this);
    choose->setObjectName(QStringLiteral("chooseFolder"));
    folderRow->addWidget(choose);
    layout->addLayout(folderRow);
    m_folderProblem = helpText(QString(), this);
    m_folderProblem->setObjectName(QStringLiteral("folderProblem"));
    layout->addWidget(m_folderProblem);

    m_statusRow = new QWidget(this);
    auto *status = new QHBoxLayout(m_statusRow);
    status->setContentsMargins(0, 0, 0, 0);
    status->setSpacing(6);
    m_progress = new QProgressBar(m_statusRow);
    // A range of 0 to 0 makes the bar a busy indicator without a percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedSize(48, 8);
    status->addWidget(m_progress, 0, Qt::AlignVCenter);
    m_status = helpText(QString(), m_statusRow);
    m_status->setObjectName(QStringLiteral("syncStatus"));
    status->addWidget(m_status, 1, Qt::AlignVCenter);
    m_syncNow = new QPushButton(QStringLiteral("Sync Now"), m_statusRow);
    m_syncNow->setObjectName(QStringLiteral("syncNow"));
    status->addWidget(m_syncNow, 0, Qt::AlignVCenter);
    layout->addWidget(m_statusRow);
    layout->addStretch(1);

    // Writes the setting only when it differs from the switch.
    connect(m_switch, &QCheckBox::toggled, this, [this](bool on) {
        if (m_n.settings->iCloudSync() != on)
            m_n.settings->setICloudSync(on);
    });
    connect(choose, &QPushButton::clicked, this, [this] {
        const QString folder = m_n.askFolder(this);
        if (folder.isEmpty())
            return;
        // The text is set before refresh(), which shows or hides the problem label by whether it
        // is empty. A sync starts at once only for an accepted folder while sync is on.
        const std::optional<QString> problem = chooseFolder(folder);
        m_folderProblem->setText(problem.value_or(QString()));
        refresh();
        if (!problem && m_n.settings->iCloudSync())
            m_n.sync->syncNow();
    });
    connect(m_syncNow, &QPushButton::clicked, this, [this] { m_n.sync->syncNow(); });
    connect(m_n.sync, &SyncController::changed, this, &SyncSettings::refresh);
    connect(m_n.settings, &AppSettings::agentRevisionChanged, this, &SyncSettings::refresh);
    refresh();
}

// Tests both directions, so the two folders can neither be equal nor hold one another. A refusal
// leaves the stored folder as it was; an accepted folder is stored in its canonical form, not as
// it was picked.
std::optional<QString> SyncSettings::chooseFolder(const QString &folder) {
    const QString chosen = canonical(folder);
    const QString root = canonical(m_n.dataRoot);
    if (within(chosen, root) || within(root, chosen))
        return insideDataText;
    Settings::setValue(syncFolderKey, chosen);
    return std::nullopt;
}

// Takes the largest unit that fits and rounds down: 3599 seconds give 59 minutes, 3600 give 1
// hour, 90000 give 1 day. A `then` later than `now`, as after a clock change, counts as 0 seconds.
QString SyncSettings::syncedText(const QDateTime &then, const QDateTime &now) {
    const qint64 seconds = std::max<qint64>(0, then.secsTo(now));
    const auto count = [](qint64 n, const char *unit) {
        return QStringLiteral("%1 %2%3").arg(n).arg(QLatin1String(unit)).arg(n == 1 ? QString() : QStringLiteral("s"));
    };
    QString span;
    if (seconds < 60)
        span = count(seconds, "second");
    else if (seconds < 3600)
        span = count(seconds / 60, "minute");
    else if (seconds < 86400)
        span = count(seconds / 3600, "hour");
    else
        span = count(seconds / 86400, "day");
    return QStringLiteral("Synced ") + span + QStringLiteral(" ago");
}

void SyncSettings::refresh() {
    const bool on = m_n.settings->iCloudSync();
    {
        // Without the blocker, setting the switch here would emit toggled and run the handler that
        // writes the setting.
        const QSignalBlocker quiet(m_switch);
        m_switch->setChecked(on);
    }
    const QString folder = CloudSync::iCloudDrive();
    m_folder->setText(folder.isEmpty() ? noFolderText : folder);
    m_folderProblem->setVisible(!m_folderProblem->text().isEmpty());
    m_statusRow->setVisible(on);
    const bool syncing = m_n.sync->syncing();
    m_progress->setVisible(syncing);
    if (m_n.sync->hasStatus())
        m_status->setText(m_n.sync->syncStatus());
    else if (const std::optional<QDateTime> last = m_n.sync->lastSynced())
        m_status->setText(syncedText(*last, m_n.sync->now()));
    else
        m_status->clear();
    // meetingIsLive may be unset, which counts as no meeting under way.
    m_syncNow->setEnabled(!syncing && !(m_n.meetingIsLive && m_n.meetingIsLive()));
}

} // namespace doduvadiv::app
