#pragma once

#include "model/workspace/Workspace.h"
#include "base/EventLog.h"
#include "records/Keychain.h"
#include "team/AccountClient.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <memory>
#include <optional>
#include <vector>

namespace doduvadiv {

class AppSettings;
class ProviderSettings;

// Who is signed in to the account server: the account record in the user
// defaults (JSON under "account"), the session token in the keyring under
// the hosted provider's key account, and the operations that change them
// (sign-in by e-mailed code, storing an account, refresh, rename, sign-out).
// The token is kept in memory once read or written: a keyring read on the
// main thread waits for the keyring's own thread, several ms on a busy
// machine, and every team call of a timer tick would wait again. It is read
// again after any keyring write of this process and at each account refresh;
// sign-out forgets it. Whether one is there is cached too (at start, on our
// own writes, at each refresh), so `signedIn` costs no keyring call per
// redraw. Main thread.
class AccountSession : public QObject {
    Q_OBJECT
    Q_PROPERTY(qint64 accountRevision READ accountRevision NOTIFY accountRevisionChanged)

public:
    struct Neighbours {
        Workspace workspace;
    };

    static inline const QString accountKey = QStringLiteral("account");
    static inline const QString noticesShownKey = QStringLiteral("teamNoticesShown");

    explicit AccountSession(Neighbours neighbours, QObject *parent = nullptr);

    // This computer's name as sent at sign-in and shown in rule outcomes.
    static QString deviceName();
    // The keyring account of the session token (the hosted provider's key).
    static QString tokenAccount();

    // The stored account, decoded once per revision; none when absent or unreadable.
    const std::optional<AccountClient::Account> &account() const;
    // Writes (or, with none, removes) the stored record; raises the revision.
    void writeAccount(const std::optional<AccountClient::Account> &account);
    qint64 accountRevision() const { return m_revision; }
    bool signedIn() const;
    // The session token as stored now, or an empty text.
    QString token() const;
    // Bumped by every sign-in and sign-out: work started under an older one
    // applies nothing.
    quint64 generation() const { return m_generation; }

    // Asks the server to e-mail a sign-in code; the error text on failure.
    QCoro::Task<std::optional<QString>> requestSignInCode(QString email);
    // The account's signed-in devices; empty on any failure.
    QCoro::Task<std::vector<AccountClient::Session>> accountSessions();
    // Ends one session on the server; the outcome is ignored.
    QCoro::Task<void> signOut(AccountClient::Session session);

    // Signs in with an e-mailed code; the error text on failure.
    QCoro::Task<std::optional<QString>> signIn(QString email, QString code);
    // Keeps a new session: the token first, then the account. The error text
    // when the keyring refuses the token (then nothing is kept).
    std::optional<QString> keepSession(const AccountClient::SignIn &session);
    // The common end of every sign-in and refresh: stores the account, hides
    // the sign-in splash, then asks for the local workspace to be named.
    void setAccount(const std::optional<AccountClient::Account> &account);
    // Re-reads the account when signed in (not in demo mode); returns at once.
    void refreshAccount();
    // Local sign-out (and, with `remote`, the server's session ended in the background).
    void signOut(bool remote);
    QCoro::Task<std::optional<QString>> setAccountName(QString name);

    static QString keepFailure(const QString &reason);

Q_SIGNALS:
    void accountRevisionChanged();
    // An account was stored: the local workspace may follow it.
    void accountStored();
    // A refresh stored the server's account: shares and the inbox follow.
    void refreshed();
    // Signed out locally: the team data bound to the account goes.
    void signedOut();

private:
    QCoro::Task<void> refresh(QString token, quint64 generation);
    void updateHasToken();
    // Reads the keyring; an answer is kept for `token`, a failure is not.
    QString readToken(QString *error = nullptr) const;

    Neighbours m_n;
    qint64 m_revision = 0;
    quint64 m_generation = 0;
    bool m_hasToken = false;
    // The token as last read or written, and the keyring's change count then.
    mutable std::optional<QString> m_token;
    mutable quint64 m_tokenChanges = 0;
    mutable qint64 m_decodedRevision = -1;
    mutable std::optional<AccountClient::Account> m_decoded;
};

} // namespace doduvadiv
