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
#include <type_traits>
#include <utility>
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

class SimdObject; // base/SimdJSON.h: an object parsed by simdjson, read like a QJsonObject

// The value and array types of an object type read by the strict and lenient
// readers: QJsonObject, or SimdObject for the fast meeting reader. Records
// write their rules once, over either.
template <typename Object> using ValueOf = decltype(std::declval<const Object &>().value(QString()));
template <typename Object> using ArrayOf = decltype(std::declval<const ValueOf<Object> &>().toArray());

[[noreturn]] void failField(const QString &type, const QString &key, const QString &problem);
bool isWholeNumber(double d);
QDateTime decodeDate(const QString &type, const QString &key, const std::optional<QString> &text, double seconds,
                     DateEncoding dates);

namespace detail {
// One kind of field of the strict reader: how a value of that kind is
// recognised and converted, and what a value of another type is called.
template <typename IsType, typename Convert> struct FieldKind {
    IsType isType;
    Convert convert;
    const char *problem;
};
inline constexpr FieldKind stringField{[](const auto &v) { return v.isString(); },
                                       [](const auto &v) { return v.toString(); }, "is not a string"};
inline constexpr FieldKind numberField{[](const auto &v) { return v.isDouble(); },
                                       [](const auto &v) { return v.toDouble(); }, "is not a number"};
inline constexpr FieldKind booleanField{[](const auto &v) { return v.isBool(); },
                                        [](const auto &v) { return v.toBool(); }, "is not a boolean"};
inline constexpr FieldKind arrayField{[](const auto &v) { return v.isArray(); },
                                      [](const auto &v) { return v.toArray(); }, "is not an array"};
inline constexpr FieldKind objectField{[](const auto &v) { return v.isObject(); },
                                       [](const auto &v) { return v.toObject(); }, "is not an object"};
} // namespace detail

// Reads required and optional fields of one object and throws DecodeError
// on a missing required field or a wrong type. null counts as absent.
template <typename Object> class BasicReader {
public:
    using Value = ValueOf<Object>;
    using Array = ArrayOf<Object>;

    BasicReader(Object object, QString typeName, DateEncoding dates = DateEncoding::ISO8601)
        : m_object(std::move(object)), m_type(std::move(typeName)), m_dates(dates) {}

    static BasicReader of(const Value &value, const QString &typeName, DateEncoding dates = DateEncoding::ISO8601) {
        if (!value.isObject())
            throw DecodeError(typeName + QStringLiteral(": not an object"));
        return BasicReader(value.toObject(), typeName, dates);
    }

    bool has(const QString &key) const { return present(m_object.value(key)); }
    const Object &object() const { return m_object; }

    QString string(const QString &key) const { return *field(key, Need::Required, detail::stringField); }
    std::optional<QString> optionalString(const QString &key) const {
        return field(key, Need::Optional, detail::stringField);
    }
    double number(const QString &key) const { return *field(key, Need::Required, detail::numberField); }
    std::optional<double> optionalNumber(const QString &key) const {
        return field(key, Need::Optional, detail::numberField);
    }
    qint64 integer(const QString &key) const { return whole(key, number(key)); }
    std::optional<qint64> optionalInteger(const QString &key) const {
        const std::optional<double> d = optionalNumber(key);
        if (!d)
            return std::nullopt;
        return whole(key, *d);
    }
    bool boolean(const QString &key) const { return *field(key, Need::Required, detail::booleanField); }
    std::optional<bool> optionalBoolean(const QString &key) const {
        return field(key, Need::Optional, detail::booleanField);
    }
    QDateTime date(const QString &key) const { return *field(key, Need::Required, dateField(key)); }
    std::optional<QDateTime> optionalDate(const QString &key) const {
        return field(key, Need::Optional, dateField(key));
    }
    Array array(const QString &key) const { return *field(key, Need::Required, detail::arrayField); }
    std::optional<Array> optionalArray(const QString &key) const {
        return field(key, Need::Optional, detail::arrayField);
    }
    Object object(const QString &key) const { return *field(key, Need::Required, detail::objectField); }
    std::optional<Object> optionalObject(const QString &key) const {
        return field(key, Need::Optional, detail::objectField);
    }
    QStringList stringList(const QString &key) const { return strings(key, array(key)); }
    std::optional<QStringList> optionalStringList(const QString &key) const {
        const std::optional<Array> a = optionalArray(key);
        if (!a)
            return std::nullopt;
        return strings(key, *a);
    }

    template <typename T> std::vector<T> list(const QString &key) const {
        return decodeArray<T>(array(key), m_type + QLatin1Char('.') + key);
    }
    template <typename T> std::optional<std::vector<T>> optionalList(const QString &key) const {
        const std::optional<Array> a = optionalArray(key);
        if (!a)
            return std::nullopt;
        return decodeArray<T>(*a, m_type + QLatin1Char('.') + key);
    }

    [[noreturn]] void fail(const QString &key, const QString &problem) const { failField(m_type, key, problem); }

    // Each element through T::fromJson (strict); one bad element fails the whole array.
    template <typename T> static std::vector<T> decodeArray(const Array &array, const QString &where) {
        std::vector<T> out;
        out.reserve(size_t(array.size()));
        for (const auto &v : array) {
            if (!v.isObject())
                throw DecodeError(where + QStringLiteral(": element is not an object"));
            out.push_back(T::fromJson(v.toObject()));
        }
        return out;
    }

private:
    static bool present(const Value &v) { return !v.isNull() && !v.isUndefined(); }
    enum class Need { Required, Optional };
    // Every typed accessor: absent when missing or null (a failure when
    // required), a failure when the kind's type test rejects the value,
    // else the kind's conversion of it.
    template <typename IsType, typename Convert>
    auto field(const QString &key, Need need, const detail::FieldKind<IsType, Convert> &kind) const
        -> std::optional<std::invoke_result_t<const Convert &, const Value &>> {
        const Value v = m_object.value(key);
        if (!present(v)) {
            if (need == Need::Required)
                fail(key, QStringLiteral("is missing"));
            return std::nullopt;
        }
        if (!kind.isType(v))
            fail(key, QString::fromLatin1(kind.problem));
        return kind.convert(v);
    }
    // Dates are text or seconds since the reference date, as the reader was told.
    auto dateField(const QString &key) const {
        const bool seconds = m_dates == DateEncoding::ReferenceSeconds;
        return detail::FieldKind{
            [seconds](const Value &v) { return seconds ? v.isDouble() : v.isString(); },
            [this, &key, seconds](const Value &v) {
                return seconds ? decodeDate(m_type, key, std::nullopt, v.toDouble(), m_dates)
                               : decodeDate(m_type, key, v.toString(), 0, m_dates);
            },
            "is not a date"};
    }
    qint64 whole(const QString &key, double d) const {
        if (!isWholeNumber(d))
            fail(key, QStringLiteral("is not an integer"));
        return qint64(d);
    }
    QStringList strings(const QString &key, const Array &a) const {
        QStringList out;
        out.reserve(qsizetype(a.size()));
        for (const auto &v : a) {
            if (!v.isString())
                fail(key, QStringLiteral("holds a non-string"));
            out.append(v.toString());
        }
        return out;
    }

    Object m_object;
    QString m_type;
    DateEncoding m_dates;
};

