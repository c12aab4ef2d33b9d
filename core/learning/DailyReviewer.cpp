/*
 * Looks back over a day's meetings, chats and ratings with one model call and turns the reply into
 * lasting knowledge. pending() picks the meetings and isDue() says whether it is time; review()
 * builds a digest and a prompt, then filters the reply into a DailyReview, outdated facts and
 * terms to research. It works on copies, so memory and profile change only when the caller hands
 * the result to apply(). applyMerges() separately carries merged spellings into one meeting's
 * hints. Prompt and reply are tied by position: remembered facts are numbered from 1, and the
 * reply names them by number.
 */
#include "learning/DailyReviewer.h"

#include "base/DateStyle.h"
#include "base/JSON.h"
#include "base/Text.h"
#include "llm/JSONExtract.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace doduvadiv {

namespace {
// Does not return, so the helpers below can go on after a failed type check without an else
// branch.
[[noreturn]] void bad(const QString &key) {
    throw DecodeError(QStringLiteral("DailyReviewOutput: \"%1\" has the wrong type").arg(key));
}

std::optional<QJsonValue> present(const QJsonObject &o, const QString &key) {
    const QJsonValue v = o.value(key);
    // Null counts as missing, so a model that writes null for a field it has nothing for does not
    // spoil its whole reply.
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    return v;
}

std::optional<QString> optionalText(const QJsonObject &o, const QString &key) {
    const std::optional<QJsonValue> v = present(o, key);
    if (!v)
        return std::nullopt;
    if (!v->isString())
        bad(key);
    return v->toString();
}

std::optional<QStringList> optionalTexts(const QJsonObject &o, const QString &key) {
    const std::optional<QJsonValue> v = present(o, key);
    if (!v)
        return std::nullopt;
    if (!v->isArray())
        bad(key);
    QStringList out;
    for (const QJsonValue &e : v->toArray()) {
        // One entry that is not a string rejects the whole reply; it is not skipped.
        if (!e.isString())
            bad(key);
        out << e.toString();
    }
    return out;
}

std::optional<QJsonArray> optionalObjects(const QJsonObject &o, const QString &key) {
    const std::optional<QJsonValue> v = present(o, key);
    if (!v)
        return std::nullopt;
    if (!v->isArray())
        bad(key);
    const QJsonArray a = v->toArray();
    // Checking the elements here lets the callers use toObject() on each one without a test of
    // their own.
    for (const QJsonValue &e : a)
        if (!e.isObject())
            bad(key);
    return a;
}

// Trimmed entries, empty ones dropped, the first `limit`.
QStringList cleaned(const std::optional<QStringList> &list, qsizetype limit = -1) {
    QStringList out;
    for (const QString &s : list.value_or(QStringList())) {
        const QString t = Text::trimmed(s);
        if (t.isEmpty())
            continue;
        // The limit counts entries already kept, so blanks use up no place: "a", " ", "b" with a
        // limit of 2 gives both "a" and "b". The default of -1 means no limit.
        if (limit >= 0 && out.size() >= limit)
            break;
        out << t;
    }
    return out;
}

QString hintLine(const Hint &h) {
    // The square bracket opened here is closed only in the return, so the optional parts land
    // inside it, as in "- Kestrel = a service [unfamiliarity 80, from wiki, opened]".
    QString s = QStringLiteral("- ") + h.term + QStringLiteral(" = ") + Text::prefix(h.explanation, 160) +
                QStringLiteral(" [unfamiliarity ") + QString::number(h.unfamiliarity);
    if (h.source)
        s += QStringLiteral(", from ") + *h.source;
    if (h.research)
        s += QStringLiteral(", opened");
    return s + QLatin1Char(']');
}

// The order of the parts is also their priority: digest() cuts a section at its end, so title,
// attendees and recap survive longest and the sample of the user's speech goes first.
QString meetingSection(const MeetingRecord &m) {
    QStringList lines{QStringLiteral("## ") + m.displayTitle() + QStringLiteral(" (") +
                      DateStyle::formatted(m.startedAt, QStringLiteral("EEE MMM d, HH:mm")) + QLatin1Char(')')};
    if (!m.attendees.isEmpty())
        lines << QStringLiteral("Attendees: ") + m.attendees.mid(0, 12).join(QStringLiteral(", "));
    if (m.summary) {
        lines << QStringLiteral("Recap: ") + m.summary->summary;
        for (const QString &k : m.summary->keyPoints.mid(0, 8))
            lines << QStringLiteral("- ") + k;
        for (const QString &a : m.summary->actionItems.mid(0, 6))
            lines << QStringLiteral("- Action item: ") + a;
    }
    if (!m.hints.empty()) {
        lines << QStringLiteral("Terms hinted:");
        for (std::size_t i = 0; i < m.hints.size() && i < 20; ++i)
            lines << hintLine(m.hints[i]);
    }
    if (m.answers) {
        const std::vector<SuggestedAnswer> &answers = *m.answers;
        // The bound of 8 is on the position in the list, so an answer skipped for its status or
        // addressee still uses one of the eight places.
        for (std::size_t i = 0; i < answers.size() && i < 8; ++i) {
            const SuggestedAnswer &a = answers[i];
            if (a.status == SuggestedAnswer::Status::Ready && a.forYou())
                lines << QStringLiteral("Asked: \"") + Text::prefix(a.question, 200) + QStringLiteral("\" → card: ") +
                             Text::prefix(a.opener, 160);
        }
    }
    if (m.reviews) {
        const std::vector<AnswerReview> &reviews = *m.reviews;
        for (std::size_t i = 0; i < reviews.size() && i < 6; ++i) {
            const AnswerReview &r = reviews[i];
            // At most two improvements are named, and without any the "improve" label is left out
            // too.
            const QString improve = r.improve.isEmpty()
                                        ? QString()
                                        : QStringLiteral("; improve: ") + r.improve.mid(0, 2).join(QStringLiteral("; "));
            lines << QStringLiteral("Their answer to \"") + Text::prefix(r.question, 120) + QStringLiteral("\": ") +
                         Text::prefix(r.yourAnswer, 200) + QStringLiteral(" (") + AnswerReview::rawValue(r.verdict) +
                         improve + QLatin1Char(')');
        }
    }
    QStringList said;
    // Line by line: the lines built for good would stay with the list's record.
    m.transcript.forEachLine([&](const MeetingRecord::Line &l) {
        if (l.isYou())
            said << l.text;
    });
    // All of the user's lines are joined before the cut, so in a long meeting the sample comes
    // from its beginning.
    const QString sample = said.join(QLatin1Char(' '));
    if (!sample.isEmpty())
        lines << QStringLiteral("What the user said (sample): ") + Text::prefix(sample, 1'200);
    return lines.join(QLatin1Char('\n'));
}

// The reply's JSON template, one key a line.
QString replyTemplate() {
    // The keys must stay the ones DailyReviewOutput::fromJson() reads. The limits told to the
    // model are enforced again in review(), as a reply may ignore them: lessons and research share
    // a constant, while the 12 facts and 10 terms are written out in both places and must be
    // changed together.
    const QStringList lines{
        QStringLiteral("{\"summary\": \"two sentences on what the day was about, for the user\","),
        QStringLiteral(" \"facts\": [\"up to 12 durable facts from today, one sentence each with names and dates: who "
                       "owns what, decisions, deadlines, project status, people's roles. Skip anything already "
                       "remembered unless it changed.\"],"),
        QStringLiteral(" \"outdated\": [numbers of remembered facts that today's facts replace or prove wrong],"),
        QStringLiteral(" \"terms\": [{\"term\": \"...\", \"meaning\": \"what it means at their company, one "
                       "sentence\"}] for terms whose hint today was wrong, generic or missing and the meetings make "
                       "the right meaning clear (at most 10),"),
        QStringLiteral(" \"known\": [\"terms the user clearly knows: they used them correctly themselves, they are "
                       "core to their role, or they are their own company, its products or their team\"],"),
        QStringLiteral(" \"merge\": [{\"term\": \"a term as it was hinted\", \"into\": \"the real term\"}] for hinted "
                       "terms that are another spelling or spacing of a term (e.g. \"Pay Grid\" → \"PayGrid\") or a "
                       "speech-to-text mishearing of a name the meetings make clear (e.g. \"Tarot\" → \"Tarro\", "
                       "\"kettle\" → \"Kestrel\"). Only when you're sure; never merge two different things,"),
        QStringLiteral(" \"lessons\": [\"the full updated list, at most ") + QString::number(DailyReviewer::maxLessons) +
            QStringLiteral(", of short standing instructions that would make tomorrow's hints, answer cards and Ask "
                           "answers fit this user better, based on evidence (terms hinted that they obviously knew, "
                           "questions they get often, how they answer, their ratings). Keep good existing lessons, "
                           "drop ones today contradicts.\"],"),
        QStringLiteral(" \"research\": [\"at most ") + QString::number(DailyReviewer::maxResearch) +
            QStringLiteral(" terms that came up and still aren't clear, worth looking up in their work tools\"]}"),
    };
    return lines.join(QLatin1Char('\n'));
}
} // namespace

DailyReviewOutput DailyReviewOutput::fromJson(const QJsonValue &value) {
    if (!value.isObject())
        throw DecodeError(QStringLiteral("DailyReviewOutput: not an object"));
    const QJsonObject o = value.toObject();
    // Each field may be absent, so even an empty object decodes; a field that is present with the
    // wrong type fails the whole reply.
    DailyReviewOutput out;
    out.summary = optionalText(o, QStringLiteral("summary"));
    out.facts = optionalTexts(o, QStringLiteral("facts"));
    if (const std::optional<QJsonValue> v = present(o, QStringLiteral("outdated"))) {
        if (!v->isArray())
            bad(QStringLiteral("outdated"));
        std::vector<qint64> numbers;
        for (const QJsonValue &e : v->toArray()) {
            const double d = e.toDouble(std::nan(""));
            // Only whole numbers pass: 3 is taken, 2.5 and "3" are not. The bound lies just below
            // 2^53, up to which a double holds every integer exactly, so the cast to qint64
            // neither overflows nor rounds.
            if (!e.isDouble() || !std::isfinite(d) || std::floor(d) != d || std::fabs(d) > 9.0e15)
                bad(QStringLiteral("outdated"));
            numbers.push_back(qint64(d));
        }
        out.outdated = std::move(numbers);
    }
    if (const std::optional<QJsonArray> a = optionalObjects(o, QStringLiteral("terms")))
        out.terms = JSON::Reader::decodeArray<DailyReview::TermFix>(*a, QStringLiteral("DailyReviewOutput.terms"));
    out.known = optionalTexts(o, QStringLiteral("known"));
    out.lessons = optionalTexts(o, QStringLiteral("lessons"));
    out.research = optionalTexts(o, QStringLiteral("research"));
    if (const std::optional<QJsonArray> a = optionalObjects(o, QStringLiteral("merge"))) {
        // An entry lacking "term" or "into" is kept with that side unset; review() drops it later,
        // so one half-filled merge does not cost the rest of the reply.
        std::vector<MergeOutput> merges;
        for (const QJsonValue &e : *a)
            merges.push_back({optionalText(e.toObject(), QStringLiteral("term")),
                              optionalText(e.toObject(), QStringLiteral("into"))});
        out.merge = std::move(merges);
    }
    return out;
}

std::vector<MeetingRecord> DailyReviewer::pending(const std::vector<MeetingRecord> &meetings,
                                                  const std::optional<QDateTime> &since, const QDateTime &now) {
    // Selection and sorting run on pointers in the other overload, so only the meetings that pass
    // are copied.
    std::vector<const MeetingRecord *> all;
    all.reserve(meetings.size());
    for (const MeetingRecord &m : meetings)
        all.push_back(&m);
    std::vector<MeetingRecord> out;
    for (const MeetingRecord *m : pending(std::move(all), since, now))
        out.push_back(*m);
    return out;
}

std::vector<const MeetingRecord *> DailyReviewer::pending(std::vector<const MeetingRecord *> meetings,
                                                          const std::optional<QDateTime> &since, const QDateTime &now) {
    std::erase_if(meetings, [&](const MeetingRecord *m) {
        // A meeting stays if it is not personal, has ended, has more than three transcript lines,
        // and did not start after `now`. `since` is compared with the end, not the start: a
        // meeting from 17:30 to 18:30 that was still running at an 18:00 review is picked up by
        // the next one.
        return !(!m->personal.value_or(false) && m->endedAt && m->transcript.size() > 3 &&
                 (!since || *m->endedAt > *since) && m->startedAt <= now);
    });
    // Oldest first; digest() relies on this order when it keeps only the tail of a long list.
    std::stable_sort(meetings.begin(), meetings.end(),
                     [](const MeetingRecord *a, const MeetingRecord *b) { return a->startedAt < b->startedAt; });
    return meetings;
}

bool DailyReviewer::isDue(const std::vector<MeetingRecord> &pending, const std::optional<QDateTime> &last,
                          const QDateTime &now, int hour, const QTimeZone &zone) {
    if (pending.empty())
        return false;
    const QDateTime local = now.toTimeZone(zone);
    // At most one review per calendar day, counted in the given zone: one done at 00:30 also rules
    // out the evening of that same day.
    if (last && last->toTimeZone(zone).date() == local.date())
        return false;
    // Asking the zone for the start of the day, not assuming 00:00, also holds on days when a
    // clock change skips midnight.
    const QDateTime dayStart = local.date().startOfDay(zone);
    // A waiting meeting from before today means an earlier day went without its review, so the
    // hour no longer matters. With `hour` 18, a meeting from yesterday makes the review due at
    // 09:00, while today's meetings alone wait until 18:00.
    if (std::any_of(pending.begin(), pending.end(), [&](const MeetingRecord &m) { return m.startedAt < dayStart; }))
        return true;
    return local.time().hour() >= hour;
}

QString DailyReviewer::digest(const std::vector<MeetingRecord> &meetings, const std::vector<ChatLine> &chat,
                              const std::vector<AnswerFeedback> &feedback, int budget) {
    // Splits the budget evenly after holding back 6,000 characters for the chat and ratings. With
    // a budget of 36,000, four meetings get 7,500 each; forty would get 750 and are raised to the
    // floor of 1,500. The inner max avoids a division by zero, and the signed type lets a budget
    // under 6,000 go negative and land on the floor as well.
    const qsizetype perMeeting =
        std::max<qsizetype>(1'500, (qsizetype(budget) - 6'000) / std::max<qsizetype>(1, qsizetype(meetings.size())));
    QStringList sections;
    // Only the last 15 are described: of 17 meetings the loop starts at index 2, leaving out the
    // two oldest when the list is in pending()'s order.
    for (std::size_t i = meetings.size() > 15 ? meetings.size() - 15 : 0; i < meetings.size(); ++i)
        sections << Text::prefix(meetingSection(meetings[i]), perMeeting);

