#pragma once

#include "support/TestEnv.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

namespace doduvadiv::test {

// One of the node scripts of tests/peers, running as a child process: its
// first stdout line is a JSON object describing where it listens; later lines
// are kept. Closing its input ends it.
class OAuthPeer {
public:
    // Starts `node <peers>/<script> <args>`; problem() says why when it could not.
    OAuthPeer(const QString &script, const QStringList &args = {}) {
        const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
        if (node.isEmpty()) {
            m_problem = QStringLiteral("node is not installed");
            return;
        }
        m_process.setWorkingDirectory(peersDirectory());
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(node, QStringList{peersDirectory() + QLatin1Char('/') + script} + args);
        if (!m_process.waitForStarted(10000)) {
            m_problem = QStringLiteral("node did not start: ") + m_process.errorString();
            return;
        }
        QElapsedTimer elapsed;
        elapsed.start();
        while (!m_process.canReadLine() && elapsed.elapsed() < 30000 && m_process.state() == QProcess::Running)
            m_process.waitForReadyRead(100);
        if (!m_process.canReadLine()) {
            m_problem = script + QStringLiteral(" did not report where it listens");
            return;
        }
        m_info = QJsonDocument::fromJson(m_process.readLine()).object();
    }
    ~OAuthPeer() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }
    OAuthPeer(const OAuthPeer &) = delete;
    OAuthPeer &operator=(const OAuthPeer &) = delete;

    const QString &problem() const { return m_problem; }
    QString value(const QString &key) const { return m_info.value(key).toString(); }

    // The lines printed since the first, each a JSON object.
    QList<QJsonObject> lines() {
        m_process.waitForReadyRead(50);
        while (m_process.canReadLine())
            m_lines.append(QJsonDocument::fromJson(m_process.readLine()).object());
        return m_lines;
    }

private:
    QProcess m_process;
    QString m_problem;
    QJsonObject m_info;
    QList<QJsonObject> m_lines;
};

} // namespace doduvadiv::test

#define OAUTH_PEER_OR_FAIL(peer)                                                                                       \
    do {                                                                                                                 \
        if (!(peer).problem().isEmpty())                                                                                 \
            QFAIL(qPrintable((peer).problem()));                                                                         \
    } while (false)
