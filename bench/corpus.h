/*
 * Builds each record from seeded random draws, so a benchmark gets the same input on each run
 * without a stored fixture. The writer walks the indexes from 0, makes one record per index,
 * encodes it as the store does and adds its size to the totals. A record has its own generator, so
 * it doesn't depend on those made before it. Within a record the order of draws matters: one draw
 * added, removed or moved changes what comes after it, and figures from earlier runs no longer
 * compare.
 */
#pragma once

// A deterministic corpus of made-up meetings of realistic size for the
// benchmarks: by default 1,500 meetings of about one hour each (~9,000 words
// of transcript), with hints (some researched), suggested answers, a recap
// and deadlines. Usage:
//     QTemporaryDir dir;
//     const bench::CorpusStats stats = bench::writeCorpus(dir.path());
// or bench::makeMeeting(i) for one record without touching the disk.

#include "base/JSON.h"
#include "records/MeetingRecord.h"
#include "records/MeetingStore.h"
#include "records/UserProfile.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QStringList>
#include <QUuid>

#include <cstdint>
#include <random>

namespace doduvadiv::bench {

// Changing `meetings` only lengthens or shortens the corpus: meeting 5 is the same record in a
// corpus of 10 or 1,500. Changing `wordsPerMeeting` also shifts the hints, answers and recap,
// which are drawn after the transcript.
struct CorpusOptions {
    int meetings = 1500;
    // A lower bound: the transcript ends with the line that reaches it, so it can run up to 23
    // words over (lines have 4 to 24 words).
    int wordsPerMeeting = 9000; // about one hour of talk
    std::uint32_t seed = 20261213;
    // Attendees as "Name (addr@domain)" over about 40 outside companies, with
    // some personal-mail and group addresses and the user's own domain; the
    // default is "Name <addr@example.com>". The rest of the record is the same.
    bool outsideAttendees = false;
    // One hint per term key, as the hint engine stores them; the draws stay
    // those of the default corpus.
    bool distinctHints = false;
};

// Totals over the files written by one call, not over whatever else the folder holds. `bytes`
// counts the encoded form, and `files` keeps index order.
struct CorpusStats {
    int meetings = 0;
    qint64 bytes = 0;
    qint64 words = 0;
    QStringList files;
};

namespace corpus_detail {

inline const QStringList &commonWords() {
    static const QStringList words = QStringLiteral(
        "the and to of a we that is in it for you on this be with so i have are not do what but can if they will just "
        "about think was at like there our one need all get know going would should more from out as up then make see "
        "when how right yeah okay now week team next time because also maybe some any really sure still those before "
        "after into over which good well thing people other first last last new still want said call work")
                                         .split(QLatin1Char(' '));
    return words;
}

// A word listed twice, such as "pipeline", is drawn twice as often. The length of the list sets
// the range of each pick, so adding or removing a word changes the generated records throughout.
inline const QStringList &topicWords() {
    static const QStringList words = QStringLiteral(
        "rollout migration database schema latency dashboard release incident customer contract renewal pricing "
        "onboarding security compliance audit backlog sprint roadmap estimate deadline budget hiring interview "
        "webhook retries staging production canary regression deploy pipeline cluster kubernetes terraform invoice "
        "quarter forecast pipeline churn retention analytics metrics alerting on-call postmortem vendor procurement "
        "design review prototype feedback launch beta pilot integration API SDK billing refund support ticket escalation "
        "OKR KPI SLA SLO P99 throughput cache sharding replica failover backup encryption SSO SAML OAuth tenant")
                                         .split(QLatin1Char(' '));
    return words;
}

inline const QStringList &outsideDomains() {
    // Each of the 20 stems gives two domains, hence 40 entries; built on the first call and shared
    // after that.
    static const QStringList list = [] {
        QStringList out;
        const QStringList stems = QStringLiteral("acme globex initech umbrella hooli vandelay wonka stark wayne cyberdyne "
                                                 "tyrell soylent gringotts oscorp nakatomi monarch aperture blueshift "
                                                 "northwind contoso")
                                      .split(QLatin1Char(' '));
        for (const QString &s : stems) {
            out << s + QStringLiteral(".com");
            out << s + QStringLiteral("-labs.co.uk");
        }
        return out;
    }();
    return list;
}

inline const QStringList &names() {
    static const QStringList list = QStringLiteral("Ana Bo Chen Dara Emil Farah Gus Hana Ivo Jun Kira Lars Mina Noor Omar "
                                                   "Pia Quinn Rafa Sina Tomas Uma Vik Wen Xavi Yara Zane")
                                        .split(QLatin1Char(' '));
    return list;
}

// One engine feeds all the draws, so each call moves the state for the next. The standard leaves
// the mapping of uniform_int_distribution to the library, so compare corpora only between builds
// with the same standard library.
class Words {
public:
    explicit Words(std::uint32_t seed) : m_rng(seed) {}
    // Both ends are included, and low must not exceed high.
    int number(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_rng); }
    bool chance(int percent) { return number(1, 100) <= percent; }
    // The list must not be empty, and must outlive the returned reference.
    const QString &pick(const QStringList &list) { return list.at(number(0, int(list.size()) - 1)); }
    QString uuid() {
        QByteArray bytes(16, Qt::Uninitialized);
        for (char &b : bytes)
            b = char(number(0, 255));
        // Sets the version (4) and variant bits of RFC 4122 and keeps the other random bits: 0x93
        // becomes 0x43 here, and 0xD2 becomes 0x92 in byte 8.
        bytes[6] = char((bytes[6] & 0x0f) | 0x40);
        bytes[8] = char((bytes[8] & 0x3f) | 0x80);
        return QUuid::fromRfc4122(bytes).toString(QUuid::WithoutBraces).toUpper();
    }
    // A sentence of n words, capitalised, with a full stop or a question mark.
    QString sentence(int n) {
        // n must be at least 1, because the first character is capitalised below.
        QString s;
        for (int i = 0; i < n; ++i) {
            // A comma can come only before the 9th, 18th, ... word (i = 8, 17), and the chance is
            // drawn only there.
            if (i)
                s += (i % 9 == 8 && chance(40)) ? QStringLiteral(", ") : QStringLiteral(" ");
            s += chance(22) ? pick(topicWords()) : pick(commonWords());
        }
        s[0] = s[0].toUpper();
        s += chance(12) ? QLatin1Char('?') : QLatin1Char('.');
        return s;
    }

private:
    std::mt19937 m_rng;
};

} // namespace corpus_detail

