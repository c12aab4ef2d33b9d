/*
 * Checks how signed update feeds are verified and how their results reach the user. Signing makes
 * two real GnuPG keys once for the whole run, and the feed tests sign a small JSON text with one
 * of them, serve it from a local server and wait for FeedUpdater::check() to return a version or
 * throw. The AppUpdater tests use no feed: they emit signals on a ScriptedUpdater and read the
 * resulting state, log count and notifications. The keys must exist before a feed test runs, so
 * initTestCase() creates them and cleanupTestCase() removes them.
 */
#include "support/TestMain.h"
#include "telemetry/AppUpdater.h"
#include "telemetry/FeedUpdater.h"

#include "DesktopNotifications.h"
#include "net/TransferError.h"
#include "support/FloodServer.h"
#include "support/LoopbackServer.h"
#include "support/NotificationRig.h"
#include "support/TestEnv.h"
#include "telemetry/RemoteLog.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace doduvadiv;

namespace tst_updates {

// Real GnuPG in a private home: the pinned key and a second one, each with
// a keyring file of its own and one holding both.
struct Signing {
    // Holds the GnuPG home, the keyrings and the files being signed, and deletes them all when
    // Signing is destroyed.
    QTemporaryDir dir;
    QString pinned;
    QString other;
    // Error output of the latest gpg run that failed, or the note about missing programs; tests
    // print it when signing goes wrong.
    QString problem;

    QString home() const { return dir.filePath("gnupg"); }
    QString path(const QString &name) const { return dir.filePath(name); }

    // Runs gpg to its end, for at most 60 seconds, against the private home, so the keys of the
    // person running the tests stay untouched. A time-out or non-zero exit gives false and leaves
    // output as it was.
    bool gpg(const QStringList &arguments, QByteArray *output = nullptr) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("GNUPGHOME", home());
        p.setProcessEnvironment(env);
        // Batch mode and loopback pinentry keep gpg from waiting at a prompt nobody would answer.
        // --yes lets sign() overwrite the to-sign.sig left by an earlier data row.
        p.start("gpg", QStringList{"--batch", "--yes", "--pinentry-mode", "loopback", "--passphrase", ""} + arguments);
        if (!p.waitForFinished(60000) || p.exitCode() != 0) {
            problem = QString::fromUtf8(p.readAllStandardError());
            return false;
        }
        if (output)
            *output = p.readAllStandardOutput();
        return true;
    }
    // Creates a signing key that doesn't expire and returns its fingerprint, or an empty string if
    // gpg fails or lists none.
    QString newKey(const QString &name) {
        QByteArray before;
        if (!gpg({"--quick-gen-key", name + " <" + name + "@example.com>", "ed25519", "sign", "never"}) ||
            !gpg({"--list-keys", "--with-colons", name + "@example.com"}, &before))
            return {};
        // In the colon listing a fingerprint record has its value in the tenth field:
        // "fpr:::::::::ABCD:" split at the colons has ABCD at index 9. The first such record
        // belongs to the primary key, so the loop stops there.
        for (const QByteArray &line : before.split('\n'))
            if (line.startsWith("fpr:"))
                return QString::fromLatin1(line.split(':').value(9));
        return {};
    }
    // Builds everything the feed tests sign and verify with. The home has to exist before the
    // first key is made, and both fingerprints must be known before the exports that name them.
    bool setUp() {
        if (QStandardPaths::findExecutable("gpg").isEmpty() || QStandardPaths::findExecutable("gpgv").isEmpty()) {
            problem = "gpg and gpgv are needed (scripts/install-deps installs them)";
            return false;
        }
        QDir().mkpath(home());
        // gpg warns about a home directory that others can access, so it is limited to its owner.
        QFile::setPermissions(home(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        pinned = newKey("pinned");
        other = newKey("second");
        // The chain stops at the first failed export, so problem still describes that one. The
        // exports are binary, the form gpgv reads as a keyring.
        return !pinned.isEmpty() && !other.isEmpty() && gpg({"--output", path("pinned.gpg"), "--export", pinned}) &&
               gpg({"--output", path("second.gpg"), "--export", other}) &&
               gpg({"--output", path("both.gpg"), "--export", pinned, other});
    }
    // Returns a detached binary signature over exactly these bytes, or an empty array on failure.
    // Each call reuses the same two file names, so calls must not overlap.
    QByteArray sign(const QByteArray &feed, const QString &key) {
        QFile f(path("to-sign"));
        if (!f.open(QIODevice::WriteOnly))
            return {};
        f.write(feed);
        // gpg reads the file from another process, so the buffered bytes have to be written out
        // first.
        f.close();
        if (!gpg({"--local-user", key, "--output", path("to-sign.sig"), "--detach-sign", path("to-sign")}))
            return {};
        QFile s(path("to-sign.sig"));
        return s.open(QIODevice::ReadOnly) ? s.readAll() : QByteArray();
    }
    // gpg leaves an agent running for its home. This body runs before the members are destroyed,
    // so the agent is told to stop while the directory still exists.
    ~Signing() { QProcess::execute("gpgconf", {"--homedir", home(), "--kill", "all"}); }
};

// An update source the test drives, as a downloading framework would report.
class ScriptedUpdater : public Updater {
public:
    bool busy = false;
    int checks = 0;
    bool inProgress() const override { return busy; }
    // The co_return is not reached, but it makes this function a coroutine: the exception is kept
    // in the task and surfaces when the task is awaited, not at the call. The counter rises as
    // soon as check() is called, because a QCoro task starts at once.
    QCoro::Task<Found> check() override {
        ++checks;
        throw UpdateError(UpdateError::noUpdate, "nothing newer");
        co_return Found{};
    }
};

class RecordingNotifier : public NoNotifier {
public:
    QStringList posted;
    QCoro::Task<bool> available() override { co_return true; }
    QCoro::Task<bool> authorize() override { co_return true; }
    // Joins the fields into one string so that a single comparison covers id, title, body and the
    // version carried in the info map. The date is ignored.
    void post(QString id, QString title, QString body, QVariantMap info, std::optional<QDateTime>) override {
        posted << id + " | " + title + " | " + body + " | " + info.value("update").toString();
    }
};

} // namespace tst_updates

using namespace tst_updates;

class TestUpdates : public QObject {
    Q_OBJECT
    std::unique_ptr<Signing> m_signing;

private Q_SLOTS:
    // A failure here makes Qt Test skip the test functions, so they can use m_signing without
    // checking it.
    void initTestCase() {
        m_signing = std::make_unique<Signing>();
        if (!m_signing->setUp())
            QFAIL(qPrintable("GnuPG: " + m_signing->problem));
    }
    void cleanupTestCase() { m_signing.reset(); }

