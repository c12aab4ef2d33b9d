/*
 * Builds the fixed meetings that the screen tests look at and reads them back from disk. A test
 * constructs the rig, then calls build() for an empty model or seeded() for a filled one, and only
 * after that may it use the model or stored(), which goes through it. The record helpers need no
 * model, so a test can also make loose records for a single widget. Start times are counted back
 * from one fixed moment, which is also handed to the base rig.
 */
#pragma once
// A real app model (private root, manual clock, a loopback model) with a
// small workspace for the meeting screens: a space "Acme" about invoices with
// one filed meeting, two unfiled meetings that read like Acme's, and one
// plain meeting with a recap, hints, answers and a transcript.

#include "model/navigation/MainNavigation.h"
#include "support/AfterCallRig.h"
#include "support/UiShots.h"

#include "base/JSON.h"

#include <QApplication>
#include <QTest>

namespace doduvadiv::test {

struct MeetingsRig : AfterCallRig {
    // The date strings the tests expect follow from this moment: one day back is Sun, Dec 13.
    // Moving it breaks them.
    static inline const QDateTime now{QDate(2026, 12, 14), QTime(12, 0), Qt::UTC};
    static inline const QString space = QStringLiteral("AAAAAAAA-0000-4000-8000-00000000000A");
    static inline const QString filed = QStringLiteral("11111111-0000-4000-8000-000000000001");
    static inline const QString loose1 = QStringLiteral("22222222-0000-4000-8000-000000000002");
    static inline const QString loose2 = QStringLiteral("33333333-0000-4000-8000-000000000003");
    static inline const QString plain = QStringLiteral("44444444-0000-4000-8000-000000000004");
    MainNavigation nav;

    MeetingsRig() : AfterCallRig(now) {
        nav.setSpace(std::nullopt);
        llm.setHandler([](const ReceivedRequest &) { return chatCompletionsReply(QStringLiteral("Hi all,\n\n**Decided:** hold prices.")); });
    }

    // Every meeting starts at noon UTC, so daysAgo alone sets the order by date. With 1 and 65 it
    // runs from 12:00 to 13:05 on December 13.
    static MeetingRecord meeting(const QString &id, const QString &title, int daysAgo, int minutes) {
        MeetingRecord m;
        m.id = id;
        m.title = title;
        m.app = QStringLiteral("zoom");
        m.startedAt = now.addDays(-daysAgo);
        m.endedAt = m.startedAt.addSecs(minutes * 60);
        return m;
    }
    static MeetingRecord::Line line(double time, const QString &text, std::optional<QString> speaker = std::nullopt,
                                    std::optional<QString> guess = std::nullopt) {
        return MeetingRecord::Line::of(time, text, std::move(speaker), std::move(guess));
    }

    MeetingRecord plainMeeting() const {
        MeetingRecord m = meeting(plain, QStringLiteral("Platform standup"), 1, 65);
        m.attendees = {QStringLiteral("Bob Smith <bob@example.com>"), QStringLiteral("team-all@lists.example.com")};
        // The record holds these as 88, 70, 40, 95, so a card that lists the highest first has to
        // sort them: Rollback, Canary, Blue-green, Feature flag.
        m.hints = {term(QStringLiteral("Canary"), 88, 3725), term(QStringLiteral("Blue-green"), 70, 65),
                   term(QStringLiteral("Feature flag"), 40, 10), term(QStringLiteral("Rollback"), 95, 65)};
        // Seven, six and five words make the 18 that a card counts. The lines cover a known
        // speaker, a guessed one and none at all.
        m.transcript = std::vector<MeetingRecord::Line>{
            line(4, QStringLiteral("Morning, shall we start with the canary?"), QStringLiteral("You")),
            line(65, QStringLiteral("The Canary went out at nine."), std::nullopt, QStringLiteral("Bob")),
            line(3600, QStringLiteral("Anything else before we close?"))};
        SuggestedAnswer a;
        a.id = JSON::newUUID();
        a.time = 70;
        a.question = QStringLiteral("When does the rollout finish?");
        a.opener = QStringLiteral("By Friday if the canary holds.");
        a.status = SuggestedAnswer::Status::Ready;
        m.answers = std::vector<SuggestedAnswer>{a};
        m.summary = MeetingSummary{QStringLiteral("The canary is out; the rollout finishes Friday."),
                                   {QStringLiteral("Canary healthy")}, {QStringLiteral("Bob: watch the error rate")},
                                   {QStringLiteral("Rollout")}, std::nullopt};
        m.endReason = QStringLiteral("Call ended");
        return m;
    }

    AppModel &seeded() {
        AppModel &m = build();
        Space s;
        s.id = space;
        s.name = QStringLiteral("Acme");
        s.about = QStringLiteral("Acme invoices and billing");
        s.color = QStringLiteral("blue");
        m.data()->setSpaces({s});
        MeetingRecord a = meeting(filed, QStringLiteral("Acme billing sync"), 5, 30);
        a.spaceID = space;
        a.attendees = {QStringLiteral("dana@acme.example")};
        a.hints = {term(QStringLiteral("Invoices"), 60)};
        MeetingRecord b = meeting(loose1, QStringLiteral("Acme invoices review"), 3, 20);
        b.attendees = {QStringLiteral("dana@acme.example")};
        b.hints = {term(QStringLiteral("Kubernetes"), 85)};
        MeetingRecord c = meeting(loose2, QStringLiteral("Acme billing invoices"), 2, 25);
        c.attendees = {QStringLiteral("dana@acme.example")};
        // Added oldest first, while the grid is expected newest first, so the order on screen
        // can't just be the order of insertion.
        for (const MeetingRecord &r : {a, b, c, plainMeeting()})
            m.meetings()->upsert(r);
        return m;
    }

    // The meeting as its file holds it now.
    MeetingRecord stored(const QString &id) const {
        // Reads the file and not the list in memory, so a test sees what was really written. A
        // file that can't be opened or decoded gives a default record.
        QFile file(model->meetings()->store().path(id));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return MeetingStore::decode(file.readAll()).value_or(MeetingRecord{});
    }

    template <typename View>
    static void settle(View &v) {
        // Handling one event may post others, such as layout requests, so the loop is turned a few
        // times. The update() at the end only schedules a paint.
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
            QTest::qWait(1);
        }
        v.update();
    }
};

} // namespace doduvadiv::test
