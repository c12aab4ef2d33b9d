/*
 * Turns a meeting into a prompt, awaits one model reply and parses that reply into cleaned
 * deadlines. Building the prompt and parsing the reply are static steps that need no runner; only
 * read suspends, between the two. Decoding is strict about shape: one element of the wrong type
 * throws and discards the whole list, while an absent list counts as no deadlines.
 */
#include "memory/DeadlineReader.h"

#include "llm/JSONExtract.h"
#include "llm/Prompts.h"
#include "records/MeetingRecord.h"

namespace doduvadiv {

namespace {
// The reply record: {"deadlines": [...]}; the list may be missing or null.
std::vector<Deadline> decodeOutput(const QJsonValue &value) {
    if (!value.isObject())
        throw DecodeError(QStringLiteral("Output: not an object"));
    const QJsonValue list = value.toObject().value(QStringLiteral("deadlines"));
    if (list.isUndefined() || list.isNull())
        return {};
    if (!list.isArray())
        throw DecodeError(QStringLiteral("Output.deadlines: not an array"));
    std::vector<Deadline> out;
    const QJsonArray array = list.toArray();
    out.reserve(array.size());
    for (const QJsonValue &v : array) {
        if (!v.isObject())
            throw DecodeError(QStringLiteral("Output.deadlines: element is not an object"));
        out.push_back(Deadline::fromJson(v.toObject()));
    }
    return out;
}
} // namespace

QString DeadlineReader::prompt(const MeetingRecord &meeting) {
    QString transcript = meeting.transcriptText();
    const QStringList words = transcript.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // A transcript within the limit goes out untouched. Words are split at spaces alone, so text
    // joined by a line break counts as one: "a b\nc" is two words. A cut transcript loses repeated
    // spaces but keeps its line breaks.
    if (words.size() > maxWords)
        transcript = words.first(maxWords).join(QLatin1Char(' ')) + QStringLiteral(" \u2026");
    return QStringLiteral("Read this meeting transcript and list its deadlines.\nMeeting: ") + meeting.displayTitle() +
           QStringLiteral("\nRecap: ") + (meeting.summary ? meeting.summary->summary : QStringLiteral("none")) +
           QStringLiteral("\nThe transcript is on-device speech-to-text and may have misheard words; fix obvious "
                          "ones.\n\nTRANSCRIPT\n") +
           transcript + QStringLiteral("\n\nReply with ONLY this JSON, no prose:\n{") + Prompts::deadlineField() +
           QStringLiteral("}\n\n") + Prompts::deadlineRules(meeting.startedAt);
}

std::vector<Deadline> DeadlineReader::fromReply(const QString &reply) {
    return Deadline::clean(JSONExtract::decode<std::vector<Deadline>>(reply, QStringLiteral("Output"), decodeOutput));
}

// The by-value parameter is copied or moved into the coroutine frame, so the caller's record need
// not outlive the call.
QCoro::Task<std::vector<Deadline>> DeadlineReader::read(MeetingRecord meeting) const {
    const LLMRunnerPtr runner = llm; // kept alive across the await
    const QString text = prompt(meeting);
    auto ask = runner->run(text, LLMMode::Fast);
    const QString reply = co_await std::move(ask);
    std::vector<Deadline> out = fromReply(reply);
    co_return out;
}

} // namespace doduvadiv
