#pragma once
// A private home folder, PATH and login shell with the memory tool and npm
// placed where a user would have them (links to the fake programs), the
// fakes' steering environment, and the command lines they were run with.

#include "memory/MirnBridge.h"
#include "support/TestEnv.h"
#include "support/ToolSandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QTemporaryDir>

namespace doduvadiv {

class MirnBridgeTestSeam {
public:
    static void setTimeScale(double scale) { MirnBridge::s_timeScale = scale; }
    static void recordTimeouts(QList<double> *into) { MirnBridge::s_timeouts = into; }
};

namespace test {

class MirnRig {
public:
    TestEnv env;
    QTemporaryDir home;
    ToolSandbox tools{env.tempDir(), home.path()}; // HOME is `home`
    QList<double> timeouts;                        // every time-out asked for, in order

    MirnRig() {
        set("FAKE_CALLS", (env.tempDir() + QStringLiteral("/calls.jsonl")).toUtf8());
        MirnBridgeTestSeam::recordTimeouts(&timeouts);
    }
    ~MirnRig() {
        MirnBridgeTestSeam::recordTimeouts(nullptr);
        MirnBridgeTestSeam::setTimeScale(1);
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second.isNull())
                qunsetenv(it->first.constData());
            else
                qputenv(it->first.constData(), it->second);
        }
    }
    MirnRig(const MirnRig &) = delete;
    MirnRig &operator=(const MirnRig &) = delete;

    MirnRig &set(const char *name, const QByteArray &value) {
        m_saved.append({QByteArray(name), qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray()});
        qputenv(name, value);
        return *this;
    }

    // Links a fake program ("mirn", "npm") to a path under the home folder.
    QString place(const QString &program, const QString &relative) const {
        const QString target = home.filePath(relative);
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::link(fakeProgram(program), target);
        return target;
    }
    // A file that is there but cannot be run.
    QString placeInert(const QString &relative) const {
        const QString target = home.filePath(relative);
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile f(target);
        if (f.open(QIODevice::WriteOnly))
            f.write("#!/bin/sh\n");
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return target;
    }

    // The argument vectors the fakes were started with, in order.
    QList<QStringList> calls() const {
        QList<QStringList> out;
        QFile f(QString::fromUtf8(qgetenv("FAKE_CALLS")));
        if (!f.open(QIODevice::ReadOnly))
            return out;
        for (const QByteArray &line : f.readAll().split('\n')) {
            if (line.isEmpty())
                continue;
            QStringList args;
            for (const QJsonValue &v : QJsonDocument::fromJson(line).object().value("args").toArray())
                args << v.toString();
            out << args;
        }
        return out;
    }

private:
    QList<QPair<QByteArray, QByteArray>> m_saved;
};

} // namespace test
} // namespace doduvadiv
