#pragma once

#include "base/Error.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace doduvadiv {

// A failed update check. `noUpdate` is the code of a check that found
// nothing newer, which is not logged.
class UpdateError : public Error {
public:
    static constexpr int noUpdate = 1001;
    UpdateError(int code, QString description) : Error(std::move(description)), m_code(code) {}
    int code() const { return m_code; }

private:
    int m_code;
};

// Where updates come from, and what it reports back (on the main thread) to
// whoever shows them: the application's update delegate. Linux installs
// nothing itself: the package manager does, so a source here only finds
// versions; `readyToInstall` belongs to sources that download.
class Updater : public QObject {
    Q_OBJECT

public:
    struct Found {
        QString version;
        QUrl notes; // https only; may be empty
    };

    using QObject::QObject;

    // Whether a check (or a download, for sources that download) runs now.
    virtual bool inProgress() const = 0;
    // One check. Returns what was found newer than the running version;
    // throws UpdateError (noUpdate when nothing is newer) or another Error.
    // The outcome is also reported through the signals below.
    virtual QCoro::Task<Found> check() = 0;
    // A check in the background, reporting through the signals only.
    void checkInBackground();

Q_SIGNALS:
    // A downloaded version that installs at quit; `installNow` installs at once.
    void readyToInstall(const QString &version, std::function<void()> installNow);
    // A cycle ended with an error (`code` UpdateError::noUpdate: nothing newer).
    void cycleFailed(const std::exception_ptr &error);
    // A newer version; `showsItself`: the source shows it in its own window.
    void updateFound(const QString &version, bool showsItself);
    // The user has looked at the update.
    void attentionGiven();

private:
    QCoro::Task<void> backgroundCheck();
};

} // namespace doduvadiv
