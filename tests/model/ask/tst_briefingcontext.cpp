// Which meeting an Ask question is about, the briefing and told notes that
// reach the prompt, and the told notes of the live meeting's answer cards:
// the rules on plain inputs, then the road through the model with the data
// folder's "told.json" and "briefings.json".
#include "support/TestMain.h"
#include "support/AfterCallRig.h"
#include "support/AnswersRig.h"

#include "base/JSON.h"
#include "briefing/ToldContext.h"
#include "records/JSONListStore.h"
#include "records/SampleMeeting.h"

#include <QDir>
#include <QLocale>
#include <QTest>

using namespace doduvadiv;
using test::AnswersRig;
using test::Reply;
using Role = ChatLine::Role;

namespace {
// Fixture times hang off this fixed UTC instant: events start here, told notes date from two days
// before, user lines from one day before. The expected text "Mar 4, 2026, 9:30 AM" in
// briefingForAsk depends on it.
const QDateTime kStart(QDate(2026, 3, 4), QTime(9, 30), Qt::UTC);

// Events built here all run from 9:30 to 10:00, so two of them overlap unless the caller shifts
// one, as prepFocus does.
UpcomingMeeting calendarEvent(const QString &id, const QString &title, const QStringList &attendees = {}) {
    UpcomingMeeting m;
    m.id = id;
    m.title = title;
    m.start = kStart;
    m.end = kStart.addSecs(1800);
    m.attendees = attendees;
    return m;
}
// `minute` is added to a base two days before kStart: minute 2 gives a note 60 seconds later than
// minute 1. The conversation id is what toldAbout compares when it leaves a conversation out.
ToldNote told(const QString &conversation, const QString &text, int minute = 0) {
    return ToldNote{JSON::newUUID(), conversation, text, kStart.addDays(-2).addSecs(60 * minute)};
}
ChatLine userLine(const QString &text) {
    return ChatLine(JSON::newUUID(), Role::User, text, kStart.addDays(-1), std::nullopt);
}

// One context of a real app model on the inputs the test sets: the told
// notes in "told.json", the briefings, the calendar's meetings and the
// meeting under way, at the calendar meetings' start.
struct Inputs {
    // The fields down to `inProgress` are set by the test before make(); changing them afterwards
    // has no effect on the model already built.
    std::vector<ToldNote> notes;
    std::vector<MeetingBriefing> briefings;
    std::vector<UpcomingMeeting> upcoming;
    std::optional<MeetingRecord> current;
    std::optional<UpcomingMeeting> inProgress;
    // Holds the rig behind the context that make() returns by reference. Keep the Inputs alive
    // while using that context; a second make() replaces the rig, so an earlier reference must not
    // be used any more.
    std::unique_ptr<test::AfterCallRig> rig;

    // The notes go to disk before build(), so the file is in place whenever the model first reads
    // it. Briefings, calendar and live meeting need an existing model and are therefore handed
    // over after build().
    const BriefingContext &make() {
        rig = std::make_unique<test::AfterCallRig>(kStart);
        // The store writes its file into this folder, so the folder has to exist first; mkpath
        // also succeeds when it is already there.
        QDir().mkpath(rig->env.root());
        JSONListStore<ToldNote>::onFile(rig->env.path(QStringLiteral("told.json"))).save(notes);
        AppModel &model = rig->build();
        model.briefings()->setBriefings(briefings);
        // Works on a copy, so `upcoming` stays as the test set it while the meeting in progress is
        // added as one more calendar entry.
        std::vector<UpcomingMeeting> calendar = upcoming;
        if (inProgress)
            calendar.push_back(*inProgress);
        rig->show(calendar);
        // `current` serves as a template: its app goes to begin(), its title and attendees are
        // edited into the record that begin() started. Its id and start time don't reach the
        // model.
        if (current) {
            model.live()->begin(current->app, false, false);
            model.live()->editCurrent([this](MeetingRecord &m) {
                m.title = current->title;
                m.attendees = current->attendees;
            });
        }
        return *model.briefingContext();
    }
    // The calendar's id of a meeting given by its own.
    QString id(const QString &given) const { return rig->id(given); }
};

// The app decides how the meeting is treated: toldForCards passes SampleMeeting::app to get the
// sample, while the default stands for an ordinary call.
MeetingRecord live(const QString &title, const QStringList &attendees, const QString &app = "zoom") {
    return MeetingRecord(JSON::newUUID(), title, app, kStart, std::nullopt, attendees, {}, {}, std::nullopt,
                         std::nullopt);
}
} // namespace

