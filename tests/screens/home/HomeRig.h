/*
 * Seeds one fixed workspace and opens a home page on it, so that tests can compare exact texts and
 * counts. seeded() writes the daily review to disk, builds the model and then fills it, while
 * showUpcoming() supplies the calendar part. view() puts the page on that model and on nav and
 * lets settle() wait until its figures are derived, so the model must be built first. Dates are
 * counted from one fixed now, and a change to a seeded value shows up in the texts the tests
 * expect.
 */
#pragma once
// A real app model for the home page (the after-call rig: private root,
// manual clock, a calendar held in memory, a loopback model) seeded with a
// small workspace: a space, recapped meetings with hints, deadlines and a
// coaching review, tasks, a stored daily review and coming meetings.

#include "model/home/HomeData.h"
#include "model/navigation/MainNavigation.h"
#include "screens/home/HomeView.h"

#include "base/JSON.h"
#include "base/Settings.h"
#include "learning/DailyReview.h"
#include "support/AfterCallRig.h"
#include "support/UiShots.h"
#include "widgets/ScreenTable.h"

#include <QApplication>
#include <QTest>

namespace doduvadiv::test {

struct HomeRig : AfterCallRig {
    // Everything seeded is dated from this instant, so texts such as "yesterday" or "in 10 days"
    // hold whatever day the tests run.
    static inline const QDateTime now{QDate(2026, 12, 14), QTime(12, 0), Qt::UTC}; // a Monday
    static inline const QString space = QStringLiteral("AAAAAAAA-0000-4000-8000-00000000000A");
    static inline const QString pricing = QStringLiteral("11111111-0000-4000-8000-000000000001");
    static inline const QString standup = QStringLiteral("22222222-0000-4000-8000-000000000002");
    // The page navigates through this object, so a test reads the outcome of a click here.
    // Declared in the rig, it outlives a view that the test creates after the rig.
    MainNavigation nav;

    HomeRig() : AfterCallRig(now) {
        // No space is chosen at the start, so the page covers the whole workspace until a test
        // sets one.
        nav.setSpace(std::nullopt);
        // Writing a briefing answers at once unless a test says otherwise.
        llm.setHandler([](const ReceivedRequest &) { return chatCompletionsReply(QStringLiteral("Bring the numbers.")); });
    }

    // The end is the start plus the minutes, unchecked: a negative length gives a meeting that
    // ends before it starts, which the bad input test uses. The five transcript lines stand 10
    // seconds apart, from 0 to 40.
    static MeetingRecord meeting(const QString &id, const QString &title, const QDateTime &start, qint64 minutes) {
        MeetingRecord m;
        m.id = id;
        m.title = title;
        m.app = QStringLiteral("zoom");
        m.startedAt = start;
        m.endedAt = start.addSecs(minutes * 60);
        for (int i = 0; i < 5; ++i)
            m.transcript.push_back(MeetingRecord::Line::of(10.0 * i, title + QStringLiteral(" line ") + QString::number(i),
                                                          std::nullopt, std::nullopt));
        return m;
    }
    // A negative number of days gives a deadline that has passed: -1 is December 13, 3 is Thursday
    // the 17th and 10 is the 24th. Midnight is local time while now is UTC, so the day texts rely
    // on the test running in UTC. The arguments come as who, kind, but Deadline takes kind first.
    static Deadline deadline(const QString &what, int days, std::optional<QString> who = std::nullopt,
                             std::optional<QString> kind = std::nullopt) {
        return Deadline{what, Deadline::day(QDateTime(now.date().addDays(days), QTime(0, 0), Qt::LocalTime)),
                        std::move(kind), std::move(who)};
    }
    static WorkItem task(const QString &title, int ageMinutes) {
        WorkItem t;
        t.id = JSON::newUUID();
        t.title = title;
        t.createdAt = now.addSecs(-60 * ageMinutes);
        return t;
    }

    // The first meeting belongs to the space and the second to none, which is what the space
    // filter is tested with. Together they last 60 + 15 = 75 minutes and carry 6 + 1 = 7 hints.
    std::vector<MeetingRecord> seedMeetings() const {
        MeetingRecord a = meeting(pricing, QStringLiteral("Pricing review"), now.addDays(-1), 60);
        a.spaceID = space;
        a.summary = MeetingSummary{QStringLiteral("Agreed to hold prices for Q1 and revisit after the launch."),
                                   {}, {}, {},
                                   std::vector<Deadline>{deadline(QStringLiteral("Launch the new plans"), 3),
                                                         deadline(QStringLiteral("Contract renewal"), 10,
                                                                  QStringLiteral("Dana"), QStringLiteral("customer")),
                                                         deadline(QStringLiteral("Send the price sheet"), -1)}};
        a.hints = {term(QStringLiteral("ARR"), 95), term(QStringLiteral("Churn cohort"), 94), term(QStringLiteral("NRR"), 93),
                   term(QStringLiteral("Seat expansion"), 92), term(QStringLiteral("CAC payback"), 91),
                   term(QStringLiteral("Logo churn"), 90)};
        AnswerReview review;
        review.id = JSON::newUUID();
        review.question = QStringLiteral("How will the price change land with our biggest customers?");
        // The second entry is there to show that the coaching card takes just the first.
        review.improve = {QStringLiteral("Lead with the number before the story."), QStringLiteral("never shown")};
        review.betterAnswer = QStringLiteral("Most keep their price for a year; the three largest get a call first.");
        a.reviews = std::vector<AnswerReview>{review};
        a.answerScore = AnswerScore(72, false, std::nullopt, QStringLiteral("Clear"), {});
        MeetingRecord b = meeting(standup, QStringLiteral("Platform standup"), now.addDays(-2), 15);
        b.hints = {term(QStringLiteral("Canary"), 88)};
        return {a, b};
    }

