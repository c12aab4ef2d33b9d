// What a workspace learns from its meetings, and how it is looked up again.
#include "support/TestMain.h"
#include "base/Error.h"
#include "base/JSON.h"
#include "memory/LearnedMemory.h"
#include "records/MeetingRecord.h"
#include "support/TestEnv.h"

#include <QLocale>
#include <QTest>
#include <ctime>

using namespace doduvadiv;

namespace {
const char *kId = "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";

// The value is in UTC with a fixed year, so comparing it with a learned date does not depend on
// the machine's zone.
QDateTime utc(int month, int day, int hour = 9, int minute = 0) {
    return QDateTime(QDate(2025, month, day), QTime(hour, minute), Qt::UTC);
}

Hint hint(const QString &term, const QString &explanation, Hint::Status status,
          std::optional<QString> source = std::nullopt) {
    Hint h;
    h.id = JSON::newUUID();
    h.term = term;
    h.explanation = explanation;
    h.status = status;
    h.source = std::move(source);
    return h;
}

// The opener is built from the question, so the text of the learned fact can be predicted: "Who
// owns it?" gives "Who owns it? opener".
SuggestedAnswer answer(const QString &question, SuggestedAnswer::Status status,
                       std::optional<SuggestedAnswer::Addressee> to) {
    SuggestedAnswer a(JSON::newUUID(), question, question + QStringLiteral(" opener"), {}, {}, status, 0);
    a.askedTo = to;
    return a;
}

// Each call makes a new id, and a meeting is known by its id: two with the same title and start
// still count as different ones.
MeetingRecord meeting(const QString &title, const QDateTime &start) {
    MeetingRecord m;
    m.id = JSON::newUUID();
    m.title = title;
    m.app = QStringLiteral("zoom");
    m.startedAt = start;
    return m;
}

// A meeting exercising every rule of learning.
MeetingRecord planningMeeting() {
    MeetingRecord m = meeting(QStringLiteral("Planning"), utc(3, 4, 15, 30));
    using S = Hint::Status;
    // Carries both an explanation and a research summary; the summary is the one that becomes the
    // meaning.
    Hint cac = hint(QStringLiteral("CAC"), QStringLiteral("acquisition cost"), S::Ready, QStringLiteral("Wiki"));
    cac.research = HintResearch{};
    cac.research->summary = QStringLiteral("Customer acquisition cost, per quarter");
    // A hint is learned when it has a source or the status Workspace: "OKR" (still Checking) and
    // "KPI" are, "SLA" is not. Keys are lower-cased and lose punctuation, so "API" and "api," meet
    // under "api", and " ?! " ends up under the empty key.
    m.hints = {hint(QStringLiteral("API"), QStringLiteral("first meaning"), S::Ready, QStringLiteral("Notion")),
               hint(QStringLiteral("SLA"), QStringLiteral("not learned"), S::Ready),
               hint(QStringLiteral("OKR"), QStringLiteral("objectives"), S::Checking, QStringLiteral("Jira")),
               hint(QStringLiteral("api,"), QStringLiteral("later meaning"), S::Workspace),
               hint(QStringLiteral("KPI"), QStringLiteral("indicator"), S::Workspace),
               hint(QStringLiteral(" ?! "), QStringLiteral("only punctuation"), S::Workspace),
               cac};
    MeetingSummary s;
    s.keyPoints = {QStringLiteral("Launch moves to May"), QStringLiteral("Budget is fixed")};
    s.actionItems = {QStringLiteral("Ann: send the deck")};
    m.summary = s;
    using A = SuggestedAnswer::Addressee;
    // Ready answers addressed to You, or with no addressee set, become facts. The other five each
    // miss on one point: a Failed or Drafting status, or an addressee of Other, Everyone or
    // Unclear.
    m.answers = std::vector<SuggestedAnswer>{
        answer(QStringLiteral("When is the launch?"), SuggestedAnswer::Status::Ready, A::You),
        answer(QStringLiteral("Who owns it?"), SuggestedAnswer::Status::Ready, std::nullopt),
        answer(QStringLiteral("Failed one"), SuggestedAnswer::Status::Failed, A::You),
        answer(QStringLiteral("For Bob"), SuggestedAnswer::Status::Ready, A::Other),
        answer(QStringLiteral("For all"), SuggestedAnswer::Status::Ready, A::Everyone),
        answer(QStringLiteral("Unclear"), SuggestedAnswer::Status::Ready, A::Unclear),
        answer(QStringLiteral("Still drafting"), SuggestedAnswer::Status::Drafting, A::You)};
    // Ann Lee is listed twice, and people counts listings, not meetings: this one meeting gives
    // the name 2.
    m.attendees = {QStringLiteral("Ann Lee"), QStringLiteral("bob@example.com"), QStringLiteral("Ann Lee")};
    return m;
}

// Facts go in oldest first, one minute apart: withFacts(400) runs from "fact 0" at 09:00 to "fact
// 399" at 15:39 on the same day.
LearnedMemory withFacts(int n, const QDateTime &first = utc(1, 1)) {
    LearnedMemory m;
    for (int i = 0; i < n; ++i)
        m.facts.push_back({QStringLiteral("fact %1").arg(i), QStringLiteral("Old"), first.addSecs(i * 60)});
    return m;
}

QStringList texts(const std::vector<LearnedMemory::Fact> &facts) {
    QStringList out;
    for (const auto &f : facts)
        out << f.text;
    return out;
}
} // namespace

