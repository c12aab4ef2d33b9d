#pragma once
// Helpers shared by the MCP server tests: run "doduvadiv --mcp" as a real child
// process with a pinned locale and time zone, and read its reply lines.

#include "support/TestEnv.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

namespace doduvadiv::test {

struct McpRun {
    QByteArray out;
    QByteArray err;
    int exitCode = -1;
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    bool finished = false;

    QList<QByteArray> lines() const {
        QList<QByteArray> all = out.split('\n');
        if (!all.isEmpty() && all.last().isEmpty())
            all.removeLast();
        return all;
    }
    QList<QJsonObject> replies() const {
        QList<QJsonObject> objects;
        for (const QByteArray &line : lines())
            objects.append(QJsonDocument::fromJson(line).object());
        return objects;
    }
};

// The environment the server runs in: the test's private folders, UTC and US English.
inline QProcessEnvironment mcpEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_US.UTF-8"));
    return env;
}

// Writes `input` to the server's standard input, closes it and waits.
inline McpRun runMcp(const QByteArray &input, const QStringList &arguments = {QStringLiteral("--mcp")},
                     int timeoutMs = 60000) {
    QProcess p;
    p.setProcessEnvironment(mcpEnvironment());
    p.start(appProgram(), arguments);
    McpRun run;
    if (!p.waitForStarted(10000))
        return run;
    qsizetype written = 0;
    while (written < input.size()) {
        const qint64 n = p.write(input.constData() + written, qMin<qsizetype>(input.size() - written, 1 << 20));
        if (n <= 0)
            break;
        written += n;
        p.waitForBytesWritten(timeoutMs);
    }
    p.closeWriteChannel();
    run.finished = p.waitForFinished(timeoutMs);
    run.out = p.readAllStandardOutput();
    run.err = p.readAllStandardError();
    run.exitCode = p.exitCode();
    run.exitStatus = p.exitStatus();
    return run;
}

inline QByteArray request(const QJsonValue &id, const QString &method, const QJsonObject &params = {}) {
    QJsonObject o{{QStringLiteral("jsonrpc"), QStringLiteral("2.0")}, {QStringLiteral("id"), id},
                  {QStringLiteral("method"), method}};
    if (!params.isEmpty())
        o.insert(QStringLiteral("params"), params);
    return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
}

inline QByteArray toolCall(const QJsonValue &id, const QString &name, const QJsonObject &arguments = {}) {
    return request(id, QStringLiteral("tools/call"),
                   QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("arguments"), arguments}});
}

// The text of a tools/call reply.
inline QString toolText(const QJsonObject &reply) {
    return reply.value(QStringLiteral("result"))
        .toObject()
        .value(QStringLiteral("content"))
        .toArray()
        .at(0)
        .toObject()
        .value(QStringLiteral("text"))
        .toString();
}

} // namespace doduvadiv::test
