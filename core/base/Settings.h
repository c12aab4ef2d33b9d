#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <optional>

namespace doduvadiv {

// The user defaults: QSettings ("Doduvadiv"/"Doduvadiv", INI under XDG_CONFIG_HOME)
// with defaults registered in memory. A key with no stored value reads its
// registered default.
class Settings {
public:
    static void registerDefaults(const QVariantMap &defaults);
    static QVariant registeredDefault(const QString &key);

    static bool contains(const QString &key); // stored, not counting defaults
    static QVariant value(const QString &key);
    static QString string(const QString &key);
    static std::optional<QString> optionalString(const QString &key);
    static bool boolean(const QString &key);
    static double number(const QString &key);
    static int integer(const QString &key);
    static QStringList stringList(const QString &key);

    static void setValue(const QString &key, const QVariant &value);
    // Several keys in one durable write (none when every value is already stored).
    static void setValues(const QVariantMap &values);
    static void remove(const QString &key);

    // Every stored key with its value (registered defaults not included).
    static QVariantMap allValues();
    // Replaces everything stored by `values` in one write.
    static void replaceAll(const QVariantMap &values);
    static void sync();

    // Where the INI file lives; tests point XDG_CONFIG_HOME at a private folder.
    static QString fileName();
};

} // namespace doduvadiv
