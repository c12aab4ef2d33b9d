/*
 * Starts the built program as a child process and judges it from outside: by its event log, the
 * meetings it stores and the requests it makes to servers in this process. Constructing a
 * ReplayRun writes the settings that mark setup as done and point the model tiers at ReplayModel's
 * scripted server. After that start() launches the program, waitFor() polls its log and quit()
 * ends it. collectAnalytics() has to run before start(), because it swaps the program path and
 * adds settings, and before events() or errors(), which read from the server it creates.
 */
#pragma once

// The real program run with replay arguments on a private data root, its
// language model an OpenAI-compatible service on loopback.
#include "records/MeetingStore.h"
#include "support/LoopbackServer.h"
#include "support/TestEnv.h"
#include "telemetry/TelemetryRig.h"
#include "WrittenFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTest>

#include <csignal>
#include <functional>
#include <memory>
#include <unistd.h>

namespace doduvadiv::test {

// Spots "rollback flag" in any new transcript and writes a fixed recap.
struct ReplayModel {
    LoopbackServer server;
    // Requests answered so far with each canned reply; a prompt that matches neither marker raises
    // neither count.
    int spotted = 0;
    int recaps = 0;

    // What the model "says", itself JSON. The handler puts it as a string into the chat envelope,
    // so it is escaped once more on its way out.
    static inline const QByteArray spot =
        R"([{"term":"rollback flag","unfamiliarity":90,"reason":"team jargon","explanation":"A switch that sends checkout traffic back to the old ledger.","source":"general"}])";
    static inline const QByteArray recap =
        R"({"title":"Ledger standup","summary":"The team reviewed the ledger migration and the rollback flag.","keyPoints":["Migration at ninety percent"],"actionItems":["Bo: review the retry change"]})";

    ReplayModel() {
        // The handler captures `this` and writes the counters, so the object has to stay at the
        // address where it was built.
        server.setHandler([this](const ReceivedRequest &r) {
            if (r.path.endsWith("/models"))
                return ScriptedResponse::json(R"({"data":[{"id":"scripted"}]})");
            const QJsonObject body = bodyOf(r);
            // The whole message array is turned back into text, so a marker is found whichever
            // message or role carries it.
            const QByteArray prompt = QJsonDocument(body.value("messages").toArray()).toJson();
            // An empty list answers a prompt with neither marker; one with both would count as a
            // spotting request, since that branch comes first.
            QByteArray reply = "[]";
            if (prompt.contains("NEW TRANSCRIPT")) {
                ++spotted;
                reply = spot;
            } else if (prompt.contains("3-4 sentence overview")) {
                ++recaps;
                reply = recap;
            }
            const QString content = QString::fromUtf8(reply);
            if (body.value("stream").toBool()) {
                // The whole reply travels in one delta, then the end mark. The event has to be
                // compact JSON: an indented one would break the "data:" line at its first newline.
                const QJsonObject event{{"choices", QJsonArray{QJsonObject{{"delta", QJsonObject{{"content", content}}}}}}};
                return ScriptedResponse::events(
                    {"data: " + QJsonDocument(event).toJson(QJsonDocument::Compact) + "\n\n", "data: [DONE]\n\n"});
            }
            const QJsonObject message{{"role", "assistant"}, {"content", content}};
            return ScriptedResponse::json(
                QJsonDocument(QJsonObject{{"choices", QJsonArray{QJsonObject{{"message", message}}}}}).toJson());
        });
    }
    QString base() const { return server.url(QStringLiteral("/v1")).toString(); }
};

// `env` and `model` come first because the constructor body needs the settings folder and the
// server's address.
struct ReplayRun {
    TestEnv env;
    ReplayModel model;
    QProcess app;
    QString program = appProgram();
    std::unique_ptr<ThreadedServer> analytics;

    ReplayRun() {
        QSettings settings(env.configHome() + "/Doduvadiv/Doduvadiv.conf", QSettings::IniFormat);
        settings.setValue("setupComplete", true);
        settings.setValue("sampleMeetingSeeded", true);
        settings.setValue("autoDetect", false);
        settings.setValue("aiProvider", "openaiCompatible");
        settings.setValue("compatibleBaseURL", model.base());
        // "scripted" is the one id the server's model list offers.
        for (const char *tier : {"fast", "smart", "workspace"})
            settings.setValue(QStringLiteral("model.%1.openaiCompatible").arg(tier), "scripted");
    }
    // Ends the child before the members go. `analytics` is destroyed first, then `app` and
    // `model`, so a child left running would lose its servers while still using them.
    ~ReplayRun() {
        if (app.state() != QProcess::NotRunning) {
            app.kill();
            app.waitForFinished(10000);
        }
    }
    QString write(const QString &name, const QByteArray &bytes) const { return writtenFile(env.tempDir(), name, bytes); }

