/*
 * Reads simdjson values with Qt-style results, giving a default instead of an error when a value
 * is undefined or of another type. Calls can therefore be chained: a missing key yields an
 * undefined value, whose toObject() is invalid, whose value() is undefined again.
 */
#include "base/SimdJSON.h"

namespace doduvadiv::JSON {

namespace {
// Keys of the records are ASCII: compared unit by unit, without converting.
bool sameKey(std::string_view field, QStringView key) {
    // Bytes are compared with UTF-16 units, so a key outside ASCII does not match its own UTF-8
    // form.
    if (field.size() != size_t(key.size()))
        return false;
    for (size_t i = 0; i < field.size(); ++i)
        if (char16_t(static_cast<unsigned char>(field[i])) != key[qsizetype(i)].unicode())
            return false;
    return true;
}
} // namespace

QString SimdValue::toString() const {
    const std::string_view s = toUTF8();
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// The view points into the parser's document and must not outlive it; toString() makes a copy.
std::string_view SimdValue::toUTF8() const {
    std::string_view s;
    if (!m_defined || m_element.get_string().get(s) != simdjson::SUCCESS)
        return {};
    return s;
}

double SimdValue::toDouble() const {
    if (!m_defined)
        return 0;
    switch (m_element.type()) {
    case simdjson::dom::element_type::INT64: {
        int64_t i = 0;
        return m_element.get_int64().get(i) == simdjson::SUCCESS ? double(i) : 0;
    }
    // Integers too big for int64, such as 9223372036854775808, arrive here; beyond 2^53 the double
    // may be rounded.
    case simdjson::dom::element_type::UINT64: {
        uint64_t u = 0;
        return m_element.get_uint64().get(u) == simdjson::SUCCESS ? double(u) : 0;
    }
    case simdjson::dom::element_type::DOUBLE: {
        double d = 0;
        return m_element.get_double().get(d) == simdjson::SUCCESS ? d : 0;
    }
    default: return 0;
    }
}

bool SimdValue::toBool() const {
    bool b = false;
    return m_defined && m_element.get_bool().get(b) == simdjson::SUCCESS && b;
}

SimdArray SimdValue::toArray() const {
    simdjson::dom::array a;
    if (!m_defined || m_element.get_array().get(a) != simdjson::SUCCESS)
        return {};
    return SimdArray(a);
}

SimdObject SimdValue::toObject() const {
    simdjson::dom::object o;
    if (!m_defined || m_element.get_object().get(o) != simdjson::SUCCESS)
        return {};
    return SimdObject(o);
}

SimdValue SimdObject::value(QStringView key) const {
    if (!m_valid)
        return {};
    SimdValue found;
    // Runs through all fields without stopping at a match: {"a":1,"a":2} gives 2 for "a".
    for (auto field : m_object)
        if (sameKey(field.key, key))
            found = SimdValue(field.value);
    return found;
}

} // namespace doduvadiv::JSON
