/*
 * Seeds an app model with fixed ids, dates and texts, which the tests then compare with what the
 * screens show. The constructor pins the clock, seeded() builds the model and fills in the space,
 * the meetings and then the archive, and a test makes its view from the rig's model and
 * navigation. Either build() or seeded() has to run before a view is made. settle() comes last,
 * once a view is shown or changed, so that queued work is done before a picture is taken.
 */
#pragma once
// A real app model (private root, manual clock, a loopback model) with a small
// archive for the Artifacts screens: a space "Acme" with one meeting, a plain
// meeting, and three artifacts (a document from the Acme meeting, a
// presentation in Acme, a canvas without a page), newest first.

#include "model/navigation/MainNavigation.h"
#include "support/AfterCallRig.h"
#include "support/UiShots.h"

#include <QApplication>
#include <QTest>

namespace doduvadiv::test {

struct ArtifactsRig : AfterCallRig {
    static inline const QDateTime now{QDate(2026, 12, 14), QTime(12, 0), Qt::UTC};
    static inline const QString acme = QStringLiteral("AAAAAAAA-0000-4000-8000-00000000000A");
    static inline const QString acmeMeeting = QStringLiteral("11111111-0000-4000-8000-000000000001");
    static inline const QString standup = QStringLiteral("22222222-0000-4000-8000-000000000002");
    static inline const QString doc = QStringLiteral("D0C00000-0000-4000-8000-000000000001");
    static inline const QString deck = QStringLiteral("DEC00000-0000-4000-8000-000000000002");
    static inline const QString board = QStringLiteral("CA500000-0000-4000-8000-000000000003");
    MainNavigation nav;

    ArtifactsRig() : AfterCallRig(now) { nav.setSpace(std::nullopt); }

    // Leaves space, source meetings and page unset, so a caller adds just the links its case
    // needs. A larger daysAgo means older: 1 gives Dec 13, 2026 at noon.
    static ArchiveItem artifact(const QString &id, const QString &title, ArchiveItem::Kind kind,
                                const QString &markdown, int daysAgo) {
        ArchiveItem a;
        a.id = id;
        a.title = title;
        a.kind = kind;
        a.markdown = markdown;
        a.request = QStringLiteral("write it");
        a.createdAt = now.addDays(-daysAgo);
        return a;
    }

    AppModel &seeded() {
        AppModel &m = build();
        Space s;
        s.id = acme;
        s.name = QStringLiteral("Acme");
        s.color = QStringLiteral("blue");
        m.data()->setSpaces({s});
        MeetingRecord a(acmeMeeting, QStringLiteral("Acme billing sync"), QStringLiteral("zoom"), now.addDays(-5),
                        now.addDays(-5).addSecs(1800), {}, {}, {}, std::nullopt, std::nullopt);
        a.spaceID = acme;
        MeetingRecord b(standup, QStringLiteral("Platform standup"), QStringLiteral("zoom"), now.addDays(-2),
                        now.addDays(-2).addSecs(900), {}, {}, {}, std::nullopt, std::nullopt);
        m.meetings()->upsert(a);
        m.meetings()->upsert(b);

        // Linked to the meeting by id but given no space of its own. The text opens with the title
        // as a heading, which the detail is expected to leave out.
        ArchiveItem d = artifact(doc, QStringLiteral("Status report"), ArchiveItem::Kind::Document,
                                 QStringLiteral("# Status report\n\nInvoices go out **Friday**.\n\n- Dana owns the "
                                                "run\n- Rates stay"),
                                 1);
        d.meetingIDs = {acmeMeeting};
        // The part between the two --- lines is blank, so three parts make two slides.
        ArchiveItem p = artifact(deck, QStringLiteral("Board deck"), ArchiveItem::Kind::Presentation,
                                 QStringLiteral("# Q4\nWhere we are\n---\n\n---\n## Next\n- Ship the ledger"), 2);
        p.spaceID = acme;
        // No meeting id here: the text names the standup, so its source can be found by title
        // alone.
        ArchiveItem c = artifact(board, QStringLiteral("Launch board"), ArchiveItem::Kind::Canvas,
                                 QStringLiteral("## Launch\nPlanned in the Platform standup."), 3);
        m.workspaceItems()->saveArchive({d, p, c});
        return m;
    }

    template <typename View>
    static void settle(View &v) {
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
            QTest::qWait(1);
        }
        v.update();
    }
};

} // namespace doduvadiv::test
