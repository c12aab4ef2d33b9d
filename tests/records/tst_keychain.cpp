#include "support/TestMain.h"
#include "SecretServiceStore.h"
#include "records/Keychain.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QTest>

#include <libsecret/secret.h>

using namespace doduvadiv;

namespace {
// Number of keyring items with these attributes, straight from the Secret Service.
int itemCount(const QString &service, const QString &account) {
    static const SecretSchema schema = {"any",
                                        SECRET_SCHEMA_DONT_MATCH_NAME,
                                        {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    GError *error = nullptr;
    GList *items = secret_password_search_sync(&schema, SECRET_SEARCH_ALL, nullptr, &error, "service",
                                               service.toUtf8().constData(), "account", account.toUtf8().constData(),
                                               nullptr);
    if (error) {
        g_error_free(error);
        return -1;
    }
    const int n = int(g_list_length(items));
    g_list_free_full(items, g_object_unref);
    return n;
}

// The real keyring, with every write after the first `allowed` refused.
class FailingWrites : public SecretStore {
public:
    FailingWrites(std::shared_ptr<SecretStore> real, int allowed) : m_real(std::move(real)), m_allowed(allowed) {}
    std::optional<QByteArray> read(const QString &service, const QString &account, QString *error) override {
        return m_real->read(service, account, error);
    }
    bool remove(const QString &service, const QString &account, QString *error) override {
        return m_real->remove(service, account, error);
    }
    bool write(const QString &service, const QString &account, const QByteArray &value, const QString &label,
               QString *error) override {
        if (m_allowed-- <= 0) {
            if (error)
                *error = QStringLiteral("The keyring is locked");
            return false;
        }
        return m_real->write(service, account, value, label, error);
    }

private:
    std::shared_ptr<SecretStore> m_real;
    int m_allowed;
};

// Child mode: the keychain with a session bus that is not there.
int childWithoutSecretService() {
    platform::SecretServiceStore::install();
    QTextStream out(stdout);
    QString error;
    const Keychain keychain(std::nullopt);
    const bool stored = keychain.set(QStringLiteral("sk-secret-value"), QStringLiteral("api-key-openai"), &error);
    out << "stored=" << (stored ? "yes" : "no") << "\n";
    out << "error=" << error << "\n";
    out << "read=" << (keychain.get(QStringLiteral("api-key-openai")) ? "present" : "absent") << "\n";
    return 0;
}
} // namespace

class TestKeychain : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        platform::SecretServiceStore::install();
        test::TestEnv env;
        const Keychain keychain(std::nullopt);
        QString error;
        if (!keychain.set(QStringLiteral("probe"), QStringLiteral("probe"), &error)) {
            qWarning() << "the Secret Service refused an item:" << error;
            DODUVADIV_SKIP_UNLESS_PROMISED("keyring", "No Secret Service on this bus; run under scripts/with-services");
        }
        keychain.set(std::nullopt, QStringLiteral("probe"));
    }

    void setGetAndReplace() {
        test::TestEnv env;
        const Keychain keychain(std::nullopt);
        const QString account = QStringLiteral("api-key-openai");
        QVERIFY(!keychain.get(account));
        QVERIFY(keychain.set(QStringLiteral("first ключ"), account));
        QCOMPARE(keychain.get(account), std::optional<QString>(QStringLiteral("first ключ")));
        QVERIFY(keychain.set(QStringLiteral("second"), account));
        QCOMPARE(keychain.get(account), std::optional<QString>(QStringLiteral("second")));
        QCOMPARE(itemCount(env.keychainService(), account), 1);
        // Other accounts are separate items.
        QVERIFY(!keychain.get(Keychain::apiKeyAccount));
    }

    // Replacing a key that the keyring then refuses must not lose the old one.
    void failedReplaceKeepsThePreviousKey() {
        test::TestEnv env;
        const Keychain keychain(std::nullopt);
        const auto real = Keychain::backend();
        Keychain::setBackend(std::make_shared<FailingWrites>(real, 1));
        const QString account = QStringLiteral("api-key-openai");
        QVERIFY(keychain.set(QStringLiteral("old-key"), account));
        QString error;
        QVERIFY(!keychain.set(QStringLiteral("new-key"), account, &error));
        QCOMPARE(error, QStringLiteral("The keyring is locked"));
        QCOMPARE(keychain.get(account), std::optional<QString>(QStringLiteral("old-key")));
        QCOMPARE(itemCount(env.keychainService(), account), 1);
        Keychain::setBackend(real);
        QVERIFY(keychain.set(std::nullopt, account));
    }