    // A feed served with its signature, checked by the real gpgv.
    void feeds_data() {
        QTest::addColumn<QByteArray>("feed");
        QTest::addColumn<QString>("signer");   // "pinned", "second", "garbled", "none"
        QTest::addColumn<QString>("keyring");  // pinned.gpg, both.gpg, second.gpg
        QTest::addColumn<QByteArray>("served"); // empty: the signed feed
        QTest::addColumn<QString>("gpgv");     // empty: the real one
        QTest::addColumn<QString>("outcome");  // a version, "up to date", "refused" or "too large"
        const QByteArray newer = R"({"version":"2.10.0","notes":"https://example.com/notes/2.10"})";
        // Version parts compare as numbers: 2.10.0 beats the running 2.4 because 10 is more than
        // 4, though as text "2.10" sorts before "2.4".
        QTest::newRow("good") << newer << "pinned" << "pinned.gpg" << QByteArray() << "" << "2.10.0";
        // The signature is genuine but covers the other text, so it can't match the bytes served.
        QTest::newRow("tampered") << newer << "pinned" << "pinned.gpg" << QByteArray(R"({"version":"9.0"})") << ""
                                  << "refused";
        // With both keys in the keyring gpgv itself accepts this signature. The refusal has to
        // come from comparing the signer with the pinned fingerprint.
        QTest::newRow("second key in the keyring") << newer << "second" << "both.gpg" << QByteArray() << "" << "refused";
        // Here the signer's key is absent from the keyring, so gpgv can't verify the signature at
        // all.
        QTest::newRow("unknown key") << newer << "second" << "pinned.gpg" << QByteArray() << "" << "refused";
        QTest::newRow("no signature") << newer << "none" << "pinned.gpg" << QByteArray() << "" << "refused";
        QTest::newRow("garbled signature") << newer << "garbled" << "pinned.gpg" << QByteArray() << "" << "refused";
        QTest::newRow("no gpgv") << newer << "pinned" << "pinned.gpg" << QByteArray() << "/nonexistent/gpgv" << "refused";
        QTest::newRow("older") << QByteArray(R"({"version":"2.3.9"})") << "pinned" << "pinned.gpg" << QByteArray() << ""
                               << "up to date";
        // A missing part counts as zero, so 2.4.0 and 2.4 are the same version.
        QTest::newRow("equal") << QByteArray(R"({"version":"2.4.0"})") << "pinned" << "pinned.gpg" << QByteArray() << ""
                               << "up to date";
        // The signature is good in this row and the next, so the refusal is due to the content
        // alone.
        QTest::newRow("1.x") << QByteArray(R"({"version":"1.x"})") << "pinned" << "pinned.gpg" << QByteArray() << ""
                             << "refused";
        QTest::newRow("HTML") << QByteArray("<html>Not found</html>") << "pinned" << "pinned.gpg" << QByteArray() << ""
                              << "refused";
        // Spaces before a JSON object are legal and the signature covers them, so the size is the
        // only reason to refuse this feed.
        QTest::newRow("10 MB") << QByteArray(10 * 1024 * 1024, ' ') + newer << "pinned" << "pinned.gpg" << QByteArray()
                               << "" << "too large";
    }
    // Reduces each way check() can end to one word for the outcome column: a returned version, an
    // UpdateError split by its code, or a TransferError for size.
    void feeds() {
        QFETCH(QByteArray, feed);
        QFETCH(QString, signer);
        QFETCH(QString, keyring);
        QFETCH(QByteArray, served);
        QFETCH(QString, gpgv);
        QFETCH(QString, outcome);
        test::TestEnv env;
        QByteArray signature;
        if (signer == "pinned" || signer == "second")
            signature = m_signing->sign(feed, signer == "pinned" ? m_signing->pinned : m_signing->other);
        else if (signer == "garbled")
            signature = m_signing->sign(feed, m_signing->pinned).replace(20, 8, "garbled!");
        // An empty signature would be served as a 404 and end as "refused", which would let a
        // failed signing pass for the expected result in several rows.
        if (signer == "pinned" || signer == "second")
            QVERIFY2(!signature.isEmpty(), qPrintable(m_signing->problem));
        test::LoopbackServer server;
        server.setHandler([&](const test::ReceivedRequest &r) {
            if (r.path == "/feed.json")
                return test::ScriptedResponse::json(served.isEmpty() ? feed : served);
            if (r.path == "/feed.json.sig" && !signature.isEmpty())
                return test::ScriptedResponse::text(signature, 200, "application/pgp-signature");
            return test::ScriptedResponse::text("missing", 404);
        });
        // The fingerprint is the pinned one in each row, whichever keyring is used; the rows with
        // the second key depend on that.
        FeedUpdater updater({.feedURL = server.url("/feed.json").toString(),
                             .keyring = m_signing->path(keyring),
                             .fingerprint = m_signing->pinned,
                             .version = "2.4",
                             .gpgv = gpgv,
                             .workFolder = env.root(),
                             .timeout = 10.0});
        try {
            const Updater::Found found = doduvadiv::waitFor(updater.check());
            QCOMPARE(found.version, outcome);
            // Only the "good" row gets this far, so its notes address can be written out here.
            QCOMPARE(found.notes, QUrl("https://example.com/notes/2.10"));
        } catch (const UpdateError &e) {
            QCOMPARE(e.code() == UpdateError::noUpdate ? QStringLiteral("up to date") : QStringLiteral("refused"), outcome);
        } catch (const TransferError &e) {
            QCOMPARE(e.code(), TransferError::Code::TooLarge);
            QCOMPARE(outcome, QStringLiteral("too large"));
        }
        // Reached after a success and after a caught error, so neither may leave the updater
        // marked as busy.
        QVERIFY(!updater.inProgress());
    }

