#include "support/TestMain.h"
#include "model/AppModel.h"

#include "base/Settings.h"
#include "records/Keychain.h"
#include "support/LoopbackServer.h"
#include "support/RefusingWrites.h"
#include "support/TestEnv.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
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

// An OpenAI-compatible service on loopback: lists `models`; a chat request
// answers "ok" for a working model, 404 "does not exist" for a retired one.
struct Service {
    test::LoopbackServer server;
    QStringList models{"retired-1", "good-2", "text-embedding-3", "alt-3"};
    QSet<QString> retired{"retired-1"};
    int listingStatus = 200;
    int chatStatus = 200;
    int successesLeft = 1000;
    QStringList tried;

    Service() {
        server.setHandler([this](const ReceivedRequest &r) {
            if (r.path.endsWith("/models")) {
                QJsonArray data;
                for (const QString &m : models)
                    data.append(QJsonObject{{"id", m}});
                return ScriptedResponse::json(QJsonDocument(QJsonObject{{"data", data}}).toJson(), listingStatus);
            }
            const QString model = QJsonDocument::fromJson(r.body).object().value("model").toString();
            tried.append(model);
            if (chatStatus != 200)
                return ScriptedResponse::json(R"({"error":{"message":"Incorrect API key provided"}})", chatStatus);
            if (retired.contains(model) || successesLeft <= 0)
                return ScriptedResponse::json(R"({"error":{"message":"The model does not exist"}})", 404);
            --successesLeft;
            return ScriptedResponse::events({"data: {\"choices\":[{\"delta\":{\"content\":\"ok\"}}]}\n\n",
                                             "data: [DONE]\n\n"});
        });
    }
    QString base() const { return server.url(QStringLiteral("/v1")).toString(); }
};

struct Rig {
    test::TestEnv env;
    Service service;
    std::shared_ptr<RecordingTelemetry> telemetry = std::make_shared<RecordingTelemetry>();
    std::unique_ptr<AppModel> model;

    explicit Rig(const QString &provider = QStringLiteral("openaiCompatible")) {
        AppServices services;
        services.telemetry = telemetry;
        services.appLanguage = QStringLiteral("en");
        model = std::make_unique<AppModel>(AppPaths::dataFolder(std::nullopt), std::move(services));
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
};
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