    void emptyOrAbsentDeletes_data() {
        QTest::addColumn<bool>("absent");
        QTest::newRow("empty text") << false;
        QTest::newRow("absent") << true;
    }
    void emptyOrAbsentDeletes() {
        QFETCH(bool, absent);
        test::TestEnv env;
        const Keychain keychain(std::nullopt);
        const QString account = QStringLiteral("mcp-token-7B0C1E52-3F0A-4C43-9E53-6E4A0D9B1A01");
        QVERIFY(keychain.set(QStringLiteral("token"), account));
        QVERIFY(keychain.set(absent ? std::nullopt : std::optional<QString>(QString()), account));
        QVERIFY(!keychain.get(account));
        QCOMPARE(itemCount(env.keychainService(), account), 0);
        QVERIFY(keychain.set(std::nullopt, account)); // nothing left to delete
    }

    void serviceNameFollowsEnvironmentAndWorkspace() {
        test::TestEnv env;
        const Keychain first(std::nullopt);
        const Keychain other(QStringLiteral("0123456789abcdef"));
        QCOMPARE(first.serviceName(), env.keychainService());
        QCOMPARE(other.serviceName(), env.keychainService() + ".ws.0123456789abcdef");
        // An identifier that is not a workspace's names the first one.
        QCOMPARE(Keychain(QStringLiteral("../elsewhere")).serviceName(), env.keychainService());
        qputenv("DODUVADIV_KEYCHAIN_SERVICE", "");
        QCOMPARE(other.serviceName(), QStringLiteral(".ws.0123456789abcdef"));
        qunsetenv("DODUVADIV_KEYCHAIN_SERVICE");
        QCOMPARE(first.serviceName(), Keychain::defaultService);
    }

    // Two workspaces' keychains side by side read and write their own items.
    void workspacesHaveTheirOwnItems() {
        test::TestEnv env;
        const Keychain first(std::nullopt);
        const Keychain other(QStringLiteral("0123456789abcdef"));
        const QString account = QStringLiteral("api-key-gemini");
        QVERIFY(first.set(QStringLiteral("default-key"), account));
        QVERIFY(!other.get(account));
        QVERIFY(other.set(QStringLiteral("workspace-key"), account));
        QCOMPARE(itemCount(env.keychainService() + ".ws.0123456789abcdef", account), 1);
        QCOMPARE(itemCount(env.keychainService(), account), 1);
        QCOMPARE(first.get(account), std::optional<QString>(QStringLiteral("default-key")));
        QCOMPARE(other.get(account), std::optional<QString>(QStringLiteral("workspace-key")));
        QVERIFY(other.set(std::nullopt, account));
        QCOMPARE(first.get(account), std::optional<QString>(QStringLiteral("default-key")));
        QVERIFY(first.set(std::nullopt, account));
    }

    void dataThatIsNotUTF8ReadsAbsent() {
        test::TestEnv env;
        platform::SecretServiceStore store;
        QVERIFY(store.write(env.keychainService(), "vcohe-lpddt-gfx", QByteArray("\xff\xfe key", 6), "test", nullptr));
        QVERIFY(store.read(env.keychainService(), "vcohe-lpddt-gfx", nullptr));
        QVERIFY(!Keychain(std::nullopt).get(QStringLiteral("vcohe-lpddt-gfx")));
    }

    void withoutABackendNothingIsStored() {
        test::TestEnv env;
        const Keychain keychain(std::nullopt);
        const auto saved = Keychain::backend();
        Keychain::setBackend(nullptr);
        QString error;
        QVERIFY(!keychain.set(QStringLiteral("v"), QStringLiteral("api-key-openai"), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!keychain.get(QStringLiteral("api-key-openai")));
        Keychain::setBackend(saved);
    }

    // With no Secret Service on the bus: reads are absent, writes fail with a
    // clear text, and nothing lands in a file instead.
    void withoutSecretServiceWritesFail() {
        test::TestEnv env;
        QProcess child;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + env.tempDir() + "/no-bus-here");
        e.remove("DISPLAY");
        child.setProcessEnvironment(e);
        child.start(QCoreApplication::applicationFilePath(), {"--without-secret-service"});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitCode(), 0);
        const QString out = QString::fromUtf8(child.readAllStandardOutput());
        QVERIFY2(out.contains("stored=no\n"), qPrintable(out));
        QVERIFY2(out.contains("error=The system keyring (Secret Service) is not available: "), qPrintable(out));
        QVERIFY(out.contains("read=absent\n"));
        QDirIterator files(env.tempDir(), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QVERIFY2(!f.readAll().contains("sk-secret-value"), qPrintable(path));
        }
    }
};

// GLib keeps a few one-time allocations of its D-Bus machinery to the end of
// the process; they are not ours to free.
extern "C" const char *__lsan_default_suppressions() { return "leak:libglib-2.0.so\nleak:libgio-2.0.so\n"; }

int runKeychain(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (argc == 2 && qstrcmp(argv[1], "--without-secret-service") == 0)
        return childWithoutSecretService();
    TestKeychain tests;
    return QTest::qExec(&tests, argc, argv);
}
DODUVADIV_TEST_FUNCTION(runKeychain)

#include "tst_keychain.moc"
