/*
 * Seeds a fake account server's team with people, guides and a stored draft, then puts a Team page
 * on a model built from that rig. A test fills the rig first, builds the screen from it, and calls
 * ready() before touching the section, because the list arrives from the server in the background.
 */
#pragma once

#include "model/team/TeamModelRig.h"
#include "screens/guides/GuidesSection.h"
#include "screens/team/TeamView.h"

#include "learning/GuideDraft.h"
#include "model/navigation/MainNavigation.h"
#include "model/team/TeamPageModels.h"
#include "widgets/ScreenTable.h"

#include <QTest>

namespace doduvadiv::test {

// Team "Alpha" of the team rig with people who write guides, and a Team
// page to host the guides section.
struct GuidesRig : TeamModelRig {
    // Milliseconds. This is only an upper limit: the polling waits return as soon as their
    // condition holds.
    static constexpr int wait = 30000;

    // The accounts exist either way, but Ann and Bob join only when there is a team to add them
    // to. Bob's name carries tags so tests can see that names are shown as plain characters.
    explicit GuidesRig(bool signedIn = true, bool withTeam = true) : TeamModelRig(signedIn, withTeam) {
        server.accounts["me@team.test"] = QJsonObject{{"email", "me@team.test"}, {"name", "Zoe Me"}};
        server.accounts["ann@team.test"] = QJsonObject{{"email", "ann@team.test"}, {"name", "Ann Lee"}};
        server.accounts["bob@team.test"] = QJsonObject{{"email", "bob@team.test"}, {"name", "<b>Bob</b>"}};
        if (withTeam) {
            FakeAccountServer::Team &t = *server.team(alpha);
            t.members.append(QPair<QString, QString>("ann@team.test", "admin"));
            t.members.append(QPair<QString, QString>("bob@team.test", "member"));
        }
    }
    // An empty updatedBy falls back to addedBy, which gives a guide nobody else has edited. Use
    // the returned reference before the next addGuide, since appending can move the entries.
    FakeAccountServer::Team::Guide &addGuide(const QString &id, const QString &title, const QString &body,
                                             const QString &addedBy = "me@team.test", QString updatedBy = {},
                                             const QString &updated = "2026-12-13T10:00:00Z") {
        FakeAccountServer::Team &t = *server.team(alpha);
        t.guides.append({id, title, body, updated, addedBy, updatedBy.isEmpty() ? addedBy : updatedBy, false,
                         std::nullopt});
        return t.guides.last();
    }
    // Writes straight to the draft file, not through a model, so the tests call it before they
    // build one.
    GuideDraft addDraft(const QString &title = "Welcome to Alpha", const QString &body = "# Welcome\nRead this.") const {
        const GuideDraft d{.team = alpha, .title = title, .body = body, .focus = "sales",
                           .created = clock->now()};
        GuideDraftStore(env.path("guide-drafts.json")).save(d);
        return d;
    }
    // The last guide saved (the list is read from the same path).
    AccountRequest lastSave() const {
        // Searches from the newest request back. The method tells a save from a list read, and the
        // exact path leaves out requests such as guides/g1/link. With no save, the result is an
        // empty request.
        for (qsizetype i = server.requests().size() - 1; i >= 0; --i)
            if (server.requests()[i].method == "POST" &&
                server.requests()[i].segments.join('/') == "workspaces/" + alpha + "/guides")
                return server.requests()[i];
        return {};
    }
};

// A Team page on a real model, shown, with its guides section.
struct GuidesScreen {
    // The view is declared last so that it is destroyed first; it is built on references to the
    // model and nav.
    std::unique_ptr<AppModel> model;
    MainNavigation nav;
    std::unique_ptr<app::TeamView> view;
    explicit GuidesScreen(const GuidesRig &rig, QSize size = QSize(1100, 900)) : model(rig.build()) {
        view = std::make_unique<app::TeamView>(*model, nav, app::ScreenTable::desktop());
        view->resize(size);
        view->show();
    }
    app::GuidesSection &section() const { return *qobject_cast<app::GuidesSection *>(view->guidesSection()); }
    // The team open and its guides listed.
    bool ready(int guides) const {
        return QTest::qWaitFor(
            [&] {
                return view->team().has_value() && int(model->guides()->teamGuides().size()) == guides &&
                       !view->state()->loading();
            },
            GuidesRig::wait);
    }
};

} // namespace doduvadiv::test
