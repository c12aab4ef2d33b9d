#include "records/MeetingDecoder.h"

#include "base/Error.h"
#include "base/SimdJSON.h"
#include "records/MeetingSearch.h"

#include <simdjson.h>

#include <memory>

namespace doduvadiv::MeetingDecoder {

namespace {
using simdjson::dom::element;
using simdjson::dom::element_type;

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
static_assert(size_t(padding) >= simdjson::SIMDJSON_PADDING);

// The file's top-level object; absent when the bytes are not one JSON object.
std::optional<JSON::SimdObject> parse(QByteArrayView bytes, bool padded) {
    // Empty bytes may have no data pointer at all, which the parser must not be handed.
    if (bytes.isEmpty())
        return std::nullopt;
    simdjson::dom::object object;
    if (parser().parse(bytes.data(), size_t(bytes.size()), !padded).get_object().get(object) != simdjson::SUCCESS)
        return std::nullopt;
    return JSON::SimdObject(object);
}

template <typename Read> std::optional<MeetingRecord> strict(Read &&read) {
    try {
        return read();
    } catch (const DecodeError &) {
        return std::nullopt;
    }
}
} // namespace

std::optional<MeetingRecord> decode(const QByteArray &bytes) {
    const std::optional<JSON::SimdObject> root = parse(bytes, false);
    if (!root)
        return std::nullopt;
    const JSON::SimdValue transcript = root->value(QStringLiteral("transcript"));
    if (!transcript.isArray())
        return std::nullopt;
    // The lines go straight from the file's UTF-8 into the compact transcript.
    thread_local MeetingRecord::Transcript::Builder lines;
    const bool plain = forEachLine(transcript.element(), [&](double time, std::string_view s, auto speaker, auto guess) {
        lines.add(time, s, speaker, guess);
    });
    MeetingRecord::Transcript taken = lines.take(); // also when not plain: the builder starts empty next time
    if (!plain)
        return std::nullopt;
    std::optional<MeetingRecord> record = strict([&] { return MeetingRecord::fromJsonWithoutLines(*root); });
    if (record)
        record->transcript = std::move(taken);
    return record;
}

namespace {
// What an outline takes of the transcript's lines besides checking them.
enum class Take { Words, Nothing, Counts, Score };

std::optional<Outline> outline(QByteArrayView bytes, bool padded, Take take = Take::Words,
                               const MeetingSearch::Question *question = nullptr) {
    const std::optional<JSON::SimdObject> root = parse(bytes, padded);
    if (!root)
        return std::nullopt;
    const JSON::SimdValue transcript = root->value(QStringLiteral("transcript"));
    if (!transcript.isArray())
        return std::nullopt;
    const bool withWords = take == Take::Words;
    // Reused from file to file on each thread; take() empties it.
    thread_local MeetingSearch::WordCollector words;
    qint64 wordCount = 0;
    bool yourVoice = false;
    std::optional<MeetingSearch::Question::Scan> scan;
    if (take == Take::Score)
        scan.emplace(*question);
    const bool plain = forEachLine(transcript.element(), [&](double, std::string_view s, auto speaker, auto guess) {
        const bool you = speaker && *speaker == "You";
        if (withWords)
            words.addLine(s, you, guess);
        else if (scan && !scan->complete())
            scan->scanLine(s, you, guess);
        else if (take == Take::Counts) {
            wordCount += MeetingRecord::wordsIn(s);
            yourVoice = yourVoice || you;
        }
    });
    // Taken also when not plain: the collector starts empty next time.
    QStringList transcriptWords = withWords ? words.take() : QStringList();
    if (!plain)
        return std::nullopt;
    std::optional<MeetingRecord> record = strict([&] { return MeetingRecord::fromJsonWithoutLines(*root); });
    if (!record)
        return std::nullopt;
    if (take == Take::Counts)
        record->transcript = MeetingRecord::Transcript::unread(wordCount, yourVoice);
    Outline out;
    if (scan)
        out.score = question->score(*record, *scan);
    if (withWords) {
        out.words = MeetingSearch::wordsOf(*record); // the description; the transcript is empty here
        out.words.transcript = std::move(transcriptWords);
    }
    out.record = std::move(*record);
    return out;
}
} // namespace

std::optional<Outline> outline(QByteArrayView bytes) { return outline(bytes, false); }

std::optional<Outline> outlinePadded(QByteArrayView bytes) { return outline(bytes, true); }

std::optional<MeetingRecord> withoutLinesPadded(QByteArrayView bytes) {
    std::optional<Outline> read = outline(bytes, true, Take::Nothing);
    return read ? std::optional<MeetingRecord>(std::move(read->record)) : std::nullopt;
}

std::optional<Outline> scoredPadded(QByteArrayView bytes, const MeetingSearch::Question &question) {
    return outline(bytes, true, Take::Score, &question);
}

std::optional<MeetingRecord> listedPadded(QByteArrayView bytes) {
    std::optional<Outline> read = outline(bytes, true, Take::Counts);
    return read ? std::optional<MeetingRecord>(std::move(read->record)) : std::nullopt;
}

qsizetype transcriptAt(QByteArrayView head) {
    return head.indexOf(QByteArrayView(transcriptKey));
}

std::optional<MeetingRecord> listedFromHead(QByteArrayView head, QByteArrayView ending) {
    const qsizetype at = transcriptAt(head);
    // The transcript closes the file: nothing follows it at the top level.
    const QByteArrayView close("\n    ]\n}");
    const bool last = ending.endsWith(close) || (ending.endsWith('\n') && ending.chopped(1).endsWith(close));
    if (at < 0 || !last)
        return std::nullopt;
    QByteArray document;
    document.reserve(at + 32 + padding);
    document.append(head.first(at)).append("\n    \"transcript\": []\n}\n");
    std::optional<Outline> read = outline(document, false, Take::Nothing);
    if (!read)
        return std::nullopt;
    read->record.transcript = MeetingRecord::Transcript::unread(std::nullopt, false);
    return std::move(read->record);
}

} // namespace doduvadiv::MeetingDecoder
