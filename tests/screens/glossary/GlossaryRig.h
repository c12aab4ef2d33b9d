/*
 * Seeds an app model with two spaces and three meetings and opens a glossary view on it. A test
 * calls seeded() first, which builds the model and stores the data, and then view(), which reads
 * that model and would follow a null pointer without it. The ids are fixed, so tests can name a
 * space or a meeting directly. The view works on the rig's own model and navigation, so it has to
 * go before the rig does.
 */
#pragma once
// A real app model for the glossary (the after-call rig: private root,
// manual clock, a loopback model) seeded with a space and three meetings
// whose hints make a small glossary.

#include "model/glossary/GlossaryEntries.h"
#include "model/meetings/MeetingList.h"
#include "model/meetings/WorkspaceData.h"
#include "model/navigation/MainNavigation.h"
#include "screens/glossary/GlossaryView.h"

#include "base/JSON.h"
#include "base/Settings.h"
#include "support/AfterCallRig.h"
#include "support/UiShots.h"

#include <QApplication>
#include <QTest>

namespace doduvadiv::test {

struct GlossaryRig : AfterCallRig {
    static inline const QDateTime now{QDate(2026, 12, 14), QTime(12, 0), Qt::UTC};
    static inline const QString acme = QStringLiteral("AAAAAAAA-0000-4000-8000-00000000000A");
    // The space no seeded meeting belongs to, for checking a glossary with nothing in it.
    static inline const QString empty = QStringLiteral("BBBBBBBB-0000-4000-8000-00000000000B");
    static inline const QString pricing = QStringLiteral("11111111-0000-4000-8000-000000000001");
    static inline const QString standup = QStringLiteral("22222222-0000-4000-8000-000000000002");
    static inline const QString older = QStringLiteral("33333333-0000-4000-8000-000000000003");
    MainNavigation nav;

    GlossaryRig() : AfterCallRig(now) { nav.setSpace(std::nullopt); }

    static Hint hint(const QString &term, const QString &explanation, qint64 unfamiliarity) {
        Hint h;
        h.id = JSON::newUUID();
        h.term = term;
        h.explanation = explanation;
        h.unfamiliarity = unfamiliarity;
        return h;
    }
    static MeetingRecord meeting(const QString &id, const QString &title, const QDateTime &start,
                                 std::vector<Hint> hints) {
        MeetingRecord m;
        m.id = id;
        m.title = title;
        m.app = QStringLiteral("zoom");
        m.startedAt = start;
        m.endedAt = start.addSecs(1800);
        m.hints = std::move(hints);
        return m;
    }

    AppModel &seeded() {
        AppModel &m = build();
        Space a;
        a.id = acme;
        a.name = QStringLiteral("Acme");
        a.color = QStringLiteral("blue");
        // Starts as a copy, so both spaces share a colour and differ only in id and name.
        Space b = a;
        b.id = empty;
        b.name = QStringLiteral("Quiet");
        m.data()->setSpaces({a, b});
        MeetingRecord p = meeting(pricing, QStringLiteral("Pricing review"), now.addDays(-1),
                                  {hint(QStringLiteral("ARR"), QStringLiteral("Annual recurring revenue"), 95),
                                   hint(QStringLiteral("NRR"), QStringLiteral("Net revenue retention"), 70),
                                   hint(QStringLiteral("churn"), QStringLiteral("Customers who leave"), 30)});
        // Only the pricing meeting is put in a space; the other two are left without one.
        p.spaceID = acme;
        // Index 0 is ARR, the first hint in the list above. Reordering that list would move the
        // source and the misheard form to another term.
        p.hints[0].source = QStringLiteral("Finance wiki");
        p.hints[0].heardAs = QStringLiteral("A R R");
        MeetingRecord s = meeting(standup, QStringLiteral("Platform standup"), now.addDays(-2),
                                  {hint(QStringLiteral("kubectl"), QStringLiteral("The cluster command line"), 88),
                                   hint(QStringLiteral("Canary"), QStringLiteral("A release to a few users first"), 84)});
        // Canary comes up again with another explanation and a lower score, 81 against 84, so the
        // glossary has one term from two meetings to bring together.
        MeetingRecord o = meeting(older, QStringLiteral("Design sync"), now.addDays(-9),
                                  {hint(QStringLiteral("Canary"), QStringLiteral("A small first release"), 81)});
        for (const MeetingRecord &r : {p, s, o})
            m.meetings()->upsert(r);
        return m;
    }

    // The caller owns the view. Events are processed once, so it has been shown before the test
    // looks at it.
    std::unique_ptr<app::GlossaryView> view(QSize size = {1000, 800}) {
        auto v = std::make_unique<app::GlossaryView>(*model, nav);
        v->resize(size);
        v->show();
        QApplication::processEvents();
        return v;
    }
};

} // namespace doduvadiv::test
