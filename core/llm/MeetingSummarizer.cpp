/*
 * Turns a meeting record into one prompt, and the model's JSON reply into a recap. summarize
 * builds the prompt, runs it and hands the reply to result, which decodes it through JSONExtract
 * and Output::fromJson, fills in defaults and drops blank entries. The reading helpers treat an
 * absent or null member as not given, but throw on a wrong type, which rejects that JSON span. The
 * key names in the prompt's template must match the ones fromJson reads, so change both together.
 */
#include "llm/MeetingSummarizer.h"

#include "base/Text.h"
#include "llm/JSONExtract.h"
#include "llm/Prompts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace doduvadiv {

namespace {

// A missing key reads as undefined and an explicit null as null; both count as not given.
bool isAbsent(const QJsonValue &v) { return v.isUndefined() || v.isNull(); }

// An empty string counts as given and comes back as a value, not as nullopt.
std::optional<QString> optionalText(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (isAbsent(v))
        return std::nullopt;
    if (!v.isString())
        throw DecodeError(QStringLiteral("%1 is not text").arg(QLatin1String(key)));
    return v.toString();
}

// An absent list and an empty one both return an empty array; `present` tells them apart.
QJsonArray optionalArray(const QJsonObject &o, const char *key, bool &present)
{
    const QJsonValue v = o.value(QLatin1String(key));
    present = !isAbsent(v);
    if (!present)
        return {};
    if (!v.isArray())
        throw DecodeError(QStringLiteral("%1 is not a list").arg(QLatin1String(key)));
    return v.toArray();
}

// One bad element rejects the whole list, and with it the reply object: ["a", 1] throws.
std::optional<QStringList> optionalTexts(const QJsonObject &o, const char *key)
{
    bool present = false;
    const QJsonArray array = optionalArray(o, key, present);
    if (!present)
        return std::nullopt;
    QStringList out;
    for (const QJsonValue &v : array) {
        if (!v.isString())
            throw DecodeError(QStringLiteral("%1 holds a non-text").arg(QLatin1String(key)));
        out << v.toString();
    }
    return out;
}

// T needs a static fromJson that takes a QJsonObject. Whatever it throws passes through and
// rejects the whole reply object.
template <typename T> std::optional<std::vector<T>> optionalObjects(const QJsonObject &o, const char *key)
{
    bool present = false;
    const QJsonArray array = optionalArray(o, key, present);
    if (!present)
        return std::nullopt;
    std::vector<T> out;
    for (const QJsonValue &v : array) {
        if (!v.isObject())
            throw DecodeError(QStringLiteral("%1 holds a non-object").arg(QLatin1String(key)));
        out.push_back(T::fromJson(v.toObject()));
    }
    return out;
}

// Called with one member at a time, since QJsonObject sorts its keys and a single large object
// would lose the template's order. {"summary":"x"} becomes "summary":"x".
QString compact(const QJsonObject &object)
{
    const QByteArray json = QJsonDocument(object).toJson(QJsonDocument::Compact);
    // Drop the outer braces: the template lists members one by one.
    return QString::fromUtf8(json.mid(1, json.size() - 2));
}

} // namespace

// Rejecting non-objects matters because JSONExtract tries the bracket span first: for
// {"topics":["a"]} it offers ["a"], which must throw here so that the whole object is tried next.
MeetingSummarizer::Output MeetingSummarizer::Output::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        throw DecodeError(QStringLiteral("not an object"));
    const QJsonObject o = value.toObject();
    Output out;
    out.title = optionalText(o, "title");
    out.summary = optionalText(o, "summary");
    out.keyPoints = optionalTexts(o, "keyPoints");
    out.actionItems = optionalTexts(o, "actionItems");
    out.topics = optionalTexts(o, "topics");
    out.myTasks = optionalObjects<ExtractedTask>(o, "myTasks");
    out.deadlines = optionalObjects<Deadline>(o, "deadlines");
    out.space = optionalText(o, "space");
    return out;
}

