#pragma once

#include "model/kit/ModelTiming.h"

#include "base/EventLog.h"
#include "llm/AIProvider.h"
#include "records/Keychain.h"
#include "telemetry/TelemetrySink.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <chrono>
#include <memory>
#include <optional>

namespace doduvadiv {

class Runners;

// The user's language-model back end and, per provider, the fast and smart
// model: kept in the user defaults ("aiProvider", "model.fast.<raw value>",
// …), the provider's key in the keyring. Lists the provider's models and
// checks a key by picking working models. Main thread; the keyring's first
// answer is read on a thread of its own.
class ProviderSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool claudeCodeReady READ claudeCodeReady WRITE setClaudeCodeReady NOTIFY claudeCodeReadyChanged)
    Q_PROPERTY(bool cursorReady READ cursorReady WRITE setCursorReady NOTIFY cursorReadyChanged)
    Q_PROPERTY(QStringList availableModels READ availableModels NOTIFY availableModelsChanged)
    Q_PROPERTY(QString compatibleBaseURL READ compatibleBaseURL WRITE setCompatibleBaseURL NOTIFY
                   compatibleBaseURLChanged)
    Q_PROPERTY(QString compatiblePreset READ compatiblePreset WRITE setCompatiblePreset NOTIFY compatiblePresetChanged)
    Q_PROPERTY(qint64 modelRevision READ modelRevision NOTIFY modelRevisionChanged)

public:
    // Reads the stored choice. The providers' keys are in `keychain`: whether
    // the chosen provider's key is there is asked off the main thread, and
    // after `keyringWait` without an answer the keyring counts as unavailable
    // (logged) until it does answer.
    ProviderSettings(Keychain keychain, std::shared_ptr<EventLog> log, std::shared_ptr<TelemetrySink> telemetry,
                     std::chrono::milliseconds keyringWait = ModelTiming().keyringWait, QObject *parent = nullptr);

    std::optional<AIProvider> provider() const { return m_provider; }
    // Writes "aiProvider" every time; a real change is announced and empties the model list.
    void setProvider(std::optional<AIProvider> provider);
    // The provider's raw value, or "none".
    QString providerLabel() const;

    bool claudeCodeReady() const { return m_claudeCodeReady; }
    void setClaudeCodeReady(bool ready);
    bool cursorReady() const { return m_cursorReady; }
    void setCursorReady(bool ready);
    QString compatibleBaseURL() const { return m_compatibleBaseURL; }
    // Stores the address; another address also lets the model list be loaded again.
    void setCompatibleBaseURL(const QString &url);
    QString compatiblePreset() const { return m_compatiblePreset; }
    void setCompatiblePreset(const QString &name);

    QStringList availableModels() const { return m_availableModels; }
    std::optional<AIProvider> modelsLoadedFor() const { return m_modelsLoadedFor; }
    qint64 modelRevision() const { return m_modelRevision; }
    void bumpModelRevision();

    // The model of a tier ("fast" or "smart") for the current provider: the
    // stored one when not empty, else the provider's default; empty without a provider.
    QString modelSetting(const QString &tier) const;
    // Store a model for the current provider (no revision bump: the writer bumps once for both).
    void setFastModel(const QString &model);
    void setSmartModel(const QString &model);

    // The current provider's key from the keyring (empty when none).
    QString storedKey() const;
    // The key stored for any provider ("" when there is none). The compatible
    // service's key only while the base URL is on the origin it was checked
    // against: a key is never sent to a server it was not given for.
    QString storedKey(const AIProvider &provider) const;
    // Whether a key is stored for the provider (as storedKey), without asking
    // the keyring: its answer is kept from the first question about each
    // provider and renewed after every key this object writes.
    bool hasKey(const AIProvider &provider) const;
    bool hasAPIKey() const;
    // Stores a provider's key (an empty one removes it); a compatible key is
    // bound to the current base URL's origin. The keyring's refusal is the returned text.
    std::optional<QString> storeKey(const AIProvider &provider, const QString &key);
    // Asks the keyring again (after a key was written elsewhere).
    void refreshKeyPresence();
    // Whether the first answer about the chosen provider's key is in, or its
    // wait ran out (then the key reads as absent until the answer comes).
    // Until then hasKey reads the key as absent without asking: work that
    // acts on isConfigured waits for keysKnownChanged.
    bool keysKnown() const { return m_keysKnown; }

    // The origin ("compatibleKeyOrigin") the compatible service's key was checked against.
    QString compatibleKeyOrigin() const;
    // A compatible key is stored, but for another origin than the current base URL.
    bool compatibleKeyElsewhere() const;
    // "scheme://host[:port]" of an address, "" when it has no scheme or host.
    static QString origin(const QString &url);
    // Why a compatible base URL cannot be used (no scheme, a scheme other than
    // https, http to another computer); absent when it can.
    static std::optional<QString> baseURLProblem(const QString &url);
    // Whether the chosen back end is usable: a key and a fast model for the
    // hosted interfaces, an address and a fast model for a compatible
    // service, a passed check for the command-line tools. The maker's server
    // needs the account session token, kept as its key.
    bool isConfigured() const;

    // Refreshes the model list from the provider's interface; failures only
    // clear `modelsLoadedFor` so the next call tries again.
    QCoro::Task<void> loadModels(bool force);
    // Checks the given key (or the stored one) and picks working fast and
    // smart models, each tried through the runner `runners` builds from these
    // settings. Absent on success, else the text to show.
    QCoro::Task<std::optional<QString>> verifyProvider(std::optional<QString> key, const Runners *runners);
    // Runs the coding-assistant tool on the check prompt (the check runner
    // of `runners`); sets or clears claudeCodeReady. Absent on success.
    QCoro::Task<std::optional<QString>> testClaudeCode(const Runners *runners);
    // Stores a given (trimmed, non-empty) Cursor key, then sends the check
    // prompt through the runner for hints; sets or clears cursorReady.
    QCoro::Task<std::optional<QString>> testCursor(std::optional<QString> key, const Runners *runners);

    static constexpr int fastCandidatesTried = 6;
    static constexpr int smartCandidatesTried = 4;
    static inline const QString checkPrompt = QStringLiteral("Reply with just: ok");

