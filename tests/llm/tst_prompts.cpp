/*
 * Checks the prompts assembled from a user profile, a context pack and meeting text. Apart from
 * one full comparison for translate(), the tests look for fragments, so they pin placeholders,
 * length limits and formatting while leaving other wording free. profile() and pack() supply small
 * inputs that each test extends as needed. Limits are tested by passing more than fits and
 * checking the last item kept and the first one dropped.
 */
#include "support/TestMain.h"
#include "base/Clock.h"
#include "llm/Prompts.h"
#include "support/TestEnv.h"

#include <QtTest>

using namespace doduvadiv;

namespace {
// Leaves emails and known terms empty, which the prompts show as "unknown" and "none recorded";
// spotLists() fills them in itself.
UserProfile profile(const QString &name, const QString &role = QString())
{
    return UserProfile(name, role, {}, std::nullopt);
}
ContextPack pack(std::vector<GlossaryEntry> glossary = {})
{
    ContextPack p;
    p.meetingTitle = QStringLiteral("Weekly sync");
    p.attendees = QStringList{"Ana", "Bo"};
    p.summary = QString();
    p.glossary = std::move(glossary);
    return p;
}
} // namespace

class TestPrompts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void emptyNamePlaceholders()
    {
        test::TestEnv env;
        const UserProfile nobody = profile(QString());
        QVERIFY(Prompts::spot("", "new", pack(), nobody, {}).contains("\nName: unknown\nRole: unknown\nWork email domain: unknown\n"
                                                                          "Terms they already know: none recorded\n"));
        QVERIFY(Prompts::detectQuestion("", "x", nobody).startsWith("You listen to a live meeting for the user.\n"));
        QVERIFY(Prompts::detectQuestion("", "x", nobody).contains("- \"you\": the user, clearly the one being handed the floor.\n"));
        QVERIFY(Prompts::answer("q", "", "", pack(), nobody, false, "", {}).startsWith("The user was just asked"));
        QVERIFY(Prompts::lookup("t", "c", nobody).contains("\nThe user is the current user.\n\n"));
        QVERIFY(Prompts::contextPack(std::nullopt, nobody).contains(".\nThe user is the current user.\n\nUse only"));
        QVERIFY(Prompts::coaching("T", "tx", nobody, {}, "").startsWith("You coach the user on how"));
        QVERIFY(Prompts::document("r", "document", "ctx", nobody).startsWith("Create a document for the user that they"));
        QVERIFY(Prompts::myWork("M", {}, nobody, std::nullopt).startsWith("the user has a meeting soon: M.\n"));
    }

    void spotLists()
    {
        UserProfile p = profile("Dana Reyes", "PM");
        // Padding to three digits makes alphabetical order equal numeric order. The prompt lists
        // 200 of the 250 terms, so t199 is the last one and t200 must be missing.
        for (int i = 0; i < 250; ++i)
            p.knownTerms.insert(QStringLiteral("t%1").arg(i, 3, 10, QLatin1Char('0')));
        // Two addresses share a domain, which is listed once. An entry without an @ is used whole,
        // and "@@" contributes nothing, leaving "acme.example, noat".
        p.emails = QSet<QString>{"dana@acme.example", "d.r@acme.example", "noat", "@@"};
        const QString text = Prompts::spot("", "new", pack({GlossaryEntry("Orbit", "the billing rewrite", QString("Slack"), true)}), p, {"A", "B"});
        QVERIFY(text.contains("\nWork email domain: acme.example, noat\n"));
        QVERIFY(text.contains("- Orbit: the billing rewrite [user already knows] (Slack )"));
        QVERIFY(text.contains("t000, t001"));
        QVERIFY(text.contains("t199\n"));
        QVERIFY(!text.contains("t200"));
        QVERIFY(text.contains("Already explained in this meeting (never repeat): A, B"));
        // The earlier transcript was passed as an empty string, so a marker takes its place.
        QVERIFY(text.contains("TRANSCRIPT (earlier, for context only)\n(start of meeting)"));
        QVERIFY(text.endsWith("Reply [] if nothing qualifies."));
    }

    void detectQuestionFirstName()
    {
        // The opening line uses the full name and role, while the part about being addressed uses
        // the first name, as that is what people say aloud.
        const QString text = Prompts::detectQuestion("before", "now", profile("Dana Reyes", "PM"));
        QVERIFY(text.startsWith("You listen to a live meeting for Dana Reyes (PM).\n"));
        QVERIFY(text.contains("the user, addressed as Dana or clearly the one being handed the floor."));
        QVERIFY(text.endsWith("false if it's about the user personally (experience, style, opinions)."));
    }

    void answerLimits()
    {
        std::vector<GlossaryEntry> glossary;
        // Each input overshoots its limit. The glossary keeps its first 25 entries, T0 to T24,
        // whereas the cards already shown keep their last 24, so card6 is the first to remain out
        // of 30.
        for (int i = 0; i < 30; ++i)
            glossary.emplace_back(QStringLiteral("T%1").arg(i), QStringLiteral("m"), std::nullopt, false);
        QStringList shown;
        for (int i = 0; i < 30; ++i)
            shown << QStringLiteral("card%1").arg(i);
        const QString background = QString(20000, QLatin1Char('b'));
        // Two different halves reveal which end is kept: only the last 2500 characters survive, so
        // the label is followed directly by y.
        const QString said = QString(2500, QLatin1Char('x')) + QString(2500, QLatin1Char('y'));
        const QString text = Prompts::answer("Q?", said, background, pack(glossary), profile("Dana", "PM"), true, "", shown);
        QVERIFY(text.startsWith("Dana, PM, was just asked"));
        QVERIFY(text.contains("- T24: m\n"));
        QVERIFY(!text.contains("- T25"));
        QVERIFY(!text.contains("- card5\n"));
        QVERIFY(text.contains("- card6\n"));
        QVERIFY(text.contains(QString(12000, QLatin1Char('b')) + "\n"));
        // Together with the check above this fixes the background at exactly 12000 characters; one
        // more would match here.
        QVERIFY(!text.contains(QString(12001, QLatin1Char('b'))));
        QVERIFY(text.contains("WHAT WAS JUST SAID: " + QString(2500, QLatin1Char('y')) + "\n"));
        QVERIFY(!text.contains("WHAT DODUVADIV ALREADY KNOWS"));
        QVERIFY(!text.contains("JOB INTERVIEW"));
        QVERIFY(text.contains("Search their work tools"));
        QVERIFY(text.endsWith("would add something important}"));
        // With the flag false, the prompt includes what is already known instead of asking for a
        // search of work tools. The interview section appears because the note is passed in.
        const QString interview = Prompts::answer("Q?", "", "", pack(), profile("Dana"), false,
                                                  "Note: this is a job interview and the user is the candidate.", {});
        QVERIFY(interview.contains("WHAT DODUVADIV ALREADY KNOWS"));
        QVERIFY(interview.contains("JOB INTERVIEW: the user is the candidate"));
    }

    void smallBuilders()
    {
        test::TestEnv env;
        // The briefing prompt prints the current time as builtAt, so the clock is fixed before the
        // prompt is built to make that text predictable.
        Clock::setShared(std::make_shared<ManualClock>(QDateTime(QDate(2026, 3, 4), QTime(9, 30, 5), Qt::UTC)));
        // Quotes inside the title go into the prompt unchanged, without escaping.
        const QString pack1 = Prompts::contextPack(QStringLiteral("Say \"hi\""), profile("Dana", "PM"));
        QVERIFY(pack1.startsWith("Build a short briefing so an assistant can explain jargon during the meeting titled \"Say \"hi\"\".\n"
                                 "The user is Dana, PM.\n"));
        QVERIFY(pack1.contains("\"builtAt\":\"2026-03-04T09:30:05Z\"}\nGlossary:"));
        QVERIFY(Prompts::contextPack(std::nullopt, profile("D")).contains("the Google Calendar event happening right now"));

        QVERIFY(Prompts::document("r", "presentation", "c", profile("D")).endsWith("3-5 short bullets."));
        QVERIFY(Prompts::document("r", "canvas", "c", profile("D")).endsWith("No preamble or sign-off."));

        QStringList terms;
        // Descending input shows that the caller's order is kept and not sorted. The first 60 of
        // 100 terms remain, k99 down to k40.
        for (int i = 99; i >= 0; --i)
            terms << QStringLiteral("k%1").arg(i);
        const QString fix = Prompts::fixTranscription("sel", "the sentence", "M", terms);
        QVERIFY(fix.contains("Known terms from the user's work: k99, k98"));
        QVERIFY(fix.contains("k40\n\nWhat was"));
        QVERIFY(Prompts::fixTranscription("s", "x", "M", {}).contains("work: none\n"));

        QStringList people;
        // Twelve people are passed and the first eight are named.
        for (int i = 1; i <= 12; ++i)
            people << QStringLiteral("P%1").arg(i);
        QVERIFY(Prompts::myWork("Plan", people, profile("Dana"), QString("d@x.example"))
                    .startsWith("Dana (d@x.example) has a meeting soon: Plan with P1, P2, P3, P4, P5, P6, P7, P8.\n"));

        QCOMPARE(Prompts::translate("Hallo", "English"),
                 QStringLiteral("Translate the text below into English. Keep names, product terms, code and numbers as they "
                                "are.\nReply with only the translation, no notes.\n\nTEXT\nHallo"));

        // New York is five hours behind UTC on this day, so 23:00 has to appear as 04:00Z on the
        // following day. Printing the local time unconverted would fail.
        const QDateTime from(QDate(2026, 3, 4), QTime(23, 0), QTimeZone("America/New_York"));
        const QString events = Prompts::upcomingEvents(from, from.addSecs(3600));
        QVERIFY(events.contains("events between 2026-03-05T04:00:00Z and\n2026-03-05T05:00:00Z. Skip"));
    }

    void deadlines()
    {
        // The field is a fragment to be placed inside a larger JSON object, so it starts with its
        // key and has no outer braces.
        QVERIFY(Prompts::deadlineField().startsWith("\"deadlines\":[{\"what\":"));
        QVERIFY(Prompts::deadlineField().endsWith("or empty\"}]"));
        // Building the time as local makes the expected weekday hold in whatever zone the machine
        // runs, provided the rules print the local day.
        const QDateTime noonLocal(QDate(2026, 3, 4), QTime(12, 0), Qt::LocalTime);
        const QString rules = Prompts::deadlineRules(noonLocal);
        QVERIFY(rules.contains("The meeting was on Wednesday 2026-03-04; turn \"Friday\""));
        QVERIFY(rules.endsWith("empty list if there are none."));
    }

    void coachingSuggested()
    {
        // A suggestion is folded into one line: the question, an arrow, the answer, then its
        // points joined by semicolons, giving "Status? → On track a; b".
        SuggestedAnswer s("ID", "Status?", "On track", {"a", "b"}, {}, SuggestedAnswer::Status{}, 0);
        const QString text = Prompts::coaching("Review", "00:01 You: hi", profile("Dana", "PM"), {s}, "Resume text");
        QVERIFY(text.startsWith("You coach Dana (PM) on how they answered questions in a meeting.\nMeeting: Review\n"));
        QVERIFY(text.contains("\"You\" lines are Dana's microphone;"));
        QVERIFY(text.contains("Answers Doduvadiv suggested during the call:\n- Status? → On track a; b\n\nAbout the user (résumé/notes):\nResume text\n"));
        QVERIFY(text.endsWith("Empty list and no \"overall\" if no question was aimed at the user."));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestPrompts)
#include "tst_prompts.moc"