    QStringList asked;
    for (const ChatLine &l : chat)
        if (l.role == ChatLine::Role::User)
            asked << QStringLiteral("- ") + Text::prefix(l.text, 300);
    // Takes the last 15 questions; the min keeps the start index from going below zero when there
    // are fewer.
    if (!asked.isEmpty())
        sections << QStringLiteral("## What they asked Ask\n") + asked.mid(asked.size() - std::min<qsizetype>(15, asked.size())).join(QLatin1Char('\n'));

    if (!feedback.empty()) {
        QStringList ratings;
        // The last ten ratings are the newest ones, provided the list comes in the store's order,
        // oldest first.
        for (std::size_t i = feedback.size() > 10 ? feedback.size() - 10 : 0; i < feedback.size(); ++i) {
            const AnswerFeedback &f = feedback[i];
            QString s = QStringLiteral("- ") +
                        (f.rating == AnswerFeedback::Rating::Up ? QStringLiteral("\U0001F44D") : QStringLiteral("\U0001F44E")) +
                        QStringLiteral(" \"") + Text::prefix(f.question, 120) + QLatin1Char('"');
            if (f.reason)
                s += QStringLiteral(" (") + AnswerFeedback::rawValue(*f.reason) + QLatin1Char(')');
            if (f.note)
                s += QStringLiteral(": ") + Text::prefix(*f.note, 200);
            ratings << s;
        }
        sections << QStringLiteral("## Their ratings of Ask answers\n") + ratings.join(QLatin1Char('\n'));
    }
    // The floor per meeting can push the sum over the budget, so the whole is cut once more. The
    // cut takes from the end, where the ratings and then the chat stand.
    return Text::prefix(sections.join(QStringLiteral("\n\n")), budget);
}

