#include "records/MeetingDecoder.h"

#include "base/Error.h"
#include "records/ChatContext.h"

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
bool optionalText(std::optional<element> value, std::optional<std::string_view> &out) {
    if (!value || value->is_null())
        return true;
    std::string_view s;
    if (value->get_string().get(s) != simdjson::SUCCESS)
        return false;
    out = s;
    return true;
}

// Calls `take(time, text, speaker, guess)` for every line of the transcript.
// Only lines of the plain shape are read here; false sends the file to the
// strict reader.
template <typename Take> bool forEachLine(element transcript, Take &&take) {
    simdjson::dom::array array;
    if (transcript.get_array().get(array) != simdjson::SUCCESS)
        return false;
    for (element item : array) {
        simdjson::dom::object line;
        if (item.get_object().get(line) != simdjson::SUCCESS)
            return false;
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
            return false;
        std::optional<std::string_view> speaker, guess;
        if (!optionalText(speakerValue, speaker) || !optionalText(guessValue, guess))
            return false;
        take(seconds, s, speaker, guess);
    }
    return true;
}

std::optional<QString> optionalString(std::optional<std::string_view> s) {
    return s ? std::optional<QString>(text(*s)) : std::nullopt;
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

namespace {
// Every top-level field but the transcript, as a QJsonObject for the strict
// reader (which also sees an empty "transcript" when the file has one), and
// the transcript's element; absent when the bytes are not one JSON object.
struct Parsed {
    QJsonObject rest;
    element transcript;
};
static_assert(size_t(padding) >= simdjson::SIMDJSON_PADDING);

std::optional<Parsed> parse(QByteArrayView bytes, bool padded) {
    element root;
    if (parser().parse(bytes.data(), size_t(bytes.size()), !padded).get(root) != simdjson::SUCCESS)
        return std::nullopt;
    simdjson::dom::object object;
    if (root.get_object().get(object) != simdjson::SUCCESS)
        return std::nullopt;
    Parsed parsed;
    bool hasTranscript = false;
    for (auto field : object) {
        if (field.key == "transcript") {
            parsed.transcript = field.value;
            hasTranscript = true;
            parsed.rest.insert(QStringLiteral("transcript"), QJsonArray());
        } else {
            parsed.rest.insert(text(field.key), toQt(field.value));
        }
    }
    if (!hasTranscript)
        return std::nullopt;
    return parsed;
}

std::optional<MeetingRecord> strictRecord(const QJsonObject &rest) {
    try {
        return MeetingRecord::fromJson(rest);
    } catch (const DecodeError &) {
        return std::nullopt;
    }
}
} // namespace

std::optional<MeetingRecord> decode(const QByteArray &bytes) {
    std::optional<Parsed> parsed = parse(bytes, false);
    if (!parsed)
        return std::nullopt;
    std::vector<MeetingRecord::Line> lines;
    simdjson::dom::array array;
    if (parsed->transcript.get_array().get(array) == simdjson::SUCCESS)
        lines.reserve(array.size());
    const bool plain = forEachLine(parsed->transcript, [&](double time, std::string_view s, auto speaker, auto guess) {
        // Most lines are the user's: share the one "You" rather than make it per line.
        std::optional<QString> who =
            speaker && *speaker == "You" ? std::optional<QString>(MeetingRecord::Line::you) : optionalString(speaker);
        lines.push_back(MeetingRecord::Line::of(time, text(s), std::move(who), optionalString(guess)));
    });
    if (!plain)
        return std::nullopt;
    std::optional<MeetingRecord> record = strictRecord(parsed->rest);
    if (record)
        record->transcript = std::move(lines);
    return record;
}

namespace {
std::optional<Outline> outline(QByteArrayView bytes, bool padded) {
    std::optional<Parsed> parsed = parse(bytes, padded);
    if (!parsed)
        return std::nullopt;
    // Reused from file to file on each thread; take() empties it.
    thread_local ChatContext::WordCollector words;
    const bool plain = forEachLine(parsed->transcript, [&](double, std::string_view s, auto speaker, auto guess) {
        words.addLine(s, speaker && *speaker == "You", guess);
    });
    QStringList transcriptWords = words.take(); // also when not plain: the collector starts empty next time
    if (!plain)
        return std::nullopt;
    std::optional<MeetingRecord> record = strictRecord(parsed->rest);
    if (!record)
        return std::nullopt;
    Outline out;
    out.words = ChatContext::wordsOf(*record); // the description; the transcript is empty here
    out.words.transcript = std::move(transcriptWords);
    out.record = std::move(*record);
    return out;
}
} // namespace

std::optional<Outline> outline(QByteArrayView bytes) { return outline(bytes, false); }

std::optional<Outline> outlinePadded(QByteArrayView bytes) { return outline(bytes, true); }

} // namespace doduvadiv::MeetingDecoder