    // The model, its data seeded.
    AppModel &seeded() {
        DailyReview review;
        review.id = JSON::newUUID();
        review.date = now.addDays(-1);
        review.summary = QStringLiteral("Pricing came up twice; the plan names are settled.");
        review.facts = {QStringLiteral("Prices hold for Q1")};
        review.terms = {{QStringLiteral("ARR"), QStringLiteral("annual recurring revenue")},
                        {QStringLiteral("NRR"), QStringLiteral("net revenue retention")}};
        review.researched = {{QStringLiteral("CAC"), QStringLiteral("customer acquisition cost")}};
        review.lessons = {QStringLiteral("Skip hints for ARR."), QStringLiteral("Answer pricing questions with numbers.")};
        // The review is saved ahead of build(), so it is already on disk when the model is
        // created.
        DailyReviewStore(env.path(QStringLiteral("daily-reviews.json"))).save({review});
        AppModel &m = build();
        UserProfile profile = m.data()->profile();
        // The stray spaces are deliberate: the greeting has to come out as the first name alone.
        profile.name = QStringLiteral("  Ada   Lovelace ");
        m.data()->setProfile(profile);
        Space s;
        s.id = space;
        s.name = QStringLiteral("Acme");
        s.color = QStringLiteral("blue");
        m.data()->setSpaces({s});
        for (const MeetingRecord &r : seedMeetings())
            m.meetings()->upsert(r);
        // Three open and two done tasks make the strip's 2/5. This one fills every part of a row's
        // caption, and its meeting and space tie it to the pricing review.
        WorkItem high = task(QStringLiteral("Send the pricing deck"), 30);
        high.priority = WorkItem::Priority::High;
        high.stage = WorkItem::Status::InReview;
        high.meetingID = pricing;
        high.meetingTitle = QStringLiteral("Pricing review");
        high.spaceID = space;
        high.due = QStringLiteral("tomorrow");
        WorkItem overdue = task(QStringLiteral("Reply to Dana"), 60 * 24 * 5);
        // Four days before now, so the row reads as overdue.
        overdue.due = QStringLiteral("December 10");
        WorkItem plain = task(QStringLiteral("Book the offsite"), 10);
        WorkItem done1 = task(QStringLiteral("Draft the memo"), 600);
        done1.done = true;
        done1.doneAt = now.addDays(-1);
        WorkItem done2 = done1;
        // The copy needs its own id, or two tasks would share one.
        done2.id = JSON::newUUID();
        done2.title = QStringLiteral("Call legal");
        m.data()->setWorkItems({high, overdue, plain, done1, done2});
        m.data()->taskStore().save(m.data()->workItems());
        return m;
    }

    std::vector<UpcomingMeeting> showUpcoming() {
        UpcomingMeeting design;
        design.id = QStringLiteral("design-sync");
        design.title = QStringLiteral("Design sync");
        design.start = now.addSecs(3600);
        design.end = now.addSecs(5400);
        design.attendees = {QStringLiteral("ann@example.com"), QStringLiteral("bob.smith@example.com")};
        design.joinURL = QStringLiteral("https://meet.google.com/abc-defg-hij");
        // Copying keeps the attendees. The title repeats that of the recorded pricing review, from
        // which the row gets its related meeting and open task.
        UpcomingMeeting pricingCall = design;
        pricingCall.id = QStringLiteral("pricing-call");
        pricingCall.title = QStringLiteral("Pricing review");
        pricingCall.start = now.addDays(1);
        pricingCall.end = now.addDays(1).addSecs(1800);
        // Not a web address, so the row must offer no join link.
        pricingCall.joinURL = QStringLiteral("javascript:alert(1)");
        return show({design, pricingCall});
    }

    // Needs build() or seeded() to have run, since it dereferences model. The caller owns the view
    // and should let it go before the rig.
    std::unique_ptr<app::HomeView> view(QSize size = {1180, 900}) {
        auto v = std::make_unique<app::HomeView>(*model, nav, app::ScreenTable::desktop());
        v->resize(size);
        v->show();
        settle(*v);
        return v;
    }
    // Delivers pending events first, then asks for a fresh derivation and waits for it to end; the
    // last round of events lets the widgets take up the result. It returns void because
    // QTRY_VERIFY leaves the function with a plain return on failure.
    static void settle(app::HomeView &v) {
        QApplication::processEvents();
        QTest::qWait(1);
        QApplication::processEvents();
        v.data()->update();
        QTRY_VERIFY(!v.data()->deriving());
        QApplication::processEvents();
    }
};

} // namespace doduvadiv::test