QString DailyReviewer::prompt(const QString &digest, const std::vector<LearnedMemory::Fact> &memory,
                              const std::vector<LearnedMemory::Term> &terms, const UserProfile &profile,
                              const QStringList &glossary) {
    QString p = QStringLiteral("You are Doduvadiv, ") +
                (profile.name.isEmpty() ? QStringLiteral("the user") : profile.name) +
                QStringLiteral("'s meeting assistant");
    if (!profile.role.isEmpty())
        p += QStringLiteral(" (they are ") + profile.role + QLatin1Char(')');
    p += QStringLiteral(". At the end of the day\nyou look back at their work meetings and chats to get better at "
                        "helping them tomorrow. Be selective: keep only\nwhat will still matter next week, and never "
                        "invent anything that isn't in the material.\n\nTODAY\n") +
         digest;

    QStringList remembered;
    // The numbers are positions in `memory` plus one, and review() turns them back into facts by
    // subtracting one. Sorting or skipping entries here would make the reply's numbers point at
    // the wrong facts.
    for (std::size_t i = 0; i < memory.size(); ++i)
        remembered << QString::number(i + 1) + QStringLiteral(". (") + memory[i].meeting + QStringLiteral(") ") +
                          Text::prefix(memory[i].text, 240);
    // An empty list gets a placeholder, here and in the blocks below, so the model does not see a
    // bare heading.
    p += QStringLiteral("\n\nWHAT YOU ALREADY REMEMBER (numbered)\n") +
         (remembered.isEmpty() ? QStringLiteral("(nothing yet)") : remembered.join(QLatin1Char('\n')));

    QStringList meanings;
    for (const LearnedMemory::Term &t : terms)
        meanings << QStringLiteral("- ") + t.term + QStringLiteral(": ") + Text::prefix(t.meaning, 200);
    p += QStringLiteral("\n\nTERM MEANINGS YOU HAVE ON FILE\n") +
         (meanings.isEmpty() ? QStringLiteral("(none)") : meanings.join(QLatin1Char('\n')));

    p += QStringLiteral("\n\nTERMS ALREADY IN THEIR GLOSSARY FROM EARLIER MEETINGS (merge today's variants into these "
                        "spellings)\n") +
         (glossary.isEmpty() ? QStringLiteral("(none)") : glossary.join(QStringLiteral(", ")));

    const QStringList lessons = profile.lessons.value_or(QStringList());
    QStringList lessonLines;
    for (const QString &l : lessons)
        lessonLines << QStringLiteral("- ") + l;
    p += QStringLiteral("\n\nYOUR CURRENT LESSONS (standing instructions for live hints, answer cards and Ask)\n") +
         (lessonLines.isEmpty() ? QStringLiteral("(none yet)") : lessonLines.join(QLatin1Char('\n')));

    // The reply format goes last, after all the material.
    return p + QStringLiteral("\n\nReply with ONLY this JSON:\n") + replyTemplate();
}

