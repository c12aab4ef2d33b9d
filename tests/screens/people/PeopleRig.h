/*
 * Builds the model, the navigation and the page that the people tests work on. A test calls
 * seeded(), or build() for an empty app, and then view(), which puts a PeopleView over that same
 * model and nav; the model has to be built first because view() dereferences it. Seeded dates are
 * counted back from one fixed time, so texts such as "yesterday" come out the same on each run.
 */
#pragma once
// A real app model for the people screens (the after-call rig: private root,
// manual clock, a loopback model) seeded with a space, meetings with
// attendees (a group address and the user among them), open tasks that name
// people, and a note gathered about one of them.

#include "model/people/PeopleNotes.h"
#include "model/meetings/MeetingList.h"
#include "model/meetings/WorkspaceData.h"
#include "model/memory/WorkspaceMemory.h"
#include "model/navigation/MainNavigation.h"
#include "screens/people/PeopleView.h"

#include "base/JSON.h"
#include "base/Settings.h"
#include "support/AfterCallRig.h"
#include "support/UiShots.h"

#include <QApplication>
#include <QFile>
#include <QTest>

namespace doduvadiv::test {

struct PeopleRig : AfterCallRig {
    // Also the time given to AfterCallRig: the pricing meeting, at addDays(-1), falls on 13
    // December at 12:00 UTC.
    static inline const QDateTime now{QDate(2026, 12, 14), QTime(12, 0), Qt::UTC};
    static inline const QString acme = QStringLiteral("AAAAAAAA-0000-4000-8000-00000000000A");
    static inline const QString pricing = QStringLiteral("11111111-0000-4000-8000-000000000001");
    static inline const QString standup = QStringLiteral("22222222-0000-4000-8000-000000000002");
    static inline const QString older = QStringLiteral("33333333-0000-4000-8000-000000000003");
    // Shared with the page, so a test can switch the space or read the path that a click opened. A
    // view must be gone before the rig is.
    MainNavigation nav;

    PeopleRig() : AfterCallRig(now) { nav.setSpace(std::nullopt); }

    static MeetingRecord meeting(const QString &id, const QString &title, const QDateTime &start, QStringList attendees) {
        MeetingRecord m;
        m.id = id;
        m.title = title;
        m.app = QStringLiteral("zoom");
        m.startedAt = start;
        m.endedAt = start.addSecs(1800);
        m.attendees = std::move(attendees);
        return m;
    }
    // The id is new on each run, so tests compare tasks by title.
    static WorkItem task(const QString &title) {
        WorkItem t;
        t.id = JSON::newUUID();
        t.title = title;
        t.createdAt = now.addDays(-1);
        return t;
    }

    // Leaves four people to list: Dana with two meetings, Fox, Walter and Alex with one each.
    // Walter has only an address and Alex only a name.
    AppModel &seeded() {
        AppModel &m = build();
        // The attendee "Ada Lovelace" counts as the user through this name; changing a copy of the
        // profile keeps its other fields.
        UserProfile profile = m.data()->profile();
        profile.name = QStringLiteral("Ada Lovelace");
        m.data()->setProfile(profile);
        Space a;
        a.id = acme;
        a.name = QStringLiteral("Acme");
        a.color = QStringLiteral("blue");
        m.data()->setSpaces({a});
        MeetingRecord p = meeting(pricing, QStringLiteral("Pricing review"), now.addDays(-1),
                                  {QStringLiteral("Dana Scully (dana@acme.test)"), QStringLiteral("Ada Lovelace"),
                                   QStringLiteral("team-all@acme.test")});
        // Only this meeting is filed in the space, so Acme lists Dana alone.
        p.spaceID = acme;
        p.summary = MeetingSummary{QStringLiteral("Prices hold for Q1."), {}, {}, {}, std::nullopt};
        MeetingRecord s = meeting(standup, QStringLiteral("Platform standup"), now.addDays(-2),
                                  {QStringLiteral("Fox Mulder (fox@acme.test)"), QStringLiteral("Dana Scully (dana@acme.test)"),
                                   QStringLiteral("walter@acme.test")});
        MeetingRecord o = meeting(older, QStringLiteral("Design sync"), now.addDays(-2),
                                  {QStringLiteral("alex krycek")});
        for (const MeetingRecord &r : {p, s, o})
            m.meetings()->upsert(r);
        // Both titles name Dana by first name only, which is enough for them to count as hers.
        m.data()->setWorkItems({task(QStringLiteral("Send Dana the price sheet")), task(QStringLiteral("Ask Dana about legal"))});
        m.memory()->setPersonNotes({PersonNote(QStringLiteral("fox@acme.test"), QStringLiteral("Fox Mulder"),
                                               QStringLiteral("Role: Platform lead [Slack]\nWorks on:\n- The *canary* rollout "
                                                              "[Linear]\n- Paging [Wiki]\nWith you: weekly standup"),
                                               now.addDays(-3))});
        return m;
    }

    // A file in the rig's temporary folder.
    QString file(const QString &name, const QByteArray &bytes) const {
        const QString path = env.tempDir() + QLatin1Char('/') + name;
        // Closed on leaving the function, so the bytes are written out before the caller opens the
        // path.
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
        return path;
    }

    std::unique_ptr<app::PeopleView> view(QSize size = {1100, 800}) {
        auto v = std::make_unique<app::PeopleView>(*model, nav);
        v->resize(size);
        v->show();
        // Handles the pending show and layout events before a test reads the page.
        QApplication::processEvents();
        return v;
    }
};

} // namespace doduvadiv::test