QString MeetingSummarizer::prompt(const MeetingRecord &meeting, const UserProfile &profile, const std::vector<Space> &spaces)
{
    const QString name = profile.name.isEmpty() ? QStringLiteral("the user") : profile.name;
    const QString rolePart = profile.role.isEmpty() ? QString() : QStringLiteral(" (") + profile.role + QStringLiteral(")");
    const QString title = meeting.title.isEmpty() ? QStringLiteral("unknown") : meeting.title;

    QStringList terms;
    for (const Hint &hint : meeting.hints)
        terms << hint.term;
    QStringList questions;
    // Only answers marked as meant for the user contribute their question.
    if (meeting.answers)
        for (const SuggestedAnswer &answer : *meeting.answers)
            if (answer.forYou())
                questions << answer.question;
    const QString voice = meeting.hasYourVoice()
        ? QStringLiteral("Lines starting \"You:\" are the user speaking; the other lines are the other participants.")
        : QStringLiteral("Only the other participants' audio was transcribed, not the user's own voice.");

    QString transcript = meeting.transcriptText();
    // Splits on spaces alone, so a line break stays inside its piece: "a\nb c" counts as two.
    const QStringList words = transcript.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // A transcript of exactly 12000 pieces stays untouched. With 12001 the last piece is dropped
    // and the mark added, so it is the end of the meeting that is lost.
    if (words.size() > maxTranscriptWords)
        transcript = words.mid(0, maxTranscriptWords).join(QLatin1Char(' ')) + QStringLiteral(" …");

    QStringList spaceLines;
    for (const Space &space : spaces)
        spaceLines << QStringLiteral("- ") + space.name + (space.about.isEmpty() ? QString() : QStringLiteral(": ") + space.about);

    // The member order here is the order the model sees. The user's name passes through a
    // one-element JSON array whose brackets are then stripped, so that a quote in the name is
    // escaped and cannot end the template's string early.
    const QStringList members{
        compact({{"title", "short meeting title if the given one is unknown, else the given one"}}),
        compact({{"summary", "3-4 sentence overview"}}),
        compact({{"keyPoints", QJsonArray{"5-10 short bullets of decisions, updates and blockers"}}}),
        compact({{"actionItems", QJsonArray{"owner: action (only if clearly stated)"}}}),
        compact({{"topics", QJsonArray{"3-6 one or two word topic tags"}}}),
        // Written by hand: the members of a task keep their stated order.
        QStringLiteral("\"myTasks\":[{\"task\":%1,\"due\":\"deadline exactly as said, or empty\",\"priority\":\"high or normal\","
                       "\"why\":\"one short line of context from the meeting\"}]")
            .arg(QString::fromUtf8(QJsonDocument(QJsonArray{QStringLiteral("what ") + name + QStringLiteral(" has to do, as a short imperative")})
                                       .toJson(QJsonDocument::Compact)
                                       .mid(1)
                                       .chopped(1))),
        Prompts::deadlineField(),
        compact({{"space", spaces.empty() ? QString()
                                          : QStringLiteral("the best matching space name from the list below, or empty if none fits")}}),
    };

    QString p = QStringLiteral("Summarise this meeting transcript for someone who attended but wants a quick recap.\nMeeting: ") + title;
    p += QStringLiteral("\nThe user is ") + name + rolePart;
    p += QStringLiteral(".\nTerms that were explained during the meeting: ") + (terms.isEmpty() ? QStringLiteral("none") : terms.join(QStringLiteral(", ")));
    p += QStringLiteral("\nQuestions put to the user during the call: ")
        + (questions.isEmpty() ? QStringLiteral("none detected") : questions.join(QStringLiteral(" | ")));
    p += QStringLiteral("\nThe transcript is on-device speech-to-text and may have misheard words; fix obvious ones.\n") + voice;
    p += QStringLiteral("\n\nTRANSCRIPT\n") + transcript;
    // Puts back the outer braces that compact took off each member.
    p += QStringLiteral("\n\nReply with ONLY this JSON, no prose:\n{") + members.join(QStringLiteral(",\n ")) + QStringLiteral("}");
    p += QStringLiteral("\n\nmyTasks: only work for ") + name;
    p += QStringLiteral(
             ": things they said they would do, things asked of them by name or as \"you\",\nthings asked of everyone in the meeting "
             "(\"make sure you're all on Friday's call\", \"everyone review the doc\"),\nand follow-ups on questions they were asked "
             "but could not fully answer. Never tasks owned by someone else.\nSpeech-to-text often misspells names, so a name one "
             "letter off from ")
        + name
        + QStringLiteral(
             "'s (\"Jonh\" for \"John\") is them.\nLines marked \"(probably)\" name a guessed speaker: use the name only when the "
             "content agrees.\nUse high priority only for something with a near deadline or that blocks others. Empty list if there "
             "are none.\n");
    p += Prompts::deadlineRules(meeting.startedAt) + QStringLiteral("\n");
    // Without spaces the section is left out, and the template above then shows an empty value for
    // "space".
    if (!spaceLines.isEmpty())
        p += QStringLiteral("SPACES\n") + spaceLines.join(QLatin1Char('\n'));
    return p;
}

// Throws when no span of the reply decodes. Members the model left out become empty values, so a
// partial reply still gives a recap.
MeetingSummarizer::Result MeetingSummarizer::result(const MeetingRecord &meeting, const QString &reply)
{
    const Output out = JSONExtract::decode<Output>(reply, QStringLiteral("Output"), Output::fromJson);
    Result r;
    r.summary.summary = out.summary.value_or(QString());
    r.summary.keyPoints = out.keyPoints.value_or(QStringList());
    r.summary.actionItems = out.actionItems.value_or(QStringList());
    r.summary.topics = out.topics.value_or(QStringList());
    // An absent list goes through clean as an empty one, which keeps deadlines set in every
    // result.
    r.summary.deadlines = Deadline::clean(out.deadlines.value_or(std::vector<Deadline>()));
    // A title the meeting already has is never replaced: r.title then stays nullopt, whatever the
    // model wrote.
    if (meeting.title.isEmpty())
        r.title = out.title;
    // Trimming serves only the blank test; the task is kept as the model gave it.
    if (out.myTasks)
        for (const ExtractedTask &task : *out.myTasks)
            if (!Text::trimmedBlanks(task.task).isEmpty())
                r.tasks.push_back(task);
    // Here the trimmed text is what is stored. It is not compared with the spaces offered in the
    // prompt, so a caller must be ready for a name that matches none.
    if (out.space) {
        const QString space = Text::trimmedBlanks(*out.space);
        if (!space.isEmpty())
            r.spaceName = space;
    }
    return r;
}

// The arguments are taken by value because the coroutine still reads `meeting` after the await,
// when a caller's reference might be gone. The local runner copy keeps the runner alive meanwhile,
// and nothing after the await touches this object.
QCoro::Task<MeetingSummarizer::Result> MeetingSummarizer::summarize(MeetingRecord meeting, UserProfile profile,
                                                                    std::vector<Space> spaces) const
{
    LLMRunnerPtr runner = llm;
    const QString text = prompt(meeting, profile, spaces);
    auto task = runner->run(text, LLMMode::Fast);
    const QString reply = co_await std::move(task);
    co_return result(meeting, reply);
}

} // namespace doduvadiv