// The arguments are taken by value because the coroutine uses them after it has been suspended,
// when references to the caller's objects might no longer hold.
QCoro::Task<DailyReviewer::Result> DailyReviewer::review(std::vector<MeetingRecord> meetings,
                                                         std::vector<ChatLine> chat,
                                                         std::vector<AnswerFeedback> feedback, LearnedMemory memory,
                                                         UserProfile profile, QStringList glossary,
                                                         QDateTime now, CancelToken cancel) const {
    const QString dayDigest = digest(meetings, chat, feedback, digestBudget);

    // Gathers titles, recaps, topics and hinted terms as the search text that picks which
    // remembered facts go into the prompt.
    QStringList about;
    QSet<QString> seenKeys;
    std::vector<LearnedMemory::Term> onFile;
    for (const MeetingRecord &m : meetings) {
        QStringList pieces{m.displayTitle(), m.summary ? m.summary->summary : QString()};
        if (m.summary)
            pieces << m.summary->keyPoints << m.summary->topics;
        for (const Hint &h : m.hints) {
            pieces << h.term;
            const QString key = LearnedMemory::termKey(h.term);
            // The same term hinted in several meetings is looked up once; its words still join the
            // search text each time.
            if (seenKeys.contains(key))
                continue;
            seenKeys.insert(key);
            // Only terms that already have a meaning on file are listed, at most 40, in the order
            // they were first hinted.
            if (const auto it = memory.terms.constFind(key); it != memory.terms.cend() && onFile.size() < 40)
                onFile.push_back(*it);
        }
        about << pieces.join(QLatin1Char(' '));
    }
    // This list must stay unchanged until the reply is read, as the numbers in the reply count
    // into it and not into the full memory.
    const std::vector<LearnedMemory::Fact> shown = memory.relevantFacts(about.join(QLatin1Char(' ')), 40);
    const QString text = prompt(dayDigest, shown, onFile, profile, glossary.mid(0, 120));

    // As with the arguments, a local copy of the runner spares the code after the await from
    // reading this object.
    const LLMRunnerPtr llm = m_llm;
    auto asking = llm->run(text, LLMMode::Fast, std::move(cancel));
    const QString reply = co_await std::move(asking);
    const DailyReviewOutput out =
        JSONExtract::decode<DailyReviewOutput>(reply, QStringLiteral("DailyReviewOutput"), DailyReviewOutput::fromJson);

    Result result;
    for (const qint64 n : out.outdated.value_or(std::vector<qint64>()))
        if (n >= 1 && n <= qint64(shown.size()))
            result.outdated.push_back(shown[std::size_t(n - 1)]);

    DailyReview &review = result.review;
    review.id = JSON::newUUID();
    review.date = now;
    for (const MeetingRecord &m : meetings)
        review.meetings << m.displayTitle();
    review.summary = Text::trimmed(out.summary.value_or(QString()));
    review.facts = cleaned(out.facts, 12);
    // The review record keeps only the texts; the full facts travel beside it in the result,
    // because apply() also needs their dates to find them.
    for (const LearnedMemory::Fact &f : result.outdated)
        review.removed << f.text;
    for (const DailyReview::TermFix &fix : out.terms.value_or(std::vector<DailyReview::TermFix>()))
        if (!fix.term.isEmpty() && !fix.meaning.isEmpty() && review.terms.size() < 10)
            review.terms.push_back(fix);
    review.known = cleaned(out.known);
    review.lessons = cleaned(out.lessons, maxLessons);
    std::vector<DailyReview::Merge> merges;
    for (const DailyReviewOutput::MergeOutput &m : out.merge.value_or(std::vector<DailyReviewOutput::MergeOutput>())) {
        const QString term = Text::trimmedBlanks(m.term.value_or(QString()));
        const QString into = Text::trimmedBlanks(m.into.value_or(QString()));
        // Besides half-filled pairs this drops a merge whose two sides have the same key, since
        // both spellings already count as one term.
        if (term.isEmpty() || into.isEmpty() || UserProfile::termKey(term) == UserProfile::termKey(into))
            continue;
        if (merges.size() < 20)
            merges.push_back({term, into});
    }
    // Without a usable merge the field stays unset, not set to an empty list.
    if (!merges.empty())
        review.merges = std::move(merges);
    // These terms are only proposed: review.researched is still empty at this point and has to be
    // filled before apply() for meanings found by research to reach the memory.
    result.research = cleaned(out.research, maxResearch);
    co_return result;
}

