#include "support/TestMain.h"
#include "support/ModelDoubles.h"
#include "model/AppModel.h"

#include "base/Settings.h"
#include "records/Keychain.h"
#include "records/KeychainSilence.h"
#include "support/CompatibleService.h"
#include "support/FakeSetup.h"
#include "support/LoopbackServer.h"
#include "support/RefusingWrites.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QCoro/QCoroTask>

using namespace doduvadiv;
using test::ReceivedRequest;
using test::ScriptedResponse;

namespace {
class RecordingTelemetry : public NoTelemetry {
public:
    QStringList events;
    void event(const QString &name, const QVariantMap &properties) override {
        events.append(name + QLatin1Char(':') + properties.value(QStringLiteral("provider")).toString());
    }
};

using Service = test::CompatibleService;

struct Rig {
    test::TestEnv env;
    Service service;
    std::shared_ptr<RecordingTelemetry> telemetry = std::make_shared<RecordingTelemetry>();
    std::unique_ptr<AppModel> model;

    explicit Rig(const QString &provider = QStringLiteral("openaiCompatible"), ModelTiming timing = {}) {
        AppServices services;
        services.telemetry = telemetry;
        services.appLanguage = QStringLiteral("en");
        services.timing = timing;
        model = std::make_unique<AppModel>(AppPaths::dataFolder(std::nullopt), std::move(services));
        test::started(*model);
        providers()->setProvider(AIProvider::fromRawValue(provider));
        providers()->setCompatibleBaseURL(service.base());
    }
    ProviderSettings *providers() const { return model->providers(); }
    std::optional<QString> verify(std::optional<QString> key) {
        return doduvadiv::waitFor(providers()->verifyProvider(std::move(key), &model->runners()));
    }
    QString log() {
        model->log().flush();
        return QString::fromUtf8(env.readFile(QStringLiteral("events.log")));
    }
    QString account() const { return providers()->provider()->keyAccount(); }
    // Whether a check of the coding-assistant tool or of Cursor passed (absent) or its failure.
    std::optional<QString> testClaudeCode() {
        return doduvadiv::waitFor(providers()->testClaudeCode(&model->runners()));
    }
};

// The real keyring, its reads counted; a held one keeps each read until
// the test lets it go (a keyring that is slow to answer); a silent one fails
// them as a keyring that stopped answering does.
class CountingStore : public test::ForwardingSecretStore {
public:
    explicit CountingStore(std::shared_ptr<SecretStore> real, bool held = false)
        : ForwardingSecretStore(std::move(real)), m_held(held) {}
    std::atomic<int> reads{0};
    std::atomic<bool> silent{false};
    QSemaphore gate;
    std::optional<QByteArray> read(const QString &s, const QString &a, QString *e) override {
        ++reads;
        if (silent) {
            if (e)
                *e = keyringNotAnswering;
            return std::nullopt;
        }
        if (m_held)
            gate.acquire();
        return ForwardingSecretStore::read(s, a, e);
    }

private:
    bool m_held;
};

// Installs a keyring backend for one scope.
struct BackendSwap {
    std::shared_ptr<SecretStore> real = Keychain::backend();
    explicit BackendSwap(std::shared_ptr<SecretStore> replacement) { Keychain::setBackend(std::move(replacement)); }
    ~BackendSwap() { Keychain::setBackend(real); }
};

// What a fake tool recorded of its last run (FAKE_RECORD).
QJsonObject recordedCall(const QString &file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
}
} // namespace

