/*
 * Decides whether usage events may be sent and passes those that may to the analytics client and
 * the remote log. `start` sets both up once; until it succeeds, events and errors are dropped,
 * though the consent and permission states are still stored. The consent lives in the settings
 * file and is asked for at each event, with a cached answer while the file is unchanged. The
 * client calls `scrub` on an event's properties before queueing it.
 */
#include "telemetry/Analytics.h"

#include "base/Settings.h"
#include "telemetry/RemoteLog.h"

#include <QDir>
#include <QFile>
#include <QMutex>

#include <sys/stat.h>
#include <QJsonArray>
#include <QSettings>
#include <QUuid>

namespace doduvadiv {

// m_client reads the interval from m_context, as the parameter has been moved from by then. This
// relies on m_context being declared first in the class.
Analytics::Analytics(Context context) : m_context(std::move(context)), m_client(m_context.interval) {}

// Strict on purpose, since the consent rests on it: a stored 1 or "TRUE" counts as false.
bool Analytics::storedBool(const QString &key) {
    const QVariant value = Settings::value(key);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    // INI files hand booleans back as text.
    return value.typeId() == QMetaType::QString && value.toString() == QLatin1String("true");
}

bool Analytics::enabled() {
    // Read at every call, from any thread (every forwarded log line asks):
    // the settings file is parsed again only when it has changed on disk.
    static QMutex lock;
    static QByteArray path;
    static struct stat seen {};
    static bool cached = false;
    // The file's state is taken into locals before locking, so threads don't wait for each other's
    // disk access; only the shared statics need the lock.
    const QByteArray name = QFile::encodeName(Settings::fileName());
    struct stat now {};
    const bool exists = ::stat(name.constData(), &now) == 0;
    QMutexLocker locked(&lock);
    // The inode catches a file replaced by another of equal size and time. With no file there is
    // nothing to compare, so the value is read anew each time.
    if (!exists || name != path || now.st_mtim.tv_sec != seen.st_mtim.tv_sec ||
        now.st_mtim.tv_nsec != seen.st_mtim.tv_nsec || now.st_size != seen.st_size || now.st_ino != seen.st_ino) {
        // Read after the stat above. If the file changes in between, `seen` holds the older state,
        // and the next call finds a difference and reads again.
        cached = storedBool(QStringLiteral("shareUsageStats"));
        path = name;
        seen = exists ? now : (struct stat){};
    }
    return cached;
}

QString Analytics::readDistinctID() const {
    // Beside the settings file, not in it: no workspace snapshot carries it.
    QSettings file(QDir(m_context.folder).filePath(QStringLiteral("Analytics.ini")), QSettings::IniFormat);
    QString id = file.value(QStringLiteral("distinctID")).toString();
    // Null for missing and for malformed text alike, so a damaged id is replaced by a new one.
    if (QUuid::fromString(id).isNull()) {
        id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        file.setValue(QStringLiteral("distinctID"), id);
        // Writes the id out now. If that fails, this run still uses the id, and the next start
        // makes another.
        file.sync();
    }
    return id;
}

void Analytics::start() {
    if (m_started)
        return;
    const BundleInfo &bundle = m_context.bundle;
    const QUrl host = AnalyticsClient::endpoint(bundle.analyticsHost);
    // No token or no host (one that credentials may go to): both stay off.
    if (bundle.analyticsKey.isEmpty() || !host.isValid() || m_context.demo)
        return;
    if (!m_context.installed && !storedBool(QStringLiteral("analyticsInDevBuilds")))
        return;
    // Only after the checks above, so a copy that stays off creates no id file.
    m_distinctID = readDistinctID();
    m_client.setDistinctID(m_distinctID);
    m_client.setUp(bundle.analyticsKey, host, m_context.version);
    if (enabled())
        m_client.optIn();
    else
        m_client.optOut();
    m_client.registerSuperProperties({{QStringLiteral("app_language"), m_context.appLanguage},
                                      {QStringLiteral("dev_build"), !m_context.installed}});
    // The log gets the consent as a function, not as its present value, so a later change of the
    // switch can reach it.
    if (m_context.remoteLog)
        m_context.remoteLog->start(bundle.analyticsKey, bundle.analyticsHost,
                                   m_context.installed ? QStringLiteral("production") : QStringLiteral("development"),
                                   {.consent = &Analytics::enabled,
                                    .distinctID = m_distinctID,
                                    .version = m_context.version,
                                    .osVersion = m_context.osVersion});
    // Set last: an early return above leaves it false, and a later call can try again.
    m_started = true;
}

void Analytics::setEnabled(bool on) {
    // Stored first, because `enabled` reads the settings. Before `start` that is all there is to
    // do, as `start` opts in or out from the stored value.
    Settings::setValue(QStringLiteral("shareUsageStats"), on);
    if (!m_started)
        return;
    if (on)
        m_client.optIn();
    else
        m_client.optOut();
}

void Analytics::track(const QString &event, const QVariantMap &properties) {
    if (!m_started || !enabled())
        return;
    // The switch may have been stored by another road (a workspace's settings).
    if (!m_client.optedIn())
        m_client.optIn();
    m_client.capture(event, properties);
    // "app_error" is left out because `error` writes its own, fuller log entry. The log text is
    // the event in words: "permission_result" becomes "permission result".
    if (event != QLatin1String("app_error") && m_context.remoteLog)
        m_context.remoteLog->log(RemoteLog::Level::Info, QString(event).replace(QLatin1Char('_'), QLatin1Char(' ')),
                                 properties);
}

void Analytics::permission(const QString &name, bool granted) {
    const QString key = QStringLiteral("analyticsPermission.") + name;
    const QVariant stored = Settings::value(key);
    // Tells a stored false from nothing stored, which storedBool can't. Without it, a first
    // refusal would look unchanged and never be reported.
    const bool isBool = stored.typeId() == QMetaType::Bool ||
                        (stored.typeId() == QMetaType::QString &&
                         (stored.toString() == QLatin1String("true") || stored.toString() == QLatin1String("false")));
    if (isBool && storedBool(key) == granted)
        return;
    Settings::setValue(key, granted);
    track(QStringLiteral("permission_result"), {{QStringLiteral("permission"), name}, {QStringLiteral("granted"), granted}});
}

void Analytics::error(const QString &area, const std::optional<ErrorKind> &error) {
    QVariantMap properties{{QStringLiteral("area"), area}};
    if (error)
        properties.insert(QStringLiteral("kind"), error->type);
    // Goes to the client directly and carries just the area and the kind; the description of the
    // error is for the log below.
    if (m_started && enabled())
        m_client.capture(QStringLiteral("app_error"), properties);
    if (!m_started || !m_context.remoteLog)
        return;
    QVariantMap attributes = RemoteLog::describe(error);
    // Inserted after the description, so the area wins over an equal key.
    attributes.insert(QStringLiteral("area"), area);
    m_context.remoteLog->log(RemoteLog::Level::Error,
                             QString(area).replace(QLatin1Char('_'), QLatin1Char(' ')) + QStringLiteral(" failed"),
                             attributes);
}

QJsonObject Analytics::scrub(QJsonObject properties) {
    properties.remove(QStringLiteral("url"));
    properties.remove(QStringLiteral("referring_application"));
    const QJsonValue list = properties.value(QStringLiteral("$exception_list"));
    if (list.isArray()) {
        QJsonArray blanked;
        bool allObjects = true;
        for (const QJsonValue &item : list.toArray()) {
            if (!item.isObject()) {
                allObjects = false;
                break;
            }
            // A copy, as Qt's JSON values are, so the changed object has to be gathered in a new
            // array and put back. Keys other than "value" are kept.
            QJsonObject exception = item.toObject();
            exception.insert(QStringLiteral("value"), QString());
            blanked.append(exception);
        }
        if (allObjects)
            properties.insert(QStringLiteral("$exception_list"), blanked);
    }
    return properties;
}

} // namespace doduvadiv
