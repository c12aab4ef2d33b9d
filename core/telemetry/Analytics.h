#pragma once

#include "base/BundleInfo.h"
#include "telemetry/AnalyticsClient.h"
#include "telemetry/ErrorKind.h"

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace doduvadiv {

class RemoteLog;

// The opt-in product analytics: a small fixed set of coarse events sent
// through our client, every one but error reports mirrored into the remote
// log, which `start` starts. Nothing leaves without "shareUsageStats", read at
// every call. One per process (the app's `Telemetry`); tests build their own.
// Main thread.
class Analytics {
public:
    struct Context {
        BundleInfo bundle;
        bool installed = false;
        bool demo = false;
        QString appLanguage;
        QString version;
        QString osVersion;
        // Holds "Analytics.ini" (the distinct id); the settings file's folder.
        QString folder;
        RemoteLog *remoteLog = nullptr;
        std::chrono::milliseconds interval = std::chrono::seconds(10);
    };

    explicit Analytics(Context context);

    // Sets the client and the remote log up, once, when the bundle names a
    // token and a safe host, demo mode is off and the copy is installed (or
    // "analyticsInDevBuilds" allows a development copy); opted in or out by
    // the consent.
    void start();
    bool isStarted() const { return m_started; }

    // The consent: "shareUsageStats", off unless it holds a Bool true.
    static bool enabled();
    // The switch: stores the consent and opts the client in or out.
    void setEnabled(bool on);
    QString distinctID() const { return m_distinctID; }

    void track(const QString &event, const QVariantMap &properties);
    // Reports a permission's state when it differs from the last one reported.
    void permission(const QString &name, bool granted);
    // Reports a failure of an area, with the error's kind when there is one.
    void error(const QString &area, const std::optional<ErrorKind> &error);

    // The before-send hook over an event's properties: drops "url" and
    // "referring_application", blanks each "value" of "$exception_list".
    static QJsonObject scrub(QJsonObject properties);
    // A user default read as a Bool: anything else (absent, another type) is false.
    static bool storedBool(const QString &key);

    AnalyticsClient &client() { return m_client; }

private:
    QString readDistinctID() const;

    Context m_context;
    AnalyticsClient m_client;
    bool m_started = false;
    QString m_distinctID;
};

} // namespace doduvadiv
