#pragma once

#include "base/Error.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace doduvadiv::JSON {

// ---- shared formats -------------------------------------------------------

// ISO-8601 in UTC with whole seconds and "Z": 2026-03-02T09:15:07Z.
QString formatDate(const QDateTime &date);
// Strict is the form we write (whole seconds and "Z"), read back from our own
// records; lenient also takes fractions of a second and zone offsets.
enum class DateForm { Lenient, Strict };
// Absent on anything else.
std::optional<QDateTime> parseDate(const QString &text, DateForm form = DateForm::Lenient);

// Seconds since 2001-01-01T00:00:00Z, the reference date some files use.
double referenceSeconds(const QDateTime &date);
QDateTime fromReferenceSeconds(double seconds);

// Upper-case UUID text without braces.
QString newUUID();
bool isUUID(const QString &text);
// Upper-cases a valid UUID; absent for anything else.
std::optional<QString> normalizedUUID(const QString &text);

// ---- strict decoding (records we write) -----------------------------------

enum class DateEncoding { ISO8601, ReferenceSeconds };

// Reads required and optional fields of one object and throws DecodeError
// on a missing required field or a wrong type. null counts as absent.
class Reader {
public:
    Reader(QJsonObject object, QString typeName, DateEncoding dates = DateEncoding::ISO8601)
        : m_object(std::move(object)), m_type(std::move(typeName)), m_dates(dates) {}

    static Reader of(const QJsonValue &value, const QString &typeName, DateEncoding dates = DateEncoding::ISO8601);

    bool has(const QString &key) const;
    const QJsonObject &object() const { return m_object; }

    QString string(const QString &key) const;
    std::optional<QString> optionalString(const QString &key) const;
    double number(const QString &key) const;
    std::optional<double> optionalNumber(const QString &key) const;
    qint64 integer(const QString &key) const;
    std::optional<qint64> optionalInteger(const QString &key) const;
    bool boolean(const QString &key) const;
    std::optional<bool> optionalBoolean(const QString &key) const;
    QDateTime date(const QString &key) const;
    std::optional<QDateTime> optionalDate(const QString &key) const;
    QJsonArray array(const QString &key) const;
    std::optional<QJsonArray> optionalArray(const QString &key) const;
    QJsonObject object(const QString &key) const;
    std::optional<QJsonObject> optionalObject(const QString &key) const;
    QStringList stringList(const QString &key) const;
    std::optional<QStringList> optionalStringList(const QString &key) const;

    template <typename T> std::vector<T> list(const QString &key) const {
        return decodeArray<T>(array(key), m_type + QLatin1Char('.') + key);
    }
    template <typename T> std::optional<std::vector<T>> optionalList(const QString &key) const {
        auto a = optionalArray(key);
        if (!a)
            return std::nullopt;
        return decodeArray<T>(*a, m_type + QLatin1Char('.') + key);
    }

    [[noreturn]] void fail(const QString &key, const QString &problem) const;

    // Each element through T::fromJson (strict); one bad element fails the whole array.
    template <typename T> static std::vector<T> decodeArray(const QJsonArray &array, const QString &where) {
        std::vector<T> out;
        out.reserve(array.size());
        for (const QJsonValue &v : array) {
            if (!v.isObject())
                throw DecodeError(where + QStringLiteral(": element is not an object"));
            out.push_back(T::fromJson(v.toObject()));
        }
        return out;
    }

private:
    QJsonValue required(const QString &key) const;
    std::optional<QJsonValue> optional(const QString &key) const;
    QDateTime toDate(const QString &key, const QJsonValue &v) const;

    QJsonObject m_object;
    QString m_type;
    DateEncoding m_dates;
};

// ---- lenient decoding (model replies, hand-edited files) -------------------
// Each field is read on its own; anything of the wrong shape gives the default.

QString lenientString(const QJsonObject &o, const QString &key, const QString &fallback = {});
std::optional<QString> lenientOptionalString(const QJsonObject &o, const QString &key);
double lenientNumber(const QJsonObject &o, const QString &key, double fallback = 0);
std::optional<double> lenientOptionalNumber(const QJsonObject &o, const QString &key);
qint64 lenientInteger(const QJsonObject &o, const QString &key, qint64 fallback = 0);
bool lenientBool(const QJsonObject &o, const QString &key, bool fallback = false);
QStringList lenientStringList(const QJsonObject &o, const QString &key);
std::optional<QDateTime> lenientDate(const QJsonObject &o, const QString &key);
// Elements that decode (T::fromJson may throw) are kept, the rest skipped.
template <typename T> std::vector<T> lenientList(const QJsonValue &value) {
    std::vector<T> out;
    if (!value.isArray())
        return out;
    for (const QJsonValue &v : value.toArray()) {
        if (!v.isObject())
            continue;
        try {
            out.push_back(T::fromJson(v.toObject()));
        } catch (const DecodeError &) {
        }
    }
    return out;
}

// ---- encoding --------------------------------------------------------------

inline QJsonValue toValue(const QString &v) { return v; }
inline QJsonValue toValue(double v) { return v; }
inline QJsonValue toValue(int v) { return v; }
inline QJsonValue toValue(qint64 v) { return v; }
inline QJsonValue toValue(bool v) { return v; }
inline QJsonValue toValue(const QDateTime &v) { return formatDate(v); }
inline QJsonValue toValue(const QStringList &v) { return QJsonArray::fromStringList(v); }
inline QJsonValue toValue(const QJsonObject &v) { return v; }
inline QJsonValue toValue(const QJsonArray &v) { return v; }
template <typename T> QJsonValue toValue(const std::vector<T> &items) {
    QJsonArray a;
    for (const auto &i : items)
        a.append(i.toJson());
    return a;
}

// Absent optionals are omitted from the object.
template <typename T> void insertOptional(QJsonObject &o, const QString &key, const std::optional<T> &v) {
    if (v)
        o.insert(key, toValue(*v));
}

// ---- files -----------------------------------------------------------------

enum class ReadStatus { Ok, Missing, Unreadable };
struct FileRead {
    ReadStatus status = ReadStatus::Missing;
    QJsonDocument document;
    QString error; // why it was unreadable
};
// Missing only when the file does not exist; any other failure (permissions,
// not JSON, truncated) is Unreadable.
FileRead readFile(const QString &path);

enum class Format { Pretty, Compact };
// Writes atomically: a killed process leaves the old or the new file whole,
// at most with a finished "<name>.saving" beside it that the next save
// removes. A replaced file keeps its mode. Creates the parent folder
// owner-only. Returns the reason on failure.
inline const QString savingSuffix = QStringLiteral(".saving");
std::optional<QString> writeFile(const QString &path, const QJsonDocument &document, Format format = Format::Pretty);
std::optional<QString> writeBytes(const QString &path, const QByteArray &bytes);

// Renames an unreadable file to "<name>.unreadable-<UTC stamp>" and logs it in
// the shared event log. Returns the new file name, or absent when the file is
// gone or could not be renamed.
std::optional<QString> keepAside(const QString &path);

// Every store calls this before writing over `path`. Saving over a file it
// could not read would lose what the file holds, so when `unreadable` such a
// file is kept aside first. False, with "error: couldn't save <name>: the
// unreadable file could not be kept aside" in the event log, when it could not
// be moved: the store must not save then.
bool beforeSave(const QString &path, bool unreadable);

} // namespace doduvadiv::JSON