    // A feed host answering with 1 GB: refused from its length, or once past
    // 64 KB, never read whole.
    void hugeFeed_data() {
        QTest::addColumn<bool>("chunked");
        QTest::newRow("Content-Length of 1 GB") << false;
        QTest::newRow("1 GB chunked") << true;
    }
    void hugeFeed() {
        QFETCH(bool, chunked);
        test::TestEnv env;
        test::FloodServer server;
        test::FloodServer::Reply reply;
        // The body opens like a proper feed, so nothing in its first bytes gives a reason to stop
        // reading.
        reply.prefix = "{\"version\":\"9.0\",\"notes\":\"";
        reply.bodyBytes = qint64(1024) * 1024 * 1024;
        reply.framing = chunked ? test::FloodServer::Reply::Framing::Chunked : test::FloodServer::Reply::Framing::Length;
        server.setReply(reply);
        FeedUpdater updater({.feedURL = server.url("/feed.json").toString(),
                             .keyring = m_signing->path("pinned.gpg"),
                             .fingerprint = m_signing->pinned,
                             .version = "2.4",
                             .gpgv = {},
                             .workFolder = env.root(),
                             .timeout = 10.0});
        try {
            doduvadiv::waitFor(updater.check());
            QFAIL("a 1 GB feed was taken");
        } catch (const TransferError &e) {
            QCOMPARE(e.description(), QStringLiteral("Refused the reply from 127.0.0.1: larger than 64 KB"));
        }
        // The server notices the dropped connection in its own time, so the count is polled before
        // the other counters are read.
        QTRY_COMPARE_WITH_TIMEOUT(server.closedEarly(), 1, 20000);
        QCOMPARE(server.finished(), 0);
        QCOMPARE(server.requests(), 1); // the signature was never asked for
        // Some data may already sit in socket buffers when the client gives up, so the bound is
        // loose: 32 MB, a thirty-second of the full body.
        QVERIFY2(server.bodySent() < qint64(32) * 1024 * 1024, qPrintable(QString::number(server.bodySent())));
        QVERIFY(!updater.inProgress());
    }

