/*
 * Sets up the model and the quiz page that the Prep tests drive. seeded() comes first: it builds
 * the model and stores one past meeting whose hints become the glossary. view() then builds the
 * page on that same model and returns it shown, sized and with its first events processed. Model,
 * page and glossary entries share the rig's navigation, so the rig has to outlive the page; tests
 * get this by declaring the rig before the view.
 */
#pragma once
// A real app model for the Prep page (the after-call rig: private root, manual
// clock, a loopback model on the chat-completions wire) whose meetings' hints
// make a glossary of six terms, and the page built as the main window builds it.
#include "model/glossary/GlossaryEntries.h"
#include "model/meetings/MeetingList.h"
#include "model/navigation/MainNavigation.h"
#include "model/prep/PracticeRound.h"
#include "model/prep/PrepPractice.h"
#include "screens/prep/QuizView.h"

#include "base/JSON.h"
#include "support/AfterCallRig.h"
#include "support/UiShots.h"
#include "widgets/ScreenTable.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace doduvadiv::test {

struct PrepRig : AfterCallRig {
    // A fixed time in UTC, so that dates and their order do not depend on the machine. The seeded
    // meeting, the rounds and the briefings are all dated relative to it.
    static inline const QDateTime now{QDate(2026, 12, 14), QTime(12, 0), Qt::UTC};
    static inline const QString standup = QStringLiteral("22222222-0000-4000-8000-000000000002");
    // Starts on the Prep section. A test may change the section before calling view(), or
    // afterwards to see the open page react.
    MainNavigation nav;

    PrepRig() : AfterCallRig(now) {
        nav.setSpace(std::nullopt);
        nav.setSection(MainNavigation::Section::Prep);
    }

    static Hint hint(const QString &term, const QString &explanation) {
        Hint h;
        h.id = JSON::newUUID();
        h.term = term;
        h.explanation = explanation;
        h.unfamiliarity = 80;
        return h;
    }

    // The glossary: six terms from one meeting (none when `terms` is 0).
    AppModel &seeded(int terms = 6) {
        AppModel &m = build();
        // Static, so the ids made by hint() are created once and stay the same for each rig in the
        // run.
        static const std::vector<Hint> all = {
            hint("Kafka", "A log of messages that services publish to and read from"),
            hint("Canary", "A release to a few users first"),
            hint("Runbook", "The written steps for handling an incident"),
            hint("Quorum", "The least number of nodes that must agree"),
            hint("Sharding", "Splitting one database across several machines"),
            hint("Backfill", "Filling in data for a period after the fact"),
        };
        // `terms` may be at most 6, the size of the list, as the iterator below would otherwise
        // run past its end. With 4 the glossary holds Kafka, Canary, Runbook and Quorum; with 0 no
        // meeting is stored at all.
        if (terms > 0) {
            MeetingRecord r;
            r.id = standup;
            r.title = QStringLiteral("Platform standup");
            r.app = QStringLiteral("zoom");
            r.startedAt = now.addDays(-1);
            r.endedAt = r.startedAt.addSecs(1800);
            r.hints = std::vector<Hint>(all.begin(), all.begin() + terms);
            m.meetings()->upsert(r);
        }
        return m;
    }

    // The JSON text the loopback model answers with: gradeReply(69, "Close.") gives
    // {"feedback":"Close.","score":69}. An empty `missing` leaves the key out instead of sending
    // an empty string.
    static QString gradeReply(int score, const QString &feedback, const QString &missing = {}) {
        QJsonObject o{{"score", score}, {"feedback", feedback}};
        if (!missing.isEmpty())
            o.insert("missing", missing);
        return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
    }

    std::unique_ptr<app::QuizView> view(QSize size = {900, 1000}) {
        auto *entries = new GlossaryEntries({model->meetings(), model->data(), model->workspaceItems()}, nav.space());
        auto v = std::make_unique<app::QuizView>(*model, entries, nav, app::ScreenTable::desktop());
        v->resize(size);
        v->show();
        v->activateWindow();
        // Only a warning, so tests that need no keyboard focus can still run to their end.
        if (!QTest::qWaitForWindowActive(v.get()))
            qWarning("the Prep page did not become the active window");
        QApplication::processEvents();
        return v;
    }
};

} // namespace doduvadiv::test
