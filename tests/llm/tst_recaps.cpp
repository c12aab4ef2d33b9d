/*
 * Checks what the meeting summarizer and the hint researcher ask of a language model and how they
 * decode its replies, with no real model behind them. A canned runner returns a fixed reply and
 * keeps the last prompt and mode. Prompt tests build the text directly and compare fragments of
 * it. Reply tests set the reply first, drive the coroutine to its end with waitFor, then inspect
 * the decoded result and the recorded mode. Since the runner is shared by pointer, changing its
 * reply between calls changes what the same summarizer or researcher sees next.
 */
#include "support/TestMain.h"
#include "base/Async.h"
#include "base/Clock.h"
#include "llm/HintResearcher.h"
#include "llm/MeetingSummarizer.h"
#include "net/APIError.h"
#include "support/TestEnv.h"

#include <QtTest>

using namespace doduvadiv;

namespace {
// Answers every request with one reply and records the prompt and mode.
class CannedRunner : public LLMRunner {
public:
    // Returned unchanged by run, so a test must set it before it starts the call that should see
    // it.
    QString reply;
    mutable QString prompt;
    // Empty until the first request. Comparing it with a filled optional therefore also proves
    // that a request was made.
    mutable std::optional<LLMMode> mode;
    bool fail = false;
    using LLMRunner::run;
    QCoro::Task<QString> run(QString p, LLMMode m, CancelToken = CancelToken()) const override
    {
        // Recorded ahead of the failure check, so a request that throws still leaves its prompt
        // and mode behind. The members are mutable because run is const in the interface.
        prompt = p;
        mode = m;
        // The function is a coroutine, so the exception is stored in the task and surfaces where
        // the task is awaited, not at the call itself.
        if (fail)
            throw LLMError::timedOut();
        co_return reply;
    }
};

// Builds a transcript of one line holding the numbered words w0 to w(words-1). The last word shows
// where a prompt was cut: 12000 words end in w11999. The fixed start, noon local time on
// 2026-03-04, is what the prompt test expects to read back as a Wednesday.
MeetingRecord meeting(const QString &title, int words)
{
    MeetingRecord m;
    m.id = QStringLiteral("8A1C0B9E-1111-4222-8333-444455556666");
    m.title = title;
    m.startedAt = QDateTime(QDate(2026, 3, 4), QTime(12, 0), Qt::LocalTime);
    QStringList text;
    for (int i = 0; i < words; ++i)
        text << QStringLiteral("w%1").arg(i);
    MeetingRecord::Line line;
    line.text = text.join(QLatin1Char(' '));
    m.transcript.push_back(line);
    return m;
}

Hint hint(const QString &term)
{
    Hint h;
    h.term = term;
    h.explanation = QStringLiteral("a thing");
    return h;
}
} // namespace

