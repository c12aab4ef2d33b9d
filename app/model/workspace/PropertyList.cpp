/*
 * Converts string-keyed variant maps to binary property lists and back through libplist.
 * toBinary() builds a node tree with dictionaryNode() and toNode(), which call each other for
 * nested values; dictionary() parses bytes and walks the tree with fromNode(). Both directions are
 * all or nothing: one unsupported or too deeply nested value fails the whole call. Freeing a
 * container frees what is attached to it, and buffers the library hands out are copied into Qt
 * types and then freed.
 */
#include "model/workspace/PropertyList.h"

#include <QDateTime>
#include <QStringList>
#include <QTimeZone>

#include <limits>
#include <memory>
#include <plist/plist.h>

namespace doduvadiv::PropertyList {

namespace {

using Node = std::unique_ptr<void, decltype(&plist_free)>;

// Property lists count dates in seconds from 2001-01-01 UTC.
const QDateTime &referenceDate() {
    static const QDateTime date(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    return date;
}

plist_t toNode(const QVariant &value, int depth);

plist_t dictionaryNode(const QVariantMap &map, int depth) {
    plist_t dict = plist_new_dict();
    for (auto it = map.begin(); it != map.end(); ++it) {
        plist_t item = toNode(it.value(), depth + 1);
        if (!item) {
            plist_free(dict);
            return nullptr;
        }
        // The dictionary takes over the node here, so it must not be freed separately.
        plist_dict_set_item(dict, it.key().toUtf8().constData(), item);
    }
    return dict;
}

plist_t toNode(const QVariant &value, int depth) {
    // Bounds the recursion: the top dictionary is depth 0 and a value at depth 65 fails.
    if (depth > 64)
        return nullptr;
    switch (value.typeId()) {
    case QMetaType::QString:
        return plist_new_string(value.toString().toUtf8().constData());
    case QMetaType::Bool:
        return plist_new_bool(value.toBool() ? 1 : 0);
    // A negative number survives the round trip: -1 is stored as 18446744073709551615 and cast
    // back to -1 in fromNode().
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        // Stored as the 64-bit pattern; read back as a signed number.
        return plist_new_uint(static_cast<uint64_t>(value.toLongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return plist_new_real(value.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return plist_new_data(bytes.constData(), static_cast<uint64_t>(bytes.size()));
    }
    case QMetaType::QDateTime: {
        const qint64 ms = referenceDate().msecsTo(value.toDateTime());
        // Rounds down so that the microseconds are never negative: -1500 ms gives -2 s and 500000
        // µs, where plain division would give -1 s and -500000 µs.
        const qint64 sec = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
        // 32-bit seconds reach about 68 years either side of 2001; a date beyond that fails the
        // conversion.
        if (sec < std::numeric_limits<int32_t>::min() || sec > std::numeric_limits<int32_t>::max())
            return nullptr;
        return plist_new_date(static_cast<int32_t>(sec), static_cast<int32_t>((ms - sec * 1000) * 1000));
    }
    case QMetaType::QStringList:
    // A string list is written as a plain array, so it comes back as a QVariantList.
    case QMetaType::QVariantList: {
        plist_t array = plist_new_array();
        for (const QVariant &item : value.toList()) {
            plist_t node = toNode(item, depth + 1);
            if (!node) {
                plist_free(array);
                return nullptr;
            }
            plist_array_append_item(array, node);
        }
        return array;
    }
    case QMetaType::QVariantMap:
        // Passes the depth on unchanged, as dictionaryNode() adds one for each value.
        return dictionaryNode(value.toMap(), depth);
    default:
        // An invalid variant lands here too, so one unset value makes toBinary() return nothing.
        return nullptr;
    }
}

std::optional<QVariant> fromNode(plist_t node, int depth) {
    if (!node || depth > 64)
        return std::nullopt;
    switch (plist_get_node_type(node)) {
    case PLIST_STRING: {
        char *text = nullptr;
        plist_get_string_val(node, &text);
        const QString value = QString::fromUtf8(text ? text : "");
        free(text);
        return value;
    }
    case PLIST_BOOLEAN: {
        uint8_t v = 0;
        plist_get_bool_val(node, &v);
        return QVariant(v != 0);
    }
    case PLIST_UINT: {
        uint64_t v = 0;
        plist_get_uint_val(node, &v);
        return QVariant(static_cast<qlonglong>(v));
    }
    case PLIST_REAL: {
        double v = 0;
        plist_get_real_val(node, &v);
        return QVariant(v);
    }
    case PLIST_DATA: {
        char *bytes = nullptr;
        uint64_t length = 0;
        plist_get_data_val(node, &bytes, &length);
        const QByteArray value(bytes ? bytes : "", bytes ? static_cast<qsizetype>(length) : 0);
        free(bytes);
        return value;
    }
    case PLIST_DATE: {
        int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        // Drops what is below a millisecond; toNode() writes whole milliseconds, so its own dates
        // come back exactly.
        return referenceDate().addMSecs(qint64(sec) * 1000 + usec / 1000);
    }
    case PLIST_ARRAY: {
        QVariantList list;
        const uint32_t size = plist_array_get_size(node);
        for (uint32_t i = 0; i < size; ++i) {
            auto item = fromNode(plist_array_get_item(node, i), depth + 1);
            if (!item)
                return std::nullopt;
            list.append(*item);
        }
        return list;
    }
    case PLIST_DICT: {
        QVariantMap map;
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(node, &iter);
        if (!iter)
            return map;
        for (;;) {
            char *key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, iter, &key, &value);
            // A null value marks the end of the dictionary.
            if (!value) {
                free(key);
                break;
            }
            auto item = fromNode(value, depth + 1);
            const QString name = QString::fromUtf8(key ? key : "");
            free(key);
            if (!item) {
                // The iterator is a separate allocation, so each way out of the loop frees it.
                free(iter);
                return std::nullopt;
            }
            map.insert(name, *item);
        }
        free(iter);
        return map;
    }
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<QByteArray> toBinary(const QVariantMap &values) {
    Node root(dictionaryNode(values, 0), plist_free);
    if (!root)
        return std::nullopt;
    char *bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(root.get(), &bytes, &length);
    // The buffer stays null when writing fails, so it is the test for success.
    if (!bytes)
        return std::nullopt;
    QByteArray result(bytes, static_cast<qsizetype>(length));
    plist_to_bin_free(bytes);
    return result;
}

std::optional<QVariantMap> dictionary(const QByteArray &bytes) {
    // Keeps the size within what the 32-bit length below can hold.
    if (bytes.isEmpty() || bytes.size() > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    plist_t raw = nullptr;
    // Recognises binary and XML lists alike, so a snapshot in either form loads.
    plist_from_memory(bytes.constData(), static_cast<uint32_t>(bytes.size()), &raw);
    Node root(raw, plist_free);
    if (!root || plist_get_node_type(root.get()) != PLIST_DICT)
        return std::nullopt;
    auto value = fromNode(root.get(), 0);
    if (!value)
        return std::nullopt;
    return value->toMap();
}

} // namespace doduvadiv::PropertyList