void DailyReviewer::apply(const DailyReview &review, const std::vector<LearnedMemory::Fact> &outdated,
                          LearnedMemory &memory, UserProfile &profile) {
    // Facts are matched by text and instant, not by position, so the memory may have changed since
    // the review ran. The same text with another date stays. The removal comes before the new
    // facts are added, so it touches only what was there before.
    std::erase_if(memory.facts, [&](const LearnedMemory::Fact &f) {
        return std::any_of(outdated.begin(), outdated.end(), [&](const LearnedMemory::Fact &o) {
            return o.text == f.text && o.date.toMSecsSinceEpoch() == f.date.toMSecsSinceEpoch();
        });
    });
    memory.remember(review.facts, QStringLiteral("Daily review"), review.date);
    // Researched meanings come after the reply's own, so when both name the same term the
    // researched one is written last and wins.
    std::vector<DailyReview::TermFix> fixes = review.terms;
    fixes.insert(fixes.end(), review.researched.begin(), review.researched.end());
    for (const DailyReview::TermFix &fix : fixes) {
        const QString key = LearnedMemory::termKey(fix.term);
        if (auto it = memory.terms.find(key); it != memory.terms.end()) {
            // For a term already on file only the meaning and the last-seen date change; its
            // stored spelling and other fields stay.
            it->meaning = fix.meaning;
            it->lastSeen = review.date;
        } else {
            memory.terms.insert(key, LearnedMemory::Term{fix.term, fix.meaning, QStringLiteral("Daily review"), 1,
                                                         review.date});
        }
    }
    for (const QString &k : review.known)
        if (const QString key = LearnedMemory::termKey(k); !key.isEmpty())
            profile.knownTerms.insert(key);
    // The new list replaces the old one, because the prompt asks for the full updated list. An
    // empty list leaves the existing lessons as they are, so a reply without lessons does not wipe
    // them.
    if (!review.lessons.isEmpty())
        profile.lessons = review.lessons;
}