// Follows LearnedMemory through its life: learn() folds a meeting into terms, facts and people,
// forget() takes it out again, and remember() adds loose facts. relevantFacts(), digest() and
// glossary() read the result back. The tests build their own memories, so none depends on what
// another has learned.
class TestLearnedMemory : public QObject {
    Q_OBJECT
    test::TestEnv env;

private Q_SLOTS:
    void initTestCase() {
        // Dates render in the user's locale and zone: pin both.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        qputenv("TZ", "America/New_York");
        // Makes the C library read TZ again; a zone it had already cached would otherwise stay in
        // force.
        tzset();
    }

    // What toJson() writes must read back equal, and fromJson() throws on a wrong type or a
    // missing member instead of filling in a default.
    void memoryRoundTripAndStrictness() {
        LearnedMemory m;
        m.terms.insert("okr", {"OKR", "Objectives", "Notion", 2, QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC)});
        m.facts.push_back({"fact", "Sync", QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC)});
        m.people.insert("Ann Lee", 3);
        m.learnedMeetings.insert(kId);
        QCOMPARE(LearnedMemory::fromJson(m.toJson()), m);
        QJsonObject bad = m.toJson();
        // Counts of people are whole numbers: 1.5 is refused, not rounded.
        bad.insert("people", QJsonObject{{"Ann", 1.5}});
        QVERIFY_THROWS_EXCEPTION(DecodeError, LearnedMemory::fromJson(bad));
        bad = m.toJson();
        bad.remove("facts");
        QVERIFY_THROWS_EXCEPTION(DecodeError, LearnedMemory::fromJson(bad));
    }

    void learnTakesTermsFactsAndPeople() {
        const MeetingRecord m = planningMeeting();
        LearnedMemory memory;
        memory.learn(m);

        QCOMPARE(memory.learnedMeetings, QSet<QString>{m.id});
        // QMap keeps its keys sorted, so the empty key of " ?! " comes first. "sla" is absent, as
        // that hint had neither a source nor the status Workspace.
        QCOMPARE(memory.terms.keys(), (QStringList{"", "api", "cac", "kpi", "okr"}));
        const LearnedMemory::Term api = memory.terms.value("api");
        QCOMPARE(api.term, QStringLiteral("API"));             // display form of the first hint
        QCOMPARE(api.meaning, QStringLiteral("later meaning")); // meaning of the later one
        // The later hint names no source, so the known one stays and the meeting's title is not
        // used instead.
        QCOMPARE(api.source, QStringLiteral("Notion"));
        // Sightings are counted per hint, so one meeting with "API" and "api," gives 2.
        QCOMPARE(api.timesSeen, 2);
        QCOMPARE(api.lastSeen, m.startedAt);
        QCOMPARE(memory.terms.value("kpi").source, QStringLiteral("Planning")); // no source: the title
        QCOMPARE(memory.terms.value("okr").source, QStringLiteral("Jira"));     // checking, but with a source
        QCOMPARE(memory.terms.value("cac").meaning, QStringLiteral("Customer acquisition cost, per quarter"));
        QCOMPARE(memory.terms.value("").term, QStringLiteral(" ?! "));

        // Facts come in a fixed order: key points, action items, then answers. A key point is
        // stored as it is, the other two get wording of their own.
        QCOMPARE(texts(memory.facts),
                 (QStringList{"Launch moves to May", "Budget is fixed", "Action item: Ann: send the deck",
                              "Asked \"When is the launch?\"; suggested: When is the launch? opener",
                              "Asked \"Who owns it?\"; suggested: Who owns it? opener"}));
        for (const auto &f : memory.facts) {
            QCOMPARE(f.meeting, QStringLiteral("Planning"));
            QCOMPARE(f.date, m.startedAt);
        }
        QCOMPARE(memory.people, (QMap<QString, qint64>{{"Ann Lee", 2}, {"bob@example.com", 1}}));

        // Once per meeting: not even the attendee counts change again.
        const LearnedMemory once = memory;
        memory.learn(m);
        QCOMPARE(memory, once);
    }

    // Without a title, the name is made from the app: "zoom" gives "zoom call". It serves both as
    // the source of a term and as the label of a fact.
    void untitledMeetingsUseTheirDisplayTitle() {
        MeetingRecord m = meeting(QString(), utc(3, 4));
        m.hints = {hint(QStringLiteral("SLA"), QStringLiteral("service level"), Hint::Status::Workspace)};
        m.summary = MeetingSummary{};
        m.summary->keyPoints = {QStringLiteral("point")};
        LearnedMemory memory;
        memory.learn(m);
        QCOMPARE(memory.terms.value("sla").source, QStringLiteral("zoom call"));
        QCOMPARE(memory.facts.at(0).meeting, QStringLiteral("zoom call"));
    }

    // Forgetting subtracts what the meeting had added, and entries whose count reaches zero go.
    // Meanings are not rolled back, because a term holds just its latest one.
    void forgetUndoesOneMeeting() {
        const MeetingRecord a = planningMeeting();
        // Same title as the first meeting and one key point in common, but a week later: the date
        // alone tells the two "Budget is fixed" facts apart.
        MeetingRecord b = meeting(QStringLiteral("Planning"), utc(3, 11));
        b.hints = {hint(QStringLiteral("API"), QStringLiteral("third meaning"), Hint::Status::Workspace)};
        b.summary = MeetingSummary{};
        b.summary->keyPoints = {QStringLiteral("Budget is fixed")};
        b.attendees = {QStringLiteral("Ann Lee")};
        LearnedMemory memory;
        memory.learn(a);
        // Now "api" has 3 sightings (2 + 1), Ann Lee has 3 (2 + 1), and "Budget is fixed" is held
        // twice: learn(), unlike remember(), does not skip a text it already has.
        memory.learn(b);

        // A meeting never learned changes nothing, even with facts of its title and date.
        MeetingRecord stranger = a;
        stranger.id = JSON::newUUID();
        LearnedMemory before = memory;
        memory.forget(stranger);
        QCOMPARE(memory, before);

        memory.forget(a);
        QCOMPARE(memory.learnedMeetings, QSet<QString>{b.id});
        QCOMPARE(texts(memory.facts), QStringList{"Budget is fixed"});
        QCOMPARE(memory.facts.at(0).date, b.startedAt);
        QCOMPARE(memory.terms.keys(), QStringList{"api"}); // the others were seen once
        QCOMPARE(memory.terms.value("api").timesSeen, 1);
        QCOMPARE(memory.terms.value("api").meaning, QStringLiteral("third meaning")); // not restored
        QCOMPARE(memory.people, (QMap<QString, qint64>{{"Ann Lee", 1}}));

        // Forgotten, it can be learned again.
        memory.learn(a);
        QVERIFY(memory.learnedMeetings.contains(a.id));
        QCOMPARE(memory.terms.value("api").timesSeen, 3);
    }

    // learn() and remember() keep to the same limit by dropping facts from the front, where the
    // oldest are.
    void factsAreAWindowOfTheNewest() {
        LearnedMemory memory = withFacts(400);
        MeetingRecord m = meeting(QStringLiteral("Review"), utc(6, 1));
        m.summary = MeetingSummary{};
        m.summary->keyPoints = {"n1", "n2", "n3", "n4"};
        m.summary->actionItems = {"n5"};
        memory.learn(m);
        // 400 held and 5 learned make 405, so "fact 0" to "fact 4" are dropped and 400 remain.
        QCOMPARE(int(memory.facts.size()), LearnedMemory::maxFacts);
        QCOMPARE(memory.facts.front().text, QStringLiteral("fact 5"));
        QCOMPARE(texts(memory.facts).mid(395), (QStringList{"n1", "n2", "n3", "n4", "Action item: n5"}));

        memory.remember({"r1", "r2"}, QStringLiteral("Told to Ask"), utc(6, 2));
        QCOMPARE(int(memory.facts.size()), LearnedMemory::maxFacts);
        QCOMPARE(memory.facts.front().text, QStringLiteral("fact 7"));
        QCOMPARE(memory.facts.back().meeting, QStringLiteral("Told to Ask"));
    }

    void rememberSkipsWhatIsHeld() {
        LearnedMemory memory = withFacts(2);
        // "FACT 1" is skipped because "fact 1" was there before the call. The other four are
        // compared with that earlier state alone, and the empty text is stored too.
        memory.remember({"FACT 1", "New one", "New one", "", "new ONE"}, QStringLiteral("Daily review"), utc(5, 5));
        // Held texts are skipped in any case; the call's own texts are not compared with each other.
        QCOMPARE(texts(memory.facts), (QStringList{"fact 0", "fact 1", "New one", "New one", "", "new ONE"}));
        QCOMPARE(memory.facts.back().date, utc(5, 5));
        QCOMPARE(memory.facts.back().meeting, QStringLiteral("Daily review"));
    }

    // Words are lower-cased, split at punctuation, and kept from three characters on: "300" and
    // "été" stay, "Q3" and "re" go. Stop words such as "the" and "meeting" go too.
    void words_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("short words and stop words") << "The Q3 roadmap, re-planned!" << QStringList{"planned", "roadmap"};
        QTest::newRow("digits") << "300 budget items" << QStringList{"300", "budget", "items"};
        QTest::newRow("all stop words") << "What about the meeting they would have been in" << QStringList{};
        QTest::newRow("other scripts") << "Встреча: бюджет на 2025 — 予算会議" << QStringList{"2025", "бюджет", "встреча", "予算会議"};
        QTest::newRow("accents count as one") << "Café crème ÉTÉ" << QStringList{"café", "crème", "été"};
        QTest::newRow("empty") << "" << QStringList{};
    }
    void words() {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        QStringList got = LearnedMemory::words(text).values();
        got.sort();
        expected.sort();
        QCOMPARE(got, expected);
    }

    // Facts are ranked by how many of the query's keywords occur in their text or label, the newer
    // first when equal; facts without a match are left out.
    void relevantFactsRankByKeywords() {
        LearnedMemory memory;
        memory.facts = {{"Budget review for the launch", "Weekly sync", utc(3, 1)},
                        {"Launch date is May", "Planning", utc(3, 2)},
                        {"Unrelated note", "Launch budget", utc(2, 1)}, // matches through its label
                        {"Hiring plan", "Staff", utc(3, 5)},
                        {"Launch party", "Social", utc(3, 6)}};
        // The first two facts match both "launch" and "budget" (1 March before 1 February), the
        // next two match one (6 March before 2 March), and "Hiring plan" matches none.
        QCOMPARE(texts(memory.relevantFacts("launch budget?", 10)),
                 (QStringList{"Budget review for the launch", "Unrelated note", "Launch party", "Launch date is May"}));
        QCOMPARE(texts(memory.relevantFacts("launch budget?", 2)),
                 (QStringList{"Budget review for the launch", "Unrelated note"}));
        QCOMPARE(texts(memory.relevantFacts("launch", 0)), QStringList{});
        // No keywords in the query: the newest facts, newest (last added) first.
        QCOMPARE(texts(memory.relevantFacts("is it on?", 2)), (QStringList{"Launch party", "Hiring plan"}));
        QCOMPARE(int(memory.relevantFacts("", 50).size()), 5);
        // A query that has keywords but no match gives nothing; falling back to the newest facts
        // is for queries without keywords.
        QCOMPARE(texts(memory.relevantFacts("payroll", 5)), QStringList{});
    }

    void digestRendersLocalDates() {
        LearnedMemory memory;
        // 02:30 UTC on 5 March is still 4 March in New York.
        memory.facts = {{"Action item: send the deck", "Weekly sync", QDateTime(QDate(2025, 3, 5), QTime(2, 30), Qt::UTC)},
                        {"Deck has 12 slides", "Design review", utc(3, 10)}};
        // Both facts match "deck" once, so the newer one leads. Lines are joined by newlines, with
        // none at the end.
        QCOMPARE(memory.digest("deck", 5), QStringLiteral("- (Mar 10, Design review) Deck has 12 slides\n"
                                                          "- (Mar 4, Weekly sync) Action item: send the deck"));
        QCOMPARE(memory.digest("payroll", 5), QString());
        QCOMPARE(memory.digest("deck", 0), QString());
    }

    // Terms are ordered by lastSeen, not by how often they were seen: SLA with 2 sightings on 9
    // March comes before OKR with 3 on 1 March.
    void glossaryOfRecentTerms() {
        LearnedMemory memory;
        memory.terms.insert("okr", {"OKR", "Objectives", "Jira", 3, utc(3, 1)});
        memory.terms.insert("sla", {"SLA", "Service level", "Weekly sync", 2, utc(3, 9)});
        memory.terms.insert("cac", {"CAC", "Cost", "Wiki", 1, utc(2, 1)});
        const std::vector<GlossaryEntry> all = memory.glossary(10);
        QCOMPARE(int(all.size()), 3);
        QCOMPARE(all[0], GlossaryEntry("SLA", "Service level", QStringLiteral("Past meetings: Weekly sync"), false));
        QCOMPARE(all[1], GlossaryEntry("OKR", "Objectives", QStringLiteral("Past meetings: Jira"), true));
        QCOMPARE(all[2].term, QStringLiteral("CAC"));
        QCOMPARE(int(memory.glossary(1).size()), 1);
        QVERIFY(memory.glossary(0).empty());
    }
};

// The Q_OBJECT class is defined in a .cpp file, so its generated .moc file has to be included
// below; without it the meta-object code would be missing.
DODUVADIV_TEST_GUILESS_MAIN(TestLearnedMemory)
#include "tst_learnedmemory.moc"
