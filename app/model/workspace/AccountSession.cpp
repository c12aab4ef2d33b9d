/*
 * Keeps the signed-in state in two places, an account record in the settings and a token in the
 * keyring, and lets server replies change them. Two counters hold this together: the revision
 * tells readers that the account or the token's presence changed, and the generation lets a late
 * reply see that its session has ended. Sign-in and refresh both end in setAccount, while a
 * refresh the server rejects as signed out ends in the local signOut. Coroutines that use the
 * object after a wait check first that it still exists.
 */
#include "model/workspace/AccountSession.h"

#include "model/settings/AppSettings.h"
#include "model/settings/ProviderSettings.h"

#include "base/Settings.h"
#include "llm/AIProvider.h"
#include "records/KeychainSilence.h"

#include <QJsonDocument>
#include <QPointer>
#include <QSysInfo>
#include <QTimer>

namespace doduvadiv {

namespace {
// How soon a token read the keyring left waiting is tried again.
constexpr std::chrono::seconds tokenRetry{5};
} // namespace

AccountSession::AccountSession(Neighbours neighbours, QObject *parent) : QObject(parent), m_n(std::move(neighbours)) {
    // Without a stored account nobody is signed in, and a start leaves the
    // keyring (its library and its round trip) alone.
    if (account())
        updateHasToken();
}

QString AccountSession::deviceName() {
    const QString host = QSysInfo::machineHostName().trimmed();
    return host.isEmpty() ? QStringLiteral("Computer") : host;
}

QString AccountSession::tokenAccount() { return AIProvider(AIProvider::Hosted).keyAccount(); }

QString AccountSession::keepFailure(const QString &reason) {
    return tr("Couldn't keep your sign-in: %1").arg(reason);
}

const std::optional<AccountClient::Account> &AccountSession::account() const {
    // The decoded revision starts at -1 and the revision at 0, so the first call decodes. An
    // unreadable record is remembered as none too, and isn't parsed again until the revision
    // rises.
    if (m_decodedRevision != m_revision) {
        m_decodedRevision = m_revision;
        m_decoded.reset();
        const QVariant stored = Settings::value(accountKey);
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(stored.toString().toUtf8(), &error);
        if (stored.isValid() && error.error == QJsonParseError::NoError && document.isObject()) {
            try {
                m_decoded = AccountClient::Account::fromJson(document.object());
            } catch (const std::exception &) {
                // Unreadable: no account.
            }
        }
    }
    return m_decoded;
}

void AccountSession::writeAccount(const std::optional<AccountClient::Account> &account) {
    if (account)
        Settings::setValue(accountKey, QString::fromUtf8(QJsonDocument(account->toJson()).toJson(QJsonDocument::Compact)));
    else
        Settings::remove(accountKey);
    // Raised before the signal, so a listener that calls account() decodes the new record and not
    // the cached one.
    ++m_revision;
    Q_EMIT accountRevisionChanged();
}

bool AccountSession::signedIn() const {
    // The demo's team is made up: no account is stored for it.
    if (m_n.workspace.demo)
        return m_n.workspace.demoScene != QStringLiteral("welcome");
    return m_hasToken && account().has_value();
}

// A kept empty text counts as an answer, so a missing token doesn't cost a keyring read per call.
// After a failed read nothing is kept and the next call tries again.
QString AccountSession::token() const {
    if (m_token && m_tokenChanges == Keychain::changes())
        return *m_token;
    return readToken();
}

QString AccountSession::readToken(QString *error) const {
    // Taken before the read: a write that lands during it makes the kept value stale.
    const quint64 changes = Keychain::changes();
    QString failure;
    const std::optional<QString> stored = m_n.workspace.keychain.get(tokenAccount(), &failure);
    if (failure.isEmpty()) {
        m_token = stored.value_or(QString());
        m_tokenChanges = changes;
    } else {
        m_token.reset();
    }
    if (error)
        *error = failure;
    return stored.value_or(QString());
}

void AccountSession::updateHasToken() {
    QString error;
    const bool had = m_hasToken;
    m_hasToken = !readToken(&error).isEmpty();
    // A keyring still waiting on its user (an unlock prompt) reads as empty
    // for now: look again, so the session comes back once it answers.
    if (error == keyringNotAnswering)
        QTimer::singleShot(tokenRetry, this, [this] {
            if (!m_hasToken && account())
                updateHasToken();
        });
    if (had != m_hasToken) {
        // The stored record is the same, but signedIn() also depends on the token, so its readers
        // must be told.
        ++m_revision;
        Q_EMIT accountRevisionChanged();
    }
}

// ---- what needs nothing but the state -----------------------------------------

QCoro::Task<std::optional<QString>> AccountSession::requestSignInCode(QString email) {
    try {
        co_await AccountClient::requestCode(email.trimmed());
    } catch (const std::exception &error) {
        co_return AccountClient::message(error);
    }
    co_return std::nullopt;
}

QCoro::Task<std::vector<AccountClient::Session>> AccountSession::accountSessions() {
    try {
        // The token is read before the wait, and no member is used after it.
        co_return co_await AccountClient::sessions(token());
    } catch (const std::exception &) {
        co_return {};
    }
}

QCoro::Task<void> AccountSession::signOut(AccountClient::Session session) {
    try {
        co_await AccountClient::signOut(session.id, token());
    } catch (const std::exception &) {
    }
}

// ---- sign-in, refresh, sign-out -------------------------------------------------

QCoro::Task<std::optional<QString>> AccountSession::signIn(QString email, QString code) {
    QPointer<AccountSession> self(this);
    AccountClient::SignIn session;
    try {
        session = co_await AccountClient::verify(email.trimmed(), code.trimmed(), deviceName());
    } catch (const std::exception &error) {
        co_return AccountClient::message(error);
    }
    // Closing the session object during the wait leaves no members to store into.
    if (!self)
        co_return std::nullopt;
    if (std::optional<QString> problem = keepSession(session))
        co_return problem;
    m_n.workspace.log->write(QStringLiteral("account: signed in with an e-mailed code"));
    co_return std::nullopt;
}

std::optional<QString> AccountSession::keepSession(const AccountClient::SignIn &session) {
    QString reason;
    // An empty token never reaches the keyring; the reason then stays empty and gets its own text
    // below.
    if (session.token.isEmpty() || !m_n.workspace.keychain.set(session.token, tokenAccount(), &reason)) {
        if (reason.isEmpty())
            reason = tr("the server sent no session");
        m_n.workspace.log->write(QStringLiteral("account: couldn't keep the sign-in: ") + reason);
        return keepFailure(reason);
    }
    // Refreshes and renames still waiting under the earlier session now drop their replies.
    ++m_generation;
    m_hasToken = true;
    m_token = session.token;
    // Counted after our own write, which would otherwise make the token just kept look stale. The
    // token fields are set before the account, so listeners told of the new account already find
    // signedIn() true.
    m_tokenChanges = Keychain::changes();
    setAccount(session.account);
    return std::nullopt;
}

void AccountSession::setAccount(const std::optional<AccountClient::Account> &account) {
    writeAccount(account);
    if (m_n.workspace.settings->showingSignInSplash())
        m_n.workspace.settings->setShowingSignInSplash(false);
    Q_EMIT accountStored();
}

void AccountSession::refreshAccount() {
    if (m_n.workspace.demo || !signedIn())
        return;
    // Read afresh: another program may have changed the token since.
    QCoro::connect(refresh(readToken(), m_generation), this, [] {});
}

QCoro::Task<void> AccountSession::refresh(QString token, quint64 generation) {
    QPointer<AccountSession> self(this);
    try {
        // Token and generation were both passed in at the start, so the reply is judged against
        // the session it was asked for.
        AccountClient::Account account = co_await AccountClient::account(token);
        // A sign-out or a new sign-in meanwhile: this reply is of another session.
        if (!self || self->m_generation != generation)
            co_return;
        updateHasToken();
        setAccount(account);
        Q_EMIT refreshed();
    } catch (const std::exception &error) {
        if (!self || self->m_generation != generation)
            co_return;
        // Other failures, such as a lost connection, leave the stored account and token as they
        // are. The server has already ended this session, so only the local side is signed out.
        if (AccountClient::isSignedOut(error)) {
            m_n.workspace.log->write(QStringLiteral("account: signed out from another computer"));
            signOut(false);
        }
    }
}

void AccountSession::signOut(bool remote) {
    // Read before the removal below, as the background call still needs it.
    const QString token = this->token();
    if (remote && !token.isEmpty())
        QCoro::connect(
            [](QString token) -> QCoro::Task<void> {
                try {
                    co_await AccountClient::signOut(std::move(token));
                } catch (const std::exception &) {
                }
            }(token),
            this, [] {});
    ++m_generation;
    QString reason;
    // A refused removal is only logged and the sign-out goes on; without an account record
    // signedIn() is false outside the demo.
    if (!m_n.workspace.keychain.set(std::nullopt, tokenAccount(), &reason))
        m_n.workspace.log->write(QStringLiteral("account: couldn't remove the session from the keyring: ") + reason);
    m_hasToken = false;
    m_token.reset();
    writeAccount(std::nullopt);
    // The hosted provider uses the session token as its key, so it can't stay chosen. Another
    // provider is left alone.
    if (m_n.workspace.providers->provider() == AIProvider(AIProvider::Hosted))
        m_n.workspace.providers->setProvider(std::nullopt);
    // Sent once token, account and provider are cleared, so handlers see the signed-out state.
    Q_EMIT signedOut();
    m_n.workspace.settings->setShowingSignInSplash(true);
    Settings::remove(noticesShownKey);
}

QCoro::Task<std::optional<QString>> AccountSession::setAccountName(QString name) {
    QPointer<AccountSession> self(this);
    const quint64 generation = m_generation;
    try {
        AccountClient::Account account = co_await AccountClient::setName(std::move(name), token());
        // A reply from before a sign-out or new sign-in is dropped without an error text; storing
        // it would bring back the old account.
        if (self && self->m_generation == generation)
            setAccount(account);
    } catch (const std::exception &error) {
        co_return AccountClient::message(error);
    }
    co_return std::nullopt;
}

} // namespace doduvadiv
