/*
 * Runs one update check as a coroutine and shows its outcome in a single label. The constructor
 * builds the widgets, hides the two optional buttons and starts check, which waits for the updater
 * and then sets the text and reveals the buttons that apply. The dialog may be closed and deleted
 * during that wait, so check holds a guarded pointer to it.
 */
#include "widgets/UpdateCheckDialog.h"

#include "widgets/LinkOpener.h"

#include "telemetry/Updater.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace doduvadiv::app {

QStringList UpdateCheckDialog::softwareUpdates() {
    // The first program found on the PATH wins, so GNOME Software is used when both are installed.
    // The two spell the mode option differently.
    if (const QString gnome = QStandardPaths::findExecutable(QStringLiteral("gnome-software")); !gnome.isEmpty())
        return {gnome, QStringLiteral("--mode=updates")};
    if (const QString discover = QStandardPaths::findExecutable(QStringLiteral("plasma-discover")); !discover.isEmpty())
        return {discover, QStringLiteral("--mode"), QStringLiteral("update")};
    return {};
}

UpdateCheckDialog::UpdateCheckDialog(Updater &updater, QWidget *parent)
    : QDialog(parent), m_updater(&updater), m_message(new QLabel(tr("Checking for updates…"), this)),
      m_openUpdates(new QPushButton(tr("Open Software Updates"), this)),
      m_releaseNotes(new QPushButton(tr("Release Notes"), this)), m_close(new QPushButton(tr("Close"), this)) {
    setObjectName(QStringLiteral("updateCheckDialog"));
    setWindowTitle(tr("Check for Updates"));
    m_message->setObjectName(QStringLiteral("message"));
    m_message->setWordWrap(true);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setMinimumWidth(320);
    auto *column = new QVBoxLayout(this);
    column->addWidget(m_message);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_releaseNotes);
    buttons->addWidget(m_openUpdates);
    buttons->addWidget(m_close);
    column->addLayout(buttons);
    // Both stay hidden unless check finds a version.
    m_openUpdates->hide();
    m_releaseNotes->hide();
    m_close->setDefault(true);
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
    // Reads m_notes at the click, since check fills it in after this connection is made.
    connect(m_releaseNotes, &QPushButton::clicked, this, [this] { LinkOpener::open(m_notes); });
    connect(m_openUpdates, &QPushButton::clicked, this, [] {
        const QStringList command = softwareUpdates();
        if (!command.isEmpty())
            QProcess::startDetached(command.first(), command.mid(1));
    });
    // Comes last because the coroutine starts running at once, up to its first wait, and works on
    // the members set up above.
    QCoro::connect(check(), this, [] {});
}

UpdateCheckDialog *UpdateCheckDialog::open(Updater &updater, QWidget *parent) {
    auto *dialog = new UpdateCheckDialog(updater, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    return dialog;
}

QCoro::Task<void> UpdateCheckDialog::check() {
    QPointer<UpdateCheckDialog> self(this);
    if (!m_updater)
        co_return;
    m_checking = true;
    QString text;
    std::optional<Updater::Found> found;
    try {
        auto checking = m_updater->check();
        found = co_await std::move(checking);
    } catch (const UpdateError &e) {
        // Being up to date arrives as an exception with its own code, so it is told apart from
        // real failures here.
        text = e.code() == UpdateError::noUpdate ? upToDate : tr("Couldn't check for updates: %1").arg(e.description());
    } catch (const std::exception &e) {
        text = tr("Couldn't check for updates: %1").arg(describe(e));
    }
    // Nothing after the wait may touch a member before this test. The handlers above write only to
    // a local, so they are fine on a deleted dialog.
    if (!self)
        co_return;
    m_checking = false;
    if (found) {
        text = tr("Doduvadiv %1 is available.").arg(found->version);
        m_notes = found->notes;
        m_releaseNotes->setVisible(m_notes.isValid() && !m_notes.isEmpty());
        // Without a software centre the button would have nothing to start, so it stays hidden.
        m_openUpdates->setVisible(!softwareUpdates().isEmpty());
    }
    m_message->setText(text);
}

} // namespace doduvadiv::app
