// The end-of-day review: pending meetings, the due check, the digest and
// prompt, one run on a scripted runner, and applying its results.
#include "support/TestMain.h"
#include "learning/DailyReviewer.h"

#include "base/Async.h"
#include "base/JSON.h"
#include "records/TestRecords.h"
#include "support/FakeRunner.h"

#include <QTest>

using namespace doduvadiv;
using test::Reply;

namespace {
// A Monday, half an hour past the 17:00 used as the review hour below. Most dates in this file are
// offsets from it.
const QDateTime now(QDate(2026, 12, 14), QTime(17, 30), Qt::UTC);

// Every meeting lasts 30 minutes, so its end is start plus 1,800 seconds. The default of 4 lines
// is enough for pending() to count it; with 3 it is left out.
MeetingRecord ended(const QString &title, const QDateTime &start, int lines = 4) {
    QStringList texts;
    for (int i = 0; i < lines; ++i)
        texts << QStringLiteral("line %1").arg(i);
    MeetingRecord m = test::meeting(JSON::newUUID(), texts);
    m.title = title;
    m.startedAt = start;
    m.endedAt = start.addSecs(1'800);
    return m;
}

QStringList titles(const std::vector<MeetingRecord> &meetings) {
    QStringList out;
    for (const MeetingRecord &m : meetings)
        out << m.title;
    return out;
}

// Compares line by line so that a failure names the first line that differs. value() gives an
// empty string past the end, which lets texts of different length be compared. QFAIL leaves only
// this helper; the calling test runs on, though it is already marked as failed.
void compareLines(const QString &actual, const QString &expected) {
    const QStringList a = actual.split(QLatin1Char('\n')), b = expected.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i)
        if (a.value(i) != b.value(i))
            QFAIL(qPrintable(QStringLiteral("line %1:\n got: %2\nwant: %3").arg(i + 1).arg(a.value(i), b.value(i))));
}

// Holds one item more than the digest shows in several places: 13 attendees for 12, 9 key points
// for 8, 7 action items for 6 and 3 improvements for 2. Change a count here and expectedDigest()
// has to follow.
MeetingRecord richMeeting() {
    MeetingRecord m = ended(QStringLiteral("Acme QBR"), QDateTime(QDate(2026, 12, 14), QTime(9, 5), Qt::UTC), 0);
    for (int i = 1; i <= 13; ++i)
        m.attendees << QStringLiteral("P%1").arg(i);
    m.summary = MeetingSummary{QStringLiteral("Renewal agreed."), {"k1", "k2", "k3", "k4", "k5", "k6", "k7", "k8", "k9"},
                               {"a1", "a2", "a3", "a4", "a5", "a6", "a7"}, {"renewal"}, {}};
    // The 170 letters are cut to 160 in the digest. The hint also has a source and a research
    // value, which add "from Wiki" and "opened" to its bracket; the second hint has neither and
    // shows only its unfamiliarity.
    Hint sla = test::hint(QStringLiteral("SLA"), 10);
    sla.explanation = QString(170, QLatin1Char('e'));
    sla.unfamiliarity = 40;
    sla.source = QStringLiteral("Wiki");
    sla.research = HintResearch{};
    m.hints = {sla, test::hint(QStringLiteral("ACH"), 20)};
    // Only the first of these three shows up in the digest: a question addressed to someone else
    // and a card still being drafted are both skipped.
    SuggestedAnswer forYou = test::answer(QStringLiteral("When is go-live?"), 5);
    SuggestedAnswer toOther = test::answer(QStringLiteral("Dana, budget?"), 6);
    toOther.askedTo = SuggestedAnswer::Addressee::Other;
    SuggestedAnswer drafting = test::answer(QStringLiteral("Drafting?"), 7);
    drafting.status = SuggestedAnswer::Status::Drafting;
    std::vector<SuggestedAnswer> answers{forYou, toOther, drafting};
    // The first 8 answers are taken before the unsuitable ones are skipped. They are the three
    // above and Late 0 to Late 4, so six lines remain, and Late 5 isn't moved up to fill the gap.
    for (int i = 0; i < 6; ++i)
        answers.push_back(test::answer(QStringLiteral("Late %1?").arg(i), 8 + i)); // the 9th is beyond the first 8
    m.answers = answers;
    // The second review has no improvements, so its bracket holds the verdict alone, as
    // "(missed)".
    m.reviews = std::vector<AnswerReview>{
        AnswerReview{JSON::newUUID(), QStringLiteral("Timeline?"), QStringLiteral("1:00"), QStringLiteral("March"),
                     AnswerReview::Verdict::Weak, {}, {"i1", "i2", "i3"}, QStringLiteral("March 3")},
        AnswerReview{JSON::newUUID(), QStringLiteral("Risks?"), QStringLiteral("2:00"), QStringLiteral("None"),
                     AnswerReview::Verdict::Missed, {}, {}, QString()}};
    // Only the two lines marked as the user's own go into the sample, joined by a space; "Hi Ann"
    // is left out.
    m.transcript = {test::line(1, QStringLiteral("Hello"), MeetingRecord::Line::you),
                    test::line(2, QStringLiteral("Hi Ann")),
                    test::line(3, QStringLiteral("Go-live is March."), MeetingRecord::Line::you)};
    return m;
}

// Sections are separated by one blank line and the text has no line break at its end. The recap's
// key points and action items come straight after one another, and a rating shows its reason in
// brackets and its note after a colon only where it has them.
QString expectedDigest() {
    return QStringLiteral(
        "## Acme QBR (Mon Dec 14, 09:05)\n"
        "Attendees: P1, P2, P3, P4, P5, P6, P7, P8, P9, P10, P11, P12\n"
        "Recap: Renewal agreed.\n"
        "- k1\n- k2\n- k3\n- k4\n- k5\n- k6\n- k7\n- k8\n"
        "- Action item: a1\n- Action item: a2\n- Action item: a3\n- Action item: a4\n- Action item: a5\n"
        "- Action item: a6\n"
        "Terms hinted:\n"
        "- SLA = ") + QString(160, QLatin1Char('e')) + QStringLiteral(" [unfamiliarity 40, from Wiki, opened]\n"
        "- ACH = ACH explained [unfamiliarity 70]\n"
        "Asked: \"When is go-live?\" → card: Opener\n"
        "Asked: \"Late 0?\" → card: Opener\nAsked: \"Late 1?\" → card: Opener\nAsked: \"Late 2?\" → card: Opener\n"
        "Asked: \"Late 3?\" → card: Opener\nAsked: \"Late 4?\" → card: Opener\n"
        "Their answer to \"Timeline?\": March (weak; improve: i1; i2)\n"
        "Their answer to \"Risks?\": None (missed)\n"
        "What the user said (sample): Hello Go-live is March.\n\n"
        "## What they asked Ask\n- How is Acme?\n\n"
        "## Their ratings of Ask answers\n"
        "- \U0001F44D \"Good one\"\n"
        "- \U0001F44E \"Pricing?\" (tooLong): shorter please");
}

// The prompt with nothing remembered: each empty section shows a placeholder such as "(none)"
// instead of vanishing, and a profile without a name gives "the user's". The JSON keys listed at
// the end are the ones the scripted replies below use, so renaming one affects both the request
// and the decoding.
QString expectedPrompt() {
    return QStringLiteral(
        "You are Doduvadiv, the user's meeting assistant. At the end of the day\n"
        "you look back at their work meetings and chats to get better at helping them tomorrow. Be selective: keep "
        "only\nwhat will still matter next week, and never invent anything that isn't in the material.\n\n"
        "TODAY\nDIGEST\n\n"
        "WHAT YOU ALREADY REMEMBER (numbered)\n(nothing yet)\n\n"
        "TERM MEANINGS YOU HAVE ON FILE\n(none)\n\n"
        "TERMS ALREADY IN THEIR GLOSSARY FROM EARLIER MEETINGS (merge today's variants into these spellings)\n(none)\n\n"
        "YOUR CURRENT LESSONS (standing instructions for live hints, answer cards and Ask)\n(none yet)\n\n"
        "Reply with ONLY this JSON:\n"
        "{\"summary\": \"two sentences on what the day was about, for the user\",\n"
        " \"facts\": [\"up to 12 durable facts from today, one sentence each with names and dates: who owns what, "
        "decisions, deadlines, project status, people's roles. Skip anything already remembered unless it "
        "changed.\"],\n"
        " \"outdated\": [numbers of remembered facts that today's facts replace or prove wrong],\n"
        " \"terms\": [{\"term\": \"...\", \"meaning\": \"what it means at their company, one sentence\"}] for terms "
        "whose hint today was wrong, generic or missing and the meetings make the right meaning clear (at most 10),\n"
        " \"known\": [\"terms the user clearly knows: they used them correctly themselves, they are core to their "
        "role, or they are their own company, its products or their team\"],\n"
        " \"merge\": [{\"term\": \"a term as it was hinted\", \"into\": \"the real term\"}] for hinted terms that are "
        "another spelling or spacing of a term (e.g. \"Pay Grid\" → \"PayGrid\") or a speech-to-text mishearing of a "
        "name the meetings make clear (e.g. \"Tarot\" → \"Tarro\", \"kettle\" → \"Kestrel\"). Only when you're sure; "
        "never merge two different things,\n"
        " \"lessons\": [\"the full updated list, at most 8, of short standing instructions that would make tomorrow's "
        "hints, answer cards and Ask answers fit this user better, based on evidence (terms hinted that they "
        "obviously knew, questions they get often, how they answer, their ratings). Keep good existing lessons, drop "
        "ones today contradicts.\"],\n"
        " \"research\": [\"at most 4 terms that came up and still aren't clear, worth looking up in their work "
        "tools\"]}");
}

// Gives a JSON array of n different texts, for example ["fact 0","fact 1"] for n = 2, ready to be
// put into a scripted reply.
QString listOf(const QString &item, int n) {
    QStringList items;
    for (int i = 0; i < n; ++i)
        items << QStringLiteral("\"%1 %2\"").arg(item).arg(i);
    return QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']');
}