    // Runs the program from a prefix of its own, as installed there (its files
    // hard links to the build's), whose bundle file sends product analytics
    // to a loopback collector; the user shares usage statistics.
    bool collectAnalytics() {
        analytics = std::make_unique<ThreadedServer>();
        const QString prefix = env.tempDir() + "/prefix";
        const QString built = QFileInfo(appProgram()).absolutePath() + "/../libexec/doduvadiv";
        // Hard-links the file, and copies it with its permissions where linking fails, as it does
        // across file systems. Neither way overwrites, so a second collectAnalytics() on the same
        // run returns false.
        auto place = [](const QString &from, const QString &to) {
            QDir().mkpath(QFileInfo(to).absolutePath());
            return ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0 ||
                   (QFile::copy(from, to) && QFile::setPermissions(to, QFile(from).permissions()));
        };
        if (!place(appProgram(), prefix + "/bin/doduvadiv"))
            return false;
        for (const QString &name : QDir(built).entryList(QDir::Files))
            if (!place(built + "/" + name, prefix + "/libexec/doduvadiv/" + name))
                return false;
        QDir().mkpath(prefix + "/share/doduvadiv");
        QSettings bundle(prefix + "/share/doduvadiv/bundle.ini", QSettings::IniFormat);
        bundle.setValue("DoduvadivAnalyticsKey", "phc_project_token");
        bundle.setValue("DoduvadivAnalyticsHost", analytics->url().toString());
        // Writes the values out now, so that the status returned at the end covers the write
        // itself.
        bundle.sync();
        // Adds two keys to the settings the constructor wrote; the others stay. They reach the
        // disk at the latest when `settings` goes out of scope.
        QSettings settings(env.configHome() + "/Doduvadiv/Doduvadiv.conf", QSettings::IniFormat);
        settings.setValue("shareUsageStats", true);
        settings.setValue("analyticsInDevBuilds", true);
        program = prefix + "/bin/doduvadiv";
        return bundle.status() == QSettings::NoError;
    }
    // The properties of each collected event named `name`, in the order they came.
    QList<QJsonObject> events(const QString &name) const {
        // Needs an earlier collectAnalytics(), since `analytics` is null until then. One request
        // can carry several events, so the batches are flattened in order of arrival.
        QList<QJsonObject> found;
        for (const ReceivedRequest &r : analytics->requests()) {
            if (r.path != "/batch/")
                continue;
            for (const QJsonValue &e : bodyOf(r).value("batch").toArray())
                if (e["event"].toString() == name)
                    found << e["properties"].toObject();
        }
        return found;
    }
    // The collected failures of `area`.
    QList<QJsonObject> errors(const QString &area) const {
        QList<QJsonObject> found = events("app_error");
        found.removeIf([&](const QJsonObject &p) { return p["area"].toString() != area; });
        return found;
    }
    // Waits for `collected` to hold something: the client sends every 10 s.
    static QJsonObject waitForFirst(const std::function<QList<QJsonObject>()> &collected) {
        (void)QTest::qWaitFor([&] { return !collected().isEmpty(); }, 60000);
        // After a timeout this is an empty object, because value(0) of an empty list gives a
        // default one; callers see a missing property, not a crash.
        return collected().value(0);
    }

    bool start(const QStringList &arguments) {
        // The child gets a copy of this process's environment, with the offscreen platform so that
        // it needs no display.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        app.setProcessEnvironment(environment);
        // The child's error output appears among the test's own, while its standard output stays
        // with QProcess.
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start(program, arguments);
        return app.waitForStarted(10000);
    }
    QByteArray log() const {
        // A log that is not there yet reads as empty, so waitFor() can start polling before the
        // program has written anything.
        QFile f(env.path("events.log"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    bool logged(const QByteArray &text) const { return log().contains(text); }
    // Waits for the line, or the program's end.
    bool waitFor(const QByteArray &text, int ms = 90000) {
        // The wait also ends when the program does, so the text is looked up once more: a line
        // written just before the exit still counts. The whole log is searched, so a text logged
        // earlier returns at once.
        return QTest::qWaitFor([&] { return logged(text) || app.state() == QProcess::NotRunning; }, ms) && logged(text);
    }
    // Ends the program as a logout would. The wait is generous: under the sanitizers the exit-time leak scan of a
    // process holding the speech model takes tens of seconds on a busy machine.
    bool quit() {
        ::kill(pid_t(app.processId()), SIGTERM);
        // A process that SIGTERM kills outright reports a crash exit, so this holds only if the
        // program catches the signal and leaves with code 0.
        return app.waitForFinished(120000) && app.exitStatus() == QProcess::NormalExit && app.exitCode() == 0;
    }
    std::vector<MeetingRecord> stored() const { return MeetingStore(env.path("meetings")).all(); }
    static QString text(const MeetingRecord &m) {
        // Lines are joined by one blank, without times, so a phrase that runs over two transcript
        // lines can still be found.
        QStringList lines;
        for (const MeetingRecord::Line &l : m.transcript)
            lines << l.text;
        return lines.join(QLatin1Char(' '));
    }
};

} // namespace doduvadiv::test
