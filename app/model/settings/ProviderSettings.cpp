/*
 * Keeps the chosen AI provider with its models, address and key state, and checks a setup by
 * making real calls. Setters write through to Settings, while keys stay in the keyring and
 * m_keyPresent remembers only whether one exists. At start the keyring is asked on a separate
 * thread; m_asking marks that question as open, and a read or write made meanwhile clears it so
 * the older answer is ignored. A compatible key is tied to the origin it was saved for and
 * withheld elsewhere. The coroutines check that the object still exists after waiting, before they
 * touch it again.
 */
#include "model/settings/ProviderSettings.h"

#include "model/settings/AppSettings.h"
#include "model/kit/Observable.h"
#include "model/settings/Runners.h"

#include "base/Settings.h"
#include "llm/ModelCatalog.h"
#include "net/APIError.h"
#include "net/HTTPCalls.h"
#include "records/Keychain.h"
#include "records/KeychainSilence.h"

#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QHostAddress>
#include <QPointer>
#include <QPromise>
#include <QTimer>
#include <QUrl>

#include <thread>

namespace doduvadiv {

namespace {
const QString providerKey = QStringLiteral("aiProvider");
const QString keyOriginKey = QStringLiteral("compatibleKeyOrigin");

// Empty texts and repeats removed, first occurrence kept.
QStringList distinctNonEmpty(const QStringList &items) {
    QStringList out;
    for (const QString &item : items)
        if (!item.isEmpty() && !out.contains(item))
            out.append(item);
    return out;
}
} // namespace

ProviderSettings::ProviderSettings(Keychain keychain, std::shared_ptr<EventLog> log,
                                   std::shared_ptr<TelemetrySink> telemetry, std::chrono::milliseconds keyringWait,
                                   QObject *parent)
    : QObject(parent), m_keychain(std::move(keychain)), m_log(std::move(log)), m_telemetry(std::move(telemetry)) {
    m_provider = AIProvider::fromRawValue(Settings::string(providerKey));
    m_claudeCodeReady = AppSettings::flagOf(Settings::value(QStringLiteral("claudeCodeReady"))).value_or(false);
    m_cursorReady = AppSettings::flagOf(Settings::value(QStringLiteral("cursorReady"))).value_or(false);
    const QList<CompatiblePreset> &presets = CompatiblePreset::all();
    const QVariant preset = Settings::value(QStringLiteral("compatiblePreset"));
    // A stored text is taken as it is, even an empty one; only a missing or non-text value selects
    // the first preset.
    m_compatiblePreset = preset.typeId() == QMetaType::QString
                             ? preset.toString()
                             : (presets.isEmpty() ? QString() : presets.first().name);
    const QString base = Settings::string(QStringLiteral("compatibleBaseURL"));
    if (!base.isEmpty()) {
        m_compatibleBaseURL = base;
    } else {
        // Without a stored address the preset supplies it. A preset name that matches none leaves
        // the address empty.
        for (const CompatiblePreset &p : presets)
            if (p.name == m_compatiblePreset) {
                m_compatibleBaseURL = p.baseURL;
                break;
            }
    }
    // Without a provider there is no key to wait for, so the keys count as known at once.
    if (m_provider)
        askKeyringInBackground(*m_provider, keyringWait);
    else
        m_keysKnown = true;
}

namespace {
// What the keyring said of one key, asked off the main thread.
struct KeyAnswer {
    // Stays false for a missing key, an empty one and a failed read alike; the error text tells
    // the last case apart.
    bool present = false;
    QString error;
};
} // namespace

void ProviderSettings::askKeyringInBackground(const AIProvider &provider, std::chrono::milliseconds wait) {
    // While this is set, keyPresent answers false for the provider instead of blocking on the
    // keyring.
    m_asking = provider;
    // A thread of its own rather than the pool's: a keyring that never
    // answers holds it until the bus gives up (25 s a call), and the pool is
    // waited for when the program ends.
    QPromise<KeyAnswer> promise;
    auto *answer = new QFutureWatcher<KeyAnswer>(this);
    answer->setFuture(promise.future());
    QElapsedTimer asked;
    asked.start();
    // The watcher delivers the answer in this object's thread, so the members need no lock. With
    // this object as parent and context, the handler does not run once the object is destroyed.
    connect(answer, &QFutureWatcherBase::finished, this, [this, answer, provider, asked] {
        answer->deleteLater();
        const KeyAnswer result = answer->future().result();
        if (m_log && !result.error.isEmpty())
            m_log->write(QStringLiteral("error: ") + result.error);
        else if (m_log && m_keysKnown) // after its wait ran out
            m_log->write(QStringLiteral("the keyring answered after %1 s").arg(double(asked.elapsed()) / 1000.0, 0, 'f', 1));
        // Superseded by a read or write of this object's own: that one stands.
        if (m_asking && *m_asking == provider) {
            m_asking.reset();
            // Noted before the signal, so that a listener calling hasKey already sees the new
            // answer.
            notePresence(provider, result.present);
            Q_EMIT keyPresenceChanged();
        }
        // Runs even for a superseded answer, as nobody should go on waiting for keys after it.
        setKeysKnown();
    });
    // The thread works on its own copies of the keychain and account name and never touches this
    // object, which may be gone while the detached thread is still waiting.
    std::thread([promise = std::move(promise), keychain = m_keychain, account = provider.keyAccount()]() mutable {
        promise.start();
        KeyAnswer out;
        out.present = !keychain.get(account, &out.error).value_or(QString()).isEmpty();
        promise.addResult(std::move(out));
        promise.finish();
    }).detach();
    // When the wait ends first, only the waiting stops: m_asking stays set, so a late answer is
    // still taken over and announced. With a wait of 1500 ms the log names 1.5 s.
    QTimer::singleShot(wait, this, [this, wait] {
        if (m_keysKnown)
            return;
        if (m_log)
            m_log->write(QStringLiteral("error: the keyring did not answer within %1 s; keys read as missing until it does")
                             .arg(double(wait.count()) / 1000.0));
        setKeysKnown();
    });
}

// Both the answer and the timer end up here; the first one signals and the second finds the flag
// set, so the signal is sent once.
void ProviderSettings::setKeysKnown() {
    if (m_keysKnown)
        return;
    m_keysKnown = true;
    Q_EMIT keysKnownChanged();
}

QString ProviderSettings::providerLabel() const {
    return m_provider ? m_provider->rawValue() : QStringLiteral("none");
}

void ProviderSettings::setProvider(std::optional<AIProvider> provider) {
    const std::optional<AIProvider> old = m_provider;
    m_provider = provider;
    // None to none, or the same provider again, is no change: the setting is written anew, but the
    // model list stays and no signal is sent.
    const bool changed = old.has_value() != provider.has_value() || (old && *old != *provider);
    if (provider)
        Settings::setValue(providerKey, provider->rawValue());
    else
        Settings::remove(providerKey);
    if (!changed)
        return;
    // The list belongs to the old provider: a later load for the new one (or
    // for the old one chosen again) must really list.
    m_modelsLoadedFor.reset();
    // Asked now rather than while a screen paints.
    if (provider)
        keyPresent(*provider);
    Q_EMIT providerChanged();
    if (provider)
        m_telemetry->event(QStringLiteral("ai_provider_selected"), {{QStringLiteral("provider"), provider->rawValue()}});
    // Cleared for "none" as well, so no models of the old provider remain on offer.
    setAvailableModels({});
}

void ProviderSettings::setClaudeCodeReady(bool ready) {
    assignObservable(this, m_claudeCodeReady, ready, &ProviderSettings::claudeCodeReadyChanged);
    Settings::setValue(QStringLiteral("claudeCodeReady"), ready);
}

void ProviderSettings::setCursorReady(bool ready) {
    assignObservable(this, m_cursorReady, ready, &ProviderSettings::cursorReadyChanged);
    Settings::setValue(QStringLiteral("cursorReady"), ready);
}

void ProviderSettings::setCompatibleBaseURL(const QString &url) {
    const bool changed = url != m_compatibleBaseURL;
    const QString oldOrigin = origin(m_compatibleBaseURL);
    m_compatibleBaseURL = url;
    Settings::setValue(QStringLiteral("compatibleBaseURL"), url);
    if (!changed)
        return;
    // The listed models were another service's.
    if (m_modelsLoadedFor && *m_modelsLoadedFor == AIProvider::OpenAICompatible) {
        // With the mark gone, the next loadModels asks the new address even without force.
        m_modelsLoadedFor.reset();
        setAvailableModels({});
    }
    Q_EMIT compatibleBaseURLChanged();
    if (origin(url) != oldOrigin)
        Q_EMIT keyPresenceChanged();
}

void ProviderSettings::setCompatiblePreset(const QString &name) {
    assignObservable(this, m_compatiblePreset, name, &ProviderSettings::compatiblePresetChanged);
    Settings::setValue(QStringLiteral("compatiblePreset"), name);
}

void ProviderSettings::setAvailableModels(QStringList models) {
    assignObservable(this, m_availableModels, std::move(models), &ProviderSettings::availableModelsChanged);
}

// The model choices live in Settings and their setters send no signal, so this counter is what
// tells readers of modelSetting to read again.
void ProviderSettings::bumpModelRevision() {
    ++m_modelRevision;
    Q_EMIT modelRevisionChanged();
}

QString ProviderSettings::modelKey(const QString &tier, const std::optional<AIProvider> &provider) {
    // The provider is part of the key, so each provider keeps its own choice per tier and gets it
    // back when it is selected again.
    return QStringLiteral("model.") + tier + QLatin1Char('.') + (provider ? provider->rawValue() : QString());
}

QString ProviderSettings::modelSetting(const QString &tier) const {
    if (!m_provider)
        return {};
    const QVariant stored = Settings::value(modelKey(tier, m_provider));
    // An empty stored name counts as no choice and falls through to the provider's default.
    if (stored.typeId() == QMetaType::QString && !stored.toString().isEmpty())
        return stored.toString();
    const AIProvider::Models defaults = m_provider->defaultModels();
    // Every tier name other than "fast" gets the smart default.
    return tier == QLatin1String("fast") ? defaults.fast : defaults.smart;
}

void ProviderSettings::setFastModel(const QString &model) {
    Settings::setValue(modelKey(QStringLiteral("fast"), m_provider), model);
}

void ProviderSettings::setSmartModel(const QString &model) {
    Settings::setValue(modelKey(QStringLiteral("smart"), m_provider), model);
}

QString ProviderSettings::storedKey() const { return m_provider ? storedKey(*m_provider) : QString(); }

// Asks the keyring directly, so the calling thread waits for it. A real answer also updates the
// cached presence, which is why a const read changes m_keyPresent and m_asking.
QString ProviderSettings::keyFromKeyring(const AIProvider &provider) const {
    QString error;
    const QString key = m_keychain.get(provider.keyAccount(), &error).value_or(QString());
    // A keyring that did not answer says nothing of the key: asked again next time.
    if (error == keyringNotAnswering)
        return key;
    // Read now: the background answer for it is older.
    if (m_asking && *m_asking == provider)
        m_asking.reset();
    m_keyPresent.insert(provider, !key.isEmpty());
    return key;
}

void ProviderSettings::notePresence(const AIProvider &provider, bool present) const {
    m_keyPresent.insert(provider, present);
    // A compatible key kept before keys were bound to an origin belongs to the address it was used with.
    if (present && provider == AIProvider::OpenAICompatible && !Settings::contains(keyOriginKey))
        Settings::setValue(keyOriginKey, origin(m_compatibleBaseURL));
}

// Every caller that needs the key's text comes through here, and a compatible key saved for
// another origin reads as empty, which keeps it from going to the wrong server.
QString ProviderSettings::storedKey(const AIProvider &provider) const {
    if (provider == AIProvider::OpenAICompatible && compatibleKeyElsewhere())
        return {};
    return keyFromKeyring(provider);
}

bool ProviderSettings::keyPresent(const AIProvider &provider) const {
    // A known "no key" is served from the cache too. A key added to the keyring by another program
    // therefore shows only after refreshKeyPresence or another direct read.
    const auto known = m_keyPresent.constFind(provider);
    if (known != m_keyPresent.cend())
        return *known;
    // Asked in the background: not asked again here, where a keyring that
    // does not answer would hold the main thread.
    if (m_asking && *m_asking == provider)
        return false;
    // Must not go through storedKey: for a compatible provider that asks compatibleKeyElsewhere,
    // which calls back into this method.
    const bool present = !keyFromKeyring(provider).isEmpty();
    // Known only when the keyring answered (the read then noted it).
    if (m_keyPresent.contains(provider))
        notePresence(provider, present);
    return present;
}

bool ProviderSettings::hasKey(const AIProvider &provider) const {
    // For a compatible provider a key that exists but belongs to another origin counts as no key;
    // for the others presence is enough.
    return keyPresent(provider) && !(provider == AIProvider::OpenAICompatible && compatibleKeyElsewhere());
}

bool ProviderSettings::hasAPIKey() const { return m_provider && hasKey(*m_provider); }

std::optional<QString> ProviderSettings::storeKey(const AIProvider &provider, const QString &key) {
    QString error;
    const bool stored = m_keychain.set(key.isEmpty() ? std::nullopt : std::optional<QString>(key),
                                       provider.keyAccount(), &error);
    if (stored && provider == AIProvider::OpenAICompatible)
        Settings::setValue(keyOriginKey, key.isEmpty() ? QString() : origin(m_compatibleBaseURL));
    // What the keyring holds now, whatever it did.
    m_keyPresent.remove(provider);
    // Must be cleared before the call below, which would otherwise answer false without asking the
    // keyring, and the pending background answer would overwrite what was just saved.
    if (m_asking && *m_asking == provider)
        m_asking.reset();
    keyPresent(provider);
    Q_EMIT keyPresenceChanged();
    if (!stored)
        return QStringLiteral("Couldn't save the key in the keyring: ") + error;
    return std::nullopt;
}

void ProviderSettings::refreshKeyPresence() {
    // Both the cache and the open question have to go, as either one would let keyPresent answer
    // without reading the keyring.
    m_keyPresent.clear();
    m_asking.reset();
    if (m_provider)
        keyPresent(*m_provider);
    Q_EMIT keyPresenceChanged();
}

QString ProviderSettings::compatibleKeyOrigin() const { return Settings::string(keyOriginKey); }

// Tells "a key for another address" from "no key": a missing key gives false here.
bool ProviderSettings::compatibleKeyElsewhere() const {
    if (!keyPresent(AIProvider::OpenAICompatible))
        return false;
    const QString here = origin(m_compatibleBaseURL);
    // An address without an origin counts as elsewhere. Without the isEmpty test an unusable
    // address would match an empty stored origin and release the key.
    return here.isEmpty() || here != compatibleKeyOrigin();
}

QString ProviderSettings::origin(const QString &url) {
    const QUrl parsed(url.trimmed(), QUrl::StrictMode);
    if (!parsed.isValid() || parsed.scheme().isEmpty() || parsed.host().isEmpty())
        return {};
    const QString scheme = parsed.scheme().toLower();
    // The default port is written out, so an address with ":443" and one without it compare equal.
    // Schemes other than http and https have no default here and get no port unless the address
    // names one.
    const int port = parsed.port(scheme == u"https" ? 443 : (scheme == u"http" ? 80 : -1));
    QString host = parsed.host().toLower();
    if (host.contains(u':'))
        host = u'[' + host + u']';
    return scheme + QStringLiteral("://") + host + (port >= 0 ? u':' + QString::number(port) : QString());
}

// Returns the text to show the user, or none when the address can be used. The checks run from the
// general to the particular, so the message names the first thing to correct.
std::optional<QString> ProviderSettings::baseURLProblem(const QString &text) {
    const QString url = text.trimmed();
    if (url.isEmpty())
        return QStringLiteral("Enter the service's base URL, for example https://api.example.com/v1.");
    static const QString schemes =
        QStringLiteral("A base URL starts with https://, or with http:// for a server on this computer.");
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    // The scheme test also catches "localhost:8080", where "localhost" is read as the scheme. The
    // search for "://" catches "https:api.example.com", which has a valid scheme but names no
    // server.
    if (!parsed.isValid() || (scheme != u"https" && scheme != u"http") || !url.contains(QStringLiteral("://")))
        return schemes;
    if (parsed.host().isEmpty())
        return QStringLiteral("This base URL names no server.");
    if (scheme == u"http" && !HTTPCalls::isSafeForCredentials(parsed))
        return QStringLiteral("http:// is only for a server on this computer; use https:// for ") + parsed.host() +
               QLatin1Char('.');
    return std::nullopt;
}

bool ProviderSettings::isConfigured() const {
    if (!m_provider)
        return false;
    switch (m_provider->value()) {
    case AIProvider::Anthropic:
    case AIProvider::OpenAI:
    case AIProvider::Gemini:
        return hasAPIKey() && !modelSetting(QStringLiteral("fast")).isEmpty();
    case AIProvider::OpenAICompatible:
        // No key is asked for, since a compatible server may work without one; a usable address
        // and a fast model are enough.
        return !baseURLProblem(m_compatibleBaseURL) && !modelSetting(QStringLiteral("fast")).isEmpty();
    case AIProvider::ClaudeCode:
        // The two tools have no condition to look up here, so the result of their last test, kept
        // in Settings, decides.
        return m_claudeCodeReady;
    case AIProvider::Cursor:
        return m_cursorReady;
    case AIProvider::Hosted:
        return hasAPIKey();
    }
    return false;
}

QCoro::Task<void> ProviderSettings::loadModels(bool force) {
    if (!m_provider || !m_provider->usesAPI() || *m_provider == AIProvider::Hosted)
        co_return;
    // Copied because the user may select another provider during the wait; the copy is compared
    // with the current one before the list is shown.
    const AIProvider provider = *m_provider;
    if (!force && m_modelsLoadedFor && *m_modelsLoadedFor == provider)
        co_return;
    if (provider == AIProvider::OpenAICompatible && baseURLProblem(m_compatibleBaseURL))
        co_return;
    // A compatible server is asked even without a key; for the others a listing without one is not
    // attempted.
    if (provider != AIProvider::OpenAICompatible && !hasKey(provider))
        co_return;
    const QString key = storedKey();
    // Set before asking, so a second call while this one runs does nothing.
    m_modelsLoadedFor = provider;
    QPointer<ProviderSettings> self(this);
    QStringList ids;
    try {
        auto listing = ModelCatalog::list(provider, key, m_compatibleBaseURL);
        ids = co_await std::move(listing);
    } catch (const std::exception &) {
        ids.clear();
    }
    if (!self)
        co_return;
    // A failed call and an empty list end alike: the list on display stays, and the cleared mark
    // lets a later call try again.
    if (ids.isEmpty()) {
        m_modelsLoadedFor.reset();
        co_return;
    }
    if (m_provider && *m_provider == provider)
        setAvailableModels(ModelCatalog::chatModels(ids));
}

// Checks a setup in stages: list the models with the key, keep the key, find a fast model that
// answers, then a smart one. None means success, but also that there was nothing to check or that
// the object went away meanwhile; a text is the problem to show.
QCoro::Task<std::optional<QString>> ProviderSettings::verifyProvider(std::optional<QString> given,
                                                                     const Runners *runners) {
    if (!m_provider || !m_provider->usesAPI())
        co_return std::nullopt;
    const AIProvider provider = *m_provider;
    if (provider == AIProvider::OpenAICompatible)
        if (const std::optional<QString> problem = baseURLProblem(m_compatibleBaseURL))
            co_return problem;
    // A given key is tried before it is kept, so a mistyped one that fails the listing does not
    // replace the stored key.
    const QString key = given ? given->trimmed() : storedKey();
    QPointer<ProviderSettings> self(this);

    QStringList ids;
    try {
        auto listing = ModelCatalog::list(provider, key, m_compatibleBaseURL);
        ids = co_await std::move(listing);
    } catch (const std::exception &e) {
        co_return describe(e);
    }
    if (!self)
        co_return std::nullopt;
    setAvailableModels(ModelCatalog::chatModels(ids));

    if (given && !given->isEmpty()) {
        // A key the keyring would not keep is not a working setup.
        if (std::optional<QString> refused = storeKey(provider, key))
            co_return refused;
    }

    const ModelCatalog::Candidates candidates = ModelCatalog::candidates(provider, ids);
    // The current choice stands first and is kept if it still works. With current "a" and
    // candidates "b", "a", the order tried is "a", "b".
    const QStringList fastList = distinctNonEmpty(QStringList{modelSetting(QStringLiteral("fast"))} + candidates.fast);
    if (fastList.isEmpty())
        co_return APIError::empty().description();

    QString fast;
    std::optional<QString> lastRefusal;
    for (const QString &entry : fastList.mid(0, fastCandidatesTried)) {
        // Saved before the runner is requested, because the runner is asked for by purpose and no
        // model is passed to it.
        setFastModel(entry);
        try {
            LLMRunnerPtr runner = runners->runner(Purpose::Hints);
            auto check = runner->run(checkPrompt, LLMMode::Fast);
            co_await std::move(check);
            if (!self)
                co_return std::nullopt;
            fast = entry;
            break;
        } catch (const APIError &e) {
            if (!self)
                co_return std::nullopt;
            // Only a refusal of the model itself leads to the next candidate. Other errors, such
            // as a rejected key, would meet every candidate, so they end the check.
            if (!e.isModelProblem())
                co_return e.description();
            m_log->write(QStringLiteral("model ") + entry + QStringLiteral(" refused: ") + e.description());
            lastRefusal = e.description();
        } catch (const std::exception &e) {
            if (!self)
                co_return std::nullopt;
            co_return describe(e);
        }
    }
    // Reached when each candidate tried was refused; the user sees the reason given for the last
    // one.
    if (fast.isEmpty())
        co_return lastRefusal.value_or(APIError::empty().description());

    QString smart;
    const QStringList smartList =
        distinctNonEmpty(QStringList{modelSetting(QStringLiteral("smart"))} + candidates.smart);
    // Here any error just moves on to the next candidate, as the fast model has already shown that
    // the key and the service work.
    for (const QString &entry : smartList.mid(0, smartCandidatesTried)) {
        setSmartModel(entry);
        try {
            LLMRunnerPtr runner = runners->runner(Purpose::Summary);
            auto check = runner->run(checkPrompt, LLMMode::Fast);
            co_await std::move(check);
            if (!self)
                co_return std::nullopt;
            smart = entry;
            break;
        } catch (const std::exception &) {
            if (!self)
                co_return std::nullopt;
        }
    }
    // A provider that offers no working smart model still passes: the fast one then serves both
    // tiers.
    if (smart.isEmpty()) {
        smart = fast;
        setSmartModel(smart);
    }

    // Raised once, after both tiers are settled, so readers are not notified for every candidate
    // tried.
    bumpModelRevision();
    m_log->write(QStringLiteral("verified %1: fast %2, smart %3, %4 models listed")
                     .arg(provider.rawValue(), fast, smart, QString::number(ids.size())));
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> ProviderSettings::testClaudeCode(const Runners *runners) {
    QPointer<ProviderSettings> self(this);
    std::optional<QString> failure;
    try {
        LLMRunnerPtr tool = runners->claudeCodeCheck();
        auto check = tool->run(checkPrompt, LLMMode::Fast);
        co_await std::move(check);
    } catch (const std::exception &e) {
        failure = describe(e);
    }
    if (!self)
        co_return failure;
    // Written after a failure too, so a tool that passed earlier no longer counts as configured
    // once a test fails.
    setClaudeCodeReady(!failure);
    if (!failure)
        Q_EMIT claudeCodePassed();
    co_return failure;
}

QCoro::Task<std::optional<QString>> ProviderSettings::testCursor(std::optional<QString> given, const Runners *runners) {
    const QString key = given.value_or(QString()).trimmed();
    // A missing or blank key skips the saving and leaves the keyring as it is; the check then runs
    // with what is already stored.
    if (!key.isEmpty())
        if (std::optional<QString> refused = storeKey(AIProvider::Cursor, key)) {
            // A key that could not be saved ends the test before any call, and the earlier ready
            // state is withdrawn with it.
            setCursorReady(false);
            co_return refused;
        }
    QPointer<ProviderSettings> self(this);
    std::optional<QString> failure;
    try {
        LLMRunnerPtr runner = runners->runner(Purpose::Hints);
        auto check = runner->run(checkPrompt, LLMMode::Fast);
        co_await std::move(check);
    } catch (const std::exception &e) {
        failure = describe(e);
    }
    if (!self)
        co_return failure;
    setCursorReady(!failure);
    co_return failure;
}

} // namespace doduvadiv