using Reader = BasicReader<QJsonObject>;
extern template class BasicReader<QJsonObject>;

// ---- lenient decoding (model replies, hand-edited files) -------------------
// Each field is read on its own; anything of the wrong shape gives the default.

QString lenientString(const QJsonObject &o, const QString &key, const QString &fallback = {});
QString lenientString(const SimdObject &o, const QString &key, const QString &fallback = {});
std::optional<QString> lenientOptionalString(const QJsonObject &o, const QString &key);
std::optional<QString> lenientOptionalString(const SimdObject &o, const QString &key);
double lenientNumber(const QJsonObject &o, const QString &key, double fallback = 0);
std::optional<double> lenientOptionalNumber(const QJsonObject &o, const QString &key);
qint64 lenientInteger(const QJsonObject &o, const QString &key, qint64 fallback = 0);
bool lenientBool(const QJsonObject &o, const QString &key, bool fallback = false);
QStringList lenientStringList(const QJsonObject &o, const QString &key);
std::optional<QDateTime> lenientDate(const QJsonObject &o, const QString &key);
std::optional<QDateTime> lenientDate(const SimdObject &o, const QString &key);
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

// The same write in two steps, for a caller that must look at the file once
// more right before it is replaced (the folder sync): `stageBytes` writes the
// bytes whole and synced into a hidden ".<name>.<random>.tmp" beside `path`;
// `commitStaged` then runs `stillValid` and renames the staged file over
// `path` under the lock that every save of `path` takes, so no save of this
// process lands between the look and the rename (and under an advisory
// flock of the folder, for writers in other processes that take it). When `stillValid` says no,
// the staged file is removed and the target left as it is.
struct StagedWrite {
    QString path;  // the target
    QString stage; // the staged file, empty once committed or discarded
};
std::optional<QString> stageBytes(const QString &path, const QByteArray &bytes, StagedWrite &staged);
enum class CommitResult { Committed, Declined, Failed };
CommitResult commitStaged(StagedWrite &staged, const std::function<bool()> &stillValid, QString *error = nullptr);
// Runs `step` under the lock every save of `path` takes (a move of the file
// that must not cross a save); its result is returned.
bool underSaveLock(const QString &path, const std::function<bool()> &step);
// Removes a staged file that will not be committed; nothing when there is none.
void discardStaged(StagedWrite &staged);
// Whether a file name is one `stageBytes` makes.
bool isStageName(const QString &fileName);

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
