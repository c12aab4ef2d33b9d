/*
 * Tests Keychain against a real Secret Service, with itemCount asking the keyring directly so that
 * duplicates and leftovers show up. Cases that need a different session bus run in child processes
 * of this same binary: runKeychain picks the child mode from the single argument, and the parent
 * test judges the child's output or exit code. The backend is shared by all Keychain objects in
 * the process, so it must be installed before the first use, and a test that swaps it puts the
 * earlier one back at its end.
 */
#include "support/TestMain.h"
#include "SecretServiceStore.h"
#include "records/Keychain.h"
#include "records/KeychainSilence.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <csignal>

#include <libsecret/secret.h>

using namespace doduvadiv;

namespace {
// Number of keyring items with these attributes, straight from the Secret Service.
int itemCount(const QString &service, const QString &account) {
    // DONT_MATCH_NAME makes the search go by the attributes alone, whatever schema name an item
    // was stored under. The entry with a null name ends the attribute list.
    static const SecretSchema schema = {"any",
                                        SECRET_SCHEMA_DONT_MATCH_NAME,
                                        {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    GError *error = nullptr;
    // SECRET_SEARCH_ALL returns every match instead of the first, so a replace that added a second
    // item would count as 2. The toUtf8 temporaries live until the call returns, and the final
    // nullptr ends the variable arguments.
    GList *items = secret_password_search_sync(&schema, SECRET_SEARCH_ALL, nullptr, &error, "service",
                                               service.toUtf8().constData(), "account", account.toUtf8().constData(),
                                               nullptr);
    // A failed search gives -1, which equals none of the expected counts, so it cannot pass for
    // "no items".
    if (error) {
        g_error_free(error);
        return -1;
    }
    // No match comes back as a null list, whose length is 0 and which g_list_free_full accepts.
    const int n = int(g_list_length(items));
    g_list_free_full(items, g_object_unref);
    return n;
}

// The real keyring, with every write after the first `allowed` refused.
class FailingWrites : public SecretStore {
public:
    // Shares ownership of the real store, so reads and removals keep working while writes are
    // refused.
    FailingWrites(std::shared_ptr<SecretStore> real, int allowed) : m_real(std::move(real)), m_allowed(allowed) {}
    std::optional<QByteArray> read(const QString &service, const QString &account, QString *error) override {
        return m_real->read(service, account, error);
    }
    bool remove(const QString &service, const QString &account, QString *error) override {
        return m_real->remove(service, account, error);
    }
    bool write(const QString &service, const QString &account, const QByteArray &value, const QString &label,
               QString *error) override {
        // With 1 allowed, the first write sees 1, passes and leaves 0. The second sees 0 and is
        // refused before it reaches the real store.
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
    // The stream flushes when it is destroyed on return, so the parent gets the whole output.
    QTextStream out(stdout);
    QString error;
    const Keychain keychain(std::nullopt);
    const bool stored = keychain.set(QStringLiteral("sk-secret-value"), QStringLiteral("api-key-openai"), &error);
    // withoutSecretServiceWritesFail looks for these exact lines, so a change in their wording has
    // to be made in both places.
    out << "stored=" << (stored ? "yes" : "no") << "\n";
    out << "error=" << error << "\n";
    out << "read=" << (keychain.get(QStringLiteral("api-key-openai")) ? "present" : "absent") << "\n";
    // Exits with 0 even when storing failed, since the parent takes the result from the text and
    // the code only shows that the child ran to its end.
    return 0;
}
// The process that owns the Secret Service's name on the session bus.
pid_t secretServicePid() {
    // Returns 0 on any failure, which the caller rejects. This matters because kill with pid 0
    // would signal the caller's whole process group.
    GError *error = nullptr;
    GDBusConnection *bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        g_clear_error(&error);
        return 0;
    }
    // Asks the bus itself and not the keyring. The call takes over the floating argument tuple,
    // demands a single unsigned integer in reply and gives up after ten seconds.
    GVariant *reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetConnectionUnixProcessID",
        g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 10000, nullptr,
        &error);
    // Released before the reply is checked, so both ways out give the connection back.
    g_object_unref(bus);
    if (!reply) {
        g_clear_error(&error);
        return 0;
    }
    guint32 pid = 0;
    g_variant_get(reply, "(u)", &pid);
    g_variant_unref(reply);
    return pid_t(pid);
}

// Child mode, on a bus and keyring of its own (the keyring is stopped here,
// which would hold every other test's reads on a shared one).
class SilentKeyring : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void mainThreadReadsDoNotWaitForAStoppedKeyring() {
        platform::SecretServiceStore::install();
        test::TestEnv env;
        const Keychain keychain(std::nullopt);
        const QString account = QStringLiteral("api-key-openai");
        QVERIFY(keychain.set(QStringLiteral("sk-kept"), account));
        // Proves that the key is readable while the keyring runs, so the absent reads further down
        // can only come from stopping it.
        QCOMPARE(keychain.get(account), std::optional<QString>(QStringLiteral("sk-kept")));
        const pid_t keyring = secretServicePid();
        QVERIFY(keyring > 0);
        // A stopped process keeps its name on the bus but answers nothing, so calls to it hang
        // instead of failing at once. SIGSTOP cannot be caught or ignored.
        QCOMPARE(::kill(keyring, SIGSTOP), 0);
        // QVERIFY returns from the function when it fails, and this guard then still wakes the
        // keyring.
        auto resume = qScopeGuard([keyring] { ::kill(keyring, SIGCONT); });

        // A read on every tick, as the app's timed work does: the first one
        // is given up on, the later ones fail at once, and the loop turns.
        int ticks = 0;
        QStringList errors;
        QList<bool> found;
        QTimer timer;
        // Captures the locals by reference. The timer is declared after them and so destroyed
        // first, which means no tick can reach them once they are gone.
        QObject::connect(&timer, &QTimer::timeout, [&] {
            ++ticks;
            QString error;
            found.append(keychain.get(account, &error).has_value());
            errors.append(error);
        });
        timer.start(10);
        // Were each read held for the keyring's wait, 20 would take minutes.
        QTRY_VERIFY_WITH_TIMEOUT(ticks >= 20, 30000);
        timer.stop();
        QVERIFY(!found.contains(true));
        // Every tick must have reported this one text, so a read that failed for some other reason
        // is caught too.
        QCOMPARE(errors.count(keyringNotAnswering), errors.size());

        // Back: the read left waiting comes home and reads work again.
        resume.dismiss();
        ::kill(keyring, SIGCONT);
        // Tried again until it succeeds, because the resumed keyring may need a moment before it
        // answers.
        QTRY_COMPARE_WITH_TIMEOUT(keychain.get(account), std::optional<QString>(QStringLiteral("sk-kept")), 30000);
        QVERIFY(keychain.set(std::nullopt, account));
    }
};
} // namespace

