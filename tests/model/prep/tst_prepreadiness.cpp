// The rules of the Prep page's meeting cards: which meetings are listed, the
// readiness line and its colour, the controls and the last round's lookup.
#include "support/TestMain.h"
#include "model/prep/PrepReadiness.h"

#include <QTest>

using namespace doduvadiv;

// QTest::addColumn and QFETCH pass values through Qt's meta-type system, so each column type that
// Qt does not know itself needs a declaration. The macro specialises a global template, so it has
// to stay outside the namespaces and ahead of the first use as a column.
Q_DECLARE_METATYPE(doduvadiv::PrepReadiness::Tone)
Q_DECLARE_METATYPE(doduvadiv::PrepReadiness::Controls)
Q_DECLARE_METATYPE(std::optional<doduvadiv::MeetingBriefing>)
Q_DECLARE_METATYPE(std::optional<doduvadiv::Quiz::Round>)
Q_DECLARE_METATYPE(std::vector<doduvadiv::UpcomingMeeting>)

namespace tst_prepreadiness {

using namespace doduvadiv::PrepReadiness;

// Every time in the cases is an offset from this fixed instant, which is also passed in as the
// current time. The results therefore don't depend on when the tests run.
const QDateTime now(QDate(2026, 12, 14), QTime(12, 0), Qt::UTC);

// Offsets are minutes from now, and a negative one means the meeting has begun: meeting("now",
// -10, 30) runs from 11:50 to 12:20. The title repeats the id.
UpcomingMeeting meeting(const QString &id, qint64 startMinutes, qint64 minutes = 30) {
    UpcomingMeeting m;
    m.id = id;
    m.title = id;
    m.start = now.addSecs(startMinutes * 60);
    m.end = m.start.addSecs(minutes * 60);
    return m;
}

// The first right answers are marked correct and the rest wrong, so round(2, 3) gives right,
// right, wrong. A count of 0 skips the loop and gives a round without answers. The eventID is what
// the lookup of the last round matches on.
Quiz::Round round(int right, int count, const QString &eventID = QStringLiteral("E1")) {
    std::vector<Quiz::Answer> answers;
    for (int i = 0; i < count; ++i) {
        Quiz::Answer a;
        a.key = QString::number(i);
        a.term = a.key;
        a.right = i < right;
        answers.push_back(a);
    }
    return Quiz::Round(now, Quiz::Mode::Mixed, std::move(answers), eventID, QStringLiteral("Sync"));
}

// Leaves the talking points, the quiz and the deck id unset; cases that need them add them to a
// copy. By default its id equals that of the meetings built as "E1".
MeetingBriefing briefing(const QString &id = QStringLiteral("E1")) {
    return MeetingBriefing(id, QStringLiteral("Sync"), now.addSecs(3600), {}, QStringLiteral("- Bring the numbers"), now,
                           false);
}

// Reducing the meetings to their ids lets one comparison check both which are listed and in what
// order.
QStringList ids(const std::vector<UpcomingMeeting> &list) {
    QStringList out;
    for (const UpcomingMeeting &m : list)
        out << m.id;
    return out;
}

// Qt Test runs a slot once for each row of the matching _data slot. The class has no fields, so a
// row can't leave state behind in it for the next.
class TestPrepReadiness : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void upcoming_data() {
        QTest::addColumn<std::vector<UpcomingMeeting>>("meetings");
        QTest::addColumn<QStringList>("listed");
        // "now" ends at 12:20 and stays. "over" ran from 11:29 to 11:59 and drops out. "edge"
        // starts 2880 minutes ahead, exactly 48 hours, and is out, while "inside" at 2879 minutes
        // is in: the start must lie strictly before the limit.
        QTest::newRow("under way, ended, exactly 48 h, just inside")
            << std::vector<UpcomingMeeting>{meeting("now", -10, 30), meeting("over", -31, 30), meeting("edge", 48 * 60),
                                            meeting("inside", 48 * 60 - 1)}
            << QStringList{"now", "inside"};
        // Runs from 11:30 to 12:00, so its end equals now. A meeting is listed only while its end
        // is still ahead.
        QTest::newRow("ending right now is over") << std::vector<UpcomingMeeting>{meeting("ends", -30, 30)} << QStringList{};
        // By start the order is a 30, b 60, c 60, d 120, e 300, f 600, and the cap of four cuts e
        // and f. As b and c start together, the sort has to be stable to keep b first.
        QTest::newRow("six: the four earliest, ties keep their order")
            << std::vector<UpcomingMeeting>{meeting("f", 600), meeting("b", 60), meeting("c", 60), meeting("a", 30),
                                            meeting("e", 300), meeting("d", 120)}
            << QStringList{"a", "b", "c", "d"};
        QTest::newRow("none") << std::vector<UpcomingMeeting>{} << QStringList{};
    }
    void upcoming() {
        QFETCH(std::vector<UpcomingMeeting>, meetings);
        QFETCH(QStringList, listed);
        // The namespace is spelled out because the slot of the same name would otherwise hide the
        // function under test. The readiness and controls slots do the same.
        QCOMPARE(ids(PrepReadiness::upcoming(meetings, now)), listed);
    }

