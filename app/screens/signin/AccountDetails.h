#pragma once

#include "team/AccountClient.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace doduvadiv {
class AppModel;
}

namespace doduvadiv::app {

class ProblemLine;

// The devices signed in to the account, in the server's order.
class SessionListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { IdRole = Qt::UserRole + 1, CurrentRole, LastUsedRole };
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    void reset(std::vector<AccountClient::Session> sessions);
    const std::vector<AccountClient::Session> &sessions() const { return m_sessions; }

private:
    std::vector<AccountClient::Session> m_sessions;
};

// The signed-in face of the account sign-in view: the account's address, the
// name teammates see (saved on Return and when the view leaves the screen,
// never once signed out), the signed-in devices with a way to sign the
// others out, and signing this computer out. Main thread.
class AccountDetails : public QWidget {
    Q_OBJECT
public:
    static inline const QString namePlaceholder = QStringLiteral("Your name, as teammates see it");

    AccountDetails(AppModel &model, AccountClient::Account account, QWidget *parent = nullptr);
    ~AccountDetails() override;

    // The record as the model now holds it.
    void setAccount(const AccountClient::Account &account);
    // Sends the edited name when it differs from the record's.
    void saveName();

    // "Last used 5 minutes ago" after that many seconds.
    static QString lastUsedText(qint64 seconds);

    QLineEdit *nameField() const { return m_name; }
    QPushButton *signOutButton() const { return m_signOut; }
    SessionListModel *sessions() const { return m_sessions; }
    // The device rows' sign-out buttons by session id.
    QPushButton *signOutButton(const QString &sessionID) const;
    std::optional<QString> problem() const { return m_problem; }

Q_SIGNALS:
    // The device list has been (re)loaded.
    void sessionsLoaded();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void reload();
    void rebuildRows();
    void refreshTimes();
    void setProblem(std::optional<QString> problem);

    QPointer<AppModel> m_model;
    AccountClient::Account m_account;
    std::optional<QString> m_problem;
    bool m_leftScreen = true;
    QLabel *m_email = nullptr;
    QLineEdit *m_name = nullptr;
    SessionListModel *m_sessions = nullptr;
    QWidget *m_devices = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QPushButton *m_signOut = nullptr;
    ProblemLine *m_problemLine = nullptr;
    QTimer *m_ticker = nullptr;
};

} // namespace doduvadiv::app