class TestRecaps : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void summarizerPrompt()
    {
        // With no name, title, hints, answers or spaces, each part of the prompt has to fall back
        // to its own wording, such as "unknown", "the user", "none" and "none detected".
        UserProfile nobody(QString(), QString(), {}, std::nullopt);
        MeetingRecord m = meeting(QString(), 12000);
        QString p = MeetingSummarizer::prompt(m, nobody, {});
        QVERIFY(p.startsWith("Summarise this meeting transcript for someone who attended but wants a quick recap.\nMeeting: unknown\n"
                             "The user is the user.\nTerms that were explained during the meeting: none\n"
                             "Questions put to the user during the call: none detected\n"));
        QVERIFY(p.contains("Only the other participants' audio was transcribed, not the user's own voice."));
        // 12000 words is the largest transcript that goes in whole: its last word is followed
        // directly by the blank line, with no ellipsis.
        QVERIFY(p.contains("w11999\n\nReply with ONLY this JSON"));
        QVERIFY(p.contains("{\"title\":\"short meeting title if the given one is unknown, else the given one\",\n \"summary\":"));
        QVERIFY(p.contains("\"myTasks\":[{\"task\":\"what the user has to do, as a short imperative\",\"due\":"));
        // Without spaces the JSON template shows an empty space field, and the prompt ends after
        // the instructions instead of with a SPACES list.
        QVERIFY(p.contains(",\n \"space\":\"\"}\n\nmyTasks: only work for the user: things they said"));
        QVERIFY(p.contains("a name one letter off from the user's ("));
        QVERIFY(p.contains("The meeting was on Wednesday 2026-03-04;"));
        QVERIFY(p.endsWith("empty list if there are none.\n"));

        // One word over the limit. The word w12000 is dropped and an ellipsis marks the cut after
        // w11999.
        m = meeting(QStringLiteral("Launch"), 12001);
        m.hints = {hint("Orbit"), hint("LumenDesk")};
        SuggestedAnswer mine("A", "When do we ship?", "", {}, {}, SuggestedAnswer::Status::Ready, 1);
        SuggestedAnswer theirs("B", "Bo, your update?", "", {}, {}, SuggestedAnswer::Status::Ready, 2);
        // Only this answer is marked as addressed to someone else, so its question must be absent
        // from the questions put to the user, while the first one is listed.
        theirs.askedTo = SuggestedAnswer::Addressee::Other;
        m.answers = std::vector<SuggestedAnswer>{mine, theirs};
        Space space;
        space.name = QStringLiteral("Growth");
        space.about = QStringLiteral("pricing work");
        // A space with no description is listed by name alone, "- Misc", without the colon that
        // precedes a description.
        Space bare;
        bare.name = QStringLiteral("Misc");
        p = MeetingSummarizer::prompt(m, UserProfile("Dana", "PM", {}, std::nullopt), {space, bare});
        QVERIFY(p.contains("Meeting: Launch\nThe user is Dana (PM).\nTerms that were explained during the meeting: Orbit, LumenDesk\n"
                           "Questions put to the user during the call: When do we ship?\n"));
        QVERIFY(p.contains("w11999 …\n\nReply"));
        QVERIFY(p.contains("\"space\":\"the best matching space name from the list below, or empty if none fits\"}"));
        QVERIFY(p.endsWith("none.\nSPACES\n- Growth: pricing work\n- Misc"));
    }

    void summarizerResult()
    {
        test::TestEnv env;
        auto runner = std::make_shared<CannedRunner>();
        // The JSON sits between prose and a code fence, so the decoder has to find the object
        // inside the text. The first task is only whitespace once its tab escape is decoded, which
        // leaves one task of the two.
        runner->reply = QStringLiteral(
            "Here you go:\n```json\n{\"title\":\"Pricing review\",\"summary\":\"We agreed.\",\"keyPoints\":[\"a\"],"
            "\"myTasks\":[{\"task\":\"  \\t \",\"due\":\"\"},{\"task\":\" Send deck \",\"priority\":\"high\"}],\"space\":\"  Growth \"}\n```");
        MeetingSummarizer summarizer(runner);
        auto r = doduvadiv::waitFor(summarizer.summarize(meeting(QString(), 10), UserProfile(), {}));
        QCOMPARE(runner->mode, std::optional<LLMMode>(LLMMode::Fast));
        QCOMPARE(r.summary.summary, QStringLiteral("We agreed."));
        // Fields absent from the reply decode to empty lists. For deadlines the optional itself is
        // filled and holds an empty list, which differs from having no value.
        QCOMPARE(r.summary.topics, QStringList());
        QVERIFY(r.summary.deadlines && r.summary.deadlines->empty());
        QCOMPARE(r.title.value_or("none"), QStringLiteral("Pricing review"));
        QCOMPARE(r.tasks.size(), size_t(1));
        // The blank check does not trim what it keeps: the task retains its outer spaces, whereas
        // the space name below is trimmed.
        QCOMPARE(r.tasks[0].task, QStringLiteral(" Send deck "));
        QCOMPARE(r.spaceName.value_or("none"), QStringLiteral("Growth"));

        // The canned reply still carries a title, but a meeting that already has one gets no
        // suggestion.
        r = doduvadiv::waitFor(summarizer.summarize(meeting(QStringLiteral("Has title"), 10), UserProfile(), {}));
        QVERIFY(!r.title);

        // A space name of only blanks counts as none. The reply also lacks a summary, and the
        // missing field alone is no decoding error.
        runner->reply = QStringLiteral("{\"space\":\"   \"}");
        QVERIFY(!doduvadiv::waitFor(summarizer.summarize(meeting("T", 1), UserProfile(), {})).spaceName);

        // A field of the wrong type, unlike a missing one, rejects the whole reply, and the error
        // quotes that reply.
        runner->reply = QStringLiteral("{\"summary\": 42}");
        try {
            doduvadiv::waitFor(summarizer.summarize(meeting("T", 1), UserProfile(), {}));
            QFAIL("decoded");
        } catch (const DecodeError &e) {
            QCOMPARE(e.description(), QStringLiteral("No Output JSON in: {\"summary\": 42}"));
        }
        // A failure of the runner passes through the summarizer as the same LLMError and is not
        // turned into a decoding error.
        runner->fail = true;
        QVERIFY_THROWS_EXCEPTION(LLMError, doduvadiv::waitFor(summarizer.summarize(meeting("T", 1), UserProfile(), {})));
    }

    void researcherPrompt()
    {
        auto runner = std::make_shared<CannedRunner>();
        HintResearcher general(runner, UserProfile(), true);
        // The context of 2000 characters is cut to 1500 in the prompt, and the empty meeting title
        // becomes "unknown".
        const QString p = general.prompt(hint("Orbit"), QString(2000, QLatin1Char('c')), QString());
        QVERIFY(p.startsWith("The user wants to understand \"Orbit\" better. It came up in the meeting \"unknown\".\n"
                             "Current short explanation: a thing\nWhat was said around it: \"" + QString(1500, QLatin1Char('c')) + "\"\n"
                             "The user is the current user.\n\nResearch it"));
        QVERIFY(p.endsWith("leave sources empty unless they're public web pages."));
        // The last argument chooses the variant: true gives the closing line about public web
        // pages, false the one about links and people that were found.
        HintResearcher work(runner, UserProfile("Dana", "PM", {}, std::nullopt), false);
        const QString q = work.prompt(hint("Orbit"), "ctx", "Sync");
        QVERIFY(q.contains("The user is Dana, PM.\n\nResearch"));
        QVERIFY(q.endsWith("Only include links and people you actually found."));
    }

    void researcherReplies()
    {
        test::TestEnv env;
        const QDateTime now(QDate(2026, 5, 1), QTime(8, 0), Qt::UTC);
        // The shared clock is fixed so that the time stamped on the research can be compared
        // exactly.
        Clock::setShared(std::make_shared<ManualClock>(now));
        auto runner = std::make_shared<CannedRunner>();
        HintResearcher researcher(runner, UserProfile(), false);

        // A reply without JSON is accepted as the summary, trimmed at both ends, with details,
        // links and people left empty.
        runner->reply = QStringLiteral("  Orbit is the billing rewrite.\n\n");
        HintResearch r = doduvadiv::waitFor(researcher.research(hint("Orbit"), "ctx", "Sync"));
        QCOMPARE(runner->mode, std::optional<LLMMode>(LLMMode::Workspace));
        QCOMPARE(r.summary, QStringLiteral("Orbit is the billing rewrite."));
        QVERIFY(r.details.isEmpty() && r.links.empty() && r.people.isEmpty());
        QCOMPARE(r.researchedAt, now);

        // The date inside the reply is ignored in favour of the clock. Of the three links, the one
        // with an empty title and no url is dropped, while a null url with a title is kept, so "C"
        // moves up to index 1.
        runner->reply = QStringLiteral(
            "{\"summary\":\"S\",\"researchedAt\":\"2020-01-01T00:00:00Z\",\"links\":[{\"title\":\"A\",\"url\":\"https://a.example\"},"
            "{\"title\":\"\"},{\"title\":\"C\",\"url\":null}]}");
        r = doduvadiv::waitFor(researcher.research(hint("Orbit"), "ctx", "Sync"));
        QCOMPARE(r.links.size(), size_t(2));
        QCOMPARE(r.links[1].title, QStringLiteral("C"));
        QCOMPARE(r.researchedAt, now);

        // Both a blank reply and valid JSON without a summary count as empty, even though the
        // second one has details.
        for (const QString &empty : {QStringLiteral(" \n\t\n "), QStringLiteral("{\"details\":[\"x\"]}")}) {
            runner->reply = empty;
            try {
                doduvadiv::waitFor(researcher.research(hint("Orbit"), "ctx", "Sync"));
                QFAIL("no error");
            } catch (const APIError &e) {
                QCOMPARE(e.kind(), APIError::Kind::Empty);
            }
        }
        // The general variant asks in Fast mode, the other one in Workspace mode as checked above.
        HintResearcher general(runner, UserProfile(), true);
        runner->reply = QStringLiteral("fine");
        doduvadiv::waitFor(general.research(hint("Orbit"), "ctx", ""));
        QCOMPARE(runner->mode, std::optional<LLMMode>(LLMMode::Fast));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestRecaps)
#include "tst_recaps.moc"