    // A gpgv that never answers is given up on at the time-out: never trusted.
    void hangingGpgv() {
        test::TestEnv env;
        const QByteArray feed = R"({"version":"3.0"})";
        // The feed is newer and its signature genuine, so only the stuck verifier can cause the
        // refusal.
        const QByteArray signature = m_signing->sign(feed, m_signing->pinned);
        const QString script = env.tempDir() + "/gpgv";
        QFile f(script);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The script prints the success line for the pinned key at once, then stays alive for 60
        // seconds against a time-out of one. That line must not count without a finished process.
        // With exec, sleep replaces the shell, so killing the process leaves no child behind.
        f.write("#!/bin/sh\necho '[GNUPG:] VALIDSIG " + m_signing->pinned.toLatin1() + "'\nexec sleep 60\n");
        // Closing writes the script out and gives up the write handle; Linux can refuse to run a
        // file that is still open for writing.
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        test::LoopbackServer server;
        server.setHandler([&](const test::ReceivedRequest &r) {
            return test::ScriptedResponse::text(r.path.endsWith(".sig") ? signature : feed);
        });
        FeedUpdater updater({.feedURL = server.url("/feed.json").toString(),
                             .keyring = m_signing->path("pinned.gpg"),
                             .fingerprint = m_signing->pinned,
                             .version = "2.4",
                             .gpgv = script,
                             .workFolder = env.root(),
                             .timeout = 1.0});
        QVERIFY_THROWS_EXCEPTION(UpdateError, doduvadiv::waitFor(updater.check()));
    }

    void feedAddresses() {
        // Plain http to a remote host, a relative address and no address at all each end in an
        // UpdateError.
        for (const QString &url : {QString("http://updates.example.com/feed.json"), QString("feed.json"), QString()}) {
            FeedUpdater updater({.feedURL = url, .keyring = m_signing->path("pinned.gpg"), .fingerprint = m_signing->pinned,
                                 .version = "2.4", .gpgv = {}, .workFolder = {}, .timeout = 1.0});
            QVERIFY_THROWS_EXCEPTION(UpdateError, doduvadiv::waitFor(updater.check()));
        }
        QCOMPARE(FeedUpdater::versionParts("2.10.1"), (QList<int>{2, 10, 1}));
        // An empty part or a minus sign makes the whole version unreadable, and the result is then
        // an empty optional.
        QVERIFY(!FeedUpdater::versionParts("2..1"));
        QVERIFY(!FeedUpdater::versionParts("-1"));
        // The first differing part decides: 10 against 9 in second place, although the other list
        // is longer.
        QVERIFY(FeedUpdater::isNewer({2, 10}, {2, 9, 9}));
        QVERIFY(!FeedUpdater::isNewer({2, 4, 0}, {2, 4}));
    }