// The array has n + 1 entries, because one with an empty meaning comes first. A limit applied
// before the empty ones are dropped would therefore lose a good term.
QString termsOf(int n) {
    QStringList items{QStringLiteral("{\"term\":\"Empty\",\"meaning\":\"\"}")};
    for (int i = 0; i < n; ++i)
        items << QStringLiteral("{\"term\":\"T%1\",\"meaning\":\"m\"}").arg(i);
    return QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']');
}

// The first two entries must be dropped: "Pay Grid" and "pay-grid" differ only in case and spacing
// marks, and the other has no term. The n good ones carry blanks and a tab to be trimmed, and each
// uses %1 twice, so a single arg() fills both places.
QString mergesOf(int n) {
    QStringList items{QStringLiteral("{\"term\":\"Pay Grid\",\"into\":\"pay-grid\"}"), QStringLiteral("{\"into\":\"X\"}")};
    for (int i = 0; i < n; ++i)
        items << QStringLiteral("{\"term\":\" Tarot%1 \",\"into\":\"\\tTarro%1\"}").arg(i);
    return QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']');
}

// The source is the same for all facts, so the prompt shows "(Acme QBR)" in front of each of them.
LearnedMemory::Fact fact(const QString &text, int daysAgo) {
    return LearnedMemory::Fact{text, QStringLiteral("Acme QBR"), now.addDays(-daysAgo)};
}
} // namespace