class TestProviderSettings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        test::TestEnv env; // installs the real keyring
        const Keychain keychain = env.keychain();
        if (!keychain.get(QStringLiteral("probe")) && !keychain.set(QStringLiteral("x"), QStringLiteral("probe")))
            DODUVADIV_SKIP_UNLESS_PROMISED("keyring", "no Secret Service on the session bus");
        keychain.set(std::nullopt, QStringLiteral("probe"));
    }

    void choosingAProvider() {
        Rig rig(QStringLiteral("openai"));
        QCOMPARE(Settings::string(QStringLiteral("aiProvider")), QStringLiteral("openai"));
        QCOMPARE(rig.telemetry->events.filter("ai_provider_selected"), QStringList{"ai_provider_selected:openai"});
        rig.providers()->setProvider(AIProvider::OpenAICompatible);
        rig.providers()->setCompatibleBaseURL(rig.service.base());
        doduvadiv::waitFor(rig.providers()->loadModels(false));
        QCOMPARE(rig.providers()->availableModels().size(), 3);

        // The same provider again: written again, not announced, the list stays.
        QSignalSpy changed(rig.providers(), &ProviderSettings::providerChanged);
        rig.providers()->setProvider(AIProvider::OpenAICompatible);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(rig.telemetry->events.filter("ai_provider_selected").size(), 2);
        QCOMPARE(rig.providers()->availableModels().size(), 3);
        // Another provider: the list empties; no provider removes the key.
        rig.providers()->setProvider(AIProvider::Gemini);
        QVERIFY(rig.providers()->availableModels().isEmpty());
        rig.providers()->setProvider(std::nullopt);
        QVERIFY(!Settings::contains(QStringLiteral("aiProvider")));
        QCOMPARE(rig.providers()->providerLabel(), QStringLiteral("none"));
        // An unknown stored value reads as no provider.
        Settings::setValue(QStringLiteral("aiProvider"), QStringLiteral("someday"));
        QVERIFY(!ProviderSettings(rig.env.keychain(), nullptr, rig.telemetry).provider());
    }

    void modelSettingsPerProvider() {
        Rig rig(QStringLiteral("gemini"));
        QCOMPARE(rig.providers()->modelSetting("fast"), AIProvider(AIProvider::Gemini).defaultModels().fast);
        rig.providers()->setFastModel(QStringLiteral("gemini-x"));
        QCOMPARE(Settings::string(QStringLiteral("model.fast.gemini")), QStringLiteral("gemini-x"));
        QCOMPARE(rig.providers()->modelSetting("fast"), QStringLiteral("gemini-x"));
        rig.providers()->setFastModel(QString()); // a stored empty text counts as not set
        QCOMPARE(rig.providers()->modelSetting("fast"), AIProvider(AIProvider::Gemini).defaultModels().fast);
        rig.providers()->setProvider(AIProvider::Anthropic);
        rig.providers()->setSmartModel(QStringLiteral("sonnet-x"));
        QVERIFY(Settings::contains(QStringLiteral("model.smart.apiKey")));
        rig.providers()->setProvider(AIProvider::OpenAICompatible);
        QCOMPARE(rig.providers()->modelSetting("smart"), QString());
        rig.providers()->setProvider(std::nullopt);
        QCOMPARE(rig.providers()->modelSetting("fast"), QString());
    }

    void loadModelsOnlyWhenItCan() {
        Rig rig(QStringLiteral("openai"));
        // An HTTP provider without a key: nothing happens.
        doduvadiv::waitFor(rig.providers()->loadModels(false));
        QVERIFY(rig.service.server.requests().isEmpty());
        QVERIFY(!rig.providers()->modelsLoadedFor());
        // The compatible provider lists with an empty key, once.
        rig.providers()->setProvider(AIProvider::OpenAICompatible);
        doduvadiv::waitFor(rig.providers()->loadModels(false));
        doduvadiv::waitFor(rig.providers()->loadModels(false));
        QCOMPARE(rig.service.server.requests().size(), 1);
        QVERIFY(rig.service.server.requests().at(0).header("authorization").isEmpty());
        QStringList listed = rig.providers()->availableModels();
        listed.sort();
        QCOMPARE(listed, (QStringList{"alt-3", "good-2", "retired-1"})); // the embedding model is no chat model
        // A failed listing lets the next call try again.
        rig.service.listingStatus = 500;
        doduvadiv::waitFor(rig.providers()->loadModels(true));
        QVERIFY(!rig.providers()->modelsLoadedFor());
        QCOMPARE(rig.providers()->availableModels().size(), 3);
    }

    void verifyPicksWorkingModels() {
        Rig rig;
        rig.service.models = {"retired-1", "good-2", "text-embedding-3"};
        rig.providers()->setFastModel(QStringLiteral("retired-1")); // tried first
        QSignalSpy revision(rig.providers(), &ProviderSettings::modelRevisionChanged);
        const auto verified = rig.verify(QStringLiteral("  sk-test \n"));
        QVERIFY2(!verified, qPrintable(verified.value_or(QString())));
        // Trimmed before use and before it is kept.
        QCOMPARE(rig.service.server.requests().at(0).header("authorization"), QByteArray("Bearer sk-test"));
        QCOMPARE(rig.env.keychain().get(rig.account()), std::optional<QString>(QStringLiteral("sk-test")));
        // The retired model is refused and logged, the next one works.
        QCOMPARE(rig.service.tried.mid(0, 2), (QStringList{"retired-1", "good-2"}));
        QCOMPARE(Settings::string(QStringLiteral("model.fast.openaiCompatible")), QStringLiteral("good-2"));
        QCOMPARE(Settings::string(QStringLiteral("model.smart.openaiCompatible")), QStringLiteral("good-2"));
        QCOMPARE(revision.count(), 1);
        QCOMPARE(rig.providers()->availableModels().size(), 2);
        const QString log = rig.log();
        QVERIFY2(log.contains(QStringLiteral("model retired-1 refused: ")), qPrintable(log));
        QVERIFY2(log.contains(QStringLiteral("verified openaiCompatible: fast good-2, smart good-2, 3 models listed")),
                 qPrintable(log));
        rig.env.keychain().set(std::nullopt, rig.account());
    }

    void smartModelFallsBackToTheFastOne() {
        Rig rig;
        rig.providers()->setFastModel(QStringLiteral("good-2"));
        rig.providers()->setSmartModel(QStringLiteral("alt-3"));
        rig.service.successesLeft = 1; // only the fast check answers
        QCOMPARE(rig.verify(QStringLiteral("sk-test")), std::nullopt);
        QCOMPARE(Settings::string(QStringLiteral("model.smart.openaiCompatible")), QStringLiteral("good-2"));
        rig.service.successesLeft = 1000;
        rig.providers()->setSmartModel(QStringLiteral("alt-3"));
        QCOMPARE(rig.verify(std::nullopt), std::nullopt); // the stored key
        QCOMPARE(Settings::string(QStringLiteral("model.smart.openaiCompatible")), QStringLiteral("alt-3"));
        rig.env.keychain().set(std::nullopt, rig.account());
    }

    void verifyReportsWhatWentWrong() {
        Rig rig;
        // No models listed and none stored.
        const QStringList all = rig.service.models;
        rig.service.models.clear();
        const auto none = rig.verify(QStringLiteral("sk-new"));
        QCOMPARE(none.value_or(QStringLiteral("(none)")), QStringLiteral("The model returned no text"));
        rig.service.models = all;

        // A bad key: the first failure that is not about the model ends the check.
        rig.service.chatStatus = 401;
        rig.service.tried.clear();
        const auto badKey = rig.verify(QStringLiteral("sk-wrong"));
        QVERIFY(badKey && badKey->contains(QStringLiteral("Incorrect API key")));
        QCOMPARE(rig.service.tried.size(), 1);
        // The key was kept anyway: the listing had worked.
        QCOMPARE(rig.env.keychain().get(rig.account()), std::optional<QString>(QStringLiteral("sk-wrong")));

        // Every fast candidate refused: the last refusal; at most six are tried.
        rig.service.chatStatus = 200;
        rig.service.models.clear();
        for (int i = 0; i < 8; ++i)
            rig.service.models << QStringLiteral("retired-%1").arg(i);
        rig.service.retired = QSet<QString>(rig.service.models.begin(), rig.service.models.end());
        rig.service.tried.clear();
        rig.providers()->setFastModel(QStringLiteral("retired-0"));
        const auto refused = rig.verify(std::nullopt);
        QVERIFY(refused && refused->contains(QStringLiteral("does not exist")));
        QCOMPARE(rig.service.tried.size(), ProviderSettings::fastCandidatesTried);

        // The listing fails: its description, nothing stored.
        rig.service.listingStatus = 500;
        rig.env.keychain().set(std::nullopt, rig.account());
        QVERIFY(rig.verify(QStringLiteral("sk-new")).has_value());
        QVERIFY(!rig.env.keychain().get(rig.account()));
    }

    void keyTheKeyringRefusedFailsTheCheck() {
        Rig rig;
        const auto real = Keychain::backend();
        Keychain::setBackend(std::make_shared<test::RefusingWrites>(real));
        const auto failure = rig.verify(QStringLiteral("sk-test"));
        Keychain::setBackend(real);
        QVERIFY(failure);
        QVERIFY2(failure->contains(QStringLiteral("The keyring is locked")), qPrintable(*failure));
        QVERIFY(rig.service.tried.isEmpty()); // no model was tried with a key that is not kept
    }

    void keyPresenceIsKeptFromTheLastRead() {
        Rig rig(QStringLiteral("apiKey")); // Anthropic's raw value
        auto counting = std::make_shared<CountingStore>(Keychain::backend());
        BackendSwap swap(counting);
        QVERIFY(!rig.providers()->hasAPIKey());
        // Read once at start: a screen asking on every paint does not reach the keyring.
        for (int i = 0; i < 100; ++i)
            QVERIFY(!rig.providers()->isConfigured());
        QCOMPARE(counting->reads.load(), 0);
        // A key this object writes is known at once, and so is its removal.
        QSignalSpy presence(rig.providers(), &ProviderSettings::keyPresenceChanged);
        QCOMPARE(rig.providers()->storeKey(AIProvider::Anthropic, QStringLiteral("sk-ant-1")), std::nullopt);
        QVERIFY(rig.providers()->isConfigured());
        QCOMPARE(presence.count(), 1);
        QCOMPARE(rig.providers()->storeKey(AIProvider::Anthropic, QString()), std::nullopt);
        QVERIFY(!rig.providers()->hasAPIKey());
        QVERIFY(!rig.env.keychain().get(rig.account()));
        // Written behind its back: seen after a refresh.
        rig.env.keychain().set(QStringLiteral("sk-ant-2"), rig.account());
        QVERIFY(!rig.providers()->hasAPIKey());
        rig.providers()->refreshKeyPresence();
        QVERIFY(rig.providers()->hasAPIKey());
        // Another provider is read once, at its first question.
        const int before = counting->reads.load();
        for (int i = 0; i < 10; ++i)
            QVERIFY(!rig.providers()->hasKey(AIProvider::Gemini));
        QCOMPARE(counting->reads.load(), before + 1);
        rig.env.keychain().set(std::nullopt, rig.account());
    }

    // A read the keyring did not answer says nothing of the key: once it
    // answers again the key is found, not kept as missing.
    void aKeyringThatDidNotAnswerIsAskedAgain() {
        Rig rig(QStringLiteral("apiKey"));
        QVERIFY(rig.env.keychain().set(QStringLiteral("sk-ant-kept"), rig.account()));
        auto counting = std::make_shared<CountingStore>(Keychain::backend());
        BackendSwap swap(counting);
        counting->silent = true;
        rig.providers()->refreshKeyPresence();
        QVERIFY(!rig.providers()->hasAPIKey());
        QVERIFY(rig.providers()->storedKey().isEmpty());
        counting->silent = false;
        QVERIFY(rig.providers()->hasAPIKey());
        QCOMPARE(rig.providers()->storedKey(), QStringLiteral("sk-ant-kept"));
        rig.env.keychain().set(std::nullopt, rig.account());
    }

    // The first keyring answer comes off the main thread: the window is asked
    // for at once, and the start-up's work that acts on a usable provider
    // waits for the answer, or for the wait's end when it is late.
    void aSlowKeyringHoldsTheStartUpNotTheWindow_data() {
        QTest::addColumn<bool>("answersInTime");
        QTest::newRow("answers within the wait") << true;
        QTest::newRow("answers after the wait") << false;
    }
    void aSlowKeyringHoldsTheStartUpNotTheWindow() {
        QFETCH(bool, answersInTime);
        test::TestEnv env;
        const QString account = AIProvider(AIProvider::Anthropic).keyAccount();
        Settings::setValue(QStringLiteral("setupComplete"), true);
        Settings::setValue(QStringLiteral("aiProvider"), AIProvider(AIProvider::Anthropic).rawValue());
        QVERIFY(env.keychain().set(QStringLiteral("sk-ant-slow"), account));
        auto held = std::make_shared<CountingStore>(Keychain::backend(), true);
        BackendSwap swap(held);
        auto recorder = std::make_shared<test::WindowRecorder>();
        AppServices services;
        services.mainWindow = recorder;
        services.setupWindow = recorder;
        services.appLanguage = QStringLiteral("en");
        services.timing.keyringWait = answersInTime ? std::chrono::milliseconds(60'000) : std::chrono::milliseconds(300);
        AppModel model(AppPaths::dataFolder(std::nullopt), std::move(services));
        QTRY_VERIFY(recorder->calls.contains(QStringLiteral("main.show -")));
        QTRY_COMPARE(held->reads.load(), 1);
        QSignalSpy presence(model.providers(), &ProviderSettings::keyPresenceChanged);
        auto log = [&] {
            model.log().flush();
            return QString::fromUtf8(env.readFile(QStringLiteral("events.log")));
        };

        if (answersInTime) {
            QTest::qWait(300);
            QVERIFY(!model.isStarted());
            QVERIFY(!model.providers()->keysKnown());
            // Asked while the answer is on its way: absent for now, and not asked twice.
            QVERIFY(!model.providers()->isConfigured());
            QCOMPARE(held->reads.load(), 1);
            held->gate.release();
            QVERIFY(test::started(model));
            QVERIFY(model.providers()->isConfigured());
            QCOMPARE(presence.count(), 1);
            QVERIFY(!log().contains(QStringLiteral("keyring")));
        } else {
            QVERIFY(test::started(model));
            QVERIFY(!model.providers()->isConfigured());
            QVERIFY2(log().contains(QStringLiteral("error: the keyring did not answer within 0.3 s")), qPrintable(log()));
            // The late answer still counts.
            held->gate.release();
            QTRY_VERIFY(model.providers()->isConfigured());
            QCOMPARE(presence.count(), 1);
            QVERIFY(log().contains(QStringLiteral("the keyring answered after")));
        }
        held->gate.release(100); // no later read waits
        QVERIFY(env.keychain().set(std::nullopt, account));
    }

    void compatibleKeyStaysWithItsOrigin() {
        Rig rig;
        Service other;
        QCOMPARE(rig.verify(QStringLiteral("sk-first")), std::nullopt);
        const QString here = ProviderSettings::origin(rig.service.base());
        QCOMPARE(rig.providers()->compatibleKeyOrigin(), here);
        QCOMPARE(Settings::string(QStringLiteral("compatibleKeyOrigin")), here);
        QVERIFY(rig.providers()->hasAPIKey());

        // Another server: the key is not offered there, not even by the model probes.
        rig.providers()->setCompatibleBaseURL(other.base());
        QVERIFY(rig.providers()->compatibleKeyElsewhere());
        QVERIFY(!rig.providers()->hasAPIKey());
        QCOMPARE(rig.providers()->storedKey(), QString());
        doduvadiv::waitFor(rig.providers()->loadModels(false));
        QCOMPARE(rig.verify(std::nullopt), std::nullopt);
        QVERIFY(other.server.requests().size() >= 3); // listed twice, probed at least once
        for (const ReceivedRequest &r : other.server.requests())
            QVERIFY2(r.header("authorization").isEmpty(), r.path.constData());
        // The key is still kept for its own server: another path there uses it again.
        QCOMPARE(rig.env.keychain().get(rig.account()), std::optional<QString>(QStringLiteral("sk-first")));
        rig.providers()->setCompatibleBaseURL(here + QStringLiteral("/api/v1"));
        QVERIFY(!rig.providers()->compatibleKeyElsewhere());
        QCOMPARE(rig.providers()->storedKey(), QStringLiteral("sk-first"));
        // A preset on another origin asks again too.
        rig.providers()->setCompatibleBaseURL(QStringLiteral("http://localhost:11434/v1"));
        QVERIFY(!rig.providers()->hasAPIKey());

        // A key checked on the other server belongs to it from then on.
        rig.providers()->setCompatibleBaseURL(other.base());
        QCOMPARE(rig.verify(QStringLiteral("sk-second")), std::nullopt);
        QCOMPARE(rig.providers()->compatibleKeyOrigin(), ProviderSettings::origin(other.base()));
        QCOMPARE(other.server.requests().last().header("authorization"), QByteArray("Bearer sk-second"));
        rig.providers()->setCompatibleBaseURL(rig.service.base());
        QVERIFY(!rig.providers()->hasAPIKey());

        // A key kept before keys had an origin belongs to the address in use at the first look.
        Settings::remove(QStringLiteral("compatibleKeyOrigin"));
        ProviderSettings reread(rig.env.keychain(), rig.model->sharedLog(), rig.telemetry);
        QTRY_VERIFY(reread.keysKnown());
        QVERIFY(reread.hasAPIKey());
        QCOMPARE(reread.compatibleKeyOrigin(), here);
        rig.env.keychain().set(std::nullopt, rig.account());
    }

    void baseURLsThatAreRefused_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("problem"); // a piece of the text; empty: usable
        QTest::newRow("script") << "javascript:alert(1)" << "starts with https://";
        QTest::newRow("no scheme") << "api.example.com/v1" << "starts with https://";
        QTest::newRow("ftp") << "ftp://files.example.com/v1" << "starts with https://";
        QTest::newRow("empty") << "" << "Enter the service's base URL";
        QTest::newRow("no server") << "https:///v1" << "names no server";
        QTest::newRow("http elsewhere") << "http://192.168.1.20:11434/v1" << "use https:// for 192.168.1.20";
        QTest::newRow("http lookalike") << "http://localhost.example.com/v1" << "only for a server on this computer";
        QTest::newRow("https") << "https://api.example.com/v1" << "";
        QTest::newRow("loopback") << "http://127.0.0.1:1234/v1" << "";
        QTest::newRow("localhost") << "http://localhost:11434/v1" << "";
        QTest::newRow("ipv6 loopback") << "http://[::1]:8080/v1" << "";
    }
    void baseURLsThatAreRefused() {
        QFETCH(QString, url);
        QFETCH(QString, problem);
        const std::optional<QString> found = ProviderSettings::baseURLProblem(url);
        QCOMPARE(found.has_value(), !problem.isEmpty());
        if (problem.isEmpty())
            return;
        QVERIFY2(found->contains(problem), qPrintable(*found));
        // Refused before anything is sent: the check says why, the setup is not usable.
        Rig rig;
        rig.providers()->setCompatibleBaseURL(url);
        QCOMPARE(rig.verify(QStringLiteral("sk-x")), found);
        doduvadiv::waitFor(rig.providers()->loadModels(true));
        QVERIFY(!rig.providers()->isConfigured());
        QVERIFY(!rig.env.keychain().get(rig.account()));
    }

    void changingProviderLetsTheModelsLoadAgain() {
        Rig rig;
        doduvadiv::waitFor(rig.providers()->loadModels(false));
        QCOMPARE(rig.providers()->availableModels().size(), 3);
        rig.providers()->setProvider(AIProvider::Gemini);
        rig.providers()->setProvider(AIProvider::OpenAICompatible);
        QVERIFY(rig.providers()->availableModels().isEmpty());
        doduvadiv::waitFor(rig.providers()->loadModels(false));
        QCOMPARE(rig.service.server.requests().size(), 2);
        QCOMPARE(rig.providers()->availableModels().size(), 3);
        // Another address is another service: its list is its own.
        Service other;
        other.models = {"other-1"};
        rig.providers()->setCompatibleBaseURL(other.base());
        QVERIFY(rig.providers()->availableModels().isEmpty());
        doduvadiv::waitFor(rig.providers()->loadModels(false));
        QCOMPARE(rig.providers()->availableModels(), QStringList{"other-1"});
    }

    void hugeAndBrokenModelLists() {
        Rig rig;
        rig.service.models.clear();
        for (int i = 0; i < 5000; ++i)
            rig.service.models << QStringLiteral("chat-model-%1").arg(i);
        doduvadiv::waitFor(rig.providers()->loadModels(false));
        QCOMPARE(rig.providers()->availableModels().size(), 5000);
        rig.providers()->setFastModel(QStringLiteral("chat-model-4999"));
        QCOMPARE(rig.verify(std::nullopt), std::nullopt);

        // A page that is no model list: nothing listed, the next load tries again, the check says so.
        Service broken;
        broken.server.setHandler([](const ReceivedRequest &) {
            return ScriptedResponse::text("<html>Gateway</html>", 200, "text/html");
        });
        rig.providers()->setCompatibleBaseURL(broken.base());
        doduvadiv::waitFor(rig.providers()->loadModels(true));
        QVERIFY(rig.providers()->availableModels().isEmpty());
        QVERIFY(!rig.providers()->modelsLoadedFor());
        const auto failure = rig.verify(std::nullopt);
        QVERIFY(failure && !failure->isEmpty());
    }

    void claudeCodeCheckRunsTheTool_data() {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<bool>("passes");
        QTest::newRow("answers") << "answer" << true;
        QTest::newRow("fails") << "fail" << false;
        QTest::newRow("hangs") << "hang" << false;
        QTest::newRow("missing") << "" << false;
    }
    void claudeCodeCheckRunsTheTool() {
        QFETCH(QString, scenario);
        QFETCH(bool, passes);
        ModelTiming timing;
        timing.claudeCodeCheckFast = std::chrono::milliseconds(1500);
        timing.claudeCodeCheckWorkspace = std::chrono::milliseconds(1500);
        const QString program = scenario.isEmpty() ? QStringLiteral("/nonexistent/claude") : test::fakeProgram("claude");
        QTemporaryDir records;
        // Every call, one line each: a passed check also lists the tool's servers, in its own time.
        const QString calls = records.filePath(QStringLiteral("calls.jsonl"));
        FakeEnv fake;
        fake.set("CLAUDE_CLI", program.toUtf8()).set("FAKE_SCENARIO", scenario.toUtf8()).set("FAKE_CALLS", calls.toUtf8());
        Rig rig(QStringLiteral("claudeCode"), timing);
        // A stale pass from before is not kept by a failing check.
        rig.providers()->setClaudeCodeReady(!passes);
        QSignalSpy passed(rig.providers(), &ProviderSettings::claudeCodePassed);
        const std::optional<QString> failure = rig.testClaudeCode();
        QCOMPARE(!failure.has_value(), passes);
        QCOMPARE(rig.providers()->claudeCodeReady(), passes);
        QCOMPARE(rig.providers()->isConfigured(), passes);
        QCOMPARE(Settings::value(QStringLiteral("claudeCodeReady")).toBool(), passes);
        QCOMPARE(passed.count(), passes ? 1 : 0);
        if (!passes)
            QVERIFY(!failure->isEmpty());
        if (scenario.isEmpty())
            return;
        // The tool itself ran, on the check prompt with its small model.
        QFile log(calls);
        QVERIFY(log.open(QIODevice::ReadOnly));
        QStringList args;
        for (const QByteArray &line : log.readAll().split('\n')) {
            QStringList call;
            for (const QJsonValue &v : QJsonDocument::fromJson(line).array())
                call.append(v.toString());
            if (!call.isEmpty() && call.last() == ProviderSettings::checkPrompt)
                args = call;
        }
        QVERIFY2(args.contains(QStringLiteral("haiku")), qPrintable(args.join(' ')));
        QVERIFY(rig.service.server.requests().isEmpty());
    }

    void cursorCheckKeepsTheKeyAndRunsTheAgent() {
        // The agent is found in the user's ~/.local/bin, as an install puts it.
        QTemporaryDir home;
        QDir().mkpath(home.filePath(QStringLiteral(".local/bin")));
        QVERIFY(QFile::link(test::fakeProgram("cursor-agent"), home.filePath(QStringLiteral(".local/bin/cursor-agent"))));
        const QString record = home.filePath(QStringLiteral("call.json"));
        FakeEnv agent;
        agent.set("HOME", home.path().toUtf8()).set("FAKE_SCENARIO", "answer").set("FAKE_RECORD", record.toUtf8());
        Rig rig(QStringLiteral("cursor"));
        const auto passed = doduvadiv::waitFor(rig.providers()->testCursor(QStringLiteral("  cur-key \n"), &rig.model->runners()));
        QCOMPARE(passed, std::nullopt);
        QVERIFY(rig.providers()->cursorReady());
        QCOMPARE(rig.env.keychain().get(rig.account()), std::optional<QString>(QStringLiteral("cur-key")));
        QVERIFY(rig.providers()->hasKey(AIProvider::Cursor));
        QCOMPARE(recordedCall(record).value("env").toObject().value("CURSOR_API_KEY").toString(), QStringLiteral("cur-key"));
        // A refused keyring write fails the check before the agent runs.
        {
            BackendSwap swap(std::make_shared<test::RefusingWrites>(Keychain::backend()));
            const auto refused =
                doduvadiv::waitFor(rig.providers()->testCursor(QStringLiteral("other"), &rig.model->runners()));
            QVERIFY(refused && refused->contains(QStringLiteral("The keyring is locked")));
            QVERIFY(!rig.providers()->cursorReady());
        }
        rig.env.keychain().set(std::nullopt, rig.account());
    }

    void commandLineProvidersNeedNoCheck() {
        Rig rig(QStringLiteral("claudeCode"));
        QCOMPARE(rig.verify(std::nullopt), std::nullopt);
        QCOMPARE(rig.verify(QStringLiteral("sk-x")), std::nullopt);
        QVERIFY(rig.service.server.requests().isEmpty());
        QVERIFY(!rig.env.keychain().get(rig.account()));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestProviderSettings)
#include "tst_providersettings.moc"