    // The delegate's rules, with a source that reports as a downloading framework does.
    void stateAndAnnouncements() {
        auto source = std::make_shared<ScriptedUpdater>();
        auto notifier = std::make_shared<RecordingNotifier>();
        RemoteLog remote(std::chrono::hours(1));
        // The text given is no usable address, so entries stay queued and remote.waiting() can
        // serve as a running total below.
        remote.start("t", "not an address", "development", {.consent = [] { return true; }, .distinctID = "D", .version = "2.4", .osVersion = "x"});
        AppUpdater updater({.installed = true, .controller = source, .notifier = notifier, .remoteLog = &remote});
        QSignalSpy changes(&updater.state(), &AppUpdater::State::changed);

        Q_EMIT source->updateFound("2.5", true); // shown by the source itself
        QCOMPARE(changes.size(), 0);
        Q_EMIT source->updateFound("2.5", false);
        QCOMPARE(updater.state().available(), std::optional<QString>("2.5"));
        // The notifier's calls are coroutines, so the post is polled for and not expected within
        // the emit.
        QTRY_COMPARE(notifier->posted.size(), 1);
        QCOMPARE(notifier->posted[0], QStringLiteral("update-2.5 | Doduvadiv 2.5 is available | Choose Check for Updates… in the tray menu. | 2.5"));
        Q_EMIT source->updateFound("2.5", false); // the same again: nothing new
        Q_EMIT source->attentionGiven();
        QVERIFY(!updater.state().available());

        int installs = 0;
        // Reporting the same version twice logs twice but notifies once.
        Q_EMIT source->readyToInstall("2.6", [&] { ++installs; });
        Q_EMIT source->readyToInstall("2.6", [&] { ++installs; });
        QTRY_COMPARE(notifier->posted.size(), 2);
        // A wrong extra notification could arrive late, so the count is read again after a short
        // wait.
        QTest::qWait(50);
        QCOMPARE(notifier->posted.size(), 2);
        QVERIFY(notifier->posted[1].startsWith("update-2.6 | Doduvadiv 2.6 is ready | It installs when you quit"));
        QCOMPARE(remote.waiting(), 2); // "update downloaded", twice
        // A version found while one is ready is ignored.
        Q_EMIT source->updateFound("2.7", false);
        QCOMPARE(updater.state().ready(), std::optional<QString>("2.6"));
        QVERIFY(!updater.state().available());
        // The first parentheses fetch the stored install callback and the second run it. Two were
        // handed over, and a count of 1 shows that a single one ran.
        updater.state().installNow()();
        QCOMPARE(installs, 1);

        // Nothing newer is not logged; any other failure is, at warn, by kind.
        Q_EMIT source->cycleFailed(std::make_exception_ptr(UpdateError(UpdateError::noUpdate, "none")));
        QCOMPARE(remote.waiting(), 2);
        // Any code other than noUpdate counts as a real failure, so the total goes from 2 to 3.
        Q_EMIT source->cycleFailed(std::make_exception_ptr(UpdateError(1, "the update's signature doesn't check out")));
        QCOMPARE(remote.waiting(), 3);

        // The scheduled check is skipped while one is under way.
        source->busy = true;
        updater.scheduledCheck();
        QCOMPARE(source->checks, 0);
        source->busy = false;
        updater.scheduledCheck();
        QCOMPARE(source->checks, 1);
    }

    // A development copy never checks.
    void developmentCopyChecksNothing() {
        auto source = std::make_shared<ScriptedUpdater>();
        AppUpdater updater({.installed = false, .controller = source, .notifier = nullptr, .remoteLog = nullptr});
        updater.start();
        // Gives a check queued by start() time to run, since its absence can't be waited for
        // directly.
        QTest::qWait(50);
        QCOMPARE(source->checks, 0);
    }

    // One announcement through the desktop's real notification service.
    void announceThroughDunst() {
        test::NotificationRig rig;
        if (!rig.startBus() || !rig.startDunst())
            DODUVADIV_SKIP_UNLESS_PROMISED("desktop", qPrintable(rig.problem()));
        // The real notifier talks to the rig's own bus, so nothing appears on the desktop of the
        // person running the test.
        auto notifier = std::make_shared<DesktopNotifications>(rig.bus());
        auto source = std::make_shared<ScriptedUpdater>();
        AppUpdater updater({.installed = true, .controller = source, .notifier = notifier, .remoteLog = nullptr});
        QSignalSpy announced(&updater, &AppUpdater::announced);
        Q_EMIT source->updateFound("3.1", false);
        // The service may take long to answer on a loaded machine, or answer before
        // the emit returns (the bus's thread can finish a call at once).
        QTRY_COMPARE_WITH_TIMEOUT(announced.size(), 1, 120000);
        // The history is read only once the service reports the notification as displayed.
        QTRY_COMPARE(rig.displayed(), 1);
        const QJsonArray history = rig.closedHistory();
        QCOMPARE(history.size(), 1);
        QCOMPARE(history[0]["summary"].toString(), QStringLiteral("Doduvadiv 3.1 is available"));
        QCOMPARE(history[0]["body"].toString(), QStringLiteral("Choose Check for Updates… in the tray menu."));
    }
};

// Supplies main(). The moc output is included after the class because a Q_OBJECT class defined in
// a .cpp file needs its meta-object code in the same unit.
DODUVADIV_TEST_GUILESS_MAIN(TestUpdates)
#include "tst_updates.moc"
