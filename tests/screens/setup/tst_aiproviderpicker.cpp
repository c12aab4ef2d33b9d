// The provider picker, offscreen, on a real app model: its cards and details,
// and its checks run for real (an OpenAI-compatible service on loopback, the
// fake claude, the real keyring).
#include "support/TestMain.h"
#include "support/ModelDoubles.h"
#include "screens/setup/AIProviderPicker.h"
#include "screens/signin/AccountSignIn.h"

#include "base/Settings.h"
#include "llm/ModelCatalog.h"
#include "support/AppModelRig.h"
#include "support/CompatibleService.h"
#include "support/FakeSetup.h"
#include "support/UiShots.h"
#include "widgets/ScreenTable.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace doduvadiv;
using app::AIProviderPicker;
using app::ScreenTable;

namespace tst_aiproviderpicker {

using doduvadiv::test::darkPalette;

// A real model (no scripted runner: checks reach the real back ends) and the picker on it.
struct PickerRig {
    test::AppModelRig rig;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<AIProviderPicker> picker;

    explicit PickerRig(std::function<void()> before = {}) {
        if (before)
            before();
        AppServices services = rig.services();
        services.runnerOverride = {};
        model = std::make_unique<AppModel>(AppPaths::dataFolder(std::nullopt), services);
        test::started(*model);
        picker = std::make_unique<AIProviderPicker>(*model, ScreenTable::desktop());
        picker->setAutoFillBackground(true);
        picker->resize(620, 820);
        picker->show();
    }
    ~PickerRig() {
        for (const AIProvider &p : AIProvider::allCases())
            rig.env.keychain().set(std::nullopt, p.keyAccount());
    }
    ProviderSettings *providers() const { return model->providers(); }
    QAbstractButton *card(AIProvider provider) const {
        return picker->findChild<QAbstractButton *>(QStringLiteral("card:") + provider.rawValue());
    }
    QList<QString> selectedCards() const {
        QList<QString> out;
        for (const AIProvider &p : AIProvider::allCases())
            if (card(p)->property("selected").toBool())
                out.append(p.rawValue());
        return out;
    }
    template <typename T> T *part(const QString &name) const {
        for (T *w : picker->findChildren<T *>(name))
            if (w->isVisibleTo(picker.get()))
                return w;
        return nullptr;
    }
    QLineEdit *keyField() const { return part<QLineEdit>(QStringLiteral("key")); }
    QPushButton *checkButton() const { return part<QPushButton>(QStringLiteral("check")); }
    QStringList links() const {
        QStringList out;
        for (QLabel *l : picker->findChildren<QLabel *>())
            if (l->objectName().startsWith(QStringLiteral("link:")) && l->isVisibleTo(picker.get()))
                out.append(l->objectName().mid(5));
        return out;
    }
    // Clicks the check button and waits for its result.
    bool check() {
        QSignalSpy finished(picker.get(), &AIProviderPicker::checkFinished);
        QTest::mouseClick(checkButton(), Qt::LeftButton);
        return !finished.isEmpty() || finished.wait(20000);
    }
    void shot(const QString &name) {
        for (bool dark : {false, true}) {
            picker->setPalette(dark ? darkPalette() : QApplication::palette());
            QCoreApplication::processEvents();
            test::saveShot(picker.get(), QStringLiteral("aiproviderpicker-") + name + (dark ? "-dark" : "-light"));
        }
        picker->setPalette(QApplication::palette());
    }
};

class TestAIProviderPicker : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        test::TestEnv env;
        const Keychain keychain = env.keychain();
        if (!keychain.set(QStringLiteral("x"), QStringLiteral("probe")))
            DODUVADIV_SKIP_UNLESS_PROMISED("keyring", "no Secret Service on the session bus");
        keychain.set(std::nullopt, QStringLiteral("probe"));
    }

    void everyProvidersCard_data() {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("button");      // the check button, "" for none
        QTest::addColumn<QString>("placeholder"); // the key field's, "" for none
        QTest::addColumn<QStringList>("links");
        QTest::newRow("none") << "" << "" << "" << QStringList();
        // The maker's server: its details are the account sign-in view.
        QTest::newRow("hosted") << "hosted" << "" << "" << QStringList();
        QTest::newRow("openai") << "openai" << "Verify & save" << "sk-…" << QStringList{"Get an API key"};
        QTest::newRow("gemini") << "gemini" << "Verify & save" << "AIza…" << QStringList{"Get an API key"};
        QTest::newRow("anthropic") << "apiKey" << "Verify & save" << "sk-ant-…" << QStringList{"Get an API key"};
        QTest::newRow("compatible") << "openaiCompatible" << "Verify & save" << "API key (if the service needs one)"
                                    << QStringList{"Get an API key"};
        QTest::newRow("cursor") << "cursor" << "Check Cursor" << "Cursor API key (optional)"
                                << QStringList{"Install the Cursor CLI", "Cursor API keys"};
        QTest::newRow("claude code") << "claudeCode" << "Check Claude Code" << "" << QStringList{"Install Claude Code"};
    }
    void everyProvidersCard() {
        QFETCH(QString, provider);
        QFETCH(QString, button);
        QFETCH(QString, placeholder);
        QFETCH(QStringList, links);
        PickerRig p;
        const std::optional<AIProvider> chosen = AIProvider::fromRawValue(provider);
        QCOMPARE(chosen.has_value(), !provider.isEmpty());
        if (chosen)
            QTest::mouseClick(p.card(*chosen), Qt::LeftButton, {}, QPoint(40, 20));
        QCOMPARE(p.providers()->provider(), chosen);
        QCOMPARE(p.selectedCards(), chosen ? QList<QString>{provider} : QList<QString>());
        // As drawn: "&&" shows one "&".
        QCOMPARE(p.checkButton() ? p.checkButton()->text().replace("&&", "&") : QString(), button);
        QCOMPARE(p.keyField() ? p.keyField()->placeholderText() : QString(), placeholder);
        QCOMPARE(p.links(), links);
        QCOMPARE(p.picker->findChild<QWidget *>("details")->isVisibleTo(p.picker.get()), chosen.has_value());
        QCOMPARE(p.part<app::AccountSignIn>(QStringLiteral("accountSignIn")) != nullptr,
                 chosen && *chosen == AIProvider::Hosted);
        // Nothing checked yet: no status line.
        QCOMPARE(p.picker->statusText(), QString());
        // The API back ends' model fields: free text until a list is loaded.
        const bool modelFields = chosen && chosen->usesAPI() && *chosen != AIProvider::Hosted;
        QCOMPARE(p.part<QLineEdit>(QStringLiteral("fastText")) != nullptr, modelFields);
        p.shot(provider.isEmpty() ? QStringLiteral("none") : provider);
    }

    void choosingAgainStartsOver() {
        PickerRig p([] { Settings::setValue(QStringLiteral("compatiblePreset"), QStringLiteral("Groq")); });
        QTest::mouseClick(p.card(AIProvider::Anthropic), Qt::LeftButton);
        QVERIFY(!p.checkButton()->isEnabled()); // no key typed, none stored
        QTest::keyClicks(p.keyField(), QStringLiteral("sk-ant-typed"));
        QVERIFY(p.checkButton()->isEnabled());
        QTest::mouseClick(p.card(AIProvider::Anthropic), Qt::LeftButton);
        QCOMPARE(p.keyField()->text(), QString());
        QCOMPARE(p.picker->key(), QString());

        // The compatible card fills an empty address from the stored preset; "Custom" has none.
        QCOMPARE(p.providers()->compatibleBaseURL(), QStringLiteral("https://api.groq.com/openai/v1"));
        p.providers()->setCompatibleBaseURL(QString());
        QTest::mouseClick(p.card(AIProvider::OpenAICompatible), Qt::LeftButton);
        QCOMPARE(p.providers()->compatibleBaseURL(), QStringLiteral("https://api.groq.com/openai/v1"));
        QCOMPARE(p.part<QLineEdit>(QStringLiteral("baseURL"))->text(), p.providers()->compatibleBaseURL());
        // Without a key the compatible service can still be checked.
        QVERIFY(p.checkButton()->isEnabled());
        p.providers()->setCompatiblePreset(QStringLiteral("Custom"));
        p.providers()->setCompatibleBaseURL(QString());
        QTest::mouseClick(p.card(AIProvider::OpenAICompatible), Qt::LeftButton);
        QCOMPARE(p.providers()->compatibleBaseURL(), QString());
    }

    void serviceMenuAndAddressField() {
        PickerRig p;
        QTest::mouseClick(p.card(AIProvider::OpenAICompatible), Qt::LeftButton);
        auto *service = p.part<QComboBox>(QStringLiteral("service"));
        QStringList names;
        for (int i = 0; i < service->count(); ++i)
            names.append(service->itemText(i));
        QCOMPARE(names, (QStringList{"OpenRouter", "Groq", "Mistral", "xAI (Grok)", "DeepSeek", "Together",
                                     "Ollama (on this computer)", "LM Studio (on this computer)", "Custom"}));
        QCOMPARE(p.links(), QStringList{"Get an API key"}); // OpenRouter's key page

        Q_EMIT service->activated(names.indexOf("Ollama (on this computer)"));
        QCOMPARE(p.providers()->compatiblePreset(), QStringLiteral("Ollama (on this computer)"));
        QCOMPARE(p.providers()->compatibleBaseURL(), QStringLiteral("http://localhost:11434/v1"));
        QCOMPARE(p.links(), QStringList()); // a local server has no key page
        auto *address = p.part<QLineEdit>(QStringLiteral("baseURL"));
        QCOMPARE(address->text(), QStringLiteral("http://localhost:11434/v1"));

        // Typing is stored after a pause, and what is left when the picker hides.
        address->clear();
        QTest::keyClicks(address, QStringLiteral("http://127.0.0.1:8080/v1"));
        QCOMPARE(p.providers()->compatibleBaseURL(), QStringLiteral("http://localhost:11434/v1"));
        QTRY_COMPARE(p.providers()->compatibleBaseURL(), QStringLiteral("http://127.0.0.1:8080/v1"));
        QTest::keyClicks(address, QStringLiteral("/x"));
        p.picker->hide();
        QCOMPARE(p.providers()->compatibleBaseURL(), QStringLiteral("http://127.0.0.1:8080/v1/x"));
        QCOMPARE(Settings::string(QStringLiteral("compatibleBaseURL")), QStringLiteral("http://127.0.0.1:8080/v1/x"));
        p.picker->show();
        // "Custom" keeps what was typed.
        Q_EMIT service->activated(names.indexOf("Custom"));
        QCOMPARE(p.providers()->compatibleBaseURL(), QStringLiteral("http://127.0.0.1:8080/v1/x"));

        // An address that cannot be used says so at once, and the check refuses it without a request.
        address->clear();
        QTest::keyClicks(address, QStringLiteral("javascript:alert(1)"));
        auto *problem = p.part<QLabel>(QStringLiteral("baseURLProblem"));
        QVERIFY(problem);
        QCOMPARE(std::optional<QString>(problem->text()), ProviderSettings::baseURLProblem("javascript:alert(1)"));
        QVERIFY(p.check());
        QVERIFY(!p.picker->ok());
        QCOMPARE(p.picker->message(), ProviderSettings::baseURLProblem("javascript:alert(1)"));
        QCOMPARE(p.providers()->compatibleBaseURL(), QStringLiteral("javascript:alert(1)"));
        QVERIFY(!p.providers()->isConfigured());
        p.shot(QStringLiteral("compatible-bad-address"));
    }

    void checksReachTheRealBackEnds() {
        test::CompatibleService service;
        service.models = {"good-2", "text-embedding-3"};
        PickerRig p;
        QTest::mouseClick(p.card(AIProvider::OpenAICompatible), Qt::LeftButton);
        auto *address = p.part<QLineEdit>(QStringLiteral("baseURL"));
        address->clear();
        QTest::keyClicks(address, service.base()); // checked before its pause: the check stores it first

        // A refused key: its text in orange, the typed key kept for another try.
        service.chatStatus = 401;
        QTest::keyClicks(p.keyField(), QStringLiteral("sk-wrong"));
        QVERIFY(p.check());
        QVERIFY(!p.picker->ok());
        QVERIFY2(p.picker->statusText().contains(QStringLiteral("Incorrect API key")), qPrintable(p.picker->statusText()));
        QCOMPARE(p.keyField()->text(), QStringLiteral("sk-wrong"));
        p.shot(QStringLiteral("compatible-failed"));

        service.chatStatus = 200;
        p.keyField()->clear();
        QTest::keyClicks(p.keyField(), QStringLiteral("sk-good"));
        QSignalSpy finished(p.picker.get(), &AIProviderPicker::checkFinished);
        QTest::mouseClick(p.checkButton(), Qt::LeftButton);
        QCOMPARE(p.checkButton()->text(), QStringLiteral("Checking…"));
        QVERIFY(!p.checkButton()->isEnabled());
        QVERIFY(finished.wait(20000));
        QVERIFY(p.picker->ok());
        QCOMPARE(p.picker->statusText(), QStringLiteral("Connected. Using good-2 for hints."));
        QCOMPARE(p.keyField()->text(), QString());
        QCOMPARE(p.keyField()->placeholderText(), AIProviderPicker::keySavedPlaceholder);
        QCOMPARE(service.server.requests().last().header("authorization"), QByteArray("Bearer sk-good"));
        QVERIFY(p.providers()->isConfigured());
        p.shot(QStringLiteral("compatible-connected"));
        // A picker shown anew says "Ready" from the model alone.
        AIProviderPicker again(*p.model, ScreenTable::desktop());
        QCOMPARE(again.statusText(), AIProviderPicker::readyText);

        // The key stays with its server: another address asks for it again.
        test::CompatibleService other;
        address->clear();
        QTest::keyClicks(address, other.base());
        address->clearFocus();
        p.picker->hide();
        p.picker->show();
        auto *elsewhere = p.part<QLabel>(QStringLiteral("keyElsewhere"));
        QVERIFY(elsewhere);
        QVERIFY2(elsewhere->text().contains(ProviderSettings::origin(service.base())), qPrintable(elsewhere->text()));
        QCOMPARE(p.keyField()->placeholderText(), QStringLiteral("API key (if the service needs one)"));
        QVERIFY(p.check());
        for (const test::ReceivedRequest &r : other.server.requests())
            QVERIFY(r.header("authorization").isEmpty());
        p.shot(QStringLiteral("compatible-key-elsewhere"));
    }

    void claudeCodeCheckRunsTheTool_data() {
        QTest::addColumn<QString>("scenario");
        QTest::newRow("answers") << "answer";
        QTest::newRow("fails") << "fail";
    }
    void claudeCodeCheckRunsTheTool() {
        QFETCH(QString, scenario);
        FakeEnv fake;
        fake.set("CLAUDE_CLI", test::fakeProgram("claude").toUtf8()).set("FAKE_SCENARIO", scenario.toUtf8());
        PickerRig p;
        QTest::mouseClick(p.card(AIProvider::ClaudeCode), Qt::LeftButton);
        QCOMPARE(p.picker->statusText(), QString()); // chosen is not ready
        QVERIFY(p.check());
        const bool passes = scenario == u"answer";
        QCOMPARE(p.picker->ok(), passes);
        QCOMPARE(p.providers()->claudeCodeReady(), passes);
        QCOMPARE(p.providers()->isConfigured(), passes);
        if (passes)
            QCOMPARE(p.picker->statusText(), AIProviderPicker::connectedText);
        else
            QVERIFY(!p.picker->statusText().isEmpty());
        p.shot(QStringLiteral("claudeCode-") + scenario);
    }

    void modelMenusFollowTheList() {
        test::CompatibleService service;
        service.models.clear();
        for (int i = 0; i < 5000; ++i)
            service.models << QStringLiteral("chat-model-%1").arg(i, 4, 10, QLatin1Char('0'));
        PickerRig p([&] {
            Settings::setValue(QStringLiteral("aiProvider"), QStringLiteral("openaiCompatible"));
            Settings::setValue(QStringLiteral("compatibleBaseURL"), service.base());
            Settings::setValue(QStringLiteral("model.fast.openaiCompatible"), QStringLiteral("retired-model"));
        });
        // Shown: the list is loaded once, and the menus replace the text fields.
        QTRY_VERIFY_WITH_TIMEOUT(p.part<QComboBox>(QStringLiteral("fastMenu")) != nullptr, 20000);
        auto *fast = p.part<QComboBox>(QStringLiteral("fastMenu"));
        QVERIFY(!p.providers()->availableModels().isEmpty());
        auto *smart = p.part<QComboBox>(QStringLiteral("smartMenu"));
        // The stored model, not listed, first and chosen; the empty smart one likewise.
        QCOMPARE(fast->count(), 5001);
        QCOMPARE(fast->itemText(0), QStringLiteral("retired-model"));
        QCOMPARE(fast->currentIndex(), 0);
        QCOMPARE(smart->itemText(0), QString());
        QVERIFY(!p.part<QLineEdit>(QStringLiteral("fastText")));

        QSignalSpy revision(p.providers(), &ProviderSettings::modelRevisionChanged);
        const QString chosen = smart->itemText(42);
        Q_EMIT smart->activated(42);
        QCOMPARE(revision.count(), 1);
        QCOMPARE(Settings::string(QStringLiteral("model.smart.openaiCompatible")), chosen);
        // Both tiers are written under the provider.
        QCOMPARE(Settings::string(QStringLiteral("model.fast.openaiCompatible")), QStringLiteral("retired-model"));
        QCOMPARE(smart->currentText(), chosen);
        QCOMPARE(smart->count(), 5000); // listed now: no extra first entry
        QCOMPARE(service.server.requests().size(), 1);
        p.shot(QStringLiteral("compatible-models"));
    }
};

DODUVADIV_TEST_MAIN(TestAIProviderPicker)

} // namespace tst_aiproviderpicker

#include "tst_aiproviderpicker.moc"