class TestDailyReviewer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QTest runs this once before the other tests. The digest holds weekday and month names and
    // clock times, so without a set zone and locale the expected texts would depend on the
    // machine.
    void initTestCase() {
        qputenv("TZ", "UTC");
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // The lower bound is exclusive and applies to the end of a meeting. "at since" starts 1,800
    // seconds before the bound and ends exactly on it, so it counts as reviewed; "after since"
    // ends one second later and is still pending.
    void pending() {
        const QDateTime since = now.addSecs(-7'200);
        // From here on each meeting differs from an acceptable one in a single way: it is
        // personal, has no end, has three lines, or lies in the future. None of these is returned,
        // with or without a bound.
        MeetingRecord personal = ended("personal", now.addSecs(-3'600));
        personal.personal = true;
        MeetingRecord live = ended("live", now.addSecs(-600));
        live.endedAt.reset();
        MeetingRecord atSince = ended("at since", since.addSecs(-1'800));
        MeetingRecord afterSince = ended("after since", since.addSecs(-1'799));
        MeetingRecord work = ended("work", now.addSecs(-3'600));
        MeetingRecord early = ended("earlier work", now.addDays(-2));
        const std::vector<MeetingRecord> all{work,       ended("three lines", now.addSecs(-3'600), 3), personal, live,
                                             atSince,    afterSince, early,
                                             ended("future", now.addSecs(60))};
        // The input isn't in time order but the result is, earliest start first. Without a bound,
        // two days ago comes first, then 15:00:00, 15:00:01 and 16:30.
        QCOMPARE(titles(DailyReviewer::pending(all, since, now)), (QStringList{"after since", "work"}));
        QCOMPARE(titles(DailyReviewer::pending(all, std::nullopt, now)),
                 (QStringList{"earlier work", "at since", "after since", "work"}));
    }

    // Every row is run with 17 as the review hour and in UTC.
    void isDue_data() {
        QTest::addColumn<QDateTime>("at");
        QTest::addColumn<std::optional<QDateTime>>("last");
        QTest::addColumn<QDateTime>("pendingStart");
        QTest::addColumn<bool>("due");
        const QDate today(2026, 12, 14);
        const QDateTime morning(today, QTime(8, 0), Qt::UTC);
        const std::optional<QDateTime> yesterday = morning.addDays(-1);
        // One review per day: once a day has been reviewed, even a late hour and a pending meeting
        // don't make another one due.
        QTest::newRow("reviewed earlier today, even at 23:00")
            << QDateTime(today, QTime(23, 0), Qt::UTC) << std::optional(morning) << morning << false;
        // This row and the next enclose the limit: a minute before the hour isn't due, the full
        // hour is.
        QTest::newRow("today's meetings at 16:59") << QDateTime(today, QTime(16, 59), Qt::UTC) << yesterday << morning
                                                   << false;
        QTest::newRow("today's meetings at 17:00") << QDateTime(today, QTime(17, 0), Qt::UTC) << yesterday << morning
                                                   << true;
        // A meeting left over from an earlier day doesn't wait for the review hour, so a review
        // missed yesterday can run in the morning.
        QTest::newRow("yesterday's meeting waits at 08:00") << morning << std::optional<QDateTime>() << morning.addDays(-1)
                                                            << true;
    }
    void isDue() {
        QFETCH(QDateTime, at);
        QFETCH(std::optional<QDateTime>, last);
        QFETCH(QDateTime, pendingStart);
        QFETCH(bool, due);
        QCOMPARE(DailyReviewer::isDue({ended("m", pendingStart)}, last, at, 17, QTimeZone::utc()), due);
        // With nothing pending no review is due, even with no earlier review and an hour of 0,
        // which leaves the empty list as the only obstacle.
        QVERIFY(!DailyReviewer::isDue({}, std::nullopt, at, 0, QTimeZone::utc()));
    }

    void isDueInTheUsersZone() {
        // 23:30 UTC is already tomorrow in Berlin: a review at 08:00 UTC that day does not block it.
        const QTimeZone berlin("Europe/Berlin");
        // Berlin is one hour ahead in December, so this is 00:30 on the 15th there. The last
        // review, 15 hours earlier, and the meeting at 22:30 UTC both fall on the 14th in Berlin,
        // so the meeting is a leftover and is due before 17:00. In UTC the review was on the same
        // day and blocks it.
        const QDateTime at(QDate(2026, 12, 14), QTime(23, 30), Qt::UTC);
        QVERIFY(DailyReviewer::isDue({ended("m", at.addSecs(-3'600))}, at.addSecs(-15 * 3'600), at, 17, berlin));
        QVERIFY(!DailyReviewer::isDue({ended("m", at.addSecs(-3'600))}, at.addSecs(-15 * 3'600), at, 17, QTimeZone::utc()));
    }

    void digest() {
        // Of the chat only what the user wrote goes into the digest; the assistant's reply doesn't
        // appear in the expected text.
        ChatLine asked(JSON::newUUID(), ChatLine::Role::User, QStringLiteral("How is Acme?"), now, std::nullopt);
        ChatLine answered(JSON::newUUID(), ChatLine::Role::Assistant, QStringLiteral("Fine."), now, std::nullopt);
        const std::vector<AnswerFeedback> feedback{
            AnswerFeedback(AnswerFeedback::Rating::Up, std::nullopt, std::nullopt, now, QStringLiteral("Good one")),
            AnswerFeedback(AnswerFeedback::Rating::Down, AnswerFeedback::Reason::TooLong, QStringLiteral("shorter please"),
                           now, QStringLiteral("Pricing?"))};
        compareLines(DailyReviewer::digest({richMeeting()}, {asked, answered}, feedback, 40'000), expectedDigest());

        // Parts without content leave no heading behind. The chat holds just an assistant line
        // here, so the section on Ask is missing too, and the result is only the title and the
        // attendees.
        MeetingRecord bare = ended("Bare", now.addSecs(-3'600), 0);
        bare.attendees = {"Dana"};
        QCOMPARE(DailyReviewer::digest({bare}, {answered}, {}, 40'000),
                 QStringLiteral("## Bare (Mon Dec 14, 16:30)\nAttendees: Dana"));
    }

    // The budget is counted in characters. A single meeting with a 50,000 letter recap gets 34,000
    // of the 40,000, not all of it.
    void digestBudgets() {
        MeetingRecord big = ended("Big", now.addSecs(-3'600), 0);
        big.summary = MeetingSummary{QString(50'000, QLatin1Char('s')), {}, {}, {}, {}};
        QCOMPARE(DailyReviewer::digest({big}, {}, {}, 40'000).size(), 34'000);

        std::vector<MeetingRecord> many;
        for (int i = 0; i < 30; ++i) {
            MeetingRecord m = big;
            // Two digits with a leading zero, so that the titles have the same length and "## M15
            // " can't match another one.
            m.title = QStringLiteral("M%1").arg(i, 2, 10, QLatin1Char('0'));
            many.push_back(m);
        }
        // Of 30 meetings the last 15 are kept, M15 to M29 in their given order, and each long one
        // is cut to 1,500. The recap is a single run of letters, so splitting at blank lines
        // counts meetings.
        const QString d = DailyReviewer::digest(many, {}, {}, 40'000);
        const QStringList sections = d.split(QStringLiteral("\n\n"));
        QCOMPARE(sections.size(), 15);
        QVERIFY(sections.first().startsWith("## M15 ") && sections.last().startsWith("## M29 "));
        QCOMPARE(sections.first().size(), 1'500);
        // With a total far below what the meetings need, the result is still cut to exactly that
        // size.
        QCOMPARE(DailyReviewer::digest(many, {}, {}, 1'000).size(), 1'000);
    }

    void prompt() {
        compareLines(DailyReviewer::prompt(QStringLiteral("DIGEST"), {}, {}, UserProfile(), {}), expectedPrompt());
        // A name and a role change the opening sentence, "Ann's" and "(they are a PM)". The second
        // half of the test checks just the places where filled-in data replaces the placeholders.
        UserProfile ann(QStringLiteral("Ann"), QStringLiteral("a PM"), {}, std::nullopt);
        ann.lessons = QStringList{"Keep cards short"};
        const QString p = DailyReviewer::prompt(
            QStringLiteral("D"), {fact(QString(300, QLatin1Char('f')), 1), fact("Dana owns billing.", 2)},
            {LearnedMemory::Term{"SLA", "Service level", "Wiki", 2, now}}, ann, {"SLA", "ACH"});
        QVERIFY(p.startsWith("You are Doduvadiv, Ann's meeting assistant (they are a PM). At the end of the day\n"));
        // Facts are numbered from 1, and these are the numbers a reply uses in "outdated". The
        // first fact is cut from 300 letters to 240, so one long fact can't crowd out the rest.
        QVERIFY(p.contains("(numbered)\n1. (Acme QBR) " + QString(240, QLatin1Char('f')) +
                           "\n2. (Acme QBR) Dana owns billing.\n\nTERM MEANINGS"));
        QVERIFY(p.contains("ON FILE\n- SLA: Service level\n\n"));
        QVERIFY(p.contains("these spellings)\nSLA, ACH\n\n"));
        QVERIFY(p.contains("and Ask)\n- Keep cards short\n\nReply with ONLY"));
    }

    // Each list in the reply is longer than allowed, to check that the limits stated in the prompt
    // are also enforced on what comes back.
    void reviewLimits() {
        auto runner = std::make_shared<test::FakeRunner>();
        // The words in front of the JSON are accepted; the object is found inside the text. 12
        // good terms and 25 good merges follow the unusable entries that their helpers put first.
        runner->state->fast.push_back(Reply::ok(
            QStringLiteral("Here you go: {\"summary\": \"  A busy day. \", \"facts\": %1, \"lessons\": %2, "
                           "\"research\": %3, \"terms\": %4, \"merge\": %5, \"known\": [\" SLA \", \"\"]}")
                .arg(listOf("fact", 15), listOf("lesson", 9), listOf("term", 5), termsOf(12), mergesOf(25))));
        std::vector<MeetingRecord> meetings;
        // 17 meetings, each an hour older than the one before.
        for (int i = 0; i < 17; ++i)
            meetings.push_back(ended(QStringLiteral("M%1").arg(i), now.addSecs(-3'600 * (i + 1))));
        const DailyReviewer reviewer(runner);
        const DailyReviewer::Result r =
            doduvadiv::waitFor(reviewer.review(meetings, {}, {}, LearnedMemory(), UserProfile(), {}, now));
        // The whole day is handled in one call of the runner, not one per meeting.
        QCOMPARE(runner->state->fastPrompts.size(), 1);
        QCOMPARE(r.review.date, now);
        QCOMPARE(r.review.meetings.size(), 17); // also those the digest leaves out
        QCOMPARE(r.review.summary, QStringLiteral("A busy day."));
        QCOMPARE(r.review.facts.size(), 12);
        QCOMPARE(r.review.lessons.size(), 8);
        QCOMPARE(r.research.size(), 4);
        QCOMPARE(r.review.terms.size(), std::size_t(10));
        QCOMPARE(r.review.terms.front().term, QStringLiteral("T0")); // the empty meaning was dropped, not counted
        QCOMPARE(r.review.known, QStringList{"SLA"});
        QVERIFY(r.review.merges);
        // 27 merges were sent, 2 were unusable and 20 of the remaining 25 are kept. The front
        // entry shows that the unusable ones are gone and that the blanks and the tab were
        // trimmed.
        QCOMPARE(r.review.merges->size(), std::size_t(20));
        QCOMPARE(r.review.merges->front(), (DailyReview::Merge{"Tarot0", "Tarro0"}));
        // review() leaves these three untouched: it returns the terms to look up in research, but
        // no results for them.
        QVERIFY(r.review.researched.empty() && !r.review.scoped && !r.review.space);
    }

    // Keys may be missing or null, and both mean an empty list. For merges the difference is kept:
    // none in the reply leaves the optional unset, not set to an empty list.
    void reviewSummaryOnly() {
        auto runner = std::make_shared<test::FakeRunner>();
        runner->state->fast.push_back(Reply::ok(QStringLiteral("{\"summary\": \"Quiet.\", \"facts\": null}")));
        const DailyReviewer::Result r = doduvadiv::waitFor(DailyReviewer(runner).review({ended("M", now.addSecs(-3'600))}, {}, {},
                                                                              LearnedMemory(), UserProfile(), {}, now));
        QCOMPARE(r.review.summary, QStringLiteral("Quiet."));
        QVERIFY(r.review.facts.isEmpty() && r.review.terms.empty() && r.review.lessons.isEmpty());
        QVERIFY(!r.review.merges);
        QVERIFY(r.research.isEmpty() && r.outdated.empty());
    }

    void outdatedNumbers() {
        LearnedMemory memory;
        memory.facts = {fact("Acme renewal is due in March.", 3), fact("Acme QBR moved to Friday.", 2),
                        fact("Acme pays by ACH.", 1)};
        auto runner = std::make_shared<test::FakeRunner>();
        // Numbers that fit no fact are ignored, here 0 and 99 with three facts numbered from 1. A
        // number given twice isn't reduced to one, so the 2 counts double below.
        runner->state->fast.push_back(Reply::ok(QStringLiteral("{\"outdated\": [0, 2, 2, 99]}")));
        const DailyReviewer::Result r = doduvadiv::waitFor(DailyReviewer(runner).review(
            {ended("Acme QBR", now.addSecs(-3'600))}, {}, {}, memory, UserProfile(), {}, now));
        const QString sent = runner->state->fastPrompts.value(0);
        // The text behind number 2 is read from the prompt that was sent, so the test holds
        // whatever order the facts are listed in. The mark searched for is 15 characters long,
        // including its line break, hence the 15 below.
        const qsizetype at = sent.indexOf(QStringLiteral("\n2. (Acme QBR) "));
        QVERIFY(at > 0);
        const QString second = sent.mid(at + 15, sent.indexOf(QLatin1Char('\n'), at + 1) - at - 15);
        // removed holds the texts for the record, outdated the matching facts to take out of the
        // memory; both have two entries for the repeated number.
        QCOMPARE(r.review.removed, (QStringList{second, second}));
        QCOMPARE(r.outdated.size(), std::size_t(2));
    }

    // A value of the wrong type rejects the whole reply, unlike an empty or surplus one. The error
    // quotes the reply, so the rows give only the beginning of the message.
    void unusableReplies_data() {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("error");
        QTest::newRow("no JSON") << Reply::ok("Sorry, I can't.") << "No DailyReviewOutput JSON in: Sorry, I can't.";
        QTest::newRow("outdated as texts") << Reply::ok("{\"outdated\": [\"2\"]}") << "No DailyReviewOutput JSON in: ";
        QTest::newRow("term without meaning") << Reply::ok("{\"terms\": [{\"term\": \"x\"}]}")
                                              << "No DailyReviewOutput JSON in: ";
        QTest::newRow("summary not a text") << Reply::ok("{\"summary\": 3}") << "No DailyReviewOutput JSON in: ";
        // A failure of the runner itself reaches the caller with its own message, without the "No
        // DailyReviewOutput" text in front.
        QTest::newRow("runner failure") << Reply::error("The model timed out") << "The model timed out";
    }
    void unusableReplies() {
        QFETCH(Reply, reply);
        QFETCH(QString, error);
        auto runner = std::make_shared<test::FakeRunner>();
        runner->state->fast.push_back(reply);
        // waitFor() throws what the review ended with. The QFAIL line is reached only if nothing
        // was thrown, so a review that succeeds is the failing case.
        try {
            doduvadiv::waitFor(DailyReviewer(runner).review({ended("M", now.addSecs(-3'600))}, {}, {}, LearnedMemory(),
                                                 UserProfile(), {}, now));
            QFAIL("the review should fail");
        } catch (const Error &e) {
            QVERIFY2(e.description().startsWith(error), qPrintable(e.description()));
        }
    }

    void apply() {
        LearnedMemory memory;
        const LearnedMemory::Fact old = fact("Acme renewal is due in March.", 3);
        // The same text one second later. Only the first one is passed as outdated, so this one
        // survives just if facts are compared with their date and not by text alone.
        LearnedMemory::Fact sameTextOtherDate = old;
        sameTextOtherDate.date = old.date.addSecs(1);
        memory.facts = {old, sameTextOtherDate};
        memory.terms.insert("sla", LearnedMemory::Term{"SLA", "old", "Wiki", 4, now.addDays(-9)});
        UserProfile profile;
        profile.lessons = QStringList{"Keep it short"};

        // " SLA. " has to become the key "sla", without blanks, full stop and capitals. "..."
        // leaves nothing to use as a key and is skipped, so knownTerms ends up with one entry.
        DailyReview r(JSON::newUUID(), now, {}, QString(), {"Renewal moved to April."}, {}, {}, {" SLA. ", "..."}, {}, {});
        // "Tarro." and the researched "tarro" share one key. The researched meaning wins, but the
        // spelling from terms stays.
        r.terms = {{"Tarro.", "A corrected meaning"}, {"SLA", "Service level agreement"}};
        r.researched = {{"tarro", "The researched meaning"}};
        DailyReviewer::apply(r, {old}, memory, profile);

        QCOMPARE(memory.facts.size(), std::size_t(2));
        QCOMPARE(memory.facts[0], sameTextOtherDate);
        // The new fact is added after the ones that stay and gets "Daily review" as its source.
        QCOMPARE(memory.facts[1], (LearnedMemory::Fact{"Renewal moved to April.", "Daily review", now}));
        QCOMPARE(memory.terms.value("tarro"),
                 (LearnedMemory::Term{"Tarro.", "The researched meaning", "Daily review", 1, now}));
        // A term already on file is updated, not replaced: meaning and date are new, while "Wiki"
        // and the 4 stay. The new term above starts with "Daily review" and 1.
        QCOMPARE(memory.terms.value("sla"), (LearnedMemory::Term{"SLA", "Service level agreement", "Wiki", 4, now}));
        QCOMPARE(memory.terms.size(), 2);
        QCOMPARE(profile.knownTerms, QSet<QString>{"sla"});
        // The review had no lessons, and an empty list leaves the old ones in place. Otherwise a
        // reply without lessons would wipe what was learned before.
        QCOMPARE(profile.lessons, std::optional<QStringList>(QStringList{"Keep it short"}));

        // A list that isn't empty replaces the old one completely, since the reply is asked for
        // the full updated list. "Keep it short" is gone afterwards.
        r.lessons = {"Lead with the number"};
        DailyReviewer::apply(r, {}, memory, profile);
        QCOMPARE(profile.lessons, std::optional<QStringList>(QStringList{"Lead with the number"}));
    }

    void applyMerges() {
        MeetingRecord m = ended("Sync", now, 4);
        Hint misheard = test::hint(QStringLiteral("Tarot"), 5);
        misheard.explanation = QStringLiteral("Probably MISHEARD: a card game");
        Hint real = test::hint(QStringLiteral("Tarro"), 9);
        Hint other = test::hint(QStringLiteral("kettle"), 12);
        other.heardAs = QStringLiteral("kettel");
        other.explanation = QStringLiteral("A pot");
        m.hints = {misheard, real, other};
        // Terms match without regard to case. Two merges fit "Tarot", and the first one wins, so
        // "ignored" must not turn up in the result.
        const std::vector<DailyReview::Merge> merges{{"tarot", "Tarro"}, {"TAROT", "ignored"}, {"Kettle", "Kestrel"}};

        // The third argument maps a term's key to its known meaning, so the key has to come from
        // UserProfile::termKey() and not from the plain spelling.
        const std::optional<MeetingRecord> changed =
            DailyReviewer::applyMerges(merges, m, {{UserProfile::termKey("Tarro"), "The billing service"}});
        QVERIFY(changed);
        // After the rename two hints are called Tarro, and the second is dropped, which turns
        // three into two. The earlier hint keeps its place and notes in heardAs what it used to be
        // called.
        QCOMPARE(changed->hints.size(), std::size_t(2));
        QCOMPARE(changed->hints[0].term, QStringLiteral("Tarro"));
        QCOMPARE(changed->hints[0].heardAs, std::optional<QString>("Tarot"));
        // The old explanation was about the misheard word, so the known meaning takes its place.
        QCOMPARE(changed->hints[0].explanation, QStringLiteral("The billing service"));
        QCOMPARE(changed->hints[1].term, QStringLiteral("Kestrel"));
        QCOMPARE(changed->hints[1].heardAs, std::optional<QString>("kettel")); // already set
        QCOMPARE(changed->hints[1].explanation, QStringLiteral("A pot"));      // no mishearing named

        // Without a known meaning the old explanation stays, as there is nothing to put in its
        // place.
        const std::optional<MeetingRecord> noMeaning = DailyReviewer::applyMerges(merges, m, {});
        QCOMPARE(noMeaning->hints[0].explanation, misheard.explanation);

        // An empty result means that nothing changed, whether no merge fits a hint or there are no
        // merges at all.
        QVERIFY(!DailyReviewer::applyMerges({{"Other", "Thing"}}, m, {}));
        QVERIFY(!DailyReviewer::applyMerges({}, m, {}));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestDailyReviewer)
#include "tst_dailyreviewer.moc"
