/*
 * Fills a fake account server with one shared recap and its discussion, then builds a signed-in
 * model against it, so a page under test has real-looking data to load. The constructor puts the
 * share and its notice on the server first and builds the model last, then waits until the inbox
 * is there or 30 seconds have gone by. A failed wait only prints a warning, so the test that
 * follows still runs and fails on its own checks.
 */
#pragma once

#include "model/team/TeamModelRig.h"
#include "model/team/TeamInbox.h"

#include <QTest>

namespace doduvadiv::test {

// The name may be empty; such a person is then shown by address.
inline QJsonObject person(const QString &email, const QString &name) { return {{"email", email}, {"name", name}}; }

// A signed-in rig with one shared recap "sh1" owned by Ann, its discussion
// filled: people (the user among them), one comment each way, an assignment.
struct RecapRig : test::TeamModelRig {
    std::unique_ptr<AppModel> model;
    RecapRig() {
        FakeAccountServer::Share s;
        s.id = "sh1";
        s.owner = person("ann@team.test", "Ann Lee");
        s.meetingId = "M1";
        s.workspace = alpha;
        // The markup has to show as plain text, and the two transcript times sit on either side of
        // an hour: 3599 reads 59:59 and 3600 reads 1:00:00.
        s.recap = QJsonObject{
            {"title", "Pricing review"},
            {"startedAt", "2026-12-13T10:00:00Z"},
            {"minutes", 42},
            {"app", "zoom"},
            {"attendees", QJsonArray{"Ann Lee"}},
            {"topics", QJsonArray{}},
            {"summary", "We chose the <i>new</i> tiers."},
            {"keyPoints", QJsonArray{"Tiers change in March", "\u05E9\u05DC\u05D5\u05DD RTL point"}},
            {"actionItems", QJsonArray{"Draft the FAQ", "Email finance", "Update the site"}},
            {"terms", QJsonArray{QJsonObject{{"term", "ARR"}, {"meaning", "Annual recurring revenue"}}}},
            {"transcript", QJsonArray{QJsonObject{{"time", 3599}, {"speaker", "Ann"}, {"text", "Hello"}},
                                      QJsonObject{{"time", 3600}, {"speaker", ""}, {"text", "No speaker"}}}}};
        s.people = QJsonArray{person("me@team.test", "Me"), person("ann@team.test", "Ann Lee"),
                              person("bob@team.test", ""), person("cy@team.test", "<b>Cy</b>")};
        // One comment from someone else, which the user can't delete, and one of the user's own
        // whose creation time doesn't parse.
        s.comments = QJsonArray{
            QJsonObject{{"id", "c1"}, {"author", person("ann@team.test", "Ann Lee")}, {"body", "Ping @bob about it"},
                        {"mentions", QJsonArray{"bob@team.test"}}, {"created", "2026-12-14T09:00:00Z"},
                        {"mine", false}, {"canDelete", false}},
            QJsonObject{{"id", "c2"}, {"author", server.me}, {"body", "Mine"}, {"mentions", QJsonArray{}},
                        {"created", "junk"}, {"edited", "2026-12-14T09:30:00Z"}, {"mine", true}, {"canDelete", true}}};
        // An assignment names its action item by the item's text; this one belongs to the second
        // item.
        s.assignments = QJsonArray{QJsonObject{{"item", "Email finance"},
                                               {"assignee", person("bob@team.test", "")},
                                               {"assignedBy", person("cy@team.test", "<b>Cy</b>")},
                                               {"done", false}}};
        server.shares.append(s);
        server.notices = QJsonArray{notice("n1", "comment", alpha, false)};
        // The notice is made without a share id, so it is copied out, given one and stored back.
        server.notices[0] = [&] {
            QJsonObject n = server.notices[0].toObject();
            n.insert("shareId", "sh1");
            return n;
        }();
        model = build();
        // The page marks notices read in the inbox it finds loaded.
        if (!QTest::qWaitFor([this] { return model->inbox()->inbox().has_value(); }, 30000))
            qWarning("the inbox did not load");
    }
    // Dereferenced without a check, so "sh1" must still be on the server.
    FakeAccountServer::Share &share() { return *server.share("sh1"); }
};

} // namespace doduvadiv::test