// Tests on Inputs call one BriefingContext method directly and compare its result. The last two go
// through AnswersRig instead: they save the data files, build the model, and look at the prompt
// that was sent or at the text offered to the cards.
class TestBriefingContext : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the first test. Locale and time zone are pinned because
    // briefingForAsk compares a formatted date letter by letter; another locale would change the
    // month name or the clock, another zone the hour.
    void initTestCase() {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        qputenv("TZ", "UTC");
        // Makes the C library read the TZ variable just set, in case it had already taken up the
        // machine's own zone.
        tzset();
    }

    // A row with `none` set expects no value at all from prepFocus, which differs from an empty
    // set of words.
    void prepFocus_data() {
        QTest::addColumn<QString>("question");
        QTest::addColumn<bool>("withEvent");
        QTest::addColumn<QStringList>("upcoming"); // titles, in order
        QTest::addColumn<QStringList>("contains");
        QTest::addColumn<QStringList>("absent");
        QTest::addColumn<bool>("none");
        // The words come from the given event: two from the title "Globex renewal", "stone" from
        // the attendee Bea Stone. The question itself contains none of them.
        QTest::newRow("event given, not a prep request")
            << "what's new?" << true << QStringList{} << QStringList{"globex", "renewal", "stone"} << QStringList{}
            << false;
        // Acme is in both the question and a calendar title, yet there is no focus, because the
        // question doesn't ask for preparation.
        QTest::newRow("no event, not a prep request") << "what did Acme say?" << false
                                                      << QStringList{"Acme renewal"} << QStringList{} << QStringList{}
                                                      << true;
        // Two titles name Acme and the earlier one wins: "renewal" is in the focus, "pricing" is
        // not, although the later title has the name twice.
        QTest::newRow("prep naming a customer, meeting found")
            << "prep me for Acme" << false << QStringList{"Board update", "Acme renewal", "Acme pricing with Acme"}
            << QStringList{"acme", "renewal", "stone"} << QStringList{"pricing", "board"} << false;
        // With no calendar title naming Acme, the focus falls back to the question's own word and
        // takes nothing from the unrelated board meeting.
        QTest::newRow("prep naming a customer, no meeting")
            << "prep me for Acme" << false << QStringList{"Board update"} << QStringList{"acme"}
            << QStringList{"board"} << false;
        // Nothing usable is left of "the call", so the result is no focus, even though this is a
        // preparation request.
        QTest::newRow("prep with only short or generic words")
            << "prep me for the call" << false << QStringList{"Board update"} << QStringList{} << QStringList{}
            << true;
    }
    void prepFocus() {
        QFETCH(QString, question);
        QFETCH(bool, withEvent);
        QFETCH(QStringList, upcoming);
        QFETCH(QStringList, contains);
        QFETCH(QStringList, absent);
        QFETCH(bool, none);
        Inputs in;
        // A minute apart, in the order given: the calendar lists them so.
        for (const QString &title : upcoming) {
            UpcomingMeeting m = calendarEvent(JSON::newUUID(), title, {QStringLiteral("Bea Stone <bea@example.test>")});
            // The size is read before push_back, so the three titles of the Acme row start 0, 60
            // and 120 seconds after kStart.
            m.start = m.start.addSecs(60 * qint64(in.upcoming.size()));
            in.upcoming.push_back(m);
        }
        const BriefingContext &context = in.make();
        std::optional<UpcomingMeeting> given;
        if (withEvent)
            given = calendarEvent(QStringLiteral("e1"), QStringLiteral("Globex renewal"),
                          {QStringLiteral("Bea Stone <bea@example.test>")});
        const std::optional<QSet<QString>> focus = context.prepFocus(question, given, {});
        QCOMPARE(!focus.has_value(), none);
        // Both loops dereference `focus`, so a row with `none` set must leave `contains` and
        // `absent` empty.
        for (const QString &word : contains)
            QVERIFY2(focus->contains(word), qPrintable(word));
        for (const QString &word : absent)
            QVERIFY2(!focus->contains(word), qPrintable(word));
    }

    void meetingAsked() {
        Inputs in;
        // The two titles share no word, so a match can point to one meeting only.
        in.upcoming = {calendarEvent(QStringLiteral("a"), QStringLiteral("Acme renewal pricing")),
                       calendarEvent(QStringLiteral("b"), QStringLiteral("Globex onboarding plan"))};
        const BriefingContext &context = in.make();
        // An explicit event wins without looking at the question.
        const UpcomingMeeting given = calendarEvent(QStringLiteral("x"), QStringLiteral("Unlisted"));
        // The question repeats the title of meeting "a" word for word, and still the given event
        // comes back.
        QCOMPARE(context.meetingAsked(QStringLiteral("Acme renewal pricing?"), given, {})->id, QStringLiteral("x"));
        // The question names nothing; the conversation's first message does.
        const std::vector<ChatLine> history{userLine(QStringLiteral("Globex onboarding plan: who comes?")),
                                            userLine(QStringLiteral("Acme renewal pricing"))};
        // The later message would lead to "a"; getting "b" shows that the first one counts. The id
        // goes through in.id() because the calendar uses ids of its own.
        QCOMPARE(context.meetingAsked(QStringLiteral("and then?"), std::nullopt, history)->id, in.id("b"));
        QVERIFY(!context.meetingAsked(QStringLiteral("and then?"), std::nullopt, {}));
        // One shared word is not enough outside a preparation request.
        QVERIFY(!context.meetingAsked(QStringLiteral("Acme news?"), std::nullopt, {}));
        // The same single word that failed above is enough here, since "prep me" makes it a
        // preparation request.
        QCOMPARE(context.meetingAsked(QStringLiteral("prep me for Acme"), std::nullopt, {})->id, in.id("a"));
    }

    void briefingForAsk_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("points"); // characters of talking points; -1 none
        QTest::addColumn<QStringList>("parts");
        QTest::newRow("nothing written") << "" << -1 << QStringList{};
        // Zero assigns an empty string where -1 leaves the field untouched; both must give the
        // same empty result.
        QTest::newRow("empty points, empty text") << "" << 0 << QStringList{};
        QTest::newRow("text only") << "Bea runs procurement." << -1
                                   << QStringList{"Briefing:\nBea runs procurement."};
        // Talking points of 20,000 characters are cut to 12,000, and the briefing text still
        // follows in full.
        QTest::newRow("long points first") << "Bea runs procurement." << 20'000
                                           << QStringList{"Talking points:\n" + QString(12'000, QLatin1Char('p')),
                                                          "Briefing:\nBea runs procurement."};
    }
    void briefingForAsk() {
        QFETCH(QString, text);
        QFETCH(int, points);
        QFETCH(QStringList, parts);
        Inputs in;
        const UpcomingMeeting e = calendarEvent(QStringLiteral("e1"), QStringLiteral("Acme renewal"));
        MeetingBriefing b(QStringLiteral("e1"), e.title, e.start, {}, text, kStart.addDays(-1), false);
        if (points >= 0)
            b.talkingPoints = QString(points, QLatin1Char('p'));
        in.briefings = {b};
        const BriefingContext &context = in.make();
        const QString header = QStringLiteral(
            "BRIEFING ALREADY WRITTEN FOR \"Acme renewal\" (Mar 4, 2026, 9:30 AM); it is the most complete prep: "
            "build on all of it, keep its facts, citations and links, and add only what's new:");
        // Header and parts are joined by blank lines. Without parts the whole result is empty, so
        // a header never stands alone.
        QCOMPARE(context.briefingForAsk(e), parts.isEmpty() ? QString() : (QStringList{header} + parts).join("\n\n"));
        QCOMPARE(context.briefingForAsk(std::nullopt), QString());
        // Same title and start but another id finds nothing: the briefing is looked up by id.
        QCOMPARE(context.briefingForAsk(calendarEvent(QStringLiteral("other"), e.title)), QString());
    }

    void toldForCards_data() {
        QTest::addColumn<QString>("meeting"); // "none", "sample", or a title
        QTest::addColumn<bool>("attendees");
        QTest::addColumn<bool>("inProgress");
        QTest::addColumn<bool>("found");
        // `attendees` has no effect here, as no live meeting is created.
        QTest::newRow("no live meeting") << "none" << true << false << false;
        // Title and attendee would both match the first note; the sample's app alone keeps the
        // notes out.
        QTest::newRow("the sample") << "sample" << true << false << false;
        QTest::newRow("nothing matches") << "Board update" << false << false << false;
        QTest::newRow("by its title") << "Acme renewal" << false << false << true;
        QTest::newRow("by its attendees") << "Weekly sync" << true << false << true;
        // The live meeting has no attendees of its own, so Zoltan can only come from the calendar
        // meeting in progress.
        QTest::newRow("attendees of the calendar meeting now") << "Weekly sync" << false << true << true;
    }
    void toldForCards() {
        QFETCH(QString, meeting);
        QFETCH(bool, attendees);
        QFETCH(bool, inProgress);
        QFETCH(bool, found);
        Inputs in;
        in.notes = {told(JSON::newUUID(), QStringLiteral("Acme wants a three-year deal; Zoltan Quist signs.")),
                    told(JSON::newUUID(), QStringLiteral("My dentist moved to Tuesday."))};
        const QStringList people{QStringLiteral("Zoltan Quist <zq@example.test>")};
        if (meeting == QLatin1String("sample"))
            in.current = live(QStringLiteral("Acme renewal"), people, SampleMeeting::app);
        else if (meeting != QLatin1String("none"))
            in.current = live(meeting, attendees ? people : QStringList{});
        if (inProgress)
            in.inProgress = calendarEvent(QStringLiteral("now"), QStringLiteral("Weekly sync"), people);
        const std::optional<QString> text = in.make().toldForCards();
        QCOMPARE(text.has_value(), found);
        if (found) {
            QVERIFY(text->contains(QStringLiteral("three-year deal")));
            QVERIFY(!text->contains(QStringLiteral("dentist")));
            // The expected text is built with the same ToldContext functions, so this checks the
            // words, budget and title that were passed, not the wording. Both words hit the same
            // note, which lets one list serve every row with a match.
            QCOMPARE(*text, *ToldContext::forCards(
                                ToldContext::relevant({QStringLiteral("acme"), QStringLiteral("zoltan")}, in.notes,
                                                      BriefingContext::cardsBudget),
                                in.current->title));
        }
    }

    void toldAboutLeavesOutThisConversation() {
        Inputs in;
        const QString here = JSON::newUUID();
        // Both notes name Acme, so only the conversation id can explain why one is missing.
        in.notes = {told(here, QStringLiteral("Acme asked for a discount."), 1),
                    told(JSON::newUUID(), QStringLiteral("Acme's CFO is Bea Stone."), 2)};
        const QString text = in.make().toldAbout({QStringLiteral("acme")}, here, 14'000);
        QVERIFY(text.contains(QStringLiteral("Bea Stone")));
        QVERIFY(!text.contains(QStringLiteral("discount")));
    }

    // Through the model: a question asked for a calendar meeting carries its
    // briefing and what other conversations told about it.
    void askForAnEventCarriesItsBriefingAndToldNotes() {
        AnswersRig rig;
        rig.withCompatibleProvider();
        UpcomingMeeting acme = calendarEvent(QStringLiteral("evt-1"), QStringLiteral("Acme renewal"),
                                             {QStringLiteral("Bea Stone <bea@example.test>")});
        // Briefings of meetings long past are not loaded.
        acme.start = QDateTime::currentDateTimeUtc().addDays(1);
        // The end has to move along with the start, or the event could end before it begins.
        acme.end = acme.start.addSecs(1800);
        MeetingBriefing b(acme.id, acme.title, acme.start, acme.attendees, QStringLiteral("Bea runs procurement."),
                          kStart.addDays(-1), false);
        b.talkingPoints = QStringLiteral("Open with the pilot results.");
        JSONListStore<MeetingBriefing>::onFile(rig.env().path(QStringLiteral("briefings.json"))).save({b});
        JSONListStore<ToldNote>::onFile(rig.env().path(QStringLiteral("told.json")))
            .save({told(JSON::newUUID(), QStringLiteral("Acme wants a three-year deal."))});
        rig.fast->state->stream.push_back(Reply::ok(QStringLiteral("Lead with the pilot.")));
        AppModel &model = rig.build();
        // The question names no meeting; the event in the last argument is the sole link to Acme.
        model.askPipeline()->ask(QStringLiteral("What should I open with?"), std::nullopt, false, {}, false, acme);
        // ask() returns before the answer is complete, so the test waits up to 15 seconds for the
        // chat to finish.
        QVERIFY(QTest::qWaitFor([&] { return !model.askChat()->chatting(); }, 15000));
        // value(0) gives an empty string when no prompt was sent, so the checks below fail
        // normally instead of reading past the end.
        const QString prompt = rig.fast->state->streamPrompts.value(0);
        QVERIFY(prompt.contains(QStringLiteral("BRIEFING ALREADY WRITTEN FOR \"Acme renewal\"")));
        QVERIFY(prompt.contains(QStringLiteral("Open with the pilot results.")));
        QVERIFY(prompt.contains(QStringLiteral("Acme wants a three-year deal.")));
        QCOMPARE(model.askChat()->chat().back().text, QStringLiteral("Lead with the pilot."));
    }

    void liveMeetingCardsGetToldNotes() {
        AnswersRig rig;
        JSONListStore<ToldNote>::onFile(rig.env().path(QStringLiteral("told.json")))
            .save({told(JSON::newUUID(), QStringLiteral("Acme wants a three-year deal."))});
        AppModel &model = rig.build();
        // The matching note is already saved, but without a live meeting there is nothing to
        // relate it to.
        QVERIFY(!model.meetingContext()->toldForCards());
        model.live()->begin(QStringLiteral("zoom"), false, false);
        // The title is what links the meeting to the note; begin() was given just the app.
        model.live()->editCurrent([](MeetingRecord &m) { m.title = QStringLiteral("Acme renewal"); });
        const std::optional<QString> text = model.meetingContext()->toldForCards();
        QVERIFY(text);
        QVERIFY(text->contains(QStringLiteral("three-year deal")));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestBriefingContext)
#include "tst_briefingcontext.moc"