Q_SIGNALS:
    void providerChanged();
    void claudeCodeReadyChanged();
    void cursorReadyChanged();
    void availableModelsChanged();
    void compatibleBaseURLChanged();
    void compatiblePresetChanged();
    void modelRevisionChanged();
    // What hasKey answers may have changed.
    void keyPresenceChanged();
    // keysKnown became true (once).
    void keysKnownChanged();
    // The coding-assistant tool answered the check.
    void claudeCodePassed();

private:
    static QString modelKey(const QString &tier, const std::optional<AIProvider> &provider);
    void setAvailableModels(QStringList models);
    bool keyPresent(const AIProvider &provider) const;
    QString keyFromKeyring(const AIProvider &provider) const;
    void notePresence(const AIProvider &provider, bool present) const;
    void askKeyringInBackground(const AIProvider &provider, std::chrono::milliseconds wait);
    void setKeysKnown();

    Keychain m_keychain;
    std::shared_ptr<EventLog> m_log;
    std::shared_ptr<TelemetrySink> m_telemetry;
    std::optional<AIProvider> m_provider;
    bool m_claudeCodeReady = false;
    bool m_cursorReady = false;
    QString m_compatibleBaseURL;
    QString m_compatiblePreset;
    QStringList m_availableModels;
    std::optional<AIProvider> m_modelsLoadedFor;
    qint64 m_modelRevision = 0;
    // Whether the keyring holds a non-empty key, per provider, as last read.
    mutable QHash<AIProvider, bool> m_keyPresent;
    // The provider whose key the background read is asking about; a read or
    // write of this object's own supersedes it (its answer is then dropped).
    mutable std::optional<AIProvider> m_asking;
    bool m_keysKnown = false;
};

} // namespace doduvadiv