// Meeting number `index` of the corpus; the same index always gives the same record.
inline MeetingRecord makeMeeting(int index, const CorpusOptions &options = {}) {
    // Unsigned arithmetic wraps, so a large index is fine. Index 2 seeds with options.seed +
    // 15838.
    corpus_detail::Words w(options.seed + std::uint32_t(index) * 7919u);
    // Starts are 5 hours apart plus 0 to 45 minutes, so they rise strictly with the index: meeting
    // 1 starts between 13:00 and 13:45 on 8 January.
    const QDateTime start = QDateTime(QDate(2024, 1, 8), QTime(8, 0), Qt::UTC).addSecs(qint64(index) * 5 * 3600 + w.number(0, 3) * 900);
    const int people = w.number(2, 7);
    QStringList attendees;
    for (int i = 0; i < people; ++i) {
        const QString name = w.pick(corpus_detail::names());
        attendees << name + QStringLiteral(" <") + name.toLower() + QStringLiteral("@example.com>");
    }
    if (options.outsideAttendees) {
        // Its own draws, so the rest of the meeting stays as in the default corpus.
        corpus_detail::Words a(options.seed ^ (std::uint32_t(index) * 104729u + 17u));
        // The names drawn above are dropped here rather than never drawn: `w` must make the same
        // draws with and without this option.
        attendees.clear();
        const QString company = a.pick(corpus_detail::outsideDomains());
        const int count = a.number(2, 8);
        for (int i = 0; i < count; ++i) {
            const QString first = a.pick(corpus_detail::names()), last = a.pick(corpus_detail::names());
            const QString local = first.toLower() + QLatin1Char('.') + last.toLower();
            // One draw decides both domain and form: 1-25 the user's company, 26-32 personal mail,
            // 33-40 a listed domain (perhaps the same company again), 41-92 the company. 93-95 and
            // 96-100 become a no-reply and a group address, which leave the drawn name unused.
            const int kind = a.number(1, 100);
            QString domain = company;
            if (kind <= 25)
                domain = QStringLiteral("example.com"); // the user's own company
            else if (kind <= 32)
                domain = a.chance(50) ? QStringLiteral("gmail.com") : QStringLiteral("outlook.com");
            else if (kind <= 40)
                domain = a.pick(corpus_detail::outsideDomains());
            if (kind > 95)
                attendees << QStringLiteral("Team Sync (team-sync@") + company + QLatin1Char(')');
            else if (kind > 92)
                attendees << QStringLiteral("noreply@") + company;
            else
                attendees << first + QLatin1Char(' ') + last + QStringLiteral(" (") + local + QLatin1Char('@') + domain +
                                 QLatin1Char(')');
        }
    }
    // chopped(1) takes the closing mark off the title. The end time stays empty until the
    // transcript gives the length.
    MeetingRecord m(w.uuid(), w.chance(85) ? w.sentence(w.number(2, 5)).chopped(1) : QString(),
                    w.chance(50) ? QStringLiteral("zoom") : QStringLiteral("teams-for-linux"), start, std::nullopt,
                    attendees, {}, {}, std::nullopt, QStringLiteral("Call ended"));

    int words = 0;
    double t = 0;
    while (words < options.wordsPerMeeting) {
        const int n = w.number(4, 24);
        MeetingRecord::Line line;
        line.time = t;
        line.text = w.sentence(n);
        // About 30% of lines are the user's, 28% (40% of the rest) carry a guessed name, and 42%
        // have neither.
        if (w.chance(30))
            line.speaker = MeetingRecord::Line::you;
        else if (w.chance(40))
            line.guess = w.pick(corpus_detail::names());
        m.transcript.push_back(std::move(line));
        // Counts by n, since the line has been moved into the record by now.
        words += n;
        // 0.4 s a word plus a pause of 0 to 2 s: 10 words and a draw of 15 advance the clock by
        // 4.0 + 1.5 = 5.5 s.
        t += n * 0.4 + w.number(0, 20) / 10.0;
    }
    // Must come before the hints, whose research time reads endedAt.
    m.endedAt = start.addSecs(qint64(t) + 30);

    const int hints = w.number(8, 25);
    for (int i = 0; i < hints; ++i) {
        // Braces evaluate their items left to right, so reordering these values reorders the
        // draws.
        Hint h{w.uuid(), w.pick(corpus_detail::topicWords()), w.sentence(w.number(10, 22)), w.number(40, 95),
               QStringLiteral("Not in your glossary"), std::nullopt, Hint::Status::Ready, double(w.number(0, int(t))),
               std::nullopt, std::nullopt};
        if (w.chance(30))
            h.source = QStringLiteral("Confluence");
        if (w.chance(15)) {
            HintResearch r;
            r.summary = w.sentence(30);
            for (int d = 0; d < 4; ++d)
                r.details << w.sentence(10);
            r.links.push_back(HintResearch::Link{w.sentence(5), QStringLiteral("https://wiki.example.com/page/%1").arg(i),
                                                 QStringLiteral("Confluence")});
            r.people << w.pick(corpus_detail::names()) + QStringLiteral(" — owner");
            r.researchedAt = *m.endedAt;
            h.research = r;
            h.status = Hint::Status::Workspace;
        }
        m.hints.push_back(std::move(h));
    }
    if (options.distinctHints) {
        QSet<QString> seen;
        // Runs after all hints are drawn. The comma expression records a new key and yields false,
        // which keeps the hint: keys A, B, A give false, false, true, so the third is erased.
        std::erase_if(m.hints, [&](const Hint &h) {
            const QString key = UserProfile::termKey(h.term);
            return seen.contains(key) || (seen.insert(key), false);
        });
    }

    std::vector<SuggestedAnswer> answers;
    const int answerCount = w.number(0, 5);
    for (int i = 0; i < answerCount; ++i) {
        SuggestedAnswer a(w.uuid(), w.sentence(12), w.sentence(10), {w.sentence(12), w.sentence(9), w.sentence(14)},
                          {QStringLiteral("Jira"), QStringLiteral("Notes")}, SuggestedAnswer::Status::Ready,
                          w.number(0, int(t)));
        a.askedTo = SuggestedAnswer::Addressee::You;
        answers.push_back(std::move(a));
    }
    // With a count of 0, one meeting in six on average, the field stays as the constructor left
    // it.
    if (!answers.empty())
        m.answers = std::move(answers);

    MeetingSummary s;
    s.summary = w.sentence(25) + QLatin1Char(' ') + w.sentence(25);
    for (int i = 0; i < 5; ++i)
        s.keyPoints << w.sentence(14);
    for (int i = 0; i < 4; ++i)
        s.actionItems << w.pick(corpus_detail::names()) + QStringLiteral(": ") + w.sentence(9);
    for (int i = 0; i < 4; ++i)
        s.topics << w.pick(corpus_detail::topicWords());
    // The due day is 1 to 40 days after the start, as ISO text: a start on 2024-01-08 and a draw
    // of 3 give 2024-01-11.
    s.deadlines = std::vector<Deadline>{Deadline{w.sentence(4), start.addDays(w.number(1, 40)).date().toString(Qt::ISODate),
                                                 QStringLiteral("project"), std::nullopt}};
    m.summary = s;
    return m;
}

// Writes the corpus into `folder` as meeting files (the meeting store's form).
inline CorpusStats writeCorpus(const QString &folder, const CorpusOptions &options = {}) {
    CorpusStats stats;
    QDir().mkpath(folder);
    for (int i = 0; i < options.meetings; ++i) {
        const MeetingRecord m = makeMeeting(i, options);
        const QByteArray bytes = MeetingStore::encode(m);
        const QString path = QDir(folder).filePath(m.id + QStringLiteral(".json"));
        QFile f(path);
        // Stops the program on a failed open or short write, so no benchmark measures a partial
        // corpus.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            qFatal("corpus: couldn't write %s", qPrintable(path));
        stats.meetings += 1;
        stats.bytes += bytes.size();
        stats.words += m.wordCount();
        // Callers rely on this order: the sync benchmark takes the first three paths as its
        // changed meetings.
        stats.files << path;
    }
    return stats;
}

} // namespace doduvadiv::bench
