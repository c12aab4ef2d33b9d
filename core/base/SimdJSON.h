#pragma once

#include <QString>
#include <QStringView>

#include <simdjson.h>

#include <optional>
#include <string_view>

namespace doduvadiv::JSON {

class SimdArray;
class SimdObject;

// A value of a document parsed by simdjson, read as a QJsonValue of the same
// text reads: every number is a double, a missing key is undefined. Lets the
// records' strict and lenient rules read such a document without building a
// QJsonDocument. Valid while the parser that made it keeps its document.
class SimdValue {
public:
    SimdValue() = default; // undefined
    explicit SimdValue(simdjson::dom::element element) : m_element(element), m_defined(true) {}

    bool isUndefined() const { return !m_defined; }
    bool isNull() const { return m_defined && m_element.type() == simdjson::dom::element_type::NULL_VALUE; }
    bool isString() const { return m_defined && m_element.type() == simdjson::dom::element_type::STRING; }
    bool isDouble() const { return m_defined && m_element.is_number(); }
    bool isBool() const { return m_defined && m_element.type() == simdjson::dom::element_type::BOOL; }
    bool isArray() const { return m_defined && m_element.type() == simdjson::dom::element_type::ARRAY; }
    bool isObject() const { return m_defined && m_element.type() == simdjson::dom::element_type::OBJECT; }

    // The defaults of QJsonValue for a value of another type.
    QString toString() const;
    std::string_view toUTF8() const;
    double toDouble() const;
    bool toBool() const;
    SimdArray toArray() const;
    SimdObject toObject() const;

    // The parsed value itself (undefined: a default element).
    simdjson::dom::element element() const { return m_element; }

private:
    simdjson::dom::element m_element;
    bool m_defined = false;
};

class SimdArray {
public:
    SimdArray() = default;
    explicit SimdArray(simdjson::dom::array array) : m_array(array), m_valid(true) {}

    qsizetype size() const { return m_valid ? qsizetype(m_array.size()) : 0; }

    class const_iterator {
    public:
        const_iterator() = default; // of an array that is not one: equal to its end
        explicit const_iterator(simdjson::dom::array::iterator it) : m_it(it) {}
        SimdValue operator*() const { return SimdValue(**m_it); }
        const_iterator &operator++() {
            ++*m_it;
            return *this;
        }
        bool operator!=(const const_iterator &other) const {
            return m_it && other.m_it ? *m_it != *other.m_it : bool(m_it) != bool(other.m_it);
        }

    private:
        std::optional<simdjson::dom::array::iterator> m_it;
    };
    const_iterator begin() const { return m_valid ? const_iterator(m_array.begin()) : const_iterator(); }
    const_iterator end() const { return m_valid ? const_iterator(m_array.end()) : const_iterator(); }

private:
    simdjson::dom::array m_array;
    bool m_valid = false;
};

class SimdObject {
public:
    SimdObject() = default;
    explicit SimdObject(simdjson::dom::object object) : m_object(object), m_valid(true) {}

    // The last field of that name, as QJsonDocument keeps the last of duplicates.
    SimdValue value(QStringView key) const;
    SimdValue value(const QString &key) const { return value(QStringView(key)); }
    qsizetype size() const { return m_valid ? qsizetype(m_object.size()) : 0; }

    const simdjson::dom::object &fields() const { return m_object; }
    bool isValid() const { return m_valid; }

private:
    simdjson::dom::object m_object;
    bool m_valid = false;
};

} // namespace doduvadiv::JSON
