/*
 * Turns one meeting into a single model prompt and reads the reply back into answer reviews and an
 * overall score. The gate on the user's line count comes first, so a thin meeting costs no model
 * call. The prompt joins the timed transcript, the suggested answers that were ready and meant for
 * the user, the profile and a cut background. The reply passes through the JSON extractor, which
 * gets the strict shape check below as its decoder, and the outcome is only returned, not stored.
 */
#include "learning/AnswerCoach.h"

#include "base/Text.h"
#include "llm/JSONExtract.h"
#include "llm/Prompts.h"
#include "records/RecordJSON.h"

#include <QJsonArray>
#include <algorithm>
#include <cmath>

namespace doduvadiv {

AnswerCoach::CoachingOutput AnswerCoach::CoachingOutput::fromJson(const QJsonValue &value) {
    if (!value.isObject())
        throw DecodeError(QStringLiteral("CoachingOutput: not an object"));
    const QJsonObject o = value.toObject();
    CoachingOutput out;
    const QJsonValue reviews = o.value(QStringLiteral("reviews"));
    // A missing or null "reviews" just leaves the field unset, which review() later reads as no
    // reviews; only a present value of the wrong shape throws.
    if (!reviews.isUndefined() && !reviews.isNull()) {
        if (!reviews.isArray())
            throw DecodeError(QStringLiteral("CoachingOutput: \"reviews\" is not a list"));
        std::vector<AnswerReview> list;
        for (const QJsonValue &e : reviews.toArray()) {
            if (!e.isObject())
                throw DecodeError(QStringLiteral("CoachingOutput: a review is not an object"));
            list.push_back(AnswerReview::fromJson(e.toObject()));
        }
        out.reviews = std::move(list);
    }
    const QJsonValue overall = o.value(QStringLiteral("overall"));
    if (!overall.isUndefined() && !overall.isNull()) {
        if (!overall.isObject())
            throw DecodeError(QStringLiteral("CoachingOutput: \"overall\" is not an object"));
        out.overall = AnswerScore::fromJson(overall.toObject());
    }
    return out;
}

bool AnswerCoach::canReview(const MeetingRecord &meeting) {
    return std::count_if(meeting.transcript.begin(), meeting.transcript.end(),
                         [](const MeetingRecord::Line &l) { return l.isYou(); }) > 2;
}

QString AnswerCoach::transcript(const MeetingRecord &meeting) {
    QStringList lines;
    lines.reserve(qsizetype(meeting.transcript.size()));
    for (const MeetingRecord::Line &l : meeting.transcript) {
        // Held to the stored range first: a damaged time never reaches the integer cut.
        const qint64 seconds = qint64(RecordJSON::meetingTime(l.time));
        // Minutes are not carried into hours, and seconds are padded to two digits: 65 gives
        // "[1:05]" and 3700 gives "[61:40]".
        lines << QStringLiteral("[%1:%2] ").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0')) +
                     (l.isYou() ? QStringLiteral("You") : QStringLiteral("Call")) + QStringLiteral(": ") + l.text;
    }
    const QString text = lines.join(QLatin1Char('\n'));
    // A text never has more characters than UTF-16 units, so the cheap size test settles short
    // transcripts and the character count runs only on long ones.
    if (text.size() <= transcriptLimit || Text::characterCount(text) <= transcriptLimit)
        return text;
    return Text::prefix(text, transcriptLimit) + QStringLiteral(" …");
}

QCoro::Task<AnswerCoach::Result> AnswerCoach::review(MeetingRecord meeting, UserProfile profile,
                                                     QString background) const {
    if (!canReview(meeting))
        co_return Result{};
    std::vector<SuggestedAnswer> suggested;
    for (const SuggestedAnswer &a : meeting.answers.value_or(std::vector<SuggestedAnswer>()))
        if (a.status == SuggestedAnswer::Status::Ready && a.forYou())
            suggested.push_back(a);
    const QString prompt = Prompts::coaching(meeting.displayTitle(), transcript(meeting), profile, suggested,
                                             Text::prefix(background, backgroundLimit));
    // The runner is held by a local copy, so nothing after the await reads a member of this
    // object.
    const LLMRunnerPtr llm = m_llm;
    auto asking = llm->run(prompt, LLMMode::Fast);
    const QString reply = co_await std::move(asking);
    CoachingOutput out = JSONExtract::decode<CoachingOutput>(reply, QStringLiteral("CoachingOutput"),
                                                             CoachingOutput::fromJson);
    Result result;
    result.reviews = out.reviews.value_or(std::vector<AnswerReview>());
    // An overall score that came without reviews is dropped, which keeps the rule stated on
    // Result.
    if (!result.reviews.empty())
        result.score = out.overall;
    co_return result;
}

} // namespace doduvadiv