    void readiness_data() {
        QTest::addColumn<std::optional<MeetingBriefing>>("briefing");
        QTest::addColumn<std::optional<Quiz::Round>>("last");
        QTest::addColumn<QString>("state"); // writing, refining, off (briefMeBefore), -
        QTest::addColumn<bool>("presenting");
        QTest::addColumn<QString>("line");
        QTest::addColumn<Tone>("tone");
        MeetingBriefing points = briefing();
        points.talkingPoints = QStringLiteral("- Lead with the numbers");
        MeetingBriefing deck = points;
        deck.deckID = QStringLiteral("AAAAAAAA-0000-4000-8000-000000000001");
        // A streamed value must have exactly the column's type, so the empty round is a typed
        // optional; a bare std::nullopt would not match.
        const std::optional<Quiz::Round> none;
        QTest::newRow("writing the briefing") << std::optional<MeetingBriefing>() << none << "writing" << false
                                              << "Gathering talking points from your memory and sources…" << Tone::Secondary;
        // Line and tone are settled separately: work under way takes over the line, while the tone
        // still follows the last round, here 7 of 10.
        QTest::newRow("refining, last round passed, still green")
            << std::optional(points) << std::optional(round(7, 10)) << "refining" << false
            << "Gathering talking points from your memory and sources…" << Tone::Green;
        QTest::newRow("7 of 10 is ready") << std::optional(points) << std::optional(round(7, 10)) << "-" << false
                                          << "Ready: 7 of 10 right" << Tone::Green;
        // 2 * 100 / 3 is 66 in whole numbers and fails, while 70 in the row above passes, so the
        // pass mark lies between them. Presenting is true here, yet a recorded round decides the
        // line.
        QTest::newRow("2 of 3 rounds down to 66")
            << std::optional(points) << std::optional(round(2, 3)) << "-" << true
            << "Not ready yet: 2 of 3 right. Reread the briefing and check again." << Tone::Orange;
        // An empty round must not lead to a division by zero. It counts as not passed and turns
        // orange, unlike no round at all, which stays Secondary.
        QTest::newRow("a round without answers") << std::optional(points) << std::optional(round(0, 0)) << "-" << false
                                                 << "Not ready yet: 0 of 0 right. Reread the briefing and check again."
                                                 << Tone::Orange;
        // Without a briefing the presenting flag has no effect; the line depends on briefMeBefore,
        // which the slot leaves on for each state but "off".
        QTest::newRow("no briefing, written on their own")
            << std::optional<MeetingBriefing>() << none << "-" << true
            << "Talking points and prep questions are written on their own 30 minutes before." << Tone::Secondary;
        QTest::newRow("no briefing, not written on their own") << std::optional<MeetingBriefing>() << none << "off" << false
                                                               << "Get a briefing, then check you're ready." << Tone::Secondary;
        // Presenting is true, but the presenting lines need talking points, so the plain briefing
        // line is shown.
        QTest::newRow("briefing without talking points") << std::optional(briefing()) << none << "-" << true
                                                         << "Read the briefing, then check you're ready." << Tone::Secondary;
        QTest::newRow("presenting, slides on the way")
            << std::optional(points) << none << "-" << true
            << "You're presenting: talking points are ready, slides on the way." << Tone::Secondary;
        // The deck id alone makes the slides count as ready here, as the archive in the state is
        // empty. The Open control below also needs the deck to be in the archive.
        QTest::newRow("presenting, deck set") << std::optional(deck) << none << "-" << true
                                              << "You're presenting: talking points and slides are ready."
                                              << Tone::Secondary;
        QTest::newRow("not presenting") << std::optional(points) << none << "-" << false
                                        << "Read the talking points, then check you're ready." << Tone::Secondary;
    }
    void readiness() {
        QFETCH(std::optional<MeetingBriefing>, briefing);
        QFETCH(std::optional<Quiz::Round>, last);
        QFETCH(QString, state);
        QFETCH(bool, presenting);
        QFETCH(QString, line);
        QFETCH(Tone, tone);
        // The meeting and the default briefing share the id "E1", so these rows can't tell which
        // of the two a lookup uses. gatheringFollowsTheRightIds separates them.
        const UpcomingMeeting event = meeting(QStringLiteral("E1"), 60);
        State s;
        if (state == QLatin1String("writing"))
            s.writingBriefing = {event.id};
        if (state == QLatin1String("refining"))
            s.refiningBriefing = {event.id};
        s.briefMeBefore = state != QLatin1String("off");
        QCOMPARE(PrepReadiness::readiness(briefing, last, event, s, presenting), line);
        QCOMPARE(PrepReadiness::tone(last), tone);
    }