class TestKeychain : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        platform::SecretServiceStore::install();
        test::TestEnv env;
        const Keychain keychain(std::nullopt);
        QString error;
        // Writes a probe item to find out whether the keyring really accepts writes, which the
        // presence of a bus alone would not show.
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
        // A new environment has to start without the key, otherwise the reads below could be
        // seeing an older item.
        QVERIFY(!keychain.get(account));
        QVERIFY(keychain.set(QStringLiteral("first ключ"), account));
        QCOMPARE(keychain.get(account), std::optional<QString>(QStringLiteral("first ключ")));
        QVERIFY(keychain.set(QStringLiteral("second"), account));
        QCOMPARE(keychain.get(account), std::optional<QString>(QStringLiteral("second")));
        // Two writes to one account must leave one item, so the second replaced the first and did
        // not join it.
        QCOMPARE(itemCount(env.keychainService(), account), 1);
        // Other accounts are separate items.
        QVERIFY(!keychain.get(Keychain::apiKeyAccount));
    }

    // Replacing a key that the keyring then refuses must not lose the old one.
    void failedReplaceKeepsThePreviousKey() {
        test::TestEnv env;
        const Keychain keychain(std::nullopt);
        const auto real = Keychain::backend();
        // One write is allowed: "old-key" uses it up and "new-key" is refused. A set that deleted
        // before writing would leave nothing for the read below. The keychain was built earlier,
        // so it has to look up the backend on each call.
        Keychain::setBackend(std::make_shared<FailingWrites>(real, 1));
        const QString account = QStringLiteral("api-key-openai");
        QVERIFY(keychain.set(QStringLiteral("old-key"), account));
        QString error;
        QVERIFY(!keychain.set(QStringLiteral("new-key"), account, &error));
        QCOMPARE(error, QStringLiteral("The keyring is locked"));
        QCOMPARE(keychain.get(account), std::optional<QString>(QStringLiteral("old-key")));
        QCOMPARE(itemCount(env.keychainService(), account), 1);
        // Later tests share this backend and need writes to work again.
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
        // Both rows must delete: one passes an optional that holds an empty text, the other an
        // optional with no value.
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
        // Both keychains were built before the variable changed, so the name has to be worked out
        // on each call and not kept from construction.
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
        // The key is already stored for the first workspace, so finding it here would mean that
        // the two share an item.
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
        // Written through the store directly because Keychain::set takes text. The bytes 0xff and
        // 0xfe never occur in UTF-8, and the length 6 counts them, the space and the three
        // letters.
        QVERIFY(store.write(env.keychainService(), "vcohe-lpddt-gfx", QByteArray("\xff\xfe key", 6), "test", nullptr));
        // The store itself does return these bytes, so the absent result on the next line is
        // Keychain's own decision about text it cannot decode.
        QVERIFY(store.read(env.keychainService(), "vcohe-lpddt-gfx", nullptr));
        QVERIFY(!Keychain(std::nullopt).get(QStringLiteral("vcohe-lpddt-gfx")));
    }

    void withoutABackendNothingIsStored() {
        test::TestEnv env;
        const Keychain keychain(std::nullopt);
        const auto saved = Keychain::backend();
        // With no backend, set must fail with a message and get must report the key as absent, and
        // neither may dereference the null pointer.
        Keychain::setBackend(nullptr);
        QString error;
        QVERIFY(!keychain.set(QStringLiteral("v"), QStringLiteral("api-key-openai"), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!keychain.get(QStringLiteral("api-key-openai")));
        Keychain::setBackend(saved);
    }

    void aStoppedKeyringDoesNotHoldTheMainThread() {
        if (QStandardPaths::findExecutable("dbus-run-session").isEmpty() ||
            QStandardPaths::findExecutable("gnome-keyring-daemon").isEmpty())
            DODUVADIV_SKIP_UNLESS_PROMISED("keyring", "the test services are not installed");
        QProcess child;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        // These variables point at the services of the present run. They are dropped so that the
        // child does not end up stopping the keyring the other tests use.
        for (const char *name : {"DODUVADIV_IN_SERVICES", "DODUVADIV_SERVICES", "PULSE_SERVER", "PULSE_RUNTIME_PATH",
                                 "PULSE_STATE_PATH", "GNOME_KEYRING_CONTROL", "DBUS_SESSION_BUS_ADDRESS"})
            e.remove(name);
        child.setProcessEnvironment(e);
        // Merges standard error into the output, so the failure message below shows everything the
        // child printed.
        child.setProcessChannelMode(QProcess::MergedChannels);
        // Starts this same binary again under the script, and runKeychain then runs SilentKeyring
        // in place of the normal tests.
        child.start("bash", {QStringLiteral(DODUVADIV_TEST_SOURCE_DIR) + "/../scripts/with-services",
                             QCoreApplication::applicationFilePath(), "--silent-keyring"});
        QVERIFY(child.waitForFinished(180000));
        const QString out = QString::fromUtf8(child.readAll());
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(out));
    }

    // With no Secret Service on the bus: reads are absent, writes fail with a
    // clear text, and nothing lands in a file instead.
    void withoutSecretServiceWritesFail() {
        test::TestEnv env;
        QProcess child;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        // Nothing listens at this path inside the temporary folder, so connecting to the bus fails
        // straight away.
        e.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + env.tempDir() + "/no-bus-here");
        // D-Bus can also look for a session bus through the X display, so that way is closed as
        // well.
        e.remove("DISPLAY");
        child.setProcessEnvironment(e);
        child.start(QCoreApplication::applicationFilePath(), {"--without-secret-service"});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitCode(), 0);
        const QString out = QString::fromUtf8(child.readAllStandardOutput());
        QVERIFY2(out.contains("stored=no\n"), qPrintable(out));
        QVERIFY2(out.contains("error=The system keyring (Secret Service) is not available: "), qPrintable(out));
        QVERIFY(out.contains("read=absent\n"));
        // Searches the temporary folder and its subfolders for the secret's text, in case a failed
        // write fell back to a file.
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
    // The child modes are chosen before any QTest call, and only when the option is the sole
    // argument.
    if (argc == 2 && qstrcmp(argv[1], "--without-secret-service") == 0)
        return childWithoutSecretService();
    if (argc == 2 && qstrcmp(argv[1], "--silent-keyring") == 0) {
        SilentKeyring silent;
        // Passes an argument count of 1 so that QTest does not see --silent-keyring, which it
        // would reject as unknown.
        return QTest::qExec(&silent, 1, argv);
    }
    TestKeychain tests;
    return QTest::qExec(&tests, argc, argv);
}
DODUVADIV_TEST_FUNCTION(runKeychain)

#include "tst_keychain.moc"
