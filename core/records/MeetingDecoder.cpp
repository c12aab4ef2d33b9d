#include "records/MeetingDecoder.h"

#include "base/Error.h"

#include <QJsonArray>
#include <QJsonObject>

#include <simdjson.h>

#include <memory>

namespace doduvadiv::MeetingDecoder {

namespace {
using simdjson::dom::element;
using simdjson::dom::element_type;

QString text(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// The element's value; its type was checked by the caller.
template <typename T> T as(element e) {
    T value{};
    return e.get(value) == simdjson::SUCCESS ? value : T{};
}

// The same value as QJsonDocument would build: integers that fit stay integers.
QJsonValue toQt(element e) {
    switch (e.type()) {
    case element_type::ARRAY: {
        simdjson::dom::array items;
        QJsonArray array;
        if (e.get(items) == simdjson::SUCCESS)
            for (element item : items)
                array.append(toQt(item));
        return array;
    }
    case element_type::OBJECT: {
        simdjson::dom::object fields;
        QJsonObject object;
        if (e.get(fields) == simdjson::SUCCESS)
            for (auto field : fields)
                object.insert(text(field.key), toQt(field.value));
        return object;
    }
    case element_type::INT64: return QJsonValue(qint64(as<int64_t>(e)));
    case element_type::UINT64: return QJsonValue(double(as<uint64_t>(e)));
    case element_type::DOUBLE: return QJsonValue(as<double>(e));
    case element_type::STRING: return QJsonValue(text(as<std::string_view>(e)));
    case element_type::BOOL: return QJsonValue(as<bool>(e));
    case element_type::NULL_VALUE: break;
    }
    return QJsonValue(QJsonValue::Null);
}

// A string, a null or no key at all; anything else makes the line one for
// the strict reader to refuse.
bool optionalText(std::optional<element> value, std::optional<QString> &out) {
    if (!value || value->is_null())
        return true;
    std::string_view s;
    if (value->get_string().get(s) != simdjson::SUCCESS)
        return false;
    out = text(s);
    return true;
}

// Only lines of the plain shape are read here; the rest go to the strict reader.
std::optional<std::vector<MeetingRecord::Line>> lines(element transcript) {
    simdjson::dom::array array;
    if (transcript.get_array().get(array) != simdjson::SUCCESS)
        return std::nullopt;
    std::vector<MeetingRecord::Line> out;
    out.reserve(array.size());
    for (element item : array) {
        simdjson::dom::object line;
        if (item.get_object().get(line) != simdjson::SUCCESS)
            return std::nullopt;
        // Duplicate keys: the last one counts, as in QJsonDocument.
        std::optional<element> time, words, speakerValue, guessValue;
        for (auto field : line) {
            if (field.key == "time")
                time = field.value;
            else if (field.key == "text")
                words = field.value;
            else if (field.key == "speaker")
                speakerValue = field.value;
            else if (field.key == "guess")
                guessValue = field.value;
        }
        double seconds = 0;
        std::string_view s;
        if (!time || !words || !time->is_number() || time->get_double().get(seconds) != simdjson::SUCCESS ||
            words->get_string().get(s) != simdjson::SUCCESS)
            return std::nullopt;
        std::optional<QString> speaker, guess;
        if (!optionalText(speakerValue, speaker) || !optionalText(guessValue, guess))
            return std::nullopt;
        out.push_back(MeetingRecord::Line::of(seconds, text(s), std::move(speaker), std::move(guess)));
    }
    return out;
}

// One parser per thread: its buffers are reused from file to file, but given
// back after a large file so a pool thread does not hold them for good.
constexpr size_t kKeptCapacity = 8 * 1024 * 1024;
simdjson::dom::parser &parser() {
    thread_local std::unique_ptr<simdjson::dom::parser> p;
    if (!p || p->capacity() > kKeptCapacity)
        p = std::make_unique<simdjson::dom::parser>();
    return *p;
}
} // namespace

std::optional<MeetingRecord> decode(const QByteArray &bytes) {
    element root;
    if (parser().parse(bytes.constData(), size_t(bytes.size()), true).get(root) != simdjson::SUCCESS)
        return std::nullopt;
    simdjson::dom::object object;
    if (root.get_object().get(object) != simdjson::SUCCESS)
        return std::nullopt;
    QJsonObject rest;
    std::optional<element> transcript;
    for (auto field : object) {
        if (field.key == "transcript") {
            transcript = field.value;
            // Present for the strict reader's required-key rule; filled below.
            rest.insert(QStringLiteral("transcript"), QJsonArray());
        } else {
            rest.insert(text(field.key), toQt(field.value));
        }
    }
    if (!transcript)
        return std::nullopt;
    std::optional<std::vector<MeetingRecord::Line>> read = lines(*transcript);
    if (!read)
        return std::nullopt;
    try {
        MeetingRecord record = MeetingRecord::fromJson(rest);
        record.transcript = std::move(*read);
        return record;
    } catch (const DecodeError &) {
        return std::nullopt;
    }
}

} // namespace doduvadiv::MeetingDecoder