    // Refining is looked up by the briefing's id, writing by the meeting's.
    void gatheringFollowsTheRightIds() {
        const UpcomingMeeting event = meeting(QStringLiteral("E1"), 60);
        const MeetingBriefing other = briefing(QStringLiteral("B9"));
        const QString gathering = QStringLiteral("Gathering talking points from your memory and sources…");
        State s;
        // The meeting's own id among the refined ones must not trigger the gathering line, since
        // this briefing is "B9".
        s.refiningBriefing = {QStringLiteral("E1")};
        QVERIFY(PrepReadiness::readiness(other, std::nullopt, event, s, false) != gathering);
        s.refiningBriefing = {QStringLiteral("B9")};
        QCOMPARE(PrepReadiness::readiness(other, std::nullopt, event, s, false), gathering);
    }

    void controls_data() {
        QTest::addColumn<std::optional<MeetingBriefing>>("briefing");
        QTest::addColumn<bool>("last");
        QTest::addColumn<QString>("state");
        QTest::addColumn<Controls>("controls");
        MeetingBriefing plain = briefing();
        MeetingBriefing quiz = plain;
        // The quiz is set but holds no questions, which differs from a quiz that was never
        // written: the first gives Begin, the second Write.
        quiz.quiz = std::vector<Quiz::Question>{};
        quiz.talkingPoints = QStringLiteral("- points");
        quiz.deckID = QStringLiteral("DECK");
        using C = Controls;
        QTest::newRow("no briefing") << std::optional<MeetingBriefing>() << false << "-"
                                     << C{C::Lead::BriefMe, C::Slides::None, QString(), C::Quiz::Write, QString(), true};
        QTest::newRow("briefing being written") << std::optional<MeetingBriefing>() << false << "writingBriefing"
                                                << C{C::Lead::WritingBriefing, C::Slides::None, QString(), C::Quiz::Write, QString(), true};
        // Writing a quiz needs a configured model, so the button is disabled. Beginning one that
        // exists does not: the last row is not configured either and stays enabled.
        QTest::newRow("no prep quiz, no language model")
            << std::optional(plain) << false << "-"
            << C{C::Lead::Briefing, C::Slides::None, "Briefing", C::Quiz::Write, "Write prep quiz", false};
        QTest::newRow("writing the quiz and the slides")
            << std::optional(plain) << false << "writingPrepQuiz writingSlides configured"
            << C{C::Lead::Briefing, C::Slides::Writing, "Briefing", C::Quiz::Writing, QString(), true};
        // The briefing still names "DECK", but the archive lacks it, so there is nothing to open
        // and the slides control is None.
        QTest::newRow("an empty quiz still begins; deck gone from the archive")
            << std::optional(quiz) << false << "configured"
            << C{C::Lead::Briefing, C::Slides::None, "Talking points", C::Quiz::Begin, "Am I ready?", true};
        QTest::newRow("a round recorded, deck in the archive")
            << std::optional(quiz) << true << "archive"
            << C{C::Lead::Briefing, C::Slides::Open, "Talking points", C::Quiz::Begin, "Check again", true};
    }
    void controls() {
        QFETCH(std::optional<MeetingBriefing>, briefing);
        QFETCH(bool, last);
        QFETCH(QString, state);
        QFETCH(Controls, controls);
        const UpcomingMeeting event = meeting(QStringLiteral("E1"), 60);
        State s;
        // The state column can hold several words, so each is searched for as a substring. That
        // works as long as no word is contained in another.
        s.configured = state.contains(QLatin1String("configured"));
        if (state.contains(QLatin1String("writingBriefing")))
            s.writingBriefing = {event.id};
        if (state.contains(QLatin1String("writingPrepQuiz")))
            s.writingPrepQuiz = {QStringLiteral("E1")};
        if (state.contains(QLatin1String("writingSlides")))
            s.writingSlides = {QStringLiteral("E1")};
        if (state.contains(QLatin1String("archive")))
            s.archive = {QStringLiteral("DECK")};
        const Controls got = PrepReadiness::controls(briefing, last ? std::optional(round(1, 2)) : std::nullopt, event, s);
        // Field by field, a failure shows which control differs, and as ints the enum values can
        // be printed.
        QCOMPARE(int(got.lead), int(controls.lead));
        QCOMPARE(int(got.slides), int(controls.slides));
        QCOMPARE(got.briefingLabel, controls.briefingLabel);
        QCOMPARE(int(got.quiz), int(controls.quiz));
        QCOMPARE(got.quizLabel, controls.quizLabel);
        QCOMPARE(got.quizEnabled, controls.quizEnabled);
    }

