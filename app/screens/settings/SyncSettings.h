#pragma once

#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace doduvadiv {
class AppSettings;
class SyncController;
} // namespace doduvadiv

namespace doduvadiv::app {

// The settings window's "Sync" section: the switch, what it does, the chosen
// sync folder and, while sync is on, the status row with "Sync Now". Main thread.
class SyncSettings : public QWidget {
    Q_OBJECT
public:
    static inline const QString switchTitle = QStringLiteral("Sync with a folder");
    static inline const QString explanation = QStringLiteral(
        "Keeps meetings, memory, tasks, people and chats the same on every computer that uses your sync folder, "
        "through a Doduvadiv folder in it. Your AI key, sign-ins and settings stay on each computer.");
    static inline const QString insideDataText = QStringLiteral("Choose a folder outside Doduvadiv's data folder.");
    static inline const QString noFolderText = QStringLiteral("No sync folder chosen");

    struct Neighbours {
        SyncController *sync = nullptr;
        AppSettings *settings = nullptr;
        std::function<bool()> meetingIsLive;
        QString dataRoot; // a sync folder may neither lie inside it nor hold it
        // Asks for a folder; the folder dialog unless a test sets it.
        std::function<QString(QWidget *parent)> askFolder;
    };
    SyncSettings(Neighbours neighbours, QWidget *parent = nullptr);

    // Stores `folder` as the sync folder; the refusal text when it is the data
    // folder, inside it, or holds it.
    std::optional<QString> chooseFolder(const QString &folder);
    // "Synced 5 minutes ago"
    static QString syncedText(const QDateTime &then, const QDateTime &now);

    // Redraws from the model (also on every change it signals).
    void refresh();

private:
    Neighbours m_n;
    QCheckBox *m_switch = nullptr;
    QLabel *m_folder = nullptr;
    QLabel *m_folderProblem = nullptr;
    QWidget *m_statusRow = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_syncNow = nullptr;
};

} // namespace doduvadiv::app
