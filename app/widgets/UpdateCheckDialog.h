#pragma once

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <QUrl>

class QLabel;
class QPushButton;

namespace doduvadiv {
class Updater;
}

namespace doduvadiv::app {

// The check the user starts (tray and About tab): says "Checking for
// updates…", then whether this copy is up to date, which version is
// available (with the desktop's software centre and the release notes), or
// why the check failed. Nothing is downloaded or installed here: the
// package manager installs updates.
class UpdateCheckDialog : public QDialog {
    Q_OBJECT
public:
    static inline const QString upToDate = QStringLiteral("You're up to date.");

    explicit UpdateCheckDialog(Updater &updater, QWidget *parent = nullptr);

    // Opens a dialog that runs one check and deletes itself when closed.
    static UpdateCheckDialog *open(Updater &updater, QWidget *parent = nullptr);
    // The software centre's updates page on this desktop, as program and
    // arguments; empty when none is installed.
    static QStringList softwareUpdates();

    QLabel *message() const { return m_message; }
    QPushButton *openUpdates() const { return m_openUpdates; }
    QPushButton *releaseNotes() const { return m_releaseNotes; }
    bool isChecking() const { return m_checking; }

private:
    QCoro::Task<void> check();

    QPointer<Updater> m_updater;
    QLabel *m_message;
    QPushButton *m_openUpdates;
    QPushButton *m_releaseNotes;
    QPushButton *m_close;
    QUrl m_notes;
    bool m_checking = false;
};

} // namespace doduvadiv::app
