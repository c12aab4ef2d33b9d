/*
 * Keeps settings in an INI file and fallback values in a process-wide map, with one mutex guarding
 * both. Every access opens its own QSettings on the current path. Typed getters go through
 * value(), which looks in the file first and then in the map, and convert the result after the
 * lock is released. Writers sync before they unlock.
 */
#include "base/Settings.h"

#include <QMutex>
#include <QSettings>
#include <QDir>

namespace doduvadiv {

namespace {
// Not recursive: a method holding it must not call another that locks, which is why value() reads
// defaults() directly and not through registeredDefault().
QMutex g_settingsMutex;
// Built on first use; callers hold the mutex.
QVariantMap &defaults() {
    static QVariantMap map;
    return map;
}

QString iniPath() {
    // Read the environment on every call so a test's private XDG_CONFIG_HOME holds.
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/Doduvadiv/Doduvadiv.conf");
}

// QSettings can be neither copied nor moved, so the returned temporary is built directly in the
// caller's variable.
QSettings open() { return QSettings(iniPath(), QSettings::IniFormat); }
} // namespace

void Settings::registerDefaults(const QVariantMap &values) {
    QMutexLocker lock(&g_settingsMutex);
    // Merges into the map: a key registered again takes the new value, and the others stay.
    for (auto it = values.begin(); it != values.end(); ++it)
        defaults().insert(it.key(), it.value());
}

QVariant Settings::registeredDefault(const QString &key) {
    QMutexLocker lock(&g_settingsMutex);
    return defaults().value(key);
}

bool Settings::contains(const QString &key) {
    QMutexLocker lock(&g_settingsMutex);
    return open().contains(key);
}

QVariant Settings::value(const QString &key) {
    QMutexLocker lock(&g_settingsMutex);
    QSettings s = open();
    if (s.contains(key))
        return s.value(key);
    return defaults().value(key);
}

QString Settings::string(const QString &key) { return value(key).toString(); }

// Absent only when value() yields an invalid or null variant, so a registered default counts as
// present.
std::optional<QString> Settings::optionalString(const QString &key) {
    QVariant v = value(key);
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return v.toString();
}

// Text must be exactly "true" or "1": "True" and "yes" read as false.
bool Settings::boolean(const QString &key) {
    QVariant v = value(key);
    // INI files hand booleans back as text.
    if (v.typeId() == QMetaType::QString)
        return v.toString() == QLatin1String("true") || v.toString() == QLatin1String("1");
    return v.toBool();
}

double Settings::number(const QString &key) { return value(key).toDouble(); }
int Settings::integer(const QString &key) { return value(key).toInt(); }

QStringList Settings::stringList(const QString &key) {
    QVariant v = value(key);
    // An INI file hands a list of one element back as plain text, so "a" becomes a list holding
    // "a", and empty text an empty list.
    if (v.typeId() == QMetaType::QString)
        return v.toString().isEmpty() ? QStringList{} : QStringList{v.toString()};
    return v.toStringList();
}

void Settings::setValue(const QString &key, const QVariant &v) {
    QMutexLocker lock(&g_settingsMutex);
    QSettings s = open();
    // Each write is a durable save of the whole file: an unchanged value is not written.
    if (s.contains(key) && s.value(key) == v)
        return;
    s.setValue(key, v);
    s.sync();
}

void Settings::setValues(const QVariantMap &values) {
    QMutexLocker lock(&g_settingsMutex);
    QSettings s = open();
    bool changed = false;
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (s.contains(it.key()) && s.value(it.key()) == it.value())
            continue;
        s.setValue(it.key(), it.value());
        changed = true;
    }
    if (changed)
        s.sync();
}

void Settings::remove(const QString &key) {
    QMutexLocker lock(&g_settingsMutex);
    QSettings s = open();
    // QSettings also removes the keys below this one: removing "a" takes "a/b" with it.
    s.remove(key);
    s.sync();
}

QVariantMap Settings::allValues() {
    QMutexLocker lock(&g_settingsMutex);
    QSettings s = open();
    QVariantMap values;
    for (const QString &key : s.allKeys())
        values.insert(key, s.value(key));
    return values;
}

void Settings::replaceAll(const QVariantMap &values) {
    QMutexLocker lock(&g_settingsMutex);
    QSettings s = open();
    // Clearing and refilling happen under one lock, so no other Settings call sees the emptied
    // store.
    s.clear();
    for (auto it = values.begin(); it != values.end(); ++it)
        s.setValue(it.key(), it.value());
    s.sync();
}

void Settings::sync() {
    QMutexLocker lock(&g_settingsMutex);
    open().sync();
}

QString Settings::fileName() { return iniPath(); }

} // namespace doduvadiv
