/*
 * Turns a meeting briefing into a quiz prompt and the model's JSON reply into quiz questions, then
 * turns finished rounds into lines about what was missed and a prompt for a study guide. The parts
 * are tied by text formats: the JSON keys named in the quiz prompt are those the reply decoder
 * reads, the "prep:" key given to a parsed question is how a later miss is recognised as meeting
 * prep, and the study guide prompt cuts the miss lines apart again to find glossary meanings.
 * Changing one of these formats means changing its reader too.
 */
#include "learning/Prep.h"

#include "base/JSON.h"
#include "base/Text.h"
#include "briefing/MeetingBriefing.h"
#include "llm/JSONExtract.h"
#include "records/RecordJSON.h"
#include "records/TermEntry.h"

#include <QHash>

#include <algorithm>

namespace doduvadiv::Prep {

namespace {
constexpr qsizetype briefingCharacters = 9000;
constexpr qsizetype promptStruggles = 8;
// Leaves room for unusable items: with two blank ones among the first seven, five questions still
// remain.
constexpr qsizetype repliedItems = 7; // more than asked for, on purpose
constexpr qsizetype labelCharacters = 40;

// The model's reply: every item needs a question and an answer; the rest is
// read field by field, anything of the wrong shape counting as absent.
struct ReplyItem {
    std::optional<QString> type;
    std::optional<QString> topic;
    QString question;
    QString answer;
    std::optional<QStringList> options;
};

// One item of the wrong shape throws away the whole reply, while an item whose question or answer
// is merely blank passes here and is dropped alone by prepQuestion.
std::vector<ReplyItem> decodeReply(const QJsonValue &value) {
    if (!value.isObject())
        throw DecodeError(QStringLiteral("Prep.Reply: not an object"));
    const QJsonValue questions = value.toObject().value(QStringLiteral("questions"));
    if (!questions.isArray())
        throw DecodeError(QStringLiteral("Prep.Reply: questions is not a list"));
    std::vector<ReplyItem> out;
    for (const QJsonValue &v : questions.toArray()) {
        // toObject gives an empty object for anything else, so the lookups below can run before
        // the check that v is an object.
        const QJsonObject o = v.toObject();
        const QJsonValue question = o.value(QStringLiteral("question"));
        const QJsonValue answer = o.value(QStringLiteral("answer"));
        if (!v.isObject() || !question.isString() || !answer.isString())
            throw DecodeError(QStringLiteral("Prep.Reply: an item without a question or answer"));
        out.push_back({JSON::lenientOptionalString(o, QStringLiteral("type")),
                       JSON::lenientOptionalString(o, QStringLiteral("topic")), question.toString(), answer.toString(),
                       RecordJSON::textListOf(o.value(QStringLiteral("options")))});
    }
    return out;
}

// Makes one question from one item, or none when the question or answer is blank after trimming.
// Without a topic, the start of the question serves as the label.
std::optional<Quiz::Question> prepQuestion(const ReplyItem &item, const QString &eventID, qsizetype position,
                                           Quiz::Random &random) {
    const QString asked = Text::trimmed(item.question);
    const QString answer = Text::trimmed(item.answer);
    if (asked.isEmpty() || answer.isEmpty())
        return std::nullopt;
    const QString topic = Text::trimmed(item.topic.value_or(QString()));
    const QString label = topic.isEmpty() ? Text::prefix(asked, labelCharacters) : topic;
    // The prefix is what struggles() looks for when it decides whether a miss came from meeting
    // prep; the position tells the questions of one event apart.
    const QString key = QStringLiteral("prep:") + eventID + QLatin1Char(':') + QString::number(position);
    QStringList options;
    for (const QString &o : item.options.value_or(QStringList()))
        if (const QString t = Text::trimmed(o); !t.isEmpty())
            options.append(t);
    // A missing type compares unequal to "choice", so it also ends here, as does a choice with
    // fewer than two non-blank options: the question is then kept as one to answer in their own
    // words.
    if (item.type != QStringLiteral("choice") || options.size() < 2)
        return Quiz::Question(Quiz::Kind::Explain, key, label, answer, {}, 0, asked);
    // The comparison is exact, case included. When the right answer isn't among the options it
    // takes the place of those after the third: A, B, C, D with answer E becomes A, B, C, E.
    if (!options.contains(answer))
        options = options.mid(0, 3) << answer;
    // Repeats have to go before the index is looked up, or a second copy of the right answer would
    // count as wrong.
    options.removeDuplicates();
    random.shuffle(options);
    // The index is only valid for the shuffled order, so it's looked up after the shuffle.
    return Quiz::Question(Quiz::Kind::Choice, key, label, answer, options, std::max<qsizetype>(options.indexOf(answer), 0),
                          asked);
}
} // namespace

// The talking points are used when there are any, otherwise the full briefing text; whichever it
// is gets cut to briefingCharacters. The struggles section is left out altogether when the list is
// empty.
QString quizPrompt(const MeetingBriefing &briefing, const QStringList &struggles) {
    const QString material =
        briefing.talkingPoints && !briefing.talkingPoints->isEmpty() ? *briefing.talkingPoints : briefing.text;
    QString out = QStringLiteral("Write a short quiz so a person can check they're ready for their meeting \"") +
                  briefing.title +
                  QStringLiteral("\". Use ONLY facts in the briefing below: who is coming and their role, what was "
                                 "decided or left open last time, what they owe, numbers and dates, decisions and "
                                 "their owners, objections to expect and how to answer them, and terms likely to "
                                 "come up. Ask what would hurt to get wrong in the meeting, not trivia.\n\nBRIEFING:\n") +
                  Text::prefix(material, briefingCharacters) + QLatin1Char('\n');
    if (!struggles.isEmpty()) {
        out += QStringLiteral("\nTHINGS THEY HAVE GOT WRONG IN PRACTICE BEFORE (ask about any that this meeting "
                              "touches):\n");
        QStringList lines;
        for (const QString &s : struggles.mid(0, promptStruggles))
            lines.append(QStringLiteral("- ") + s);
        out += lines.join(QLatin1Char('\n'));
    }
    // The split into 3 and 2 is spelled out in the text below, so it has to be changed along with
    // questionCount to keep the sum right.
    const QString count = QString::number(questionCount);
    out += QStringLiteral("\n\nWrite ") + count +
           QStringLiteral(" questions: 3 multiple choice and 2 to answer in their own words. Multiple choice has four "
                          "short options, one right, the others plausible for this meeting. Keep questions under 20 "
                          "words and answers under 30. If the briefing has too little for ") +
           count +
           QStringLiteral(", write fewer.\n\nReply with ONLY this JSON:\n{\"questions\": [{\"type\": \"choice\", "
                          "\"topic\": \"2-4 word topic\", \"question\": \"...\", \"answer\": \"the right option\", "
                          "\"options\": [\"...\", \"...\", \"...\", \"...\"]}, {\"type\": \"explain\", \"topic\": "
                          "\"...\", \"question\": \"...\", \"answer\": \"what a good answer says\"}]}");
    return out;
}

// The result is empty both when the reply doesn't decode and when no item is usable, so a caller
// that gets a list can count on at least one question.
std::optional<std::vector<Quiz::Question>> parse(const QString &reply, const QString &eventID, Quiz::Random &random) {
    std::vector<ReplyItem> items;
    try {
        items = JSONExtract::decode<std::vector<ReplyItem>>(reply, QStringLiteral("Prep.Reply"), decodeReply);
    } catch (const DecodeError &) {
        return std::nullopt;
    }
    std::vector<Quiz::Question> out;
    // The position is the item's place in the reply, not in the result: if the second of three
    // items is blank, the keys end in 0 and 2.
    for (qsizetype i = 0; i < std::min(repliedItems, qsizetype(items.size())); ++i)
        if (std::optional<Quiz::Question> q = prepQuestion(items[size_t(i)], eventID, i, random))
            out.push_back(std::move(*q));
    if (out.empty())
        return std::nullopt;
    return out;
}

// Walks the wrong answers from the newest round to the oldest and gathers them by term, so the
// first miss met for a term is its newest. It fixes the term's place in the result and its
// spelling; older misses add to the count.
QStringList struggles(const std::vector<Quiz::Round> &rounds, qsizetype limit) {
    // Sorts pointers into the caller's rounds, which spares copying the rounds and their answers.
    std::vector<const Quiz::Round *> newestFirst;
    newestFirst.reserve(rounds.size());
    for (const Quiz::Round &r : rounds)
        newestFirst.push_back(&r);
    // A stable sort keeps rounds of the same date in the caller's order, so the same input gives
    // the same lines.
    std::stable_sort(newestFirst.begin(), newestFirst.end(),
                     [](const Quiz::Round *a, const Quiz::Round *b) { return a->date > b->date; });

    struct Entry {
        QString label; // as written in the newest miss
        qint64 misses = 0;
        std::optional<QString> missing; // the newest that says something
        std::optional<QString> prepFor;
    };
    // QHash iterates in no useful order, so the order in which terms were first met is kept apart.
    QStringList order;
    QHash<QString, Entry> entries;
    for (const Quiz::Round *r : newestFirst)
        for (const Quiz::Answer &a : r->answers) {
            if (a.right)
                continue;
            // Case is ignored when gathering: misses of "ARR" and "arr" count as one term missed
            // twice.
            const QString key = a.term.toLower();
            // A blank note counts as none, so that an older miss can still supply one.
            std::optional<QString> missing = Text::trimmed(a.missing.value_or(QString()));
            if (missing->isEmpty())
                missing.reset();
            auto it = entries.find(key);
            if (it == entries.end()) {
                order.append(key);
                // The prep mark comes from the newest miss alone; an older miss in a meeting's
                // round doesn't add it later.
                entries.insert(key, Entry{a.term, 1, missing,
                                          a.key.startsWith(QStringLiteral("prep:")) ? r->title : std::nullopt});
                continue;
            }
            ++it->misses;
            if (!it->missing)
                it->missing = missing;
        }

    QStringList out;
    // mid() reads a negative length as "to the end", so a negative limit is raised to 0 and gives
    // no lines.
    for (const QString &key : order.mid(0, std::max<qsizetype>(limit, 0))) {
        const Entry &e = entries[key];
        // Three misses of "Churn" with the note "time window", the newest in prep for "Board
        // review", give "Churn (missed 3 times) (missed: time window) [prep for Board review]".
        QString line = e.label;
        if (e.misses > 1)
            line += QStringLiteral(" (missed ") + QString::number(e.misses) + QStringLiteral(" times)");
        if (e.missing)
            line += QStringLiteral(" (missed: ") + *e.missing + QLatin1Char(')');
        if (e.prepFor)
            line += QStringLiteral(" [prep for ") + *e.prepFor + QLatin1Char(']');
        out.append(line);
    }
    return out;
}

// Puts the practice results, the miss lines and the matching glossary meanings into one prompt.
// Without a report, or without a matching term, a fixed phrase stands in for that part.
QString guidePrompt(const std::optional<Quiz::Report> &report, const QStringList &struggles,
                    const std::vector<TermEntry> &terms) {
    QStringList results;
    if (report) {
        results.append(QStringLiteral("Overall %1% right over %2 answers in %3 rounds.")
                           .arg(report->overall)
                           .arg(report->answers)
                           .arg(report->rounds));
        if (report->choice)
            results.append(QStringLiteral("Multiple choice: %1% right.").arg(*report->choice));
        if (report->explain)
            results.append(QStringLiteral("In their own words: %1% passed").arg(*report->explain) +
                           (report->explainMatch ? QStringLiteral(", average match %1%.").arg(*report->explainMatch)
                                                 : QStringLiteral(".")));
        // QString::number writes the minus sign but no plus, so the plus is added here: 4 becomes
        // "+4", 0 becomes "+0".
        if (report->trend)
            results.append(QStringLiteral("Lately ") + (*report->trend >= 0 ? QStringLiteral("+") : QString()) +
                           QString::number(*report->trend) + QStringLiteral(" points against before."));
    }

    // Holds pointers into the caller's terms, used only during this call. When two entries differ
    // only in case, the first one wins.
    QHash<QString, const TermEntry *> byTerm;
    for (const TermEntry &e : terms)
        if (const QString key = e.term.toLower(); !byTerm.contains(key))
            byTerm.insert(key, &e);
    QStringList meanings;
    for (const QString &line : struggles) {
        // Undoes what struggles() appended: "Churn (missed 3 times) [prep for Board review]" is
        // cut back to "churn", the lowercase form byTerm is keyed by.
        const QString label = line.section(QStringLiteral(" ("), 0, 0).section(QStringLiteral(" ["), 0, 0).toLower();
        // value() gives a null pointer for an unknown key, so a missed prep topic that isn't in
        // the glossary simply adds no meaning.
        if (const TermEntry *e = byTerm.value(label))
            meanings.append(QStringLiteral("- ") + e->term + QStringLiteral(": ") + e->explanation);
    }
    QStringList wrong;
    for (const QString &s : struggles)
        wrong.append(QStringLiteral("- ") + s);

    return QStringLiteral("Write a short personal study guide for someone learning the jargon at their work and "
                          "preparing for meetings. Base it only on their practice history below.\n\nRESULTS:\n") +
           (results.isEmpty() ? QStringLiteral("No glossary rounds yet.") : results.join(QLatin1Char('\n'))) +
           QStringLiteral("\n\nWHAT THEY GOT WRONG LATELY (newest first):\n") + wrong.join(QLatin1Char('\n')) +
           QStringLiteral("\n\nGLOSSARY MEANINGS FOR THOSE TERMS:\n") +
           (meanings.isEmpty() ? QStringLiteral("(none)") : meanings.join(QLatin1Char('\n'))) +
           QStringLiteral("\n\nMarkdown, under 300 words:\n1. One sentence on the pattern: what kind of thing they get "
                          "wrong (similar terms mixed up, a detail they always leave out, meeting facts like owners "
                          "or dates) and whether they're improving.\n2. \"Focus on\" \u2014 the 3-5 terms or facts "
                          "that matter most, each with a one-line way to remember it (a contrast with what it's "
                          "confused with, a memory hook, or the detail to add).\n3. \"Next practice\" \u2014 one "
                          "concrete suggestion: which mode, which terms, or what to reread before a meeting.\nBe "
                          "encouraging and specific. No preamble.");
}

} // namespace doduvadiv::Prep