    // A briefing matched by title and start keeps another id than the
    // meeting; its rounds are found under that id.
    void theLastRoundIsFoundByMeetingThenBriefing() {
        const UpcomingMeeting event = meeting(QStringLiteral("E1"), 60);
        std::vector<Quiz::Round> history{round(1, 2, QStringLiteral("B9")), round(2, 2, QStringLiteral("B9"))};
        // Walks the history from its newest end, so the latest round with the id wins. The capture
        // is by reference, so rounds added further down are seen too.
        auto lastPrep = [&history](const QString &id) -> std::optional<Quiz::Round> {
            for (auto it = history.rbegin(); it != history.rend(); ++it)
                if (it->eventID == id)
                    return *it;
            return std::nullopt;
        };
        // Without a briefing only "E1" can be looked up, and both rounds so far are under "B9".
        QVERIFY(!lastRound(lastPrep, event, std::nullopt));
        const std::optional<Quiz::Round> byBriefing = lastRound(lastPrep, event, briefing(QStringLiteral("B9")));
        QVERIFY(byBriefing);
        // Two right answers identify the second "B9" round; the older one has one.
        QCOMPARE(byBriefing->right(), qint64(2));
        // A round under the meeting's own id comes first.
        history.push_back(round(0, 3, QStringLiteral("E1")));
        // This "B9" round is newer than the "E1" one, yet the result below is 0 right: the
        // meeting's id takes precedence over recency.
        history.push_back(round(3, 3, QStringLiteral("B9")));
        QCOMPARE(lastRound(lastPrep, event, briefing(QStringLiteral("B9")))->right(), qint64(0));
    }

    void theBylineIsRelativeThenTheTime() {
        // The wording and the time format depend on the default locale, so it is fixed here, as
        // the zone is by passing UTC.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        const QTimeZone utc(QByteArrayLiteral("UTC"));
        const UpcomingMeeting soon = meeting(QStringLiteral("E1"), 120);
        const QString line = byline(soon, now, utc);
        // 120 minutes after noon is 2:00 PM. Locale data differs in putting a narrow no-break
        // space or a plain one before PM, so both are accepted.
        QVERIFY2(line.endsWith(QStringLiteral(" \u00B7 2:00\u202FPM")) || line.endsWith(QStringLiteral(" \u00B7 2:00 PM")),
                 qPrintable(line));
        QVERIFY2(line.startsWith(QStringLiteral("in 2 hours")), qPrintable(line));
    }
};

} // namespace tst_prepreadiness

using tst_prepreadiness::TestPrepReadiness;
DODUVADIV_TEST_GUILESS_MAIN(TestPrepReadiness)
#include "tst_prepreadiness.moc"