std::optional<MeetingRecord> DailyReviewer::applyMerges(const std::vector<DailyReview::Merge> &merges,
                                                        const MeetingRecord &meeting,
                                                        const QHash<QString, QString> &meanings) {
    // No value means the meeting needs no rewriting, here and at the end when no hint was touched.
    if (merges.empty() || meeting.hints.empty())
        return std::nullopt;
    QHash<QString, QString> into;
    for (const DailyReview::Merge &m : merges) {
        const QString key = UserProfile::termKey(m.term);
        // The first merge given for a term wins. Merges are not followed on: with A into B and B
        // into C, a hint for A becomes B.
        if (!into.contains(key))
            into.insert(key, m.into);
    }
    static const QRegularExpression mishearing(
        QStringLiteral("transcription error|mis-?heard|mis-?transcri|speech-to-text|transcript(ion)? (glitch|mistake)"),
        QRegularExpression::CaseInsensitiveOption);
    std::vector<Hint> kept;
    QSet<QString> seen;
    bool changed = false;
    for (Hint hint : meeting.hints) {
        if (const auto it = into.constFind(UserProfile::termKey(hint.term)); it != into.cend()) {
            // Keeps the spelling the hint first had; when a second merge renames it again, the
            // earlier heardAs is not overwritten.
            if (!hint.heardAs)
                hint.heardAs = hint.term;
            hint.term = *it;
            const auto meaning = meanings.constFind(UserProfile::termKey(*it));
            // The explanation is swapped only if it talks about a mishearing, which makes no sense
            // under the corrected name, and a meaning for the new term is known. Other
            // explanations are kept.
            if (meaning != meanings.cend() && hint.explanation.contains(mishearing))
                hint.explanation = *meaning;
            changed = true;
        }
        // The key is taken after the renaming, so a hint "Tarot" merged into "Tarro" meets an
        // existing "Tarro" hint. The earlier of the two in the list stays and the later is
        // dropped. Hints that shared a key from the start are folded the same way, even if no
        // merge names them.
        const QString key = UserProfile::termKey(hint.term);
        if (seen.contains(key)) {
            changed = true;
            continue;
        }
        seen.insert(key);
        kept.push_back(std::move(hint));
    }
    if (!changed)
        return std::nullopt;
    // The record is copied only now, when a change is certain; everything but the hints is carried
    // over as it was.
    MeetingRecord out = meeting;
    out.hints = std::move(kept);
    return out;
}

} // namespace doduvadiv
